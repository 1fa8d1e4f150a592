/*
 * Runs the UI sprite batch against a capturing device and checks the draw calls that come out,
 * their vertices, textures and order, and the device state around them. In immediate mode an added
 * item reaches the device inside the Add call; in deferred mode items wait between Begin and Flush
 * and come out sorted by depth key. Viewport objects are drawn by calling back their Render, so
 * small probe objects record the state the batch set up for them. Sprites and strip drawers are
 * given no batch and work through the one installed with SetSpriteBatch, which also lends them
 * matrices from its pool.
 */
#include "2DControl/UISpriteBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "2DControl/CtlSprite.h"
#include "2DControl/StripDrawers.h"
#include "CaptureDevice.h"
#include "system/CameraMgr.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/VertexFormat.h"
#include "world/EffectMgr.h"

namespace {

// Gives each test an open scene, an installed batch and an empty list of captured draws. The
// render system is declared first and so destroyed last, because the texture manager and the batch
// hold pointers to it.
class SpriteBatch : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<CCaptureDevice>();
        // The raw pointer is taken before ownership moves into m_sys, and is valid only as long as
        // m_sys keeps the device.
        m_device    = device.get();
        m_sys.InitializeWithDevice(std::move(device));
        m_textures = std::make_unique<CTextureMgr>(&m_sys);
        m_batch    = std::make_unique<CUISpriteBatch>(&m_sys);
        SetSpriteBatch(m_batch.get());
        // A 100 x 50 picture on a 128 x 64 surface, as a padded picture is.
        m_texture = m_textures->CreateBlank("pic", 128, 64, TEXKIND_PLAIN, TexFormat::A8R8G8B8);
        m_device->BeginScene();
        // Tests count draws from zero, so anything recorded during set-up is dropped.
        m_device->draws.clear();
    }
    void TearDown() override { m_device->EndScene(); }

    // Captured draws carry the device's texture id, not the texture manager's handle, so
    // comparisons need this translation.
    TextureId Tex() const { return m_textures->GetD3DTexture(m_texture); }

    CRenderSysD3D                   m_sys;
    CCaptureDevice*                 m_device = nullptr;
    std::unique_ptr<CTextureMgr>    m_textures;
    std::unique_ptr<CUISpriteBatch> m_batch;
    uint32_t                        m_texture = 0;
};

void ExpectCorner(const VtxPosColorTex& v, float x, float y, float u, float t, uint32_t colour) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, t);
    EXPECT_EQ(v.color, colour);
}

