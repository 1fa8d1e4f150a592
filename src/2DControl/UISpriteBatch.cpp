/*
 * Collects the interface's textured quads, flat primitives, 3D views and texts and draws them in
 * order of depth, lowest first. In deferred mode the Add methods queue records and Flush sorts the
 * four queues, fills the vertex buffers and merges the queues into one back-to-front pass;
 * otherwise an Add method draws at once through the matching immediate method. Begin empties the
 * queues for a new round, while Flush leaves them filled. World matrices and view objects are
 * queued as bare pointers, so they must stay alive and unchanged until Flush has drawn them. The
 * matrix pool hands out matrices with stable addresses.
 */
#include "2DControl/UISpriteBatch.h"

#include <algorithm>
#include <cstring>

#include "system/CameraMgr.h"
#include "system/FontMgr.h"
#include "system/HwBufferMgrD3D.h"
#include "system/LightNode.h"
#include "system/RenderSysD3D.h"
#include "system/VertexFormat.h"
#include "world/EffectMgr.h"

namespace {

// Not owned: the batch's destructor clears it if it still points at that batch.
CUISpriteBatch* s_spriteBatch = nullptr;

// Room for 32 quads at the start; EnsureCapacity doubles it when a flush needs more.
constexpr uint32_t BATCH_START_VERTICES = 128;

// The 3D views in the interface are lit by one of two fixed lights, made once.
const CLightNode& ViewportLight(int32_t preset) {
    static const auto make = [](Vec3 direction, ColorValue colour) {
        auto light       = std::make_unique<CLightNode>();
        light->m_type    = 1;
        light->m_diffuse = colour;
        light->SetDirection(direction);
        return light;
    };
    static const std::unique_ptr<CLightNode> plain = make({0, 0, 1}, {0.36f, 0.38f, 0.39f, 1});
    static const std::unique_ptr<CLightNode> side =
        make({0.45f, -0.2f, 1.0f}, {0.40f, 0.42f, 0.43f, 1});
    return preset == 1 ? *side : *plain;
}

// The camera a view's preset picks: 1 the front camera, 2 the low one for the close views
// with the narrower projection, any other the near camera.
CCamera* ViewportCamera(uint8_t preset) {
    switch (preset) {
        case 1:
            return CCameraMgr::GetUICameraFront();
        case 2:
            return CCameraMgr::GetUICameraLow();
        default:
            return CCameraMgr::GetUICameraNear();
    }
}

// The corner order top-left, top-right, bottom-left, bottom-right is what a two-triangle strip
// needs; colours follow the same order.
void FillQuadVertices(VtxPosColorTex* v, const UIRectF& d, const UIRectF& uv,
                      const uint32_t colours[4]) {
    v[0] = {d.left, d.top, 0, colours[0], uv.left, uv.top};
    v[1] = {d.right, d.top, 0, colours[1], uv.right, uv.top};
    v[2] = {d.left, d.bottom, 0, colours[2], uv.left, uv.bottom};
    v[3] = {d.right, d.bottom, 0, colours[3], uv.right, uv.bottom};
}

// A world that keeps the sprite in the screen's plane (no perspective) can place its corners
// before the draw; sprites placed so need no world of their own, and the device draws those
// that follow one another with one texture in one call.
bool PlaceableWorld(const Matrix* world) {
    // Points are row vectors with z = 0, so w is x * m[0][3] + y * m[1][3] + m[3][3]. These three
    // tests make it 1 for any corner, and no divide is needed; m[2][3] is multiplied by zero and
    // does not matter.
    return world == nullptr || (world->m[0][3] == 0 && world->m[1][3] == 0 && world->m[3][3] == 1);
}

void PlaceQuadVertices(VtxPosColorTex* v, const Matrix& w) {
    for (int i = 0; i < 4; ++i) {
        // Both inputs are copied first because the next line overwrites v[i].x while y and z still
        // need it. The matrix's third row is left out since z is 0 on entry. With a scale of 2 and
        // a shift of 10, x = 5 lands at 20.
        const float x = v[i].x, y = v[i].y;
        v[i].x = x * w.m[0][0] + y * w.m[1][0] + w.m[3][0];
        v[i].y = x * w.m[0][1] + y * w.m[1][1] + w.m[3][1];
        v[i].z = x * w.m[0][2] + y * w.m[1][2] + w.m[3][2];
    }
}

// Vertices of a primitive by kind; returns how many.
uint32_t FillPrimitiveVertices(VtxPosColor* v, const Vec2 p[3], int32_t kind, uint32_t colour) {
    // The counts returned here must agree with PrimitiveVertexCountOf: the buffer space and the
    // start offsets are worked out from that method, while the write pointer moves by these.
    switch (kind) {
        case UIPRIM_LINE:
            v[0] = {p[0].x, p[0].y, 0, colour};
            v[1] = {p[1].x, p[1].y, 0, colour};
            return 2;
        case UIPRIM_TRIANGLE:
            for (int i = 0; i < 3; ++i) {
                v[i] = {p[i].x, p[i].y, 0, colour};
            }
            return 3;
        case UIPRIM_TRIANGLE_EDGE:
            for (int i = 0; i < 3; ++i) {
                v[i] = {p[i].x, p[i].y, 0, colour};
            }
            // The first corner is repeated to close the outline, so four vertices give the three
            // segments of the line strip.
            v[3] = v[0];
            return 4;
        case UIPRIM_RECT:
            // Only p[0] and p[1] are used, as opposite corners; the other two corners are put
            // together from their coordinates.
            v[0] = {p[0].x, p[0].y, 0, colour};
            v[1] = {p[1].x, p[0].y, 0, colour};
            v[2] = {p[0].x, p[1].y, 0, colour};
            v[3] = {p[1].x, p[1].y, 0, colour};
            return 4;
        default:
            return 0;
    }
}

// The last argument of these draws counts lines or triangles, not vertices, while `first` is a
// vertex index into the bound buffer.
void DrawPrimitiveKind(CRenderDevice* device, int32_t kind, uint32_t first) {
    switch (kind) {
        case UIPRIM_LINE:
            device->DrawPrimitive(PrimitiveType::LineList, first, 1);
            break;
        case UIPRIM_TRIANGLE:
            device->DrawPrimitive(PrimitiveType::TriangleList, first, 1);
            break;
        case UIPRIM_TRIANGLE_EDGE:
            device->DrawPrimitive(PrimitiveType::LineStrip, first, 3);
            break;
        case UIPRIM_RECT:
            device->DrawPrimitive(PrimitiveType::TriangleStrip, first, 2);
            break;
        default:
            break;
    }
}

}  // namespace

