// Six dancers of the sample data mid-step on the software rasterizer: dressed, one with a
// level-3 pet dancing beside her, all placed in their group of the easy breaking sequence at a
// fixed song time. The picture matches a reference under a tolerance, and colour probes at
// their bones show each figure where it stands. MARIVO_UPDATE_REFERENCE=1 writes a new
// reference after a deliberate change (review it before keeping it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "ArchiveFixture.h"
#include "SampleDancers.h"
#include "SceneClock.h"
#include "TestSupport.h"
#include "platform/ImageDecode.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "system/HierarchyResource.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

// Renders six posed dancers off screen and checks the picture in two ways. The scene is stepped
// through a fixed number of clock ticks, drawn once and read back as pixels. Colour probes then
// look for each figure's clothing colour near a projected bone, and a comparison with a stored
// image counts the pixels that differ too much. The bone matrices left by the last step serve both
// the drawing and the probes, so the scene must not move between them.
constexpr uint32_t kW = 400, kH = 300;
constexpr int      kTolerance = 24;    // per channel
// For 400 x 300 that allows 1200 differing pixels.
constexpr double   kMaxOff    = 0.01;  // of the pixels

// The hue of a flat colour, lit or shaded.
bool SameHue(const uint8_t* bgra, uint32_t argb) {
    const int   want[3] = {int(argb & 0xFF), int((argb >> 8) & 0xFF), int((argb >> 16) & 0xFF)};
    // Each channel is compared as its share of the total, which shading hardly changes. 0xFFE8497A
    // has blue, green and red shares of 0.29, 0.17 and 0.54, and a pixel half as bright has nearly
    // the same. The added 1 keeps a black pixel from dividing by zero.
    const float wantSum = float(want[0] + want[1] + want[2]) + 1.0f;
    const float sum     = float(bgra[0] + bgra[1] + bgra[2]) + 1.0f;
    // In a very dark pixel one step of a channel shifts the shares too much to tell a hue.
    if (sum < 30) {
        return false;
    }
    for (int c = 0; c < 3; ++c) {
        if (std::abs(bgra[c] / sum - want[c] / wantSum) > 0.09f) {
            return false;
        }
    }
    return true;
}

