// Any body under any of the mall's message ids into one shop state, then a frame: the worn
// items, a known player's flags, the promoter answers and the replies of the shop's later
// parts, the pet discount and the star purchase result, with the dress table's kinds, a local
// player to store into and one own star. Selector 0xFF opens a fresh shop.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "gamedata/DressTables.h"
#include "gamedata/ItemInfoMgr.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/VevivStarData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/shop/StateShop.h"

namespace fuzz_shop_state {

namespace {

constexpr uint16_t kIds[] = {
    MSG_PLAYER_INFO,          MSG_SHOP_WORN_ITEMS,      MSG_PROMOTER_FLAGS,
    MSG_PROMOTER_ANSWER_SENT, MSG_STUDENT_ANSWER_SENT,  MSG_ITEM_LIST,
    MSG_CATALOGUE_OTHER,      MSG_SHOP_BALANCE,         MSG_VOUCHER_COUNT,
    MSG_FLASH_SALE_STATE,     MSG_BAG_BULLETIN,         MSG_PET_STATE,
    MSG_ROOM_ENTER_REPLY,     MSG_COHABIT_HOUSE_READY,  MSG_SHOP_GIVEN,
    MSG_PET_DISCOUNT,         MSG_STAR_ITEM_BUY_RESULT,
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
        stars.OnStarList(list, "p1");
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
