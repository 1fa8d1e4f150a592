// Any body under the own house's ids (the record updates, the job result, the plant's replies
// and the garden window's lists), through the managers and the item list and then the house,
// as the router hands them on, then a frame. Selector 0xFF builds a fresh house.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/myhouse/StateMyHouse.h"

namespace fuzz_own_house {

namespace {

constexpr uint16_t IDS[] = {MSG_PLAYER_INFO,      MSG_PET_ITEM_LIST,      MSG_PET_LEVEL,
                            MSG_OWN_TITLE,        MSG_ITEM_SHOW,          MSG_ITEM_LIST,
                            MSG_ITEM_LIST_APPEND, MSG_PET_ADVENTURE,      MSG_RAINBOW_TASK,
                            MSG_MAIL_LIST,        MSG_ROOM_ENTER_REPLY,   MSG_GARDEN_PLANTED,
                            MSG_GARDEN,           MSG_GARDEN_CARED,       MSG_GARDEN_CO_RESULT,
                            MSG_GARDEN_HARVESTED, MSG_GARDEN_POT_CHANGED, MSG_GARDEN_PLANT_REMOVED,
                            MSG_GARDEN_REWARD,    MSG_GARDEN_LOG,         MSG_GARDEN_FRIENDS};

struct World {
    World() {
        players.AddPlayer(FuzzPlayer("p1"), true, true);
        Build();
    }
    void Build() {
        state.reset();
        state = std::make_unique<CStateMyHouse>();
        state->SetClock([this] { return now; });
        state->Initialize();
    }
    CPlayerInfoMgr                 players;
    CMailCache                     mails;
    CMyItemList                    items;
    CPartnerMgr                    partners;
    CMonsterHuntMgr                hunt{CMonsterHuntMgr::Role::Global};
    CGrowSysData                   garden;
    std::unique_ptr<CStateMyHouse> state;
    uint32_t                       now = 1000;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept for the whole run: the figure must not outlive its engine's pools at exit.
    static World& world = *new World;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF) {
        world.Build();
        return 0;
    }
    CMsg msg = FuzzMessage(IDS[selector % std::size(IDS)], data + 1, size - 1);
    world.players.OnMsg(msg);
    msg.Clear();
    world.items.OnMsg(msg);
    msg.Clear();
    world.state->OnMessage(msg);
    KeepFuzzListsSmall(world.items, world.mails);
    world.now += 16 + selector;
    world.state->MainStep();
    // The job result never holds more than its five places.
    if (world.state->GetRiskCount() > static_cast<int32_t>(CStateMyHouse::REWARDS)) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace fuzz_own_house
