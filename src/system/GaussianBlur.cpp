/*
 * Does its work at construction and destruction. The constructor returns early, leaving m_ready
 * false, when the render system, device or textures are not available; the destructor copes with
 * whatever was built by then. RecordStates recognises a block by its pointer, so both block
 * members must be assigned before recording starts. The pass block is recorded first because it
 * works out m_stages, which the restore block then uses.
 */
#include "system/GaussianBlur.h"

#include <algorithm>

#include "system/HwBufferMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

CGaussianBlur* g_pGaussianBlur = nullptr;

namespace {

// Direct3D's "modulate alpha, add colour": current + current alpha x texture.
constexpr uint32_t TEXOP_MODULATEALPHA_ADDCOLOR = 18;
constexpr uint32_t BLUR_VERTEX_STRIDE           = 36;
constexpr uint32_t BLUR_VERTEX_COUNT            = 16;

}  // namespace

CGaussianBlur::CGaussianBlur(int32_t textureSize, int32_t taps, int32_t /*unused*/)
    : m_textureSize(textureSize), m_taps(taps) {
    g_pGaussianBlur = this;
    // An odd count gives the kernel a centre tap with offset 0. Raising comes before the cap, and
    // the cap is itself odd, so the result stays odd: 4 becomes 5, while 8 becomes 9 and then 7.
    if (m_taps % 2 == 0) {
        ++m_taps;
    }
    m_taps = std::min(m_taps, 7);
    // The size test also protects the unsigned conversion and the division by m_textureSize below.
    if (!g_pRenderSys || !g_pRenderSys->GetDevice() || !g_pTextureMgr || m_textureSize <= 0) {
        return;
    }
    CRenderDevice* const device = g_pRenderSys->GetDevice();
    const auto           size   = static_cast<uint32_t>(m_textureSize);
    m_textureA = g_pTextureMgr->CreateBlank("GuassianA", size, size, TEXKIND_RENDERTARGET,
                                            TexFormat::A8R8G8B8);
    m_textureB = g_pTextureMgr->CreateBlank("GuassianB", size, size, TEXKIND_RENDERTARGET,
                                            TexFormat::A8R8G8B8);
    // If only one texture was made, its id stays in the member for the destructor to release.
    if (m_textureA == 0 || m_textureB == 0) {
        return;
    }
    m_backWidth  = static_cast<int32_t>(device->GetBackBufferWidth());
    m_backHeight = static_cast<int32_t>(device->GetBackBufferHeight());
    g_pRenderSys->HoldStandInBackbuffer();
    m_holdsStandIn = true;
    // Offsets step by one texel around the centre: 3 taps on a 128 texture give -1/128, 0 and
    // 1/128. The horizontal kernel moves u only and the vertical one v only.
    for (int32_t i = 0; i < m_taps; ++i) {
        const float offset = static_cast<float>(i - m_taps / 2) / static_cast<float>(m_textureSize);
        m_horizontal.push_back({offset, 0.0f});
        m_vertical.push_back({0.0f, offset});
    }
    CRenderStateBatchMgrD3D* const blocks = g_pRenderSys->GetStateBlockMgr();
    m_passBlock                           = blocks->CreateAndRegister(0, this);
    m_restoreBlock                        = blocks->CreateAndRegister(0, this);
    // Called here explicitly, now that both members hold their blocks; a pointer matching neither
    // member is ignored by RecordStates.
    RecordStates(m_passBlock);
    RecordStates(m_restoreBlock);
    m_vertexBuffer = g_pRenderSys->GetBufferMgr()->CreateVertexBuffer(
        BLUR_VERTEX_STRIDE, BLUR_VERTEX_COUNT, HWBUF_DYNAMIC | HWBUF_WRITEONLY, true, false);
    m_ready = true;
}

// After an early return the buffer and blocks are still null, and deleting null does nothing. The
// managers are tested because they may already be gone, and the global is cleared only if no later
// blur has replaced it.
CGaussianBlur::~CGaussianBlur() {
    delete m_vertexBuffer;
    delete m_passBlock;
    delete m_restoreBlock;
    if (m_holdsStandIn && g_pRenderSys) {
        g_pRenderSys->DropStandInBackbuffer();
    }
    if (g_pTextureMgr) {
        g_pTextureMgr->Release(m_textureA);
        g_pTextureMgr->Release(m_textureB);
    }
    if (g_pGaussianBlur == this) {
        g_pGaussianBlur = nullptr;
    }
}

