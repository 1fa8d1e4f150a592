// The sample club (stage 11) after fixed ticks of its routine, drawn by the scene manager on the
// software rasterizer and compared with its reviewed reference picture under a tolerance: once
// alone, once with the effect system running its fixed emitters (streamers, spot lights and
// ceiling lamps) for fixed ticks of a seeded generator, drawn in the passes a frame draws.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ReferenceImage.h"
#include "SampleInstallation.h"
#include "SceneClock.h"
#include "TestPaths.h"
#include "gamedata/room/RoomData.h"
#include "platform/MtRandom.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "system/Camera.h"
#include "system/ModelNode.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "system/TextureMgr.h"
#include "world/EffectMgr.h"
#include "world/StageObject.h"
#include "world/StageRoutines_local.h"
#include "world/StageScene.h"

namespace {

constexpr uint32_t STAGE_W = 320, STAGE_H = 240;
constexpr int      FRAMES                 = 5;
constexpr uint32_t FRAME_MS               = 300;
constexpr int      EFFECT_TICKS_PER_FRAME = FRAME_MS / 20;

enum class Effects { Off, Running };

// Draws the club as a play frame does after its fixed frames and compares the picture.
void DrawClub(Effects effects, const std::filesystem::path& reference) {
    std::string                 error;
    std::unique_ptr<IGLContext> context = CreateHeadlessGLContext(&error);
    if (!context) {
        GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
    }
    std::unique_ptr<CRenderDeviceGL> gl =
        CRenderDeviceGL::Create(*context, STAGE_W, STAGE_H, &error);
    ASSERT_NE(gl, nullptr) << error;
    CSampleInstallation installation(TestGameDir());
    CRenderSysD3D       render;
    render.InitializeWithDevice(std::move(gl));
    CTextureMgr     textures(&render);
    CResourceMgr    resources;
    CSceneMgr       scene;
    CRoomData       room;
    CTestSceneClock clock(10000);
    scene.ReserveBuckets();
    GetStageRoutineState() = {};         // the routines' counters from the program's start
    CMtRandom                   random;  // its fixed seed
    std::unique_ptr<CEffectMgr> mgr;
    if (effects == Effects::Running) {
        mgr = std::make_unique<CEffectMgr>(&random, [] { return 0u; });
        mgr->LoadAll();
        scene.m_effectPass = [&mgr](int32_t pass) { mgr->Render(pass, nullptr); };
    }

    auto club = std::make_unique<CStageScene>(11);
    ASSERT_NE(club->GetSceneModel(), nullptr);
    scene.GetRoot()->AddChild(club->GetSceneModel());
    if (mgr) {
        const auto* stage = dynamic_cast<const CEmitterStage*>(club->GetStageObject());
        ASSERT_NE(stage, nullptr);
        ASSERT_EQ(stage->GetEmitterCount(), 8u);
    }
    for (int frame = 0; frame < FRAMES; ++frame) {
        clock.Advance(FRAME_MS);
        club->Update();
        for (int tick = 0; mgr && tick < EFFECT_TICKS_PER_FRAME; ++tick) {
            mgr->StepParticles();
        }
    }
    if (mgr) {
        ASSERT_GT(mgr->GetLiveCount(), 50) << "every emitter shows particles";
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
    scene.Render();  // with the effect passes 1 and 4 around the blended bucket
    if (mgr) {
        render.SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        render.SetAlphaTest(CompareFunc::Always, 0);
        mgr->Render(0, nullptr);
    }
    render.EndScene();
    if (WritesNewReference(render, reference)) {
        GTEST_SKIP() << "wrote " << reference << "; review it before keeping it";
    }
    EXPECT_TRUE(MatchesReference(render, reference));
}

const std::filesystem::path REFERENCES = TestSourcePath("tests/world") / "reference";

TEST(SampleStageImage, TheClubMatchesItsReference) {
    DrawClub(Effects::Off, REFERENCES / "club.png");
}

TEST(SampleStageImage, TheClubWithItsEffectsAfterSeededTicksMatchesItsReference) {
    DrawClub(Effects::Running, REFERENCES / "club_effects.png");
}

}  // namespace
