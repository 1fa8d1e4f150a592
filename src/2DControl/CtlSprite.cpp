/*
 * Turns a sprite's position, scale, rotation and colour into quads and text handed to the shared
 * sprite batch. Update advances the clock and the effects, and Render then rebuilds the matrix and
 * packed colour before it draws. The textured draws share one geometry routine, which works in
 * local coordinates; the world matrix is passed to the batch along with the corners. Without a
 * batch the drawing calls do nothing.
 */
#include "2DControl/CtlSprite.h"

#include <cmath>

#include "2DControl/CtlEffect.h"
#include "2DControl/UITime.h"
#include "system/TextureMgr.h"

namespace Ctl2D {

CCtlSprite::CCtlSprite() {
    if (CUISpriteBatch* const batch = GetSpriteBatch()) {
        // The matrix is borrowed from the pool and goes back in the destructor. If there is no
        // batch at this point, m_world stays null and UpdateTransform computes just the colour.
        m_world  = batch->GetMatrixPool().Get();
        *m_world = MatrixIdentity();
    }
}

CCtlSprite::~CCtlSprite() {
    m_effects.clear();  // effects still point at this sprite while they go
    if (CUISpriteBatch* const batch = GetSpriteBatch()) {
        batch->GetMatrixPool().Release(m_world);
    }
}

void CCtlSprite::Update() {
    m_elapsed += UIFrameDeltaMs();
    // An effect's listeners may add effects to this sprite; list iterators stay valid, and the
    // new ones are stepped in this same walk.
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        ICtlEffect* const effect = it->get();
        // Deletion happens here and not where an effect is marked, so an effect may be marked
        // removed during its own Update: it stays in the list until the next walk reaches it.
        if (effect->IsRemoved()) {
            it = m_effects.erase(it);
            continue;
        }
        if (!effect->IsFinished()) {
            effect->Update();
        }
        ++it;
    }
}

bool CCtlSprite::Render(CCtlSprite* /*parent*/) {
    // This must come before the draw, which reads the m_colour and m_world it writes.
    UpdateTransform();
    DrawQuad(0, 0, m_texture, &m_sourceRect, m_colour);
    return true;
}

ICtlEffect* CCtlSprite::AddEffect(std::unique_ptr<ICtlEffect> effect) {
    if (effect == nullptr) {
        return nullptr;
    }
    m_effects.push_back(std::move(effect));
    return m_effects.back().get();
}

void CCtlSprite::UpdateTransform() {
    if (m_world != nullptr) {
        // Vectors are rows here, so the left factor applies first and the translation sits in row
        // 3. Scaling by 2 about centre 10 takes 15 to 5, then 10, then 20, while 10 itself stays
        // put. The rotation below is built the same way about its own centre, and the position is
        // added last so that neither affects it.
        Matrix m = MatrixScaling(m_scaleX, m_scaleY, 1);
        if (m_scaleCentreX != 0 || m_scaleCentreY != 0) {
            m = MatrixTranslation(-m_scaleCentreX, -m_scaleCentreY, 0) * m;
            m(3, 0) += m_scaleCentreX;
            m(3, 1) += m_scaleCentreY;
        }
        // The identity quaternion (0, 0, 0, 1) skips the whole rotation, including its centre,
        // which would cancel out anyway.
        if (m_rotation.x != 0 || m_rotation.y != 0 || m_rotation.z != 0 || m_rotation.w != 1) {
            Matrix r = MatrixRotationQuaternion(m_rotation);
            if (m_rotCentreX != 0 || m_rotCentreY != 0) {
                r = MatrixTranslation(-m_rotCentreX, -m_rotCentreY, 0) * r;
                r(3, 0) += m_rotCentreX;
                r(3, 1) += m_rotCentreY;
            }
            m = m * r;
        }
        m(3, 0) += m_x;
        m(3, 1) += m_y;
        *m_world = m;
    }
    // Fractions are cut off, so 0.5 becomes 127. The colour floats must stay within 0 to 1 for the
    // product to fit a byte. The result is packed as alpha, red, green, blue from the top byte
    // down, and replaces whatever was written to m_colour directly.
    const auto byte = [](float f) { return static_cast<uint32_t>(static_cast<uint8_t>(f * 255)); };
    m_colour = byte(m_a) << 24 | byte(m_r) << 16 | byte(m_g) << 8 | byte(m_b);
}

