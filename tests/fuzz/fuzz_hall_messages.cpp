// Any body under the ids the community hall reads, handed to the hall on the square, the lobby
// page or the house area, as the router would (its screen not built: the readers must not need
// it to stay safe). The room messages go into the hall's room table and its replies' readers;
// the relations' readers keep the posts, the garden and the nobles records; the panel's, the
// notices' and the pet's readers run with a local record; the daily loop's dialogs (activity,
// daily task, award exchange, rank reward) read theirs too.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "dialog/activity/ActDlg.h"
#include "dialog/rank/RankRewardDlg.h"
#include "dialog/task/DailyTaskDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "gamedata/house/PostCache.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/hall/StateCommunityHall.h"

namespace fuzz_hall_messages {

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
    // Players acting on each other.
    MSG_BLACKLIST,            MSG_FRIEND_ADDED_BY,     MSG_STUDENT_ENLISTED,
    MSG_PROMOTER_INVITE,      MSG_STUDENT_ENLIST_RESULT, MSG_STUDENT_APPLIED,
    MSG_STUDENT_APPLY_ASK,    MSG_STUDENT_APPLY_RESULT, MSG_PROMOTER_FLAGS,
    MSG_COUPLE_APPLY_ASK,     MSG_COUPLE_APPLY_RESULT, MSG_RING_CHANGE_ASK,
    MSG_RING_CHANGE_RESULT,   MSG_COHABIT_INVITE_RESULT, MSG_COHABIT_INVITE,
    MSG_COHABIT_INVITE_SENT,  MSG_COHABIT_HOUSE_READY, MSG_COHABIT_POSTS,
    MSG_HOUSE_DESCRIPTION,    MSG_COHABIT_JOINED,      MSG_GARDEN,
    MSG_NOBLES_STATE,         MSG_NOBLES_TARGET,       MSG_NOBLES_CONFUSED,
    MSG_NOBLES_RESCUE_DONE,
    // The lobby page about the player.
    MSG_ITEM_LIST,            MSG_MAIL_LIST,           MSG_MONEY,
    MSG_LEVEL_PRIZE,          MSG_ONLINE_TIME_PRIZE,   MSG_SETTING_TEXTS,
    MSG_BOSS_VALUES,          MSG_BOSS_VALUE2,         MSG_BOSS_STATE,
    MSG_PET_ADVENTURE,       MSG_PET_STATE,           MSG_PET_LEVEL,
    MSG_TASK_LIST,            MSG_MISSION_STATES,
    // The daily loop's dialogs, fed below as their owners hand them on.
    MSG_ACT_PROGRESS,         MSG_ACT_PRIZE_CHOICE_ACK, MSG_ACT_PRIZE_WON,
    MSG_TASK_SUBMIT_ACK,      MSG_RANK_REWARD_LIST,
};
constexpr int32_t HALL_FUZZ_CODES[] = {0, 5, 7};

struct CHallWorld {
    CMrvUIMgr      ui;
    CStateMgr      states;
    CPlayerInfoMgr players;
    CPostCache     posts;
    CMyItemList    items;
    CActDlg        activity;
    CDailyTaskDlg  task{117};
    CExchangeAwardDlg exchange;
    CRankRewardDlg rankReward;
};

// The readers of the daily loop's dialogs, each given the whole message.
void FeedDailyLoop(CHallWorld& world, CMsg& msg) {
    msg.Clear();
    switch (msg.GetID()) {
        case MSG_ACT_PROGRESS: world.activity.OnProgressAck(msg); break;
        case MSG_ACT_PRIZE_CHOICE_ACK: world.activity.OnExchangeAck(msg); break;
        case MSG_ACT_PRIZE_WON: world.activity.OnPrizeAck(msg); break;
        case MSG_ITEM_LIST_APPEND: world.activity.OnItemListAck(msg); break;
        case MSG_TASK_SUBMIT_ACK:
            world.task.OnSubmitTaskAck(msg);
            msg.Clear();
            world.exchange.OnSubmitTaskAck(msg);
            break;
        case MSG_RANK_REWARD_LIST: world.rankReward.OnRewardListAck(msg); break;
        default: break;
    }
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // Every input on a world of its own: what one message leaves is freed before the next, so
    // that the leak check sees each input alone.
    CHallWorld          world;
    CStateCommunityHall hall;
    world.states.m_hallAction = HALL_FUZZ_CODES[data[0] % std::size(HALL_FUZZ_CODES)];
    hall.RunAreaTransition();
    // With a local record the panel, item and pet readers run to their ends.
    CPlayerInfo own;
    SetText(own.nickname, "fuzz");
    world.players.AddPlayer(own, true, false);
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
    FeedDailyLoop(world, msg);
    return 0;
}

}  // namespace fuzz_hall_messages
