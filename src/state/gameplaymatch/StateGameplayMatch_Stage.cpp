// The stage match's own screen and board: the map of ten steps (two a stage) that a stage's
// result animates, and the timed events the start named for each stage, which act on the
// round's note field. The one rule: the map only shows; the rounds and their results are the
// server's.

#include <algorithm>
#include <string>

#include "dialog/IUIHost.h"
#include "note/NoteBoard.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/CameraMgr.h"

using namespace gameplaymatch;
using namespace playscreen;

namespace {

constexpr uint32_t kLossStepMs    = 300;
constexpr uint32_t kRevealDelayMs = 250;
constexpr int32_t  kLastStep      = 9;
constexpr int      kLossSound     = 118;
constexpr int      kRevealSound   = 119;
constexpr uint32_t kTimedEventMs  = 8000;  // an event acts as long as an attack item
constexpr uint8_t  kNoTimedEvent  = 0;
constexpr uint32_t kMatchFadeMs   = 1000;

// A timer of 0 is off: a stamp taken at clock 0 is moved on by one.
uint32_t Stamp(uint32_t now) {
    return now != 0 ? now : 1;
}

// The map's controls are numbered 1..10 for the steps 0..9.
std::string StepName(const char* control, int32_t step) {
    return control + std::to_string(step + 1);
}

}  // namespace

// A stage's result: a won stage reveals its step on the map; a lost one runs down the map from
// its step, each step blown away in turn.
void CStateGameplayMatch::ArmStageMap(bool won) {
    if (!m_stage) {
        return;
    }
    const uint32_t now = Stamp(Now());
    if (won) {
        m_stageRevealTimer = now;
        return;
    }
    m_stageLossIndex = std::min<int32_t>(2 * int32_t(m_curRound) + 1, kLastStep);
    m_stageLossTimer = now;
}

void CStateGameplayMatch::StepStageMap() {
    if (!m_stage || !m_screen) {
        return;
    }
    CPlayScreen&   screen = *m_screen;
    const uint32_t now    = Now();
    if (m_stageLossIndex >= 0 && m_stageLossTimer != 0 && now - m_stageLossTimer >= kLossStepMs) {
        m_stageLossTimer = Stamp(now);
        int32_t step     = m_stageLossIndex;
        if (step <= kLastStep) {
            Show(screen.LookUp(StepName("item", step)), false);
            Show(screen.LookUp(StepName("boom", step)), false);
        }
        if (step > 0) {
            Show(screen.LookUp(StepName("stage_win", step / 2)), true);
            --step;
            Show(screen.LookUp(StepName("boom", step)), true);
            m_session->rules.Sound(kLossSound);
        } else {
            m_stageLossTimer = 0;
        }
        m_stageLossIndex = step;
    }
    if (m_stageRevealTimer != 0 && now - m_stageRevealTimer >= kRevealDelayMs &&
        m_curRound <= LAST_ROUND) {
        const int32_t step = 2 * int32_t(m_curRound) + 1;
        Show(screen.LookUp(StepName("stage_win", step)), true);
        Show(screen.LookUp(StepName("boom", step)), false);
        Show(screen.LookUp(StepName("item", step)), true);
        Restart(screen.LookUpFx(StepName("scalewin", step)));
        m_session->rules.Sound(kRevealSound);
        m_stageRevealTimer = 0;
    }
}

// The stage's timed events, in order: the first fires once its round plays and the song's
// remaining time has come down to its time. Entries of a round already past can never fire and
// would hold back every later one: they are dropped.
void CStateGameplayMatch::StepTimedEvents() {
    if (!m_stage) {
        return;
    }
    const uint32_t now = Now();
    if (m_timedEventOn != 0 && now - m_timedEventStart >= kTimedEventMs) {
        EndTimedEvent();
    }
    if (m_phase != MATCH_PHASE_PLAYING) {
        return;
    }
    while (!m_timedEvents.empty() && (m_timedEvents.front().round < m_curRound ||
                                      m_timedEvents.front().round >= MATCH_ROUNDS)) {
        MRV_LOG_INFO("a timed event of round %u cannot come any more; dropped",
                     unsigned(m_timedEvents.front().round));
        m_timedEvents.erase(m_timedEvents.begin());
    }
    if (m_timedEvents.empty() || m_timedEvents.front().round != m_curRound) {
        return;
    }
    const MatchTimedEvent event = m_timedEvents.front();
    const int32_t         left  = m_svc.songRemaining ? m_svc.songRemaining() : 0;
    if (int64_t{event.time} < int64_t{left}) {
        return;
    }
    m_timedEvents.erase(m_timedEvents.begin());
    EndTimedEvent();
    if (event.event == kNoTimedEvent) {
        return;
    }
    m_timedEventOn    = 1;
    m_timedEventRound = m_curRound;
    m_timedEventKind  = event.event;
    m_timedEventStart = now;
    if (m_svc.timedEvent) {
        m_svc.timedEvent(m_curRound, event.event, true);
    }
}

void CStateGameplayMatch::EndTimedEvent() {
    if (m_timedEventOn == 0) {
        return;
    }
    m_timedEventOn = 0;
    if (m_svc.timedEvent) {
        m_svc.timedEvent(m_timedEventRound, m_timedEventKind, false);
    }
}

// A watcher leaving the stage (Ctrl+Q, the 3005 sent by the screen): no box, the camera lets go
// of the dancers and the screen fades; the dark screen then leaves for the web page.
std::function<void(const std::string&)> CStateGameplayMatch::StageLeaveLink() {
    return [this](const std::string&) {
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->UseDefaultCamera();
        }
        if (m_svc.fadeOut) {
            m_svc.fadeOut(kMatchFadeMs);
        } else if (UI() != nullptr) {
            UI()->FadeOut(kMatchFadeMs);
        }
    };
}
