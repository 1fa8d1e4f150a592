/*
 * Draws groups of textured quads whose billboards come from a shared pool. Creating a billboard
 * moves a pointer from the pool's free list into the set, and destroying the set gives it back.
 * Update builds the set's matrix, Collect queues the render member with a distance key, and Draw
 * writes four vertices and six indices per billboard into shared buffers before one draw call.
 * Draw uses the matrix Update left and the view the scene manager holds, so both have to be
 * current by then.
 */
#include "system/BillboardSet.h"

#include <memory>

#include "platform/LogMgr.h"
#include "system/HwBufferMgrD3D.h"
#include "system/SceneMgr.h"
#include "system/VertexFormat.h"

namespace {

// The shared billboards: one block of 256, handed out from the back of the free list.
struct BillboardPool {
    std::unique_ptr<Billboard[]> storage;
    std::vector<Billboard*>      free;
    int32_t                      livingSets = 0;
};

BillboardPool& Pool() {
    static BillboardPool pool;
    return pool;
}

}  // namespace

CBillboardSet::CBillboardSet() {
    BillboardPool& pool = Pool();
    // The first living set builds the block; later sets find it in place and just raise the count,
    // which the destructor lowers again.
    if (pool.livingSets++ == 0 && pool.storage == nullptr) {
        pool.storage = std::make_unique<Billboard[]>(BILLBOARD_POOL_SIZE);
        pool.free.reserve(BILLBOARD_POOL_SIZE);
        for (uint32_t i = 0; i < BILLBOARD_POOL_SIZE; ++i) {
            pool.free.push_back(&pool.storage[i]);
        }
    }
    m_render.m_lighting = false;
}

CBillboardSet::~CBillboardSet() {
    BillboardPool& pool = Pool();
    // Billboards handed out by CreateBillboard end with their set: from here the slot may go to
    // another set, or the whole block may be released below.
    pool.free.insert(pool.free.end(), m_billboards.begin(), m_billboards.end());
    if (--pool.livingSets == 0) {
        pool.free.clear();
        pool.free.shrink_to_fit();
        pool.storage.reset();
    }
}

CBillboardSet* CBillboardSet::New() {
    return new CBillboardSet;
}

uint32_t CBillboardSet::GetFreeCount() {
    return static_cast<uint32_t>(Pool().free.size());
}

Billboard* CBillboardSet::CreateBillboard(Vec3 position, Vec2 size) {
    BillboardPool& pool = Pool();
    if (pool.free.empty()) {
        MRV_LOG_ERROR("Billboard pool exhausted!");
        return nullptr;
    }
    Billboard* const billboard = pool.free.back();
    pool.free.pop_back();
    *billboard = Billboard{position, size.x, size.y, 0.0f, 0xFFFFFFFFu};
    m_billboards.push_back(billboard);
    return billboard;
}

void CBillboardSet::Update() {
    // Scale fills the diagonal and the position goes into row 3, the translation row for row
    // vectors. No rotation of the node enters here.
    m_setMatrix       = MatrixScaling(m_worldScale.x, m_worldScale.y, m_worldScale.z);
    m_setMatrix(3, 0) = m_worldPosition.x;
    m_setMatrix(3, 1) = m_worldPosition.y;
    m_setMatrix(3, 2) = m_worldPosition.z;
}

void CBillboardSet::Collect() {
    CSceneMgr* const scene = g_pSceneMgr;
    if (!m_render.m_visible || scene == nullptr) {
        return;
    }
    // One key serves the whole set, measured to the set's position and not to single billboards.
    // The squared distance sorts in the same order as the distance.
    m_render.m_sortKey = Vec3LengthSq(scene->GetView().eye - m_worldPosition);
    scene->AddToBucket(&m_render);
}

