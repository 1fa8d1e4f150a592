// The sample club (stage 11) after fixed ticks of its routine, drawn by the scene manager on the
// software rasterizer and compared with its reviewed reference picture under a tolerance. A
// picture that differs is written beside the test binary as club-actual.png for review.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "SceneClock.h"
#include "gamedata/RoomData.h"
#include "platform/ImageDecode.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "system/Camera.h"
#include "system/ModelNode.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "system/TextureMgr.h"
#include "world/StageRoutines_local.h"
#include "world/StageScene.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// Mesa keeps a few allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgallium\nleak:libLLVM\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:libglapi\n"
           "leak:dri\n";
}

namespace {

constexpr uint32_t W = 320, H = 240;
constexpr int      CHANNEL_TOLERANCE = 24;

TEST(SampleStageImage, TheClubMatchesItsReference) {
    std::string                 error;
    std::unique_ptr<IGLContext> context = CreateHeadlessGLContext(&error);
    if (!context) {
        GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
    }
    std::unique_ptr<CRenderDeviceGL> gl = CRenderDeviceGL::Create(*context, W, H, &error);
    ASSERT_NE(gl, nullptr) << error;
    CRenderDevice& device = *gl;

    CScopedCwd cwd(MRV_GAME_DIR);
    CaptureStartDirectory();
    CArcFile::StartArc("Datas");
    std::vector<uint8_t> drawn;
    {
        CRenderSysD3D render;
        render.InitializeWithDevice(std::move(gl));
        CTextureMgr     textures(&render);
        CResourceMgr    resources;
        CSceneMgr       scene;
        CRoomData       room;
        CTestSceneClock clock(10000);
        scene.ReserveBuckets();
        GetStageRoutineState() = {};  // the routines' counters from the program's start

        CStageScene club(11);
        ASSERT_NE(club.GetSceneModel(), nullptr);
        scene.GetRoot()->AddChild(club.GetSceneModel());
        for (int tick = 0; tick < 5; ++tick) {
            clock.Advance(300);
            club.Update();
        }

        const Vec3   eye        = {0, 150, -280};
        const Matrix view       = MatrixLookAtLH(eye, {0, 110, 220}, {0, 1, 0});
        const Matrix projection = MatrixPerspectiveFovLH(MRV_PI / 4, 4.0f / 3.0f, 10, 5000);
        scene.SetView({eye, {}, InverseViewRotation(view)});
        ASSERT_TRUE(render.BeginScene());
        render.Clear(DevClear::Target | DevClear::ZBuffer, 0xFF080810, 1.0f, 0);
        render.SetViewTransform(view);
        render.SetProjectionTransform(&projection);
        render.SetAmbient(0x60, 0x60, 0x60);
        scene.Update();
        scene.Render();
        render.EndScene();
        uint32_t w = 0, h = 0;
        ASSERT_EQ(device.ReadPixels(SURFACE_BACKBUFFER, &drawn, &w, &h), DevResult::Ok);
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
        scene.GetRoot()->RemoveChild(club.GetSceneModel());
    }
    CArcFile::EndArc();
    ResetCurrentPack();

    std::vector<uint8_t> rgba(drawn.size());
    for (size_t i = 0; i + 3 < drawn.size(); i += 4) {
        rgba[i]     = drawn[i + 2];
        rgba[i + 1] = drawn[i + 1];
        rgba[i + 2] = drawn[i];
        rgba[i + 3] = 0xFF;
    }
    const std::filesystem::path reference =
        std::filesystem::path(MRV_TEST_SOURCE_DIR) / "reference" / "club.png";
    const std::string stored = ReadWholeFile(reference);
    DecodedImage      expected;
    const bool decoded = DecodeImage(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(),
                                     &expected, &error);
    size_t     differing = 0;
    if (decoded && expected.width == W && expected.height == H) {
        for (size_t i = 0; i < rgba.size(); i += 4) {
            for (size_t c = 0; c < 3; ++c) {
                if (std::abs(int{drawn[i + c]} - int{expected.bgra[i + c]}) > CHANNEL_TOLERANCE) {
                    ++differing;
                    break;
                }
            }
        }
    }
    const bool matches =
        decoded && expected.width == W && expected.height == H && differing <= W * H / 200;
    if (!matches) {
        const std::string actual = std::string(MRV_TEST_BINARY_DIR) + "/club-actual.png";
        stbi_write_png(actual.c_str(), W, H, 4, rgba.data(), W * 4);
    }
    EXPECT_TRUE(matches) << (decoded ? "" : "no reference: " + error) << differing
                         << " pixels off the reference; see club-actual.png";
}

}  // namespace
