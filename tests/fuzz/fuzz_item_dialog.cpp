// Any body under every id the inventory reads, handed first to the owned-item list as the
// router does and then to an inventory that has not built its layout (its readers must stay
// safe without their controls); a frame of the dialog follows each message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "FuzzMessage.h"
#include "ItemDialogFuzzIds.h"
#include "MrvUIMgr.h"
#include "dialog/item/ItemDlg.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"

namespace fuzz_item_dialog {

namespace {

struct CItemWorld {
    CItemWorld() { players.AddPlayer(FuzzPlayer("M"), true, true); }
    CMrvUIMgr      ui;
    CPlayerInfoMgr players;
    CMyItemList    items;
    CMailCache     mails;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static CItemWorld world;
    static CItemDlg   dialog;
    const uint16_t    id  = ITEM_DIALOG_FUZZ_IDS[data[0] % std::size(ITEM_DIALOG_FUZZ_IDS)];
    CMsg              msg = FuzzMessage(id, data + 2, std::min<size_t>(size - 2, MSG_MAX_BODY));
    world.items.OnMsg(msg);
    msg.Clear();
    dialog.OnMsg(&msg);
    // The second byte drives the player's hand: pages, tabs, the panel and uses.
    const int32_t slot = data[1] & 7;
    switch (data[1] >> 3) {
        case 0:
            dialog.SelectSlot(slot + 1);
            break;
        case 1:
            dialog.UseItem(slot);
            break;
        case 2:
            dialog.ItemPageDown();
            break;
        case 3:
            dialog.ItemPageUp();
            break;
        case 4:
            dialog.EquippedPageDown();
            break;
        case 5:
            dialog.SelectPCards();
            break;
        case 6:
            dialog.TakeOffRow(slot);
            break;
        case 7:
            dialog.CloseCards();
            break;
        case 8:
            dialog.OnChooseTitle();
            break;
        case 9:
            dialog.OnSendBannerClick();  // without its layout: stops at the empty receiver
            break;
        // the clothes bag, the sale, the lucky bags and the lottery
        case 10:
            dialog.OnAvatarBagScroll(slot - 3);
            dialog.OnAvatarSlotClick(slot);
            break;
        case 11:
            dialog.OnTradeInOk();
            dialog.OnTradeInConfirm(3);
            break;
        case 12:
            dialog.OnSaleConfirm(1);
            break;
        case 13:
            dialog.OnConfirmBag();
            break;
        case 14:
            dialog.ShowGrowLottery(slot);
            break;
        default:
            break;
    }
    dialog.Update();
    KeepFuzzListsSmall(world.items, world.mails);
    return 0;
}

}  // namespace fuzz_item_dialog
