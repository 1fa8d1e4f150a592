// A play frame's stage work on the CPU, on the recording device. The sample club (stage 11)
// steps its stage object and routine (texture cycles and scrolls, emitter placements), then the
// scene manager updates the tree and draws its buckets: alone, and as the whole frame with the
// effect system, where 50 sample effects (the club's 8 fixed emitters and 42 more) take one
// 20 ms tick and draw their passes 0-5. Target for the whole frame: under 1 ms.

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <set>

#include "SampleInstallation.h"
#include "TestPaths.h"
#include "platform/LocalTime.h"
#include "platform/MtRandom.h"
#include "platform/RenderDeviceRecording.h"
#include "system/ArcFile.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"
#include "world/EffectEmitter.h"
#include "world/EffectMgr.h"
#include "world/StageScene.h"

namespace {

constexpr size_t   CLUB_PARTS    = 11;  // the scene's two materials and one per prop material
constexpr int32_t  LIVE_EFFECTS  = 50;
constexpr size_t   EXTRA_EFFECTS = 42;  // beside the club's 8 fixed emitters
constexpr uint32_t STAGE_FRAME_MS = 20;  // one effect tick a frame

// The sample installation folder as the client runs from it, with the managers a stage frame
// uses, on the recording device.
class CStageBench {
public:
    CStageBench() {
        if (!m_installation.Ok()) {
            return;
        }
        m_recording = m_installation.m_recording;
        m_resources = std::make_unique<CResourceMgr>();
        m_scene     = std::make_unique<CSceneMgr>();
        m_scene->ReserveBuckets();
        m_clock = CreateLocalTime();
        m_clock->SetStep(STAGE_FRAME_MS);
        m_clock->SetTime(1000);
        SetSceneClock(m_clock.get());
    }
    ~CStageBench() {
        SetSceneClock(nullptr);
        m_scene.reset();
        m_resources.reset();
    }
    CStageBench(const CStageBench&)            = delete;
    CStageBench& operator=(const CStageBench&) = delete;

    bool Ok() const { return m_installation.Ok(); }
    void Advance(uint32_t ms) { m_clock->SetTime(m_clock->GetTime() + ms); }
    // Draw calls of one kind since the calls were last cleared.
    size_t Count(DevCall kind) const {
        size_t n = 0;
        for (const DevCallRecord& call : m_recording->GetCalls()) {
            n += call.call == kind ? 1 : 0;
        }
        return n;
    }

    CSampleInstallation            m_installation;  // first made, last gone
    CRecordingDevice*              m_recording = nullptr;
    std::unique_ptr<CResourceMgr>  m_resources;
    std::unique_ptr<CSceneMgr>     m_scene;
    std::unique_ptr<ILocalTime>    m_clock;
};

bool ClubLoaded(const CStageScene& club) {
    return club.GetSceneModel() != nullptr && club.GetMapObject(7) != nullptr;
}

void BM_SampleStageFrame(benchmark::State& state) {
    CStageBench bench;
    if (!bench.Ok()) {
        state.SkipWithError("no sample installation folder");
        return;
    }
    CStageScene club(11);
    if (!ClubLoaded(club)) {
        state.SkipWithError("the sample club did not load");
        return;
    }
    bench.m_scene->GetRoot()->AddChild(club.GetSceneModel());
    for (auto _ : state) {
        bench.Advance(STAGE_FRAME_MS);
        club.Update();
        bench.m_scene->Update();
        bench.m_scene->Render();
        if (bench.Count(DevCall::DrawIndexedPrimitive) < CLUB_PARTS) {
            state.SkipWithError("the club did not draw every part");
            break;
        }
        bench.m_recording->ClearCalls();
    }
}
BENCHMARK(BM_SampleStageFrame)->Unit(benchmark::kMicrosecond);

// Effects that have live particles, by instance id.
int32_t LiveEffects(const CEffectMgr& mgr) {
    std::set<int32_t> ids;
    mgr.ForEachLive([&ids](const EffectRecord& record) {
        if (record.instance != nullptr) {
            ids.insert(record.instance->id);
        }
    });
    return static_cast<int32_t>(ids.size());
}

void BM_SampleStageWithEffectsFrame(benchmark::State& state) {
    CStageBench bench;
    if (!bench.Ok()) {
        state.SkipWithError("no sample installation folder");
        return;
    }
    CMtRandom  random;
    CEffectMgr mgr(&random, [] { return 0u; });
    mgr.LoadAll();
    bench.m_scene->m_effectPass = [&mgr](int32_t pass) { mgr.Render(pass, nullptr); };
    CStageScene club(11);
    if (!ClubLoaded(club)) {
        state.SkipWithError("the sample club did not load");
        return;
    }
    bench.m_scene->GetRoot()->AddChild(club.GetSceneModel());

    // The rest of the 50 over the stage, in every pass; passes 3 and 5 belong to a window. Every
    // sample effect that keeps running (the spark burst ends), the mesh effect among them.
    const int32_t                             numbers[] = {0, 1, 8, 105, 29, 30, 31, 32};
    const int                                 window    = 0;
    std::array<CEffectEmitter, EXTRA_EFFECTS> extra;
    for (size_t i = 0; i < extra.size(); ++i) {
        const int32_t pass  = static_cast<int32_t>(i % 6);
        const void*   owner = pass == 3 || pass == 5 ? &window : nullptr;
        extra[i].Create(numbers[i % 8], 2, pass, 0, nullptr, nullptr, owner);
        const float x = static_cast<float>(i % 7) * 60 - 180;
        const float z = static_cast<float>(i / 7) * 50;
        extra[i].SetTransform({x, 20, z}, {}, {20, 20, 20});
    }
    for (int tick = 0; tick < 100; ++tick) {
        bench.Advance(STAGE_FRAME_MS);
        club.Update();
        mgr.StepParticles();  // into the effects' steady state
    }
    if (LiveEffects(mgr) != LIVE_EFFECTS) {
        state.SkipWithError("not every effect is live");
        return;
    }
    for (auto _ : state) {
        bench.m_recording->ClearCalls();
        bench.Advance(STAGE_FRAME_MS);
        club.Update();
        mgr.StepParticles();
        bench.m_scene->Update();
        bench.m_scene->Render();  // with the effect passes 1 and 4
        mgr.Render(0, nullptr);
        mgr.Render(2, nullptr);
        mgr.Render(3, &window);
        mgr.Render(5, &window);
    }
    const size_t meshes         = bench.Count(DevCall::DrawIndexedPrimitive);
    const size_t quads          = bench.Count(DevCall::DrawPrimitiveUp);
    state.counters["effects"]   = LiveEffects(mgr);
    state.counters["particles"] = mgr.GetLiveCount();
    state.counters["draws"]     = static_cast<double>(meshes + quads);
    if (meshes < CLUB_PARTS || quads == 0 || LiveEffects(mgr) != LIVE_EFFECTS) {
        state.SkipWithError("the last frame did not draw the club and its 50 effects");
    }
}
BENCHMARK(BM_SampleStageWithEffectsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
