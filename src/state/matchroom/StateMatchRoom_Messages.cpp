// The match rooms' one message switch, the ways back to the match lobby and the match
// countdown. Every message is offered, rewound, to the open sub-dialogs after the switch,
// handled or not.

#include "2DControl/CtlEffect.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/LogMgr.h"
#include "state/matchlobby/StateMatchLobby.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/matchroom/StateMatchRoom_local.h"

using namespace matchroom;

namespace {

constexpr const char* MATCH_ROOM_CLOSING_EFFECTS[] = {"tranwin12", "tranwin22", "tranwin32"};
constexpr const char* MATCH_ROOM_OPENING_EFFECTS[] = {"tranwin11", "tranwin21", "tranwin31"};

}  // namespace

void CStateMatchRoom::OnMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_MATCH_COUNTDOWN:
            OnCountdownAck(msg);
            break;
        case MSG_ROOM_TITLE:
            OnRoomInfoAck();
            break;
        case MSG_ROOM_PLAYER_ENTERED:
            OnPlayerEnterStage(msg);
            break;
        case MSG_ROOM_LEAVE_REPLY:
            OnLeaveRoomAck(msg);
            break;
        case MSG_ROOM_PLAYER_LEFT:
            OnPlayerLeaveStage(msg);
            break;
        case MSG_ROOM_SEAT_STATE:
            OnSeatStateNotice();
            break;
        case MSG_ROOM_REMOVED:
            OnRoomClosedAck();
            break;
        case MSG_ROOM_SNAPSHOT:
            OnSeatsResync();
            break;
        case MSG_ROOM_SEAT_MOVE:
            OnSeatMoveAck(msg);
            break;
        case MSG_ROOM_READY:
            RefreshSeatMarks();
            break;
        case MSG_ROOM_WALK:
            OnWalkAck(msg);
            break;
        case MSG_ROOM_SCENE:
            // The stage room keeps its scene.
            if (!m_stage) {
                OnSceneChangeAck();
            }
            break;
        case MSG_ROOM_SONG:
            OnSongChangeAck();
            break;
        case MSG_ROOM_OUTFIT:
            OnOutfitChangeAck(msg);
            break;
        case MSG_ROOM_TITLE_CHANGED:
            OnTitleNoticeAck(msg);
            break;
        case MSG_OWN_TITLE:
            OnOwnTitleAck(msg);
            break;
        case MSG_ROOM_TEAM:
            OnTeamChangeAck(msg);
            break;
        case MSG_ROOM_START_ACK:
            OnGameStartAck(msg);
            break;
        case MSG_MATCH_START_ACK:
            OnMatchStartAck(msg);
            break;
        case MSG_FRIEND_ADDED:
            OnAddFriendAck(msg);
            break;
        case MSG_FRIEND_REMOVED:
            OnDelFriendAck(msg);
            break;
        case MSG_BLACKLIST_ADDED:
            OnAddBlackListAck(msg);
            break;
        case MSG_BLACKLIST_REMOVED:
            OnDelBlackListAck(msg);
            break;
        case MSG_ITEM_LIST_APPEND:
            OnItemListAck();
            break;
        case MSG_OWN_POSE:
            OnOwnPoseAck(msg);
            break;
        case MSG_SEAT_POSE:
            OnPoseAck(msg);
            break;
        case MSG_ROOM_PET:
            OnSeatPetAck(msg);
            break;
        case MSG_SEAT_PET_MOOD:
            OnSeatPetStatsAck(msg);
            break;
        case MSG_PET_STATE:
            OnMyPetStatsAck(msg);
            break;
        case MSG_PET_LEVEL:
            OnMyPetLookAck(msg);
            break;
        case MSG_PET_ACTION_ANSWER:
            OnMyPetWordAck(msg);
            break;
        case MSG_PET_COMMAND_WORD:
            OnPetWordAck(msg);
            break;
        case MSG_SEAT_SPECIAL_FLAGS:
            OnPetBytesAck(msg);
            break;
        case MSG_SEAT_SUIT:
            OnSuitAck(msg);
            break;
        case MSG_PET_ADVENTURE:
            OnPetAdventureAck(msg);
            break;
        case MSG_PLAYER_INFO:
            // The player manager has read the own record; the own pet follows it.
            if (g_pRoomData != nullptr) {
                RefreshPet(g_pRoomData->m_ownSeat, true);
            }
            break;
        case MSG_PET_ITEM_LIST:
            if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->GetLocalPlayer() != nullptr &&
                g_pPlayerInfoMgr->GetLocalPlayer()->GetCarriedPet() != nullptr &&
                g_pRoomData != nullptr) {
                RefreshPet(g_pRoomData->m_ownSeat, true);
            }
            break;
        default:
            break;
    }
    ForwardToDialogs(msg);
}

