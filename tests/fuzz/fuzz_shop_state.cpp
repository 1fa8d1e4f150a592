// Any body under any of the mall's message ids into one shop state, then a frame: the worn
// items, a known player's flags, the promoter answers, the money replies, the flash sale, other
// players' requests and the results of the player's own, the pet discount and the star purchase
// result, with the dress table's kinds, a catalogue with the two products the flash sale names
// (ids 1 and 2), a local player to store into and one own star. Selector 0xFF opens a fresh
// shop.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/shop/StateShop.h"

namespace fuzz_shop_state {

namespace {

constexpr uint16_t kIds[] = {
    MSG_PLAYER_INFO,
    MSG_SHOP_WORN_ITEMS,
    MSG_PROMOTER_FLAGS,
    MSG_PROMOTER_ANSWER_SENT,
    MSG_STUDENT_ANSWER_SENT,
    MSG_ITEM_LIST,
    MSG_CATALOGUE_OTHER,
    MSG_SHOP_BALANCE,
    MSG_VOUCHER_COUNT,
    MSG_FLASH_SALE_STATE,
    MSG_BAG_BULLETIN,
    MSG_PET_STATE,
    MSG_ROOM_ENTER_REPLY,
    MSG_COHABIT_HOUSE_READY,
    MSG_SHOP_GIVEN,
    MSG_PET_DISCOUNT,
    MSG_STAR_ITEM_BUY_RESULT,
    MSG_FLASH_SALE_INFO,
    MSG_MONEY,
    MSG_COUPON_OFFER,
    MSG_STORAGE_EXPANDED,
    MSG_PET_ADVENTURE,
    MSG_ITEM_USED,
    MSG_ROOM_INVITE,
    MSG_COUPLE_APPLY_ASK,
    MSG_COUPLE_APPLY_RESULT,
    MSG_RING_CHANGE_ASK,
    MSG_RING_CHANGE_RESULT,
    MSG_PROMOTER_INVITE,
    MSG_STUDENT_ENLIST_RESULT,
    MSG_STUDENT_APPLY_ASK,
    MSG_STUDENT_APPLY_RESULT,
    MSG_COHABIT_INVITE_RESULT,
    MSG_COHABIT_INVITE,
    MSG_COHABIT_JOINED,
};

struct World {
    World() {
        LoadDressTableText("30001 cap_man_pate.x\n30002 coat_woman_coat.x\n30003 a_man_hair.x\n");
        CPlayerInfo local = FuzzPlayer("p1");
        local.gender      = 1;
        players.AddPlayer(local, true, true);
        players.AddPlayer(FuzzPlayer("p2"), false, true);
        // One own star, for the purchase results to name.
        CMsg          list(MSG_STAR_LIST);
        const int32_t head[] = {0, 1, 7};
        list.WriteData(head, sizeof head) << "s1";
        const int32_t rest[10] = {};
        list.WriteData(rest, sizeof rest);
        list.Clear();
        stars.OnStarListAck(list, "p1");
        // Two products for the sale's panel: the flash-sale state names them by id.
        CMsg          page(MSG_CATALOGUE_PAGE);
        const int32_t count = 2;
        const uint8_t more  = 0;
        page.WriteData(&count, sizeof count).WriteData(&more, sizeof more);
        for (const int32_t id : {1, 2}) {
            const uint8_t forSale = 0, currency = 1, percent = 90;
            const int32_t code = 30000 + id, price = 100 * id;
            const int16_t pack = -1, days = -1, level = 1;
            page.WriteData(&id, 4).WriteData(&forSale, 1).WriteData(&code, 4);
            page.WriteData(&currency, 1).WriteData(&price, 4) << "item";
            page.WriteData(&pack, 2).WriteData(&days, 2).WriteData(&level, 2);
            page.WriteData(&percent, 1);
        }
        page.Clear();
        catalogue.OnMsg(page);
        CMsg          sets(MSG_CATALOGUE_SETS);
        const int32_t setHead[] = {0, 0};
        sets.WriteData(setHead, sizeof setHead).WriteData(&more, sizeof more);
        sets.Clear();
        catalogue.OnMsg(sets);
        Open();
    }
    void Open() {
        state.reset();
        state = std::make_unique<CStateShop>();
        state->Initialize();
    }
    CPlayerInfoMgr              players;
    CItemInfoMgr                catalogue;
    CVevivStarData              stars;
    std::unique_ptr<CStateShop> state;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World& world = *new World;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF) {
        world.Open();
        return 0;
    }
    CMsg msg = FuzzMessage(kIds[selector % std::size(kIds)], data + 1, size - 1);
    world.state->OnMessage(msg);
    world.state->MainStep();
    return 0;
}

}  // namespace fuzz_shop_state