// A world in the screen's plane is put into the corners, so that the device can draw the quads
// that follow in one call; one with perspective stays the draw's world.
TEST_F(SpriteBatch, ImmediateQuadIsOneStripOfFourCorners) {
    m_batch->SetDeferred(false);
    const uint32_t colours[4] = {1, 2, 3, 4};
    // The scale applies before the move: x 10 and 30 become 2 * 10 + 5 = 25 and 2 * 30 + 5 = 65,
    // and y 20 and 60 become 26 and 66. The draw's own world then has no translation left.
    const Matrix   world      = MatrixScaling(2, 1, 1) * MatrixTranslation(5, 6, 0);
    Matrix         perspective = MatrixTranslation(5, 6, 0);
    // A value in the fourth column makes w depend on x, which flat corners cannot express. The
    // corners therefore stay as given and the draw's world keeps its translation of 5.
    perspective.m[0][3]        = 0.001f;
    struct Case {
        const char*   name;
        const Matrix* world;
        float         left, right, top, bottom;  // the corners drawn
        float         worldX;                    // the draw's world translation
    };
    const Case cases[] = {
        {"no world", nullptr, 10, 30, 20, 60, 0},
        {"scaled and moved", &world, 25, 65, 26, 66, 0},
        {"perspective", &perspective, 10, 30, 20, 60, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device->draws.clear();
        m_batch->AddQuad4({10, 20, 30, 60}, 0, {0.1f, 0.2f, 0.3f, 0.4f}, m_texture, colours,
                          c.world);
        ASSERT_EQ(m_device->draws.size(), 1u);
        const CapturedDraw& d = m_device->draws[0];
        EXPECT_EQ(d.type, PrimitiveType::TriangleStrip);
        EXPECT_EQ(d.fvf, VertexFormatTable.rows[VtxFmtPosColorTex].fvf);
        EXPECT_EQ(d.texture, Tex());
        EXPECT_FLOAT_EQ(d.world(3, 0), c.worldX);
        ASSERT_EQ(d.VertexCount(), 4u);
        // Corners run top left, top right, bottom left, bottom right, the order a two-triangle
        // strip needs. The texture rectangle is left, top, right, bottom, and colour i belongs to
        // corner i.
        ExpectCorner(d.Vertex<VtxPosColorTex>(0), c.left, c.top, 0.1f, 0.2f, 1);
        ExpectCorner(d.Vertex<VtxPosColorTex>(1), c.right, c.top, 0.3f, 0.2f, 2);
        ExpectCorner(d.Vertex<VtxPosColorTex>(2), c.left, c.bottom, 0.1f, 0.4f, 3);
        ExpectCorner(d.Vertex<VtxPosColorTex>(3), c.right, c.bottom, 0.3f, 0.4f, 4);
    }
}

// Three points are passed whatever the kind. A rectangle takes the first two as opposite corners,
// so (1, 2) and (3, 4) yield the other two corners (3, 2) and (1, 4). A triangle's edge needs a
// fourth vertex, because a line strip does not close itself.
TEST_F(SpriteBatch, PrimitivesByKind) {
    m_batch->SetDeferred(false);
    const Vec2 points[3] = {{1, 2}, {3, 4}, {5, 6}};
    const struct {
        int32_t       kind;
        PrimitiveType type;
        size_t        vertices;
    } cases[] = {{UIPRIM_LINE, PrimitiveType::LineList, 2},
                 {UIPRIM_TRIANGLE, PrimitiveType::TriangleList, 3},
                 {UIPRIM_TRIANGLE_EDGE, PrimitiveType::LineStrip, 4},
                 {UIPRIM_RECT, PrimitiveType::TriangleStrip, 4}};
    for (const auto& c : cases) {
        m_device->draws.clear();
        m_batch->AddPrimitive(points, 0, 0xFF00FF00, nullptr, c.kind);
        ASSERT_EQ(m_device->draws.size(), 1u);
        const CapturedDraw& d = m_device->draws[0];
        EXPECT_EQ(d.type, c.type);
        EXPECT_EQ(d.fvf, VertexFormatTable.rows[VtxFmtPosColor].fvf);
        EXPECT_EQ(d.texture, 0u);
        ASSERT_EQ(d.VertexCount(), c.vertices);
        if (c.kind == UIPRIM_TRIANGLE_EDGE) {
            EXPECT_FLOAT_EQ(d.Vertex<VtxPosColor>(3).x, 1.0f);  // closed on p0
        }
        if (c.kind == UIPRIM_RECT) {
            EXPECT_FLOAT_EQ(d.Vertex<VtxPosColor>(1).x, 3.0f);
            EXPECT_FLOAT_EQ(d.Vertex<VtxPosColor>(1).y, 2.0f);
            EXPECT_FLOAT_EQ(d.Vertex<VtxPosColor>(2).x, 1.0f);
            EXPECT_FLOAT_EQ(d.Vertex<VtxPosColor>(2).y, 4.0f);
        }
    }
}

TEST_F(SpriteBatch, DeferredDrawsByDepthKeepingArrivalOrder) {
    // A new batch is deferred unless told otherwise; the tests that want immediate drawing switch
    // it off first.
    ASSERT_TRUE(m_batch->IsDeferred());
    m_batch->Begin();
    const UIRectF uv = {0, 0, 1, 1};
    m_batch->AddQuad({0, 0, 1, 1}, 5, uv, m_texture, 0xA, nullptr);
    m_batch->AddQuad({0, 0, 1, 1}, 3, uv, m_texture, 0xB, nullptr);
    m_batch->AddQuad({0, 0, 1, 1}, 5, uv, m_texture, 0xC, nullptr);
    // Many more than the batch's first 128 vertices: its buffer grows.
    for (int i = 0; i < 40; ++i) {
        // With the three quads above this makes 43 quads, or 172 vertices. Growing the buffer must
        // not lose or disturb those already queued, which the colours checked after Flush show.
        m_batch->AddQuad({0, 0, 1, 1}, 9, uv, m_texture, 0xD, nullptr);
    }
    const Vec2 points[3] = {{0, 0}, {1, 1}, {}};
    m_batch->AddPrimitive(points, 3, 0xE, nullptr, UIPRIM_LINE);
    EXPECT_TRUE(m_device->draws.empty());
    m_batch->Flush();
    // 43 quads and one line make 44 draws, with no merging. Lower keys come first: key 3 gives B
    // and then the line E, key 5 gives A and then C in the order they were added, and key 9 gives
    // the forty D quads.
    ASSERT_EQ(m_device->draws.size(), 44u);
    EXPECT_EQ(m_device->draws[0].Vertex<VtxPosColorTex>(0).color, 0xBu);
    EXPECT_EQ(m_device->draws[1].Vertex<VtxPosColor>(0).color, 0xEu);  // quads first per key
    EXPECT_EQ(m_device->draws[2].Vertex<VtxPosColorTex>(0).color, 0xAu);
    EXPECT_EQ(m_device->draws[3].Vertex<VtxPosColorTex>(3).color, 0xCu);
    EXPECT_EQ(m_device->draws[43].Vertex<VtxPosColorTex>(0).color, 0xDu);

    // Begin starts from an empty queue, so a Flush straight after it must not repeat the earlier
    // 44 draws.
    m_device->draws.clear();
    m_batch->Begin();
    m_batch->Flush();
    EXPECT_TRUE(m_device->draws.empty());
}

// The text is added first yet drawn second: within one key the kind of item decides before the
// order of arrival. The two draws are told apart by primitive type and by the font's glyph
// texture.
TEST_F(SpriteBatch, QuadBeforeTextOfTheSameKey) {
    CFontMgr fonts;
    fonts.CreateDefaultFont();
    ASSERT_NE(fonts.GetFontByHandle(0), nullptr);
    m_batch->Begin();
    m_batch->AddText({0, 0, 200, 20}, 7, 0, "Hi", -1, TEXT_SINGLELINE, 0xFFFFFFFF, 0, 0, nullptr);
    m_batch->AddQuad({0, 0, 1, 1}, 7, {0, 0, 1, 1}, m_texture, 0xA, nullptr);
    m_batch->Flush();
    ASSERT_EQ(m_device->draws.size(), 2u);
    EXPECT_EQ(m_device->draws[0].type, PrimitiveType::TriangleStrip);
    EXPECT_EQ(m_device->draws[1].type, PrimitiveType::TriangleList);  // the text's quads
    EXPECT_EQ(m_device->draws[1].texture, fonts.GetFontByHandle(0)->GetGlyphTexture());
}

// Records the viewport in force at each Render call. It has to look during the call, since the
// batch puts the whole screen's viewport back afterwards. The device is borrowed, not owned.
class CViewportProbe : public IUIViewportObject {
public:
    explicit CViewportProbe(CRenderDevice* device) : m_device(device) {}
    void Render() override { seen.push_back(m_device->GetViewport()); }

    std::vector<Viewport> seen;

private:
    CRenderDevice* m_device;
};

// Depths below 4000 get the far range 0.7 to 1, 4000 to 4999 the middle one, and 5000 the near
// range from 0 to 0.4. The pairs 3999 and 4000, and 4999 and 5000, pin both edges.
TEST_F(SpriteBatch, ViewportObjectsDrawInTheirDepthBand) {
    m_batch->SetDeferred(false);
    CViewportProbe probe(m_sys.GetDevice());
    const struct {
        uint32_t depth;
        float    minZ, maxZ;
    } cases[] = {{0, 0.7f, 1.0f},    {3999, 0.7f, 1.0f}, {4000, 0.4f, 0.7f},
                 {4500, 0.4f, 0.7f}, {4999, 0.4f, 0.7f}, {5000, 0.0f, 0.4f}};
    for (const auto& c : cases) {
        // Immediate mode calls Render before this returns, so the probe's last entry belongs to
        // this case. The rectangle spans x 10 to 110, hence the width of 100.
        m_batch->AddViewportObject({10, 20, 110, 220}, c.depth, &probe, 0);
        ASSERT_FALSE(probe.seen.empty());
        EXPECT_FLOAT_EQ(probe.seen.back().minZ, c.minZ) << c.depth;
        EXPECT_FLOAT_EQ(probe.seen.back().maxZ, c.maxZ) << c.depth;
        EXPECT_EQ(probe.seen.back().width, 100u);
        EXPECT_EQ(m_sys.GetDevice()->GetViewport().width, 800u);  // the whole screen again
    }
}

// What the device holds while a view draws: its camera, projection and light.
class CViewProbe : public IUIViewportObject {
public:
    explicit CViewProbe(CRenderDevice* device) : m_device(device) {}
    // The state is copied out here because the batch restores the screen's own once the view is
    // drawn.
    void Render() override {
        view       = m_device->GetTransform(TransformType::View);
        projection = m_device->GetTransform(TransformType::Projection);
        light      = m_device->GetState().lights[0];
        lit        = m_device->GetState().lightEnabled[0];
        lighting   = m_device->GetRenderState(RenderState::Lighting);
    }

    Matrix   view, projection;
    Light    light;
    bool     lit      = false;
    uint32_t lighting = 0;

private:
    CRenderDevice* m_device;
};

// Compares entry by entry with an absolute tolerance, as rounding can leave tiny values where
// zeros are expected.
void ExpectMatrix(const Matrix& actual, const Matrix& expected) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-4f) << "row " << r << " column " << c;
        }
    }
}

