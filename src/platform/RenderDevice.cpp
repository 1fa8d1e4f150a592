// The render device's core: the names of results and calls, the state a new device starts from
// (Direct3D's defaults), construction, and the frame. The device's other topics live beside it:
// formats, states and state blocks, drawing, objects (textures and buffers), render targets.

#include "platform/RenderDevice.h"

#include "platform/RenderDevice_local.h"

const char* DevResultName(DevResult result) {
    switch (result) {
        case DevResult::Ok:
            return "D3D_OK";
        case DevResult::DeviceLost:
            return "D3DERR_DEVICELOST";
        case DevResult::DeviceNotReset:
            return "D3DERR_DEVICENOTRESET";
        case DevResult::InvalidCall:
            return "D3DERR_INVALIDCALL";
        case DevResult::NotAvailable:
            return "D3DERR_NOTAVAILABLE";
        case DevResult::OutOfMemory:
            return "E_OUTOFMEMORY";
    }
    return "Unknown";
}

const char* DevCallName(DevCall call) {
    static const char* const names[] = {
        "SetTransform",
        "SetViewport",
        "SetRenderState",
        "SetTextureStageState",
        "SetSamplerState",
        "SetTexture",
        "SetLight",
        "LightEnable",
        "SetMaterial",
        "SetClipPlane",
        "SetFvf",
        "SetStreamSource",
        "SetIndices",
        "Clear",
        "DrawPrimitive",
        "DrawIndexedPrimitive",
        "DrawPrimitiveUp",
        "BeginScene",
        "EndScene",
        "Present",
        "TestCooperativeLevel",
        "Reset",
        "SetRenderTarget",
        "SetDepthStencilSurface",
        "StretchRect",
        "GetRenderTargetData",
        "BeginStateBlock",
        "EndStateBlock",
        "ApplyStateBlock",
        "CaptureStateBlock",
        "CreateTexture",
        "CreateVertexBuffer",
        "CreateIndexBuffer",
        "LockBuffer",
        "UnlockBuffer",
        "ReadPixels",
    };
    const auto index = static_cast<size_t>(call);
    return index < std::size(names) ? names[index] : "Unknown";
}

DeviceState DefaultDeviceState(uint32_t backBufferWidth, uint32_t backBufferHeight) {
    DeviceState state;
    for (Matrix& m : state.transforms) {
        m = MatrixIdentity();
    }
    auto rs = [&](RenderState s) -> uint32_t& {
        return state.renderStates[static_cast<size_t>(s)];
    };
    rs(RenderState::ZEnable)               = 1;
    rs(RenderState::ZWriteEnable)          = 1;
    rs(RenderState::ZFunc)                 = DevCmp::LessEqual;
    rs(RenderState::AlphaFunc)             = DevCmp::Always;
    rs(RenderState::SrcBlend)              = DevBlend::One;
    rs(RenderState::DestBlend)             = DevBlend::Zero;
    rs(RenderState::BlendOp)               = DevBlendOp::Add;
    rs(RenderState::CullMode)              = DevCull::CounterClockwise;
    rs(RenderState::Lighting)              = 1;
    rs(RenderState::DiffuseMaterialSource) = DevMaterialSource::Color1;
    rs(RenderState::AmbientMaterialSource) = DevMaterialSource::Material;
    rs(RenderState::TextureFactor)         = 0xFFFFFFFFu;
    rs(RenderState::ColorWriteEnable)      = 0xF;
    for (uint32_t stage = 0; stage < DEV_MAX_STAGES; ++stage) {
        uint32_t* ts = state.stageStates[stage];
        ts[static_cast<size_t>(TextureStageState::ColorOp)] =
            stage == 0 ? DevTexOp::Modulate : DevTexOp::Disable;
        ts[static_cast<size_t>(TextureStageState::ColorArg1)] = DevTexArg::Texture;
        ts[static_cast<size_t>(TextureStageState::ColorArg2)] = DevTexArg::Current;
        ts[static_cast<size_t>(TextureStageState::AlphaOp)] =
            stage == 0 ? DevTexOp::SelectArg1 : DevTexOp::Disable;
        ts[static_cast<size_t>(TextureStageState::AlphaArg1)]     = DevTexArg::Texture;
        ts[static_cast<size_t>(TextureStageState::AlphaArg2)]     = DevTexArg::Current;
        ts[static_cast<size_t>(TextureStageState::TexCoordIndex)] = stage;
        uint32_t* ss                                              = state.samplerStates[stage];
        ss[static_cast<size_t>(SamplerState::AddressU)]           = DevAddress::Wrap;
        ss[static_cast<size_t>(SamplerState::AddressV)]           = DevAddress::Wrap;
        ss[static_cast<size_t>(SamplerState::AddressW)]           = DevAddress::Wrap;
        ss[static_cast<size_t>(SamplerState::MinFilter)]          = DevFilter::Point;
        ss[static_cast<size_t>(SamplerState::MagFilter)]          = DevFilter::Point;
        ss[static_cast<size_t>(SamplerState::MipFilter)]          = DevFilter::None;
    }
    state.viewport = {0, 0, backBufferWidth, backBufferHeight, 0.0f, 1.0f};
    return state;
}

CRenderDevice::CRenderDevice(uint32_t backBufferWidth, uint32_t backBufferHeight)
    : m_state(DefaultDeviceState(backBufferWidth, backBufferHeight)),
      m_backBufferWidth(backBufferWidth),
      m_backBufferHeight(backBufferHeight),
      m_owner(std::this_thread::get_id()),
      m_worldMatrices(DEV_MAX_BLEND_MATRICES, MatrixIdentity()) {}

CRenderDevice::~CRenderDevice() = default;

// --- frame ----------------------------------------------------------------------------------

DevResult CRenderDevice::TestCooperativeLevel() {
    Record(DevCall::TestCooperativeLevel);
    return DevResult::Ok;
}

DevResult CRenderDevice::Reset() {
    Record(DevCall::Reset);
    return DevResult::Ok;
}

DevResult CRenderDevice::BeginScene() {
    Record(DevCall::BeginScene);
    if (m_inScene) {
        return DevResult::InvalidCall;
    }
    FlushQuads();
    UploadPending();
    const DevResult result = DoBeginScene();
    if (result == DevResult::Ok) {
        m_inScene = true;
        BeginFrameStats();
    }
    return result;
}

DevResult CRenderDevice::EndScene() {
    Record(DevCall::EndScene);
    if (!m_inScene) {
        return DevResult::InvalidCall;
    }
    FlushQuads();
    EndFrameStats();
    m_inScene = false;
    return DoEndScene();
}

DevResult CRenderDevice::Present() {
    Record(DevCall::Present);
    FlushQuads();
    return m_screenDiscarded ? DevResult::Ok : DoPresent();
}

void CRenderDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    Record(DevCall::Clear, flags, color);
    FlushQuads();
    if (!ScreenSkipped()) {
        DoClear(flags, color, z, stencil);
    }
}
