// The .eft reader; an effect it takes is then created and run for a second of ticks and drawn
// on the recording device, so that whatever a file may hold meets the particle code too.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/MtRandom.h"
#include "platform/RenderDeviceRecording.h"
#include "system/RenderSysD3D.h"
#include "world/EffectMgr.h"
#include "world/EftFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CRenderSysD3D* render = [] {
        auto* r = new CRenderSysD3D;
        r->InitializeWithDevice(std::make_unique<CRecordingDevice>());
        return r;
    }();
    static CMtRandom   random;
    static CEffectMgr* mgr = new CEffectMgr(&random, [] { return 0u; });
    (void)render;

    mgr->ReleaseAllInstances();
    if (!mgr->LoadEftImage({data, size}, 3, "fuzz.eft")) {
        return 0;
    }
    mgr->CreateInstance(3, {1, 2, 3}, {0, 90, 0}, {2, 2, 2}, nullptr, 0, 0, nullptr, nullptr,
                        nullptr);
    for (int tick = 0; tick < 50; ++tick) {
        mgr->StepParticles();
        if (tick % 10 == 0) {
            mgr->Render(0, nullptr);
        }
    }
    return 0;
}
