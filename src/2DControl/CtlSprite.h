#pragma once

// The textured quad every 2D element is built on: a world matrix from the batch's pool, the
// depth key, the colour, the rectangles, its own clock and the effects that animate it. The
// drawing helpers here are what every control draws with.

#include <cstdint>
#include <list>
#include <memory>

#include "2DControl/UISpriteBatch.h"
#include "platform/MrvMath.h"
#include "system/TextureMgr.h"

namespace Ctl2D {

class ICtlEffect;

class CCtlSprite {
public:
    CCtlSprite();
    virtual ~CCtlSprite();
    CCtlSprite(const CCtlSprite&)            = delete;
    CCtlSprite& operator=(const CCtlSprite&) = delete;

    // Adds the frame time to the clock and steps the effects: removed ones are deleted, finished
    // ones are skipped (buttons keep pointing at their finished animations).
    virtual void Update();
    virtual bool Render(CCtlSprite* parent);

    // Takes the effect into the list, which owns it; returns it.
    ICtlEffect* AddEffect(std::unique_ptr<ICtlEffect> effect);
    size_t      GetEffectCount() const { return m_effects.size(); }

    // Scale about the scale centre, rotate about the rotation centre, then move by the
    // position; the colour follows the colour floats.
    void UpdateTransform();
    // A frame of an animation: the texture, and with a rectangle the source rectangle too.
    void SetTexture(const TexFrame& frame);
    void SetSourceRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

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
    // Text multiplies its alpha by the sprite's; empty text draws nothing.
    void DrawText(uint32_t font, const char* text, int32_t length, const DevRect& rect,
                  uint32_t flags, uint32_t colour);
    void DrawTextPlain(uint32_t font, const char* text, int32_t length, const DevRect& rect,
                       uint32_t flags, uint32_t colour);
    void FillRect(const DevRect& rect, uint32_t colour);

    int32_t GetWidth() const { return m_sizeRect.right - m_sizeRect.left; }
    int32_t GetHeight() const { return m_sizeRect.bottom - m_sizeRect.top; }
    int32_t GetDepth() const { return m_depth; }

    DevRect  m_sourceRect;
    DevRect  m_sizeRect;
    Matrix*  m_world   = nullptr;  // from the batch's pool
    uint32_t m_texture = 0;
    uint32_t m_colour  = 0xFFFFFFFFu;
    uint8_t  m_stretch = 0;
    float    m_x = 0, m_y = 0;
    int32_t  m_depth = 0;
    float    m_scaleX = 1, m_scaleY = 1;
    float    m_scaleCentreX = 0, m_scaleCentreY = 0;
    Quat     m_rotation;
    float    m_rotCentreX = 0, m_rotCentreY = 0;
    float    m_r = 1, m_g = 1, m_b = 1, m_a = 1;
    uint32_t m_elapsed       = 0;  // the sprite's own clock: the frame times seen by Update
    uint32_t m_outlineColour = 0x00FFFFFFu;
    DevRect  m_clipRect{0, 0, 800, 600};
    DevRect  m_savedSourceRect;
    uint8_t  m_clip      = 0;
    int32_t  m_textStyle = 0;

private:
    // Quad corners and texture coordinates of a draw; false for texture 0.
    bool QuadGeometry(float x, float y, uint32_t texture, const DevRect* rect, bool stretchUv,
                      UIRectF* dest, UIRectF* uv) const;
    void QueueText(uint32_t font, const char* text, int32_t length, const DevRect& rect,
                   uint32_t flags, uint32_t colour, int32_t style);

    std::list<std::unique_ptr<ICtlEffect>> m_effects;
};

}  // namespace Ctl2D

// A free-standing sprite that belongs to no control tree.
class CHudSprite : public Ctl2D::CCtlSprite {
public:
    ~CHudSprite() override = default;
};
