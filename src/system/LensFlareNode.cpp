/*
 * Draws a lens flare as a row of textured quads strung along the line from a light through the
 * screen centre. `Draw` first asks `IsVisible` about age and viewing angle, then projects the
 * light, lets `LayOutLensFlare` place the elements, and writes the quads into a shared vertex
 * buffer. Any step that fails ends the frame's flare without drawing.
 */
#include "system/LensFlareNode.h"

#include <algorithm>
#include <cmath>

#include "system/CameraMgr.h"
#include "system/HwBufferMgrD3D.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"
#include "system/VertexFormat.h"

namespace {
// One element's picture takes an eighth of the texture's height, so the table's v values are
// multiples of this.
constexpr float FLARE_ROW_HEIGHT  = 0.125f;
constexpr float FLARE_MAX_DEGREES = 40.0f;
constexpr float FLARE_SPREAD      = 0.8f;
}  // namespace

// Each row gives the top v, the ARGB colour, the position along the line and half the quad's size
// in pixels. Position 0 sits on the light, negative ones lie beyond it away from the centre, and
// at scale 1 position 1.25 falls on the centre, as 1.25 * 0.8 = 1.
const LensFlareElement LENS_FLARE_TABLE[LENS_FLARE_ELEMENTS] = {
    {0.375f, 0x80FFCF6F, -0.25f, 8},    {0.0f, 0xC0FFA0C0, 0.0f, 120},
    {0.125f, 0xA0F06080, 0.0f, 40},     {0.25f, 0xA0E03040, 0.0f, 100},
    {0.375f, 0x68F0A090, 0.27f, 11.5f}, {0.5f, 0x781030D0, 0.45f, 31.5f},
    {0.5f, 0x704060E0, 0.6f, 7.5f},     {0.5f, 0x8070A0D0, 0.75f, 15.5f},
    {0.25f, 0x60F04040, 0.85f, 4.5f},   {0.0f, 0x80F0C0F0, 1.05f, 6.5f},
    {0.375f, 0x60F0C0F0, 1.3f, 6.5f},   {0.5f, 0x60F0C0F0, 1.4f, 11.5f},
    {0.0f, 0x60706000, 1.45f, 9.5f},    {0.5f, 0x6070A0F0, 1.7f, 21.5f},
    {0.375f, 0x6080C0F0, 1.77f, 44.5f}, {0.25f, 0x68106000, 1.81f, 13.5f},
    {0.375f, 0x70E06000, 2.1f, 33.5f},  {0.125f, 0x80F06030, 2.4f, 130.5f},
    {0.25f, 0x8070A0F0, 2.8f, 19.5f},
};

// On false the layout is left unwritten and must not be used.
bool LayOutLensFlare(Vec2 light, uint32_t width, uint32_t height, LensFlareLayout* layout) {
    // The centre and the scale step divide by the half height and an eighth of the width.
    if (width < 8 || height < 2) {
        return false;
    }
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    if (light.x < 0 || light.y < 0 || light.x > w || light.y > h) {
        return false;
    }
    const Vec2  centre    = {static_cast<float>(width / 2), static_cast<float>(height / 2)};
    const float dx        = light.x - centre.x;
    // Vertical distance is stretched to the half width, so that all edges count alike: on 800x600
    // a light at the middle of the top edge gives dy = -300 / 300 * 400 = -400.
    const float dy        = (light.y - centre.y) / centre.y * centre.x;
    const float d         = std::sqrt(dx * dx + dy * dy);
    // In a corner of 800x600 the ratio is 1, which gives 0.25 * 50 = 12.5 and is capped to 1
    // below.
    float       intensity = (1.25f - d / (centre.x * std::sqrt(2.0f))) * 50.0f;
    if (intensity <= 0) {
        return false;
    }
    layout->intensity = std::min(intensity, 1.0f);
    const auto q      = static_cast<float>(width / 8);
    // Near the centre the line gets short, so the elements are spread up to twice as far. With
    // width 800, q is 100: d = 50 gives 1.5, and from d = 100 on it stays 1.
    layout->scale     = d / q < 1.0f ? 2.0f - d / q : 1.0f;
    for (uint32_t i = 0; i < LENS_FLARE_ELEMENTS; ++i) {
        // With the light at (200, 300) on 800x600 the scale is 1, and position 0.75 lands at x =
        // 200 + 200 * 0.6 = 320.
        layout->centres[i] =
            light +
            (centre - light) * (layout->scale * LENS_FLARE_TABLE[i].position * FLARE_SPREAD);
    }
    return true;
}

