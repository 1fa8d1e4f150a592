// The replay behind the result screen: the recorded steps on the replay dancers, one recorded
// event a frame, and the walks they start.

#include "state/gameplay/StateGameplay_Replay.h"

#include <algorithm>

#include "avatar/Dancer.h"
#include "gamedata/ReplayRecorder.h"
#include "state/gameplay/StateGameplay_Lover.h"

namespace {

// Kinds 1 and 7 keep their recorded places in Frame and get no end of steps in StepDances, so
// Finished() stays false for them. Kind 2 shares both exceptions and is tested beside each call.
bool ReplayRoundKind(uint8_t kind) {
    return kind == 1 || kind == 7;
}

// Kinds 2 and 3 carry a position in p1 to p3. Kind 13 hands p1 and p2 on as plain integers, so
// check the kind before reading an event this way.
Vec3 EventPosition(const ReplayEvent& e) {
    return {ReplayBitsFloat(e.p1), ReplayBitsFloat(e.p2), ReplayBitsFloat(e.p3)};
}

}  // namespace

// Starts from Idle only, and nothing sets Idle again, so a view plays once; a refused call leaves
// the recorder untouched.
bool CPlayReplayView::Start(uint32_t now, bool spectator) {
    if (spectator || m_step != Step::Idle) {
        return false;
    }
    m_recorder.StartPlayback();
    m_step     = Step::Start;
    m_lastStep = now;
    return true;
}

void CPlayReplayView::Frame(uint32_t now) {
    m_lastKind.reset();
    if (m_step == Step::Idle) {
        return;
    }
    m_recorder.FireDueEvents();
    // Start runs through Prepare into Stepping within one call, so the first dance step falls in
    // the first frame after Start().
    if (m_step == Step::Start) {
        m_step = Step::Prepare;
    }
    if (m_step == Step::Prepare) {
        m_sub   = 0;
        m_index = 0;
        // Lover and round games keep their events' places; the others play the steps afresh.
        if (!ReplayRoundKind(m_gameKind) && m_gameKind != 2) {
            m_recorder.RewindPlayback(true);
        }
        m_step = Step::Stepping;
    }
    if (m_gameKind == 2) {
        m_stage.StepHearts(now);
    }
    if (m_step == Step::Stepping) {
        StepDances(now);
    }
    // One event a frame; the others wait their turn.
    ReplayEvent event;
    if (m_recorder.PopDueEvent(&event)) {
        m_lastKind = event.kind;
        Apply(event, now);
    }
    // Runs after Apply, so a walk begun by this frame's event takes its first glide step at once.
    Move(now);
}

void CPlayReplayView::StepDances(uint32_t now) {
    if (m_sub == 3) {
        return;
    }
    // The first step (m_sub 0) does not wait. The unsigned difference stays right when the clock
    // wraps, and the interval loses its fraction: 480.7 waits 480 ms.
    if (m_sub != 0 && now - m_lastStep < uint32_t(m_interval)) {
        return;
    }
    const uint32_t groups  = m_stage.GroupCount();
    size_t         longest = 0;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const auto& steps = m_recorder.GetSteps(0, seat);
        longest           = std::max(longest, steps.size());
        if (m_index >= steps.size() || m_stage.ReplayDancer(seat) == nullptr) {
            continue;
        }
        const ReplayStep& step = steps[m_index];
        if (step.group >= groups) {
            continue;  // past the dance: skipped
        }
        // One interval serves all seats: the last seat to start a group sets it, and if none
        // starts, the previous one stands.
        m_interval = m_stage.StartGroup(seat, step.group, step.duration);
    }
    // With a longest list of 3, the calls dance indices 0, 1 and 2; the third leaves m_index at 3
    // and the check below ends the steps.
    m_sub = m_sub == 0 ? 1 : 2;
    ++m_index;
    m_lastStep = now;
    // The longest list's own length: the recorder's count lags its last step.
    if (!ReplayRoundKind(m_gameKind) && m_gameKind != 2 && m_index >= longest) {
        m_sub = 3;
    }
}

void CPlayReplayView::Apply(const ReplayEvent& e, uint32_t now) {
    const uint8_t seat   = e.seat;
    const bool    dancer = seat < PLAY_SEATS && m_stage.ReplayDancer(seat) != nullptr;
    const bool    lover  = m_gameKind == 2;
    switch (e.kind) {
        case 1:
            if (dancer) {
                m_recorder.ConsumeSeatEvents(seat);
                m_moves[seat] = {};
                m_stage.SeatLeft(seat);
            }
            break;
        case 2:
            if (dancer) {
                m_moves[seat] = {true, EventPosition(e), now};
            } else if (lover && seat >= PLAY_LOVER_HEART_SEAT && (seat & 15) < PLAY_LOVER_COUPLES) {
                m_stage.MoveHeart(seat & 15, EventPosition(e));
            }
            break;
        case 3:
            if (dancer)
                m_moves[seat] = {true, EventPosition(e), now};
            break;
        case 5:
            if (dancer)
                m_stage.Pose(seat, e.b2);  // recorded as a seat event: the pose in b2
            break;
        case 6:
            if (dancer && e.p4 >= 0)
                m_stage.Rank(seat, e.p4);
            break;
        case 7:
            // Ends the dance steps only: Frame goes on applying events and moving walkers.
            m_step = Step::Stopped;
            m_stage.End();
            break;
        case 12:
            if (!lover)
                break;
            if (seat < PLAY_SEATS) {
                m_stage.LightSide(seat);
            } else if (seat >= PLAY_LOVER_MIDDLE_SEAT && (seat & 15) < PLAY_LOVER_COUPLES) {
                m_stage.LightCouple(seat & 15, seat >= PLAY_LOVER_HEART_SEAT);
            }
            break;
        case 13:
            if (dancer)
                m_stage.Motion(seat, e.p1, e.p2);
            break;
        default:
            break;  // kinds the replay does not show
    }
}

void CPlayReplayView::Move(uint32_t now) {
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        Movement&      m = m_moves[seat];
        CDancer* const d = m.active ? m_stage.ReplayDancer(seat) : nullptr;
        if (d == nullptr) {
            m = {};
            continue;
        }
        // The glide step is given no time, so its progress depends on the frames run. After 1000
        // ms the dancer is put exactly on the target, wherever the glide had got to.
        if (now - m.start >= PLAY_REPLAY_MOVE_MS) {
            d->basePosition = m.target;
            m               = {};
        } else {
            d->basePosition = PlayLoverGlideStep(d->basePosition, m.target);
        }
    }
}
