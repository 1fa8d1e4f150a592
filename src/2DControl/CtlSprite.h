#pragma once

// The textured quad every 2D element is built on. Only the part the strip drawers and the
// sprite batch need is here: the world matrix from the batch's pool, the depth key, the colour,
// the rectangles and the quad-drawing helpers. The control tree, effects and input come with
// the control library.

#include <cstdint>

#include "2DControl/UISpriteBatch.h"
#include "platform/MrvMath.h"

namespace Ctl2D {

class CCtlSprite {
public:
    CCtlSprite();
    virtual ~CCtlSprite();
    CCtlSprite(const CCtlSprite&)            = delete;
    CCtlSprite& operator=(const CCtlSprite&) = delete;

    // The rectangle's texels (or the whole picture without one) as a quad at (x, y).
    void DrawQuad(float x, float y, uint32_t texture, const DevRect* rect, uint32_t colour);
    // Colours of the top-left, top-right, bottom-left and bottom-right corners.
    void DrawTextureRect(float x, float y, uint32_t texture, const DevRect* rect,
                         const uint32_t colours[4]);
    void DrawTextureRectTransformed(float x, float y, uint32_t texture, const DevRect* rect,
                                    const uint32_t colours[4], const Matrix* matrix);
    // Each corner's x moves by amplitude x sin(pi x (phase + corner y) / period).
    void DrawWaveQuad(float x, float y, uint32_t texture, const DevRect* rect, uint32_t colour,
                      float amplitude, float phase, float period);

    DevRect  m_sourceRect;
    DevRect  m_sizeRect;
    Matrix*  m_world   = nullptr;  // from the batch's pool
    uint32_t m_texture = 0;
    uint32_t m_colour  = 0xFFFFFFFFu;
    uint8_t  m_stretch = 0;
    float    m_x = 0, m_y = 0;
    int32_t  m_depth = 0;

private:
    // Quad corners and texture coordinates of a draw; false for texture 0.
    bool QuadGeometry(float x, float y, uint32_t texture, const DevRect* rect, bool stretchUv,
                      UIRectF* dest, UIRectF* uv) const;
};

}  // namespace Ctl2D

// A free-standing sprite that belongs to no control tree.
class CHudSprite : public Ctl2D::CCtlSprite {
public:
    ~CHudSprite() override = default;
};
