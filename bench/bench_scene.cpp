// One frame of the scene graph on the CPU: 500 nodes (20 turning groups of 24 drawables and
// lights) update their world transforms, queue into the four buckets with fresh distance keys,
// and the alpha-tested and blended buckets are sorted and drawn (on the recording device, and
// with drawables that draw nothing, so only the scene's own work is timed). Target: under
// 0.3 ms a frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/RenderDeviceRecording.h"
#include "system/LightNode.h"
#include "system/RenderObject.h"
#include "system/RenderSysD3D.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"

namespace {

constexpr int GROUPS    = 20;
constexpr int CHILDREN  = 24;
constexpr int LIGHTS    = 4;
constexpr int DRAWABLES = GROUPS * CHILDREN - LIGHTS;
constexpr int NODES     = GROUPS + GROUPS * CHILDREN;
static_assert(NODES == 500);

int g_drawn = 0;

class CBenchDrawable : public CSceneNode {
public:
    explicit CBenchDrawable(int32_t bucket) { m_object.m_bucket = bucket; }
    void Collect() override {
        const Vec3 d       = m_worldPosition - g_pSceneMgr->GetView().eye;
        m_object.m_sortKey = Vec3LengthSq(d);
        g_pSceneMgr->AddToBucket(&m_object);
    }

private:
    class CProbe : public CRenderObject {
    public:
        void Render() override { ++g_drawn; }
    };
    CProbe m_object;
};

void BM_SceneUpdateAndBuckets(benchmark::State& state) {
    CRenderSysD3D     render;
    auto              device    = std::make_unique<CRecordingDevice>();
    CRecordingDevice& recording = *device;
    render.InitializeWithDevice(std::move(device));
    CSceneMgr scene;
    scene.ReserveBuckets();
    CSceneNode* groups[GROUPS];
    int         lights = 0;
    for (int g = 0; g < GROUPS; ++g) {
        groups[g] = new CSceneNode;
        groups[g]->SetPositionXYZ(static_cast<float>(g % 5) * 40, 0,
                                  static_cast<float>(g / 5) * 40);
        scene.GetRoot()->AddChild(groups[g]);
        for (int c = 0; c < CHILDREN; ++c) {
            CSceneNode* child = nullptr;
            if (c == 0 && lights < LIGHTS) {
                child = new CLightNode;
                ++lights;
            } else {
                child = new CBenchDrawable(c % 4);
            }
            child->SetPositionXYZ(static_cast<float>(c % 6) * 3, static_cast<float>(c / 6) * 3, 0);
            groups[g]->AddChild(child);
        }
    }
    SceneView view = scene.GetView();
    float     turn = 0;
    for (auto _ : state) {
        turn += 0.01f;
        for (CSceneNode* const group : groups) {
            group->SetRotationPYR(0, turn, 0);
        }
        view.eye.x = 100 * std::sin(turn);
        scene.SetView(view);
        g_drawn = 0;
        scene.Update();
        scene.Render();
        recording.ClearCalls();
        if (g_drawn != DRAWABLES || scene.GetLights().size() != LIGHTS) {
            state.SkipWithError("the scene did not draw every node");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * NODES);
}
BENCHMARK(BM_SceneUpdateAndBuckets)->Unit(benchmark::kMicrosecond);

}  // namespace
