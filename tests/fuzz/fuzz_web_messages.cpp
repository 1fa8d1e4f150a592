// Any body under the web state's ids (the match channel's entry, the Integrate row total, the
// friend reply and the shared-house invitations), through the state's readers and then the
// state itself with no screen: a short body changes nothing, a long name is cut.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "MrvUIMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/web/StateWeb.h"

namespace fuzz_web_messages {

namespace {

constexpr uint16_t WEB_FUZZ_IDS[] = {
    MSG_CHANNEL_ENTER_REPLY, MSG_RANK_TOTAL,     MSG_FRIEND_ADDED,        MSG_COHABIT_INVITE_RESULT,
    MSG_COHABIT_INVITE,      MSG_COHABIT_JOINED, MSG_COHABIT_HOUSE_READY,
};

struct CWebWorld {
    CWebWorld() {
        players.AddPlayer(FuzzPlayer("w"), true, true);
        state.Initialize();
    }
    CMrvUIMgr      ui;
    CPlayerInfoMgr players;
    CRoomData      room;
    CHouseRoomData house;
    CStateWeb      state;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWebWorld& world = *new CWebWorld;
    if (size < 1) {
        return 0;
    }
    const uint16_t id  = WEB_FUZZ_IDS[data[0] % std::size(WEB_FUZZ_IDS)];
    CMsg           msg = FuzzMessage(id, data + 1, size - 1);
    if (id == MSG_CHANNEL_ENTER_REPLY) {
        if (const auto entry = ReadWebChannelEntry(msg); entry && WebMatchStage(entry->stage) > 3) {
            __builtin_trap();
        }
    } else if (id == MSG_RANK_TOTAL) {
        ReadWebRankTotal(msg);
    }
    msg.Clear();
    world.state.OnMessage(msg);
    if (world.room.m_matchStage > 3) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace fuzz_web_messages