TEST(DancerImage, SixDancersMidStepMatchTheReference) {
    CScopedCwd      cwd(TestGameDir());
    CLogCapture     log;
    CTestSceneClock clock(1000, 16);
    CaptureStartDirectory();
    CArcFile::StartArc("Datas");
    std::string error;
    auto        context = CreateHeadlessGLContext(&error);
    if (!context) {
        // The skip returns from the test at once, so the archive has to be closed before it.
        CArcFile::EndArc();
        GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
    }
    std::unique_ptr<CRenderDeviceGL> gl = CRenderDeviceGL::Create(*context, kW, kH, &error);
    ASSERT_NE(gl, nullptr) << error;
    // Taken before the device moves into the render system: gl is empty after that, while the
    // reference stays good as long as render keeps the device.
    CRenderDevice& device = *gl;
    CRenderSysD3D  render;
    render.InitializeWithDevice(std::move(gl));
    {
        // The inner block destroys the dancers, the resources and the textures, in that order,
        // while the render system still exists and before the archive is closed.
        CTextureMgr  textures(&render);
        CResourceMgr resources;
        resources.PreloadSkeletons();
        CSampleDancers sample;
        ASSERT_TRUE(sample.Load(&error)) << error;
        std::vector<std::unique_ptr<CDancer>> dancers;
        for (int32_t seat = 0; seat < SAMPLE_DANCERS; ++seat) {
            // 0.24 s in: the frames below bring the steps to frame 21 of their 60.
            dancers.push_back(sample.Make(seat, 0.24f));
            ASSERT_NE(dancers.back(), nullptr) << seat;
        }
        // Half a second of frames: the steps glide and the motions run to the same instant.
        for (int frame = 0; frame < 30; ++frame) {
            // Thirty ticks of 16 ms make 480 ms.
            clock.Advance(16);
            for (auto& dancer : dancers) {
                // The dancer is updated before its transforms, so the bone matrices belong to the
                // same tick as its position. A seat without a pet returns null for the companion.
                dancer->Update();
                dancer->GetModel()->UpdateWorldTransform(true);
                if (CAvatarModel* pet = dancer->GetCompanion()) {
                    pet->UpdateWorldTransform(true);
                }
            }
        }

        const Matrix view = MatrixLookAtLH({0, 45, -190}, {0, 30, 0}, {0, 1, 0});
        const Matrix projection =
            MatrixPerspectiveFovLH(ToRadian(45), float(kW) / float(kH), 1, 1000);
        ASSERT_EQ(device.BeginScene(), DevResult::Ok);
        device.Clear(DevClear::Target | DevClear::ZBuffer, 0xFF202838, 1.0f, 0);
        device.SetTransform(TransformType::View, view);
        device.SetTransform(TransformType::Projection, projection);
        Light light;
        light.diffuse   = {1, 1, 1, 1};
        // Points away from the camera into the scene and a little downwards, so it lights the
        // sides that are seen.
        light.direction = {0.3f, -0.4f, 1.0f};
        device.SetLight(0, light);
        device.LightEnable(0, true);
        device.SetRenderState(RenderState::Ambient, 0xFF606060);
        device.SetRenderState(RenderState::DiffuseMaterialSource, DevMaterialSource::Material);
        for (auto& dancer : dancers) {
            dancer->GetModel()->DrawParts();
            if (CAvatarModel* pet = dancer->GetCompanion()) {
                pet->DrawParts();
            }
        }
        device.EndScene();
        std::vector<uint8_t> drawn;
        uint32_t             w = 0, h = 0;
        ASSERT_EQ(device.ReadPixels(SURFACE_BACKBUFFER, &drawn, &w, &h), DevResult::Ok);
        ASSERT_EQ(w, kW);

        // Colour probes: each figure's top where its spine projects, the pet's hair at its head.
        const auto probe = [&](CAvatarModel* model, const char* bone, uint32_t argb) {
            // The fourth row of the world matrix holds the bone's position. The named bone has to
            // exist, since the result is used without a check.
            const Matrix& m = model->GetHierarchy()->FindBone(bone)->world;
            const Vec3    ndc =
                Vec3TransformCoord({m.m[3][0], m.m[3][1], m.m[3][2]}, view * projection);
            // Maps -1..1 to pixels: a point at (0, 0) lands on pixel (200, 150). Y is turned over
            // because rows count downwards from the top.
            const int cx = int((ndc.x + 1) * 0.5f * kW);
            const int cy = int((1 - ndc.y) * 0.5f * kH);
            // One matching pixel in the 7 x 7 square is enough, which leaves room for folds and
            // edges; parts of the square outside the picture are skipped. The clear colour matches
            // none of the three probed hues, so an empty spot fails.
            for (int y = cy - 3; y <= cy + 3; ++y) {
                for (int x = cx - 3; x <= cx + 3; ++x) {
                    if (x >= 0 && y >= 0 && x < int(kW) && y < int(kH) &&
                        SameHue(&drawn[(size_t(y) * kW + size_t(x)) * 4], argb)) {
                        return true;
                    }
                }
            }
            return false;
        };
        for (size_t seat = 0; seat < dancers.size(); ++seat) {
            const bool male = seat % 2 == 1;
            EXPECT_TRUE(
                probe(dancers[seat]->GetModel(), "Bip01_Spine2", male ? 0xFF2E9C9A : 0xFFE8497A))
                << "seat " << seat;
        }
        EXPECT_TRUE(probe(dancers[0]->GetCompanion(), "Bip01_Head", 0xFFF6D2B4)) << "the pet";

        const std::filesystem::path reference =
            TestSourcePath("tests/avatar/reference") / "six_dancers.png";
        const char* const update = std::getenv("MARIVO_UPDATE_REFERENCE");
        // Writing a reference ends the test as skipped, so the new picture is not compared with
        // itself; the probes have already run by then.
        if (update != nullptr && std::string(update) == "1") {
            ASSERT_TRUE(render.WriteScreenToFile(reference.string()));
            GTEST_SKIP() << "wrote " << reference << "; review it before keeping it";
        }
        const std::string bytes = ReadWholeFile(reference);
        DecodedImage      expected;
        ASSERT_TRUE(DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                &expected, &error))
            << reference << ": " << error;
        // The sizes must agree before the loop, which uses one index for both pixel arrays.
        ASSERT_EQ(expected.width, kW);
        ASSERT_EQ(expected.height, kH);
        size_t off = 0;
        for (size_t i = 0; i < drawn.size(); i += 4) {
            // The fourth byte, alpha, is left out, and the break counts a pixel once however many
            // channels differ. A difference of 24 still passes.
            for (size_t c = 0; c < 3; ++c) {
                if (std::abs(int(drawn[i + c]) - int(expected.bgra[i + c])) > kTolerance) {
                    ++off;
                    break;
                }
            }
        }
        EXPECT_LE(double(off) / double(kW * kH), kMaxOff) << off << " pixels differ";
        // A failed probe also counts here, so the picture is saved for a look even when it matches
        // the reference.
        if (::testing::Test::HasFailure()) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / "dancers_candidate.png";
            render.WriteScreenToFile(candidate.string());
            ADD_FAILURE() << "the picture drawn now is " << candidate;
        }
    }
    CArcFile::EndArc();
    ResetCurrentPack();
}

}  // namespace
