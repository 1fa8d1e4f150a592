// Drawing: a draw resolves its textures and buffers to the backend's names first, uploading what
// the owner thread changed; an object still locked or pending skips the whole draw. Where the
// backend takes merged quads, a quad waits for the next: one with the same state, textures and
// vertex source following on joins it, anything else draws it first, so the order is kept.
// A draw whose quads all lay stage 0's texels onto pixels one to one is marked texel exact, for a
// backend that samples those faster with nearest filtering.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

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
        if (stage == 0) {
            draw->texture0Width  = texture->desc.width;
            draw->texture0Height = texture->desc.height;
        }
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
    draw.texelExact    = QuadIsTexelExact(draw);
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
    pending.texelExact = pending.texelExact && draw.texelExact;
    ++pending.quads;
}

bool CRenderDevice::QuadIsTexelExact(const DrawCall& draw) const {
    const uint32_t  fvf = m_state.fvf;
    const uint32_t* ts  = m_state.stageStates[0];
    const bool      rhw = (fvf & DevFvf::PositionMask) == DevFvf::XyzRhw;
    if (draw.textureNames[0] == 0 || draw.texture0Width == 0 || draw.texture0Height == 0 ||
        ((fvf & DevFvf::TexMask) >> 8) == 0 || FvfBetaCount(fvf) != 0 ||
        (!rhw && (fvf & DevFvf::PositionMask) != DevFvf::Xyz) ||
        ts[static_cast<size_t>(TextureStageState::TexCoordIndex)] != 0 ||
        ts[static_cast<size_t>(TextureStageState::TextureTransformFlags)] != 0) {
        return false;
    }
    const uint8_t*               vertices = static_cast<const uint8_t*>(draw.userVertices);
    uint32_t                     stride   = draw.userStride;
    std::unique_lock<std::mutex> guard(m_objectLock, std::defer_lock);  // over buffer reads
    if (vertices == nullptr) {
        guard.lock();
        const BufferObj* const stream = FindBuffer(m_state.streamSource);
        stride = m_state.streamStride != 0 ? m_state.streamStride : FvfVertexSize(fvf);
        const uint64_t from =
            m_state.streamOffset + static_cast<uint64_t>(std::max(draw.baseVertex, 0)) * stride;
        if (stream == nullptr || draw.baseVertex < 0 ||
            from + 4ull * stride > stream->data.size()) {
            return false;
        }
        vertices = stream->data.data() + from;
    }
    const uint32_t texOffset = (rhw ? 16u : 12u) + ((fvf & DevFvf::Normal) ? 12u : 0u) +
                               ((fvf & DevFvf::Diffuse) ? 4u : 0u) +
                               ((fvf & DevFvf::Specular) ? 4u : 0u);
    if (stride < texOffset + 8) {
        return false;
    }
    const Matrix worldViewProj = m_state.transforms[static_cast<size_t>(TransformType::World)] *
                                 m_state.transforms[static_cast<size_t>(TransformType::View)] *
                                 m_state.transforms[static_cast<size_t>(TransformType::Projection)];
    const Viewport& vp = m_state.viewport;
    // Screen positions in Direct3D's pixels (centres on whole numbers) and texel positions.
    float screen[4][2], texel[4][2], w[4];
    for (int i = 0; i < 4; ++i) {
        float v[4], uv[2];
        std::memcpy(v, vertices + i * stride, sizeof(float) * (rhw ? 4 : 3));
        std::memcpy(uv, vertices + i * stride + texOffset, sizeof(uv));
        if (rhw) {
            screen[i][0] = v[0];
            screen[i][1] = v[1];
            w[i]         = v[3];
        } else {
            const Vec4 clip = Vec3Transform({v[0], v[1], v[2]}, worldViewProj);
            if (!(clip.w > 0.0f)) {
                return false;
            }
            screen[i][0] = static_cast<float>(vp.x) + (clip.x / clip.w + 1.0f) * 0.5f * vp.width;
            screen[i][1] = static_cast<float>(vp.y) + (1.0f - clip.y / clip.w) * 0.5f * vp.height;
            w[i]         = clip.w;
        }
        texel[i][0] = uv[0] * static_cast<float>(draw.texture0Width);
        texel[i][1] = uv[1] * static_cast<float>(draw.texture0Height);
    }
    // A texel's worth of slack far below what an 8-bit filter weight can show.
    constexpr float SLACK = 1.0f / 1024.0f;
    for (int i = 1; i < 4; ++i) {
        if (std::fabs(w[i] - w[0]) > SLACK * std::fabs(w[0])) {
            return false;  // perspective: texels do not stay one to one across the quad
        }
    }
    // Each axis: texel = ±pixel + offset at every corner, the offset putting a texel centre on
    // every pixel centre (a half, give or take whole texels). Over the quad's triangles, which
    // interpolate linearly between corners, the mapping then holds at every pixel.
    for (int axis = 0; axis < 2; ++axis) {
        bool mapped = false;
        for (const float sign : {1.0f, -1.0f}) {
            const float offset = texel[0][axis] - sign * screen[0][axis];
            bool        holds  = true;
            for (int i = 1; i < 4 && holds; ++i) {
                holds = std::fabs(texel[i][axis] - sign * screen[i][axis] - offset) <= SLACK;
            }
            const float centre = offset - 0.5f;
            if (holds && std::fabs(centre - std::round(centre)) <= SLACK) {
                mapped = true;
                break;
            }
        }
        if (!mapped) {
            return false;
        }
    }
    return true;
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
