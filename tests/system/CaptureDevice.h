/*
 * Adds a self-contained copy of the geometry to what the base device records. DoDraw lets the base
 * class record first, then snapshots the state in force, finds the vertex bytes in the caller's
 * memory or in the bound stream, and appends the finished entry to a public list. That list keeps
 * growing until a test clears it.
 */
#pragma once

// A recording device that also keeps the vertices of every draw (indices followed), so that
// tests can check what the engine hands the device.

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/RenderDeviceRecording.h"

struct CapturedDraw {
    PrimitiveType        type    = PrimitiveType::TriangleList;
    uint32_t             fvf     = 0;
    uint32_t             stride  = 0;
    TextureId            texture = 0;
    Matrix               world;
    DeviceState          state;     // every state the draw was made with
    std::vector<uint8_t> vertices;  // in draw order, `stride` bytes each

    // A draw that found no vertex source keeps stride 0, which must not be divided by.
    size_t VertexCount() const { return stride ? vertices.size() / stride : 0; }
    template <class T>
    T Vertex(size_t i) const {
        // Copied with memcpy because a byte vector promises no alignment for T; i must be below
        // VertexCount().
        T v;
        std::memcpy(&v, &vertices[i * stride], sizeof(T));
        return v;
    }
};

class CCaptureDevice : public CRecordingDevice {
public:
    using CRecordingDevice::CRecordingDevice;

    std::vector<CapturedDraw> draws;

protected:
    void DoDraw(const DrawCall& draw) override {
        CRecordingDevice::DoDraw(draw);
        CapturedDraw captured;
        captured.type    = draw.type;
        captured.fvf     = m_state.fvf;
        captured.texture = m_state.textures[0];
        captured.world   = m_state.transforms[0];
        captured.state   = m_state;
        // Held to the end, so the buffer lookups and the append happen under one lock.
        std::lock_guard<std::mutex> guard(m_objectLock);
        const uint8_t*              base   = nullptr;
        uint32_t                    stride = 0;
        size_t                      size   = 0;
        if (draw.userVertices) {
            base   = static_cast<const uint8_t*>(draw.userVertices);
            stride = draw.userStride;
            size   = static_cast<size_t>(stride) * draw.vertexCount;
        } else if (BufferObj* stream = FindBuffer(m_state.streamSource)) {
            base   = stream->data.data();
            stride = m_state.streamStride;
            size   = stream->data.size();
        }
        captured.stride       = stride;
        const auto copyVertex = [&](size_t index) {
            const size_t at = index * stride;
            // A vertex reaching past the buffer's end is left out: with stride 20 and size 100,
            // index 4 ends at 100 and is kept, index 5 is dropped.
            if (base && stride && at + stride <= size) {
                captured.vertices.insert(captured.vertices.end(), base + at, base + at + stride);
            }
        };
        if (draw.indexed) {
            BufferObj* indices = FindBuffer(m_state.indices);
            for (uint32_t i = 0; indices && i < draw.vertexCount; ++i) {
                uint16_t index = 0;
                std::memcpy(&index, &indices->data[(draw.startIndex + i) * 2], 2);
                copyVertex(static_cast<size_t>(draw.baseVertex + index));
            }
        } else {
            // User memory is read from its first vertex; baseVertex counts for the bound stream
            // only.
            const size_t first = draw.userVertices ? 0 : static_cast<size_t>(draw.baseVertex);
            for (uint32_t i = 0; i < draw.vertexCount; ++i) {
                copyVertex(first + i);
            }
        }
        draws.push_back(std::move(captured));
    }
};
