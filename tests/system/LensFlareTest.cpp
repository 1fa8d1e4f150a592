#include "system/LensFlareNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SceneClock.h"
#include "platform/RenderDeviceRecording.h"
#include "system/CameraMgr.h"
#include "system/RenderSysD3D.h"

namespace {

TEST(LensFlare, LayoutFollowsTheLightsDistanceFromTheCentre) {
    LensFlareLayout layout;
    // At the centre: intensity clamped from 62.5 to 1, scale 2, every sprite on the centre.
    ASSERT_TRUE(LayOutLensFlare({400, 300}, 800, 600, &layout));
    EXPECT_EQ(layout.intensity, 1.0f);
    EXPECT_EQ(layout.scale, 2.0f);
    for (const Vec2 c : layout.centres) {
        EXPECT_FLOAT_EQ(c.x, 400);
        EXPECT_FLOAT_EQ(c.y, 300);
    }
    // At a corner: d = 565.7 and intensity (1.25 - 1) × 50 = 12.5, clamped to 1; scale 1, and
    // the sprites run through the centre by their factor of the way.
    ASSERT_TRUE(LayOutLensFlare({0, 0}, 800, 600, &layout));
    EXPECT_EQ(layout.intensity, 1.0f);
    EXPECT_EQ(layout.scale, 1.0f);
    EXPECT_FLOAT_EQ(layout.centres[9].x, 400 * 1.05f * 0.8f);
    EXPECT_FLOAT_EQ(layout.centres[9].y, 300 * 1.05f * 0.8f);
    EXPECT_FLOAT_EQ(layout.centres[0].x, -400 * 0.25f * 0.8f);
    // Half-way in along x: d = 50 of an eighth of 100, so scale 1.5.
    ASSERT_TRUE(LayOutLensFlare({350, 300}, 800, 600, &layout));
    EXPECT_FLOAT_EQ(layout.scale, 1.5f);

    struct Off {
        const char* name;
        Vec2        light;
        uint32_t    width, height;
    };
    const Off offs[] = {
        {"left of the screen", {-1, 300}, 800, 600},
        {"below the screen", {400, 601}, 800, 600},
        {"back buffer narrower than its grid", {2, 2}, 7, 600},
        {"back buffer one row high", {2, 0}, 800, 1},
    };
    for (const Off& o : offs) {
        EXPECT_FALSE(LayOutLensFlare(o.light, o.width, o.height, &layout)) << o.name;
    }
}

class LensFlareScene : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<CRecordingDevice>();
        m_device    = device.get();
        m_render.InitializeWithDevice(std::move(device));
        m_cameras.m_fov = MRV_PI / 2;  // 45 degrees up and down
        m_camera.InitLookAt({0, 0, -100}, {0, 0, 0});
        m_cameras.ChangeCamera(&m_camera);
        m_cameras.Update();
    }

    // The number of sprites the flare draws at `degrees` above the view direction.
    uint32_t DrawnAt(CLensFlareNode& flare, float degrees) {
        const float a = ToRadian(degrees);
        flare.SetPositionXYZ(0, 100 * std::sin(a), -100 + 100 * std::cos(a));
        m_device->ClearCalls();
        flare.m_render.Render();
        uint32_t strips = 0;
        for (const DevCallRecord& call : m_device->GetCalls()) {
            strips += call.call == DevCall::DrawPrimitive ? 1 : 0;
        }
        return strips;
    }

    CTestSceneClock   m_clock{1000};
    CRenderSysD3D     m_render;
    CRecordingDevice* m_device = nullptr;
    CCameraMgr        m_cameras;
    CCamera           m_camera;
};

TEST_F(LensFlareScene, ShowsNearTheViewForTenSeconds) {
    CLensFlareNode flare;
    EXPECT_EQ(DrawnAt(flare, 0), 0u) << "exactly along the view is not drawn";
    EXPECT_EQ(DrawnAt(flare, 39), LENS_FLARE_ELEMENTS);
    EXPECT_EQ(DrawnAt(flare, 41), 0u);
    EXPECT_EQ(m_device->GetRenderState(RenderState::DestBlend), MapBlendFactor(BlendFactor::One));

    m_clock.Set(1000 + 10000);
    EXPECT_EQ(DrawnAt(flare, 20), LENS_FLARE_ELEMENTS);
    m_clock.Set(1000 + 10001);
    EXPECT_EQ(DrawnAt(flare, 20), 0u);

    // The default camera does not count.
    m_clock.Set(1000);
    m_cameras.UseDefaultCamera();
    EXPECT_FALSE(flare.IsVisible());
}

}  // namespace
