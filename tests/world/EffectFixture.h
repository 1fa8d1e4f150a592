#pragma once

// A manager on the recording device with its own random generator and a clock driven by hand,
// and effects compiled from text by eftc.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CaptureDevice.h"
#include "EftCompiler.h"
#include "platform/MtRandom.h"
#include "system/RenderSysD3D.h"
#include "world/EffectMgr.h"

class EffectFixture : public ::testing::Test {
protected:
    EffectFixture() {
        auto device = std::make_unique<CCaptureDevice>();
        m_device    = device.get();
        m_render.InitializeWithDevice(std::move(device));
        m_mgr = std::make_unique<CEffectMgr>(&m_random, [this] { return m_now; });
        m_mgr->LoadAll();  // no effect pack: every definition empty, every id free
        m_device->BeginScene();
    }
    ~EffectFixture() override { m_device->EndScene(); }

    void Load(int32_t number, const std::string& source) {
        std::string eft, error;
        ASSERT_TRUE(CompileEffect(source, &eft, &error)) << error;
        ASSERT_TRUE(m_mgr->LoadEftImage({reinterpret_cast<const uint8_t*>(eft.data()), eft.size()},
                                        number, "test.eft"));
    }

    // One template named `p` with the given extra lines, as the only root.
    static std::string OneTemplate(const std::string& lines) {
        return "template p\n"
               "  flags curves\n"
               "  track alpha 0 255 0:1 1.01:1\n" +
               lines + "\nend\nroot p\n";
    }

    int32_t Create(int32_t number) {
        return m_mgr->CreateInstance(number, {}, {}, {1, 1, 1}, nullptr, 0, 0, nullptr, nullptr,
                                     nullptr);
    }

    // Draw calls of one pass.
    int Draws(int32_t pass = 0) {
        m_device->ClearCalls();
        m_device->draws.clear();
        m_mgr->Render(pass, nullptr);
        int draws = 0;
        for (const DevCallRecord& call : m_device->GetCalls()) {
            draws += call.call == DevCall::DrawPrimitiveUp ? 1 : 0;
        }
        return draws;
    }

    int32_t Live() const { return m_mgr->GetLiveCount(); }

    CMtRandom                   m_random;
    uint32_t                    m_now = 1000;
    CRenderSysD3D               m_render;
    CCaptureDevice*             m_device = nullptr;
    std::unique_ptr<CEffectMgr> m_mgr;
};
