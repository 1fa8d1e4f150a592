// How one note picture reaches the screen: the field's direction (upward pictures are mirrored,
// tilted ones fade in at the far end), the drum field turned a quarter turn, the grey of notes
// that can no longer be hit, the red-yellow blink, the item effects that bend, shake, scale,
// fade or hide notes, the visibility bands of the room and the key-music stretch. Every quad
// goes through the field sprite; nothing here keeps state but the flicker.

#include <cmath>
#include <cstdint>

#include "2DControl/CtlSprite.h"
#include "2DControl/StripDrawers.h"
#include "note/NewNote.h"
#include "platform/LocalTime.h"
#include "system/TextureMgr.h"

namespace {

// Marks a call without a reference height. The row code passes its own constant of the same value,
// so the numbers must change together.
constexpr int32_t  NO_REFERENCE_Y     = -10000;
constexpr uint32_t FLICKER_COLOURS[4] = {0xFFFFFFFFu, 0x82FFFFFFu, 0x00FFFFFFu, 0x82FFFFFFu};
// Height of the slices in which a visibility band is tested, and so how coarse its edges are.
constexpr int32_t  BAND_STRIP_ROWS    = 10;

enum NoteDirection : uint8_t { DIRECTION_UP = 0, DIRECTION_TILTED = 1, DIRECTION_DOWN = 2 };

// The matrices apply from left to right: the point goes to the origin, the operation acts there,
// and the last step moves it back. In another order the picture would turn or scale about the
// screen's corner.
Matrix AboutPoint(const Matrix& op, float cx, float cy) {
    return MatrixTranslation(-cx, -cy, 0) * op * MatrixTranslation(cx, cy, 0);
}

uint32_t WithAlpha(uint32_t colour, int32_t alpha) {
    return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24);
}

int32_t RectHeight(const DevRect& rect) {
    return rect.bottom - rect.top;
}

// A swing of 20 pixels to either side every 250 ms, starting at -10. DrawReceptor repeats the
// formula, so a change here has to be made there too.
float Sway(uint32_t e) {
    return 20.0f * std::sin(static_cast<float>(e) * 0.025132742f - 0.5235988f);
}

// Depends on the height and not on time, so a note bobs only as it travels. The wave repeats every
// 200 pixels.
float Wave(float y, float phase) {
    return 20.0f * std::sin((y - phase) * 0.03141593f);
}

// Dips to half size twice within seven seconds and then stays at 1. PulseScale gives the receptors
// the same course.
float ZoomScale(uint32_t e) {
    const float t = static_cast<float>(e);
    if (e < 1000) return 1.0f - t / 2000.0f;
    if (e < 2000) return 0.5f;
    if (e < 3000) return (t - 1000.0f) / 2000.0f;
    if (e < 4000) return 1.0f;
    if (e < 5000) return 1.0f - (t - 4000.0f) / 2000.0f;
    if (e < 6000) return 0.5f;
    if (e < 7000) return (t - 5000.0f) / 2000.0f;
    return 1.0f;
}

// Re-cuts a body picture so that its top follows `top` and its bottom `bottom`, the tiling
// anchored to the bottom. A body picture without height has nothing to tile: false.
bool RecutBody(DevRect& rect, uint32_t imageHeight, float top, float bottom) {
    if (imageHeight == 0) {
        return false;
    }
    const auto n      = static_cast<int32_t>(bottom - top);
    // With a picture 60 high, top 100 and bottom 230, n is 130 and the cut runs from 50 to 180.
    // The lower edge falls on a multiple of 60, so the pattern stays put at that end while the
    // length changes.
    const auto newTop = static_cast<int32_t>(imageHeight - static_cast<uint32_t>(n) % imageHeight);
    rect.bottom       = newTop + static_cast<int32_t>(bottom) - static_cast<int32_t>(top);
    rect.top          = newTop;
    return true;
}

}  // namespace

