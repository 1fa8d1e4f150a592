// The rows of the chart inside the visible window, from the far end down to the judgement
// line: which notes show, where, and with which picture (beat colour and marks). Long notes met
// here get their records refreshed; the long-note list draws them once they are under way.

#include <algorithm>
#include <cmath>

#include "note/NewNote.h"
#include "platform/RenderDevice.h"

namespace {

constexpr int32_t  ROW_NO_REFERENCE = -10000;
constexpr uint32_t ITEM_TIMER_MS    = 20000;
constexpr uint32_t ITEM_FRAME_MS    = 250;
constexpr int32_t  SHIELD_PIECES    = 5;
constexpr int32_t  RAIN_DROPS       = 15;
// The shield's five pieces round the board, from the board's left and the field's top.
constexpr int32_t  SHIELD_AT[SHIELD_PIECES][2] = {{174, 197}, {9, 88}, {39, 112}, {21, 180},
                                                  {117, 96}};

// The picture of a tap note with marks, by the first matching mark; -1 keeps the beat colour.
int32_t MarkedImage(const NoteRecord& marks, int32_t base, uint8_t keyMode, bool fade,
                    bool farDirection, uint8_t teamMode, bool keyMusicBoard, uint8_t mark7Style,
                    int32_t lane, int32_t frame) {
    // The picture lists are laid out in blocks of 16, 24 or 28, depending on the key mode. Many
    // offsets below are the same block number in each layout: 96, 144 and 168 are all six blocks.
    const int col = keyMode == 5 ? 1 : keyMode == 6 ? 2 : 0;
    // The two faded picture sets at 112 and 160 change places with the direction of the notes.
    const int32_t fadeNear = base + (farDirection ? 112 : 160);
    const int32_t fadeFar  = base + (farDirection ? 160 : 112);
    // Mark 1 only cancels mark 0; the note can still get its picture from a later mark.
    if (marks[0] != 0 && marks[1] == 0) {
        return base + (col == 0 ? 96 : col == 1 ? 144 : 168);
    }
    if (marks[2] != 0) {
        if (col == 0) {
            if (teamMode == 6) return base + 160;
            if (keyMusicBoard) return base + (lane == 1 || lane == 4 ? 288 : 240);
            return base + 144;
        }
        return base + (col == 1 ? 216 : 252);
    }
    if (marks[3] != 0) return fade ? fadeNear : base + (col == 0 ? 176 : col == 1 ? 264 : 308);
    if (marks[4] != 0) return fade ? fadeNear : base + (col == 0 ? 304 : col == 1 ? 264 : 308);
    if (marks[5] != 0) return fade ? fadeFar : base + (col == 0 ? 320 : col == 1 ? 264 : 324);
    // Comes before mark 6, so a note with both follows mark 7. Styles 1 to 3 give offsets 256, 272
    // and 288; another style ends the search with -1, and marks 6, 8 and 9 are not looked at.
    if (marks[7] != 0) {
        if (fade) return fadeNear;
        if (col == 1) return base + 288;
        if (col == 2) return base + 308;
        if (mark7Style >= 1 && mark7Style <= 3) return base + 240 + 16 * mark7Style;
        return -1;
    }
    if (marks[6] != 0) return fade ? fadeNear : base + (col == 0 ? 208 : col == 1 ? 288 : 308);
    if (marks[8] == 1) return base + (col == 1 ? 336 : 240);
    // The lane plays no part here: mark value 1 gives pictures 192 to 195 in whichever lane the
    // note lies.
    if (marks[9] != 0) return frame + 4 * marks[9] + 188;
    return -1;
}

}  // namespace

