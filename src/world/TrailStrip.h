#pragma once

// A ribbon trailing behind a moving object, such as a dancer's hand. The owner feeds the newest
// pair of edge points and moves the older points one place back at its own pace; the strip
// keeps n segments, fades in from its head (whose vertices are black, adding nothing) and draws
// additively with one texture once it has been shifted twice its length.

#include <cstdint>
#include <memory>

#include "platform/MrvMath.h"
#include "system/VertexFormat.h"

class CRenderSysD3D;

class CTrailStrip {
public:
    // The shared index ring of the render system bounds one draw: 12 indices a segment.
    static constexpr int32_t MAX_SEGMENTS = 170;

    CTrailStrip()                              = default;
    CTrailStrip(const CTrailStrip&)            = delete;
    CTrailStrip& operator=(const CTrailStrip&) = delete;

    // False (nothing made) for a count outside 1..MAX_SEGMENTS.
    bool Create(int32_t segments, uint32_t texture, uint32_t colour);
    void SetHead(CRenderSysD3D* device, const Vec3& top, const Vec3& bottom);
    void Shift();
    void Render(CRenderSysD3D* device);
    void Reset();
    void FreeBuffers();

    int32_t               GetSegmentCount() const { return m_segments; }
    int32_t               GetShiftCount() const { return m_shifts; }
    bool                  IsFull() const { return m_full; }
    const VtxPosColorTex* GetVertices() const { return m_vertices.get(); }
    const uint16_t*       GetIndices() const { return m_indices.get(); }

    static void BuildGeometry(VtxPosColorTex* vertices, uint16_t* indices, int32_t segments,
                              uint32_t colour);

private:
    int32_t                           m_segments = 0;
    std::unique_ptr<VtxPosColorTex[]> m_vertices;  // 3n + 2
    std::unique_ptr<uint16_t[]>       m_indices;   // 12n
    uint32_t                          m_texture = 0;
    int32_t                           m_shifts  = 0;
    bool                              m_full    = false;
};