void SetSpriteBatch(CUISpriteBatch* batch) {
    s_spriteBatch = batch;
}

CUISpriteBatch* GetSpriteBatch() {
    return s_spriteBatch;
}

// --- CMatrixPool ----------------------------------------------------------------------------

CMatrixPool::~CMatrixPool() = default;

Matrix* CMatrixPool::Get() {
    // Matrices are made in blocks of 64. The pool owns the blocks through pointers, so growing the
    // block list does not move a matrix already handed out.
    if (m_free.empty()) {
        m_blocks.push_back(std::make_unique<Block>());
        Block& block = *m_blocks.back();
        // Pushed from last to first, so the back of the list, which is taken first, is matrix 0
        // and a block is used in address order.
        for (int i = 63; i >= 0; --i) {
            m_free.push_back(&block.matrices[i]);
        }
    }
    // The matrix is not reset here: a reused one still holds its last user's values, so the caller
    // must fill it in.
    Matrix* const matrix = m_free.back();
    m_free.pop_back();
    return matrix;
}

void CMatrixPool::Release(Matrix* matrix) {
    // Null is ignored. A matrix must come back only once, as a second release would list it twice
    // and later give it to two users.
    if (matrix) {
        m_free.push_back(matrix);
    }
}

// --- CUISpriteBatch -------------------------------------------------------------------------

