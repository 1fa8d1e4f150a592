/*
 * Supplies the wish gift list's control names and message layout to the shared paging dialog.
 */
#include "dialog/angel/WishGiftListDlg.h"

#include "net/Msg.h"
#include "net/MsgIds.h"

CWishGiftListDlg::CWishGiftListDlg()
    : CWishPagesDlg(PAGE_SIZE, {"angel\\WishGiftList.xml",
                                "WishGiftReportList",
                                "WishGiftNum%d",
                                "WishGiftListPre",
                                "WishGiftListNext",
                                "WishGiftListL",
                                "WishGiftListR",
                                {"WishGiftListClose", nullptr},
                                MSG_WISH_GIFT_LIST}) {}

void CWishGiftListDlg::WriteRequest(CMsg& msg, int32_t page, bool first) const {
    msg.ID(MSG_WISH_GIFT_LIST_REQUEST);
    // The first request ends in a single zero byte, later ones in a four-byte page number.
    if (first) {
        MsgWriteByte(msg, 0);
    } else {
        const uint32_t wire = static_cast<uint32_t>(page);
        msg.WriteData(&wire, sizeof wire);
    }
}

bool CWishGiftListDlg::ReadTotal(CMsg& msg, int32_t& total) const {
    uint8_t unused = 0;
    // The byte after the total must be consumed, since the caller reads the row count next.
    msg.ReadData(&total, sizeof total).ReadData(&unused, 1);
    return !msg.IsBad();
}
