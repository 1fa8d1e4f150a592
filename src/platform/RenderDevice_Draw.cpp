// Drawing: a draw resolves its textures and buffers to the backend's names first, uploading what
// the owner thread changed; an object still locked or pending skips the whole draw. Where the
// backend takes merged quads, a quad waits for the next: one with the same state, textures and
// vertex source following on joins it, anything else draws it first, so the order is kept.

#include <cstring>

#include "platform/RenderDevice.h"

// --- drawing --------------------------------------------------------------------------------

bool CRenderDevice::PrepareTexture(TextureObj& texture) {
    if (texture.lockedMask != 0 || texture.pending) {
        return false;
    }
    if (texture.dirty || texture.gpuName == 0) {
        FlushQuads();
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
        FlushQuads();
        DoUploadBuffer(buffer, 0, static_cast<uint32_t>(buffer.data.size()));
        buffer.dirtyFrom = buffer.dirtyTo = 0;
        buffer.orphan                     = false;
    } else if (buffer.dirtyTo > buffer.dirtyFrom) {
        // New vertices after the waiting quads' (a ring's next ones) leave them as they are.
        if (buffer.orphan || PendingReads(buffer)) {
            FlushQuads();
        }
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

bool CRenderDevice::PendingReads(const BufferObj& buffer) const {
    const DrawCall& pending = m_pendingQuads;
    if (pending.quads == 0 || pending.userVertices != nullptr ||
        pending.streamName != buffer.gpuName) {
        return false;
    }
    const uint64_t stride =
        m_state.streamStride != 0 ? m_state.streamStride : FvfVertexSize(m_state.fvf);
    const uint64_t from =
        m_state.streamOffset + static_cast<uint64_t>(pending.baseVertex) * stride;
    const uint64_t to     = from + 4ull * pending.quads * stride;
    return buffer.dirtyFrom < to && from < buffer.dirtyTo;
}

void CRenderDevice::IssueDraw(DrawCall& draw, PrimitiveType type, uint32_t primitiveCount) {
    const bool fan  = type == PrimitiveType::TriangleFan;
    const bool quad = m_mergeQuads && (fan || type == PrimitiveType::TriangleStrip) &&
                      primitiveCount == 2 && !draw.indexed;
    if (!quad) {
        FlushQuads();
        DoDraw(draw);
        CountDraw(type, primitiveCount);
        return;
    }
    DrawCall& pending = m_pendingQuads;
    const bool joins =
        pending.quads > 0 && pending.quads < MAX_MERGED_QUADS && pending.fans == fan &&
        std::memcmp(pending.textureNames, draw.textureNames, sizeof(draw.textureNames)) == 0 &&
        (pending.userVertices != nullptr) == (draw.userVertices != nullptr) &&
        (draw.userVertices != nullptr
             ? pending.userStride == draw.userStride
             : pending.streamName == draw.streamName &&
                   draw.baseVertex == pending.baseVertex + static_cast<int32_t>(4 * pending.quads));
    if (!joins) {
        FlushQuads();
        pending       = draw;
        pending.quads = 0;
        pending.fans  = fan;
        m_pendingVertices.clear();
    }
    if (draw.userVertices != nullptr) {
        // From memory the caller may reuse once the call returns.
        const auto* bytes = static_cast<const uint8_t*>(draw.userVertices);
        m_pendingVertices.insert(m_pendingVertices.end(), bytes, bytes + 4 * draw.userStride);
    }
    ++pending.quads;
}

void CRenderDevice::FlushQuads() {
    if (m_pendingQuads.quads == 0) {
        return;
    }
    DrawCall draw        = m_pendingQuads;
    m_pendingQuads.quads = 0;
    if (draw.userVertices != nullptr) {
        draw.userVertices = m_pendingVertices.data();
    }
    if (draw.quads == 1) {
        // One quad alone goes as it came.
        const PrimitiveType type =
            draw.fans ? PrimitiveType::TriangleFan : PrimitiveType::TriangleStrip;
        draw.type        = type;
        draw.quads       = 0;
        draw.vertexCount = 4;
        DoDraw(draw);
        CountDraw(type, 2);
        return;
    }
    draw.vertexCount = 4 * draw.quads;
    DoDraw(draw);
    CountDraw(PrimitiveType::TriangleList, 2 * draw.quads);
}

void CRenderDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                  uint32_t primitiveCount) {
    Record(DevCall::DrawPrimitive, static_cast<uint32_t>(type), startVertex, primitiveCount);
    DrawCall draw;
    draw.type        = type;
    draw.baseVertex  = static_cast<int32_t>(startVertex);
    draw.vertexCount = PrimitiveVertexCount(type, primitiveCount);
    if (PrepareDraw(&draw) && !ScreenSkipped()) {
        IssueDraw(draw, type, primitiveCount);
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
        IssueDraw(draw, type, primitiveCount);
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
        IssueDraw(draw, type, primitiveCount);
    }
    // Direct3D forgets the stream after a draw from memory.
    m_state.streamSource = 0;
}