void CBillboardSet::Draw() {
    CRenderSysD3D* const render = g_pRenderSys;
    const auto           count  = static_cast<uint32_t>(m_billboards.size());
    if (count == 0 || render == nullptr || render->GetBufferMgr() == nullptr) {
        return;
    }
    m_render.ApplyStates();
    render->SetWorldTransform(m_setMatrix);
    CHwBufferMgrD3D* const buffers  = render->GetBufferMgr();
    CHwVtxBufferD3D* const vertices = buffers->GetSharedVertexBuffer(VtxFmtPosColorTex);
    CHwIdxBufferD3D* const indices  = buffers->GetSharedIndexBuffer();
    if (vertices == nullptr || indices == nullptr) {
        return;
    }
    uint32_t    firstVertex = 0;
    auto* const out = static_cast<VtxPosColorTex*>(vertices->LockElements(&firstVertex, count * 4));
    if (out == nullptr) {
        return;
    }
    const Matrix& inverseView =
        g_pSceneMgr != nullptr ? g_pSceneMgr->GetView().inverseViewRotation : MatrixIdentity();
    // The whole texture is the fallback when there is no frame or no texture size. Otherwise pixel
    // edges become fractions: left 64 and right 128 in a texture 256 wide give u0 0.25 and u1 0.5.
    float u0 = 0, u1 = 1, vTop = 0, vBottom = 1;
    if (m_frame.flag != 0 && g_pTextureMgr != nullptr) {
        const auto w = static_cast<float>(g_pTextureMgr->GetSurfaceWidth(m_frame.texture));
        const auto h = static_cast<float>(g_pTextureMgr->GetSurfaceHeight(m_frame.texture));
        if (w > 0 && h > 0) {
            u0      = static_cast<float>(m_frame.left) / w;
            u1      = static_cast<float>(m_frame.right) / w;
            vTop    = static_cast<float>(m_frame.top) / h;
            vBottom = static_cast<float>(m_frame.bottom) / h;
        }
    }
    static constexpr Vec2 CORNERS[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    const Vec2            uv[4]      = {{u0, vBottom}, {u1, vBottom}, {u0, vTop}, {u1, vTop}};
    for (uint32_t k = 0; k < count; ++k) {
        const Billboard& b = *m_billboards[k];
        Matrix           m = MatrixRotationZ(b.rotation);
        // Here row 3 is written after the turn, so the position stays in the set's frame and only
        // the quad rotates. The next branch writes it before the turn, so the position rotates
        // with the view too. Flat does neither and ignores the position.
        if (m_facing == BillboardFacing::Camera) {
            m       = m * inverseView;
            m(3, 0) = b.position.x;
            m(3, 1) = b.position.y;
            m(3, 2) = b.position.z;
        } else if (m_facing == BillboardFacing::CameraFrame) {
            m(3, 0) = b.position.x;
            m(3, 1) = b.position.y;
            m(3, 2) = b.position.z;
            m       = m * inverseView;
        }
        // Scaling rows 0 and 1 is the same as scaling the unit quad before its rotation, so width
        // and height follow the quad's own axes. Row 3, the position, is not scaled.
        for (int c = 0; c < 4; ++c) {
            m(0, c) *= b.width;
            m(1, c) *= b.height;
        }
        for (uint32_t i = 0; i < 4; ++i) {
            const Vec3 p   = Vec3TransformCoord({CORNERS[i].x, CORNERS[i].y, 0.0f}, m);
            out[k * 4 + i] = {p.x, p.y, p.z, b.colour, uv[i].x, uv[i].y};
        }
    }
    vertices->Unlock();
    uint32_t    firstIndex = 0;
    auto* const index      = static_cast<uint16_t*>(indices->LockElements(&firstIndex, count * 6));
    if (index == nullptr) {
        return;
    }
    for (uint32_t k = 0; k < count; ++k) {
        // Indices count from 0 within the set because firstVertex is passed to the draw call as
        // the base vertex. With 256 billboards the highest is 255 * 4 + 3 = 1023, well within 16
        // bits.
        const auto     base    = static_cast<uint16_t>(k * 4);
        // Triangles 0-2-1 and 1-2-3 wind the same way, so culling treats both halves alike.
        const uint16_t quad[6] = {base,
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 1),
                                  static_cast<uint16_t>(base + 1),
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 3)};
        std::copy(std::begin(quad), std::end(quad), index + k * 6);
    }
    indices->Unlock();
    render->SetTexture(0, m_frame.texture);
    render->GetDevice()->SetFvf(VertexFormatTable.rows[VtxFmtPosColorTex].fvf);
    render->SetStreamSource(0, vertices);
    render->SetIndices(indices);
    render->GetDevice()->DrawIndexedPrimitive(PrimitiveType::TriangleList,
                                              static_cast<int32_t>(firstVertex), 0, count * 4,
                                              firstIndex, count * 2);
}