// Pictures after the last piece range, such as beat colours and marks, get no flag and are treated
// as taps by the item effects.
CNewNote::SPieceFlags CNewNote::PieceFlagsOfImage(int32_t index, uint8_t keyMode) {
    if (keyMode == 4) {
        // The drum ranges are not equal: taps 0..11, then eight each.
        return {index >= 12 && index < 20, index >= 20 && index < 28, index >= 28 && index < 36};
    }
    const int32_t range = keyMode == 5 || keyMode == 6 ? 24 : 16;
    return {index >= range && index < 2 * range, index >= 2 * range && index < 3 * range,
            index >= 3 * range && index < 4 * range};
}

// The picture of an image index; in the lean board's key mode the indexes past the current
// long-note image come from the lean board's list. Indexes outside a list draw nothing.
uint32_t CNewNote::NoteImageTexture(int32_t index, int32_t leanFrom) const {
    if (m_room.boardStyle == 4 && m_room.keyMode == 7 && index >= leanFrom &&
        index != m_currentLongImage) {
        // Counts from the picture just after m_currentLongImage: with that at 20, index 23 takes
        // entry 2. The wider type keeps the subtraction from overflowing, and lower indexes turn
        // negative and draw nothing.
        const int64_t at = static_cast<int64_t>(index) - m_currentLongImage - 1;
        return at >= 0 && at < static_cast<int64_t>(m_leanImages.size())
                   ? m_leanImages[static_cast<size_t>(at)]
                   : 0;
    }
    return index >= 0 && static_cast<size_t>(index) < m_noteImages.size()
               ? m_noteImages[static_cast<size_t>(index)]
               : 0;
}

// INT32_MIN lets the lean list apply to all indexes. DrawLongNotePart passes 16 instead, which
// keeps pictures 0 to 15 in the normal list.
void CNewNote::DrawNoteImage(int32_t index, int32_t x, int32_t y, DevRect* rect, int32_t active,
                             uint32_t colour, int32_t referenceY) {
    DrawNoteSprite(static_cast<float>(x), static_cast<float>(y), NoteImageTexture(index, INT32_MIN),
                   rect, PieceFlagsOfImage(index, m_room.keyMode), referenceY, active, colour);
}

void CNewNote::DrawLongNotePart(int32_t index, int32_t x, int32_t y, DevRect* rect,
                                int32_t active, int32_t referenceY) {
    DrawNoteSprite(static_cast<float>(x), static_cast<float>(y), NoteImageTexture(index, 16), rect,
                   PieceFlagsOfImage(index, m_room.keyMode), referenceY, active, 0xFFFFFFFFu);
}

// DrawNoteRows switches the flicker off again after enough steps; calling this while it runs
// starts the count anew.
void CNewNote::StartFlicker() {
    m_flickerOn    = 1;
    m_flickerStep  = 0;
    m_flickerSteps = 0;
    m_flickerStamp = NowMs();
}

void CNewNote::DrawFlickerNote(int32_t index, int32_t x, int32_t y, DevRect* rect) {
    // Drawn before the step is advanced, so in the frame where the time runs out this note still
    // has the old colour and the later ones already have the next.
    DrawNoteImage(index, x, y, rect, 1, FLICKER_COLOURS[m_flickerStep & 3], NO_REFERENCE_Y);
    const uint32_t now = NowMs();
    // The stamp is shared by the notes of a frame, so however many are drawn, the flicker moves on
    // at most once in 200 ms.
    if (now - m_flickerStamp >= 200) {
        m_flickerStamp = now;
        // The step goes 0, 1, 2 and back to 0: full, about half and no opacity.
        m_flickerStep  = (m_flickerStep & 3) + 1;
        if (m_flickerStep == 3) {
            m_flickerStep = 0;
        }
        ++m_flickerSteps;
    }
}

