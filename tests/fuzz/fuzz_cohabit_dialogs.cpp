// Any body under every id the dialogs that start a shared house read: the hall's list (2011) and
// the friend list (2032) to an invitation, the post texts and replies (13015, 13017, 13019) to a
// roommate board over a small post cache. Neither has built its layout: their readers must stay
// safe without their controls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "FuzzMessage.h"
#include "MrvUIMgr.h"
#include "dialog/cohabit/CohabitInvitDlg.h"
#include "dialog/cohabit/SearchRoommateDlg.h"
#include "gamedata/house/PostCache.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "net/MsgIds.h"

namespace fuzz_cohabit_dialogs {

namespace {

constexpr uint16_t COHABIT_FUZZ_IDS[] = {
    MSG_CHANNEL_USERS,         MSG_FRIEND_LIST,          MSG_ROOMMATE_POST_TEXT,
    MSG_ROOMMATE_POST_CREATED, MSG_ROOMMATE_POST_EDITED, MSG_MAIL_SENT,
};

struct CCohabitWorld {
    CCohabitWorld() { players.AddPlayer(FuzzPlayer("M"), true, true); }
    CMrvUIMgr       ui;
    CPlayerInfoMgr  players;
    CFriendNameList friends;
    CPostCache      posts;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // A world and dialogs of the input's own: what it leaves is freed before the next, so that
    // the leak check sees each input alone.
    CCohabitWorld      world;
    CCohabitInvitDlg   invite;
    CSearchRoommateDlg board;
    const uint16_t     id  = COHABIT_FUZZ_IDS[data[0] % std::size(COHABIT_FUZZ_IDS)];
    CMsg               msg = FuzzMessage(id, data + 1, std::min<size_t>(size - 1, MSG_MAX_BODY));
    if (id == MSG_FRIEND_LIST) {
        world.friends.OnMsg(msg);
    }
    msg.Clear();
    invite.OnMsg(&msg);
    msg.Clear();
    board.OnMsg(&msg);
    return 0;
}

}  // namespace fuzz_cohabit_dialogs
