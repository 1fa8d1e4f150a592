// The bubble team mode's field: every bubble of the four columns falls to its resting place,
// is drawn by its state (plain, shot, bomb, bursting), and a landed shot bursts with its sound,
// its score banner and every matched bubble. Bursts that have run out are dropped.

#include <algorithm>

#include "2DControl/CtlSprite.h"
#include "2DControl/StripDrawers.h"
#include "note/NewNote.h"
#include "note/NoteSoundOutput.h"
#include "platform/LocalTime.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

// The drawing's view of the bubble flags (the matched and shot bits are the engine's).
constexpr uint32_t BUBBLE_BURSTING   = 0x8;
constexpr uint32_t BUBBLE_BOMB_SHOT  = 0x40;
// This bit outlives the landing: it is carried into the burst, where it picks the larger picture.
constexpr uint32_t BUBBLE_BIG        = 0x80;
constexpr uint32_t BUBBLE_SOUND2     = 0x100;
constexpr uint32_t BUBBLE_SOUND1     = 0x200;
// At 50 ms a picture this gives thirteen burst pictures, 0 to 12.
constexpr uint32_t BURST_LIFE_MS     = 650;
constexpr int32_t  BUBBLE_REST_Y     = 516;
constexpr int32_t  BUBBLE_ROW_STEP   = 57;
constexpr int32_t  BANNER_MAX        = 99999;

// Alpha grows with the height value and tops out at 80 percent of opaque: 0 gives 0, 300 gives 127
// and then 101, 600 and above give 204. Values above the field's top edge count as 0.
int32_t BubbleAlpha(int32_t v) {
    return std::clamp(v, 0, 600) * 255 / 600 * 80 / 100;
}

}  // namespace

// The value doubles, roughly, with each further bubble: 4 cleared in a chart of 400 notes gives (8
// - 1) * 10 * 5 = 350. The division comes first, so a chart under 40 notes gives 0. The capped
// shift and the 64-bit product keep large input from overflowing before the clamp.
int32_t CNewNote::BubbleBannerValue(int32_t cleared, int32_t notes) {
    if (cleared < 2) {
        return 0;
    }
    const int64_t value = ((int64_t{1} << std::min(cleared - 1, 30)) - 1) * (notes / 40) * 5;
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, BANNER_MAX));
}

// The order of the list matters: the drawing computes fixed positions in it, such as 25 pictures
// in a row for each plain colour, starting at 0.
void CNewNote::SetBubbleImages(std::vector<uint32_t> images, uint32_t back) {
    m_bubbleImages = std::move(images);
    m_bubbleBack   = back;
}

