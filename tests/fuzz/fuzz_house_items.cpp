// Any body under the shared house's item and task ids (14006, 7001, 7018, 13057, 13034 and the
// task dialog's answers 13028, 13030, 13036, 13038), through the managers and the item list and
// then the house, as the router hands them on, then a frame; the task dialog stays open, in the
// guide chain or not as the selector's high bit says. Selector 0xFF builds a fresh house.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "dialog/cohabit/CohabitTaskDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"

namespace fuzz_house_items {

namespace {

constexpr uint16_t IDS[] = {MSG_ITEM_SHOW,
                            MSG_ITEM_LIST,
                            MSG_ITEM_LIST_APPEND,
                            MSG_HOUSE_RESIDENT_DRESS,
                            MSG_HOUSE_TASK_STATES,
                            MSG_HOUSE_TASKS,
                            MSG_HOUSE_GUIDE_TASK_ACCEPT_REPLY,
                            MSG_HOUSE_GUIDE_TASK_HAND_IN_REPLY,
                            MSG_HOUSE_TASK_ACCEPT_REPLY,
                            MSG_HOUSE_TASK_HAND_IN_REPLY};

struct World {
    World() {
        players.AddPlayer(FuzzPlayer("p1"), true, true);
        players.AddPlayer(FuzzPlayer("p2"), false, true);
        Build();
    }
    void Build() {
        state.reset();
        house.m_residents[0]     = players.GetLocalPlayer();
        house.m_residents[1]     = players.FindPlayer("p2");
        house.m_ownIndex         = 0;
        house.m_sceneKind        = 2;
        house.m_info.m_houseType = 2;
        state                    = std::make_unique<CStateMyCohabitHouse>();
        state->SetClock([this] { return now; });
        state->Initialize();
    }
    CPlayerInfoMgr                        players;
    CHouseRoomData                        house;
    CMailCache                            mails;
    CMyItemList                           items;
    CPartnerMgr                           partners;
    std::unique_ptr<CStateMyCohabitHouse> state;
    uint32_t                              now = 1000;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept for the whole run: the figures must not outlive their engine's pools at exit.
    static World& world = *new World;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF) {
        world.Build();
        return 0;
    }
    world.players.m_houseTasksLocked = (selector & 0x80) != 0 ? 1 : 0;
    if (world.state->GetDialog(HouseDialog::Task) == nullptr) {
        world.state->OpenTaskDlg();
    }
    const uint16_t id  = IDS[(selector & 0x7F) % std::size(IDS)];
    CMsg           msg = FuzzMessage(id, data + 1, size - 1);
    world.house.OnMsg(msg);
    msg.Clear();
    world.players.OnMsg(msg);
    msg.Clear();
    world.items.OnMsg(msg);
    msg.Clear();
    world.state->OnMessage(msg);
    KeepFuzzListsSmall(world.items, world.mails);
    world.now += 16 + selector;
    world.state->MainStep();
    return 0;
}

}  // namespace fuzz_house_items
