// The .eft reader; an effect it takes is then created, ticked a few times and drawn on the
// recording device, so that whatever a file may hold meets the particle code too. A particle's
// life and its emission come from the file, so a few ticks reach a particle's birth, children
// and death as well as fifty would. The device lives for the whole run and starts every input
// with an empty call record: nothing may pile up across inputs.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/MtRandom.h"
#include "platform/RenderDeviceRecording.h"
#include "system/RenderSysD3D.h"
#include "world/EffectMgr.h"
#include "world/EftFile.h"

namespace fuzz_eft {

namespace {

constexpr int TICKS = 8;

struct Rig {
    Rig() : mgr(&random, [] { return 0u; }) {
        auto device = std::make_unique<CRecordingDevice>();
        recorder    = device.get();
        render.InitializeWithDevice(std::move(device));
    }
    CRenderSysD3D     render;
    CRecordingDevice* recorder = nullptr;
    CMtRandom         random;
    CEffectMgr        mgr;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* const rig = new Rig;  // never destroyed: libFuzzer may exit from any thread
    rig->recorder->ClearCalls();
    CEffectMgr& mgr = rig->mgr;
    mgr.ReleaseAllInstances();
    if (!mgr.LoadEftImage({data, size}, 3, "fuzz.eft")) {
        return 0;
    }
    mgr.CreateInstance(3, {1, 2, 3}, {0, 90, 0}, {2, 2, 2}, nullptr, 0, 0, nullptr, nullptr,
                       nullptr);
    for (int tick = 0; tick < TICKS; ++tick) {
        mgr.StepParticles();
        if (tick == 0 || tick == TICKS - 1) {
            mgr.Render(0, nullptr);
        }
    }
    return 0;
}

}  // namespace fuzz_eft
