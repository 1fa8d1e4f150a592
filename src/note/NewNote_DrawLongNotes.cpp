// Long notes on screen. The note rows put a record in the list when a long note's start comes
// into view; from then on it is drawn here each frame as a body tiled between a head and a tail
// cap, and dropped once it has ended or scrolled off the bottom.

#include <bit>
#include <cmath>

#include "note/NewNote.h"
#include "system/TextureMgr.h"

namespace {

// Passed to DrawLongNotePart for a part that has no reference height. It lies far off the screen,
// so it cannot be taken for a real one.
constexpr int32_t LONG_NO_REFERENCE = -10000;
constexpr int32_t KEY_MUSIC_LIFT    = 11;

// An extra of -1 means the key mode has no such picture, and DrawLongNotes tests for that before
// drawing it.
struct SLongNoteImages {
    int32_t body = 0, head = 0, tail = 0, extra = -1;
};

SLongNoteImages LongNoteImages(uint8_t keyMode, int32_t frame, int32_t lane, int32_t drumKind) {
    // Each lane owns four consecutive images, one for each animation frame. In the default layout
    // frame 2 of lane 3 gives body 2 + 12 + 16 = 30, head 46 and tail 62. Mode 4 groups its images
    // by drum kind and ignores the lane.
    const int32_t f = frame, l = 4 * lane;
    switch (keyMode) {
        case 4: return {f + 4 * drumKind + 20, f + 4 * drumKind + 12, f + 4 * drumKind + 28};
        case 5: return {f + l + 24, f + l, f + l + 72};
        case 6: return {f + l + 28, f + l, f + l + 84, f + l + 340};
        default: return {f + l + 16, f + l + 32, f + l + 48};
    }
}

}  // namespace

// An index without an image, or a missing texture manager, leaves the rectangle empty, which
// callers see as a zero height. The return value is the same for every index; it is the lift used
// for the extra picture.
int32_t CNewNote::GetNoteImageRect(int32_t index, DevRect& rect) const {
    rect = {};
    if (index >= 0 && static_cast<size_t>(index) < m_noteImages.size() && g_pTextureMgr) {
        const uint32_t handle = m_noteImages[static_cast<size_t>(index)];
        rect.right  = static_cast<int32_t>(g_pTextureMgr->GetImageWidth(handle));
        rect.bottom = static_cast<int32_t>(g_pTextureMgr->GetImageHeight(handle));
    }
    return KEY_MUSIC_LIFT;
}

// Walks the lane's events from the given tick until a long note ends. The offset is the distance
// in ticks from that tick to the start event, and the length runs from the start event to the end
// event. A measure out of range, or a note with no end up to the last measure, gives an empty
// span.
CNewNote::SLongNoteSpan CNewNote::GetLongNoteSpan(int32_t measure, int32_t channel, int32_t tick,
                                                  uint32_t startEvent) const {
    const int32_t last = GetMeasureCount();
    if (measure < 0 || measure > last) {
        return {};
    }
    int32_t offset = 0, total = 0;
    bool    shortCrossed = false;
    for (int32_t m = measure; m <= last; ++m) {
        const CNotePackage* lengthPackage = GetPackage(m, 0);
        // The first event of channel 0 holds the bits of a float, the measure's length as a
        // fraction of a full one. Zero stands for no entry and switches the short-measure test
        // off.
        float x = lengthPackage != nullptr && lengthPackage->count > 0
                      ? std::bit_cast<float>(lengthPackage->events[0])
                      : 0.0f;
        int32_t             pos     = m == measure ? tick : 0;
        const CNotePackage* package = GetPackage(m, channel);
        // A package without events steps like a measure without a package.
        if (package == nullptr || package->count == 0) {
            total += NOTE_TICKS_PER_MEASURE - pos;
            continue;
        }
        const int32_t step = NOTE_TICKS_PER_MEASURE / package->count;
        // More events than ticks would make the step zero, and the modulo and division below would
        // then divide by zero.
        if (step <= 0) {
            total += NOTE_TICKS_PER_MEASURE - pos;
            continue;
        }
        // Moves back to the event at or before the tick and counts the ticks moved as negative.
        // With a step of 48, tick 100 goes back to 96 and total becomes -4, which ends up as the
        // offset when the start event stands there.
        if (m == measure) {
            total -= pos % step;
            pos -= pos % step;
        }
        while (pos < NOTE_TICKS_PER_MEASURE) {
            // A short measure ends at its fraction, so the ticks after it are not added to the
            // length. Having crossed one adds a single tick to the result.
            if (x != 0.0f && x * NOTE_TICKS_PER_MEASURE <= static_cast<float>(pos)) {
                shortCrossed = true;
                x            = 0.0f;
                break;
            }
            const uint32_t word = package->events[pos / step];
            const uint32_t kind = NoteEventKind(word);
            if (kind == NOTE_KIND_LONG_END) {
                return {offset, shortCrossed ? total + 1 : total};
            }
            if (kind == NOTE_KIND_LONG_START) {
                if (word != startEvent) {
                    break;
                }
                offset = total;
                total  = 0;
            }
            pos += step;
            total += step;
        }
    }
    return {};
}

