// The room's entry: whether the player really holds a seat, the random song the master asks for,
// the controls the entry finds beyond the buttons and panels, and the locks of the countdown room
// and of a partner channel.
//
// The one rule: an entry that finds no seat builds nothing. It leaves through the hall at the
// next frame, before any screen, figure or request of the room exists.

#include <cstdint>
#include <string>

#include "2DControl/CtlLabel.h"
#include "MrvUIMgr.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/RoomData.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"

namespace {

constexpr uint32_t ENTRY_IDENTITY_COLOUR = 0xff1263a1;
constexpr uint8_t  ENTRY_SUB_KIND_BEAT   = 1;
constexpr uint8_t  ENTRY_SUB_KIND_HUNT   = 2;
constexpr uint8_t  ENTRY_KEY_MUSIC       = 6;
constexpr int32_t  ENTRY_NEW_LEAN_SCENE  = 37;

void SetEntryLabel(const char* name, const std::string& gbk, uint32_t colour) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name))) {
        label->SetTextColour(colour);
        label->SetText(gbk);
    }
}

// The controls the room binds without asking first; a layout without one enters all the same,
// and the log names what was skipped once a run.
constexpr const char* ENTRY_EXPECTED_CONTROLS[] = {
    "LoudSpeaker", "uihide", "uidisplay", "shortcut", "win1", "win2", "win3", "win4", "chose",
    "chose_list", "OpenRecord", "CloseRecord", "RecordChatList", "AllChatList", "cancel_ready",
    "invite", "Dialog-Close", "btn_catchball_prev", "btn_catchball_next"};
bool g_entryMissingLogged = false;

void LogMissingEntryControls() {
    if (g_entryMissingLogged) {
        return;
    }
    std::string missing;
    for (const char* name : ENTRY_EXPECTED_CONTROLS) {
        if (hall::Find(name) == nullptr) {
            missing += missing.empty() ? name : std::string(", ") + name;
        }
    }
    if (!missing.empty()) {
        g_entryMissingLogged = true;
        MRV_LOG_WARNING("the room layout lacks %s; skipped", missing.c_str());
    }
}

}  // namespace

bool CStateRoom::LeaveOnEntry() {
    if (g_pRoomData == nullptr) {
        return false;
    }
    CRoomData& room = *g_pRoomData;
    // Back from a song the seat comes with the server's snapshot, after this.
    if (room.m_ownSeat == ROOM_NONE) {
        return false;
    }
    const int32_t            state   = room.GetSeatState(room.m_ownSeat);
    const CPlayerInfo* const own     = OwnPlayer();
    const bool               refused = state == SEAT_REMOVED;
    const bool               missing = own == nullptr;
    const bool               atOnce  = room.m_kept == 0;
    if (!refused && !missing && !atOnce) {
        return false;
    }
    MRV_LOG_WARNING("room %d: own seat %d %s when the room state was ready; back to the hall",
                    static_cast<int>(room.m_roomNumber), static_cast<int>(room.m_ownSeat),
                    refused   ? "was refused"
                    : missing ? "has no player"
                              : "must be left at once");
    // No screen is loaded yet, so no leave effect can run: the next frame leaves.
    m_nextState         = ROOM_STATE_HALL;
    m_backgroundRequest = 1;
    m_leaveNow          = 1;
    if (refused || missing) {
        m_entryAborted = 1;
    } else {
        room.m_kept = 1;  // acted on; the next room starts clean
    }
    return true;
}

void CStateRoom::RequestEntrySong() {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    if (room.m_rawRoomKind == ENTRY_SUB_KIND_HUNT) {
        room.m_playStyle = ENTRY_KEY_MUSIC;
    }
    if (m_partnerChannel == 0 && IsMaster()) {
        const bool randomClass = room.m_levelRange != ROOM_NONE || room.m_bpmRange != ROOM_NONE;
        if (room.m_rawRoomKind != ENTRY_SUB_KIND_BEAT && room.m_roomKind != ROOM_KIND_NEW_LEAN &&
            randomClass) {
            room.RequestSong(room.m_playStyle, room.m_difficulty);
        }
    }
    if (room.m_roomKind == ROOM_KIND_NEW_LEAN) {
        room.m_scene      = ENTRY_NEW_LEAN_SCENE;
        room.m_levelRange = ROOM_NONE;
    }
}

void CStateRoom::BindEntryControls() {
    if (g_pMrvUIMgr == nullptr) {
        return;
    }
    LogMissingEntryControls();
    const CRoomData* const room = g_pRoomData;
    // The loudspeaker takes its clicks so that none reaches the scene below it.
    if (Ctl2D::CCtlEventSink* const speaker = hall::Find("LoudSpeaker")) {
        speaker->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {}));
        hall::Enable(speaker, room == nullptr || room->m_roomKind != ROOM_KIND_TEAM_NINE);
    }
    for (const char* name : {"babytest", "help"}) {
        hall::Show(name, false);
        hall::Enable(name, false);
    }
    hall::Show("wintime", m_partnerChannel != 0);
    hall::Show("wintime2", room != nullptr && room->m_roomKind == ROOM_KIND_TEAM_NINE);
    if (room != nullptr) {
        SetEntryLabel("servername", room->m_serverName, ENTRY_IDENTITY_COLOUR);
        SetEntryLabel("channelnum", room->m_channelName, ENTRY_IDENTITY_COLOUR);
        SetEntryLabel("roomid", std::to_string(room->m_roomNumber), ENTRY_IDENTITY_COLOUR);
    }
}

// A countdown room starts by itself and a partner channel's room is set by the challenge: the
// player changes neither.
void CStateRoom::LockEntryControls() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const char* const TEAM_BUTTONS[] = {"teamA", "teamB", "teamC", "teamFreedom"};
    if (g_pRoomData->m_roomKind == ROOM_KIND_TEAM_NINE) {
        for (const char* name : {"songselect", "changeroomname", "roomexchange"}) {
            hall::Enable(name, false);
        }
        for (const char* name : {"ready", "look", "play", "close0", "NotesButton", "ClosetButton",
                                 "tools", "RoomPet"}) {
            hall::Show(name, false);
        }
        for (const char* name : TEAM_BUTTONS) {
            hall::Enable(name, false);
        }
        for (int32_t seat = 1; seat <= PLAY_SEATS; ++seat) {
            hall::Enable(hall::Named("AvatarCtl%d", seat), false);
            if (seat < PLAY_SEATS) {
                hall::Show(hall::Named("close%d", seat), true);
            }
        }
    }
    if (m_partnerChannel != 0) {
        hall::Enable("songselect", false);
        hall::Enable("changeroomname", false);
        for (const char* name : {"ready", "start", "look", "play", "cancel_ready"}) {
            hall::Show(name, false);
        }
        for (const char* name : TEAM_BUTTONS) {
            hall::Enable(name, false);
        }
        hall::SendEmpty(MSG_ROOM_PARTNER_CHANNEL_READY);
    }
}
