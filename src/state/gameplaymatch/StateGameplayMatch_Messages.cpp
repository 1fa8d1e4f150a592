// The match play states' message dispatch: every message the room data has seen comes here.
// The rounds' messages go to _Rounds, the other seats' dance and milestones to the dance play
// session, and the match's start and knock-outs are handled here.

#include "avatar/Dancer.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/MissionText.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"

using namespace gameplaymatch;

namespace {

constexpr uint8_t kMatchCameraSet = 75, kStageCameraSetFew = 38, kStageCameraSetMany = 39;
constexpr uint8_t kStageCameraListB = 74;

}  // namespace

// A start said twice (the stage is ready twice) loads the sets once: the lists start empty.
PlayCameraCalls MatchStartCameras(bool stage, uint32_t startPlayers) {
    if (!stage) {
        return {{PlayCameraOp::Clear},
                {PlayCameraOp::Load, kMatchCameraSet},
                {PlayCameraOp::StartMain}};
    }
    // StartMain stays last in both lists, after the loads. The stage picks its set by head count:
    // 3 players at the start load set 38 and 4 load set 39, and list 74 is loaded with either.
    return {{PlayCameraOp::Clear},
            {PlayCameraOp::Load, startPlayers <= 3 ? kStageCameraSetFew : kStageCameraSetMany},
            {PlayCameraOp::Load, kStageCameraListB},
            {PlayCameraOp::StartMain}};
}

// The session pointer is used without a test, so the session must exist before an echo, milestone
// or rank arrives. Messages that belong to the other kind of match are dropped silently, as are
// unknown ids. A handler reads its fields out of msg as it goes, so a message is given to one
// reader at most.
void CStateGameplayMatch::OnMessage(CMsg& msg) {
    const uint16_t id = msg.GetID();
    switch (id) {
        case MSG_MATCH_SONG_DATA:
            OnSongData(msg);
            return;
        case MSG_MATCH_READY:
            OnMatchReady(msg);
            return;
        case MSG_MATCH_STAGE_READY:
            if (m_stage) {
                OnStageReady();
            }
            return;
        case MSG_PLAY_START:
            OnPlayStart(msg);
            return;
        case MSG_PLAY_NEXT_ROUND:
            // On the stage this message brings just the time of the next song. The round itself
            // moves on in OnStageOut, which calls NextRound; outside the stage OnNextRoundTime
            // does both.
            if (m_stage) {
                uint32_t time = 0;
                MsgReadDword(msg, time);
                if (msg.IsBad()) {
                    MRV_LOG_WARNING("the next stage's start (4022) is short; ignored");
                    return;
                }
                m_serverSongTime = time;
                // Cleared so that the coming song waits for OnSongStart again. Once the match is
                // over no song follows, and the flag keeps its value.
                if (m_matchOver == 0) {
                    m_songStarted = 0;
                }
            } else {
                OnNextRoundTime(msg);
            }
            return;
        case MSG_MATCH_SPECIAL_NOTES_ACK:
            OnSpecialNotes(msg);
            return;
        case MSG_PLAY_ECHO:
            m_session->OnMessage(msg);
            RankDancers();  // the echoed score shows in its place at once
            return;
        case MSG_PLAY_SEAT_MILESTONE:
            m_session->OnMessage(msg);
            return;
        case MSG_PLAY_SEAT_RANK:
            // Team modes 3, 4 and past 5 show no streaks.
            if (m_room.teamMode <= 2 || m_room.teamMode == ITEM_BATTLE) {
                m_session->OnMessage(msg);
            }
            return;
        case MSG_MATCH_STAGE_OUT:
            if (m_stage) {
                OnStageOut(msg);
            }
            return;
        case MSG_PLAY_UNUSED_BYTE:
            return;
        case MSG_MISSION_TEXT:
            ShowMissionText(msg);
            return;
        case MSG_PLAY_SEAT_POWER:
            OnOtherShow(msg);
            return;
        case MSG_PLAY_ITEM_USED:
            OnItemCast(msg);
            return;
        case MSG_PLAY_ITEM_STRUCK:
            OnItemSeen(msg);
            return;
        case MSG_PLAY_ITEM_ENDED:
            OnItemOver(msg);
            return;
        case MSG_FRIEND_LIST:
            // The message is not passed along: it serves as the signal to refresh the names, which
            // OnPlayStart also does.
            OnFriendNames();
            return;
        case MSG_MATCH_ITEM_RESULT:
            OnItemResult(msg);
            return;
        case MSG_ROOM_LEAVE_REPLY:
            OnLeaveReply(msg);
            return;
        case MSG_ROOM_PLAYER_LEFT:
            OnPlayerLeft(msg);
            return;
        case MSG_PLAY_RESULTS:
            if (!m_stage) {
                OnResults(msg);
            }
            return;
        case MSG_MATCH_STAGE_RESULT:
            if (m_stage) {
                OnStageResult(msg);
            }
            return;
        case MSG_MATCH_STAGE_RANKS:
            if (m_stage) {
                OnStageRanks(msg);
            }
            return;
        default:
            return;
    }
}

