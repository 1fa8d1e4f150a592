// The effect half of a stage frame: 50 live sample effects (rings, camera-facing glows, spark
// bursts with children, confetti, snow, beams and glitter) over the six passes, on the recording
// device so that only the effect system's own work is timed: one 20 ms tick, then passes 0-5.
// Target, together with the stage's update: under 1 ms of CPU a frame.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "TestPaths.h"
#include "EftCompiler.h"
#include "platform/MtRandom.h"
#include "platform/RenderDeviceRecording.h"
#include "system/RenderSysD3D.h"
#include "world/EffectMgr.h"

namespace {

constexpr int EFFECTS = 50;

bool LoadSamples(CEffectMgr& mgr, std::string* error) {
    for (const EffectFileRow& row : GetEffectFileTable()) {
        if (row.name[0] == '\0' || row.number == 105) {
            continue;  // the mesh effect needs the archive's meshes
        }
        std::ifstream      in(TestSourcePath("content/effects") / (std::string(row.name) + ".txt"));
        std::ostringstream text;
        text << in.rdbuf();
        std::string eft;
        if (!CompileEffect(text.str(), &eft, error) ||
            !mgr.LoadEftImage({reinterpret_cast<const uint8_t*>(eft.data()), eft.size()},
                              row.number, row.name)) {
            *error = std::string(row.name) + ": " + *error;
            return false;
        }
    }
    return true;
}

void BM_EffectsTickAndPasses(benchmark::State& state) {
    CRenderSysD3D     render;
    auto              device    = std::make_unique<CRecordingDevice>();
    CRecordingDevice& recording = *device;
    render.InitializeWithDevice(std::move(device));
    CMtRandom  random;
    CEffectMgr mgr(&random, [] { return 0u; });
    mgr.LoadAll();
    std::string error;
    if (!LoadSamples(mgr, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int32_t numbers[] = {0, 1, 8, 9, 29, 30, 31, 32};
    int           window    = 0;
    for (int i = 0; i < EFFECTS; ++i) {
        const uint8_t pass  = static_cast<uint8_t>(i % 6);
        const float   x     = static_cast<float>(i % 10) * 30 - 135;
        const float   z     = static_cast<float>(i / 10) * 30;
        const void*   owner = pass == 3 || pass == 5 ? &window : nullptr;
        if (mgr.CreateInstance(numbers[i % 8], {x, 0, z}, {}, {3, 3, 3}, nullptr, pass, 0, nullptr,
                               nullptr, owner) < 0) {
            state.SkipWithError("no effect id");
            return;
        }
    }
    for (int tick = 0; tick < 100; ++tick) {
        mgr.StepParticles();  // into the effects' steady state
    }
    if (mgr.GetLiveCount() < EFFECTS) {
        state.SkipWithError("the effects died out");
        return;
    }
    render.SetViewTransform(MatrixLookAtLH({0, 60, -250}, {0, 20, 0}, {0, 1, 0}));
    const Matrix projection = MatrixPerspectiveFovLH(MRV_PI / 4, 4.0f / 3.0f, 5, 75000);
    render.SetProjectionTransform(&projection);
    uint32_t draws = 0;
    for (auto _ : state) {
        recording.ClearCalls();
        mgr.StepParticles();
        for (int32_t pass = 0; pass < 6; ++pass) {
            mgr.Render(pass, &window);
        }
    }
    for (const DevCallRecord& call : recording.GetCalls()) {
        draws += call.call == DevCall::DrawPrimitiveUp ? 1 : 0;
    }
    state.counters["particles"] = mgr.GetLiveCount();
    state.counters["draws"]     = draws;
    if (mgr.GetLiveCount() == 0 || draws == 0) {
        state.SkipWithError("nothing left to draw");
    }
}
BENCHMARK(BM_EffectsTickAndPasses)->Unit(benchmark::kMicrosecond);

}  // namespace
