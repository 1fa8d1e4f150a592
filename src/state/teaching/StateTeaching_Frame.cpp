// The tutorial's frame: the phases from loading to leaving, the teacher's dance groups and the
// song's time on the screen.

#include "state/teaching/StateTeaching.h"

#include <cstdio>

#include "2DControl/CtlLabel.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameConfig.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "state/IState.h"

// Runs the tutorial as a chain of phases, one MainStep a frame. The path goes from loading through
// the introduction, the chart and the song to the result and the way out, and the stage does
// whatever is seen or heard. SetUpLesson runs in the frame where loading has finished and comes
// before all use of the stage, since it makes the stage, the first group's interval and the time
// the chart's wait is counted from. Phases are compared with >=, so their order in the enumeration
// matters. Both render methods follow m_loadingScreen, which MainStep sets.
void CStateTeaching::SetUpLesson(uint32_t now) {
    m_stage = m_makeStage(*this);
    if (m_stage != nullptr) {
        m_groupInterval = m_stage->GroupCount() > 0
                              ? m_stage->GroupBeats(0) * m_stage->BeatLengthMs()
                              : 0;
    }
    if (m_musicName != nullptr) {
        m_musicName->SetText(Gbk("新手教学"));
    }
    m_notesReady = now;
    m_phase      = TEACH_PHASE_INTRO_WAIT;
}

// Needs a stage: MainStep calls it only inside its own null test. An interval is counted from the
// frame that noticed the last one ending.
void CStateTeaching::StepGroups(uint32_t now) {
    if (ClockElapsed(m_groupStart, now) < m_groupInterval) {
        return;
    }
    m_groupStart       = now;
    const float ratio  = TeachingHitRatio(m_counts);
    ++m_groupIndex;
    // Past the last group the huge interval keeps the test above returning, so no beats are asked
    // for a group that does not exist.
    if (m_groupIndex >= m_stage->GroupCount()) {
        m_groupInterval = UINT32_MAX;  // the dance is over; the song plays on
        return;
    }
    m_groupInterval = m_stage->GroupBeats(m_groupIndex) * m_stage->BeatLengthMs();
    // Group 1 is danced in full whatever the player hit, and the ratio read here is not kept.
    if (m_groupIndex == 1) {
        m_stage->TeacherGroup(1, true);
        return;
    }
    // The teacher dances a group in full only after a flawless stretch of the player's.
    m_stage->TeacherGroup(m_groupIndex, m_lastHitRatio == 1.0f);
    // Stored after its use: the change to group 4 is decided by the ratio read at the change to
    // group 3.
    m_lastHitRatio = ratio;
}

void CStateTeaching::ShowSongTime() const {
    if (m_musicTime == nullptr || m_stage == nullptr) {
        return;
    }
    const int32_t left  = std::max(m_stage->SongRemaining(), 0);
    const int32_t total = std::max(m_stage->SongLength(), 0);
    char          text[48];
    // Times are in seconds: 75 left of 200 shows as "1 : 15    3 : 20".
    std::snprintf(text, sizeof(text), "%d : %02d    %d : %02d", left / 60, left % 60, total / 60,
                  total % 60);
    m_musicTime->SetText(text);
}

