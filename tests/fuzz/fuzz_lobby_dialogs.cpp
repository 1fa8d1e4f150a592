// The lobby dialogs on the real UI manager with the sample installation's layouts and song lists:
// the room information (2085), the invite dialog's user and friend lists and result (2011, 2032,
// 2119) and the cheer band's entries and leaves (3004, 3007). Each input opens one dialog afresh
// and hands it a run of messages, a frame after each, as the lobby does; the dialog is gone at
// the end, so nothing is kept from one input to the next. A reader takes a body whole or not at
// all, a list shows the last reply and no more (the invite dialog's users the last list's, up to
// its limit), and the cheer band never holds more than six rows.
//
// Input: one byte choosing the dialog, then records of a byte choosing the message id, a u16
// body size and the body.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "2DControl/CtlListCtrl.h"
#include "FuzzSampleGame.h"
#include "MrvUIMgr.h"
#include "dialog/lobby/CheerbandDlg.h"
#include "dialog/lobby/InviteDlg.h"
#include "dialog/lobby/RoomInFormationDlg.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/RenderDeviceRecording.h"
#include "system/RenderSysD3D.h"

namespace fuzz_lobby_dialogs {

namespace {

constexpr uint16_t kIds[] = {MSG_ROOM_INFO,          MSG_CHANNEL_USERS,       MSG_FRIEND_LIST,
                             MSG_ROOM_INVITE_RESULT, MSG_ROOM_PLAYER_ENTERED, MSG_ROOM_PLAYER_LEFT};

enum class Dialog { RoomInfo, Invite, Cheerband, Count };

CPlayerInfo HallPlayer(const char* name, bool isFriend, bool hasFamily) {
    CPlayerInfo player;
    SetText(player.nickname, name);
    player.level        = 12;
    player.isFriend     = isFriend ? 1 : 0;
    player.inChannel    = 1;
    player.locationByte = 255;
    player.hasFamily    = hasFamily ? 1 : 0;
    return player;
}

struct World {
    World() {
        OpenSampleArchive();
        auto device = std::make_unique<CRecordingDevice>();
        recorder    = device.get();
        render.InitializeWithDevice(std::move(device));
        ui.Initialize();
        SetCurrentPack("Datas\\UI.bin");
        if (!LoadSampleSongs(songs)) {
            __builtin_trap();  // the sample installation lost its songs: nothing would match
        }
        // The local player in a family whose members are in the hall, one of them a friend.
        players.AddPlayer(HallPlayer("Me", false, true), true, true);
        players.AddPlayer(HallPlayer("user1", true, true), false, true);
        players.AddPlayer(HallPlayer("user2", false, true), false, true);
        family.GetMembers() = {FamilyMember("user1"), FamilyMember("user2"), FamilyMember("Gone")};
        for (int seat = 0; seat < ROOM_SEATS; seat += 2) {
            room.m_seatPlayers[seat] = &seated[seat];
        }
    }
    ~World() { ui.Shutdown(); }

    CRenderSysD3D                       render;
    CRecordingDevice*                   recorder = nullptr;
    CMrvUIMgr                           ui;
    CSongListMgr                        songs;
    CPlayerInfoMgr                      players;
    CFamilyMgr                          family;
    CFriendNameList                     friends;
    CRoomData                           room;
    std::array<CPlayerInfo, ROOM_SEATS> seated{};
};

std::unique_ptr<CDialogBase> Open(Dialog which) {
    switch (which) {
        case Dialog::RoomInfo:
            return std::make_unique<CRoomInFormationDlg>(7);
        case Dialog::Invite:
            return std::make_unique<CInviteDlg>();
        default:
            return std::make_unique<CCheerbandDlg>(100956);
    }
}

int32_t Rows(const char* list) {
    const auto* const control = CDialogBase::UI()->FindControlAs<Ctl2D::CCtlReportList>(list);
    return control != nullptr ? control->GetItemCount() : 0;
}

// What each reply may leave on the dialog's screen and in its records. `listUsers` counts the
// hall's users the parts of the invite dialog's current list named.
void Check(CDialogBase& dialog, CMsg& msg, size_t& listUsers) {
    msg.Clear();
    if (msg.GetID() == MSG_ROOM_INFO) {
        const std::optional<RoomInfoReply> reply = ReadRoomInfo(msg);
        if (reply && reply->rows.size() > RoomInfoReply::MAX_PLAYERS) {
            __builtin_trap();
        }
        if (Rows("RoomPlayerList") > static_cast<int32_t>(RoomInfoReply::MAX_PLAYERS)) {
            __builtin_trap();  // a reply shows the room as it is, not added to the last
        }
    } else if (msg.GetID() == MSG_CHANNEL_USERS) {
        const std::optional<InviteUserPart> part = ReadInviteUsers(msg);
        if (part && 5 + part->users.size() * 20 > msg.GetBodySize()) {
            __builtin_trap();  // more users than the body holds
        }
        auto* const invite = dynamic_cast<CInviteDlg*>(&dialog);
        if (part && invite != nullptr) {
            listUsers += static_cast<size_t>(
                std::count_if(part->users.begin(), part->users.end(),
                              [](const InviteUser& user) { return user.location == 255; }));
            if (!part->more) {
                if (invite->GetUsers().size() > std::min(listUsers, CInviteDlg::USER_LIMIT)) {
                    __builtin_trap();  // a list shows the hall as it is now, not added to the last
                }
                listUsers = 0;
            }
        }
    }
    if (auto* const invite = dynamic_cast<CInviteDlg*>(&dialog)) {
        if (Rows("AllUserList") > static_cast<int32_t>(invite->GetUsers().size())) {
            __builtin_trap();  // a row for a user the dialog does not hold
        }
    }
    if (auto* const cheerband = dynamic_cast<CCheerbandDlg*>(&dialog)) {
        if (cheerband->GetRowCount() > CCheerbandDlg::MAX_ROWS) {
            __builtin_trap();
        }
    }
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) {
        return 0;
    }
    world.recorder->ClearCalls();
    const std::unique_ptr<CDialogBase> dialog =
        Open(static_cast<Dialog>(data[0] % static_cast<uint8_t>(Dialog::Count)));
    dialog->Run();  // made: its layout read, its request sent
    ++data;
    --size;
    size_t listUsers = 0;
    while (size >= 3) {
        const uint16_t id = kIds[data[0] % std::size(kIds)];
        const size_t take = std::min<size_t>(static_cast<size_t>(data[1] | data[2] << 8), size - 3);
        CMsg         msg(id);
        msg.WriteData(data + 3, std::min(take, MSG_MAX_BODY));
        data += 3 + take;
        size -= 3 + take;
        msg.Clear();
        dialog->OnMsg(&msg);
        world.ui.Update();
        dialog->Run();
        Check(*dialog, msg, listUsers);
    }
    return 0;
}

}  // namespace fuzz_lobby_dialogs