void CCtlSprite::SetTexture(const TexFrame& frame) {
    m_texture = frame.texture;
    // A frame without a rectangle keeps the previous source rectangle.
    if (frame.flag != 0) {
        SetSourceRect(frame.left, frame.top, frame.right, frame.bottom);
    }
}

void CCtlSprite::SetSourceRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_sourceRect      = {left, top, right, bottom};
    // The copy keeps the last rectangle set through this method, even if m_sourceRect is later
    // changed directly.
    m_savedSourceRect = m_sourceRect;
}

// Works out where a draw lands and which texels it uses. Texture coordinates are divided by the
// surface size, which can exceed the image: an image 200 wide on a surface of 256 ends at 0.78125.
// The destination is shifted by half a pixel, so x 10 with width 32 spans 9.5 to 41.5. On false,
// dest and uv are not filled in and must not be used.
bool CCtlSprite::QuadGeometry(float x, float y, uint32_t texture, const DevRect* rect,
                              bool stretchUv, UIRectF* dest, UIRectF* uv) const {
    if (texture == 0 || !g_pTextureMgr) {
        return false;
    }
    const auto wt = static_cast<float>(g_pTextureMgr->GetSurfaceWidth(texture));
    const auto ht = static_cast<float>(g_pTextureMgr->GetSurfaceHeight(texture));
    const auto wi = static_cast<float>(g_pTextureMgr->GetImageWidth(texture));
    const auto hi = static_cast<float>(g_pTextureMgr->GetImageHeight(texture));
    if (wt == 0 || ht == 0) {
        return false;  // a stale handle
    }
    float width = wi, height = hi;
    *uv = {0, 0, wi / wt, hi / ht};
    // Without m_stretch the rectangle gives both texels and size. With it, stretchUv decides which
    // side stretches: true spreads the whole image over the rectangle's size, false spreads the
    // rectangle's texels over m_sizeRect.
    if (rect) {
        if (!(stretchUv && m_stretch)) {
            *uv = {static_cast<float>(rect->left) / wt, static_cast<float>(rect->top) / ht,
                   static_cast<float>(rect->right) / wt, static_cast<float>(rect->bottom) / ht};
        }
        width  = static_cast<float>(rect->right - rect->left);
        height = static_cast<float>(rect->bottom - rect->top);
        if (m_stretch && !stretchUv) {
            width  = static_cast<float>(m_sizeRect.right - m_sizeRect.left);
            height = static_cast<float>(m_sizeRect.bottom - m_sizeRect.top);
        }
    }
    *dest = {x - 0.5f, y - 0.5f, x - 0.5f + width, y - 0.5f + height};
    return true;
}

void CCtlSprite::DrawQuad(float x, float y, uint32_t texture, const DevRect* rect,
                          uint32_t colour) {
    UIRectF dest, uv;
    if (CUISpriteBatch* const batch = GetSpriteBatch();
        batch && QuadGeometry(x, y, texture, rect, false, &dest, &uv)) {
        batch->AddQuad(dest, static_cast<uint32_t>(m_depth), uv, texture, colour, m_world);
    }
}

void CCtlSprite::DrawTextureRect(float x, float y, uint32_t texture, const DevRect* rect,
                                 const uint32_t colours[4]) {
    UIRectF dest, uv;
    if (CUISpriteBatch* const batch = GetSpriteBatch();
        batch && QuadGeometry(x, y, texture, rect, true, &dest, &uv)) {
        batch->AddQuad4(dest, static_cast<uint32_t>(m_depth), uv, texture, colours, m_world);
    }
}