CLensFlareNode::CLensFlareNode() : m_startTime(SceneNowMs()) {
    if (g_pTextureMgr != nullptr) {
        m_texture = g_pTextureMgr->Load("lensflare.bmp");
    }
}

CLensFlareNode::~CLensFlareNode() {
    // The manager may be gone before the node, hence the second test.
    if (m_texture != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->Release(m_texture);
    }
}

bool CLensFlareNode::IsVisible() const {
    if (SceneNowMs() - m_startTime > m_period) {
        return false;
    }
    const CCameraMgr* const cameras = g_pCameraMgr;
    const CCamera* const    camera  = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    if (camera == nullptr) {
        return false;
    }
    const Vec3  eye   = camera->GetEye();
    const Vec3  a     = Vec3Normalize(m_localPosition - eye);
    const Vec3  b     = Vec3Normalize(camera->GetTarget() - eye);
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const float angle = ToDegree(std::acos(std::clamp(Vec3Dot(a, b), -1.0f, 1.0f)));
    return angle > 0.0f && angle < FLARE_MAX_DEGREES;
}

// Returns (-1, -1) when there is no projection, which the layout's bounds test then rejects.
Vec2 CLensFlareNode::ProjectLight() const {
    CCameraMgr* const cameras = g_pCameraMgr;
    if (cameras == nullptr) {
        return {-1, -1};
    }
    const Matrix viewProjection = cameras->GetView() * cameras->GetProjection();
    const Vec4   p              = Vec3Transform(m_localPosition, viewProjection);
    if (p.w == 0.0f) {
        return {-1, -1};
    }
    // Maps -1..1 to 800x600 with y turned downwards: 0.5 in both becomes (600, 150).
    return {(p.x / p.w + 1.0f) * 400.0f, 300.0f - p.y / p.w * 300.0f};
}

void CLensFlareNode::Draw() {
    CRenderSysD3D* const render = g_pRenderSys;
    if (render == nullptr || render->GetDevice() == nullptr || !IsVisible()) {
        return;
    }
    CRenderDevice&  device = *render->GetDevice();
    LensFlareLayout layout;
    if (!LayOutLensFlare(ProjectLight(), device.GetBackBufferWidth(), device.GetBackBufferHeight(),
                         &layout)) {
        return;
    }
    CHwVtxBufferD3D* const ring =
        render->GetBufferMgr() != nullptr
            ? render->GetBufferMgr()->GetSharedVertexBuffer(VtxFmtScreenColorTex)
            : nullptr;
    // The lock reports in `first` where its vertices begin in the shared buffer; the draws below
    // must start from there.
    uint32_t    first = 0;
    auto* const out =
        ring != nullptr
            ? static_cast<VtxScreenColorTex*>(ring->LockElements(&first, LENS_FLARE_ELEMENTS * 4))
            : nullptr;
    if (out == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < LENS_FLARE_ELEMENTS; ++i) {
        const LensFlareElement& e = LENS_FLARE_TABLE[i];
        const Vec2              c = layout.centres[i];
        const float             s = e.halfSize;
        // Only alpha carries the intensity: 0x80 at 0.5 becomes 64, and the colour bits stay as
        // they are.
        const auto              alpha =
            static_cast<uint32_t>(static_cast<float>(e.colour >> 24) * layout.intensity);
        const uint32_t colour = (alpha << 24) | (e.colour & 0x00FFFFFFu);
        const float    v1     = e.v + FLARE_ROW_HEIGHT;
        // Corners go top left, top right, bottom left, bottom right, the order a two-triangle
        // strip needs.
        out[i * 4 + 0]        = {c.x - s, c.y - s, 0, 1, colour, 0, e.v};
        out[i * 4 + 1]        = {c.x + s, c.y - s, 0, 1, colour, 1, e.v};
        out[i * 4 + 2]        = {c.x - s, c.y + s, 0, 1, colour, 0, v1};
        out[i * 4 + 3]        = {c.x + s, c.y + s, 0, 1, colour, 1, v1};
    }
    ring->Unlock();
    render->SetStreamSource(0, ring);
    // Added light makes overlapping elements brighten each other, whatever their drawing order.
    render->SetBlend(BlendFactor::One, BlendFactor::One);
    render->SetBlendOp(BlendOp::Add);
    render->SetTexture(0, m_texture);
    device.SetFvf(VertexFormatTable.rows[VtxFmtScreenColorTex].fvf);
    // One strip per element, since a single strip would join neighbouring quads with stray
    // triangles.
    for (uint32_t i = 0; i < LENS_FLARE_ELEMENTS; ++i) {
        device.DrawPrimitive(PrimitiveType::TriangleStrip, first + i * 4, 2);
    }
}