CUISpriteBatch::CUISpriteBatch(CRenderSysD3D* renderSys) : m_renderSys(renderSys) {
    // Without a render system or buffer manager no buffers are created here; the immediate quad
    // and primitive methods return early when their buffer is null.
    if (m_renderSys && m_renderSys->GetBufferMgr()) {
        CHwBufferMgrD3D* const buffers = m_renderSys->GetBufferMgr();
        m_quadBuffer = buffers->CreateVertexBuffer(sizeof(VtxPosColorTex), BATCH_START_VERTICES,
                                                   HWBUF_DYNAMIC | HWBUF_WRITEONLY, true, false);
        m_primitiveBuffer =
            buffers->CreateVertexBuffer(sizeof(VtxPosColor), BATCH_START_VERTICES,
                                        HWBUF_DYNAMIC | HWBUF_WRITEONLY, true, false);
    }
}

CUISpriteBatch::~CUISpriteBatch() {
    delete m_quadBuffer;
    delete m_primitiveBuffer;
    // A batch that has since been replaced as the current one must not clear its successor's
    // registration.
    if (s_spriteBatch == this) {
        s_spriteBatch = nullptr;
    }
}

void CUISpriteBatch::SetWorld(const Matrix* world) {
    m_renderSys->SetWorldTransform(world ? *world : MatrixIdentity());
}

// The rectangles and the four colours are copied into the record, but only the pointer to the
// world is kept. In deferred mode a matrix changed after this call therefore changes where the
// quad is drawn.
void CUISpriteBatch::AddQuad4(const UIRectF& dest, uint32_t depth, const UIRectF& uv,
                              uint32_t texture, const uint32_t colours[4], const Matrix* world) {
    QuadRecord quad;
    quad.dest    = dest;
    quad.uv      = uv;
    quad.texture = texture;
    std::memcpy(quad.colours, colours, sizeof(quad.colours));
    quad.world = world;
    quad.depth = depth;
    if (!m_deferred) {
        DrawQuadNow(quad);
        return;
    }
    m_quads.push_back(quad);
    // A new record makes the vertices of an earlier flush out of date, so the next Flush sorts and
    // fills them again.
    m_quadsPrepared = false;
}

void CUISpriteBatch::AddQuad(const UIRectF& dest, uint32_t depth, const UIRectF& uv,
                             uint32_t texture, uint32_t colour, const Matrix* world) {
    const uint32_t colours[4] = {colour, colour, colour, colour};
    AddQuad4(dest, depth, uv, texture, colours, world);
}

void CUISpriteBatch::AddPrimitive(const Vec2 points[3], uint32_t depth, uint32_t colour,
                                  const Matrix* world, int32_t kind) {
    PrimitiveRecord primitive;
    // Three points are read whatever the kind, so a line or a rectangle must also be passed an
    // array of three.
    std::copy(points, points + 3, primitive.points);
    primitive.kind   = kind;
    primitive.colour = colour;
    primitive.world  = world;
    primitive.depth  = depth;
    if (!m_deferred) {
        DrawPrimitiveNow(primitive);
        return;
    }
    m_primitives.push_back(primitive);
    m_primitivesPrepared = false;
}

// The record holds a plain pointer to the object, which has to outlive the flush in deferred mode.
void CUISpriteBatch::AddViewportObject(const DevRect& rect, uint32_t depth,
                                       IUIViewportObject* object, int32_t lightPreset) {
    const ViewportRecord record{rect, object, lightPreset, depth};
    if (!m_deferred) {
        // Even a single view needs the begin and end pair, because drawing it replaces the
        // screen's projection, lighting and render states.
        BeginViewports();
        DrawViewportNow(record);
        EndViewports();
        return;
    }
    m_viewports.push_back(record);
}

