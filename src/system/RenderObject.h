#pragma once

// The base of everything the scene graph draws: the object's own render states, applied
// through the render system right before the object draws itself.

#include <cstdint>

#include "system/RenderSysD3D.h"

class CRenderObject {
public:
    CRenderObject()          = default;
    virtual ~CRenderObject() = default;

    virtual void Render() = 0;

    void SetDepthBias(uint32_t value) { m_depthBias = value; }
    void SetAlphaRef(int32_t value) { m_alphaRef = value; }
    // SetBlend, SetDepthBias, SetDepth, SetLighting, SetAlphaTest, SetCullMode, in that order.
    void ApplyStates() const;

    bool        m_visible   = true;
    bool        m_lighting  = true;
    bool        m_zTest     = true;
    bool        m_zWrite    = true;
    int32_t     m_bucket    = 0;  // scene manager list 0..3
    BlendFactor m_srcBlend  = BlendFactor::One;
    BlendFactor m_destBlend = BlendFactor::Zero;
    uint32_t    m_depthBias = 0;
    CompareFunc m_alphaFunc = CompareFunc::Always;
    int32_t     m_alphaRef  = 0;
    CullMode    m_cullMode  = CullMode::CounterClockwise;
    float       m_sortKey   = 0.0f;
    bool        m_flag      = false;
};
