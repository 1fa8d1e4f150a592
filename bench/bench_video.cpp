// The capture's cost per frame: one 800 x 600 frame converted to YUV and coded as MPEG-4. The
// capture steps the game 50 ms a frame, so this must stay well below that on one core (the
// writer's encoder runs on one thread).
#include <benchmark/benchmark.h>

#include <vector>

#include "TestSupport.h"
#include "platform/VideoWriter.h"

namespace {

void BM_VideoFrame(benchmark::State& state) {
    CTempDir     dir;
    CVideoWriter writer;
    if (!writer.Open(dir / "bench_temp.avi", 20)) {
        state.SkipWithError("the video writer cannot open");
        return;
    }
    // Two frames that differ, so every frame codes real change.
    std::vector<std::vector<uint8_t>> frames(2, std::vector<uint8_t>(VIDEO_FRAME_BYTES));
    for (size_t f = 0; f < frames.size(); ++f) {
        for (size_t i = 0; i < VIDEO_FRAME_BYTES; ++i)
            frames[f][i] = uint8_t((i * (f + 3)) >> 4);
    }
    uint32_t index = 0;
    for (auto _ : state) {
        if (!writer.AddFrame(frames[index++ % 2])) {
            state.SkipWithError("a frame was refused");
            return;
        }
    }
    if (writer.GetFrameCount() != index)
        state.SkipWithError("frames went missing");
    state.SetItemsProcessed(int64_t(writer.GetFrameCount()));
    writer.Abandon();
}
BENCHMARK(BM_VideoFrame)->Unit(benchmark::kMillisecond);

}  // namespace