// The stages depend on their order: the mirroring comes first, so that everything after it works
// with real screen heights, and the colour is settled before it is spread over the corners. The
// caller's rectangle may be changed, because some effects cut body pictures anew.
void CNewNote::DrawNoteSprite(float x, float y, uint32_t texture, DevRect* rect,
                              const SPieceFlags& flags, int32_t referenceY, int32_t active,
                              uint32_t colour) {
    if (m_fieldSprite == nullptr || texture == 0 || g_pTextureMgr == nullptr) {
        return;
    }
    DevRect whole{0, 0, static_cast<int32_t>(g_pTextureMgr->GetImageWidth(texture)),
                  static_cast<int32_t>(g_pTextureMgr->GetImageHeight(texture))};
    if (rect == nullptr) {
        rect = &whole;
    }
    const float padX   = m_padPosition != 0 ? 243.0f : 0.0f;
    // Divides by the lane width of 69. The 1.5 makes up for the lanes starting at -1: x = 68 gives
    // 69.5 / 69 and so column 1, where it would otherwise fall into column 0.
    const auto  column = static_cast<int32_t>((x - padX + 1.5f) * 0.014492754f);

    if (m_room.noteDirection == DIRECTION_UP) {
        // Mirrors the lower edge, not the top, hence the height. On a 600-pixel screen a 27-pixel
        // picture at 500 moves to 73. referenceY is left unmirrored, and effect 11 converts it
        // itself.
        y = static_cast<float>(m_screenHeight) - y - static_cast<float>(RectHeight(*rect));
    }
    if (m_blink != 0) {
        // Green goes up from 0 to 255 and down again in 1020 ms while blue is taken out: 700 ms
        // gives 350, then 160, and turns white into 0xFFFFA000.
        int32_t b = static_cast<int32_t>(NowMs() % 1020) / 2;
        if (b > 255) {
            b = 510 - b;
        }
        colour &= 0xFFFF0000u | (static_cast<uint32_t>(b) << 8);
    }
    // Returns before the grey, the fade, the item effects and the bands, so none of these reach
    // the drum field.
    if (m_room.keyMode == 4) {
        // The drum field runs across the screen: (x, y) lands at (y - 20, 500 - x).
        const uint32_t colours[4] = {colour, colour, colour, colour};
        const Matrix   turn = MatrixRotationZ(-1.5707964f) * MatrixTranslation(-20, 500, 0);
        m_fieldSprite->DrawTextureRectTransformed(x, y, texture, rect, colours, &turn);
        return;
    }
    if (active == 0) {
        // Replaces the colour whole, so a missed note shows neither the blink nor a transparent
        // flicker step.
        colour = 0xFF808080u;
    }
    if (m_room.noteDirection != DIRECTION_TILTED) {
        const uint32_t colours[4] = {colour, colour, colour, colour};
        DrawSpriteEffects(x, y, texture, rect, flags, referenceY, column, colours, colour);
        return;
    }

    // Tilted: the far end fades in over the first 200 pixels. A visibility band shows the
    // whole picture once instead, without the fade.
    const bool effectInForce =
        m_itemEffect != 0 && (m_itemEffectStart != 0 || m_itemEffect == 7 || m_itemEffect == 11);
    if ((m_laneOption >> 16) != 0 && !effectInForce) {
        DrawVisibilityBand(x, y, texture, *rect, colour, nullptr);
        return;
    }
    const auto top    = static_cast<int32_t>(y);
    const auto bottom = static_cast<int32_t>(y + static_cast<float>(RectHeight(*rect)));
    if (bottom < 0) {
        return;
    }
    if (top >= 200) {
        const uint32_t colours[4] = {colour, colour, colour, colour};
        DrawSpriteEffects(x, y, texture, rect, flags, referenceY, column, colours, colour);
        return;
    }
    // Opacity in proportion to the height: 100 gives 127, and 200 would give 255.
    const int32_t topAlpha = y < 0 ? 0 : top * 255 / 200;
    DevRect       upper    = *rect;
    const float   upperY   = y < 0 ? 0.0f : y;
    if (y < 0) {
        // Cuts off the rows above the screen. At y = -30 the picture starts 30 rows further down
        // and is drawn at 0, so the fade begins at the screen's edge.
        upper.top = rect->top - top;
    }
    if (bottom >= 200) {
        // Splits the picture at height 200, because corner colours can only blend evenly from top
        // to bottom. A picture from 150 to 230 gives an upper part of 50 rows, fading in from 191,
        // and a lower part of 30 rows in full colour. Each has its own rectangle, since an effect
        // may change the one it is given.
        upper.bottom              = rect->top - top + 200;
        const uint32_t fadeIn[4]  = {WithAlpha(colour, topAlpha), WithAlpha(colour, topAlpha),
                                     colour, colour};
        const uint32_t full[4]    = {colour, colour, colour, colour};
        DevRect        lower      = *rect;
        lower.top                 = rect->top - top + 200;
        DrawSpriteEffects(x, upperY, texture, &upper, flags, referenceY, column, fadeIn, colour);
        DrawSpriteEffects(x, 200.0f, texture, &lower, flags, referenceY, column, full, colour);
        return;
    }
    const int32_t  bottomAlpha = bottom * 255 / 200;
    const uint32_t faded[4]    = {WithAlpha(colour, topAlpha), WithAlpha(colour, topAlpha),
                                  WithAlpha(colour, bottomAlpha), WithAlpha(colour, bottomAlpha)};
    DrawSpriteEffects(x, upperY, texture, &upper, flags, referenceY, column, faded, colour);
}

