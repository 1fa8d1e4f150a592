/*
 * Adds to the shared paging dialog which angel's wishes are meant, and the message layout that
 * carries this side.
 */
#include "dialog/angel/WishListDlg.h"

#include "dialog/angel/AngelPlace_local.h"
#include "gamedata/DialogRequest.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

CWishListDlg::CWishListDlg()
    : CWishPagesDlg(PAGE_SIZE, {"angel\\WishList.xml",
                                "WishReportList",
                                "WishNum%d",
                                "WishListPre",
                                "WishListNext",
                                "WishListL",
                                "WishListR",
                                {"WishListCancel", "WishListX"},
                                MSG_WISH_LIST}) {}

// Runs before the first page is requested, so WriteRequest already finds the side settled. Without
// a request record the light side is taken.
void CWishListDlg::OnCreated() {
    m_side = g_pDialogRequest != nullptr && g_pDialogRequest->choiceB != 0 &&
                     g_pDialogRequest->choiceA != 0
                 ? 1
                 : 0;
    angel::Show("WishListBbg", m_side == 1);
    angel::Show("WishListWbg", m_side == 0);
}

void CWishListDlg::WriteRequest(CMsg& msg, int32_t page, bool first) const {
    msg.ID(MSG_WISH_LIST_REQUEST);
    MsgWriteByte(msg, m_side);
    if (first) {
        MsgWriteByte(msg, 0);
    } else {
        const uint32_t wire = static_cast<uint32_t>(page);
        msg.WriteData(&wire, sizeof wire);
    }
}

// The total lies between two bytes that are read and dropped; skipping either would shift the row
// count the caller reads next.
bool CWishListDlg::ReadTotal(CMsg& msg, int32_t& total) const {
    uint8_t unused = 0, unused2 = 0;
    msg.ReadData(&unused, 1).ReadData(&total, sizeof total).ReadData(&unused2, 1);
    return !msg.IsBad();
}
