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

template <class T>
T* CRenderDevice::FindIn(const std::vector<Slot<T>>& slots, uint32_t id) {
    const uint32_t index = (id & 0xFFFF) - 1;
    if (id == 0 || index >= slots.size()) {
        return nullptr;
    }
    const Slot<T>& slot = slots[index];
    if (!slot.object || slot.generation != (id >> 16)) {
        return nullptr;
    }
    return slot.object.get();
}

template <class T>
uint32_t CRenderDevice::AddTo(std::vector<Slot<T>>& slots, std::vector<uint32_t>& freeSlots,
                              std::unique_ptr<T> object) {
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        if (slots.size() >= 0xFFFF) {
            return 0;
        }
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = std::move(object);
    return (index + 1) | static_cast<uint32_t>(slots[index].generation) << 16;
}

CRenderDevice::TextureObj* CRenderDevice::FindTexture(TextureId texture) const {
    return FindIn(m_textures, texture);
}

CRenderDevice::BufferObj* CRenderDevice::FindBuffer(BufferId buffer) const {
    return FindIn(m_buffers, buffer);
}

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

// --- textures -------------------------------------------------------------------------------

TextureId CRenderDevice::CreateTexture(const TextureDesc& desc) {
    if (desc.width == 0 || desc.height == 0 || desc.width > m_caps.maxTextureWidth ||
        desc.height > m_caps.maxTextureHeight) {
        return 0;
    }
    auto     texture  = std::make_unique<TextureObj>();
    uint32_t maxLevel = 1;
    for (uint32_t w = desc.width, h = desc.height; w > 1 || h > 1;
         w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        ++maxLevel;
    }
    texture->desc        = desc;
    texture->desc.levels = desc.levels == 0 ? maxLevel : std::min(desc.levels, maxLevel);
    if (desc.usage & DevUsage::RenderTarget) {
        texture->desc.levels = 1;
    }
    for (uint32_t level = 0; level < texture->desc.levels; ++level) {
        const uint32_t w = std::max(1u, desc.width >> level);
        const uint32_t h = std::max(1u, desc.height >> level);
        texture->levels.emplace_back(TexLevelSize(desc.format, w, h), 0);
    }
    texture->pending = !IsOwnerThread();
    texture->dirty   = !texture->pending;
    if (IsOwnerThread()) {
        Record(DevCall::CreateTexture, desc.width, desc.height);
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    return AddTo(m_textures, m_freeTextures, std::move(texture));
}

void CRenderDevice::ReleaseTexture(TextureId texture) {
    std::lock_guard<std::mutex> guard(m_objectLock);
    TextureObj*                 obj = FindTexture(texture);
    if (!obj) {
        return;
    }
    if (obj->gpuName != 0) {
        m_deadNames.emplace_back(DEV_OBJECT_TEXTURE, obj->gpuName);
    }
    const uint32_t index = (texture & 0xFFFF) - 1;
    m_textures[index].object.reset();
    ++m_textures[index].generation;
    if (m_textures[index].generation == 0) {
        m_textures[index].generation = 1;
    }
    m_freeTextures.push_back(index);
    if (m_renderTarget == texture) {
        m_renderTarget = SURFACE_BACKBUFFER;
    }
}

bool CRenderDevice::GetTextureDesc(TextureId texture, TextureDesc* desc) const {
    std::lock_guard<std::mutex> guard(m_objectLock);
    const TextureObj*           obj = FindTexture(texture);
    if (!obj) {
        return false;
    }
    *desc = obj->desc;
    return true;
}

LockedRect CRenderDevice::LockTexture(TextureId texture, uint32_t level, uint32_t lockFlags) {
    std::lock_guard<std::mutex> guard(m_objectLock);
    TextureObj*                 obj = FindTexture(texture);
    if (!obj || level >= obj->desc.levels || (obj->desc.usage & DevUsage::RenderTarget) ||
        (obj->lockedMask & (1u << level))) {
        return {};
    }
    obj->lockedMask |= 1u << level;
    (void)lockFlags;
    const uint32_t width = std::max(1u, obj->desc.width >> level);
    return {obj->levels[level].data(), TexLevelPitch(obj->desc.format, width)};
}

void CRenderDevice::UnlockTexture(TextureId texture, uint32_t level) {
    std::lock_guard<std::mutex> guard(m_objectLock);
    TextureObj*                 obj = FindTexture(texture);
    if (!obj || level >= obj->desc.levels || !(obj->lockedMask & (1u << level))) {
        return;
    }
    obj->lockedMask &= ~(1u << level);
    if (IsOwnerThread()) {
        obj->dirty = true;
    } else {
        obj->pending = true;
    }
}

bool CRenderDevice::IsTexturePending(TextureId texture) const {
    std::lock_guard<std::mutex> guard(m_objectLock);
    const TextureObj*           obj = FindTexture(texture);
    return obj && (obj->pending || obj->lockedMask != 0);
}

// --- buffers --------------------------------------------------------------------------------

BufferId CRenderDevice::CreateVertexBuffer(uint32_t bytes, uint32_t usage) {
    if (bytes == 0) {
        return 0;
    }
    auto buffer = std::make_unique<BufferObj>();
    buffer->data.assign(bytes, 0);
    buffer->usage   = usage;
    buffer->pending = !IsOwnerThread();
    if (IsOwnerThread()) {
        Record(DevCall::CreateVertexBuffer, bytes, usage);
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    return AddTo(m_buffers, m_freeBuffers, std::move(buffer));
}

BufferId CRenderDevice::CreateIndexBuffer(uint32_t bytes, uint32_t usage, IndexFormat format) {
    if (bytes == 0) {
        return 0;
    }
    auto buffer = std::make_unique<BufferObj>();
    buffer->data.assign(bytes, 0);
    buffer->usage   = usage;
    buffer->isIndex = true;
    buffer->format  = format;
    buffer->pending = !IsOwnerThread();
    if (IsOwnerThread()) {
        Record(DevCall::CreateIndexBuffer, bytes, usage);
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    return AddTo(m_buffers, m_freeBuffers, std::move(buffer));
}

void CRenderDevice::ReleaseBuffer(BufferId buffer) {
    std::lock_guard<std::mutex> guard(m_objectLock);
    BufferObj*                  obj = FindBuffer(buffer);
    if (!obj) {
        return;
    }
    if (obj->gpuName != 0) {
        m_deadNames.emplace_back(DEV_OBJECT_BUFFER, obj->gpuName);
    }
    const uint32_t index = (buffer & 0xFFFF) - 1;
    m_buffers[index].object.reset();
    ++m_buffers[index].generation;
    if (m_buffers[index].generation == 0) {
        m_buffers[index].generation = 1;
    }
    m_freeBuffers.push_back(index);
}

uint32_t CRenderDevice::GetBufferSize(BufferId buffer) const {
    std::lock_guard<std::mutex> guard(m_objectLock);
    const BufferObj*            obj = FindBuffer(buffer);
    return obj ? static_cast<uint32_t>(obj->data.size()) : 0;
}

void* CRenderDevice::LockBuffer(BufferId buffer, uint32_t offset, uint32_t bytes,
                                uint32_t lockFlags) {
    const bool owner = IsOwnerThread();
    if (owner) {
        Record(DevCall::LockBuffer, offset, bytes, lockFlags);
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    BufferObj*                  obj = FindBuffer(buffer);
    if (!obj || obj->locked) {
        return nullptr;
    }
    const uint64_t size = obj->data.size();
    if (bytes == 0 && offset == 0) {
        bytes = static_cast<uint32_t>(size);
    }
    if (static_cast<uint64_t>(offset) + bytes > size) {
        return nullptr;
    }
    obj->locked = true;
    if (!(lockFlags & DevLock::ReadOnly)) {
        if (owner) {
            if (lockFlags & DevLock::Discard) {
                obj->orphan = true;
            }
            if (obj->dirtyTo <= obj->dirtyFrom) {
                obj->dirtyFrom = offset;
                obj->dirtyTo   = offset + bytes;
            } else {
                obj->dirtyFrom = std::min(obj->dirtyFrom, offset);
                obj->dirtyTo   = std::max(obj->dirtyTo, offset + bytes);
            }
        }
    }
    return obj->data.data() + offset;
}

DevResult CRenderDevice::UnlockBuffer(BufferId buffer) {
    const bool owner = IsOwnerThread();
    if (owner) {
        Record(DevCall::UnlockBuffer, buffer);
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    BufferObj*                  obj = FindBuffer(buffer);
    if (!obj || !obj->locked) {
        return DevResult::InvalidCall;
    }
    obj->locked = false;
    if (!owner) {
        obj->pending = true;
    }
    return DevResult::Ok;
}

bool CRenderDevice::IsBufferPending(BufferId buffer) const {
    std::lock_guard<std::mutex> guard(m_objectLock);
    const BufferObj*            obj = FindBuffer(buffer);
    return obj && (obj->pending || obj->locked);
}

void CRenderDevice::UploadPending() {
    if (!IsOwnerThread()) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    for (const auto& [kind, name] : m_deadNames) {
        DoDeleteObject(kind, name);
    }
    m_deadNames.clear();
    for (Slot<TextureObj>& slot : m_textures) {
        if (slot.object && slot.object->pending && slot.object->lockedMask == 0) {
            DoUploadTexture(*slot.object);
            slot.object->pending = false;
            slot.object->dirty   = false;
        }
    }
    for (Slot<BufferObj>& slot : m_buffers) {
        BufferObj* buffer = slot.object.get();
        if (buffer && buffer->pending && !buffer->locked) {
            buffer->orphan = true;
            DoUploadBuffer(*buffer, 0, static_cast<uint32_t>(buffer->data.size()));
            buffer->pending   = false;
            buffer->orphan    = false;
            buffer->dirtyFrom = buffer->dirtyTo = 0;
        }
    }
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
