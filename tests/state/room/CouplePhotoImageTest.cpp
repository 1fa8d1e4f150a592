// The couple photo of the sample data on the software rasterizer: the two residents, a man and a
// woman in their own looks and their photo poses, over the photo's backdrop, drawn into the
// photo's 408 x 280 target. The target, copied onto a back buffer of its size, must show both
// figures on the backdrop and match its reviewed reference under a tolerance.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "ReferenceImage.h"
#include "SampleInstallation.h"
#include "SceneClock.h"
#include "TestPaths.h"
#include "avatar/ItemEffectTables.h"
#include "avatar/MotionLib.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/DressTables.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "state/room/CouplePhoto.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr uint32_t kW = CCouplePhoto::WIDTH, kH = CCouplePhoto::HEIGHT;

class CouplePhotoImage : public ::testing::Test {
protected:
    ~CouplePhotoImage() override {
        m_photo.reset();
        for (auto& view : m_views) {
            view.reset();
        }
        m_motions.reset();
        m_pics.reset();
        SetItemEffectTables(nullptr);
        ClearDressTables();
        m_resources.reset();
        m_textures.reset();
        m_sys.reset();
    }

    // The sandbox's photo: him on the left, her on the right, turned a little to each other.
    static HousePhoto SamplePhoto() {
        HousePhoto photo;
        photo.present   = 1;
        photo.positions = {-24, -6, 0, 24, -6, 0};
        photo.views     = {20, 0, 0.85f, -20, 0, 0.85f};
        photo.poses     = {0, 1};
        photo.hostItems.fill(HOUSE_NO_ITEM);
        photo.partnerItems.fill(HOUSE_NO_ITEM);
        photo.bodies = {1, 1, 1, 0, 1, 1};
        return photo;
    }

    CSampleInstallation                                m_installation{TestGameDir()};
    CLogCapture                                        m_log;
    CTestSceneClock                                    m_clock{1000, 0};
    std::unique_ptr<IGLContext>                        m_context;
    std::unique_ptr<CRenderSysD3D>                     m_sys;
    std::unique_ptr<CTextureMgr>                       m_textures;
    std::unique_ptr<CResourceMgr>                      m_resources;
    std::unique_ptr<CUIPicMgr>                         m_pics;
    std::unique_ptr<CMotionLib>                        m_motions;
    std::array<std::unique_ptr<Ctl2D::CCtlAvtShow>, 2> m_views;
    std::unique_ptr<CCouplePhoto>                      m_photo;
};

TEST_F(CouplePhotoImage, TwoResidentsStandOnTheBackdropAsTheReferenceShows) {
    std::string error;
    m_context = CreateHeadlessGLContext(&error);
    if (!m_context) {
        GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
    }
    std::unique_ptr<CRenderDeviceGL> gl = CRenderDeviceGL::Create(*m_context, kW, kH, &error);
    ASSERT_NE(gl, nullptr) << error;
    CRenderDevice& device = *gl;
    m_sys                 = std::make_unique<CRenderSysD3D>();
    m_sys->InitializeWithDevice(std::move(gl));
    m_textures  = std::make_unique<CTextureMgr>(m_sys.get());
    m_resources = std::make_unique<CResourceMgr>();
    m_resources->PreloadSkeletons();
    ASSERT_TRUE(LoadDressTable());
    ASSERT_TRUE(LoadItemEffectTables());
    m_pics    = std::make_unique<CUIPicMgr>();
    m_motions = std::make_unique<CMotionLib>();
    m_motions->LoadAll();
    ASSERT_NE(m_motions->GetMotion(79, 0, true), nullptr) << "his photo pose";
    ASSERT_NE(m_motions->GetMotion(79, 1, false), nullptr) << "her photo pose";

    std::array<Ctl2D::CCtlAvtShow*, 2> views{};
    for (size_t i = 0; i < m_views.size(); ++i) {
        m_views[i] = std::make_unique<Ctl2D::CCtlAvtShow>();
        const DevRect rect{0, 0, 204, 280};
        ASSERT_TRUE(m_views[i]->Create("", &rect, nullptr));
        views[i] = m_views[i].get();
    }
    // The backdrop alone first, then with the two residents.
    m_photo = std::make_unique<CCouplePhoto>();
    ASSERT_TRUE(m_photo->Setup(SamplePhoto(), {}));
    ASSERT_EQ(device.BeginScene(), DevResult::Ok);
    m_photo->Step(nullptr);
    device.EndScene();
    const std::vector<uint8_t> backdrop = m_photo->GetPixels();
    ASSERT_EQ(backdrop.size(), static_cast<size_t>(kW) * kH * 4);
    m_photo->Release();

    ASSERT_TRUE(m_photo->Setup(SamplePhoto(), views));
    ASSERT_NE(views[0]->mainModel, nullptr);
    ASSERT_NE(views[1]->mainModel, nullptr);
    ASSERT_EQ(device.BeginScene(), DevResult::Ok);
    device.Clear(DevClear::Target | DevClear::ZBuffer, 0xFF000000, 1.0f, 0);
    m_photo->Step(nullptr);
    ASSERT_TRUE(m_photo->IsTaken());
    const TextureId target = m_textures->GetD3DTexture(m_photo->GetTexture());
    ASSERT_EQ(device.StretchRect(target, nullptr, SURFACE_BACKBUFFER, nullptr, false),
              DevResult::Ok);
    device.EndScene();

    // The kept copy is what the target holds.
    std::vector<uint8_t> shown;
    uint32_t             w = 0, h = 0;
    ASSERT_EQ(device.ReadPixels(target, &shown, &w, &h), DevResult::Ok);
    EXPECT_TRUE(shown == m_photo->GetPixels());

    // The backdrop's warm wall shows in the corners, and each half holds a figure.
    const uint8_t* const corner = &shown[(static_cast<size_t>(40) * kW + 40) * 4];
    EXPECT_GT(corner[2], 0xD0) << "a warm wall";
    size_t left = 0, right = 0;
    for (size_t i = 0; i + 3 < shown.size(); i += 4) {
        int diff = 0;
        for (size_t c = 0; c < 3; ++c) {
            diff = std::max(diff, std::abs(int{shown[i + c]} - int{backdrop[i + c]}));
        }
        if (diff > 40) {
            ((i / 4) % kW < kW / 2 ? left : right) += 1;
        }
    }
    EXPECT_GT(left, 1500u) << "him on the left";
    EXPECT_GT(right, 1500u) << "her on the right";

    const std::filesystem::path reference =
        TestSourcePath("tests/state/room") / "reference" / "couple_photo.png";
    if (WritesNewReference(*m_sys, reference)) {
        GTEST_SKIP() << "wrote " << reference << "; review it before keeping it";
    }
    EXPECT_TRUE(MatchesReference(*m_sys, reference));
}

}  // namespace
