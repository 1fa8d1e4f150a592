// The NewLean boards. A move runs in three phases: the main board leans in (narrows) while the
// boards slide, the slide goes on for 200 ms, then the move is applied and the board swings
// back with a four-step wobble. A second key during a lean applies the first move at once.
// Everything is per frame, as the field is drawn; the slide's 200 ms run on the engine clock.

#include <algorithm>

#include "2DControl/CtlSprite.h"
#include "2DControl/StripDrawers.h"
#include "NewNote.h"
#include "platform/Clock.h"
#include "platform/MtRandom.h"

namespace {

constexpr uint32_t LEAN_SLIDE_MS      = 200;
// The board is drawn at width 1 + tilt, so full tilt leaves 0.25, the same scale DrawLeanBoards
// gives the side boards.
constexpr float    LEAN_FULL_TILT     = -0.75f;
constexpr float    LEAN_SHADOW_AWAY   = -10000.0f;
// Lanes lie 69 apart in both rows; the tilted row is the flat one moved left by 243 (242 becomes
// -1).
constexpr int32_t  LEAN_FLAT_LANES[NOTE_LANES]   = {242, 311, 380, 449, 518, 587, 656};
constexpr int32_t  LEAN_TILTED_LANES[NOTE_LANES] = {-1, 68, 137, 206, 275, 344, 413};

// Moves `value` by `step` and holds it at `limit` from the side it moves towards.
void StepTo(float& value, float step, float limit) {
    // The limit is tested after the move: 10 stepped by -18 towards 0 reaches -8 and is set to 0.
    // A value already past its limit jumps back to it in one call, and a step of 0 leaves the
    // value alone even then.
    value += step;
    if ((step < 0 && value < limit) || (step > 0 && value > limit)) {
        value = limit;
    }
}
void StepTo(int32_t& value, int32_t step, int32_t limit) {
    value += step;
    if ((step < 0 && value < limit) || (step > 0 && value > limit)) {
        value = limit;
    }
}

}  // namespace

// Despite the name, the stored values are finished positions, not differences. SwitchBoard fills
// the same arrays with lane x plus an offset: on the tilted centre board lane 0 becomes -1 - 100 =
// -101, the first value ResetLean passes.
void CNewNote::SetLeanLaneOffsets(const int32_t (&first)[NOTE_LANES],
                                  const int32_t (&second)[NOTE_LANES]) {
    std::copy(std::begin(first), std::end(first), m_leanLaneOffsets[0].begin());
    std::copy(std::begin(second), std::end(second), m_leanLaneOffsets[1].begin());
}

void CNewNote::ResetLean() {
    const bool tilted = m_room.noteDirection == 1;
    // Player, target and next board all start on the centre, 1, so the player counts as on target
    // until a new target is applied.
    m_leanCurrent = m_leanTarget = m_leanNext = 1;
    m_leanOnTarget = 1;
    m_leanCue = m_leanSteer = 0;
    // Index 1 is the main board and 0 and 2 are the side boards; m_leanTextures uses the same
    // order. The flat layout is built on m_leanBaseX, so that must be set before this call.
    m_leanX    = tilted ? std::array<float, 3>{-276, 0, 1192}
                        : std::array<float, 3>{m_leanBaseX + 439, m_leanBaseX, m_leanBaseX + 1930};
    m_leanTextures = {BOARD_LEAN_LEFT, BOARD_LEAN_CENTRE, BOARD_LEAN_RIGHT};
    m_leanHidden.fill(0);
    m_blinkSide = 0;
    m_shadowOffsets.fill(0);
    m_leanNoteOffset = 0;
    m_leanActive = m_slidePhase = m_commitPending = 0;
    m_pendingKey = 0;
    // 1 is the resting value that RequestLean reads as "no first key yet".
    m_firstKey   = 1;
    m_tilt = m_tiltVelocity = 0;
    m_tiltShift  = 3.15f;
    m_wobbleStep = 1;
    if (tilted) {
        SetLeanLaneOffsets({-101, -107, -73, -59, 35, 149, 223}, {269, 263, 277, 306, 385, 389, 433});
    } else {
        SetLeanLaneOffsets({152, 146, 180, 184, 288, 402, 476}, {512, 506, 520, 549, 628, 632, 676});
    }
}