// This moves the bubbles as well as drawing them, so it has to run once a frame; a second call
// would make them fall twice as fast.
void CNewNote::DrawFallingBubbles() {
    if (m_fieldSprite == nullptr || g_pTextureMgr == nullptr) {
        return;
    }
    const uint32_t now = NowMs();
    // Unsigned subtraction stays right when the clock wraps. A long frame moves the animation on
    // by one picture only.
    if (now - m_bubbleFrameStamp >= 200) {
        m_bubbleFrameStamp = now;
        m_bubbleFrame      = (m_bubbleFrame + 1) % 25;
    }
    if (now - m_sparkleFrameStamp >= 100) {
        m_sparkleFrameStamp = now;
        m_sparkleFrame      = (m_sparkleFrame + 1) % 7;
    }
    const auto    d   = static_cast<int32_t>(m_time != nullptr ? m_time->GetFrameDelta() : 0);
    const int32_t X   = m_padPosition != 0 && m_room.noteDirection != 1 ? 243 : 0;
    const bool    up  = m_room.noteDirection == 0;
    // Turns a bubble's fall into a screen height, with v the distance its picture reaches above
    // that point. At rest at 516 with v 0, the result is 516 in direction 0 and 30 in the others,
    // where the column is mirrored.
    auto          Y   = [up](int32_t y, int32_t v) { return static_cast<float>(up ? y - v : 546 - y - v); };
    auto picture = [this](int32_t index) -> uint32_t {
        return index >= 0 && static_cast<size_t>(index) < m_bubbleImages.size()
                   ? m_bubbleImages[static_cast<size_t>(index)]
                   : 0;  // an index outside the list draws nothing
    };
    auto drawWhole = [this](uint32_t texture, float x, float y) {
        if (texture == 0) return;
        const DevRect rect{0, 0, static_cast<int32_t>(g_pTextureMgr->GetImageWidth(texture)),
                           static_cast<int32_t>(g_pTextureMgr->GetImageHeight(texture))};
        m_fieldSprite->DrawQuad(x, y, texture, &rect, 0xFFFFFFFFu);
    };
    const DevRect back{0, 0,
                       m_bubbleBack ? static_cast<int32_t>(g_pTextureMgr->GetImageWidth(m_bubbleBack)) : 0,
                       m_bubbleBack ? static_cast<int32_t>(g_pTextureMgr->GetImageHeight(m_bubbleBack)) : 0};
    const auto a = static_cast<int32_t>(m_noteFrame);
    const auto f = static_cast<int32_t>(m_bubbleFrame);
    const auto s = static_cast<int32_t>(m_sparkleFrame);

    for (int32_t c = 0; c < NOTE_BUBBLE_COLUMNS; ++c) {
        auto&         list = m_bubbleShots[static_cast<size_t>(c)];
        const int32_t x0   = 69 * c + X;
        int32_t       i    = 0;
        // Two counters on purpose: at is the place in the list, i the row. After an erase i still
        // goes up, so the bubbles above keep their rows for this frame and begin to fall into the
        // gap on the next.
        for (size_t at = 0; at < list.size(); ++i) {
            SBubble&      b   = *list[at];
            const int32_t cap = BUBBLE_REST_Y - BUBBLE_ROW_STEP * i;
            // Rows rest 57 apart, so the third bubble stops at 402. The minimum makes a landed
            // bubble equal its cap exactly, which the landing test below depends on.
            b.y               = std::min(b.y + d, cap);
            // Run-out bursts leave before anything is drawn, which keeps the burst picture number
            // at 12 or less. The column holds plain pointers, so the erase frees nothing.
            if ((b.flags & BUBBLE_BURSTING) != 0 && now - b.burstStart >= BURST_LIFE_MS) {
                list.erase(list.begin() + static_cast<ptrdiff_t>(at));
                continue;
            }
            const bool colourDrawn = b.colour >= 1 && b.colour <= 4;
            if ((b.flags & (BUBBLE_BOMB_SHOT | BUBBLE_SHOT)) != 0) {
                const bool bomb = (b.flags & BUBBLE_BOMB_SHOT) != 0;
                // A colour outside 1 to 4 shows no picture, yet the shot still falls, lands and
                // sets off its matches.
                if (colourDrawn) {
                    drawWhole(picture(bomb ? 100 + a : 84 + 4 * b.colour + a),
                              static_cast<float>(x0 - 1), Y(b.y, 13));
                    drawWhole(picture(bomb ? 195 + s : 188 + s), static_cast<float>(x0 - 15),
                              Y(b.y, 37));
                }
                if (b.y == cap) {
                    if (m_sound != nullptr) {
                        // One sound at most per landing: the big one wins over the second, the
                        // second over the first.
                        if ((b.flags & BUBBLE_BIG) != 0) m_sound->PlayEffect(266);
                        else if ((b.flags & BUBBLE_SOUND2) != 0) m_sound->PlayEffect(265);
                        else if ((b.flags & BUBBLE_SOUND1) != 0) m_sound->PlayEffect(264);
                    }
                    // Replacing the flags clears the shot bits, so a landing is handled once. The
                    // shot's own picture was drawn above, so its burst shows from the next frame.
                    b.flags      = BUBBLE_BURSTING | (b.flags & BUBBLE_BIG);
                    b.burstStart = now;
                    if (b.cleared >= 2) {
                        // Banner 0 is for 2 or 3 cleared, 1 for 4 or 5, and 2 for 6 or more.
                        const int32_t banner = b.cleared <= 3 ? 0 : b.cleared <= 5 ? 1 : 2;
                        m_effectLayer.StartNumberBanner(
                            banner, 30, BubbleBannerValue(b.cleared, GetAssignedNotes()));
                    }
                    // Matched bubbles burst together with the shot, in all columns and whether or
                    // not they have come to rest. Clearing the matched bit keeps a later landing
                    // from starting their burst again.
                    for (auto& column : m_bubbleShots) {
                        for (SBubble* other : column) {
                            if ((other->flags & BUBBLE_MATCHED) != 0) {
                                other->flags      = BUBBLE_BURSTING | (other->flags & BUBBLE_BIG);
                                other->burstStart = now;
                            }
                        }
                    }
                }
            } else if ((b.flags & BUBBLE_BURSTING) != 0) {
                const auto burst = static_cast<int32_t>((now - b.burstStart) / 50);
                if (colourDrawn) {
                    if ((b.flags & BUBBLE_BIG) != 0) {
                        drawWhole(picture(146 + burst), static_cast<float>(x0 - 79), Y(b.y, 101));
                    } else {
                        drawWhole(picture(90 + 14 * b.colour + burst), static_cast<float>(x0 - 15),
                                  Y(b.y, 37));
                    }
                }
            } else {
                // The backdrop fades in on the way down, with its lower edge, 54 pixels on, always
                // at least as opaque: at y 0 the edges have alpha 0 and 17, at y 516 they have 175
                // and 193.
                const uint32_t top    = static_cast<uint32_t>(BubbleAlpha(b.y)) << 24 | 0x00FFFFFFu;
                const uint32_t bottom = static_cast<uint32_t>(BubbleAlpha(b.y + 54)) << 24 | 0x00FFFFFFu;
                const uint32_t colours[4] = {top, top, bottom, bottom};
                if (m_bubbleBack != 0) {
                    m_fieldSprite->DrawTextureRect(static_cast<float>(x0 + 22), Y(b.y, 0),
                                                   m_bubbleBack, &back, colours);
                }
                if (b.colour >= 1 && b.colour <= 3) {
                    // Colour 2 at frame 3 takes picture 28; once the over flag is set, colours 1
                    // to 3 take the still pictures 75 to 77.
                    const uint32_t texture =
                        picture(m_bubbleOver != 0 ? 74 + b.colour : 25 * b.colour + f - 25);
                    if (texture != 0) {
                        m_fieldSprite->DrawQuad(static_cast<float>(x0 + 22), Y(b.y, 0), texture,
                                                &back, 0xFFFFFFFFu);
                    }
                }
            }
            ++at;
        }
    }
}

