// The stage half of a play frame on the CPU: the sample club (stage 11) steps its stage object
// and routine (texture cycles and scrolls, emitter placements), then the scene manager updates
// the tree and draws its buckets on the recording device. Target, with the effect system's tick
// and passes beside it: under 1 ms a frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/LocalTime.h"
#include "platform/RenderDeviceRecording.h"
#include "system/ArcFile.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"
#include "world/StageScene.h"

namespace {

constexpr size_t CLUB_PARTS = 11;  // the scene's two materials and one per prop material

void BM_SampleStageFrame(benchmark::State& state) {
    std::error_code ec;
    const auto      previous = std::filesystem::current_path();
    std::filesystem::current_path(MRV_GAME_DIR, ec);
    if (ec) {
        state.SkipWithError("no sample installation folder");
        return;
    }
    CaptureStartDirectory();
    CArcFile::StartArc("Datas");
    {
        CRenderSysD3D     render;
        auto              device    = std::make_unique<CRecordingDevice>();
        CRecordingDevice& recording = *device;
        render.InitializeWithDevice(std::move(device));
        CTextureMgr  textures(&render);
        CResourceMgr resources;
        CSceneMgr    scene;
        scene.ReserveBuckets();
        auto clock = CreateLocalTime();
        clock->SetStep(16);
        clock->SetTime(1000);
        SetSceneClock(clock.get());
        {
            CStageScene club(11);
            if (club.GetSceneModel() == nullptr || club.GetMapObject(7) == nullptr) {
                state.SkipWithError("the sample club did not load");
            } else {
                scene.GetRoot()->AddChild(club.GetSceneModel());
                for (auto _ : state) {
                    clock->SetTime(clock->GetTime() + 16);
                    club.Update();
                    scene.Update();
                    scene.Render();
                    size_t draws = 0;
                    for (const DevCallRecord& call : recording.GetCalls()) {
                        draws += call.call == DevCall::DrawIndexedPrimitive ? 1 : 0;
                    }
                    if (draws < CLUB_PARTS) {
                        state.SkipWithError("the club did not draw every part");
                        break;
                    }
                    recording.ClearCalls();
                }
            }
        }
        SetSceneClock(nullptr);
    }
    CArcFile::EndArc();
    ResetCurrentPack();
    std::filesystem::current_path(previous, ec);
}
BENCHMARK(BM_SampleStageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