void CNewNote::DrawTransformed(float x, float y, uint32_t texture, const DevRect& rect,
                               const uint32_t colours[4], const Matrix& matrix) {
    m_fieldSprite->DrawTextureRectTransformed(x, y, texture, &rect, colours, &matrix);
}

void CNewNote::DrawPlain(float x, float y, uint32_t texture, const DevRect& rect,
                         const SPieceFlags& flags, const uint32_t colours[4], uint32_t colour) {
    if (IsLeanBoard()) {
        // On target the piece leans with the board; off target it is half size (a body keeps
        // its length).
        const bool onTarget = m_leanOnTargetDraw != 0;
        // Read and cleared at once, so that it counts for one picture; the next needs its own call
        // to LeanNoteX.
        m_leanOnTargetDraw  = 0;
        Matrix     zoom     = MatrixIdentity();
        if (onTarget && m_leanActive != 0 && m_wobbleStep == 1) {
            const auto at = static_cast<int32_t>(x);
            // Moves the two left lanes right and the two right lanes left while the board is
            // tilted. The test is for the exact lane places, so a note that has been shifted
            // sideways is left where it is.
            x += at == -1 || at == 68 ? 60.0f : at == 137 || at == 206 ? -40.0f : 0.0f;
            zoom = MatrixScaling(1 + m_tilt, 1 + m_tilt, 1);
        } else if (!onTarget) {
            zoom = MatrixScaling(0.5f, flags.body ? 1.0f : 0.5f, 1);
        }
        if (!onTarget || (m_leanActive != 0 && m_wobbleStep == 1)) {
            const float cx = x + static_cast<float>(rect.right - rect.left) / 2;
            const float cy = y + static_cast<float>(rect.bottom - rect.top) / 2;
            DrawTransformed(x, y, texture, rect, colours,
                            MatrixTranslation(-cx, -cy, 0) * zoom * MatrixTranslation(cx, cy, 0));
            return;
        }
    }
    // The fade gives both upper corners one colour and both lower corners another, so corners 0
    // and 2 are enough to tell whether the picture is in a single colour.
    if (colours[0] == colour && colours[2] == colour) {
        m_fieldSprite->DrawQuad(x, y, texture, &rect, colour);
    } else {
        m_fieldSprite->DrawTextureRect(x, y, texture, &rect, colours);
    }
}

// Returns true even if nothing was visible, since a picture outside the band counts as dealt with.
// The single colour it draws with leaves out the fade of the tilted board.
bool CNewNote::DrawVisibilityBand(float x, float y, uint32_t texture, const DevRect& rect,
                                  uint32_t colour, const Matrix* stretch) {
    const uint32_t band = m_laneOption >> 16;
    // Screen heights from and to, by direction and then by band.
    static constexpr int32_t bands[3][3][2] = {
        {{250, 600}, {0, 300}, {200, 450}},   // upward
        {{0, 425}, {275, 600}, {225, 425}},   // tilted
        {{0, 350}, {250, -1}, {150, 350}},    // downward; -1: the judgement line
    };
    int which = 0;
    switch (band) {
        case 0x0001: which = 0; break;
        case 0x0010: which = 1; break;
        case 0x0100: which = 2; break;
        default: return true;  // an unknown band hides the picture
    }
    const int direction = m_room.noteDirection <= DIRECTION_DOWN ? m_room.noteDirection : 0;
    const int32_t low   = bands[direction][which][0];
    int32_t       high  = bands[direction][which][1];
    if (high < 0) {
        high = m_judgementLineY;
    }
    const uint32_t colours[4] = {colour, colour, colour, colour};
    const Matrix   identity   = MatrixIdentity();
    for (int32_t row = rect.top; row < rect.bottom; row += BAND_STRIP_ROWS) {
        const float stripY = y + static_cast<float>(row - rect.top);
        // A slice is kept or dropped whole by its upper edge: with an end of 300, one starting at
        // 295 is still drawn down to 305.
        if (stripY < static_cast<float>(low) || stripY >= static_cast<float>(high)) {
            continue;
        }
        DevRect strip = rect;
        strip.top     = row;
        // The last slice ends with the picture; without this it would take in rows below the cut.
        strip.bottom  = row + BAND_STRIP_ROWS < rect.bottom ? row + BAND_STRIP_ROWS : rect.bottom;
        m_fieldSprite->DrawTextureRectTransformed(x, stripY, texture, &strip, colours,
                                                  stretch ? stretch : &identity);
    }
    return true;
}

