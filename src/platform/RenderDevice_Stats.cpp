// Frame statistics: counts by pass always, times and the backend's query results while on.

#include <chrono>
#include <cstdio>

#include "platform/RenderDevice.h"

namespace {

// The steady clock never runs backwards, so the unsigned differences taken below cannot wrap. Its
// starting point is arbitrary: only differences mean anything.
uint64_t StatsClockNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

const char* FramePassName(FramePass pass) {
    switch (pass) {
        case FramePass::Other:
            return "other";
        case FramePass::Scene:
            return "scene";
        case FramePass::Effects:
            return "effects";
        case FramePass::Layers:
            return "layers";
        case FramePass::Text:
            return "text";
        case FramePass::Count:
            break;
    }
    return "?";
}

// Returns the caller's buffer so the call can be used directly as an argument. With a size of 0
// nothing is written, not even a terminator.
const char* FormatFrameStats(const FrameStats& stats, char* out, size_t size) {
    if (size == 0) {
        return out;
    }
    const FramePassStats& t    = stats.total;
    int                   used = std::snprintf(
        out, size,
        "frame %llu: cpu %.2f ms, gpu %.2f ms, %u draws, %u states, %u textures, %llu triangles, "
        "%llu pixels",
        static_cast<unsigned long long>(stats.frame), t.cpuMs, t.gpuMs, t.draws, t.stateChanges,
        t.textureChanges, static_cast<unsigned long long>(t.triangles),
        static_cast<unsigned long long>(t.pixels));
    // snprintf returns the length it wanted, not what it wrote. With size 256 and 240 used, a
    // 90-character part is cut after 15 and used becomes 330, which ends the loop before out +
    // used can point past the buffer.
    for (size_t i = 0; i < FRAME_PASS_COUNT && used >= 0 && static_cast<size_t>(used) < size;
         ++i) {
        const FramePassStats& p = stats.passes[i];
        // Leaves out idle passes: with no draws and under 0.005 ms, the time would print as 0.00.
        if (p.draws == 0 && p.cpuMs < 0.005) {
            continue;
        }
        used += std::snprintf(out + used, size - static_cast<size_t>(used),
                              "; %s %.2f/%.2f ms %u draws %u states %u textures %llu tri %llu px",
                              FramePassName(static_cast<FramePass>(i)), p.cpuMs, p.gpuMs, p.draws,
                              p.stateChanges, p.textureChanges,
                              static_cast<unsigned long long>(p.triangles),
                              static_cast<unsigned long long>(p.pixels));
    }
    return out;
}

void CRenderDevice::SetFrameStatsEnabled(bool enabled) {
    if (enabled == m_statsOn) {
        return;
    }
    FlushQuads();
    if (!enabled) {
        DoStatsOff();
    }
    m_statsOn = enabled;
    // A frame under way when they are switched on is timed from its next scene.
    m_passStart = 0;
}

// m_passStart is 0 when nothing is being timed. Otherwise the time so far is charged before the
// backend switches pass, and the same clock reading starts the next one, so no time falls between
// them.
void CRenderDevice::ChangePass(FramePass pass) {
    if (m_passStart == 0) {
        return;
    }
    const uint64_t now = StatsClockNs();
    PassCounts().cpuMs += static_cast<double>(now - m_passStart) / 1e6;
    m_passStart = now;
    DoStatsPass(pass);
}

void CRenderDevice::CountDraw(PrimitiveType type, uint32_t primitiveCount) {
    FramePassStats& counts = PassCounts();
    ++counts.draws;
    // Other primitive types count as a draw but add no triangles.
    if (type == PrimitiveType::TriangleList || type == PrimitiveType::TriangleStrip ||
        type == PrimitiveType::TriangleFan) {
        counts.triangles += primitiveCount;
    }
}

void CRenderDevice::BeginFrameStats() {
    // The frame number is the one value carried over the reset.
    const uint64_t frame = m_stats.frame + 1;
    m_stats              = FrameStats{};
    m_stats.frame        = frame;
    if (m_statsOn) {
        m_passStart = StatsClockNs();
        DoStatsBegin(frame, m_pass);
    }
}

void CRenderDevice::EndFrameStats() {
    if (m_statsOn && m_passStart != 0) {
        PassCounts().cpuMs += static_cast<double>(StatsClockNs() - m_passStart) / 1e6;
        // The GL's results of an earlier frame, whose counts are gone: they are kept with it.
        DoStatsEnd(&m_stats);
    }
    // Stops the clock, so a pass change between frames charges nothing.
    m_passStart = 0;
    FramePassStats& total = m_stats.total;
    total                 = FramePassStats{};
    // Summed only now, after the last pass has its time and DoStatsEnd has filled in its results.
    for (const FramePassStats& p : m_stats.passes) {
        total += p;
    }
    // Keeps the finished frame readable once BeginFrameStats clears m_stats.
    m_lastStats = m_stats;
}
