// The server notices drawn over a frame: a 259-byte banner, the strip and a 1023-byte bulletin
// in the client's fonts on the recording device. A frame should stay under 100 µs and allocate
// nothing once the notices run; the benchmark fails when a frame allocates or draws nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "BenchAllocations.h"
#include "UITestSupport.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/NoticeBoard.h"
#include "dialog/notice/NoticeStrip.h"
#include "platform/Gbk.h"
#include "platform/RenderDeviceRecording.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

// Returns exactly `bytes` bytes: whole units while they fit, then 'x' as padding, so a two-byte
// GBK character is never cut in half. Repeat("abc", 8) gives "abcabcxx". The unit must not be
// empty, or the loop would never end.
std::string Repeat(const std::string& unit, size_t bytes) {
    std::string text;
    while (text.size() + unit.size() <= bytes) {
        text += unit;
    }
    return text + std::string(bytes - text.size(), 'x');
}

void BM_NoticeOverlaysFrame(benchmark::State& state) {
    CRenderSysD3D render;
    auto          device = std::make_unique<CRecordingDevice>();
    // The raw pointer is taken before the device is moved into the render system, and is used
    // afterwards to read and clear the recorded calls.
    CRecordingDevice* const calls = device.get();
    render.InitializeWithDevice(std::move(device));
    CTextureMgr textures(&render);
    CFontMgr    fonts;
    fonts.CreateDefaultFont();
    CHandClock clock;  // the UI clock: one 60 Hz frame per iteration

    CBroadcastBanner banner;
    CNoticeStrip     strip;
    CNoticeBoard     board;
    banner.LoadFonts();
    strip.LoadFonts();
    board.CreateFont();
    const std::string bannerText   = Repeat(Gbk("玩家对玩家告白说：我们一起跳舞吧 "), 259);
    const std::string stripText    = Repeat(Gbk("系统维护将于今晚十点开始 "), 300);
    const std::string bulletinText = Repeat(Gbk("新歌上线  www.marivo.example  快来试试  "), 1023);
    // Starts only the notices that have ended, so one that is still running keeps its place.
    const auto        restart      = [&] {
        if (!banner.IsShowing()) {
            banner.Show(bannerText);
        }
        if (!strip.IsShowing()) {
            strip.Show(stripText);
        }
        if (!board.IsShowing()) {
            board.SetText(bulletinText);
        }
    };
    const auto frame = [&] {
        clock.Frame(16);
        // Calls are cleared every frame so that the recording does not pile up over the run.
        calls->ClearCalls();
        render.BeginScene();
        strip.Draw();
        board.Draw();
        board.HandleLinkClicks();
        banner.Draw();
        render.EndScene();
    };
    restart();
    if (!banner.IsShowing() || !strip.IsShowing() || !board.IsShowing()) {
        state.SkipWithError("the notices do not show: no CJK font?");
        return;
    }
    // 200 frames of 16 ms run the notices for 3.2 seconds of UI time before anything is counted.
    for (int warm = 0; warm < 200; ++warm) {  // every glyph into the glyph texture
        frame();
    }
    uint64_t frames = 0;
    uint64_t grown  = 0;
    for (auto _ : state) {
        // The counter is read right around frame(), so allocations made by restart() or by the
        // benchmark loop do not add to the total.
        const size_t before = g_benchAllocations.load();
        const uint32_t draws  = calls->GetDrawCount();
        frame();
        grown += g_benchAllocations.load() - before;
        if (calls->GetDrawCount() == draws) {
            state.SkipWithError("a frame drew nothing");
            break;
        }
        ++frames;
        // Restarting a notice sets its text anew, so it runs with the timer paused, and the ten
        // frames after it absorb first-use work without being counted in `grown` or `frames`.
        if (!banner.IsShowing() || !strip.IsShowing() || !board.IsShowing()) {
            state.PauseTiming();
            restart();
            for (int warm = 0; warm < 10; ++warm) {
                frame();
            }
            state.ResumeTiming();
        }
    }
    // This is the total over all measured frames, not an average, so a single allocation in the
    // whole run fails the benchmark.
    state.counters["allocations"] = static_cast<double>(grown);
    if (grown != 0) {
        state.SkipWithError("a running frame allocated");
    }
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_NoticeOverlaysFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