// Draws a second, small stack from the colour lists alone, with no falling or bursting. Places are
// worked out in full-size pixels and shrunk by the matrix.
void CNewNote::DrawBubbleStack() {
    if (m_fieldSprite == nullptr || g_pTextureMgr == nullptr) {
        return;
    }
    const uint8_t dir     = m_room.noteDirection;
    const float   columnX = m_padPosition != 0 ? 143.0f : 310.0f;
    const float   tx      = dir == 1 ? 100.0f : columnX;
    const float   ty      = dir == 0 ? 70.0f : 400.0f;
    // Scaling comes before the move, so tx and ty are real screen pixels: column 2 starts at 160,
    // shrinks to 48 and lands at 358 when tx is 310.
    const Matrix  m       = MatrixScaling(0.3f, 0.3f, 0.3f) * MatrixTranslation(tx, ty, 0);
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const uint32_t board    = m_boardTextures[BOARD_STANDARD_UP];
    if (board != 0) {
        const DevRect whole{0, 0, static_cast<int32_t>(g_pTextureMgr->GetImageWidth(board)),
                            static_cast<int32_t>(g_pTextureMgr->GetImageHeight(board))};
        DrawStrips(1, 0, 0, board, whole, white, &m);
    }
    for (size_t c = 0; c < m_bubbleColours.size(); ++c) {
        const std::vector<uint8_t>& colours = m_bubbleColours[c];
        for (size_t j = 0; j < colours.size(); ++j) {
            const int32_t k = colours[j];
            if (k < 1 || k > 3) {
                continue;  // an empty place; the bubbles above keep their heights
            }
            // The same picture layout and frame counter as the falling bubbles, so both stacks
            // animate in step.
            const int32_t index = m_partnerOver != 0 ? 74 + k
                                                     : 25 * k + static_cast<int32_t>(m_bubbleFrame) - 25;
            if (index < 0 || static_cast<size_t>(index) >= m_bubbleImages.size()) {
                continue;
            }
            const uint32_t picture = m_bubbleImages[static_cast<size_t>(index)];
            const DevRect  rect{0, 0, static_cast<int32_t>(g_pTextureMgr->GetImageWidth(picture)),
                                static_cast<int32_t>(g_pTextureMgr->GetImageHeight(picture))};
            DrawStrips(1, static_cast<float>(69 * static_cast<int32_t>(c) + 22),
                       static_cast<float>(516 - 57 * static_cast<int32_t>(j)), picture, rect, white, &m);
        }
    }
    // The font is fetched on the first draw that finds a font manager and then kept; while it is
    // 0, each draw tries again.
    if (m_captionFont == 0 && g_pFontMgr != nullptr) {
        m_captionFont = g_pFontMgr->GetFont("SimSun", 0, 12, 700, 0);
    }
    // The caption box is 90 by 20 and ends exactly where the small board begins, so these numbers
    // have to move together with tx and ty above.
    DevRect caption;
    if (dir == 1) {
        caption = {100, 380, 190, 400};
    } else {
        const int32_t left = m_padPosition != 0 ? 143 : 310;
        caption = {left, dir == 0 ? 50 : 380, left + 90, dir == 0 ? 70 : 400};
    }
    // The sprite is shared with the field's other drawing, so its text style and outline are put
    // back after the caption.
    const int32_t savedStyle   = m_fieldSprite->m_textStyle;
    const uint32_t savedOutline = m_fieldSprite->m_outlineColour;
    m_fieldSprite->m_textStyle     = 3;  // a shadow under the text
    m_fieldSprite->m_outlineColour = 0xFF000000u;
    m_fieldSprite->DrawText(m_captionFont, m_bubbleCaption.c_str(),
                            static_cast<int32_t>(m_bubbleCaption.size()), caption, 0x25, 0xFFFFFFFFu);
    m_fieldSprite->m_textStyle     = savedStyle;
    m_fieldSprite->m_outlineColour = savedOutline;
}