void CGaussianBlur::RecordStates(CRenderStateBlockD3D* block) {
    if (block == m_passBlock && block) {
        RecordPassStates();
    } else if (block == m_restoreBlock && block) {
        RecordRestoreStates();
    }
}

// Needs a live render system and device, which it uses without a test. The states are set between
// BeginBlock and EndBlock, so new ones for the pass belong between those calls.
void CGaussianBlur::RecordPassStates() {
    CRenderDevice& d = *g_pRenderSys->GetDevice();
    m_passBlock->BeginBlock();
    // One and One add the drawn colour to what the target already holds, so successive draws
    // accumulate.
    g_pRenderSys->SetBlend(BlendFactor::One, BlendFactor::One);
    // At most two stages are used: a device with 8 simultaneous textures gives 2, a device with
    // one gives 1.
    m_stages = static_cast<int32_t>(
        std::min<uint32_t>(g_pRenderSys->GetCaps()->maxSimultaneousTextures, 2));
    for (int32_t stage = 0; stage < m_stages; ++stage) {
        d.SetSamplerState(static_cast<uint32_t>(stage), SamplerState::AddressU, DevAddress::Clamp);
        d.SetSamplerState(static_cast<uint32_t>(stage), SamplerState::AddressV, DevAddress::Clamp);
    }
    // Stage 0 yields the first texture times the vertex colour, and passes the vertex alpha on
    // untouched. Stage 1 then adds the second texture times that alpha, so one draw takes two
    // samples with separate weights: a vertex colour of 0.5 and alpha of 0.25 give 0.5 * first +
    // 0.25 * second.
    d.SetTextureStageState(0, TextureStageState::ColorOp, DevTexOp::Modulate);
    d.SetTextureStageState(0, TextureStageState::ColorArg1, DevTexArg::Texture);
    d.SetTextureStageState(0, TextureStageState::ColorArg2, DevTexArg::Diffuse);
    d.SetTextureStageState(0, TextureStageState::AlphaOp, DevTexOp::SelectArg1);
    d.SetTextureStageState(0, TextureStageState::AlphaArg1, DevTexArg::Diffuse);
    d.SetTextureStageState(1, TextureStageState::AlphaOp, DevTexOp::Disable);
    if (m_stages >= 2) {
        d.SetTextureStageState(1, TextureStageState::ColorOp, TEXOP_MODULATEALPHA_ADDCOLOR);
        d.SetTextureStageState(1, TextureStageState::ColorArg1, DevTexArg::Current);
        d.SetTextureStageState(1, TextureStageState::ColorArg2, DevTexArg::Texture);
    } else {
        // With a single stage only the sample weighted by the vertex colour is drawn.
        d.SetTextureStageState(1, TextureStageState::ColorOp, DevTexOp::Disable);
    }
    m_passBlock->EndBlock();
}

// Writes fixed values and does not bring back what was set before the pass. A state added to the
// pass block needs its counterpart here, or it would stay in force after the blur.
void CGaussianBlur::RecordRestoreStates() {
    CRenderDevice& d = *g_pRenderSys->GetDevice();
    m_restoreBlock->BeginBlock();
    // One and Zero replace the target's colour, which ends the accumulation.
    g_pRenderSys->SetBlend(BlendFactor::One, BlendFactor::Zero);
    for (int32_t stage = 0; stage < m_stages; ++stage) {
        d.SetSamplerState(static_cast<uint32_t>(stage), SamplerState::AddressU, DevAddress::Wrap);
        d.SetSamplerState(static_cast<uint32_t>(stage), SamplerState::AddressV, DevAddress::Wrap);
    }
    d.SetTextureStageState(0, TextureStageState::ColorOp, DevTexOp::Modulate);
    d.SetTextureStageState(0, TextureStageState::ColorArg1, DevTexArg::Texture);
    d.SetTextureStageState(0, TextureStageState::ColorArg2, DevTexArg::Diffuse);
    d.SetTextureStageState(0, TextureStageState::AlphaOp, DevTexOp::Modulate);
    d.SetTextureStageState(0, TextureStageState::AlphaArg1, DevTexArg::Texture);
    d.SetTextureStageState(0, TextureStageState::AlphaArg2, DevTexArg::Diffuse);
    d.SetTextureStageState(1, TextureStageState::ColorOp, DevTexOp::Disable);
    d.SetTextureStageState(1, TextureStageState::AlphaOp, DevTexOp::Disable);
    m_restoreBlock->EndBlock();
}