void CUISpriteBatch::AddText(const DevRect& rect, uint32_t depth, uint32_t font, const char* text,
                             int32_t length, uint32_t flags, uint32_t colour, int32_t style,
                             uint32_t outlineColour, const Matrix* world) {
    if (!text) {
        return;
    }
    TextRecord record;
    record.rect          = rect;
    record.font          = font;
    record.length        = length;
    record.flags         = flags;
    record.colour        = colour;
    record.outlineColour = outlineColour;
    record.style         = style;
    record.depth         = depth;
    record.world         = world;
    if (!m_deferred) {
        // Nothing is queued on this path, so the caller's own text is used directly and is not
        // copied.
        DrawTextNow(record, text);
        return;
    }
    // The caller's text may not outlive the frame; its bytes go into the batch's own buffer,
    // which keeps its capacity, so queueing text allocates nothing once the screen is built.
    record.textAt = m_textBytes.size();
    // The terminating zero is copied too. The record stores an offset and not a pointer, since a
    // later insert may move the buffer: after "AB" the next text starts at 3.
    m_textBytes.insert(m_textBytes.end(), text, text + std::strlen(text) + 1);
    m_texts.push_back(record);
}

// Has to run before a new set of records is added, as Flush does not empty the queues and old
// records would be drawn again. The text bytes go together with the text records, whose offsets
// point into them.
void CUISpriteBatch::Begin() {
    m_quadsPrepared      = false;
    m_primitivesPrepared = false;
    m_quads.clear();
    m_primitives.clear();
    m_viewports.clear();
    m_texts.clear();
    m_textBytes.clear();
}

// --- immediate drawing ----------------------------------------------------------------------

void CUISpriteBatch::DrawQuadNow(const QuadRecord& quad) {
    if (!m_quadBuffer) {
        return;
    }
    uint32_t    first  = 0;
    // The lock chooses where in the buffer the four vertices go and reports it in `first`, which
    // the draw call below has to use.
    void* const data   = m_quadBuffer->LockElements(&first, 4);
    const bool  placed = PlaceableWorld(quad.world);
    if (data) {
        auto* const v = static_cast<VtxPosColorTex*>(data);
        FillQuadVertices(v, quad.dest, quad.uv, quad.colours);
        if (placed && quad.world != nullptr) {
            PlaceQuadVertices(v, *quad.world);
        }
        m_quadBuffer->Unlock();
    }
    m_quadsPrepared = false;  // the ring may have moved over prepared vertices
    // Corners already moved by the world must be drawn with the identity, or the matrix would be
    // applied twice.
    SetWorld(placed ? nullptr : quad.world);
    CRenderDevice* const device = m_renderSys->GetDevice();
    device->SetFvf(VertexFormatTable.rows[VtxFmtPosColorTex].fvf);
    m_renderSys->SetStreamSource(0, m_quadBuffer);
    m_renderSys->SetTexture(0, quad.texture);
    device->DrawPrimitive(PrimitiveType::TriangleStrip, first, 2);
}

// Like DrawQuadNow but with four free corners, for shapes that are not upright rectangles. They
// must come as top-left, top-right, bottom-left, bottom-right to fit the texture coordinates and
// the strip. It draws at once even in deferred mode, so it does not take part in the depth order.
void CUISpriteBatch::DrawQuadCorners(const Vec2 corners[4], const UIRectF& uv, uint32_t texture,
                                     const uint32_t colours[4], const Matrix* world) {
    if (!m_quadBuffer) {
        return;
    }
    uint32_t    first  = 0;
    void* const data   = m_quadBuffer->LockElements(&first, 4);
    const bool  placed = PlaceableWorld(world);
    if (data) {
        auto* v = static_cast<VtxPosColorTex*>(data);
        v[0]    = {corners[0].x, corners[0].y, 0, colours[0], uv.left, uv.top};
        v[1]    = {corners[1].x, corners[1].y, 0, colours[1], uv.right, uv.top};
        v[2]    = {corners[2].x, corners[2].y, 0, colours[2], uv.left, uv.bottom};
        v[3]    = {corners[3].x, corners[3].y, 0, colours[3], uv.right, uv.bottom};
        if (placed && world != nullptr) {
            PlaceQuadVertices(v, *world);
        }
        m_quadBuffer->Unlock();
    }
    // The four vertices went into the buffer the queued quads share, so prepared ones can no
    // longer be relied on.
    m_quadsPrepared = false;
    SetWorld(placed ? nullptr : world);
    CRenderDevice* const device = m_renderSys->GetDevice();
    device->SetFvf(VertexFormatTable.rows[VtxFmtPosColorTex].fvf);
    m_renderSys->SetStreamSource(0, m_quadBuffer);
    m_renderSys->SetTexture(0, texture);
    device->DrawPrimitive(PrimitiveType::TriangleStrip, first, 2);
}

