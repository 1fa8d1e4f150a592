/*
 * Keeps a textured ribbon in vertex and index arrays of its own and copies both into the
 * renderer's shared ring buffers for each draw. Create allocates the arrays and fills in indices,
 * colours and texture coordinates once; after that only positions change. Shift moves the stored
 * points one segment back and SetHead writes the newest edge pair, so the owner alternates the
 * two, and Render draws once enough shifts have been counted. A segment count of 0 marks a strip
 * without arrays, and SetHead, Shift and Render then do nothing.
 */
#include "world/TrailStrip.h"

#include <cstring>

#include "platform/LogMgr.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderSysD3D.h"

namespace {

void SetPosition(VtxPosColorTex& vertex, const Vec3& p) {
    vertex.x = p.x, vertex.y = p.y, vertex.z = p.z;
}

Vec3 PositionOf(const VtxPosColorTex& vertex) {
    return {vertex.x, vertex.y, vertex.z};
}

}  // namespace

bool CTrailStrip::Create(int32_t segments, uint32_t texture, uint32_t colour) {
    if (segments < 1 || segments > MAX_SEGMENTS) {
        MRV_LOG_ERROR("a trail strip of %d segments (1..%d)", segments, MAX_SEGMENTS);
        return false;
    }
    // Each segment adds a centre and a far edge pair to the two head vertices: 4 segments give 14
    // vertices and 48 indices. At 170 segments the highest index is 511, well within uint16_t.
    // make_unique zeroes the array, and BuildGeometry relies on that for the head vertices, which
    // it never writes.
    const size_t vertexCount = 3 * static_cast<size_t>(segments) + 2;
    m_vertices               = std::make_unique<VtxPosColorTex[]>(vertexCount);
    m_indices                = std::make_unique<uint16_t[]>(12 * static_cast<size_t>(segments));
    m_segments               = segments;
    m_texture                = texture;
    m_shifts                 = 0;
    m_full                   = false;
    BuildGeometry(m_vertices.get(), m_indices.get(), segments, colour);
    return true;
}

void CTrailStrip::BuildGeometry(VtxPosColorTex* vertices, uint16_t* indices, int32_t segments,
                                uint32_t colour) {
    const float c = 1.0f / static_cast<float>(segments);
    for (int32_t j = 0; j < segments; ++j) {
        // With 4 segments c is 0.25, so segment 0 has its centre at u 0.125 and its far edge at
        // 0.25, and the last far edge lands on 1.
        const float     b   = static_cast<float>(j + 1) * c;
        VtxPosColorTex& mid = vertices[3 * j + 2];
        VtxPosColorTex& top = vertices[3 * j + 3];
        VtxPosColorTex& bot = vertices[3 * j + 4];
        mid.color = colour, mid.u = b - c / 2, mid.v = 0.5f;
        top.color = colour, top.u = b, top.v = 0.0f;
        bot.color = colour, bot.u = b, bot.v = 1.0f;
    }
    // The head keeps colour 0 and (0, 0): the first segment fades in from nothing.
    for (int32_t j = 0; j < segments; ++j) {
        // Vertices k and k + 1 are the near edge, k + 2 the centre, k + 3 and k + 4 the far edge;
        // four triangles meet at the centre. Segment 1 starts at k = 3 and so shares segment 0's
        // far edge.
        const uint16_t k       = static_cast<uint16_t>(3 * j);
        const uint16_t tri[12] = {k,
                                  static_cast<uint16_t>(k + 1),
                                  static_cast<uint16_t>(k + 2),
                                  k,
                                  static_cast<uint16_t>(k + 2),
                                  static_cast<uint16_t>(k + 3),
                                  static_cast<uint16_t>(k + 2),
                                  static_cast<uint16_t>(k + 1),
                                  static_cast<uint16_t>(k + 4),
                                  static_cast<uint16_t>(k + 3),
                                  static_cast<uint16_t>(k + 2),
                                  static_cast<uint16_t>(k + 4)};
        std::memcpy(indices + 12 * j, tri, sizeof(tri));
    }
}