// Takes a lean key. On an idle board it just records the key and marks the lean active, and
// StepLean then plays the move frame by frame. During a lean it applies a move at once through
// SwitchBoard and leaves the new key pending.
void CNewNote::RequestLean(int32_t kind) {
    switch (m_leanCurrent) {
        case 0:
        case 2:
            // From an end board only the key towards the centre is accepted; the other one returns
            // without an event.
            if ((m_leanCurrent == 0 && kind != LEAN_KEY_RIGHT) ||
                (m_leanCurrent == 2 && kind != LEAN_KEY_LEFT)) {
                return;
            }
            m_onLeanEvent.Invoke(LEAN_REQUESTED);
            if (m_leanActive != 0) {
                m_tiltVelocity = 0;
                m_wobbleStep   = 1;
                m_tiltShift    = 0;
                if (m_slidePhase != 0) {
                    // Slightly past full tilt, so the first 0.01 step of TiltBoardOut brings the
                    // board to -0.75 and it swings back from there.
                    m_tilt = -0.76f;
                }
                SwitchBoard(kind, 0, 1);
            }
            break;
        case 1:
            if (m_leanActive != 0) {
                m_tiltVelocity = 0;
                if (m_wobbleStep >= 1 && m_slidePhase != 0) {
                    m_tilt = -0.76f;
                }
                m_wobbleStep = 1;
                m_tiltShift  = 0;
                // A repeated key, or one with no first key on record, is applied itself. A
                // different key first applies the earlier one: left then right goes to board 0
                // now, and the pending right brings the player back to 1 when it is applied.
                if (kind == m_firstKey || m_firstKey == 1) {
                    SwitchBoard(kind, 0, 1);
                } else {
                    SwitchBoard(m_firstKey, 0, 1);
                    m_firstKey = 0;
                }
            } else {
                m_firstKey = kind;
            }
            // On the centre board the event fires after a switch, while the end boards fire it
            // before, so handlers see a different m_leanCurrent in the two cases.
            m_onLeanEvent.Invoke(LEAN_REQUESTED);
            break;
        default:
            return;
    }
    m_leanActive = 1;
    m_pendingKey = kind;
}

// Expects the target to differ from the current board. From 0 to 2 the key is sent twice: the
// first call starts the lean, the second applies that move and lands on 1, and the key left
// pending carries the player on to 2 after the slide.
void CNewNote::LeanToTarget() {
    const auto twice = [this](int32_t key) {
        RequestLean(key);
        m_onLeanEvent.Invoke(LEAN_REQUESTED);
        RequestLean(key);
    };
    switch (m_leanCurrent) {
        case 0:
            if (m_leanTarget == 1) RequestLean(LEAN_KEY_RIGHT);
            else twice(LEAN_KEY_RIGHT);
            break;
        case 1: RequestLean(m_leanTarget == 0 ? LEAN_KEY_LEFT : LEAN_KEY_RIGHT); break;
        case 2:
            if (m_leanTarget == 1) RequestLean(LEAN_KEY_LEFT);
            else twice(LEAN_KEY_LEFT);
            break;
        default: break;
    }
}