// A view is drawn from the camera its preset picks, with the projection that makes the view
// 128 units wide, and lit by the light its flag picks; the screen's camera, projection,
// light and states are back after it, in both modes.
TEST_F(SpriteBatch, ViewportObjectsDrawWithTheirCameraAndLight) {
    // The batch is not handed this manager, yet its viewport width and aspect are checked after
    // each view: they must be back at the whole 800 x 600 screen.
    CCameraMgr   cameras;
    CViewProbe   probe(m_sys.GetDevice());
    const Matrix screen = MatrixOrthoOffCenterLH(0, 800, 600, 0, 0, 2048);
    const struct {
        uint8_t camera;
        int32_t light;
        Vec3    eye, target;
        // At distance d the visible half width is d / m[0][0]. With m[0][0] = 2 * 115 / 128 that
        // is 64, so the plane at 115 shows 128 units across.
        float   pixelDistance;  // the plane in which the view is 128 units wide
        Vec3    direction;
        float   red;
    } cases[] = {
        {0, 0, {0, 0, -110}, {0, 0, 0}, 115, {0, 0, 1}, 0.36f},
        {1, 1, {0, 0, -115}, {0, 0, 0}, 115, {0.45f, -0.2f, 1.0f}, 0.40f},
        {2, 0, {0, -25, -30}, {0, -25, 0}, 42, {0, 0, 1}, 0.36f},
        {7, 3, {0, 0, -110}, {0, 0, 0}, 115, {0, 0, 1}, 0.36f},
    };
    for (const bool deferred : {false, true}) {
        m_batch->SetDeferred(deferred);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (deferred ? "deferred" : "immediate") << " camera "
                                            << int{c.camera} << " light " << c.light);
            // Each case starts from a known projection with lighting off, so the checks after
            // Flush compare against values set here and not ones left by the previous case.
            m_sys.SetProjectionTransform(&screen);
            m_sys.SetLighting(false);
            // The preset must be set before the object is added, since immediate mode draws it
            // within that call.
            probe.m_cameraPreset = c.camera;
            // The same three calls serve both modes: the view is drawn in the Add call when
            // immediate and in Flush when deferred.
            m_batch->Begin();
            m_batch->AddViewportObject({10, 20, 110, 220}, 0, &probe, c.light);
            m_batch->Flush();
            ExpectMatrix(probe.view, MatrixLookAtLH(c.eye, c.target, {0, 1, 0}));
            EXPECT_NEAR(probe.projection.m[0][0], 2 * c.pixelDistance / 128, 1e-5f);
            // The view is 100 x 200 pixels, so 128 units across mean 256 units down at the same
            // scale.
            EXPECT_NEAR(probe.projection.m[1][1], 2 * c.pixelDistance / 256, 1e-5f);  // 200 high
            EXPECT_TRUE(probe.lit);
            EXPECT_NE(probe.lighting, 0u);
            EXPECT_EQ(probe.light.type, LightType::Directional);
            EXPECT_FLOAT_EQ(probe.light.direction.x, c.direction.x);
            EXPECT_FLOAT_EQ(probe.light.direction.y, c.direction.y);
            EXPECT_FLOAT_EQ(probe.light.direction.z, c.direction.z);
            EXPECT_FLOAT_EQ(probe.light.diffuse.r, c.red);

            const CRenderDevice& device = *m_sys.GetDevice();
            ExpectMatrix(device.GetTransform(TransformType::View), MatrixIdentity());
            ExpectMatrix(device.GetTransform(TransformType::Projection), screen);
            EXPECT_FALSE(device.GetState().lightEnabled[0]);
            EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 0u);
            EXPECT_FLOAT_EQ(cameras.m_viewportWidth, 800);
            EXPECT_FLOAT_EQ(cameras.m_aspect, 800.0f / 600.0f);
        }
    }
}