void CNewNote::DrawNoteRows() {
    const int32_t k = m_pixelsPerTick;
    const int32_t m = m_pixelsPerMeasure;
    if (k <= 0 || m <= 0) {
        return;
    }
    const int32_t h   = m_judgementLineY;
    const float   s   = m_position;
    // The window begins 48 pixels past the judgement line, so that notes stay visible a little
    // after their time. At 2 pixels per tick and position 1000 that is tick 976.
    const auto    lo  = static_cast<int32_t>(std::ceil(s - 48.0f / static_cast<float>(k) - 0.5f));
    // Adds the ticks that fit between the top and the line, and the 48 pixels taken off above.
    // With h = 480 and 384 pixels per measure, 976 becomes 976 + 240 + 24 = 1240.
    int32_t       hi  = static_cast<int32_t>(static_cast<float>(lo) +
                                      static_cast<float>(h) / static_cast<float>(m) * 192.0f +
                                      48.0f / static_cast<float>(k));
    const uint8_t keyMode = m_room.keyMode;
    if (keyMode == 4) {
        hi += 50;
    }
    // Set before the rows are walked, because EndMarkAEffect, reached through ServiceItemTimers
    // inside the loop, counts its measures from it.
    m_displayedMeasure = lo >= 0 ? lo / NOTE_TICKS_PER_MEASURE : -((-lo + 191) / 192);
    if (hi < 0 || lo >= m_endTick) {
        return;
    }
    if (hi > m_endTick) {
        hi = m_endTick;
    }
    const uint32_t now = NowMs();
    if (now - m_noteFrameStamp >= (keyMode == 6 ? 100u : 200u)) {
        m_noteFrameStamp = now;
        m_noteFrame      = (m_noteFrame + 1) & 3;
    }
    // Height of the window's first row above the judgement line, negative for rows already past
    // it. In the example above it is -48 + 6 = -42, so the tick at the play position gets y = 6.
    const int32_t y0 =
        static_cast<int32_t>(std::ceil((static_cast<float>(lo) - s) * static_cast<float>(k) - 0.5f)) +
        6;
    // Number of pictures in one set: four animation frames for each of 4, 6 or 7 lanes.
    const int32_t block = keyMode == 5 ? 24 : keyMode == 6 ? 28 : 16;
    const bool    farDirection = m_room.noteDirection == 1 || m_room.noteDirection == 2;
    const int32_t lastChannel  = m_lastLaneChannel;

    // Goes from the far end to the near one, so nearer notes are painted over farther ones, and
    // m_laneY is left with the height of the nearest note handled in each lane.
    for (int32_t tick = hi - 1; tick >= lo && tick >= 0; --tick) {
        // Runs for each row, but a repeat within a frame does nothing more: starting an effect
        // sets its counter, and ending one clears its state.
        ServiceItemTimers();
        const int32_t y       = y0 + (tick - lo) * k;
        const int32_t measure = tick / NOTE_TICKS_PER_MEASURE;
        const int32_t t       = tick % NOTE_TICKS_PER_MEASURE;
        if (t == 0 && y >= 3) {
            m_laneY[0] = h - y + 3;
        }
        for (int32_t c = 2; c <= lastChannel && c - 2 < NOTE_LANES; ++c) {
            const int32_t       lane    = c - 2;
            const CNotePackage* package = GetPackage(measure, c);
            if (package == nullptr || package->count == 0) {
                continue;
            }
            const int32_t step = NOTE_TICKS_PER_MEASURE / package->count;
            if (step <= 0 || t % step != 0) {
                continue;
            }
            const int32_t  i = t / step;
            const uint32_t e = package->events[i];
            if (e == 0) {
                continue;
            }
            const int32_t x    = m_laneX[static_cast<size_t>(lane)];
            // On the drum the picture follows the pad of the event, and a package without pad data
            // counts as pad 0. Elsewhere it follows the lane.
            const int32_t base = keyMode == 4 ? m_noteFrame + 4 * (package->drumPad ? package->drumPad[i] : 0)
                                              : m_noteFrame + 4 * lane;
            const uint32_t kind = NoteEventKind(e);
            if (kind == NOTE_KIND_LONG_START) {
                const auto span = GetLongNoteSpan(measure, c, t, e);
                if (span.length != 0) {
                    const int32_t ticks = span.offset + span.length;
                    const int32_t L     = ticks * k;
                    const int32_t headY = h - y;
                    SLongNoteRecord* record = nullptr;
                    // Lane, measure and start tick identify a long note. The search keeps the note
                    // at one record, although this code meets it again in each frame while its
                    // start is in the window.
                    for (SLongNoteRecord& r : m_longNotes) {
                        if (r.lane == lane && r.measure == measure && r.startTick == t) {
                            record = &r;
                            break;
                        }
                    }
                    if (record == nullptr) {
                        SLongNoteRecord fresh;
                        fresh.lane        = static_cast<int8_t>(lane);
                        fresh.startEvent  = e;
                        fresh.measure     = measure;
                        fresh.startTick   = t;
                        fresh.releaseTick = tick + ticks;
                        m_longNotes.push_back(fresh);
                        // Taken only after the record has been added, and used only for the rest
                        // of this note's handling. Don't keep it past a later push_back.
                        record = &m_longNotes.back();
                    }
                    record->headY  = headY;
                    // The body starts 40 pixels below the top of the tail and the tail lies the
                    // full length above the head: with headY = 400 and L = 96, the body is at 344
                    // and the tail at 304. The wave effects rely on these 40 pixels.
                    record->bodyY  = headY - L + 40;
                    record->tailY  = record->bodyY - 40;
                    record->length = L;
                    if (record->state == SLongNoteRecord::Coming) {
                        const int32_t bodyIndex = keyMode == 4 ? base + 20 : base + block;
                        DevRect tile;
                        GetNoteImageRect(16 + lane, tile);
                        const int32_t hTile = tile.bottom;
                        if (hTile > 0) {  // a body picture without height tiles nothing
                            // The rectangle may be taller than the picture, which then repeats.
                            // The tiling is anchored at the lower end: for a tile of 60 and L =
                            // 130 it runs from 49 to 181, that is 50 to 180, a multiple of 60,
                            // with one spare pixel at each end.
                            DevRect body{0, hTile - L % hTile - 1, tile.right,
                                         hTile - L % hTile + L + 1};
                            DrawNoteImage(bodyIndex, LeanNoteX(lane, bodyIndex, x), record->bodyY - 1,
                                          &body, 1, 0xFFFFFFFFu, ROW_NO_REFERENCE);
                        }
                        // Outside the drum, taps, bodies, heads and tails follow each other in
                        // whole blocks. The drum list has 12 taps, then 8 pictures for each kind
                        // of piece.
                        const int32_t headIndex = keyMode == 4 ? base + 12 : base + 2 * block;
                        const int32_t tailIndex = keyMode == 4 ? base + 28 : base + 3 * block;
                        DevRect       capRect;
                        GetNoteImageRect(headIndex, capRect);
                        DrawNoteImage(headIndex, LeanNoteX(lane, headIndex, x), headY, &capRect, 1,
                                      0xFFFFFFFFu, ROW_NO_REFERENCE);
                        GetNoteImageRect(tailIndex, capRect);
                        // Only the tail passes the head's height as its reference; item effect 11
                        // uses it to shift the tail by the head's distance instead of its own.
                        DrawNoteImage(tailIndex, LeanNoteX(lane, tailIndex, x), record->tailY,
                                      &capRect, 1, 0xFFFFFFFFu, headY);
                    }
                }
                if (y <= k) {
                    m_eventAtLine[static_cast<size_t>(lane)] = static_cast<int32_t>(e);
                }
            }
            const int32_t noteIndex = package->noteIndex != nullptr ? package->noteIndex[i] : -1;
            if (kind == 0) {
                const CNotePackage* copy = GetLaneCopy(measure, lane);
                if (copy != nullptr && i < copy->count && copy->events[i] == 4) {
                    continue;  // already hit
                }
            }
            m_laneY[static_cast<size_t>(lane)] = h - y;
            // Checks the note number against both the count of numbered notes and the size of the
            // record list, as either may be the smaller.
            const bool haveRecord =
                noteIndex >= 0 && noteIndex < GetAssignedNotes() &&
                static_cast<size_t>(noteIndex) < m_noteRecords.size();
            // Long-note ends never get a tap picture. Their mark 0 is cleared here, so it can't
            // stay behind on a note that doesn't show it.
            if (kind == NOTE_KIND_LONG_START || kind == NOTE_KIND_LONG_END) {
                if (haveRecord) {
                    m_noteRecords[static_cast<size_t>(noteIndex)][0] = 0;
                }
                continue;
            }
            int32_t image = base;
            if (keyMode != 4) {
                // Colours by position in the beat: t = 0 or 48 keeps the base picture, t = 24
                // takes the fourth block further on, and t = 12 or 36 the fifth.
                const int32_t beat = (t / 12) % 4;
                image += beat == 2 ? 4 * block : (beat == 1 || beat == 3) ? 5 * block : 0;
            }
            int32_t marked = -1;
            if (haveRecord) {
                marked = MarkedImage(m_noteRecords[static_cast<size_t>(noteIndex)], base, keyMode,
                                     m_fade != 0, farDirection, m_room.teamMode,
                                     m_room.subKind == 2, m_mark7Style,
                                     lane, m_noteFrame);
            }
            DevRect rect;
            if (marked >= 0) {
                // A mark-8 note keeps its lane on the lean board but is drawn as on target.
                if (IsLeanBoard() && haveRecord &&
                    m_noteRecords[static_cast<size_t>(noteIndex)][8] == 1) {
                    // The returned x is dropped on purpose. The call is made for the state it
                    // sets, above all m_leanOnTargetDraw, which DrawPlain reads for the next
                    // picture.
                    LeanNoteX(lane, marked, x);
                }
                GetNoteImageRect(marked, rect);
                DrawNoteImage(marked, x, h - y, &rect, 1, 0xFFFFFFFFu, ROW_NO_REFERENCE);
            } else if (m_flickerOn != 0) {
                GetNoteImageRect(image, rect);
                DrawFlickerNote(image, x, h - y, &rect);
                // The flicker ends after 100 steps of at least 200 ms, so about 20 seconds of
                // drawing. Marked notes don't take part and don't advance it.
                if (m_flickerSteps >= 100) {
                    m_flickerOn    = 0;
                    m_flickerSteps = 0;
                }
            } else {
                GetNoteImageRect(image, rect);
                DrawNoteImage(image, LeanNoteX(lane, image, x), h - y, &rect, 1, 0xFFFFFFFFu,
                              ROW_NO_REFERENCE);
            }
        }
    }
    // Comes after the rows, which have just refreshed the heights in the long-note records.
    DrawLongNotes();
}

