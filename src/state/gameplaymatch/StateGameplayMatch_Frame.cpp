// The match's frame: the loading and song-data phases, the count-in to each round's start on the
// server's clock, the note board, the dance groups and the end of each song.

#include <algorithm>
#include <cstdio>

#include "avatar/DanceSequence.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/CameraMgr.h"
#include "world/StageScene.h"

using namespace gameplaymatch;

void CStateGameplayMatch::MainStep() {
    StepBanner();
    StepScreen();
    StepStageMap();
    switch (m_phase) {
        case MATCH_PHASE_LOADING:
            DrawLoadingPicture(0, 1, 4);
            StepLoading();
            return;
        case MATCH_PHASE_SONGS:
            DrawLoadingPicture(0, 1, 4);
            StepSongs();
            return;
        default:
            break;
    }
    StepStageFade();
    if (StepResultDialog()) {
        return;
    }
    StepHeadBillboards();
    if (m_stageScene) {
        m_stageScene->Update();
    }
    StepDancerEffects();
    if (m_endStep != 0) {
        StepMatchEnd();
    }
    // Behind the results the recorded match dances; the live dancers' order rests.
    const bool playingBack = StepPlayback();
    switch (m_phase) {
        case MATCH_PHASE_READY:
            DrawLoadingPicture(0, 1, 4);
            return;
        case MATCH_PHASE_COUNT_IN:
            StepCountIn();
            break;
        default:
            StepPlay();
            StepPlayDisplays();
            StepTimedEvents();
            break;
    }
    if (m_session->dancerCount > 0 && !playingBack) {
        RankDancers();
        std::array<uint8_t, PLAY_SEATS> before{};
        for (uint32_t slot = 0; slot < m_session->dancerCount && slot < PLAY_SEATS; ++slot) {
            const CDancer* const dancer = m_session->slots[slot].get();
            before[slot]                = dancer != nullptr ? dancer->status : 0;
        }
        m_session->rules.StepKnockOuts();
        StepWalkOffs(before);
        UpdateLeaders();
        FollowDancer();
        // GAME OVER ends the match: no round follows, and its end comes once its pictures ran.
        if (m_session->rules.gameOverState != 0) {
            m_matchOver = 1;
        }
        if (m_session->rules.gameOverState == 3) {
            BeginMatchEnd();
        }
    }
    StepClosingFade();
}

// The time left and the song's length; once the song is over, the time left in both places.
void CStateGameplayMatch::ShowSongClock() {
    const int32_t left   = m_svc.songRemaining ? std::max(m_svc.songRemaining(), 0) : 0;
    const int32_t second = m_phase == MATCH_PHASE_OVER ? left : m_songSeconds;
    char          text[48];
    std::snprintf(text, sizeof text, "%d : %02d    %d : %02d", left / 60, left % 60, second / 60,
                  second % 60);
    Label("musictime", text);
}

// The cameras look at the local dancer while it dances; a watcher's, and a player's who is down,
// at the dancer in front.
void CStateGameplayMatch::FollowDancer() {
    const CPlaySession& s      = *m_session;
    const CDancer*      dancer = s.rules.dancer;
    if (s.rules.spectator || dancer == nullptr || dancer->life <= DANCER_LIFE_FLOOR) {
        dancer = s.DancerAtSeat(s.leaders.seats[0]);
    }
    if (dancer != nullptr && g_pCameraMgr != nullptr) {
        g_pCameraMgr->m_offset = dancer->basePosition;
    }
}

// Players wearing the small-body item dance at half size.
void CStateGameplayMatch::ScaleSmallBodies() {
    ScaleSmallBodyDancers(*m_session);
}

// The banner of the song comes up on the start's request once the layout lets it (its level
// label down; in ShowTime the show-time banner gone, in the item battle the battle's), the next
// songs' at their rounds' starts; it slides out a little over four seconds after it came up.
void CStateGameplayMatch::StepBanner() {
    const uint32_t now      = Now();
    const bool     showForm = !m_stage && m_room.showTime == 1;
    const bool     asked    = showForm ? m_bannerPendingShowTime != 0 : m_bannerPending != 0;
    bool           up       = m_bannerPending != 0 && m_curRound > 0;
    if (!up && asked) {
        up = !m_svc.bannerMayCome || m_svc.bannerMayCome();
    }
    if (up) {
        m_bannerPending         = 0;
        m_bannerPendingShowTime = 0;
        if (m_svc.bannerUp) {
            m_svc.bannerUp();
        }
        m_bannerShown   = 1;
        m_bannerStartMs = now;
    }
    const bool inDone = !m_svc.bannerInDone || m_svc.bannerInDone();
    if (m_bannerShown != 0 && inDone && now - m_bannerStartMs > MATCH_BANNER_MS) {
        if (m_svc.bannerOut) {
            m_svc.bannerOut();
        }
        m_bannerShown = 0;
    }
}

// The interface is built by the state's own loader; the match asks for its first song at once.
bool CStateGameplayMatch::StepLoading() {
    m_phase = MATCH_PHASE_SONGS;
    CMsg ask(MSG_MATCH_SONG_ASK);
    MsgWriteByte(ask, 0);
    Send(ask, 1);
    return true;
}