void CStateTeaching::MainStep() {
    const uint32_t now = ClockNowMs();
    if (m_firstStep == 0) {
        // Zero means "not set yet", so the lowest bit is forced on in case the clock reads 0.
        m_firstStep = now | 1;
    }
    if (m_badLesson != 0) {
        // Cleared first, so the way back to the lobby is asked for once.
        m_badLesson = 0;
        m_nextState = STATE_LOBBY_SEL;
        if (IState::States() != nullptr) {
            IState::States()->RequestBackground(m_nextState);
            IState::States()->RequestState(m_nextState);
        }
        return;
    }
    if (m_phase == TEACH_PHASE_LOADING) {
        if (PollLessonLoading() != 0) {
            m_loadingScreen = 1;
            return;
        }
        SetUpLesson(now);
    }
    if (m_phase == TEACH_PHASE_INTRO_WAIT) {
        // Counted from construction, so time spent loading shortens the picture's stay.
        const bool picture = ClockElapsed(m_constructed, now) < TEACHING_INTRO_MS;
        m_loadingScreen    = picture ? 1 : 0;
        if (!picture && m_stage != nullptr) {
            // Each lesson has three narrations in a row: introduction, passed, failed. Lesson 2
            // uses offsets 6, 7 and 8.
            m_stage->Narrate(TEACHING_NARRATION + 3 * m_lesson);
            m_stage->TeacherPlay(TEACHING_CATEGORY_INTRO, m_lesson >= 2 ? 1 : 0);
            m_phase = TEACH_PHASE_INTRO;
        }
    }
    if (m_stage != nullptr && m_phase >= TEACH_PHASE_INTRO) {
        ITeachingStage& stage = *m_stage;
        switch (m_phase) {
            case TEACH_PHASE_INTRO:
                if (stage.TeacherMotionEnded()) {
                    stage.TeacherPlay(0, TEACHING_RANDOM_MOTION);
                    m_phase = TEACH_PHASE_CHART_WAIT;
                }
                break;
            case TEACH_PHASE_CHART_WAIT:
                // The wait began in SetUpLesson, so the introduction's motion runs inside it.
                if (ClockElapsed(m_notesReady, now) > TEACHING_CHART_MS) {
                    stage.ShowFrame(TEACHING_GO_FRAME);
                    stage.StartChart();
                    m_phase = TEACH_PHASE_SONG_WAIT;
                }
                break;
            case TEACH_PHASE_SONG_WAIT:
                if (m_songStarted != 0) {
                    // StepGroups counts from the frame that sees the song started, not from
                    // StartChart.
                    m_groupStart = now;
                    if (stage.GroupCount() > 0) {
                        stage.TeacherGroup(0, true);
                    }
                    m_phase = TEACH_PHASE_PLAYING;
                }
                break;
            case TEACH_PHASE_PLAYING:
                StepGroups(now);
                break;
            case TEACH_PHASE_RESULT_TALK:
                stage.Narrate(TEACHING_NARRATION + 3 * m_lesson + (m_passed != 0 ? 1 : 2));
                stage.TeacherNormalSpeed();
                stage.TeacherPlay(m_passed != 0 ? TEACHING_CATEGORY_PASS : TEACHING_CATEGORY_FAIL, 0);
                m_phase = TEACH_PHASE_RESULT_MOTION;
                break;
            case TEACH_PHASE_RESULT_MOTION:
                if (stage.TeacherMotionEnded()) {
                    stage.TeacherPlay(0, TEACHING_RANDOM_MOTION);
                    Leave();
                    m_phase = TEACH_PHASE_LEAVING;
                }
                break;
            default:
                break;
        }
        if (m_phase >= TEACH_PHASE_SONG_WAIT) {
            stage.StepChart();
            if (stage.ChartEnded() && m_judged == 0) {
                EndLesson(now);
            }
            if (m_phase == TEACH_PHASE_PLAYING) {
                ShowSongTime();
            }
        }
        stage.TeacherUpdate();
    }
    // "left" may come in any phase after loading; the switch waits for the fade.
    if (m_leaving == 1 && m_nextState >= 0 && UI() != nullptr &&
        (UI()->IsFadeDone() || !UI()->IsFading())) {
        const int32_t next = m_nextState;
        // The value 2 keeps this block from asking for the switch again.
        m_leaving          = 2;
        if (IState::States() != nullptr) {
            IState::States()->RequestBackground(next);
            IState::States()->RequestState(next);
        }
    }
}

void CStateTeaching::Render3D() {
    if (m_stage != nullptr && m_phase >= TEACH_PHASE_INTRO_WAIT && m_loadingScreen == 0) {
        m_stage->RenderChart();
    }
}

// The loading picture is the whole frame while it stands: the teacher, the note field and the
// screen, already built behind it, wait for the intro.
void CStateTeaching::RenderOverUI() {
    if (m_loadingScreen != 0) {
        CoverFrameWithLoadingPicture(0, 1, 4);
    }
}