// With pick set, draws the next target into m_leanNext; with apply set, makes it the target and
// moves the player by kind. A kind that is neither key moves nobody and just refreshes
// m_leanOnTarget.
void CNewNote::SwitchBoard(int32_t kind, int32_t pick, int32_t apply) {
    if (m_leanCurrent < 0 || m_leanCurrent > 2) {
        return;
    }
    // A new target differs from both the target and the board the player stands on.
    for (int guard = 0; pick != 0 && m_mtRandom != nullptr && guard < 1000; ++guard) {
        const auto next = static_cast<int32_t>(m_mtRandom->Next() % 3);
        if (next != m_leanTarget && next != m_leanCurrent) {
            m_leanNext = next;
            break;
        }
    }
    if (apply == 0) {
        return;
    }
    const bool tilted = m_room.noteDirection == 1;
    m_leanTarget = m_leanNext;
    for (size_t i = 0; i < NOTE_LANES; ++i) {
        m_laneX[i] = tilted ? LEAN_TILTED_LANES[i] : LEAN_FLAT_LANES[i];
    }
    m_leanNoteOffset = 0;
    const int32_t from = m_leanCurrent;
    if (kind == LEAN_KEY_LEFT) {
        // A move past the end is held at board 0 and returns before any event or layout change,
        // though the target and lane positions above have already been refreshed.
        if (--m_leanCurrent < 0) {
            m_leanCurrent = 0;
            return;
        }
    } else if (kind == LEAN_KEY_RIGHT) {
        if (++m_leanCurrent > 2) {
            m_leanCurrent = 2;
            return;
        }
    } else {
        m_leanOnTarget = m_leanCurrent == m_leanTarget ? 1 : 0;
        return;
    }
    const float b = m_leanBaseX;
    const bool  ontoCentreFromRight = m_leanCurrent == 1 && from == 2;
    int32_t     event               = 0;
    if (m_leanCurrent == 1) {
        m_leanX        = tilted ? std::array<float, 3>{-276, 0, 1192} : std::array<float, 3>{b + 439, b, b + 1930};
        m_leanTextures = {BOARD_LEAN_LEFT, BOARD_LEAN_CENTRE, BOARD_LEAN_RIGHT};
        event          = ontoCentreFromRight ? LEAN_LEFT_ONTO_CENTRE : LEAN_RIGHT_ONTO_CENTRE;
    } else if (m_leanCurrent == 0) {
        // Indexes 0 and 2 are the two side boards, not left and right: on board 0 both lie to the
        // right of the main one, on board 2 both to the left. The textures move along, so index 0
        // now shows the centre board.
        m_leanX        = tilted ? std::array<float, 3>{1200, 0, 1570} : std::array<float, 3>{b + 1940, b, b + 2285};
        m_leanTextures = {BOARD_LEAN_CENTRE, BOARD_LEAN_LEFT, BOARD_LEAN_RIGHT};
        event          = LEAN_ONTO_LEFT;
    } else {
        m_leanX        = tilted ? std::array<float, 3>{-773, 0, -360} : std::array<float, 3>{b + 27, b, b + 360};
        m_leanTextures = {BOARD_LEAN_LEFT, BOARD_LEAN_RIGHT, BOARD_LEAN_CENTRE};
        event          = LEAN_ONTO_RIGHT;
    }
    // Handlers run before the lane offsets and m_leanOnTarget are updated, so they still see the
    // old values of both; m_onBoardChanged fires after them.
    m_onLeanEvent.Invoke(event);
    // The board blink moves with the player: the board just left shows again.
    if (ontoCentreFromRight || m_leanCurrent == 2) {
        // m_blinkSide is a draw index, so it must follow its board through the texture swap.
        // Moving between centre and right exchanges indexes 1 and 2, and moving between left and
        // centre exchanges 0 and 1. The hidden flag is cleared at the old index, which now holds
        // another board.
        if (m_blinkSide == 2) {
            m_leanHidden[2] = 0, m_blinkSide = 1;
        } else if (m_blinkSide == 1) {
            m_leanHidden[1] = 0, m_blinkSide = 2;
        }
    } else {
        if (m_blinkSide == 0) {
            m_leanHidden[0] = 0, m_blinkSide = 1;
        } else if (m_blinkSide == 1) {
            m_leanHidden[1] = 0, m_blinkSide = 0;
        }
    }
    std::array<int32_t, NOTE_LANES> x{};
    std::copy(m_laneX.begin(), m_laneX.end(), x.begin());
    const auto offsets = [&](std::array<int32_t, NOTE_LANES> a, std::array<int32_t, NOTE_LANES> c) {
        for (size_t i = 0; i < NOTE_LANES; ++i) {
            m_leanLaneOffsets[0][i] = x[i] + a[i];
            m_leanLaneOffsets[1][i] = x[i] + c[i];
        }
    };
    if (m_leanCurrent == 1) {
        offsets({-100, -175, -210, -275, -240, -195, -190}, {270, 195, 140, 100, 110, 45, 20});
    } else if (m_leanCurrent == 0) {
        offsets({270, 205, 160, 100, 40, 45, 20},
                tilted ? std::array<int32_t, NOTE_LANES>{370, 305, 250, 200, 210, 145, 120}
                       : std::array<int32_t, NOTE_LANES>{370, 285, 230, 200, 190, 125, 100});
    } else if (tilted) {
        offsets({-225, -285, -330, -405, -370, -325, -320}, {-125, -175, -240, -295, -250, -205, -200});
    } else {
        offsets({-205, -265, -310, -375, -330, -285, -280}, {-125, -175, -260, -285, -230, -185, -180});
    }
    if (m_leanCurrent == m_leanTarget) {
        // Reaching the target brings the shadows back to y 0 and ends the cue, so StepLean stops
        // moving them away.
        m_leanOnTarget = 1;
        m_shadowOffsets.fill(0);
        m_leanCue   = 0;
        m_leanSteer = 0;
    } else {
        m_leanOnTarget = 0;
    }
    m_onBoardChanged.Invoke(1);
}