// Works in pixels measured upwards from the judgement line, so later ticks have smaller y values.
// Each record gets its head, body and tail heights from its state and is then drawn or dropped.
int32_t CNewNote::DrawLongNotes() {
    const int32_t ppt = m_pixelsPerTick;
    if (ppt <= 0) {
        return 1;
    }
    const auto topTick =
        static_cast<int32_t>(std::ceil(m_position - 48.0f / static_cast<float>(ppt) - 0.5f));
    // Carries the part of the position that whole ticks lose, so the notes scroll by pixels. With
    // 2 pixels per tick and position 1000.25, topTick is 976 and offsetPx is -49 + 6 = -43; a note
    // starting at tick 1100 then has d = 248 - 43 = 205.
    const auto offsetPx = static_cast<int32_t>(std::ceil(
                              (static_cast<float>(topTick) - m_position) * static_cast<float>(ppt) -
                              0.5f)) +
                          6;
    const uint8_t keyMode = m_room.keyMode;
    const bool    up      = m_room.noteDirection == 0;
    const int32_t lineY   = m_judgementLineY;

    // The loop head does not advance i, because erasing moves the next record into the same place.
    // Every path must either erase or increment, and r must not be used after an erase.
    for (size_t i = 0; i < m_longNotes.size();) {
        SLongNoteRecord& r    = m_longNotes[i];
        const int32_t    lane = r.lane;
        if (lane < 0 || lane >= NOTE_LANES) {
            ++i;
            continue;
        }
        const int32_t startTick = r.measure * NOTE_TICKS_PER_MEASURE + r.startTick;
        const int32_t d         = (startTick - topTick) * ppt + offsetPx;
        const auto    span      = GetLongNoteSpan(r.measure, lane + 2, r.startTick, r.startEvent);
        const int32_t e         = (span.offset + span.length) * ppt;
        const auto    img = LongNoteImages(keyMode, m_noteFrame, lane, r.drumKind);

        DevRect tile;
        // The tile height is taken from image 16 + lane in all key modes, not from the body image
        // chosen above. If it is zero, the body is left out and only the caps are drawn.
        GetNoteImageRect(16 + lane, tile);
        const int32_t p = tile.bottom;
        int32_t       w = tile.right;
        if (m_room.subKind == 2) {
            w = lane == 3 ? 32 : (lane == 1 || lane == 5) ? 22 : 28;
        }
        DevRect headRect, tailRect;
        GetNoteImageRect(img.head, headRect);
        GetNoteImageRect(img.tail, tailRect);

        DevRect body{0, 0, w, 0};
        int32_t active    = 1;
        int32_t headRef   = LONG_NO_REFERENCE;
        bool    drawn     = true;
        switch (r.state) {
            case SLongNoteRecord::Coming:
            case SLongNoteRecord::ReleasedMissed:
            case SLongNoteRecord::Failed: {
                // tailY is still the value from the previous frame here. The tail is the top end
                // of the note, so once it is below the screen nothing of the note can be seen.
                if (r.tailY > m_screenHeight) {
                    m_longNotes.erase(m_longNotes.begin() + static_cast<ptrdiff_t>(i));
                    continue;
                }
                if (r.length == 0) {  // a record from the judgement has no length yet
                    r.length = span.length * ppt;
                }
                // This is the height of the note's end. With the line at 500, d = 205 and e = 192
                // it is 103, and a length of 192 puts the head at 295, which is 205 above the
                // line.
                const int32_t v = lineY - e - d;
                r.bodyY         = v + 40;
                r.headY         = v + r.length;
                r.tailY         = v;
                if (p > 0) {
                    // The rectangle is exactly as tall as the note and its bottom is a multiple of
                    // the tile height, so the pattern is fixed to the head and the cut tile is at
                    // the tail. For p = 64 and length 200 it runs from 56 to 256.
                    body.top    = p - r.length % p;
                    body.bottom = p + r.length - r.length % p;
                }
                active = r.state == SLongNoteRecord::Coming ? 1 : 0;
                break;
            }
            case SLongNoteRecord::Held: {
                // The head of a held note stays at the line and the length is worked out anew each
                // frame. As d falls with the scrolling the note shortens, and its tail comes down
                // to the head.
                if (up) {
                    r.length = m_screenHeight - lineY + e + d - 110;
                    r.headY  = lineY + 6;
                } else {
                    r.length = m_screenHeight - lineY + e + d - 104;
                    r.headY  = keyMode == 6 ? lineY - 1 : lineY + 12;
                }
                r.bodyY = r.headY - r.length + 40;
                r.tailY = r.headY - r.length;
                if (p > 0) {
                    body.top    = p - r.length % p - 1;
                    body.bottom = p + r.length - r.length % p + 1;
                }
                if (keyMode == 4 && r.drumFlag != 0 && r.tailY > m_screenHeight) {
                    m_longNotes.erase(m_longNotes.begin() + static_cast<ptrdiff_t>(i));
                    continue;
                }
                // A held note that has run out is not drawn, but its record stays until the state
                // changes.
                drawn   = r.length > 0;
                headRef = r.headY;
                break;
            }
            // Notes released in time vanish at once, while missed and failed ones scroll on, drawn
            // as inactive.
            case SLongNoteRecord::ReleasedWell:
            case SLongNoteRecord::ReleasedGood:
                m_longNotes.erase(m_longNotes.begin() + static_cast<ptrdiff_t>(i));
                continue;
            default:
                ++i;
                continue;
        }
        if (m_room.subKind == 2) {
            // This does not add up over the frames, because both states that reach this point have
            // just set bodyY afresh.
            r.bodyY -= 32;
        }
        // On target the lean board draws a held note only towards a board that exists.
        if (drawn && IsLeanBoard() && m_leanOnTarget != 0 &&
            (m_leanTarget < 0 || m_leanTarget > 2)) {
            drawn = false;
        }
        if (drawn) {
            const int32_t x = m_laneX[static_cast<size_t>(lane)];
            if (p > 0 && r.length > 0) {  // a body picture without height tiles nothing
                // The body is drawn before the caps, so they cover its two ends.
                DrawLongNotePart(img.body, LeanNoteX(lane, img.body, x), r.bodyY - 1, &body,
                                 active, LONG_NO_REFERENCE);
            }
            DrawLongNotePart(img.head, LeanNoteX(lane, img.head, x), r.headY, &headRect, active,
                             headRef);
            DrawLongNotePart(img.tail, LeanNoteX(lane, img.tail, x), r.tailY, &tailRect, active,
                             LONG_NO_REFERENCE);
            // The extra picture goes on the four corners of the note, raised by the lift. Clearing
            // the flag afterwards means only the first drawn note with such a picture gets it,
            // until the flag is set again.
            if (img.extra >= 0 && m_keyMusicExtra != 0) {
                DevRect extraRect;
                const int32_t lift = GetNoteImageRect(img.extra, extraRect);
                const int32_t ref  = r.state == SLongNoteRecord::Held ? -1 : LONG_NO_REFERENCE;
                const int32_t right = x + tailRect.right - 1;
                DrawLongNotePart(img.extra, x, r.tailY - lift, &extraRect, 1, ref);
                DrawLongNotePart(img.extra, right, r.tailY - lift, &extraRect, 1, ref);
                DrawLongNotePart(img.extra, x, r.headY - lift, &extraRect, 1, ref);
                DrawLongNotePart(img.extra, right, r.headY - lift, &extraRect, 1, ref);
                m_keyMusicExtra = 0;
            }
        }
        ++i;
    }
    return 1;
}
