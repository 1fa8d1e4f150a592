#include "platform/RenderDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/LogMgr.h"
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
    UploadPending();
    const DevResult result = DoBeginScene();
    if (result == DevResult::Ok) {
        m_inScene = true;
    }
    return result;
}

DevResult CRenderDevice::EndScene() {
    Record(DevCall::EndScene);
    if (!m_inScene) {
        return DevResult::InvalidCall;
    }
    m_inScene = false;
    return DoEndScene();
}

DevResult CRenderDevice::Present() {
    Record(DevCall::Present);
    return DoPresent();
}

void CRenderDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    Record(DevCall::Clear, flags, color);
    DoClear(flags, color, z, stencil);
}

// --- render targets -------------------------------------------------------------------------

DevResult CRenderDevice::SetRenderTarget(uint32_t index, SurfaceId surface) {
    Record(DevCall::SetRenderTarget, index, surface);
    if (index != 0 || surface == SURFACE_NONE || surface == SURFACE_AUTODEPTH) {
        return DevResult::InvalidCall;
    }
    if (surface != SURFACE_BACKBUFFER) {
        std::lock_guard<std::mutex> guard(m_objectLock);
        TextureObj*                 texture = FindTexture(surface);
        if (!texture || !(texture->desc.usage & DevUsage::RenderTarget)) {
            return DevResult::InvalidCall;
        }
        if (!PrepareTexture(*texture)) {
            return DevResult::InvalidCall;
        }
    }
    const DevResult result = DoSetRenderTarget(surface, m_depthSurface);
    if (result != DevResult::Ok) {
        return result;
    }
    m_renderTarget = surface;
    uint32_t width = 0, height = 0;
    GetSurfaceSize(surface, &width, &height);
    // As in Direct3D, a new target resets the viewport to its whole size.
    SetViewport({0, 0, width, height, 0.0f, 1.0f});
    return DevResult::Ok;
}

SurfaceId CRenderDevice::GetRenderTarget(uint32_t index) const {
    return index == 0 ? m_renderTarget : SURFACE_NONE;
}

void CRenderDevice::SetDepthStencilSurface(SurfaceId surface) {
    Record(DevCall::SetDepthStencilSurface, surface);
    if (surface != SURFACE_NONE && surface != SURFACE_AUTODEPTH) {
        return;
    }
    m_depthSurface = surface;
    DoSetRenderTarget(m_renderTarget, m_depthSurface);
}

bool CRenderDevice::GetSurfaceSize(SurfaceId surface, uint32_t* width, uint32_t* height) const {
    if (surface == SURFACE_BACKBUFFER || surface == SURFACE_AUTODEPTH) {
        *width  = m_backBufferWidth;
        *height = m_backBufferHeight;
        return true;
    }
    TextureDesc desc;
    if (!GetTextureDesc(surface, &desc)) {
        return false;
    }
    *width  = desc.width;
    *height = desc.height;
    return true;
}

DevResult CRenderDevice::StretchRect(SurfaceId source, const DevRect* sourceRect, SurfaceId dest,
                                     const DevRect* destRect, bool linear) {
    Record(DevCall::StretchRect, source, dest);
    uint32_t sw = 0, sh = 0, dw = 0, dh = 0;
    if (!GetSurfaceSize(source, &sw, &sh) || !GetSurfaceSize(dest, &dw, &dh) ||
        source == SURFACE_AUTODEPTH || dest == SURFACE_AUTODEPTH) {
        return DevResult::InvalidCall;
    }
    {
        std::lock_guard<std::mutex> guard(m_objectLock);
        for (const SurfaceId id : {source, dest}) {
            if (id == SURFACE_BACKBUFFER) {
                continue;
            }
            TextureObj* texture = FindTexture(id);
            if (!texture || !PrepareTexture(*texture)) {
                return DevResult::InvalidCall;
            }
        }
    }
    const DevRect   whole[2] = {{0, 0, static_cast<int32_t>(sw), static_cast<int32_t>(sh)},
                                {0, 0, static_cast<int32_t>(dw), static_cast<int32_t>(dh)}};
    const DevResult result   = DoStretchRect(source, sourceRect ? *sourceRect : whole[0], dest,
                                           destRect ? *destRect : whole[1], linear);
    if (result == DevResult::Ok && dest != SURFACE_BACKBUFFER) {
        std::lock_guard<std::mutex> guard(m_objectLock);
        if (TextureObj* texture = FindTexture(dest)) {
            texture->gpuNewer = true;
        }
    }
    return result;
}

DevResult CRenderDevice::GetRenderTargetData(SurfaceId renderTarget, TextureId dest) {
    Record(DevCall::GetRenderTargetData, renderTarget, dest);
    uint32_t    width = 0, height = 0;
    TextureDesc desc;
    if (!GetSurfaceSize(renderTarget, &width, &height) || !GetTextureDesc(dest, &desc) ||
        desc.width != width || desc.height != height || TexFormatBytesPerPixel(desc.format) != 4) {
        return DevResult::InvalidCall;
    }
    m_readBack.resize(static_cast<size_t>(width) * height * 4);
    const DevResult result = DoReadPixels(renderTarget, width, height, m_readBack.data());
    if (result != DevResult::Ok) {
        return result;
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    TextureObj*                 texture = FindTexture(dest);
    if (!texture || texture->lockedMask != 0) {
        return DevResult::InvalidCall;
    }
    std::memcpy(texture->levels[0].data(), m_readBack.data(), m_readBack.size());
    texture->dirty = true;
    return DevResult::Ok;
}

DevResult CRenderDevice::ReadPixels(SurfaceId surface, std::vector<uint8_t>* bgra, uint32_t* width,
                                    uint32_t* height) {
    Record(DevCall::ReadPixels, surface);
    if (!GetSurfaceSize(surface, width, height) || surface == SURFACE_AUTODEPTH) {
        return DevResult::InvalidCall;
    }
    bgra->resize(static_cast<size_t>(*width) * *height * 4);
    if (surface != SURFACE_BACKBUFFER) {
        std::lock_guard<std::mutex> guard(m_objectLock);
        TextureObj*                 texture = FindTexture(surface);
        if (!texture) {
            return DevResult::InvalidCall;
        }
        if (!(texture->desc.usage & DevUsage::RenderTarget) && !texture->gpuNewer) {
            if (TexFormatBytesPerPixel(texture->desc.format) != 4) {
                return DevResult::InvalidCall;
            }
            std::memcpy(bgra->data(), texture->levels[0].data(), bgra->size());
            return DevResult::Ok;
        }
        if (!PrepareTexture(*texture)) {
            return DevResult::InvalidCall;
        }
    }
    return DoReadPixels(surface, *width, *height, bgra->data());
}