void CUISpriteBatch::DrawPrimitiveNow(const PrimitiveRecord& primitive) {
    // An unknown kind has zero vertices and is dropped here before an empty lock is made.
    const uint32_t count = PrimitiveVertexCountOf(primitive.kind);
    if (!m_primitiveBuffer || count == 0) {
        return;
    }
    uint32_t    first = 0;
    void* const data  = m_primitiveBuffer->LockElements(&first, count);
    if (data) {
        FillPrimitiveVertices(static_cast<VtxPosColor*>(data), primitive.points, primitive.kind,
                              primitive.colour);
        m_primitiveBuffer->Unlock();
    }
    // This draw shares its buffer with the queued primitives, which must be filled again before
    // the next flush.
    m_primitivesPrepared = false;
    // Unlike quads, primitives are not placed beforehand; their world goes to the device as it is.
    SetWorld(primitive.world);
    CRenderDevice* const device = m_renderSys->GetDevice();
    // These vertices carry no texture coordinates, so the texture left by the last quad must not
    // stay set.
    m_renderSys->SetTexture(0, 0);
    device->SetFvf(VertexFormatTable.rows[VtxFmtPosColor].fvf);
    m_renderSys->SetStreamSource(0, m_primitiveBuffer);
    DrawPrimitiveKind(device, primitive.kind, first);
}

void CUISpriteBatch::ViewportDepthRange(uint32_t depth, float* minZ, float* maxZ) {
    // Splits the z range into three bands, with higher interface depths getting smaller z. Under
    // the usual test, where smaller is nearer, a view in a higher band is not cut by z values that
    // one in a lower band left behind. The threshold is tested first; past it, 4999 still falls in
    // the middle band and 5000 in the nearest.
    if (depth < UI_VIEWPORT_DEPTH_THRESHOLD) {
        *minZ = 0.7f;
        *maxZ = 1.0f;
    } else if (depth > 4999) {
        *minZ = 0.0f;
        *maxZ = 0.4f;
    } else {
        *minZ = 0.4f;
        *maxZ = 0.7f;
    }
}

void CUISpriteBatch::BeginViewports() {
    // Saves the screen's state and sets up what the views share. There is one place to save to, so
    // calls must not nest, and EndViewports has to follow before flat drawing goes on.
    CRenderDevice* const device = m_renderSys->GetDevice();
    // The screen's own states come back at the end: the views' materials change them.
    m_screenProjection = device->GetTransform(TransformType::Projection);
    // States are saved by number, from 0 up to SCREEN_STATES; EndViewports writes back the same
    // range.
    for (uint32_t i = 0; i < SCREEN_STATES; ++i) {
        m_screenStates[i] = device->GetRenderState(static_cast<RenderState>(i));
    }
    m_renderSys->SetViewTransform(CCameraMgr::GetUICameraNear()->GetView());
    m_renderSys->SetDepth(true, true);
    m_renderSys->SetLighting(true);
    m_renderSys->SetTextureAddress(0, TextureAddress::Wrap);
}

void CUISpriteBatch::SetViewportLight(int32_t preset) {
    const RenderLightDesc light = ViewportLight(preset).GetLightDesc();
    m_renderSys->SetLight(0, &light);
}