void CTrailStrip::SetHead(CRenderSysD3D* /*device*/, const Vec3& top, const Vec3& bottom) {
    if (m_segments == 0) {
        return;
    }
    VtxPosColorTex* const v = m_vertices.get();
    SetPosition(v[0], top);
    SetPosition(v[1], bottom);
    // The centre of segment 0 is the mean of its four corners, so it is worked out again whenever
    // the head moves.
    const Vec3 t = (top + PositionOf(v[3])) * 0.5f;
    const Vec3 m = (bottom + PositionOf(v[4])) * 0.5f;
    SetPosition(v[2], (t + m) * 0.5f);
}

void CTrailStrip::Shift() {
    if (m_segments == 0) {
        return;
    }
    VtxPosColorTex* const v = m_vertices.get();
    // Runs from the tail towards the head so that each pair is read before it is overwritten; the
    // other way round the head would be copied into every pair. Afterwards pair 1 equals the head
    // until the next SetHead.
    for (int32_t p = m_segments; p >= 1; --p) {
        SetPosition(v[3 * p], PositionOf(v[3 * (p - 1)]));
        SetPosition(v[3 * p + 1], PositionOf(v[3 * (p - 1) + 1]));
    }
    for (int32_t j = m_segments - 1; j >= 1; --j) {
        SetPosition(v[3 * j + 2], PositionOf(v[3 * (j - 1) + 2]));
    }
    if (!m_full) {
        ++m_shifts;
    }
}

void CTrailStrip::Render(CRenderSysD3D* render) {
    if (m_segments == 0 || m_shifts < 2 * m_segments || render == nullptr) {
        return;  // not yet shifted twice its length: its points are not all placed
    }
    m_full                         = true;
    CHwBufferMgrD3D* const buffers = render->GetBufferMgr();
    CRenderDevice* const   device  = render->GetDevice();
    if (buffers == nullptr || device == nullptr) {
        return;
    }
    render->SetWorldTransform(MatrixIdentity());
    render->SetTexture(0, m_texture);
    render->SetCullMode(CullMode::None);
    render->SetBlend(BlendFactor::One, BlendFactor::One);
    render->SetDepth(true, true);

    const uint32_t         vertexCount = 3 * static_cast<uint32_t>(m_segments) + 2;
    const uint32_t         indexCount  = 12 * static_cast<uint32_t>(m_segments);
    CHwVtxBufferD3D* const vertexRing  = buffers->GetSharedVertexBuffer(VtxFmtPosColorTex);
    CHwIdxBufferD3D* const indexRing   = buffers->GetSharedIndexBuffer();
    if (vertexRing == nullptr || indexRing == nullptr) {
        return;
    }
    uint32_t    firstVertex = 0;
    void* const vertexData  = vertexRing->LockElements(&firstVertex, vertexCount);
    if (vertexData == nullptr) {
        return;
    }
    std::memcpy(vertexData, m_vertices.get(), vertexCount * sizeof(VtxPosColorTex));
    vertexRing->Unlock();
    uint32_t    firstIndex = 0;
    void* const indexData  = indexRing->LockElements(&firstIndex, indexCount);
    if (indexData == nullptr) {
        return;
    }
    std::memcpy(indexData, m_indices.get(), indexCount * sizeof(uint16_t));
    indexRing->Unlock();
    render->SetStreamSource(0, vertexRing);
    render->SetIndices(indexRing);
    device->SetFvf(VertexFormatTable.rows[VtxFmtPosColorTex].fvf);
    // The indices count from the strip's own vertex 0, so firstVertex goes in as the base vertex
    // and the index array can be copied unchanged wherever the ring placed the vertices.
    device->DrawIndexedPrimitive(PrimitiveType::TriangleList, static_cast<int32_t>(firstVertex), 0,
                                 vertexCount, firstIndex, 4 * static_cast<uint32_t>(m_segments));
}

void CTrailStrip::Reset() {
    // Old positions stay in the array; the shifts needed before the next draw push them all out.
    m_shifts = 0;
    m_full   = false;
}

void CTrailStrip::FreeBuffers() {
    m_vertices.reset();
    m_indices.reset();
    m_segments = 0;
}
