// The sample effect archive loaded as the client loads it, and a few of its effects after
// fixed, seeded ticks, drawn on the software rasterizer and compared with a reviewed reference
// picture under a tolerance.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "CaptureDevice.h"
#include "TestPaths.h"
#include "ReferenceImage.h"
#include "SampleInstallation.h"
#include "TestSupport.h"
#include "platform/MtRandom.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "platform/RenderDeviceRecording.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/TextureMgr.h"
#include "world/EffectMgr.h"

namespace {

// Runs the effect manager over the sample archive behind three kinds of render device: one that
// records, one that captures draws with their states, and one that draws through OpenGL. Each test
// hands its device to Start, which builds the managers in order of dependence and loads the
// effects. The tests then create instances, advance them with StepParticles and look at the live
// particles, the captured draws or the pixels. Chance comes from the fixture's own generator, so a
// change in the number or order of random draws can change the reference picture.
constexpr uint32_t W = 160, H = 120;
// Read back as B, G, R bytes this is 30 18 10, the values the count of lit pixels compares with;
// change both together.
constexpr uint32_t CLEAR = 0xFF101830;

class SampleEffects : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the archive and the GL context are still
    // there. The texture manager goes before the render system because it holds a pointer to it.
    ~SampleEffects() override {
        m_effects.reset();  // releases its textures and meshes
        m_cache.reset();
        m_textures.reset();
        m_render.reset();
    }

    // Takes the device over, so a test that needs it later keeps a reference from before the move.
    // The texture manager and the cache stand before LoadAll asks for pictures and meshes.
    void Start(std::unique_ptr<CRenderDevice> device) {
        m_render = std::make_unique<CRenderSysD3D>();
        m_render->InitializeWithDevice(std::move(device));
        m_textures = std::make_unique<CTextureMgr>(m_render.get());
        m_cache    = std::make_unique<CResourceMgr>();
        // The callback gives the same value on every call, so it brings no difference between
        // runs.
        m_effects  = std::make_unique<CEffectMgr>(&m_random, [] { return 0u; });
        m_effects->LoadAll();
    }

    CSampleInstallation            m_installation{TestGameDir()};
    CLogCapture                    m_log{LOG_THRESHOLD_WARNINGS};
    std::unique_ptr<IGLContext>    m_context;  // outlives the render system
    std::unique_ptr<CRenderSysD3D> m_render;
    std::unique_ptr<CTextureMgr>   m_textures;
    std::unique_ptr<CResourceMgr>  m_cache;
    CMtRandom                      m_random;
    std::unique_ptr<CEffectMgr>    m_effects;
};

