// Render targets and read-back: switching the target (which resets the viewport, as in
// Direct3D), scaled copies between surfaces, and pixels read back into memory.

#include <cstring>

#include "platform/RenderDevice.h"

// --- render targets -------------------------------------------------------------------------

DevResult CRenderDevice::SetRenderTarget(uint32_t index, SurfaceId surface) {
    Record(DevCall::SetRenderTarget, index, surface);
    FlushQuads();
    // Only target 0 exists, and neither the empty surface nor the depth surface can be drawn to as
    // colour. The queued quads have been flushed by now, so they land in the old target even if
    // this call fails.
    if (index != 0 || surface == SURFACE_NONE || surface == SURFACE_AUTODEPTH) {
        return DevResult::InvalidCall;
    }
    if (surface != SURFACE_BACKBUFFER) {
        // The lock covers only the lookup and preparation; it is released before the backend
        // switches targets.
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
    // A failure returns before m_renderTarget and the viewport are touched, so both still describe
    // the previous target.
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
    // Depth is either off or the device's own surface; other ids are ignored.
    if (surface != SURFACE_NONE && surface != SURFACE_AUTODEPTH) {
        return;
    }
    FlushQuads();
    m_depthSurface = surface;
    // The backend takes colour and depth as a pair, so the current target is passed again along
    // with the new depth surface.
    DoSetRenderTarget(m_renderTarget, m_depthSurface);
}

// The depth surface shares the back buffer's size. On failure the outputs are left as they were,
// so callers must test the result.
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
    FlushQuads();
    uint32_t sw = 0, sh = 0, dw = 0, dh = 0;
    // GetSurfaceSize also succeeds for the depth surface, so that one has to be ruled out
    // separately.
    if (!GetSurfaceSize(source, &sw, &sh) || !GetSurfaceSize(dest, &dw, &dh) ||
        source == SURFACE_AUTODEPTH || dest == SURFACE_AUTODEPTH) {
        return DevResult::InvalidCall;
    }
    {
        std::lock_guard<std::mutex> guard(m_objectLock);
        // Both textures are prepared before the copy starts. The back buffer is skipped because it
        // has no texture object.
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
    // Marks the GPU's copy as ahead of the one in memory; ReadPixels checks this flag to choose
    // its source. The lock was released during the copy, so the texture is looked up again and may
    // be gone.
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
    FlushQuads();
    uint32_t    width = 0, height = 0;
    TextureDesc desc;
    // The pixels are later copied in one block into level 0, which works only if the size matches
    // exactly and a pixel takes 4 bytes.
    if (!GetSurfaceSize(renderTarget, &width, &height) || !GetTextureDesc(dest, &desc) ||
        desc.width != width || desc.height != height || TexFormatBytesPerPixel(desc.format) != 4) {
        return DevResult::InvalidCall;
    }
    m_readBack.resize(static_cast<size_t>(width) * height * 4);
    // Reads into a buffer of the device first: the object lock is not held during the read, and a
    // failed read leaves the destination texture unchanged.
    const DevResult result = DoReadPixels(renderTarget, width, height, m_readBack.data());
    if (result != DevResult::Ok) {
        return result;
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    TextureObj*                 texture = FindTexture(dest);
    // Checked only now, under the lock, since the texture could have been released or locked
    // during the read. A locked one is refused so the copy cannot overwrite memory its holder is
    // using.
    if (!texture || texture->lockedMask != 0) {
        return DevResult::InvalidCall;
    }
    std::memcpy(texture->levels[0].data(), m_readBack.data(), m_readBack.size());
    // Set under the same lock as the copy, so no one holding the lock finds new pixels without the
    // flag.
    texture->dirty = true;
    return DevResult::Ok;
}

DevResult CRenderDevice::ReadPixels(SurfaceId surface, std::vector<uint8_t>* bgra, uint32_t* width,
                                    uint32_t* height) {
    Record(DevCall::ReadPixels, surface);
    FlushQuads();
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
        // A texture that is no render target and was never copied to on the GPU is current in
        // memory, so level 0 is copied without asking the backend. The 4-byte check matters only
        // here, where the copy's length comes from the output buffer.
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
