// The seats' portraits on the recording device: six 99 x 80 targets, each seat with a figure
// drawn head first into its own and shown in its view, the screen's target and viewport given
// back, the figure back where it stood; a seat without one hides its view. After the device is
// lost, or the display mode changes, the next frame draws into the targets the texture manager
// made anew.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "2DControl/CtlStatic.h"
#include "AvatarTestSupport.h"
#include "DialogFixture.h"
#include "avatar/AvatarModel.h"
#include "platform/RenderDeviceRecording.h"
#include "state/SeatPortraits.h"
#include "system/HierarchyResource.h"
#include "system/TextureMgr.h"

namespace {

class SeatPortraits : public CDialogFixture {
protected:
    SeatPortraits() {
        for (auto& view : m_views) {
            view                = std::make_unique<Ctl2D::CCtlStatic>();
            const DevRect place = {0, 0, 99, 80};
            view->Create(nullptr, &place, nullptr);
        }
        CHierarchyResource* const bones = MakeSkeleton(DancerBones());
        m_model                         = std::make_unique<CAvatarModel>(bones);
        bones->Release();
        m_model->SetPosition({40.0f, 0.0f, 12.0f});
    }

    CRecordingDevice&     Device() { return *static_cast<CRecordingDevice*>(m_render.GetDevice()); }
    CSeatPortraits::Views Views() {
        CSeatPortraits::Views views{};
        for (size_t i = 0; i < views.size(); ++i) {
            views[i] = m_views[i].get();
        }
        return views;
    }
    // One frame's 3D part with the model in seat 0 and seat 3 empty, the rest as given.
    void Draw(CAvatarModel* seatTwo = nullptr) {
        ASSERT_EQ(Device().BeginScene(), DevResult::Ok);
        m_portraits.Render({m_model.get(), nullptr, seatTwo, nullptr, nullptr, nullptr});
        Device().EndScene();
    }
    size_t TargetsSet(SurfaceId target) const {
        const auto& calls = static_cast<const CRecordingDevice*>(m_render.GetDevice())->GetCalls();
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) {
            return c.call == DevCall::SetRenderTarget && c.a == 0 && c.b == target;
        }));
    }

    CTextureMgr                                       m_textures{&m_render};
    std::array<std::unique_ptr<Ctl2D::CCtlStatic>, 6> m_views;
    std::unique_ptr<CAvatarModel>                     m_model;
    CSeatPortraits                                    m_portraits;
};

TEST_F(SeatPortraits, EachFigureIsDrawnIntoItsOwnTargetAndTheScreenComesBack) {
    ASSERT_TRUE(m_portraits.Create(Views()));
    for (int32_t seat = 0; seat < CSeatPortraits::SEATS; ++seat) {
        SCOPED_TRACE(seat);
        TextureDesc desc;
        ASSERT_TRUE(Device().GetTextureDesc(
            m_textures.GetD3DTexture(m_portraits.GetFrame(seat).texture), &desc));
        EXPECT_EQ(desc.width, 99u);
        EXPECT_EQ(desc.height, 80u);
        EXPECT_NE(desc.usage & DevUsage::RenderTarget, 0u);
        EXPECT_FALSE(m_views[seat]->IsShown()) << "nothing shows before the first frame";
    }

    Device().ClearCalls();
    Draw();
    const TextureId first = m_portraits.GetTarget(0);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(TargetsSet(first), 1u);
    EXPECT_EQ(TargetsSet(m_portraits.GetTarget(1)), 0u) << "an empty seat draws nothing";
    EXPECT_TRUE(m_views[0]->IsShown());
    EXPECT_FALSE(m_views[1]->IsShown());
    EXPECT_EQ(Device().GetRenderTarget(0), SURFACE_BACKBUFFER) << "the screen's target is back";
    EXPECT_EQ(Device().GetViewport().width, 800u);
    const Vec3 at = m_model->GetLocalPosition();
    EXPECT_FLOAT_EQ(at.x, 40.0f) << "the figure stands where it stood";
    EXPECT_FLOAT_EQ(at.z, 12.0f);

    // A seat that gets its figure shows it the next frame; one that loses it hides.
    Draw(m_model.get());
    EXPECT_TRUE(m_views[2]->IsShown());
    Draw();
    EXPECT_FALSE(m_views[2]->IsShown());
}

TEST_F(SeatPortraits, AfterALostDeviceOrANewDisplayModeTheNextFrameDrawsIntoTheNewTargets) {
    ASSERT_TRUE(m_portraits.Create(Views()));
    Draw();
    const struct {
        const char* name;
        bool        viaPresent;  // else the options' display mode
    } cases[] = {{"a lost device", true}, {"a changed display mode", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureId before = m_portraits.GetTarget(0);
        if (c.viaPresent) {
            Device().SetPresentResult(DevResult::DeviceLost);
            m_render.SwapBuffers();
            Device().SetPresentResult(DevResult::Ok);
            m_portraits.CheckDevice();
        } else {
            m_portraits.MarkTargetsLost();
        }
        EXPECT_TRUE(m_portraits.AreTargetsLost());
        m_render.RestoreLostDevice();  // the texture manager makes its targets anew
        Device().SetCooperativeLevel(DevResult::Ok);
        Device().ClearCalls();
        Draw();
        const TextureId after = m_portraits.GetTarget(0);
        EXPECT_NE(after, before);
        EXPECT_EQ(after, m_textures.GetD3DTexture(m_portraits.GetFrame(0).texture));
        EXPECT_EQ(TargetsSet(after), 1u);
        EXPECT_TRUE(m_views[0]->IsShown());
    }

    // A reset nobody reported: the stale target is refused, and the frame after draws again.
    m_render.RestoreLostDevice();
    Device().ClearCalls();
    Draw();
    EXPECT_FALSE(m_views[0]->IsShown()) << "the stale target draws nothing";
    Draw();
    EXPECT_EQ(TargetsSet(m_textures.GetD3DTexture(m_portraits.GetFrame(0).texture)), 1u);
    EXPECT_TRUE(m_views[0]->IsShown());
}

}  // namespace

namespace {

TEST(SeatPortraitCrop, AViewShowsTheMiddleOfThePortraitInItsOwnShape) {
    const struct {
        int32_t width, height;
        DevRect crop;
    } cases[] = {
        {99, 80, {0, 0, 99, 80}},   // the portrait's own shape: all of it
        {99, 54, {0, 13, 99, 67}},  // wide: the middle rows
        {20, 80, {39, 0, 59, 80}},  // tall: the middle columns
        {35, 28, {0, 0, 99, 79}},   // small and nearly the same shape, scaled down
        {0, 0, {0, 0, 99, 80}},     // no size: all of it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const DevRect crop = CSeatPortraits::PortraitCrop(c.width, c.height);
        EXPECT_EQ(crop.left, c.crop.left);
        EXPECT_EQ(crop.top, c.crop.top);
        EXPECT_EQ(crop.right, c.crop.right);
        EXPECT_EQ(crop.bottom, c.crop.bottom);
    }
}

}  // namespace
