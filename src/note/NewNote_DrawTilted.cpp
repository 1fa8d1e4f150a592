// The tilted field's board: two pictures scrolling against each other, each wrapped around at
// its row b and faded in over the 200 rows at the far (top) end of the field. The scroll moves
// in 30 ms steps at a pace of tempo x speed, so it does not depend on the frame rate.

#include <cmath>

#include "2DControl/CtlSprite.h"
#include "2DControl/StripDrawers.h"
#include "NewNote.h"
#include "platform/Clock.h"
#include "system/TextureMgr.h"

namespace {

constexpr uint32_t TILT_SCROLL_MS   = 30;
constexpr int32_t  TILT_FIELD_ROWS  = 600;
constexpr int32_t  TILT_FADE_ROWS   = 200;
constexpr float    TILT_SCROLL_RATE = 0.0125f;

uint32_t TiltWhite(uint32_t alpha) {
    return alpha << 24 | 0x00FFFFFFu;
}

DevRect PictureRect(uint32_t texture) {
    if (texture == 0 || g_pTextureMgr == nullptr) {
        return {};
    }
    return {0, 0, static_cast<int32_t>(g_pTextureMgr->GetImageWidth(texture)),
            static_cast<int32_t>(g_pTextureMgr->GetImageHeight(texture))};
}

}  // namespace

void CNewNote::ResetScrollRects() {
    const bool itemBattle = m_room.noteDirection == 1 && m_room.teamMode == 5;
    m_scrollA = PictureRect(m_boardTextures[itemBattle ? BOARD_ITEM_DOWN : BOARD_TILT_LAYER1]);
    m_scrollB = PictureRect(m_boardTextures[BOARD_TILT_LAYER2]);
}

void CNewNote::ScrollTiltedBoard() {
    const uint32_t now = NowMs();
    if (ClockElapsed(m_scrollStamp, now) < TILT_SCROLL_MS) {
        return;
    }
    m_scrollStamp = now;
    const float   k    = m_header.tempo * m_speedFactor;
    const auto    step = static_cast<int32_t>(std::trunc(TILT_SCROLL_RATE * k));
    m_scrollA.top = 0;
    m_scrollA.bottom -= step;
    if (m_scrollA.bottom < 1) {
        m_scrollA.bottom = TILT_FIELD_ROWS;
    }
    m_scrollB.top = 0;
    m_scrollB.bottom += step;
    if (m_scrollB.bottom >= TILT_FIELD_ROWS) {
        m_scrollB.bottom = 0;
    }
}

// One scrolling layer in three pieces: the picture from row b on the field's lower part, the
// rows above b continuing it upward, and the far end fading in from transparent.
void CNewNote::DrawTiltedLayer(uint32_t texture, const DevRect& r, uint32_t colour,
                               const Matrix* matrix) {
    const uint32_t alpha = colour >> 24;
    const uint32_t clear = 0x00FFFFFFu;
    const auto     piece = [&](float y, DevRect rect, uint32_t top, uint32_t bottom) {
        const uint32_t colours[4] = {top, top, bottom, bottom};
        if (matrix != nullptr) {
            DrawStrips(1, 0, y, texture, rect, colours, matrix);
        } else if (top == bottom) {
            m_fieldSprite->DrawQuad(0, y, texture, &rect, top);
        } else {
            m_fieldSprite->DrawTextureRect(0, y, texture, &rect, colours);
        }
    };
    const int32_t g = TILT_FIELD_ROWS - r.bottom;
    if (g < TILT_FADE_ROWS) {
        const uint32_t fade = TiltWhite(static_cast<uint32_t>(g * 255 / TILT_FADE_ROWS) * alpha / 256);
        piece(200, {r.left, r.top + r.bottom - 400, r.right, r.bottom}, colour, colour);
        piece(static_cast<float>(g), {r.left, r.top, r.right, r.top + r.bottom - 400}, fade, colour);
        piece(0, {r.left, r.bottom, r.right, TILT_FIELD_ROWS}, clear, fade);
    } else {
        piece(static_cast<float>(g), {r.left, r.top, r.right, r.bottom}, colour, colour);
        piece(200, {r.left, r.bottom + 199, r.right, TILT_FIELD_ROWS}, colour, colour);
        piece(0, {r.left, r.bottom, r.right, r.bottom + TILT_FADE_ROWS}, clear, colour);
    }
}

void CNewNote::DrawTiltedBoard(NoteBoardTexture layer1) {
    if (m_fieldSprite == nullptr) {
        return;
    }
    if (IsLeanBoard()) {
        StepLean();  // the lean boards themselves are drawn flat only
    }
    const uint32_t colour = TiltWhite(static_cast<uint32_t>(m_room.noteTransparency) * 255 / 256);
    DrawTiltedLayer(m_boardTextures[layer1], m_scrollA, colour, nullptr);
    DrawTiltedLayer(m_boardTextures[BOARD_TILT_LAYER2], m_scrollB, colour, nullptr);
}

void CNewNote::DrawTiltedItemBattleBoard() {
    const uint32_t colour = TiltWhite(static_cast<uint32_t>(m_room.noteTransparency) * 255 / 256);
    const uint32_t d      = NowMs() - m_itemEffectStart;
    const bool     effect = m_itemEffectStart != 0;
    const Matrix   shake  = MatrixTranslation(
        20.0f * std::sin(0.025132742f * static_cast<float>(d) - 0.5235988f) + 10.0f, 0, 0);
    Matrix squash = MatrixIdentity();
    if (effect && m_itemEffect == 105) {
        const float s = ItemSquashScale(d);
        const float cx = static_cast<float>(m_boardX) +
                         static_cast<float>(PictureRect(m_boardTextures[BOARD_ITEM_UP]).right) / 2;
        squash = MatrixTranslation(-cx, -300, 0) * MatrixScaling(1, s, s) * MatrixTranslation(cx, 300, 0);
    }
    const Matrix* matrix = nullptr;
    if (effect && (m_itemEffect == 3 || m_itemEffect == 101 || m_itemEffect == 107)) {
        matrix = &shake;
    } else if (effect && m_itemEffect == 105) {
        matrix = &squash;
    }
    DrawTiltedLayer(m_boardTextures[BOARD_TILT_LAYER1], m_scrollA, colour, matrix);
    DrawTiltedLayer(m_boardTextures[BOARD_TILT_LAYER2], m_scrollB, colour, matrix);
}