void CNewNote::DrawSpriteEffects(float x, float y, uint32_t texture, DevRect* rect,
                                 const SPieceFlags& flags, int32_t referenceY, int32_t column,
                                 const uint32_t colours[4], uint32_t colour) {
    const bool down = m_room.noteDirection == DIRECTION_DOWN;
    // Upward and tilted boards pass true and so ask for all kinds at once. The downward board
    // passes false and gets only the early kinds here, and asks for the late ones after the band.
    if (DrawItemEffect(x, y, texture, rect, flags, referenceY, column, colours, colour, !down)) {
        return;
    }
    const float  h = static_cast<float>(g_pTextureMgr->GetImageHeight(texture));
    Matrix       stretch;
    const Matrix* s = nullptr;
    if (m_keyMusicExtra != 0) {
        // Stretches the height about the middle of the picture, so it grows evenly both ways and
        // keeps its place. The 300 has no effect, as the width isn't scaled.
        stretch = MatrixTranslation(-300, -(y + h / 2), 0) *
                  MatrixScaling(1, static_cast<float>(g_keyMusicStretch), 1) *
                  MatrixTranslation(300, y + h / 2, 0);
        s = &stretch;
    }
    const bool banded = (m_laneOption >> 16) != 0;
    if (down) {
        if (m_itemEffect != 11 && banded) {
            DrawVisibilityBand(x, y, texture, *rect, colour, s);
            return;
        }
        if (DrawItemEffect(x, y, texture, rect, flags, referenceY, column, colours, colour, true)) {
            return;
        }
        if (s != nullptr) {
            DrawTransformed(x, y, texture, *rect, colours, *s);
            return;
        }
        DrawPlain(x, y, texture, *rect, flags, colours, colour);
        return;
    }
    if (banded) {
        DrawVisibilityBand(x, y, texture, *rect, colour, s);
        return;
    }
    DrawPlain(x, y, texture, *rect, flags, colours, colour);
}