void CStateGameplayMatch::OnPlayStart(CMsg& msg) {
    uint32_t time = 0;
    MsgReadDword(msg, time);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the round's start (4028) is short; ignored");
        return;
    }
    // Before the setup there is nothing to count in: no stage, no dancers.
    if (m_phase == MATCH_PHASE_LOADING || m_phase == MATCH_PHASE_SONGS) {
        MRV_LOG_WARNING("the round's start (4028) came in phase %d; ignored", int(m_phase));
        return;
    }
    // Stored after both checks, so a short or early start leaves the old time and phase as they
    // were.
    m_serverSongTime = time;
    OnFriendNames();  // the friend chat names whoever is a friend now
    m_phase = MATCH_PHASE_COUNT_IN;
    // The stage takes its zero point here, one clock reading for both the match and the session,
    // so their times agree. NextRound subtracts m_playStartMs when it records the change of round.
    if (m_stage) {
        m_playStartMs        = Now();
        m_session->playStart = m_playStartMs;
    }
    m_bannerPending = 1;
    if (!m_stage && m_room.showTime == 1) {
        m_bannerPendingShowTime = 1;  // once the show-time banner has gone
    }
    ShowPlayStart();
    if (m_session->hooks.loadCameras) {
        m_session->hooks.loadCameras(MatchStartCameras(m_stage, m_room.playerCount));
    }
    // The hold comes after the camera calls have been handed over, since that list ends by
    // starting the main camera.
    if (FixedView() && m_screen) {
        m_screen->HoldFixedCamera(0);
    }
}

// Knock-outs are applied first and the round is moved on afterwards, because the local player's
// own knock-out decides which way the end of this method goes.
void CStateGameplayMatch::OnStageOut(CMsg& msg) {
    uint8_t count = 0;
    MsgReadByte(msg, count);
    // The body is a count and then two bytes an entry, seat and stays: 5 entries need 10 bytes.
    // Checking the whole length first means that a short message knocks nobody out, and the reads
    // in the loop need no check of their own.
    if (msg.IsBad() || msg.GetRemaining() < size_t(count) * 2) {
        MRV_LOG_WARNING("the stage's knock-outs (4057) promise %u entries in %zu bytes; ignored",
                        unsigned(count), msg.GetRemaining());
        return;
    }
    CPlaySession& s = *m_session;
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t seat = 0, stays = 0;
        MsgReadByte(msg, seat);
        MsgReadByte(msg, stays);
        // A nonzero second byte means the seat stays in. A seat out of range skips its own entry
        // and the rest still count.
        if (stays != 0 || seat >= PLAY_SEATS) {
            continue;
        }
        if (CDancer* const dancer = s.DancerAtSeat(seat)) {
            dancer->life = DANCER_LIFE_FLOOR;
        }
        if (seat == m_room.ownSeat) {
            // Set before the playing test below, so a player knocked out by this very message
            // already counts as a spectator there.
            s.rules.spectator = true;
            ShowStageOut();
        }
    }
    const bool playing =
        !s.rules.spectator && s.rules.dancer != nullptr && s.rules.dancer->status == 0;
    // With m_stageEnd already set, someone still dancing gets the knock-outs but no change of
    // round from here. Spectators pass and move on with every valid message; with m_stageEnd at 0
    // a player passes too.
    if (m_stageEnd != 0 && playing) {
        return;
    }
    m_stageEnd = 1;
    NextRound();
}

// The rules take the grade first, so the stage race is stepped on the state they leave behind.
void CStateGameplayMatch::OnJudgement(uint8_t* grade) {
    m_session->rules.OnJudgement(grade);
    StepStageRace();
}

void CStateGameplayMatch::OnSongStart() {
    // Undoes the 0 that a next-round start (4022) left here. The flag is set even when no resume
    // hook is installed.
    m_songStarted = 1;
    if (m_session->hooks.resumeSong) {
        m_session->hooks.resumeSong();
    }
}
