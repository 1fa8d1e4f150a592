// A recorded game on its stage: the recorded steps on the dancers, one recorded event a frame,
// and the glides they start.

#include "state/ReplayView.h"

#include <algorithm>

#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "gamedata/room/ReplayRecorder.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Lover.h"
#include "system/PackFile.h"

namespace {

bool ReplayRoundKind(uint8_t kind) {
    return kind == 1 || kind == 7;
}

Vec3 EventPosition(const ReplayEvent& e) {
    return {ReplayBitsFloat(e.p1), ReplayBitsFloat(e.p2), ReplayBitsFloat(e.p3)};
}

}  // namespace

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
    if (m_step == Step::Start) {
        m_step = m_holdSteps ? Step::Waiting : Step::Prepare;
    }
    if (m_step == Step::Prepare) {
        m_sub   = 0;
        m_index = 0;
        for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
            if (CDancer* const dancer = m_stage.ReplayDancer(seat)) {
                dancer->SetStartFlags(1);
            }
        }
        // Lover and round games keep their events' places; the others play the steps afresh.
        if (!m_keepEvents && !ReplayRoundKind(m_gameKind) && m_gameKind != 2 &&
            !(m_table == ReplayEventTable::Whole && m_gameKind == 3)) {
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
    Move(now);
    if (m_roundMusic && float(now - m_roundMusicAt) >= m_roundMusicWait) {
        m_roundMusic = false;
        m_step       = Step::Start;
        m_lastStep   = now;
    }
}

ReplayCoupleNudge ReplayCoupleNudgeOf(int32_t category, int32_t index, bool second) {
    ReplayCoupleNudge n;
    switch (category) {
        case 14:
            n.dx = index == 0 ? -15.0f : (index == 1 && second ? -40.0f : 0.0f);
            break;
        case 15:
            n.dx = index == 0 ? (second ? -3.5f : 3.5f) : (index == 1 && second ? -40.0f : 0.0f);
            break;
        case 16:
            if (index == 0 || index == 1) {
                n.dx     = second ? (index == 1 ? -35.0f : 0.0f) : 5.0f;
                n.effect = !second;
            }
            break;
        default:
            break;
    }
    return n;
}

void ReplaySoloDance(CDancer& dancer, uint8_t level, uint8_t number, int32_t ms) {
    SetCurrentPack("Datas\\Dance.bin");
    CDanceSequence* const solo = dancer.LoadSequence(level, number);
    ResetCurrentPack();
    if (solo != nullptr && solo->GetGroupCount() > 0) {
        dancer.SetDanceGroup(solo->GetGroup(0), float(ms / 1000));  // whole seconds
        dancer.StepDance();
    }
    dancer.ShowEffect44();
}

void ReplaySeekGroup(CDancer& dancer, const CDanceSequence& dance, int32_t group,
                     int32_t duration, int32_t at) {
    if (group < 0 || uint32_t(group) >= dance.GetGroupCount()) {
        return;
    }
    // The event holds milliseconds; the dancer counts seconds.
    dancer.SetDanceGroup(dance.GetGroup(uint32_t(group)), float(duration) / 1000.0f);
    dancer.SeekDance(float(at) / 1000.0f);
}

std::optional<uint32_t> ReplayPetGroup(uint32_t recorded, uint32_t petGroups, bool later) {
    if (petGroups <= 2) {
        return std::nullopt;  // nothing to loop over
    }
    const uint32_t group = recorded % (petGroups - 2) + (later ? 3 : 0);
    return group < petGroups ? std::optional<uint32_t>(group) : std::nullopt;
}

void CPlayReplayView::StepDances(uint32_t now) {
    if (m_sub == 3) {
        return;
    }
    if (m_sub != 0 && now - m_lastStep < uint32_t(m_interval)) {
        return;
    }
    const uint32_t groups  = m_stage.GroupCount();
    const bool     whole   = m_table == ReplayEventTable::Whole;
    size_t         longest = 0;
    for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
        const auto& steps = m_recorder.GetSteps(int32_t(m_round), seat);
        longest           = std::max(longest, steps.size());
        if (m_index >= steps.size() || m_stage.ReplayDancer(seat) == nullptr) {
            continue;
        }
        // A seat that left or finished keeps its last group.
        const int32_t play = m_recorder.GetSeatPlayState(seat);
        if ((whole && (play == 2 || play == 4)) || !m_stage.Steps(seat)) {
            continue;
        }
        const ReplayStep& step = steps[m_index];
        if (step.group >= groups) {
            continue;  // past the dance: skipped
        }
        m_interval = m_stage.StartGroup(seat, step.group, step.duration);
        if (whole && m_gameKind == REPLAY_TEAM_MODE_PETS) {
            if (const auto pet =
                    ReplayPetGroup(step.group, m_stage.PetGroupCount(seat), m_sub != 0)) {
                m_stage.StartPetGroup(seat, *pet, step.duration);
            }
        }
    }
    m_sub = m_sub == 0 ? 1 : 2;
    ++m_index;
    m_lastStep = now;
    // The longest list's own length: the recorder's count lags its last step.
    const bool endless = ReplayRoundKind(m_gameKind) || (whole ? m_gameKind == 3 : m_gameKind == 2);
    if (!endless && m_index >= longest) {
        m_sub = 3;
    }
}

