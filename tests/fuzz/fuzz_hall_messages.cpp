// Any body under the ids the community hall reads, handed to the hall on the square, the lobby
// page or the house area, as the router would (its screen not built: the readers must not need
// it to stay safe). The room messages go into the hall's room table and its replies' readers;
// the panel's, the notices' and the pet's readers run with a local record.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "gamedata/MyItemList.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/hall/StateCommunityHall.h"

namespace {

constexpr uint16_t HALL_FUZZ_IDS[] = {
    MSG_CHANNEL_USERS,        MSG_CHANNEL_USER_ENTER,  MSG_CHANNEL_USER_LEAVE,
    MSG_USER_STATUS,          MSG_FRIEND_LIST,         MSG_FRIEND_ADDED,
    MSG_FRIEND_REMOVED,       MSG_BLACKLIST_ADDED,     MSG_BLACKLIST_REMOVED,
    MSG_LEVEL_HIDDEN,         MSG_ITEM_LIST_APPEND,    MSG_FAMILY_ITEMS,
    MSG_EVENT_VALUE,          MSG_RAINBOW_TASK,        MSG_ACTIVE_DEGREE_CLOSED,
    MSG_PROMOTER_ANSWER_SENT, MSG_STUDENT_ANSWER_SENT, MSG_PLAYER_INFO,
    MSG_ROOM_LIST,            MSG_ROOM_ADDED,          MSG_ROOM_REPLACED,
    MSG_ROOM_GONE,            MSG_ROOM_COUNTS,         MSG_ROOM_SONG_SHOWN,
    MSG_ROOM_SETTINGS_SHOWN,  MSG_ROOM_MODE_SHOWN,     MSG_ROOM_BADGE_SHOWN,
    MSG_ROOM_ENTER_REPLY,     MSG_ROOM_CREATE_REPLY,   MSG_ROOM_INVITE,
    MSG_ITEM_LIST,            MSG_MAIL_LIST,           MSG_MONEY,
    MSG_LEVEL_PRIZE,          MSG_ONLINE_TIME_PRIZE,   MSG_SETTING_TEXTS,
    MSG_BOSS_VALUES,          MSG_BOSS_VALUE2,         MSG_BOSS_STATE,
    MSG_PARTNER_OUTING,       MSG_PET_STATE,           MSG_PET_SHOWN,
    MSG_TASK_LIST,            MSG_MISSION_STATES,
};
constexpr int32_t HALL_FUZZ_CODES[] = {0, 5, 7};

struct CHallWorld {
    CMrvUIMgr      ui;
    CStateMgr      states;
    CPlayerInfoMgr players;
    CMyItemList    items;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static CHallWorld   world;
    CStateCommunityHall hall;
    world.states.m_hallAction = HALL_FUZZ_CODES[data[0] % std::size(HALL_FUZZ_CODES)];
    hall.RunAreaTransition();
    if (world.players.GetLocalPlayer() == nullptr) {
        // With a local record the panel, item and pet readers run to their ends.
        CPlayerInfo own;
        SetText(own.nickname, "fuzz");
        world.players.AddPlayer(own, true, false);
    }
    CMsg msg(HALL_FUZZ_IDS[data[1] % std::size(HALL_FUZZ_IDS)]);
    msg.WriteData(data + 2, std::min<size_t>(size - 2, MSG_MAX_BODY));
    msg.Clear();
    // As the router: the owned items and the player manager read theirs first.
    if (msg.GetID() == MSG_ITEM_LIST || msg.GetID() == MSG_ITEM_LIST_APPEND) {
        world.items.OnMsg(msg);
        msg.Clear();
    } else if (msg.GetID() == MSG_MISSION_STATES) {
        world.players.OnMsg(msg);
        msg.Clear();
    }
    hall.OnMessage(msg);
    return 0;
}