// One item effect's drawing; false when none applies to the picture. The downward chain asks
// first for the kinds up to 11 and, after the visibility band, for the kinds from 101.
bool CNewNote::DrawItemEffect(float x, float y, uint32_t texture, DevRect* rect,
                              const SPieceFlags& flags, int32_t referenceY, int32_t column,
                              const uint32_t colours[4], uint32_t colour, bool lateKinds) {
    const int32_t kind = m_itemEffect;
    // False tells the caller to go on and draw the picture itself. Kinds 7 and 11 need no start
    // time because they depend on the height alone and never use the elapsed time.
    if (kind == 0 || (m_itemEffectStart == 0 && kind != 7 && kind != 11)) {
        return false;
    }
    const bool downChain = m_room.noteDirection == DIRECTION_DOWN;
    if (kind > 100 && !lateKinds) {
        return false;
    }
    if (kind <= 100 && downChain && lateKinds) {
        return false;  // the early kinds were asked before the band
    }
    const bool     piece = flags.body || flags.head || flags.tail;
    const uint32_t e     = NowMs() - m_itemEffectStart;
    const float    w     = static_cast<float>(g_pTextureMgr->GetImageWidth(texture));
    const auto     hImg  = g_pTextureMgr->GetImageHeight(texture);
    const float    h     = static_cast<float>(hImg);
    const float    cx = x + w / 2, cy = y + h / 2;
    // Height of the cut, not of the picture: for a tiled body it can be several times hImg, so the
    // lower end has to be worked out from this value.
    const float    srcH  = static_cast<float>(RectHeight(*rect));

    switch (kind) {
        case 2: {
            if (piece) return false;
            // One full turn per second, folded into a swing between -45 and 45 degrees so the note
            // never stands on its head. At 250 ms the quarter turn becomes 0, and at 375 ms it has
            // reached -45.
            float a = static_cast<float>(e % 1000) * 0.0062831854f;
            if (a >= 0.7853982f && a < 2.3561945f) {
                a = 1.5707964f - a;
            } else if (a >= 2.3561945f && a < 3.926991f) {
                a = a - 3.1415927f;
            } else if (a >= 3.926991f && a < 5.4977875f) {
                a = 4.712389f - a;
            }
            DrawTransformed(x, y, texture, *rect, colours, AboutPoint(MatrixRotationZ(a), cx, cy));
            return true;
        }
        case 3:
        case 101:
            // The extra 10 cancels the -10 at which Sway begins, so on the left pad the notes
            // start from their lane, as the receptors do.
            DrawTransformed(x, y, texture, *rect, colours,
                            MatrixTranslation(Sway(e) + (m_padPosition == 0 ? 10.0f : 0.0f), 0, 0));
            return true;
        case 107: {
            const float d = Sway(e);
            DrawTransformed(x, y, texture, *rect, colours, MatrixTranslation(d, d, 0));
            return true;
        }
        case 4:
        case 102: {
            // Grows from nothing to full size and back once a second; kind 4 has the wave without
            // the scaling.
            const float s    = kind == 102 ? std::sin(static_cast<float>(e % 1000) * 0.0031415927f)
                                           : 1.0f;
            if (!flags.body) {
                const Matrix scale = kind == 102 ? AboutPoint(MatrixScaling(s, s, s), cx, cy)
                                                 : MatrixIdentity();
                DrawTransformed(x, y, texture, *rect, colours,
                                scale * MatrixTranslation(0, Wave(y, 27), 0));
                return true;
            }
            // Uses 67 where the other pieces use 27 because DrawNoteRows puts the body 40 pixels
            // below the tail. Both then stand at the same point of the wave, and the body's upper
            // end moves with the tail.
            const float top    = y + Wave(y, 67);
            // The lower end gets its own point on the wave, so it follows the head. The two ends
            // move by different amounts, and the body has to be cut again to the new length.
            const float m      = y + srcH - 67;
            const float bottom = m + 20.0f * std::sin(m * 0.03141593f) + 67;
            if (!RecutBody(*rect, hImg, top, bottom)) {
                // Still true: there is nothing to tile, and false would make the caller draw the
                // body after all.
                return true;
            }
            // Only the width is scaled, so the body keeps the length that joins head and tail.
            const Matrix scale = kind == 102 ? AboutPoint(MatrixScaling(s, 1, 1), cx, cy)
                                             : MatrixIdentity();
            DrawTransformed(x, y, texture, *rect, colours,
                            scale * MatrixTranslation(0, top - y, 0));
            return true;
        }
        case 5: {
            // Opacity rises and falls once a second: 500 ms gives 255, and 750 ms gives 382,
            // turned back to 128.
            int32_t a = static_cast<int32_t>(e % 1000) * 510 / 1000;
            if (a > 255) {
                a = 510 - a;
            }
            m_fieldSprite->DrawQuad(x, y, texture, rect,
                                    colour & ((static_cast<uint32_t>(a) << 24) | 0x00FFFFFFu));
            return true;
        }
        case 7:
            if (flags.body) {
                // A body is bent in strips along its length, while the other pieces move sideways
                // as a whole. The 67 against 27 is again the distance between body and tail.
                DrawStripsWave(0, x, y, texture, *rect, colour, 30, -67, 200);
            } else {
                DrawTransformed(x, y, texture, *rect, colours,
                                MatrixTranslation(30.0f * std::sin((y - 27) * 0.015707964f), 0, 0));
            }
            return true;
        case 8:
            DrawFadeStrips(0, x, y, texture, *rect, colour, 300, 200);
            return true;
        case 9:
            DrawFadeStrips(0, x, y, texture, *rect, colour, 300, 400);
            return true;
        case 10:
        case 104: {
            static constexpr float speeds[4]  = {0.5f, 0.0f, 0.3f, 1.0f};
            const int   c = column >= 0 && column < 3 ? column : 3;
            if (!flags.body) {
                // Below height 100 each column gains extra distance: at y = 300 the first column
                // moves 100 pixels further, the second none, the third 60 and the fourth 200.
                const float move = y > 100 ? (y - 100) * speeds[c] : 0.0f;
                DrawTransformed(x, y, texture, *rect, colours, MatrixTranslation(0, move, 0));
                return true;
            }
            const float move   = y > 140 ? (y - 140) * speeds[c] : 0.0f;
            const float m      = y + srcH - 139;
            const float f      = column == 0 ? 1.5f : column == 2 ? 1.3f : column == 3 ? 2.0f : 1.0f;
            // The lower end runs ahead at the column's own rate, so the body grows longer. In
            // column 0, a body at 240 with 200 rows gets its top at 290 and its bottom at 590.5,
            // which makes 300 rows.
            const float bottom = m > 0 ? m * f + 139 : m + 139;
            if (!RecutBody(*rect, hImg, y + move, bottom)) {
                return true;
            }
            DrawTransformed(x, y, texture, *rect, colours, MatrixTranslation(0, move, 0));
            return true;
        }
        case 11: {
            // Above 27 the shift would turn negative and push the note to the right, so it is
            // drawn as if there were no effect.
            if (m_room.noteDirection == DIRECTION_UP && y < 27 && !flags.body && !flags.tail) {
                return false;
            }
            // Columns past the fourth keep squeezing at the fourth's rate of offset.
            const auto  c      = static_cast<float>(column < 0 ? 0 : column);
            const float offset = column <= 0 ? 0.0f : column == 1 ? 10.0f : column == 2 ? 13.0f
                                                                                        : 15.0f;
            float v = 0;
            if (column > 0) {
                if (m_room.noteDirection == DIRECTION_UP) {
                    if (flags.tail) {
                        // The tail is shifted by the distance of its head, and a body by that of
                        // its end on the head's side. The long note then moves to the left as one
                        // piece instead of slanting; without a reference the tail stays in its
                        // lane.
                        const float d = 520.0f - static_cast<float>(referenceY) - 27;
                        v = referenceY != NO_REFERENCE_Y && d > 0 ? d * c / 7 : 0;
                    } else if (flags.body) {
                        const float d = y - 106;
                        v = d > 0 ? d * c / 7 : 0;
                    } else {
                        v = (y - 27) * c / 7;
                    }
                } else {
                    // Distance of the lower edge from height 600. Columns draw together to the
                    // left the further away they are: a 27-pixel tap at 293 has 280 left and moves
                    // 120 pixels in column 3.
                    const float d = 600.0f - y - srcH;
                    if (flags.tail) {
                        const float r = 520.0f - static_cast<float>(referenceY) - 27;
                        if (referenceY != NO_REFERENCE_Y && r > 0) {
                            const float t = (600.0f - srcH - r) * c / 7 - offset;
                            v = t > 0 ? t : 0;
                        }
                    } else if (flags.body) {
                        const float t = d * c / 7 - offset;
                        v = t > 0 ? t : 0;
                    } else {
                        v = d * c / 7;
                    }
                }
            }
            DrawTransformed(x, y, texture, *rect, colours, MatrixTranslation(-v, 0, 0));
            return true;
        }
        case 105: {
            const float s = ZoomScale(e);
            DrawTransformed(x, y, texture, *rect, colours,
                            AboutPoint(MatrixScaling(s, s, s), cx, 300));
            return true;
        }
        case 106: {
            // Long-note pieces are left to the normal drawing, since squeezing each about its own
            // middle would pull them apart.
            if (piece) return false;
            const float s = std::sin(static_cast<float>(e % 1000) * 0.0031415927f);
            DrawTransformed(x, y, texture, *rect, colours, AboutPoint(MatrixScaling(1, s, 1), cx, cy));
            return true;
        }
        default:
            return false;
    }
}
