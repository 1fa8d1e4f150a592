// The match lobby's rooms: the shared room table (200 rooms by number, the same readers as the
// room-list lobby) with the lobby's own listed rooms on top, and the answers to creating and
// joining a room. The rows of the screen are found and blanked; nothing draws the list, the
// server sends the players into rooms. A room is listed once, whatever the messages repeat.

#include <algorithm>
#include <string>

#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlLabel.h"
#include "dialog/partner/PartnerInfoDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/IState.h"
#include "state/matchlobby/StateMatchLobby.h"
#include "state/matchlobby/StateMatchLobby_local.h"

using namespace matchlobby;

namespace {

// The parts of a row after its six seats, in the order they are found; the first seven start
// hidden.
constexpr const char* MATCH_ROW_PARTS[] = {
    "room_chk%d", "room_chk%d_l", "notemptywin%d", "roomstate%d_waitting", "roomstate%d_playing",
    "password%d", "room%d",       "roomname%d",    "roommusic%d",          "roommusiclevel%d",
    "roomnum%d",  "roomuser%d",   "roommaxuser%d",
};
constexpr size_t  MATCH_ROW_HIDDEN = 7;
constexpr int32_t MATCH_STAGES     = 5;
// The least players of a room the stage channels list.
constexpr uint8_t MATCH_LISTED_MIN_PLAYERS = 2;

Ctl2D::CCtlEventSink* RequiredControl(const std::string& name) {
    Ctl2D::CCtlEventSink* const control = Find(name);
    if (control == nullptr) {
        MRV_THROW("Can't find control: Name=%s", name.c_str());
    }
    return control;
}

// The number a room message is about: its first byte, before the table reads it.
int32_t PeekRoomNumber(const CMsg& msg) {
    return msg.GetBodySize() > 0 ? msg.GetBody()[0] : -1;
}

}  // namespace

void CStateMatchLobby::BindRoomRows() {
    static_assert(std::size(MATCH_ROW_PARTS) <= std::tuple_size_v<decltype(RoomRow::parts)>);
    for (int32_t row = 0; row < ROOM_ROWS; ++row) {
        RoomRow& r = m_rows[static_cast<size_t>(row)];
        for (int32_t seat = 0; seat < ROW_SEATS; ++seat) {
            r.seats[static_cast<size_t>(seat)] =
                RequiredControl(Named("roomplayer%d_%d", row, seat));
        }
        for (size_t i = 0; i < std::size(MATCH_ROW_PARTS); ++i) {
            Ctl2D::CCtlEventSink* const part = RequiredControl(Named(MATCH_ROW_PARTS[i], row));
            r.parts[i]                       = part;
            if (i < MATCH_ROW_HIDDEN) {
                part->Show(false);
            }
            if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(part);
                label != nullptr && (i == 7 || i == 8)) {
                label->SetText("");
                label->SetTextColour(COLOUR_ROW_TEXT);
            }
        }
    }
    for (int32_t stage = 0; stage < MATCH_STAGES; ++stage) {
        RequiredControl(Named("Stage%d", stage))->Show(false);
    }
}

void CStateMatchLobby::ListRoom(uint8_t number) {
    if (std::find(m_listed.begin(), m_listed.end(), number) == m_listed.end()) {
        m_listed.push_back(number);
    }
}

void CStateMatchLobby::UnlistRoom(uint8_t number) {
    m_listed.erase(std::remove(m_listed.begin(), m_listed.end(), number), m_listed.end());
}

bool CStateMatchLobby::OnRoomMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_ROOM_LIST:
            m_rooms.OnRoomList(msg);
            for (const uint8_t number : m_rooms.GetLastStored()) {
                const CRoomListItem* const room = m_rooms.FindRoom(number);
                if (room != nullptr && room->state == 1) {
                    ListRoom(number);
                }
            }
            return true;
        case MSG_ROOM_ADDED:
            m_rooms.OnRoomAdded(msg);
            for (const uint8_t number : m_rooms.GetLastStored()) {
                const CRoomListItem* const room = m_rooms.FindRoom(number);
                // The stage channels list a room open to a team of two or more.
                if (room != nullptr && room->teamMode == 0 &&
                    room->maxPlayers >= MATCH_LISTED_MIN_PLAYERS) {
                    ListRoom(number);
                }
            }
            return true;
        case MSG_ROOM_GONE: {
            const int32_t number = PeekRoomNumber(msg);
            m_rooms.OnRoomRemoved(msg);
            if (number >= 0 && m_rooms.FindRoom(number) != nullptr) {
                UnlistRoom(static_cast<uint8_t>(number));
            }
            return true;
        }
        case MSG_ROOM_COUNTS:
            m_rooms.OnRoomCounts(msg);
            return true;
        case MSG_ROOM_REPLACED: {
            const int32_t              number = PeekRoomNumber(msg);
            const CRoomListItem* const before = number >= 0 ? m_rooms.FindRoom(number) : nullptr;
            const uint8_t              was    = before != nullptr ? before->state : 0;
            m_rooms.OnRoomChanged(msg);
            for (const uint8_t stored : m_rooms.GetLastStored()) {
                const uint8_t now = m_rooms.FindRoom(stored)->state;
                if (was == 1 && now != 1) {
                    UnlistRoom(stored);
                } else if (was != 1 && now == 1) {
                    ListRoom(stored);
                }
            }
            return true;
        }
        default:
            return false;
    }
}

// --- into a room
// -----------------------------------------------------------------------------------

void CStateMatchLobby::EnterRoom() {
    if (m_leave != 0) {
        return;
    }
    const uint16_t kind = g_pRoomData != nullptr ? g_pRoomData->m_channelKind : 0;
    int32_t        next = m_nextState;
    if (m_partnerMode != 0) {
        next = STATE_ROOM;
    } else if (kind == CHANNEL_KIND_MATCH) {
        next = STATE_MATCH_ROOM;
    } else if (kind == CHANNEL_KIND_STAGE_MATCH) {
        next = STATE_MATCH_ROOM_STAGE;
    }
    if (next < 0) {
        MRV_LOG_WARNING("room entry in channel kind %u: no room state to go to", kind);
        return;
    }
    m_infoDlg.reset();
    m_partnerDlg.reset();
    StartLeaving(next);
    Box(BOX_WAIT, "进入舞台中……");
}

void CStateMatchLobby::OnCreateRoomAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("create reply %u is short; ignored", msg.GetID());
        return;
    }
    if (result == 0) {
        EnterRoom();
    } else if (result == -1) {
        Box(BOX_OK, "至少需要10级才可创建此房间，请继续加油吧");
    }
}

void CStateMatchLobby::OnIntoRoomAck(CMsg& msg) {
    int32_t result = 0;
    int32_t reason = 0;
    msg.ReadData(&result, 4);
    if (result != 0) {
        msg.ReadData(&reason, 4);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("join reply %u is short; ignored", msg.GetID());
        return;
    }
    if (result == 0) {
        EnterRoom();
    } else if (const auto text = RoomJoinRefusalText(reason)) {
        Box(BOX_OK, *text);
    }
}