void CNewNote::TiltBoardIn() {
    const bool tilted = m_room.noteDirection == 1;
    // The velocity grows by a fixed amount per frame, so the lean speeds up. From rest at 0.004,
    // frame 19 brings the tilt to -0.76, which is held at -0.75; at 0.01 it takes 12 frames.
    m_tiltVelocity -= tilted ? (m_pendingKey == LEAN_KEY_LEFT ? 0.005f : 0.01f) : 0.004f;
    m_tilt += m_tiltVelocity;
    m_tiltShift = m_tilt * -100.0f * m_tiltGain;
    if (m_tilt <= LEAN_FULL_TILT) {
        m_tilt          = LEAN_FULL_TILT;
        m_tiltVelocity  = 0;
        m_leanActive    = 1;
        m_wobbleStep    = 1;
        // Leaves the move to StepLean, which applies it once the 200 ms counted from m_slideStart
        // have passed.
        m_commitPending = 1;
        m_slidePhase    = 1;
        m_slideStart    = NowMs();
    }
}

// Moves the three boards one frame towards where the pending move will leave them. m_leanCurrent
// still names the old board unless RequestLean switched early; SwitchBoard later sets the exact
// positions.
void CNewNote::SlideBoards(int32_t kind) {
    const bool tilted = m_room.noteDirection == 1;
    float&     l      = m_leanX[0];
    float&     m      = m_leanX[1];
    float&     r      = m_leanX[2];
    switch (m_leanCurrent) {
        case 0:
            if (kind != LEAN_KEY_RIGHT) return;
            if (tilted) {
                StepTo(l, -18, 0), StepTo(m, -14, -330), StepTo(r, -12, 1192);
            } else {
                StepTo(l, -18, 1000), StepTo(m, -m_tilt * 13.333333f, 682), StepTo(r, -12, 2176);
            }
            break;
        case 1:
            if (kind == LEAN_KEY_LEFT) {
                // The main board's step grows with the tilt: nothing at 0, and 0.75 * 80 = 60 per
                // frame at full tilt. The side boards move at a constant rate.
                if (tilted) StepTo(l, 27, 200), StepTo(m, -m_tilt * 80, 930), StepTo(r, 12, 1570);
                else StepTo(l, 12, 1600), StepTo(m, -m_tilt * 80, 2183), StepTo(r, 8, 2628);
            } else {
                if (tilted) StepTo(l, -18, -773), StepTo(m, -18, -450), StepTo(r, -23, 0);
                else StepTo(l, -20, 270), StepTo(m, 13, 450), StepTo(r, -18, 1583);
            }
            break;
        case 2:
            if (kind == LEAN_KEY_LEFT) {
                if (tilted) StepTo(l, 16, -276), StepTo(m, -m_tilt * 146.66667f, 970), StepTo(r, 20, 400);
                else StepTo(l, 16, 682), StepTo(m, -m_tilt * 146.66667f, 2173), StepTo(r, 20, 1300);
            }
            break;
        default:
            return;
    }
    StepLeanNoteOffset(kind);
}

