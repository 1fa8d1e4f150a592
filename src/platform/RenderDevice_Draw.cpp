// Drawing: a draw resolves its textures and buffers to the backend's names first, uploading what
// the owner thread changed; an object still locked or pending skips the whole draw.

#include "platform/RenderDevice.h"

// --- drawing --------------------------------------------------------------------------------

bool CRenderDevice::PrepareTexture(TextureObj& texture) {
    if (texture.lockedMask != 0 || texture.pending) {
        return false;
    }
    if (texture.dirty || texture.gpuName == 0) {
        DoUploadTexture(texture);
        texture.dirty = false;
    }
    return true;
}

bool CRenderDevice::PrepareBuffer(BufferObj& buffer) {
    if (buffer.locked || buffer.pending) {
        return false;
    }
    if (buffer.gpuName == 0) {
        DoUploadBuffer(buffer, 0, static_cast<uint32_t>(buffer.data.size()));
        buffer.dirtyFrom = buffer.dirtyTo = 0;
        buffer.orphan                     = false;
    } else if (buffer.dirtyTo > buffer.dirtyFrom) {
        DoUploadBuffer(buffer, buffer.dirtyFrom, buffer.dirtyTo - buffer.dirtyFrom);
        buffer.dirtyFrom = buffer.dirtyTo = 0;
        buffer.orphan                     = false;
    }
    return true;
}

bool CRenderDevice::PrepareDraw(DrawCall* draw) {
    if (!m_inScene || draw->vertexCount == 0) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    for (uint32_t stage = 0; stage < DEV_MAX_STAGES; ++stage) {
        if (m_state.textures[stage] == 0) {
            continue;
        }
        TextureObj* texture = FindTexture(m_state.textures[stage]);
        if (!texture) {
            continue;  // a released texture samples as none
        }
        if (!PrepareTexture(*texture)) {
            return false;
        }
        draw->textureNames[stage]   = texture->gpuName;
        draw->textureFormats[stage] = texture->desc.format;
    }
    if (!draw->userVertices) {
        BufferObj* stream = FindBuffer(m_state.streamSource);
        if (!stream || stream->isIndex || !PrepareBuffer(*stream)) {
            return false;
        }
        draw->streamName = stream->gpuName;
    }
    if (draw->indexed) {
        BufferObj* indices = FindBuffer(m_state.indices);
        if (!indices || !indices->isIndex || !PrepareBuffer(*indices)) {
            return false;
        }
        draw->indexName = indices->gpuName;
        draw->index32   = indices->format == IndexFormat::Index32;
    }
    return true;
}

void CRenderDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                  uint32_t primitiveCount) {
    Record(DevCall::DrawPrimitive, static_cast<uint32_t>(type), startVertex, primitiveCount);
    DrawCall draw;
    draw.type        = type;
    draw.baseVertex  = static_cast<int32_t>(startVertex);
    draw.vertexCount = PrimitiveVertexCount(type, primitiveCount);
    if (PrepareDraw(&draw) && !ScreenSkipped()) {
        DoDraw(draw);
        CountDraw(type, primitiveCount);
    }
}

void CRenderDevice::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex,
                                         uint32_t /*minIndex*/, uint32_t /*vertexCount*/,
                                         uint32_t startIndex, uint32_t primitiveCount) {
    Record(DevCall::DrawIndexedPrimitive, static_cast<uint32_t>(type),
           static_cast<uint32_t>(baseVertex), primitiveCount);
    DrawCall draw;
    draw.type        = type;
    draw.baseVertex  = baseVertex;
    draw.startIndex  = startIndex;
    draw.vertexCount = PrimitiveVertexCount(type, primitiveCount);
    draw.indexed     = true;
    if (PrepareDraw(&draw) && !ScreenSkipped()) {
        DoDraw(draw);
        CountDraw(type, primitiveCount);
    }
}

void CRenderDevice::DrawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount,
                                    const void* vertices, uint32_t stride) {
    Record(DevCall::DrawPrimitiveUp, static_cast<uint32_t>(type), primitiveCount, stride);
    if (!vertices || stride == 0) {
        return;
    }
    DrawCall draw;
    draw.type         = type;
    draw.vertexCount  = PrimitiveVertexCount(type, primitiveCount);
    draw.userVertices = vertices;
    draw.userStride   = stride;
    if (PrepareDraw(&draw) && !ScreenSkipped()) {
        DoDraw(draw);
        CountDraw(type, primitiveCount);
    }
    // Direct3D forgets the stream after a draw from memory.
    m_state.streamSource = 0;
}