// --- leaving -----------------------------------------------------------------------------------

void CStateMatchRoom::OnLeaveRoomAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the leave reply (3006) is short; ignored");
        return;
    }
    if (result != 0) {
        if (UI() != nullptr) {
            UI()->CloseMessageBox();
        }
        return;
    }
    StartLeave(false);
}

void CStateMatchRoom::OnRoomClosedAck() {
    StartLeave(true);
}

// Both ways out close the room behind its transition; without the transition's effects the room
// leaves once the fade allows, so an accepted leave never waits on an effect that is not there.
void CStateMatchRoom::StartLeave(bool closed) {
    m_nextState        = STATE_LOBBY;
    m_notifyBackground = 1;
    bool allEffects    = true;
    for (const char* name : MATCH_ROOM_CLOSING_EFFECTS) {
        allEffects = allEffects && FindEffect(name) != nullptr;
    }
    if ((closed && !allEffects) || m_built == 0) {
        // A room whose screen was never built has no closing of its own to wait for; the
        // effects found would be the last screen's.
        m_leave = 1;
    } else {
        // An opening still under way on the same panels would hold the closing back.
        for (const char* name : MATCH_ROOM_OPENING_EFFECTS) {
            hall::Reset(FindEffect(name));
        }
        for (const char* name : MATCH_ROOM_CLOSING_EFFECTS) {
            hall::Restart(FindEffect(name));
        }
        if (FindEffect(MATCH_ROOM_CLOSING_EFFECTS[0]) == nullptr) {
            m_leave = 1;
        }
    }
    if (m_stage) {
        PlaySound(SOUND_ENTER);
    } else if (!closed || allEffects) {
        PlaySound(SOUND_LEAVE);
    }
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
}

void CStateMatchRoom::OnTransitionEnd(Ctl2D::ICtlEffect* /*effect*/) {
    if (m_nextState != -1) {
        m_leave = 1;
    }
}

// --- the countdown -----------------------------------------------------------------------------

MatchRoomClock MatchRoomClockOf(uint32_t remainingMs) {
    const uint32_t s = remainingMs / 1000 % 3600;
    return {s / 60, s % 60};
}

void CStateMatchRoom::OnCountdownAck(CMsg& msg) {
    uint32_t deadline = 0;
    msg.ReadData(&deadline, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the match countdown (2501) is short; ignored");
        return;
    }
    m_countdownEnd = deadline;
    m_countdown    = 1;
}

void CStateMatchRoom::UpdateCountdown() {
    const uint32_t now = ServerNow();
    if (!ClockIsAfter(m_countdownEnd, now)) {
        return;
    }
    const uint32_t left = m_countdownEnd - now;
    // The stage room's first seat tells the server twice how far the room has come: five
    // seconds after entering, and with twenty seconds left.
    if (m_stage && g_pRoomData != nullptr && g_pRoomData->m_ownSeat == 1 &&
        m_enterServerTime != 0) {
        if (m_stageNoticeStep == 0 && (now - m_enterServerTime) / 1000 == 5) {
            CMsg notice(MSG_ROOM_CHAT_READY);
            MsgWriteByte(notice, 0);
            Send(notice);
            m_stageNoticeStep = 1;
        } else if (m_stageNoticeStep == 1 && left / 1000 == 20) {
            CMsg notice(MSG_ROOM_CHAT_READY);
            MsgWriteByte(notice, 1);
            Send(notice);
            m_stageNoticeStep = 2;
        }
    }
    const MatchRoomClock clock = MatchRoomClockOf(left);
    SetLabelText("time_minute", std::to_string(clock.minutes));
    SetLabelText("time_second", std::to_string(clock.seconds));
    if (const int32_t sound = CStateMatchLobby::CountdownTick(left, m_countdownVoice); sound != 0) {
        PlaySound(sound);
    }
}

void CStateMatchRoom::OnRoomInfoAck() {
    if (g_pRoomData != nullptr) {
        SetLabelText("roomname", g_pRoomData->m_roomName);
    }
}
