// Any message through the central router, with the client in a state that takes the partner
// challenge, and any text as the recommendation service's answer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BackgroundMgr.h"
#include "FuzzReadingState.h"
#include "IState.h"
#include "MrvUIMgr.h"
#include "RecommendClient.h"
#include "StateMgr.h"
#include "gamedata/RoomData.h"
#include "net/Msg.h"

namespace {

struct CWorld {
    CWorld() {
        for (const int32_t id : {STATE_LOGIN, STATE_WEB}) {
            mgr.SetStateFactory(id, [] { return std::make_unique<CFuzzReadingState>(); });
        }
        // The web pages open from the login screen without a connection.
        mgr.RequestState(STATE_LOGIN);
        mgr.Update();
        mgr.RequestState(STATE_WEB);
        for (int frame = 0; frame < 100000 && mgr.GetState()->GetStep() != StateStep::Running;
             ++frame) {
            mgr.Update();
        }
    }

    CMrvUIMgr                ui;
    std::optional<CRoomData> room{std::in_place};
    CStateMgr                mgr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The world takes a state's loading frames to build, so it is built once; the room record,
    // which messages write, starts afresh for every input.
    static CWorld world;
    world.room.reset();
    world.room.emplace();
    const uint16_t id = static_cast<uint16_t>(data[0] | data[1] << 8);
    CMsg           msg(id);
    msg.WriteData(data + 2, std::min<size_t>(size - 2, MSG_MAX_BODY));
    world.mgr.DispatchMessage(msg);

    std::vector<int32_t> items;
    ParseRecommendation(std::string(reinterpret_cast<const char*>(data), size), items);
    return 0;
}