TEST_F(SampleEffects, TheArchiveLoadsEveryListedEffectWithItsMeshesAndTextures) {
    Start(std::make_unique<CRecordingDevice>());
    for (const EffectFileRow& row : GetEffectFileTable()) {
        if (row.name[0] == '\0') {
            continue;
        }
        const EffectDefinition& definition = m_effects->GetDefinition(row.number);
        EXPECT_GT(definition.tree.rootCount, 0u) << row.name;
        // Past a range of 1 the drawn size factor can come near zero below it, and its
        // reciprocal then draws a particle dozens of times its size across the screen.
        for (const EffectParticle& particle : definition.templates) {
            // The ranges are signed, hence the absolute value: -1.5 fails just as 1.5 does.
            for (const float range : particle.sizeRange) {
                EXPECT_LE(std::abs(range), 1.0f) << row.name;
            }
        }
    }
    // Both counts stop the test when wrong, since the loop below reads four textures by index.
    ASSERT_EQ(m_effects->GetMeshCount(), 1u);
    ASSERT_EQ(m_effects->GetTextureCount(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NE(m_effects->GetTexture(i), 0u) << m_effects->GetTextureName(i);
    }
    EXPECT_FALSE(m_log.Holds("Load Eft File Failed!"));
    EXPECT_FALSE(m_log.Holds(" is missing")) << m_log.Text();
    EXPECT_EQ(m_effects->CreateTestEffect(), 0);
    EXPECT_GT(m_effects->GetLiveCount(), 0);
    // Loading again while an effect is live has to end it and give its ids back, so the free count
    // is full again.
    m_effects->LoadAll();
    EXPECT_EQ(m_effects->GetFreeIdCount(), size_t(EFFECT_INSTANCES));

    // Shutdown releases the effects before the cache lets go of every mesh and hierarchy,
    // whoever still holds them; the manager is deleted later.
    m_effects->CreateTestEffect();
    m_effects->Release();
    EXPECT_EQ(m_effects->GetLiveCount(), 0);
    EXPECT_EQ(m_effects->GetTexture(0), 0u);
    m_cache->ReleaseAll();
}

// The level badge's star is a mesh particle: its mesh shows the colour its tracks give the
// particle (gold) as colour and alpha, and the frame's texture offset.
TEST_F(SampleEffects, AMeshParticleDrawsInItsOwnColourAndFrameOffset) {
    auto            capture = std::make_unique<CCaptureDevice>(W, H);
    CCaptureDevice& device  = *capture;
    Start(std::move(capture));
    ASSERT_GE(m_effects->CreateInstance(105, {}, {}, {1, 1, 1}, nullptr, 0, 0, nullptr, nullptr,
                                        nullptr),
              0);
    for (int tick = 0; tick < 5; ++tick) {
        m_effects->StepParticles();
    }
    // Stays 0 when no live particle carries the Mesh flag, and the gold check below then fails.
    uint32_t colour = 0;
    m_effects->ForEachLive([&](const EffectRecord& r) {
        if ((r.p.flags & EftFlag::Mesh) != 0) {
            colour = r.p.colour1;
        }
    });
    // The mask leaves alpha out here; the draws below are compared with the whole colour, alpha
    // included.
    ASSERT_EQ(colour & 0x00FFFFFFu, 0xFFD84Cu) << "the star's tracks make it gold";
    ASSERT_TRUE(m_render->BeginScene());
    m_effects->Render(0, nullptr);
    m_render->EndScene();
    size_t meshDraws = 0;
    for (const CapturedDraw& draw : device.draws) {
        if (draw.fvf == EFFECT_VERTEX_FVF) {
            continue;  // the glow's quads
        }
        ++meshDraws;
        const auto stage = [&](TextureStageState s) {
            return draw.state.stageStates[0][static_cast<size_t>(s)];
        };
        // The particle's colour reaches the mesh through the texture factor, so the factor must
        // hold it and both second arguments must read from it.
        EXPECT_EQ(draw.state.renderStates[static_cast<size_t>(RenderState::TextureFactor)],
                  colour);
        EXPECT_EQ(stage(TextureStageState::ColorArg2), uint32_t{DevTexArg::TFactor});
        EXPECT_EQ(stage(TextureStageState::AlphaArg2), uint32_t{DevTexArg::TFactor});
        EXPECT_EQ(stage(TextureStageState::TextureTransformFlags),
                  uint32_t{DevTexTransform::Count2});
    }
    // With no mesh draw captured, the checks in the loop would pass without having run.
    EXPECT_GT(meshDraws, 0u);
}

TEST_F(SampleEffects, AFewEffectsAfterSeededTicksMatchTheReference) {
    std::string error;
    m_context = CreateHeadlessGLContext(&error);
    if (!m_context) {
        GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
    }
    std::unique_ptr<CRenderDeviceGL> gl = CRenderDeviceGL::Create(*m_context, W, H, &error);
    ASSERT_NE(gl, nullptr) << error;
    CRenderDevice& device = *gl;
    Start(std::move(gl));
    CRenderSysD3D& render = *m_render;
    CEffectMgr&    mgr    = *m_effects;
    const struct {
        int32_t number;
        Vec3    position;
        float   scale;
    } effects[] = {
        {0, {-14, 0, 4}, 1.0f}, {30, {-14, 0, 4}, 2.0f}, {9, {0, 0, 0}, 1.5f},
        {29, {13, 2, 0}, 4.0f}, {1, {13, 12, 6}, 1.0f},  {105, {-2, 10, 8}, 1.5f},
    };
    for (const auto& e : effects) {
        ASSERT_GE(mgr.CreateInstance(e.number, e.position, {}, {e.scale, e.scale, e.scale}, nullptr,
                                     0, 0, nullptr, nullptr, nullptr),
                  0);
    }
    for (int tick = 0; tick < 30; ++tick) {
        mgr.StepParticles();
    }
    ASSERT_GT(mgr.GetLiveCount(), 20);

    ASSERT_TRUE(render.BeginScene());
    render.Clear(DevClear::Target | DevClear::ZBuffer, CLEAR, 1.0f, 0);
    render.SetViewTransform(MatrixLookAtLH({0, 14, -42}, {0, 6, 0}, {0, 1, 0}));
    // The aspect of 4:3 is that of the 160 x 120 target.
    const Matrix projection = MatrixPerspectiveFovLH(MRV_PI / 4, 4.0f / 3.0f, 1.0f, 1000.0f);
    render.SetProjectionTransform(&projection);
    render.SetAmbient(0x60, 0x60, 0x60);
    RenderLightDesc light;
    light.direction = Vec3Normalize({0.3f, -1.0f, 0.5f});
    light.diffuse   = {1, 1, 1, 1};
    render.SetLight(0, &light);
    device.SetRenderState(RenderState::DiffuseMaterialSource, DevMaterialSource::Material);
    device.SetRenderState(RenderState::AmbientMaterialSource, DevMaterialSource::Material);
    mgr.Render(0, nullptr);
    render.EndScene();
    std::vector<uint8_t> drawn;
    uint32_t             w = 0, h = 0;
    ASSERT_EQ(device.ReadPixels(SURFACE_BACKBUFFER, &drawn, &w, &h), DevResult::Ok);
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);

    size_t lit = 0;
    for (size_t i = 0; i < drawn.size(); i += 4) {
        // Four bytes a pixel; one colour byte off the clear colour makes it lit, and alpha is not
        // looked at.
        lit += drawn[i] != 0x30 || drawn[i + 1] != 0x18 || drawn[i + 2] != 0x10 ? 1 : 0;
    }
    // A twentieth of 160 x 120 is 960 pixels, so a nearly empty picture fails even in a run that
    // writes the reference.
    EXPECT_GT(lit, size_t(W * H / 20)) << "the effects cover part of the picture";

    const std::filesystem::path reference = TestSourcePath("tests/world/data/effects_reference.png");
    if (WritesNewReference(render, reference)) {
        GTEST_SKIP() << "wrote " << reference << "; review it before keeping it";
    }
    // With the default limits, up to 192 of the 19200 pixels may be off by more than 24 in a
    // channel.
    EXPECT_TRUE(MatchesReference(render, reference));
}

}  // namespace