void CPlayReplayView::Apply(const ReplayEvent& e, uint32_t now) {
    if (m_table == ReplayEventTable::Whole) {
        ApplyWhole(e, now);
        return;
    }
    const uint8_t seat   = e.seat;
    const bool    dancer = seat < REPLAY_SEATS && m_stage.ReplayDancer(seat) != nullptr;
    const bool    lover  = m_gameKind == 2;
    switch (e.kind) {
        case 1:
            if (dancer)
                SeatLeaves(seat);
            break;
        case 2:
            if (dancer) {
                m_moves[seat] = {true, EventPosition(e), now};
            } else if (lover) {
                HeartGlide(e);
            }
            break;
        case 3:
            if (dancer)
                m_moves[seat] = {true, EventPosition(e), now};
            break;
        case 4:
            if (!ReplayRoundKind(m_gameKind))
                break;
            if (const std::optional<float> wait = m_stage.RoundSong(m_round)) {
                m_roundMusic     = true;
                m_roundMusicAt   = now;
                m_roundMusicWait = *wait;
            }
            break;
        case 10:
            if (!ReplayRoundKind(m_gameKind))
                break;
            // Between rounds the steps wait for the next round's song.
            m_step       = Step::Waiting;
            m_roundMusic = false;
            m_round      = std::min<uint32_t>(m_round + 1, REPLAY_ROUNDS);
            m_stage.RoundOver(m_round);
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
            m_step = Step::Stopped;
            m_stage.End();
            break;
        case 8:
            if (dancer)
                m_stage.Walk(seat, e.b1, EventPosition(e));
            break;
        case 9:
            if (dancer)
                m_stage.Face(seat, e.b1, EventPosition(e));
            break;
        case 37:
        case 38:
            m_stage.PetMotion(e.kind);  // the hunt's monster: struck, and striking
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
        case 14:
            if (lover)
                m_stage.DefaultCamera();
            break;
        case 15:
            if (lover)
                m_stage.CoupleFront(seat);  // a seat past the couples moves every dancer aside only
            break;
        case 16:
            if (lover)
                m_stage.PhotoCamera();
            break;
        case 17:
            if (lover)
                m_stage.PhotoFrame(e.p4);
            break;
        case 22:
            if (dancer && e.b1 < REPLAY_SEQUENCE_LEVELS)
                m_stage.Solo(seat, e.b1, e.b2, e.p4);
            break;
        case 23:
            if (dancer)
                m_stage.SoloEnd(seat);
            break;
        case 24:
            if (dancer && e.p4 >= 0 && uint32_t(e.p4) < m_stage.GroupCount())
                m_stage.SeekGroup(seat, e.p4, e.p2, e.p1);
            break;
        default:
            break;  // kinds the replay does not show
    }
}

void CPlayReplayView::SeatLeaves(uint8_t seat) {
    m_recorder.ConsumeSeatEvents(seat);
    m_moves[seat] = {};
    m_stage.SeatLeft(seat);
}

bool CPlayReplayView::HeartGlide(const ReplayEvent& e) {
    if (e.seat < PLAY_LOVER_HEART_SEAT ||
        uint32_t(e.seat - PLAY_LOVER_HEART_SEAT) >= REPLAY_VIEW_COUPLES) {
        return false;
    }
    m_stage.MoveHeart(uint8_t(e.seat - PLAY_LOVER_HEART_SEAT), EventPosition(e));
    return true;
}

void CPlayReplayView::Refuse(const ReplayEvent& e, const char* why) {
    ++m_refused;
    MRV_LOG_WARNING("replay event of kind %d at %u for seat %u ignored: %s", e.kind, e.time,
                    unsigned(e.seat), why);
}

