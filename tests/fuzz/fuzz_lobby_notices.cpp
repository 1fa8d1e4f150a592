// Any body under the ids of the room-list lobby's notices, handed to a lobby without its screen
// (the readers must not need it to stay safe), with a local player, a mail cache, the owned
// items and the family that keep what earlier inputs left. A whole activity prize file goes to a private cache folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "FuzzMessage.h"
#include "FuzzScratch.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/lobby/StateLobby.h"

namespace fuzz_lobby_notices {

namespace {

constexpr uint16_t LOBBY_NOTICE_FUZZ_IDS[] = {
    MSG_PLAYER_INFO, MSG_MONEY,      MSG_ROOM_INVITE,       MSG_ACTIVITY_STATE, MSG_ACT_PRIZE_FILE,
    MSG_LEVEL_PRIZE, MSG_MAIL_LIST, MSG_ONLINE_TIME_PRIZE, MSG_ITEM_LIST,
    // The channel's players, friends, the own item list's end and the pets.
    MSG_CHANNEL_USERS, MSG_CHANNEL_USER_ENTER, MSG_CHANNEL_USER_LEAVE, MSG_USER_STATUS,
    MSG_FAMILY_REFRESH, MSG_PLAYER_RECORD, MSG_FRIEND_LIST, MSG_BLACKLIST, MSG_FRIEND_ADDED,
    MSG_FRIEND_REMOVED, MSG_BLACKLIST_ADDED, MSG_BLACKLIST_REMOVED, MSG_ITEM_LIST_APPEND,
    MSG_PET_ADVENTURE, MSG_PET_ITEM_LIST, MSG_PET_LEVEL,
    // The couple, ring and intimate-friend questions and outcomes.
    MSG_COUPLE_APPLY_ASK, MSG_COUPLE_APPLY_RESULT, MSG_RING_CHANGE_ASK, MSG_RING_CHANGE_RESULT,
};

struct CLobbyNoticeWorld {
    CLobbyNoticeWorld() {
        setenv("XDG_CACHE_HOME", FuzzScratchFolder("fuzz_lobby_notices").c_str(), 1);
        players.AddPlayer(FuzzPlayer("fuzz"), true, true);
        players.m_announceAllowed = 1;
    }
    CPlayerInfoMgr players;
    CMailCache     mails;
    CMyItemList    items;
    CFamilyMgr     family;
    CStateLobby    lobby;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static CLobbyNoticeWorld world;
    CMsg msg = FuzzMessage(LOBBY_NOTICE_FUZZ_IDS[data[0] % std::size(LOBBY_NOTICE_FUZZ_IDS)],
                           data + 1, std::min<size_t>(size - 1, MSG_MAX_BODY));
    // As the router: the managers read first, then the lobby from the start.
    world.players.OnMsg(msg);
    msg.Clear();
    world.items.OnMsg(msg);
    msg.Clear();
    world.lobby.OnMessage(msg);
    KeepFuzzListsSmall(world.items, world.mails);
    return 0;
}

}  // namespace fuzz_lobby_notices
