// Any body under the ids the login and the server selection read, handed to both screens as the
// router would (their controls not built: the readers must not need them to stay safe).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include "MrvUIMgr.h"
#include "gamedata/GameConfig.h"
#include "gamedata/room/ChannelList.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/login/StateLogin.h"
#include "state/serversel/StateLobbySel.h"

namespace fuzz_login_messages {

namespace {

constexpr uint16_t LOGIN_FUZZ_IDS[] = {
    MSG_LOGIN_REPLY,     MSG_LOGIN_TOKEN_ASK,     MSG_LOGIN_CARD_ASK,     MSG_LOGIN_GO_AHEAD,
    MSG_CHANNEL_LIST,    MSG_SERVER_NAMES,        MSG_CHANNEL_ENTER_REPLY, MSG_TUTORIAL_PROGRESS,
    MSG_OPTIONS,         MSG_JUDGE_SCRIPT_CHUNK,
};

struct CLoginWorld {
    CMrvUIMgr                     ui;
    CGameConfig                   config;
    CRoomData                     room;
    std::optional<CChannelList>   channels{std::in_place};
    CSongListMgr                  songs;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static CLoginWorld world;
    world.channels.reset();
    world.channels.emplace();
    CMsg msg(LOGIN_FUZZ_IDS[data[0] % std::size(LOGIN_FUZZ_IDS)]);
    msg.WriteData(data + 1, std::min<size_t>(size - 1, MSG_MAX_BODY));
    {
        CStateLogin login;
        msg.Clear();
        login.OnMessage(msg);
    }
    CStateLobbySel selection;
    msg.Clear();
    selection.OnMessage(msg);
    return 0;
}

}  // namespace fuzz_login_messages