void CNewNote::StepLeanNoteOffset(int32_t kind) {
    // Clamped because it indexes the three-entry tables below, one entry per target board.
    const int32_t t = std::clamp(m_leanTarget, 0, 2);
    switch (m_leanCurrent) {
        case 0: {
            static constexpr int32_t STEP[3] = {-5, -14, -6}, LIMIT[3] = {-90, -180, -100};
            // With target 1 the offset falls by 14 a frame and reaches -180 on the thirteenth,
            // where -182 is cut to the limit. SwitchBoard sets it back to 0.
            StepTo(m_leanNoteOffset, STEP[t], LIMIT[t]);
            break;
        }
        case 1:
            if (kind == LEAN_KEY_LEFT) {
                static constexpr int32_t STEP[3] = {27, 10, 7}, LIMIT[3] = {90, 130, 120};
                StepTo(m_leanNoteOffset, STEP[t], LIMIT[t]);
            } else if (kind == LEAN_KEY_RIGHT) {
                static constexpr int32_t STEP[3] = {-9, -18, -13}, LIMIT[3] = {-100, -200, -100};
                StepTo(m_leanNoteOffset, STEP[t], LIMIT[t]);
            }
            break;
        case 2: {
            static constexpr int32_t STEP[3] = {16, 10, 10}, LIMIT[3] = {90, 210, 90};
            StepTo(m_leanNoteOffset, STEP[t], LIMIT[t]);
            break;
        }
        default:
            break;
    }
}

void CNewNote::TiltBoardOut() {
    const bool tilted = m_room.noteDirection == 1;
    const auto shift  = [&] {
        m_tiltShift = tilted ? m_tilt * -100.0f * m_tiltGain : m_tilt * -200.0f * m_tiltGain;
    };
    switch (m_wobbleStep) {
        case 1:
            // Step 1 widens the board from full tilt to its natural width in about 75 frames. The
            // flat layout squares the tilt, which keeps the shift positive and lets it fade
            // smoothly to 0.
            m_tilt += 0.01f;
            m_tiltShift = tilted ? m_tilt * -100.0f * m_tiltGain
                                 : m_tilt * m_tilt * 150.0f * (m_tiltGain + 8.5f);
            if (m_tilt >= 0) {
                m_wobbleStep = 2, m_tilt = 0, m_tiltVelocity = 0;
            }
            break;
        case 2:
            m_leanNoteOffset = 0;
            m_tilt += tilted ? 0.03f : 0.01f;
            shift();
            // The overshoot makes the board 1.1 wide; step 3 narrows it to 0.9, and step 4 returns
            // to 1.1 before the tilt is cut to 0.
            if (m_tilt >= 0.1f) m_wobbleStep = 3, m_tilt = 0.1f;
            break;
        case 3:
            m_tilt -= tilted ? 0.015f : 0.01f;
            shift();
            if (m_tilt <= -0.1f) m_wobbleStep = 4, m_tilt = -0.1f;
            break;
        case 4:
            m_tilt += tilted ? 0.03f : 0.01f;
            shift();
            if (m_tilt >= 0.1f) {
                // Clearing m_leanActive ends the lean: StepLean stops moving the board,
                // DrawLeanBoards goes back to the plain quad, and RequestLean treats the next key
                // as a first one.
                m_leanActive = 0, m_tilt = 0, m_tiltVelocity = 0, m_wobbleStep = 2;
                m_pendingKey = 0, m_slidePhase = 0, m_firstKey = 1;
                if (m_leanOnTarget != 0) {
                    // Board 0, 1 or 2 is reported as event 1, 2 or 3, and just when the lean ended
                    // on the target.
                    m_onLeanEvent.Invoke(m_leanCurrent + 1);
                    m_onLeanDone.Invoke(1);
                }
            }
            break;
        default:
            break;
    }
}

