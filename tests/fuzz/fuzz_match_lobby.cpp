// Any body under the ids the match lobby's dispatcher takes, handed to a lobby without its
// screen (the readers must not need it to stay safe), with a local player, the owned items, the
// partner manager, the mail cache and the family that keep what earlier inputs left. The managers
// read first, as the router has them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "FuzzMessage.h"
#include "gamedata/FamilyMgr.h"
#include "gamedata/MailCache.h"
#include "gamedata/MyItemList.h"
#include "gamedata/PartnerMgr.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/matchlobby/StateMatchLobby.h"

namespace {

constexpr uint16_t MATCH_LOBBY_FUZZ_IDS[] = {
    MSG_SERVER_MOVED,
    MSG_PLAYER_INFO,
    MSG_ROOM_LIST,
    MSG_ROOM_ADDED,
    MSG_ROOM_GONE,
    MSG_ROOM_COUNTS,
    MSG_ROOM_REPLACED,
    MSG_ROOM_CREATE_REPLY,
    MSG_ROOM_ENTER_REPLY,
    MSG_CHANNEL_USERS,
    MSG_CHANNEL_USER_ENTER,
    MSG_CHANNEL_USER_LEAVE,
    MSG_USER_STATUS,
    MSG_FRIEND_LIST,
    MSG_FRIEND_ADDED,
    MSG_FRIEND_REMOVED,
    MSG_FRIEND_ADDED_BY,
    MSG_BLACKLIST,
    MSG_BLACKLIST_ADDED,
    MSG_BLACKLIST_REMOVED,
    MSG_FAMILY_REFRESH,
    MSG_LEVEL_PRIZE,
    MSG_ONLINE_TIME_PRIZE,
    MSG_MATCH_COUNTDOWN,
    MSG_MATCH_LEAVE_LOCK,
    MSG_MATCH_BONUS,
    MSG_MATCH_TEXTS,
    MSG_MAIL_LIST,
    MSG_ITEM_LIST,
    MSG_ITEM_LIST_APPEND,
    MSG_PET_ADVENTURE,
    MSG_PET_ITEM_LIST,
    MSG_EVENT_VALUE,
    MSG_PARTNER_CHALLENGE_END,
    MSG_PARTNER_LEFT_CHANNEL,
};

struct CMatchLobbyWorld {
    CMatchLobbyWorld() {
        CPlayerInfo local = FuzzPlayer("fuzz");
        local.inChannel   = 1;
        players.AddPlayer(local, true, true);
        room.m_channelKind = CHANNEL_KIND_MATCH;
    }
    CPlayerInfoMgr   players;
    CMailCache       mails;
    CMyItemList      items;
    CFamilyMgr       family;
    CPartnerMgr      partner;
    CRoomData        room;
    CStateMatchLobby lobby;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static CMatchLobbyWorld world;
    CMsg msg = FuzzMessage(MATCH_LOBBY_FUZZ_IDS[data[0] % std::size(MATCH_LOBBY_FUZZ_IDS)],
                           data + 1, std::min<size_t>(size - 1, MSG_MAX_BODY));
    world.players.OnMsg(msg);
    msg.Clear();
    world.items.OnMsg(msg);
    msg.Clear();
    world.partner.OnMsg(msg);
    msg.Clear();
    world.lobby.OnMessage(msg);
    KeepFuzzListsSmall(world.items, world.mails);
    return 0;
}