// Clears mark m0 from the notes two measures past the window to the last numbered note: the
// chart header's note count is not trusted, only the notes the loader numbered.
void CNewNote::EndMarkAEffect() {
    int32_t first = -1;
    const int32_t measure = m_displayedMeasure + 2;
    // The lowest channel with a numbered note in that measure decides, even if another channel has
    // an earlier one.
    for (int32_t c = 2; c <= m_lastLaneChannel && first < 0; ++c) {
        const CNotePackage* package = GetPackage(measure, c);
        if (package == nullptr || package->noteIndex == nullptr) {
            continue;
        }
        for (int32_t i = 0; i < package->count; ++i) {
            if (package->events[i] != 0 && package->noteIndex[i] >= 0) {
                first = package->noteIndex[i];
                break;
            }
        }
    }
    const auto last = static_cast<int32_t>(
        std::min<size_t>(static_cast<size_t>(GetAssignedNotes()), m_noteRecords.size()));
    // If that measure holds no numbered note, the clearing starts at note 0 and covers them all.
    for (int32_t n = first < 0 ? 0 : first; n < last; ++n) {
        m_noteRecords[static_cast<size_t>(n)][0] = 0;
    }
}

// On the lean board a note piece is drawn from the normal pictures: on target where its lane
// is, shifted by a slide, and zoomed by the sprite; off target at the lane's place on the board
// the lean heads for, drawn small. Elsewhere the lane x stands.
int32_t CNewNote::LeanNoteX(int32_t lane, int32_t image, int32_t laneX) {
    if (!IsLeanBoard() || lane < 0 || lane >= NOTE_LANES) {
        return laneX;
    }
    SetCurrentLongNoteImage(image);
    if (m_leanOnTarget != 0) {
        // Holds for one picture only: DrawPlain clears it when it reads it, so this method has to
        // run just before each piece is drawn.
        m_leanOnTargetDraw = 1;
        return laneX + m_leanNoteOffset;
    }
    // Row 0 of the offsets serves a lean from 0 to 1 and the way back from 1 or 2 to 0. Other
    // pairs, such as 0 to 2, use row 1.
    const bool first = (m_leanCurrent == 0 && m_leanTarget == 1) ||
                       ((m_leanCurrent == 1 || m_leanCurrent == 2) && m_leanTarget == 0);
    return m_leanLaneOffsets[first ? 0 : 1][static_cast<size_t>(lane)] + m_leanNoteOffset;
}