void CCtlSprite::DrawTextureRectTransformed(float x, float y, uint32_t texture, const DevRect* rect,
                                            const uint32_t colours[4], const Matrix* matrix) {
    UIRectF         dest, uv;
    CUISpriteBatch* batch = GetSpriteBatch();
    if (!batch || !QuadGeometry(x, y, texture, rect, true, &dest, &uv)) {
        return;
    }
    Vec2 corners[4] = {{dest.left, dest.top},
                       {dest.right, dest.top},
                       {dest.left, dest.bottom},
                       {dest.right, dest.bottom}};
    // The extra matrix acts on the local corners, before the world matrix given to the batch; null
    // leaves them as they are.
    if (matrix) {
        for (Vec2& corner : corners) {
            corner = Vec2TransformCoord(corner, *matrix);
        }
    }
    batch->DrawQuadCorners(corners, uv, texture, colours, m_world);
}

void CCtlSprite::DrawWaveQuad(float x, float y, uint32_t texture, const DevRect* rect,
                              uint32_t colour, float amplitude, float phase, float period) {
    UIRectF         dest, uv;
    CUISpriteBatch* batch = GetSpriteBatch();
    if (!batch || !QuadGeometry(x, y, texture, rect, false, &dest, &uv)) {
        return;
    }
    Vec2 corners[4] = {{dest.left, dest.top},
                       {dest.right, dest.top},
                       {dest.left, dest.bottom},
                       {dest.right, dest.bottom}};
    // Corners at the same height move equally, so the top and bottom edges slide sideways as
    // units. With amplitude 4, phase 0 and period 100, a corner at y 50 moves by 4 * sin(pi / 2) =
    // 4. A period of 0 means no shift and avoids the division.
    for (Vec2& corner : corners) {
        corner.x += period != 0 ? amplitude * std::sin(MRV_PI * (phase + corner.y) / period) : 0;
    }
    const uint32_t colours[4] = {colour, colour, colour, colour};
    batch->DrawQuadCorners(corners, uv, texture, colours, m_world);
}

void CCtlSprite::QueueText(uint32_t font, const char* text, int32_t length, const DevRect& rect,
                           uint32_t flags, uint32_t colour, int32_t style) {
    CUISpriteBatch* const batch = GetSpriteBatch();
    if (batch == nullptr || text == nullptr || text[0] == '\0') {
        return;
    }
    // Shifting by 8 divides by 256, not 255, so two opaque alphas give 255 * 255 >> 8 = 254. The
    // sprite's alpha comes from the last UpdateTransform, so text queued before it uses the older
    // value.
    const uint32_t alpha = (static_cast<uint32_t>(m_colour >> 24) * (colour >> 24)) >> 8;
    batch->AddText(rect, static_cast<uint32_t>(m_depth), font, text, length, flags,
                   alpha << 24 | (colour & 0x00FFFFFFu), style, m_outlineColour, m_world);
}

void CCtlSprite::DrawText(uint32_t font, const char* text, int32_t length, const DevRect& rect,
                          uint32_t flags, uint32_t colour) {
    QueueText(font, text, length, rect, flags, colour, m_textStyle);
}

void CCtlSprite::DrawTextPlain(uint32_t font, const char* text, int32_t length,
                               const DevRect& rect, uint32_t flags, uint32_t colour) {
    // Style 0 replaces m_textStyle, though the outline colour is still passed on.
    QueueText(font, text, length, rect, flags, colour, 0);
}

void CCtlSprite::FillRect(const DevRect& rect, uint32_t colour) {
    CUISpriteBatch* const batch = GetSpriteBatch();
    if (batch == nullptr) {
        return;
    }
    // A rectangle needs just two opposite corners; the third point is filler for the array. They
    // get the same half-pixel shift as textured quads, so fills and pictures line up. The colour
    // is used as given, without the sprite's own alpha.
    const Vec2 points[3] = {{static_cast<float>(rect.left) - 0.5f, static_cast<float>(rect.top) - 0.5f},
                            {static_cast<float>(rect.right) - 0.5f, static_cast<float>(rect.bottom) - 0.5f},
                            {}};
    batch->AddPrimitive(points, static_cast<uint32_t>(m_depth), colour, m_world, UIPRIM_RECT);
}

}  // namespace Ctl2D
