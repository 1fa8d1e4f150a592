// Any body under every id the house wardrobe and the item depart dialog read, handed first to
// the owned-item list as the router does and then to dialogs that have no layout (their readers
// must stay safe without their controls); a second byte drives the player's hand. Inputs whose
// first byte is past the ids are "AvatarDepart.txt" texts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "FuzzMessage.h"
#include "MrvUIMgr.h"
#include "dialog/house/AvtDepartDlg.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"

namespace fuzz_wardrobe {

namespace {

constexpr uint16_t WARDROBE_IDS[] = {
    MSG_ITEM_LIST,       MSG_ITEM_USED,        MSG_ITEM_SALE_PRICE, MSG_ITEM_RENEWED, MSG_ITEM_SOLD,
    MSG_ITEM_DEPART_ACK, MSG_STORAGE_EXPANDED, MSG_ITEM_DISCARDED,  MSG_PLAYER_INFO,  MSG_MONEY,
};

struct CWardrobeWorld {
    CWardrobeWorld() {
        players.AddPlayer(FuzzPlayer("M"), true, true);
        cabinet.Run();  // no layout: created, and closed
        depart.Run();
    }
    CMrvUIMgr        ui;
    CPlayerInfoMgr   players;
    CMyItemList      items;
    CHouseCabinetDlg cabinet;
    CAvtDepartDlg    depart{17379, std::vector<CMyItem>(3), 1};
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static CWardrobeWorld world;
    if (data[0] >= 0xF0) {
        const auto table = CAvtDepartDlg::ParseTable(
            std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        if (table.size() > CAvtDepartDlg::TABLE_ROWS) {
            __builtin_trap();
        }
        return 0;
    }
    const uint16_t id  = WARDROBE_IDS[data[0] % std::size(WARDROBE_IDS)];
    CMsg           msg = FuzzMessage(id, data + 2, std::min<size_t>(size - 2, MSG_MAX_BODY));
    world.items.OnMsg(msg);
    msg.Clear();
    world.cabinet.OnMsg(&msg);
    msg.Clear();
    world.depart.OnMsg(&msg);
    if (world.items.items.size() > 4096) {
        world.items.items.clear();
    }
    const int32_t slot = data[1] & 15;  // past the nine slots too
    switch (data[1] >> 4) {
        case 0:
            world.cabinet.OnCabinetButtonClick(slot);
            break;
        case 1:
            world.cabinet.OnCabinetButtonDblClick(slot);
            break;
        case 2:
            world.cabinet.OnNextPage();
            break;
        case 3:
            world.cabinet.OnPrevPage();
            break;
        case 4:
            world.cabinet.OnSplitClick();
            break;
        case 5:
            world.cabinet.OnRenewConfirm(1);
            break;
        case 6:
            world.cabinet.OnSellConfirm(1);
            break;
        case 7:
            world.cabinet.OnPriceRowSelect(slot - 2);
            break;
        case 8:
            world.cabinet.StartRenewal(slot - 2, (slot & 1) != 0);
            break;
        case 9:
            world.cabinet.OpenPackWin(static_cast<size_t>(slot));
            break;
        case 10:
            world.cabinet.OnOpenClick();
            break;
        case 11:
            world.depart.OnDepartClick();
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace fuzz_wardrobe