void CUISpriteBatch::DrawViewportNow(const ViewportRecord& record) {
    if (!record.object) {
        return;
    }
    const DevRect& r = record.rect;
    // Empty rectangles would lead to a division by a zero width below, and a negative left or top
    // would turn into a huge number in the unsigned viewport fields.
    if (r.right <= r.left || r.bottom <= r.top || r.left < 0 || r.top < 0) {
        return;
    }
    CRenderDevice* const device = m_renderSys->GetDevice();
    Viewport             viewport;
    viewport.x      = static_cast<uint32_t>(r.left);
    viewport.y      = static_cast<uint32_t>(r.top);
    viewport.width  = static_cast<uint32_t>(r.right - r.left);
    viewport.height = static_cast<uint32_t>(r.bottom - r.top);
    ViewportDepthRange(record.depth, &viewport.minZ, &viewport.maxZ);
    m_renderSys->SetViewport(viewport);
    SetViewportLight(record.lightPreset);
    CCameraMgr* const cameras = g_pCameraMgr;
    if (cameras != nullptr) {
        // The view is 128 units wide whatever its rectangle, so a figure keeps its size.
        const auto w               = static_cast<float>(viewport.width);
        // A 200 by 100 rectangle gives an aspect of 2 and a view of 128 by 64 units.
        const auto h               = static_cast<float>(viewport.height);
        cameras->m_aspect          = w / h;
        cameras->m_viewportWidth   = 128.0f;
        cameras->m_viewportHeight  = h * 128.0f / w;
        // Both projections are marked stale after the size fields change and before one is
        // fetched, since they depend on those sizes.
        cameras->m_projectionDirty = cameras->m_uiProjectionDirty = 1;
        const uint8_t preset       = record.object->m_cameraPreset;
        m_renderSys->SetViewTransform(ViewportCamera(preset)->GetView());
        // The narrower projection belongs to the low camera, so preset 2 has to select both.
        m_renderSys->SetProjectionTransform(preset == 2 ? &cameras->GetUIProjection2()
                                                        : &cameras->GetUIProjection());
    }
    record.object->Render();
    // The object's Render may leave its own blending and alpha test behind; the effects start from
    // plain alpha blending with no pixels rejected.
    m_renderSys->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    m_renderSys->SetAlphaTest(CompareFunc::Always, 0);
    if (g_pEffectMgr != nullptr) {
        g_pEffectMgr->Render(3, record.object);  // the effects this view owns
        g_pEffectMgr->Render(5, nullptr);
    }
    m_renderSys->SetTextureAddress(0, TextureAddress::Wrap);
    // The viewport goes back to the full back buffer after each view, but the view and projection
    // transforms stay changed until EndViewports.
    Viewport whole;
    whole.width  = device->GetBackBufferWidth();
    whole.height = device->GetBackBufferHeight();
    m_renderSys->SetViewport(whole);
    // The camera manager is shared, so it gets the whole screen's size back and its projections
    // are marked stale again; other users would otherwise work with this view's 128-unit width.
    if (cameras != nullptr) {
        cameras->m_viewportWidth   = static_cast<float>(whole.width);
        cameras->m_viewportHeight  = static_cast<float>(whole.height);
        cameras->m_aspect          = cameras->m_viewportWidth / cameras->m_viewportHeight;
        cameras->m_projectionDirty = cameras->m_uiProjectionDirty = 1;
    }
}

// Undoes BeginViewports. The projection comes back from the saved copy, while the view becomes the
// identity, as flat sprites are given in screen coordinates and need no camera.
void CUISpriteBatch::EndViewports() {
    CRenderDevice* const device = m_renderSys->GetDevice();
    for (uint32_t i = 0; i < SCREEN_STATES; ++i) {
        device->SetRenderState(static_cast<RenderState>(i), m_screenStates[i]);
    }
    m_renderSys->SetLight(0, nullptr);
    m_renderSys->SetViewTransform(MatrixIdentity());
    m_renderSys->SetProjectionTransform(&m_screenProjection);
}

void CUISpriteBatch::DrawTextNow(const TextRecord& record, const char* text) {
    if (!g_pFontMgr) {
        return;
    }
    CFontD3DWin* const font = g_pFontMgr->GetFontByHandle(record.font);
    if (!font) {
        return;
    }
    // Set before the font draws, as the text is placed through the world transform and would
    // otherwise take the previous item's matrix.
    SetWorld(record.world);
    // The font takes the rectangle by pointer, so it works on a copy and the queued record stays
    // as it was for another flush.
    DevRect rect = record.rect;
    font->DrawText(text, record.length, &rect, record.flags, record.colour, TEXT_PLACE_WORLD,
                   record.outlineColour, record.style);
}