// An effect of one quad particle, laid out as an effect file holds it.
std::string OneQuadEffect() {
    // The image starts as zeros and only the fields that must differ are written, at offsets taken
    // from the layout constants and structs. It holds many zero bytes, so its length has to come
    // from size(), never from a terminator.
    std::string bytes(EftLayout::NAMES + EftLayout::TRANSFORM_SIZE, '\0');
    // Values are copied bytewise, so an offset need not be aligned for its type. The stored width
    // follows the argument's type, which is why the calls spell out uint32_t and int32_t.
    const auto  put = [&](size_t offset, auto value) {
        std::memcpy(bytes.data() + offset, &value, sizeof(value));
    };
    put(0, uint32_t{3});
    put(EftLayout::TEMPLATES + offsetof(EffectParticle, flags), uint32_t{EftFlag::Curves});
    put(EftLayout::TEMPLATES + offsetof(EffectParticle, spawnCount), int32_t{1});
    put(EftLayout::TEMPLATES + offsetof(EffectParticle, life), int32_t{10});
    put(EftLayout::TREE + offsetof(EffectTree, rootCount), uint32_t{1});
    return bytes;
}

TEST_F(SpriteBatch, ViewportObjectsDrawTheEffectsTheyOwn) {
    m_batch->SetDeferred(false);
    CEffectMgr        effects(nullptr, [] { return 0u; });
    const std::string eft = OneQuadEffect();
    ASSERT_TRUE(effects.LoadEftImage({reinterpret_cast<const uint8_t*>(eft.data()), eft.size()},
                                     4, "quad.eft"));
    CViewportProbe mine(m_sys.GetDevice()), other(m_sys.GetDevice());
    const IUIViewportObject* const owners[] = {&mine, &other};
    for (const IUIViewportObject* owner : owners) {
        effects.CreateInstance(4, {}, {}, {1, 1, 1}, nullptr, 3, 0, nullptr, nullptr, owner);
    }
    // Three effects now exist: one in pass 3 for each owner and one in pass 5 for other. Drawing
    // mine leaves out other's pass-3 effect but includes the pass-5 one, although that belongs to
    // other. The probe itself draws nothing, so both draws come from effects.
    effects.CreateInstance(4, {}, {}, {1, 1, 1}, nullptr, 5, 0, nullptr, nullptr, &other);
    effects.StepParticles();
    m_device->draws.clear();
    m_batch->AddViewportObject({10, 20, 110, 220}, 0, &mine, 0);
    EXPECT_EQ(m_device->draws.size(), 2u) << "its own pass-3 effect and the owned pass-5 one";
}