void CNewNote::StepLean() {
    if (m_leanActive != 0) {
        if (m_slidePhase == 0) {
            TiltBoardIn();
            SlideBoards(m_pendingKey);
        } else if (ClockElapsed(m_slideStart, NowMs()) <= LEAN_SLIDE_MS) {
            SlideBoards(m_pendingKey);
        } else {
            // This branch runs on every frame of the swing back, so the flag makes sure the
            // pending move is applied once. The switch comes before TiltBoardOut so that the new
            // main board is the one that widens.
            if (m_commitPending != 0) {
                m_commitPending = 0;
                SwitchBoard(m_pendingKey, 0, 1);
                m_firstKey = 1;
            }
            TiltBoardOut();
        }
    }
    // The side board that shows the target loses its shadow once the target is named.
    if (m_leanOnTarget == 0 && m_leanCue != 0) {
        const int32_t c = m_leanCurrent, t = m_leanTarget;
        if ((c == 0 && t == 1) || ((c == 1 || c == 2) && t == 0)) m_shadowOffsets[0] = LEAN_SHADOW_AWAY;
        if (((c == 0 || c == 1) && t == 2) || (c == 2 && t == 1)) m_shadowOffsets[1] = LEAN_SHADOW_AWAY;
    }
}

void CNewNote::DrawLeanBoards(uint32_t colour) {
    const DevRect  rect{0, 0, 315, 600};
    const uint32_t colours[4] = {colour, colour, colour, colour};
    const uint32_t shadow     = m_boardTextures[BOARD_LEAN_SHADOW];
    if (m_leanHidden[1] == 0) {
        const uint32_t main = m_boardTextures[m_leanTextures[1]];
        if (m_leanActive != 0) {
            // The scale narrows the width only: tilt 0 gives the full 315, and -0.75 gives 78.75.
            const Matrix lean = MatrixScaling(1 + m_tilt, 1, 1);
            DrawStrips(1, m_leanX[1] + m_tiltShift, 0, main, rect, colours, &lean);
        } else {
            m_fieldSprite->DrawQuad(static_cast<float>(m_boardX), 0, main, &rect, colour);
            if (m_leanOnTarget == 0) {
                m_fieldSprite->DrawQuad(static_cast<float>(m_boardX), 0, shadow, &rect, colour);
            }
        }
    }
    const Matrix  quarter = MatrixScaling(0.25f, 1, 1);
    const int32_t c = m_leanCurrent, t = m_leanTarget;
    // Works out which side index shows the target, using the texture order set by SwitchBoard:
    // from board 0 the centre is at index 0 and the right board at index 2; from board 2 the left
    // is at index 0 and the centre at 2.
    const bool    leftShows  = (c == 0 && t == 1) || ((c == 1 || c == 2) && t == 0);
    const bool    rightShows = ((c == 0 || c == 1) && t == 2) || (c == 2 && t == 1);
    for (const int32_t side : {0, 2}) {
        if (m_leanHidden[static_cast<size_t>(side)] != 0) {
            continue;
        }
        const float x = m_leanX[static_cast<size_t>(side)];
        DrawStrips(1, x, 0, m_boardTextures[m_leanTextures[static_cast<size_t>(side)]], rect, colours,
                   &quarter);
        const bool  shows = side == 0 ? leftShows : rightShows;
        // StepLean sets this offset to -10000 once the target is cued, which puts the shadow far
        // above the field; the other side keeps its shadow at 0.
        const float y     = shows ? m_shadowOffsets[side == 0 ? 0 : 1] : 0.0f;
        DrawStrips(1, x, y, shadow, rect, colours, &quarter);
    }
}