void CPlayReplayView::ApplyWhole(const ReplayEvent& e, uint32_t now) {
    const uint8_t seat       = e.seat;
    const bool    dancer     = seat < REPLAY_SEATS && m_stage.ReplayDancer(seat) != nullptr;
    const bool    lover      = m_gameKind == 2;
    const auto    needDancer = [&] {
        if (!dancer)
            Refuse(e, "the seat has no dancer");
        return dancer;
    };
    switch (e.kind) {
        case 1:
            if (needDancer())
                SeatLeaves(seat);
            break;
        case 2:
            if (dancer) {
                // A second glide starts afresh from where the first one has got to.
                m_moves[seat] = {true, EventPosition(e), now};
            } else if (!lover || !HeartGlide(e)) {
                Refuse(e, "neither a seat with a dancer nor a couple's heart");
            }
            break;
        case 3:
            if (needDancer()) {
                m_moves[seat] = {true, EventPosition(e), now};
                m_stage.Finished(seat);
            }
            break;
        case 4:
            m_stage.NextRound();
            break;
        case 5:
            if (needDancer())
                m_stage.Pose(seat, e.b2);
            break;
        case 6:
            if (e.p4 >= REPLAY_RANKS) {
                Refuse(e, "no such rank effect");
            } else if (e.p4 >= 0 && needDancer()) {
                m_stage.Rank(seat, e.p4);
            }
            break;
        case 7:
            m_step = Step::Stopped;
            m_stage.End();
            break;
        case 8:
            if (needDancer())
                m_stage.Walk(seat, e.b1, EventPosition(e));
            break;
        case 9:
            if (needDancer())
                m_stage.Face(seat, e.b1, EventPosition(e));
            break;
        case 10:
            // The next round's intro starts the steps again.
            if (m_step == Step::Stepping || m_step == Step::Prepare) {
                m_step = Step::Waiting;
            }
            m_stage.RoundEnded();
            break;
        case 12:
            if (!lover) {
                Refuse(e, "hearts outside a couples' game");
            } else if (seat < REPLAY_SEATS) {
                m_stage.LightSide(seat);
            } else if (seat >= PLAY_LOVER_HEART_SEAT &&
                       uint32_t(seat - PLAY_LOVER_HEART_SEAT) < REPLAY_VIEW_COUPLES) {
                m_stage.LightCouple(seat - PLAY_LOVER_HEART_SEAT, true);
            } else if (seat >= PLAY_LOVER_MIDDLE_SEAT &&
                       uint32_t(seat - PLAY_LOVER_MIDDLE_SEAT) < REPLAY_VIEW_COUPLES) {
                m_stage.LightCouple(seat - PLAY_LOVER_MIDDLE_SEAT, false);
            } else {
                Refuse(e, "no such couple");
            }
            break;
        case 13:
            if (e.b2 >= REPLAY_ACTION_CATEGORIES) {
                Refuse(e, "no such action category");
            } else if (needDancer()) {
                m_stage.Motion(seat, e.b2, e.b3);
            }
            break;
        case 14:
            m_stage.DefaultCamera();
            break;
        case 15:
            if (seat < REPLAY_VIEW_COUPLES)
                m_stage.CoupleFront(seat);
            else
                Refuse(e, "no such pair");
            break;
        case 16:
            m_stage.PhotoCamera();
            break;
        case 17:
            m_stage.PhotoFrame(e.p4);
            break;
        case 18:
            m_stage.RoundCameras();
            break;
        case 19:
        case 20:
            m_stage.Banner(e.kind);
            break;
        case 21:
            if (e.p4 == REPLAY_NO_PRESET) {
                break;  // no outfit: nothing changes
            }
            if (e.p4 < 0 || e.p4 >= REPLAY_PRESETS) {
                Refuse(e, "no such preset outfit");
            } else if (needDancer()) {
                m_stage.Preset(seat, e.p4);
            }
            break;
        case 22:
            if (e.b1 >= REPLAY_SEQUENCE_LEVELS) {
                Refuse(e, "no such dance sequence");
            } else if (needDancer()) {
                m_stage.Solo(seat, e.b1, e.b2, e.p4);
            }
            break;
        case 23:
            if (needDancer())
                m_stage.SoloEnd(seat);
            break;
        case 24:
            if (e.p4 < 0 || uint32_t(e.p4) >= m_stage.GroupCount()) {
                Refuse(e, "no such dance group");
            } else if (needDancer()) {
                m_stage.SeekGroup(seat, e.p4, e.p2, e.p1);
            }
            break;
        case 37:
        case 38:
        case 39:
            m_stage.PetMotion(e.kind);
            break;
        default:
            break;  // kinds of other games
    }
}

void CPlayReplayView::Move(uint32_t now) {
    for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
        Movement&      m = m_moves[seat];
        CDancer* const d = m.active ? m_stage.ReplayDancer(seat) : nullptr;
        if (d == nullptr) {
            m = {};
            continue;
        }
        if (now - m.start >= PLAY_REPLAY_MOVE_MS) {
            d->basePosition = m.target;
            m               = {};
        } else {
            d->basePosition = PlayLoverGlideStep(d->basePosition, m.target);
        }
    }
}