bool CStateGameplayMatch::StepSongs() {
    if (m_roundsLoaded < MATCH_ROUNDS) {
        return false;
    }
    m_roundsLoaded = 0;
    if (m_room.keyMode == KEY_MODE_SWAP) {
        SendSpecialNotes();
    }
    SendEmpty(MSG_MATCH_SONGS_LOADED, 1);
    return true;
}

void CStateGameplayMatch::StepCountIn() {
    const uint32_t serverNow = ServerNow();
    if (!MatchTimeReached(serverNow, m_serverSongTime)) {
        return;
    }
    if (StepIntros(serverNow - m_serverSongTime)) {
        return;
    }
    StartRound();
}

void CStateGameplayMatch::StartRound() {
    m_phase                  = MATCH_PHASE_STARTED;
    m_session->phase         = PLAY_PHASE_CHART;
    const std::string& music = m_rounds[m_curRound].song.music;
    if (m_svc.loadMusic && !music.empty()) {
        m_svc.loadMusic(music);
    }
    if (m_svc.startChart) {
        m_svc.startChart(m_curRound, m_lastRoundValue);
    }
    if (m_stage) {
        if (CDancer* const own = m_session->rules.dancer) {
            own->count = 0;
            own->peak  = 0;
        }
        m_session->rules.noteCombo = 0;
        // The race starts again against the new round's target.
        const Round&  round = m_rounds[m_curRound];
        const uint8_t d     = round.data.difficulty;
        m_noteTotal         = d < 3 ? round.song.notes[d] : 0;
        m_notesJudged       = 0;
        m_stageScore        = 0;
        m_stageTarget       = 0;
        ShowStageGauge();
    }
    if (m_curRound > 0) {
        m_bannerPending = 1;
    }
    ShowRoundStart();
    BeginGroups(m_rounds[m_curRound]);
}

void CStateGameplayMatch::StepPlay() {
    // A spectator's board, and a knocked-out stage player's, only watches: the keys the
    // bindings hold judge nothing on it.
    const bool takeKeys = !m_session->rules.spectator;
    const bool finished = m_svc.stepChart && m_svc.stepChart(m_curRound, takeKeys);
    if (m_svc.chartCombo) {
        m_session->rules.noteCombo = m_svc.chartCombo(m_curRound);
    }
    if (finished) {
        if (m_svc.stopSong) {
            m_svc.stopSong();
        }
        ResetItemEffects();
        if (m_matchOver == 0 && m_curRound < LAST_ROUND) {
            if (m_songEnded == 0) {
                SendEmpty(MSG_PLAY_ROUND_DONE, 0);
                m_songEnded = 1;
            }
            return;
        }
        m_phase          = MATCH_PHASE_OVER;
        m_session->phase = PLAY_PHASE_OVER;
        BeginMatchEnd();
        return;
    }
    CPlaySession&  s   = *m_session;
    const uint32_t now = Now();
    if (m_phase == MATCH_PHASE_STARTED && m_songStarted != 0) {
        if (s.recorder != nullptr) {
            s.recorder->SetRoundMusic(m_curRound, int32_t(m_rounds[m_curRound].data.songId));
            s.recorder->RecordEvent(now - m_playStartMs, -1, int32_t(MUSIC_EVENT));
        }
        m_phase      = MATCH_PHASE_PLAYING;
        s.phase      = PLAY_PHASE_PLAYING;  // the screen's item and show displays run
        s.groupTimer = now;
        if (s.sequence != nullptr && s.sequence->GetGroupCount() > 0) {
            const float duration = s.sequence->GetGroupDuration(0);
            for (uint8_t slot = 0; slot < s.dancerCount; ++slot) {
                if (CDancer* const dancer = s.slots[slot].get()) {
                    dancer->SetDanceGroup(s.sequence->GetGroup(0), duration);
                    dancer->StepDance();
                }
            }
        }
        return;
    }
    if (m_phase == MATCH_PHASE_PLAYING || m_phase == MATCH_PHASE_OVER) {
        ShowSongClock();
    }
    if (m_phase == MATCH_PHASE_PLAYING) {
        ScaleSmallBodies();
    }
    if (m_phase != MATCH_PHASE_PLAYING || s.groupLength == 0) {
        return;
    }
    if (now - s.groupTimer >= s.groupLength) {
        s.groupTimer += s.groupLength;
        // The replay's clock starts at the first group the player dances.
        if (!s.timeBaseTaken && !s.rules.spectator && s.recorder != nullptr) {
            s.timeBaseTaken = true;
            s.recorder->SetTimeBase(now - m_playStartMs);
        }
        const bool reports = !s.rules.spectator && s.rules.dancer != nullptr &&
                             s.rules.dancer->status == 0 && !s.rules.resultOpen;
        s.OnGroupBoundary();
        // The stage's opponent has no echo of its own: the replay has it dance the player's
        // groups at a life of its own.
        const uint32_t groups = s.sequence != nullptr ? s.sequence->GetGroupCount() : 0;
        if (m_stage && reports && s.recorder != nullptr && s.groupIndex < groups) {
            s.recorder->RecordStep({0, s.groupIndex, s.GetSongTime(),
                                    s.sequence->GetGroupDuration(s.groupIndex), 0,
                                    MATCH_OPPONENT_REPLAY_LIFE, m_curRound});
        }
    }
}