// --- deferred drawing -----------------------------------------------------------------------

uint32_t CUISpriteBatch::PrimitiveVertexCountOf(int32_t kind) const {
    switch (kind) {
        case UIPRIM_LINE:
            return 2;
        case UIPRIM_TRIANGLE:
            return 3;
        case UIPRIM_TRIANGLE_EDGE:
        case UIPRIM_RECT:
            return 4;
        default:
            return 0;
    }
}

bool CUISpriteBatch::EnsureCapacity(CHwVtxBufferD3D** buffer, uint32_t stride, uint32_t vertices) {
    if (!*buffer) {
        return false;
    }
    uint32_t capacity = (*buffer)->GetCount();
    if (capacity >= vertices) {
        return true;
    }
    // Doubling keeps regrowth rare: from 128 vertices, a need for 300 goes through 256 to 512.
    while (capacity < vertices) {
        capacity *= 2;
    }
    // The old contents are lost, which suits the Prepare methods as they write the whole queue
    // afterwards. If the new buffer cannot be made, the caller's pointer is left null and false is
    // returned.
    delete *buffer;
    *buffer = m_renderSys->GetBufferMgr()->CreateVertexBuffer(
        stride, capacity, HWBUF_DYNAMIC | HWBUF_WRITEONLY, true, false);
    return *buffer != nullptr;
}

void CUISpriteBatch::PrepareQuads() {
    // The sort is stable because quads of equal depth may overlap, and the one added later must
    // stay on top.
    std::stable_sort(m_quads.begin(), m_quads.end(),
                     [](const QuadRecord& a, const QuadRecord& b) { return a.depth < b.depth; });
    const auto vertices = static_cast<uint32_t>(m_quads.size() * 4);
    if (vertices == 0 || !EnsureCapacity(&m_quadBuffer, sizeof(VtxPosColorTex), vertices)) {
        return;
    }
    // The whole queue goes in under one lock, so quad number i starts at m_quadFirst + 4 * i;
    // Flush relies on that.
    void* const data = m_quadBuffer->LockElements(&m_quadFirst, vertices);
    if (!data) {
        return;
    }
    auto* v = static_cast<VtxPosColorTex*>(data);
    for (QuadRecord& quad : m_quads) {
        FillQuadVertices(v, quad.dest, quad.uv, quad.colours);
        // Remembered in the record so that Flush knows whether to draw with the identity or with
        // the quad's own world.
        quad.placed = PlaceableWorld(quad.world);
        if (quad.placed && quad.world != nullptr) {
            PlaceQuadVertices(v, *quad.world);
        }
        v += 4;
    }
    m_quadBuffer->Unlock();
    m_quadsPrepared = true;
}

void CUISpriteBatch::PreparePrimitives() {
    // Not a stable sort: primitives of equal depth may be drawn in any order, so overlapping ones
    // need different depths.
    std::sort(m_primitives.begin(), m_primitives.end(),
              [](const PrimitiveRecord& a, const PrimitiveRecord& b) { return a.depth < b.depth; });
    uint32_t vertices = 0;
    // Primitives differ in size, so their starts are kept in a list that runs parallel to the
    // sorted queue. A line, a rectangle and a triangle start at 0, 2 and 6, and 9 vertices are
    // locked.
    m_primitiveStarts.clear();
    for (const PrimitiveRecord& primitive : m_primitives) {
        m_primitiveStarts.push_back(vertices);
        vertices += PrimitiveVertexCountOf(primitive.kind);
    }
    if (vertices == 0 || !EnsureCapacity(&m_primitiveBuffer, sizeof(VtxPosColor), vertices)) {
        return;
    }
    void* const data = m_primitiveBuffer->LockElements(&m_primitiveFirst, vertices);
    if (!data) {
        return;
    }
    auto* v = static_cast<VtxPosColor*>(data);
    for (const PrimitiveRecord& primitive : m_primitives) {
        v += FillPrimitiveVertices(v, primitive.points, primitive.kind, primitive.colour);
    }
    m_primitiveBuffer->Unlock();
    m_primitivesPrepared = true;
}

