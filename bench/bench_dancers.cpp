// Six dressed dancers of the sample data with a companion, as a play scene holds them. The
// assembly of six with warm caches (models, parts, prop, wings' bones, trails, sequence seek),
// then a frame: dance steps, placement and glide, model update (pose, attachments, item effect
// placement), effects and hand trails. Targets: assembly of six under 2 ms, a frame of all six
// under 1 ms of CPU.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "SampleDancers.h"
#include "platform/LocalTime.h"
#include "platform/RenderDeviceRecording.h"
#include "system/ArcFile.h"
#include "system/MotionPlayer.h"
#include "system/RenderSysD3D.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"

namespace {

// The sample installation opened as the client opens it, for the life of one benchmark.
class CDancerBenchWorld {
public:
    CDancerBenchWorld() : m_previous(std::filesystem::current_path()) {
        std::error_code ec;
        std::filesystem::current_path(MRV_GAME_DIR, ec);
        m_ok = !ec;
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
        m_render.InitializeWithDevice(std::make_unique<CRecordingDevice>());
        m_textures  = std::make_unique<CTextureMgr>(&m_render);
        m_resources = std::make_unique<CResourceMgr>();
        m_resources->PreloadSkeletons();
        m_clock = CreateLocalTime();
        m_clock->SetStep(16);
        m_clock->SetTime(1000);
        SetSceneClock(m_clock.get());
        m_dancers = std::make_unique<CSampleDancers>();
        m_ok      = m_ok && m_dancers->Load(&m_error);
    }
    ~CDancerBenchWorld() {
        m_dancers.reset();
        SetSceneClock(nullptr);
        m_resources.reset();
        m_textures.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
        std::error_code ec;
        std::filesystem::current_path(m_previous, ec);
    }
    bool               Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }
    CSampleDancers&    Dancers() { return *m_dancers; }
    ILocalTime&        Clock() { return *m_clock; }

private:
    std::filesystem::path           m_previous;
    bool                            m_ok    = false;
    std::string                     m_error = "no sample installation folder";
    CRenderSysD3D                   m_render;
    std::unique_ptr<CTextureMgr>    m_textures;
    std::unique_ptr<CResourceMgr>   m_resources;
    std::unique_ptr<ILocalTime>     m_clock;
    std::unique_ptr<CSampleDancers> m_dancers;
};

void BM_SixDancersAssembly(benchmark::State& state) {
    CDancerBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    world.Dancers().Make(0, 500);  // warm the caches
    for (auto _ : state) {
        std::unique_ptr<CDancer> six[SAMPLE_DANCERS];
        for (int32_t seat = 0; seat < SAMPLE_DANCERS; ++seat) {
            six[seat] = world.Dancers().Make(seat, 500);
            if (six[seat] == nullptr || six[seat]->GetModel()->GetPart(2) == nullptr) {
                state.SkipWithError("a dancer was not dressed");
                return;
            }
        }
        state.PauseTiming();  // the teardown is not assembly
        for (auto& dancer : six) {
            dancer.reset();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SixDancersAssembly)->Unit(benchmark::kMicrosecond);

void BM_SixDancersFrame(benchmark::State& state) {
    CDancerBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    std::unique_ptr<CDancer> six[SAMPLE_DANCERS];
    for (int32_t seat = 0; seat < SAMPLE_DANCERS; ++seat) {
        six[seat] = world.Dancers().Make(seat, 500);
    }
    uint32_t steps = 0;
    for (auto _ : state) {
        world.Clock().SetTime(world.Clock().GetTime() + 16);
        for (auto& dancer : six) {
            if (dancer->stepIndex < dancer->danceGroup->steps.size() ||
                !dancer->GetModel()->GetHierarchy()->GetMotionPlayer()->IsPlaying()) {
                ++steps;
            }
            dancer->UpdateDance(1);
            dancer->Update();
            dancer->GetModel()->UpdateWorldTransform(true);
            if (CAvatarModel* pet = dancer->GetCompanion()) {
                pet->UpdateWorldTransform(true);
            }
            dancer->UpdateEffects();
            dancer->UpdateHandTrail();
        }
    }
    for (const auto& dancer : six) {
        if (dancer->GetModel()->GetHierarchy()->GetMotionPlayer()->GetMotion() == nullptr) {
            state.SkipWithError("a dancer had no motion");
        }
    }
    state.counters["dancers"] = SAMPLE_DANCERS;
    benchmark::DoNotOptimize(steps);
}
BENCHMARK(BM_SixDancersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