TEST_F(SpriteBatch, SpritesDrawThePictureAndItsRectangles) {
    m_batch->SetDeferred(false);
    CHudSprite sprite;
    // The sprite borrows its world matrix from the installed batch's pool, so the batch must be
    // installed before a sprite is made.
    ASSERT_NE(sprite.m_world, nullptr);
    const DevRect rect{32, 16, 64, 48};
    sprite.DrawQuad(10, 20, m_texture, &rect, 0xFF00FF00);
    sprite.DrawQuad(10, 20, 0, &rect, 0xFF00FF00);  // texture 0 draws nothing
    ASSERT_EQ(m_device->draws.size(), 1u);
    const CapturedDraw& d = m_device->draws[0];
    // Positions shift by half a pixel so that texels line up with pixels in Direct3D 9: 10 becomes
    // 9.5, and 9.5 + 32 = 41.5. Texture coordinates divide by the 128 x 64 surface, not the 100 x
    // 50 picture: 32 / 128 = 0.25 and 48 / 64 = 0.75.
    ExpectCorner(d.Vertex<VtxPosColorTex>(0), 9.5f, 19.5f, 0.25f, 0.25f, 0xFF00FF00);
    ExpectCorner(d.Vertex<VtxPosColorTex>(3), 41.5f, 51.5f, 0.5f, 0.75f, 0xFF00FF00);

    // A wave moves each corner's x by amplitude x sin(pi (phase + y) / period).
    m_device->draws.clear();
    sprite.DrawWaveQuad(0, 0, m_texture, &rect, 0xFFFFFFFF, 4.0f, 0.5f, 1.0f);
    const auto wave = m_device->draws.at(0).Vertex<VtxPosColorTex>(0);
    EXPECT_NEAR(wave.x, -0.5f + 4.0f * std::sin(MRV_PI * (0.5f - 0.5f)), 1e-4);
    const auto low = m_device->draws.at(0).Vertex<VtxPosColorTex>(2);
    // The lower corner lies at y = -0.5 + 32 = 31.5. The larger angle loses more float precision,
    // hence the wider tolerance.
    EXPECT_NEAR(low.x, -0.5f + 4.0f * std::sin(MRV_PI * (0.5f + 31.5f)), 1e-3);
}

