// The lobby dialogs' readers with any body: the room information (2085), the invite dialog's
// user and friend lists and result (2011, 2032, 2119) and the cheer band's entries and leaves
// (3004, 3007), each into a dialog that keeps what earlier inputs left. A reader takes a body
// whole or not at all, and the cheer band never holds more than six rows.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "dialog/lobby/CheerbandDlg.h"
#include "dialog/lobby/InviteDlg.h"
#include "dialog/lobby/RoomInFormationDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_lobby_dialogs {

namespace {

constexpr uint16_t kIds[] = {MSG_ROOM_INFO,          MSG_CHANNEL_USERS,      MSG_FRIEND_LIST,
                             MSG_ROOM_INVITE_RESULT, MSG_ROOM_PLAYER_ENTERED, MSG_ROOM_PLAYER_LEFT};

struct World {
    World() {
        for (int seat = 0; seat < ROOM_SEATS; seat += 2) {
            room.m_seatPlayers[seat] = &players[seat];
        }
    }
    CRoomData                           room;
    std::array<CPlayerInfo, ROOM_SEATS> players{};
    CRoomInFormationDlg                 info{7};
    CInviteDlg                          invite;
    CCheerbandDlg                       cheerband{100956};
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) {
        return 0;
    }
    CMsg msg(kIds[data[0] % std::size(kIds)]);
    msg.WriteData(data + 1, size - 1);
    msg.Clear();
    if (msg.GetID() == MSG_ROOM_INFO) {
        const std::optional<RoomInfoReply> reply = ReadRoomInfo(msg);
        if (reply && reply->rows.size() > RoomInfoReply::MAX_PLAYERS) {
            __builtin_trap();
        }
        msg.Clear();
        world.info.OnMsg(&msg);
    } else if (msg.GetID() == MSG_CHANNEL_USERS) {
        const std::optional<InviteUserPart> part = ReadInviteUsers(msg);
        if (part && 5 + part->users.size() * 20 > msg.GetBodySize()) {
            __builtin_trap();  // more users than the body holds
        }
        msg.Clear();
        world.invite.OnMsg(&msg);
    } else if (msg.GetID() == MSG_FRIEND_LIST || msg.GetID() == MSG_ROOM_INVITE_RESULT) {
        world.invite.OnMsg(&msg);
    } else {
        world.cheerband.OnMsg(&msg);
        if (world.cheerband.GetRowCount() > CCheerbandDlg::MAX_ROWS) {
            __builtin_trap();
        }
    }
    return 0;
}

}  // namespace fuzz_lobby_dialogs
