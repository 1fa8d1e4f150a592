// Any body under the ids the match lobby's dispatcher takes, handed to a lobby without its
// screen (the readers must not need it to stay safe), with a local player, the owned items, the
// partner manager, the mail cache and the family that keep what earlier inputs left. The managers
// read first, as the router has them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "FuzzMessage.h"
#include "MatchLobbyFuzzIds.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/matchlobby/StateMatchLobby.h"

namespace fuzz_match_lobby {

namespace {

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

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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

}  // namespace fuzz_match_lobby
