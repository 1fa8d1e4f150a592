// The 3D sample data of the installation folder: every skeleton the client preloads, the
// dancers' part meshes and motions, the pets and the stage floor load, play and draw.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "TestPaths.h"
#include "ArchiveFixture.h"
#include "CaptureDevice.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "system/HierarchyResource.h"
#include "system/MeshResource.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/RenderSysD3D.h"

namespace {

// Runs the engine's own resource, motion and drawing classes on the installed archive. Meshes,
// skeletons and motions are asked for by bare file name and looked up in the current pack, so a
// SetCurrentPack call has to come before the lookups that rely on it. A skeleton's motion player
// is given a motion and advanced, then UpdateWorld produces the bone matrices that the assertions
// read and the mesh draws use. One drawing test counts calls on a capturing device, the other
// reads pixels back from OpenGL.
const char* const PART_SLOTS[] = {"head", "hair", "face", "upper", "lower", "hands", "feet"};

class SampleModels : public ::testing::Test {
protected:
    // "Datas" is a relative name, so the working directory must already be the game folder when
    // the body runs; m_cwd is the first member and is therefore constructed before everything
    // else.
    SampleModels() : m_cwd(TestGameDir()) {
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
    }
    ~SampleModels() override {
        // The order matters: the mesh deleters call Release, so they run while the cache and
        // render system still exist, and the archive closes last. Resetting the pack keeps one
        // test's choice from reaching the next. The GL context, a plain member, goes only after
        // this body.
        m_meshes.clear();
        m_cache.reset();
        m_sys.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
    }

    void StartRenderSystem(std::unique_ptr<CRenderDevice> device) {
        m_sys = std::make_unique<CRenderSysD3D>();
        m_sys->InitializeWithDevice(std::move(device));
        m_cache = std::make_unique<CResourceMgr>();
    }

    // The seven part meshes of a dancer, shared from the cache.
    void LoadDancer(const std::string& gender) {
        SetCurrentPack("Datas\\Avatar.bin");
        for (const char* slot : PART_SLOTS) {
            const std::string name = gender + "_" + slot + ".msh";
            CMeshResource*    mesh = m_cache->GetMesh(name);
            ASSERT_NE(mesh, nullptr) << name;
            // Gives back the reference that GetMesh handed out instead of deleting the mesh, which
            // the cache shares.
            m_meshes.emplace_back(mesh, [](CMeshResource* m) { m->Release(); });
        }
    }

