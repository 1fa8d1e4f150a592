// Laying out and drawing a 2,000-character GBK text block with the default font on the
// recording device: first with a cold glyph cache (every glyph rasterised), then warm. Every
// draw must reach the device: a font that failed to load draws nothing, fast.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/Gbk.h"
#include "platform/RenderDeviceRecording.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"

namespace {

// 2,000 characters: a passage of Chinese with ASCII words, about 150 distinct glyphs, so the
// warm case stays in the cache.
std::string TextBlock() {
    const std::string& passage =
        Gbk("欢迎来到舞蹈世界，在这里你可以和朋友一起跳舞、聊天、购物。Welcome to the dance "
            "floor! 每天完成任务可以获得经验和奖励，加入家族一起参加比赛。");
    std::string text;
    while (GbkCharCount(text) + GbkCharCount(passage) <= 2000) {
        text += passage;
    }
    while (GbkCharCount(text) < 2000) {
        text += 'x';
    }
    return text;
}

struct Rig {
    Rig() {
        auto device = std::make_unique<CRecordingDevice>();
        recorder    = device.get();
        sys.InitializeWithDevice(std::move(device));
        fonts.CreateDefaultFont();
    }
    CRenderSysD3D     sys;
    CFontMgr          fonts;
    CRecordingDevice* recorder = nullptr;
};

// Draws the block; false when no draw call reached the device. The record starts empty each
// time, so it does not grow over the run.
bool Draw(Rig& rig, const std::string& text) {
    rig.recorder->ClearCalls();
    DevRect rect{0, 0, 780, 600};
    rig.fonts.DrawText(0, text.c_str(), -1, &rect, 0, 0xFFFFFFFF, 0, 0);
    for (const DevCallRecord& record : rig.recorder->GetCalls()) {
        if (record.call == DevCall::DrawPrimitive || record.call == DevCall::DrawIndexedPrimitive ||
            record.call == DevCall::DrawPrimitiveUp) {
            return true;
        }
    }
    return false;
}

void BM_TextBlockCold(benchmark::State& state) {
    Rig               rig;
    const std::string text = TextBlock();
    rig.sys.GetDevice()->BeginScene();
    for (auto _ : state) {
        state.PauseTiming();
        rig.fonts.ReleaseFonts();  // a new font: empty glyph cache and width tables
        rig.fonts.CreateDefaultFont();
        state.ResumeTiming();
        if (!Draw(rig, text)) {
            state.SkipWithError("the block drew nothing");
            break;
        }
    }
    rig.sys.GetDevice()->EndScene();
}
BENCHMARK(BM_TextBlockCold)->Unit(benchmark::kMillisecond);

void BM_TextBlockWarm(benchmark::State& state) {
    Rig               rig;
    const std::string text = TextBlock();
    rig.sys.GetDevice()->BeginScene();
    Draw(rig, text);
    for (auto _ : state) {
        if (!Draw(rig, text)) {
            state.SkipWithError("the block drew nothing");
            break;
        }
    }
    rig.sys.GetDevice()->EndScene();
}
BENCHMARK(BM_TextBlockWarm)->Unit(benchmark::kMicrosecond);

}  // namespace