// A requested shield or rain shows until 20 s after it came up; the special notes wear off 20 s
// after they were given.
void CNewNote::ServiceItemTimers() {
    const uint32_t now  = NowMs();
    const auto     boardX = static_cast<float>(m_boardX);
    const bool     up     = m_room.noteDirection == 0;
    // An entry waits with active set and counter 0, runs with counter 1, and is wiped whole when
    // its time is up. Wiping active as well keeps the effect from starting again at once.
    SItemEffectState& shield = m_itemStates[0];
    if (shield.counter != 0 && now - shield.stamp >= ITEM_TIMER_MS) {
        m_effectLayer.StopItemAnimationA();
        shield = {};
    } else if (shield.active != 0 && shield.counter == 0) {
        const bool    wide = m_room.boardStyle == 2;
        // Moves the shield to the end of the field where the judgement line is. Its first piece,
        // at 197 in the table, lands at 197 on a normal upward board and at 457 on a wide one in
        // another direction.
        const int32_t b    = up ? (wide ? -60 : 0) : (wide ? 260 : 200);
        for (int32_t piece = 0; piece < SHIELD_PIECES; ++piece) {
            m_effectLayer.StartItemAnimationA(boardX + static_cast<float>(SHIELD_AT[piece][0]),
                                              static_cast<float>(b + SHIELD_AT[piece][1]),
                                              ITEM_FRAME_MS, piece);
        }
        shield.counter = 1;
        shield.stamp   = now;
    }
    SItemEffectState& rain = m_itemStates[1];
    if (rain.counter != 0 && now - rain.stamp >= ITEM_TIMER_MS) {
        m_effectLayer.StopItemAnimationB();
        rain = {};
    } else if (rain.active != 0 && rain.counter == 0) {
        for (int32_t drop = 0; drop < RAIN_DROPS; ++drop) {
            m_effectLayer.StartItemAnimationB(boardX + 1, up ? 150.0f : 80.0f, ITEM_FRAME_MS, drop);
        }
        rain.counter = 1;
        rain.stamp   = now;
    }
    if (m_markAStamp != 0 && now - m_markAStamp >= ITEM_TIMER_MS) {
        // A stamp of 0 means the effect isn't running, so clearing it makes EndMarkAEffect run
        // once per effect.
        m_markAStamp = 0;
        EndMarkAEffect();
    }
}