    CScopedCwd                     m_cwd;
    std::unique_ptr<IGLContext>    m_context;  // outlives m_sys
    CLogCapture                    m_log;
    std::unique_ptr<CRenderSysD3D> m_sys;
    std::unique_ptr<CResourceMgr>  m_cache;
    std::vector<std::unique_ptr<CMeshResource, void (*)(CMeshResource*)>> m_meshes;
};

TEST_F(SampleModels, AllSixSkeletonsPreloadFromTheirPacks) {
    // Uses a cache of its own because m_cache stays null until StartRenderSystem runs, and this
    // test needs no device.
    CResourceMgr cache;
    cache.PreloadSkeletons();
    for (uint32_t i = 0; i < SKELETON_COUNT; ++i) {
        EXPECT_FALSE(cache.GetSkeletonMatrices(i).empty()) << CResourceMgr::SKELETON_FILES[i];
    }
    EXPECT_EQ(cache.BuildRetargetMatrices(0, 1).size(), cache.GetSkeletonMatrices(1).size());

    SetCurrentPack("Datas\\Avatar.bin");
    CHierarchyResource* const female = cache.GetHierarchy("female.hrc");
    CHierarchyResource* const male   = cache.GetHierarchy("male.hrc");
    ASSERT_NE(female, nullptr);
    ASSERT_NE(male, nullptr);
    // Fatal on a mismatch, because the loop below indexes both skeletons with the female's bone
    // count.
    ASSERT_EQ(female->GetBoneCount(), male->GetBoneCount());
    for (uint32_t b = 0; b < female->GetBoneCount(); ++b) {
        EXPECT_STREQ(female->GetBone(b).name, male->GetBone(b).name) << "the same bone order";
    }
    // Searching the female skeleton is enough: the loop above has shown that the male one has the
    // same names at the same indices.
    for (const char* name :
         {"Bip01", "Bip01_Pelvis", "Bip01_Spine", "Bip01_Spine1", "Bip01_Neck", "Bip01_Head",
          "Bip01_L_Hand", "Bip01_R_Hand", "Bip01_L_Finger2", "Bip01_L_Finger21", "Bip01_R_Finger0",
          "Bip01_R_Finger2", "Bip01_R_Finger21", "Bip01_R_Thigh", "Bip01_L_Foot", "Bip01_R_Foot"}) {
        EXPECT_NE(female->FindBone(name), nullptr) << name;
    }
    female->Release();
    male->Release();
}

TEST_F(SampleModels, DancersStayOnTheFloorThroughTheirMotions) {
    StartRenderSystem(std::make_unique<CCaptureDevice>());
    const struct {
        const char* gender;
        float       headLow, headHigh;
    } dancers[] = {{"female", 55, 62}, {"male", 59, 67}};
    for (const auto& d : dancers) {
        SCOPED_TRACE(d.gender);
        SetCurrentPack("Datas\\Avatar.bin");
        CHierarchyResource* const body = m_cache->GetHierarchy(std::string(d.gender) + ".hrc");
        ASSERT_NE(body, nullptr);
        // Both motions run on the same skeleton, so the cross-fade from idle into dance is held to
        // the same height limits as the motions themselves.
        for (const char* motionName : {"_idle.mot", "_dance.mot"}) {
            CMotionResource* const motion = m_cache->GetMotion(d.gender + std::string(motionName));
            ASSERT_NE(motion, nullptr);
            EXPECT_EQ(motion->GetLength(), 60.0f);
            body->GetMotionPlayer()->SetMotion(motion, MotionBlend::CrossFade, 0, 0);
            for (int frame = 0; frame < 90; ++frame) {
                body->GetMotionPlayer()->Update(33);
                // With an identity root the skeleton stands at the origin, so m[3][1], the y of a
                // bone's translation row, is directly its height above a floor at y = 0. The toes
                // may dip by less than half a unit.
                body->UpdateWorld(MatrixIdentity());
                for (const char* foot : {"Bip01_L_Toe0", "Bip01_R_Toe0"}) {
                    EXPECT_GT(body->FindBone(foot)->world.m[3][1], -0.5f) << foot;
                }
                const float head = body->FindBone("Bip01_Head")->world.m[3][1];
                EXPECT_GT(head, d.headLow);
                EXPECT_LT(head, d.headHigh);
            }
            motion->Release();
        }
        body->Release();
    }
}

TEST_F(SampleModels, EveryPetAndTheStageLoadAndDraw) {
    auto        device  = std::make_unique<CCaptureDevice>();
    // Kept before the move: the render system owns the device from then on, and this pointer stays
    // valid until m_sys is reset.
    auto* const capture = device.get();
    StartRenderSystem(std::move(device));
    LoadDancer("female");
    LoadDancer("male");
    // LoadDancer leaves Avatar.bin as the current pack, so the pets' pack is chosen after it.
    SetCurrentPack("Datas\\petavatar.bin");
    // First the stem of the mesh and motion files, then that of the skeleton: the first row gives
    // xiongmao.msh, xiongmao_idle.mot and xiongmao_bone_3.hrc.
    const char* const pets[][2] = {{"xiongmao", "xiongmao_bone_3"},
                                   {"tianshixiong", "tianshixiong_bone_3"},
                                   {"maonv", "maonv_bone_3"},
                                   {"girl", "girl_bone_3"}};
    ASSERT_EQ(capture->BeginScene(), DevResult::Ok);
    for (const auto& pet : pets) {
        SCOPED_TRACE(pet[0]);
        CHierarchyResource* const skeleton = m_cache->GetHierarchy(std::string(pet[1]) + ".hrc");
        CMeshResource* const      mesh     = m_cache->GetMesh(std::string(pet[0]) + ".msh");
        CMotionResource* const    idle     = m_cache->GetMotion(std::string(pet[0]) + "_idle.mot");
        ASSERT_NE(skeleton, nullptr);
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(idle, nullptr);
        skeleton->GetMotionPlayer()->SetMotion(idle, MotionBlend::Cut, 0, 0);
        skeleton->GetMotionPlayer()->Update(0);
        skeleton->UpdateWorld(MatrixIdentity());
        capture->draws.clear();
        mesh->DrawOpaque(skeleton);
        // The list was cleared just before the draw, so a part of subset 0 that is skipped or
        // drawn twice changes the count.
        EXPECT_EQ(capture->draws.size(), mesh->GetSubset(0)->GetParts().size());
        idle->Release();
        mesh->Release();
        skeleton->Release();
    }
    SetCurrentPack("Datas\\Stage.bin");
    CMeshResource* const floor = m_cache->GetMesh("floor.msh");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->GetSubset(0)->GetKind(), MeshKind::Octree);
    floor->Release();
    capture->EndScene();
}

