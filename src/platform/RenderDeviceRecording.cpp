/*
 * Stands in for a GPU with a list of call records, counters and one CPU pixel buffer for the back
 * buffer. Draws only raise counters and uploads only hand out names, so the back buffer's pixels
 * here come from clears alone. A clear of the whole buffer is held as a pending colour, which a
 * partial clear or a back buffer read must write out before touching the pixels.
 */
#include "platform/RenderDeviceRecording.h"

#include <cstring>

CRecordingDevice::CRecordingDevice(uint32_t backBufferWidth, uint32_t backBufferHeight)
    : CRenderDevice(backBufferWidth, backBufferHeight),
      m_backBuffer(static_cast<size_t>(backBufferWidth) * backBufferHeight * 4, 0) {}

std::vector<DevCall> CRecordingDevice::GetCallKinds() const {
    std::vector<DevCall> kinds;
    kinds.reserve(m_calls.size());
    for (const DevCallRecord& record : m_calls) {
        kinds.push_back(record.call);
    }
    return kinds;
}

// The base method still runs, but its result is dropped for the one held in m_cooperativeLevel.
DevResult CRecordingDevice::TestCooperativeLevel() {
    CRenderDevice::TestCooperativeLevel();
    return m_cooperativeLevel;
}

DevResult CRecordingDevice::Reset() {
    CRenderDevice::Reset();
    return m_resetResult;
}

void CRecordingDevice::Record(DevCall call, uint32_t a, uint32_t b, uint32_t c) {
    m_calls.push_back({call, a, b, c});
}

void CRecordingDevice::DoClear(uint32_t flags, uint32_t color, float /*z*/, uint32_t /*stencil*/) {
    if (!(flags & DevClear::Target) || GetRenderTarget(0) != SURFACE_BACKBUFFER) {
        return;
    }
    const Viewport& vp = GetViewport();
    if (vp.x == 0 && vp.y == 0 && vp.width >= m_backBufferWidth &&
        vp.height >= m_backBufferHeight) {
        // Written out only when read, so that frames cost what the engine spends.
        m_fillPending = true;
        // A second full clear just replaces the colour, since no older pixel survives it.
        m_fillColor   = color;
        return;
    }
    // Must come before the loop: a fill still pending would later overwrite this rectangle.
    FillPending();
    for (uint32_t y = vp.y; y < vp.y + vp.height && y < m_backBufferHeight; ++y) {
        for (uint32_t x = vp.x; x < vp.x + vp.width && x < m_backBufferWidth; ++x) {
            // The colour's bytes are copied as they lie in memory: on a little-endian machine
            // 0xFF102030 becomes 30 20 10 FF, which is BGRA order.
            std::memcpy(&m_backBuffer[(static_cast<size_t>(y) * m_backBufferWidth + x) * 4], &color,
                        4);
        }
    }
}

void CRecordingDevice::FillPending() {
    if (!m_fillPending) {
        return;
    }
    m_fillPending = false;
    for (size_t i = 0; i < m_backBuffer.size(); i += 4) {
        std::memcpy(&m_backBuffer[i], &m_fillColor, 4);
    }
}

void CRecordingDevice::DoDraw(const DrawCall& draw) {
    ++m_drawCount;
    m_texelExactDraws += draw.texelExact ? 1 : 0;
    switch (draw.type) {
        case PrimitiveType::TriangleList:
            // Leftover vertices are dropped: 7 make 2 triangles.
            m_drawnPrimitives += draw.vertexCount / 3;
            break;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan:
            // Each vertex after the first two adds a triangle, so 4 make 2.
            m_drawnPrimitives += draw.vertexCount - 2;
            break;
        default:
            break;
    }
}

void CRecordingDevice::DoUploadTexture(TextureObj& texture) {
    // Later uploads keep the first name. Textures and buffers draw from the same counter.
    if (texture.gpuName == 0) {
        texture.gpuName = m_nextName++;
    }
}

void CRecordingDevice::DoUploadBuffer(BufferObj& buffer, uint32_t /*offset*/, uint32_t /*bytes*/) {
    if (buffer.gpuName == 0) {
        buffer.gpuName = m_nextName++;
    }
}

DevResult CRecordingDevice::DoReadPixels(SurfaceId surface, uint32_t width, uint32_t height,
                                         uint8_t* bgra) {
    if (m_readPixelsFail) {
        return DevResult::InvalidCall;
    }
    if (surface == SURFACE_BACKBUFFER) {
        FillPending();
        // Copied as one block, so the rows line up only when width is the back buffer's.
        std::memcpy(bgra, m_backBuffer.data(), static_cast<size_t>(width) * height * 4);
    } else {
        for (uint32_t row = 0; row < height; ++row) {
            // Every byte of a row holds the row's number modulo 256, so row 257 reads as 1.
            std::memset(bgra + static_cast<size_t>(row) * width * 4, static_cast<int>(row & 0xFF),
                        static_cast<size_t>(width) * 4);
        }
    }
    return DevResult::Ok;
}