void CUISpriteBatch::Flush() {
    // When nothing was added or drawn at once since the last flush, the vertices already in the
    // buffer are used again.
    if (!m_quadsPrepared) {
        PrepareQuads();
    }
    if (!m_primitivesPrepared) {
        PreparePrimitives();
    }
    const auto byDepth = [](const auto& a, const auto& b) { return a.depth < b.depth; };
    // Views and texts have no prepared vertices and no flag, so they are sorted on each flush.
    std::sort(m_viewports.begin(), m_viewports.end(), byDepth);
    std::sort(m_texts.begin(), m_texts.end(), byDepth);

    CRenderDevice* const device = m_renderSys->GetDevice();
    size_t               q = 0, p = 0, v = 0, t = 0;
    // Merges the four sorted queues. A pass finds the lowest depth at their heads and draws
    // everything of that depth: first quads, then primitives, views and texts. Quads at 1 and 5
    // with a text at 3 come out as quad, text, quad. At least one head has the chosen depth, so a
    // pass uses up a record and the loop ends.
    while (q < m_quads.size() || p < m_primitives.size() || v < m_viewports.size() ||
           t < m_texts.size()) {
        uint32_t key = UINT32_MAX;
        if (q < m_quads.size())
            key = std::min(key, m_quads[q].depth);
        if (p < m_primitives.size())
            key = std::min(key, m_primitives[p].depth);
        if (v < m_viewports.size())
            key = std::min(key, m_viewports[v].depth);
        if (t < m_texts.size())
            key = std::min(key, m_texts[t].depth);

        if (q < m_quads.size() && m_quads[q].depth == key) {
            // Vertex format and stream are set again for each run of quads, because the
            // primitives, views or texts drawn in between may have changed them.
            device->SetFvf(VertexFormatTable.rows[VtxFmtPosColorTex].fvf);
            m_renderSys->SetStreamSource(0, m_quadBuffer);
            for (; q < m_quads.size() && m_quads[q].depth == key; ++q) {
                SetWorld(m_quads[q].placed ? nullptr : m_quads[q].world);
                m_renderSys->SetTexture(0, m_quads[q].texture);
                // With m_quadFirst at 128, the third quad (q = 2) starts at vertex 136.
                device->DrawPrimitive(PrimitiveType::TriangleStrip,
                                      m_quadFirst + static_cast<uint32_t>(q) * 4, 2);
            }
        }
        if (p < m_primitives.size() && m_primitives[p].depth == key) {
            m_renderSys->SetTexture(0, 0);
            device->SetFvf(VertexFormatTable.rows[VtxFmtPosColor].fvf);
            m_renderSys->SetStreamSource(0, m_primitiveBuffer);
            for (; p < m_primitives.size() && m_primitives[p].depth == key; ++p) {
                SetWorld(m_primitives[p].world);
                DrawPrimitiveKind(device, m_primitives[p].kind,
                                  m_primitiveFirst + m_primitiveStarts[p]);
            }
        }
        if (v < m_viewports.size() && m_viewports[v].depth == key) {
            // Views of one depth share a single save and restore of the screen's states; a run at
            // another depth gets its own, as flat items may lie between them.
            BeginViewports();
            for (; v < m_viewports.size() && m_viewports[v].depth == key; ++v) {
                DrawViewportNow(m_viewports[v]);
            }
            EndViewports();
        }
        // Texts come last within a depth, so a label lies over the quad it shares its depth with.
        for (; t < m_texts.size() && m_texts[t].depth == key; ++t) {
            // The address is worked out only now, when the byte buffer no longer grows.
            DrawTextNow(m_texts[t], m_textBytes.data() + m_texts[t].textAt);
        }
    }
}