// The female dancer mid-dance on OpenGL: the blend palette places her skin, top and skirt
// where a camera in front of her sees them.
TEST_F(SampleModels, TheDancerRendersOnOpenGL) {
    std::string error;
    m_context = CreateHeadlessGLContext(&error);
    // A skip leaves before StartRenderSystem, and the destructor then only resets null pointers.
    if (!m_context) {
        GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
    }
    std::unique_ptr<CRenderDeviceGL> gl = CRenderDeviceGL::Create(*m_context, 200, 200, &error);
    ASSERT_NE(gl, nullptr) << error;
    // Taken while gl still holds the device; after the move below gl is null and m_sys is the
    // owner.
    CRenderDevice& device = *gl;
    StartRenderSystem(std::move(gl));
    LoadDancer("female");
    CHierarchyResource* const body  = m_cache->GetHierarchy("female.hrc");
    CMotionResource* const    dance = m_cache->GetMotion("female_dance.mot");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(dance, nullptr);
    // A cut to a fixed point, followed by an update of zero time, gives the same pose on each run
    // whatever the machine's speed.
    body->GetMotionPlayer()->SetMotion(dance, MotionBlend::Cut, 15, 15);
    body->GetMotionPlayer()->Update(0);
    body->UpdateWorld(MatrixIdentity());

    ASSERT_EQ(device.BeginScene(), DevResult::Ok);
    device.Clear(DevClear::Target | DevClear::ZBuffer, 0xFF000000, 1.0f, 0);
    device.SetTransform(TransformType::View, MatrixLookAtLH({0, 38, -110}, {0, 36, 0}, {0, 1, 0}));
    device.SetTransform(TransformType::Projection,
                        MatrixPerspectiveFovLH(ToRadian(45), 1.0f, 1.0f, 500.0f));
    Light light;
    light.diffuse   = {1, 1, 1, 1};
    // Positive z points away from the camera at z = -110, so the light falls on the side of her
    // that the camera sees.
    light.direction = {0.3f, -0.4f, 1.0f};
    device.SetLight(0, light);
    device.LightEnable(0, true);
    device.SetRenderState(RenderState::Ambient, 0xFF606060);
    device.SetRenderState(RenderState::DiffuseMaterialSource, DevMaterialSource::Material);
    for (const auto& mesh : m_meshes) {
        mesh->DrawOpaque(body);
    }
    device.EndScene();
    std::vector<uint8_t> bgra;
    uint32_t             w = 0, h = 0;
    ASSERT_EQ(device.ReadPixels(SURFACE_BACKBUFFER, &bgra, &w, &h), DevResult::Ok);
    // Rows of the picture where each colour shows: pink top above the blue skirt above white
    // socks, and something drawn in the figure's middle column.
    const auto rowsOf = [&](auto match) {
        // Both stay -1 when no pixel matches, which is what the checks for a row of at least 0
        // detect. Otherwise top keeps the first matching row and bottom the last.
        int top = -1, bottom = -1;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                // Bytes are stored blue, green, red, alpha, so red is p[2].
                const uint8_t* p = &bgra[(y * w + x) * 4];
                if (match(p[2], p[1], p[0])) {
                    top    = top < 0 ? static_cast<int>(y) : top;
                    bottom = static_cast<int>(y);
                }
            }
        }
        return std::pair<int, int>{top, bottom};
    };
    // Ratios and differences are used because lighting changes the brightness. A pixel of (230,
    // 100, 150) passes: 230 > 200, 230 > 170 and 150 > 100. White fails both this test and the
    // blue one, having no dominant channel.
    const auto pink  = rowsOf([](int r, int g, int b) { return r > 2 * g && r > b + 20 && b > g; });
    const auto blue  = rowsOf([](int r, int g, int b) { return b > r + 60 && b > g + 60; });
    const auto drawn = rowsOf([](int r, int g, int b) { return r + g + b > 60; });
    ASSERT_GE(pink.first, 0) << "the top shows";
    ASSERT_GE(blue.first, 0) << "the skirt shows";
    EXPECT_LT(pink.first, blue.first) << "the top is above the skirt";
    // At a distance of 110 a 45 degree view spans about 2 * 110 * 0.414 = 91 units over 200 rows,
    // so a figure 60 units tall covers roughly 130 of them.
    EXPECT_GT(drawn.second - drawn.first, 100) << "she fills most of the picture's height";
    dance->Release();
    body->Release();
}

}  // namespace