TEST_F(SpriteBatch, StripDrawersCutTheRectangleIntoRows) {
    m_batch->SetDeferred(false);
    // Ten strips for a fade over 95 rows; the last one ends at the bottom.
    DrawFadeStrips(0, 0, 100, m_texture, {0, 0, 64, 95}, 0xFFFFFFFF, 150, 120);
    // Strip i starts at row 95 * i / 10 in whole numbers: 0, 9, 19, 28 and so on to 85. Strip 1
    // thus lands at 100 + 9 - 0.5 = 108.5, and the remainders spread over the strips instead of
    // piling up in the last.
    ASSERT_EQ(m_device->draws.size(), 10u);
    EXPECT_FLOAT_EQ(m_device->draws[0].Vertex<VtxPosColorTex>(0).y, 99.5f);
    EXPECT_FLOAT_EQ(m_device->draws[1].Vertex<VtxPosColorTex>(0).y, 108.5f);
    // The rectangle is taller than the 64-row surface, so v runs past 1.
    EXPECT_FLOAT_EQ(m_device->draws[9].Vertex<VtxPosColorTex>(2).v, 95.0f / 64.0f);
    EXPECT_FLOAT_EQ(m_device->draws[9].Vertex<VtxPosColorTex>(0).v, 85.0f / 64.0f);
    // Alpha: none before row 120, full from row 150.
    EXPECT_EQ(m_device->draws[1].Vertex<VtxPosColorTex>(0).color >> 24, 0u);
    // Strip 6 starts at row 100 + 57 = 157, past the row where the fade is complete.
    EXPECT_EQ(m_device->draws[6].Vertex<VtxPosColorTex>(0).color >> 24, 255u);
    const uint32_t middle = m_device->draws[3].Vertex<VtxPosColorTex>(0).color >> 24;  // row 128
    EXPECT_EQ(middle, static_cast<uint32_t>((128.0f - 120.0f) / 30.0f * 255.0f));
    // With the limits swapped the fade runs the other way: row 130 is 20 of 30 rows from 150, so
    // its alpha is 20 / 30 * 255 = 170. It joins the colour's own alpha by a bitwise and, not a
    // product: 0x80 & 170 is 0x80.
    EXPECT_EQ(FadeStripColour(0x80FFFFFF, 130, 120, 150), 0x00FFFFFFu | ((0x80u & 170u) << 24));

    m_device->draws.clear();
    const uint32_t colours[4] = {1, 2, 3, 4};
    const Matrix   shift      = MatrixTranslation(1000, 0, 0);
    DrawStrips(0, 0, 0, m_texture, {0, 0, 64, 9}, colours, &shift);  // 9 / 2 + 1 = 5 strips
    ASSERT_EQ(m_device->draws.size(), 5u);
    // The shift is flat, so it goes into the corners as for a plain quad: 0 - 0.5 + 1000.
    EXPECT_FLOAT_EQ(m_device->draws[0].Vertex<VtxPosColorTex>(0).x, 999.5f);
    // Nine rows in five strips start at 0, 1, 3, 5 and 7.
    EXPECT_FLOAT_EQ(m_device->draws[4].Vertex<VtxPosColorTex>(2).y, 8.5f);  // 7 + 2 rows
    m_device->draws.clear();
    // Here the caller gives the number of strips as the first argument; it is not worked out from
    // the height.
    DrawStripsWave(3, 0, 0, m_texture, {0, 0, 64, 9}, 0xFFFFFFFF, 0, 0, 1);
    EXPECT_EQ(m_device->draws.size(), 3u);
    // Whole-number division gives 95 / 10 = 9, and one more makes 10.
    EXPECT_EQ(StripCount(0, 95, 10), 10);
    // Each temporary sprite gave its matrix back: one block served all eighteen.
    EXPECT_EQ(m_batch->GetMatrixPool().GetBlockCount(), 1u);
}

TEST(MatrixPool, HandsOutBlocksOfSixtyFour) {
    CMatrixPool          pool;
    std::vector<Matrix*> taken;
    // One more than a block holds, so the last Get has to add a second block. The pool owns the
    // matrices; the vector only remembers their addresses.
    for (int i = 0; i < 65; ++i) {
        taken.push_back(pool.Get());
    }
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    pool.Release(taken[3]);
    // Releasing null must leave no trace: the next Get still returns the matrix released before
    // it, and not null.
    pool.Release(nullptr);
    // A released matrix is handed out again ahead of the unused ones in the second block, so the
    // block count stays at 2.
    EXPECT_EQ(pool.Get(), taken[3]);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
}

}  // namespace
