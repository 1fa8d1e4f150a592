/*
 * Draws small scenes into a 64 x 64 off-screen OpenGL back buffer through the device's
 * Direct3D-style interface and compares the pixels read back with values worked out by hand. A
 * test fills the background with Begin, sets states and draws, then calls Pixels, which ends the
 * scene and returns the image for ExpectBox and ExpectOutside. States, textures and transforms set
 * on the device stay from one Begin to the next within a test, so later steps build on earlier
 * ones. The last tests also read the frame statistics, which show how quads were joined into
 * draws.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"

namespace {

constexpr uint32_t W = 64;
constexpr uint32_t H = 64;

// Sent to the device as raw bytes, so the field order has to follow SCREEN_FVF: position with rhw,
// then diffuse colour, then one texture coordinate pair, 28 bytes in all. A field added or moved
// here needs the same change in the format.
struct ScreenVertex {
    float    x, y, z, rhw;
    uint32_t color;
    float    u, v;
};
constexpr uint32_t SCREEN_FVF = DevFvf::XyzRhw | DevFvf::Diffuse | DevFvf::Tex1;

// The same contract with LIT_FVF: position, normal, diffuse colour. Having no rhw, these vertices
// go through the view and projection transforms and can be lit.
struct Vertex {
    float    x, y, z;
    float    nx, ny, nz;
    uint32_t color;
};
constexpr uint32_t LIT_FVF = DevFvf::Xyz | DevFvf::Normal | DevFvf::Diffuse;

// Corners in the engine's convention: a quad from (x0 - 0.5, y0 - 0.5) covers exactly the
// pixels x0..x1-1, y0..y1-1, one texel per pixel when the sizes match.
void ScreenQuad(ScreenVertex* out, int x0, int y0, int x1, int y1, uint32_t color) {
    // Direct3D 9 puts pixel centres at whole numbers. For x0 = 8 and x1 = 24 the edges lie at 7.5
    // and 23.5, so the centres 8 to 23 are inside and no centre falls on an edge.
    const float l = static_cast<float>(x0) - 0.5f, t = static_cast<float>(y0) - 0.5f;
    const float r = static_cast<float>(x1) - 0.5f, b = static_cast<float>(y1) - 0.5f;
    // Triangle strip order: top left, top right, bottom left, bottom right. Depth is 0 and rhw 1;
    // tests that need another depth overwrite z afterwards.
    out[0] = {l, t, 0, 1, color, 0, 0};
    out[1] = {r, t, 0, 1, color, 1, 0};
    out[2] = {l, b, 0, 1, color, 0, 1};
    out[3] = {r, b, 0, 1, color, 1, 1};
}

// Half-open, so a width is x1 - x0 and neighbouring boxes can share an edge value without sharing
// pixels.
struct Box {
    uint32_t x0, y0, x1, y1;  // x1, y1 exclusive
};

// Gives each test its own context and device, with states set so that a plain screen-space quad
// shows its vertex colour. Tests that need lighting, depth or blending turn them on themselves.
class RenderDeviceGL : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_context = CreateHeadlessGLContext(&error);
        // Skipping here, like a failed ASSERT below, keeps GoogleTest from running the test body,
        // so the tests use m_device without checking it. The machine's lack of a context is
        // reported as a skip, not a failure.
        if (!m_context) {
            GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
        }
        m_device = CRenderDeviceGL::Create(*m_context, W, H, &error);
        ASSERT_NE(m_device, nullptr) << error;
        CRenderDevice& d = *m_device;
        // Lighting would need normals, which screen vertices lack; culling would make the result
        // depend on winding; and a depth test would make quads at equal depth depend on the
        // compare function.
        d.SetRenderState(RenderState::Lighting, 0);
        d.SetRenderState(RenderState::CullMode, DevCull::None);
        d.SetRenderState(RenderState::ZEnable, 0);
        d.SetTextureStageState(0, TextureStageState::ColorArg2, DevTexArg::Diffuse);
        // Alpha is texture alpha times vertex alpha, so a test can fade a textured quad through
        // its vertex colour alone.
        d.SetTextureStageState(0, TextureStageState::AlphaOp, DevTexOp::Modulate);
        d.SetTextureStageState(0, TextureStageState::AlphaArg2, DevTexArg::Diffuse);
        d.SetFvf(SCREEN_FVF);
    }

    // Starts a frame with colour and depth both reset, so nothing drawn earlier in the test shows
    // through. It does not reset render states. An ASSERT that fails in this helper returns from
    // the helper only; the calling test goes on.
    void Begin(uint32_t background) {
        ASSERT_EQ(m_device->BeginScene(), DevResult::Ok);
        m_device->Clear(DevClear::Target | DevClear::ZBuffer, background, 1.0f, 0);
    }

    // Ends the scene first, so another Begin is needed before more drawing, and frame statistics
    // read after this call include all the frame's draws.
    std::vector<uint32_t> Pixels() {
        m_device->EndScene();
        std::vector<uint8_t> bgra;
        uint32_t             w = 0, h = 0;
        EXPECT_EQ(m_device->ReadPixels(SURFACE_BACKBUFFER, &bgra, &w, &h), DevResult::Ok);
        std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
        // The bytes come as B, G, R, A, which a little-endian machine reads as 0xAARRGGBB: 80 40
        // 20 FF becomes 0xFF204080. The copy length is that of the byte vector, which must match w
        // * h * 4.
        std::memcpy(argb.data(), bgra.data(), bgra.size());
        return argb;
    }

    void DrawQuad(int x0, int y0, int x1, int y1, uint32_t color) {
        ScreenVertex quad[4];
        ScreenQuad(quad, x0, y0, x1, y1, color);
        // The 2 counts triangles, not vertices. The array is gone when this method returns, so a
        // draw that waits to be joined with the next one cannot still read from it.
        m_device->DrawPrimitiveUp(PrimitiveType::TriangleStrip, 2, quad, sizeof(ScreenVertex));
    }

    // Makes a texture with a single level from width * height texels, top row first, each
    // 0xAARRGGBB.
    TextureId MakeTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
        const TextureId texture =
            m_device->CreateTexture({width, height, 1, TexFormat::A8R8G8B8, 0});
        const LockedRect locked = m_device->LockTexture(texture, 0, 0);
        // Copied row by row because the locked pitch may be larger than width * 4; one copy of the
        // whole block would then shift each following row.
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &argb[y * width],
                        width * 4);
        }
        m_device->UnlockTexture(texture, 0);
        return texture;
    }

    // Expected pixels made by hand: every pixel of the box has the colour (RGB within the
    // tolerance), and with `outside` every other pixel has that one.
    static void ExpectBox(const std::vector<uint32_t>& pixels, Box box, uint32_t color,
                          const char* what, int tolerance = 2) {
        // Pixels are indexed with W as the row length, so the image must be 64 pixels wide and the
        // box must lie inside it. An image of another width would be read at the wrong places.
        int wrong = 0;
        for (uint32_t y = box.y0; y < box.y1; ++y) {
            for (uint32_t x = box.x0; x < box.x1; ++x) {
                const uint32_t p = pixels[y * W + x];
                // Shifts 0, 8 and 16 are blue, green and red; alpha is not compared.
                for (int shift = 0; shift < 24; shift += 8) {
                    const int a = static_cast<int>((p >> shift) & 0xFF);
                    const int b = static_cast<int>((color >> shift) & 0xFF);
                    if (std::abs(a - b) > tolerance) {
                        // Only the first three wrong pixels are printed, but counting goes on so
                        // that the final check gives the full number.
                        if (++wrong <= 3) {
                            ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is "
                                          << std::hex << p << ", expected " << color;
                        }
                        // Leaves the channel loop, so a pixel with several wrong channels counts
                        // once.
                        break;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << what;
    }

    // Companion of ExpectBox for the rest of the image: it catches drawing that spills over the
    // edges. The RGB match is exact, without tolerance, so it suits backgrounds that were cleared
    // and not blended.
    static void ExpectOutside(const std::vector<uint32_t>& pixels, Box box, uint32_t color,
                              const char* what) {
        int wrong = 0;
        for (uint32_t y = 0; y < H; ++y) {
            for (uint32_t x = 0; x < W; ++x) {
                const bool inside = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
                if (!inside && (pixels[y * W + x] & 0xFFFFFF) != (color & 0xFFFFFF)) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << what << ": pixels outside the box changed";
    }

    // Declared before the device, which was created on it: members are destroyed in reverse order,
    // so the device goes while its context still exists.
    std::unique_ptr<IGLContext>      m_context;
    std::unique_ptr<CRenderDeviceGL> m_device;
};

TEST_F(RenderDeviceGL, ClearFillsTheViewportOnly) {
    Begin(0xFF204080);
    // Position and then size, unlike Box: x = 16 with width 32 ends at 48, y = 8 with height 24
    // ends at 32, which gives the box {16, 8, 48, 32} below.
    m_device->SetViewport({16, 8, 32, 24, 0, 1});
    m_device->Clear(DevClear::Target, 0xFFFF0000, 1.0f, 0);
    const std::vector<uint32_t> pixels = Pixels();
    ExpectBox(pixels, {16, 8, 48, 32}, 0xFF0000, "cleared viewport", 0);
    ExpectOutside(pixels, {16, 8, 48, 32}, 0x204080, "first clear");
}

TEST_F(RenderDeviceGL, ColouredQuadsCoverTheirPixels) {
    Begin(0xFF000000);
    DrawQuad(8, 4, 24, 40, 0xFF10E020);
    std::vector<uint32_t> pixels = Pixels();
    ExpectBox(pixels, {8, 4, 24, 40}, 0x10E020, "screen-space quad", 0);
    ExpectOutside(pixels, {8, 4, 24, 40}, 0, "screen-space quad");

    // A transformed quad through the 2D projection, a quarter pixel off the grid: Direct3D's
    // pixel centres are whole numbers, so it covers pixels 9..24.
    Begin(0xFF000000);
    // Left 0, right W, bottom H, top 0: one unit is one pixel and y grows downwards, as in screen
    // space. The edges 8.25 and 24.25 then enclose the centres 9 to 24, so the box ends at 25.
    m_device->SetTransform(TransformType::Projection,
                           MatrixOrthoOffCenterLH(0, W, H, 0, -150, 150));
    // Without rhw in the format the vertices take the transform path, the one this half of the
    // test is about.
    m_device->SetFvf(DevFvf::Xyz | DevFvf::Diffuse);
    struct {
        float    x, y, z;
        uint32_t color;
    } quad[4] = {{8.25f, 8.25f, 0, 0xFFFFFFFF},
                 {24.25f, 8.25f, 0, 0xFFFFFFFF},
                 {8.25f, 24.25f, 0, 0xFFFFFFFF},
                 {24.25f, 24.25f, 0, 0xFFFFFFFF}};
    m_device->DrawPrimitiveUp(PrimitiveType::TriangleStrip, 2, quad, sizeof(quad[0]));
    pixels = Pixels();
    ExpectBox(pixels, {9, 9, 25, 25}, 0xFFFFFF, "transformed quad", 0);
    ExpectOutside(pixels, {9, 9, 25, 25}, 0, "transformed quad");
}

// Four frames with the same texture and quad, differing in blend state, alpha test and vertex
// alpha. The texture is set once and stays bound for the later frames.
TEST_F(RenderDeviceGL, TexturedQuadWithBlendAndAlphaTest) {
    // 2x2 texels, each drawn as a 16x16 block: opaque red, half green, clear blue, opaque white.
    const TextureId texture = MakeTexture(2, 2, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF});
    const uint32_t  background = 0xFF000080;
    const Box       red = {8, 8, 24, 24}, green = {24, 8, 40, 24};
    const Box       blue = {8, 24, 24, 40}, white = {24, 24, 40, 40};

    // Source alpha blending, as the UI draws.
    Begin(background);
    m_device->SetTexture(0, texture);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    m_device->SetRenderState(RenderState::SrcBlend, DevBlend::SrcAlpha);
    m_device->SetRenderState(RenderState::DestBlend, DevBlend::InvSrcAlpha);
    // 32 pixels over 2 texels gives blocks of 16, matching the four boxes above.
    DrawQuad(8, 8, 40, 40, 0xFFFFFFFF);
    std::vector<uint32_t> pixels = Pixels();
    ExpectBox(pixels, red, 0xFF0000, "opaque texel");
    // Alpha 0x80 is 128 / 255, about 0.502: green 0xFF x 0.502 = 0x80, and the background's blue
    // 0x80 x 0.498 = 0x40.
    ExpectBox(pixels, green, 0x008040, "half green over dark blue");
    ExpectBox(pixels, blue, 0x000080, "clear texel leaves the background");
    ExpectBox(pixels, white, 0xFFFFFF, "white texel");

    // Blending off, alpha test at >= 0x80: the clear texel is cut away, the half one drawn.
    Begin(background);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    m_device->SetRenderState(RenderState::AlphaTestEnable, 1);
    m_device->SetRenderState(RenderState::AlphaFunc, DevCmp::GreaterEqual);
    m_device->SetRenderState(RenderState::AlphaRef, 0x80);
    DrawQuad(8, 8, 40, 40, 0xFFFFFFFF);
    pixels = Pixels();
    // The reference value itself passes because the comparison includes equality. With blending
    // off the colour is written whole, 0x00FF00 and not the 0x008040 of the first frame.
    ExpectBox(pixels, green, 0x00FF00, "alpha 0x80 passes");
    ExpectBox(pixels, blue, 0x000080, "alpha 0 is cut");

    // The same without the test draws the clear texel opaque.
    Begin(background);
    m_device->SetRenderState(RenderState::AlphaTestEnable, 0);
    DrawQuad(8, 8, 40, 40, 0xFFFFFFFF);
    pixels = Pixels();
    // Alpha 0 hides nothing by itself: with neither test nor blending, the texel's blue 0xFF
    // replaces the background's 0x80.
    ExpectBox(pixels, blue, 0x0000FF, "no alpha test");

    // Diffuse alpha modulates the texture's: half-transparent vertices halve the red.
    Begin(0xFF000000);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    DrawQuad(8, 8, 40, 40, 0x80FFFFFF);
    pixels = Pixels();
    // 0xFF x 0x80 / 0xFF gives alpha 0x80, and red 0xFF blended by it over black leaves 0x80.
    ExpectBox(pixels, red, 0x800000, "texture alpha x diffuse alpha");
}

// A quad drawn texel for texel reads its texels as they are, whatever the filter; the next draw
// that stretches them is filtered as the state asks again.
TEST_F(RenderDeviceGL, LinearFilteringHoldsExceptTexelForTexel) {
    const std::vector<uint32_t> stripes = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF};
    const TextureId             texture = MakeTexture(4, 1, stripes);
    // Same texels under another id. Quads with equal state and texture are joined into one draw,
    // and here each quad has to be a draw of its own so that the two can be filtered differently.
    const TextureId             copy    = MakeTexture(4, 1, stripes);
    Begin(0xFF000080);
    m_device->SetTexture(0, texture);
    m_device->SetSamplerState(0, SamplerState::MinFilter, DevFilter::Linear);
    m_device->SetSamplerState(0, SamplerState::MagFilter, DevFilter::Linear);
    DrawQuad(8, 8, 12, 9, 0xFFFFFFFF);
    m_device->SetTexture(0, copy);        // a draw of its own, in the same state
    DrawQuad(8, 16, 24, 17, 0xFFFFFFFF);  // four pixels a texel
    const std::vector<uint32_t> pixels = Pixels();
    for (uint32_t x = 0; x < 4; ++x) {
        // Tolerance 0: the smallest bleed from a neighbouring stripe fails the check.
        ExpectBox(pixels, {8 + x, 8, 9 + x, 9}, x % 2 == 0 ? 0x000000 : 0xFFFFFF, "texel for texel",
                  0);
    }
    // At four pixels a texel, samples fall 1/8, 3/8, 5/8 and 7/8 of the way between stripe
    // centres. The middle two give about 0x60 and 0x9F at each of the three changes, so six greys
    // or more are expected and four are enough. Unfiltered samples would be 0 or 0xFF and give
    // none.
    int greys = 0;
    for (uint32_t x = 8; x < 24; ++x) {
        const uint32_t level = pixels[16 * W + x] & 0xFF;
        greys += level > 0x20 && level < 0xE0 ? 1 : 0;
    }
    EXPECT_GE(greys, 4) << "stretched texels blend";
}

TEST_F(RenderDeviceGL, TextureStageOperations) {
    const TextureId texture = MakeTexture(1, 1, {0xFFC0C0C0});
    m_device->SetRenderState(RenderState::TextureFactor, 0xFF8080FF);
    // Inputs are texture C0C0C0, diffuse 408000 and texture factor 8080FF. Modulate gives C0 x 40
    // / FF = 30 and C0 x 80 / FF = 60; add gives C0 + 40 = 100, held at FF; the complement is FF -
    // C0 = 3F. In the last case the first stage passes C0C0C0 on, and the factor makes it 6060C0.
    const struct {
        const char* what;
        uint32_t    op0, arg1, arg2, op1;
        uint32_t    expected;
    } cases[] = {
        {"modulate texture x diffuse", DevTexOp::Modulate, DevTexArg::Texture, DevTexArg::Diffuse,
         DevTexOp::Disable, 0x306000},
        {"select texture", DevTexOp::SelectArg1, DevTexArg::Texture, DevTexArg::Diffuse,
         DevTexOp::Disable, 0xC0C0C0},
        {"select diffuse", DevTexOp::SelectArg2, DevTexArg::Texture, DevTexArg::Diffuse,
         DevTexOp::Disable, 0x408000},
        {"add saturates", DevTexOp::Add, DevTexArg::Texture, DevTexArg::Diffuse, DevTexOp::Disable,
         0xFFFFC0},
        {"modulate 2x", DevTexOp::Modulate2x, DevTexArg::Texture, DevTexArg::Diffuse,
         DevTexOp::Disable, 0x60C000},
        {"complement of the texture", DevTexOp::SelectArg1,
         DevTexArg::Texture | DevTexArg::Complement, DevTexArg::Diffuse, DevTexOp::Disable,
         0x3F3F3F},
        {"second stage modulates by the texture factor", DevTexOp::SelectArg1, DevTexArg::Texture,
         DevTexArg::Diffuse, DevTexOp::Modulate, 0x6060C0},
    };
    // Stage states outlive a frame, so each case sets all the colour states it depends on and does
    // not inherit them from the one before.
    for (const auto& c : cases) {
        Begin(0xFF000000);
        m_device->SetTexture(0, texture);
        m_device->SetTextureStageState(0, TextureStageState::ColorOp, c.op0);
        m_device->SetTextureStageState(0, TextureStageState::ColorArg1, c.arg1);
        m_device->SetTextureStageState(0, TextureStageState::ColorArg2, c.arg2);
        // Disable ends the chain at this stage, so the arguments set below matter only to the case
        // that modulates here.
        m_device->SetTextureStageState(1, TextureStageState::ColorOp, c.op1);
        m_device->SetTextureStageState(1, TextureStageState::ColorArg1, DevTexArg::Current);
        m_device->SetTextureStageState(1, TextureStageState::ColorArg2, DevTexArg::TFactor);
        // The second stage hands the first one's alpha on unchanged; the cases are about colour.
        m_device->SetTextureStageState(1, TextureStageState::AlphaOp, DevTexOp::SelectArg1);
        m_device->SetTextureStageState(1, TextureStageState::AlphaArg1, DevTexArg::Current);
        DrawQuad(0, 0, 16, 16, 0xFF408000);
        ExpectBox(Pixels(), {0, 0, 16, 16}, c.expected, c.what);
    }
}

TEST_F(RenderDeviceGL, DirectionalLightOnAQuadFacingIt) {
    Begin(0xFF000000);
    m_device->SetRenderState(RenderState::Lighting, 1);
    m_device->SetRenderState(RenderState::Ambient, 0xFF202020);
    // The quad's vertex colours are 0, so taking diffuse from the vertices would leave just the
    // ambient part. This makes the material's colour count.
    m_device->SetRenderState(RenderState::DiffuseMaterialSource, DevMaterialSource::Material);
    Material material;
    material.diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    material.ambient = {1, 1, 1, 1};
    m_device->SetMaterial(material);
    Light light;
    light.type      = LightType::Directional;
    light.diffuse   = {1, 1, 1, 1};
    light.direction = {0, 0, 1};  // shining away from the eye, onto the quad's face
    m_device->SetLight(0, light);
    m_device->LightEnable(0, true);
    m_device->SetTransform(TransformType::View, MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
    // The view is 2 units wide, so the quad from -0.5 to 0.5 fills the middle half, about pixels
    // 16 to 47. The box checked below stays four pixels inside, clear of the edges. The quad is 5
    // units from the eye, within the depth range 1 to 10.
    m_device->SetTransform(TransformType::Projection, MatrixOrthoLH(2, 2, 1, 10));
    // With no texture bound, the pixels show the lighting result alone.
    m_device->SetTexture(0, 0);
    m_device->SetFvf(LIT_FVF);
    const Vertex quad[4] = {{-0.5f, 0.5f, 0, 0, 0, -1, 0},
                            {0.5f, 0.5f, 0, 0, 0, -1, 0},
                            {-0.5f, -0.5f, 0, 0, 0, -1, 0},
                            {0.5f, -0.5f, 0, 0, 0, -1, 0}};
    m_device->DrawPrimitiveUp(PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex));
    const std::vector<uint32_t> pixels = Pixels();
    // diffuse x (N . L = 1) + ambient 0x20 of each channel
    ExpectBox(pixels, {20, 20, 44, 44}, 0xA060FF, "lit quad", 3);
    EXPECT_EQ(pixels[2 * W + 2] & 0xFFFFFF, 0u) << "outside the quad";
}

// The quad's place comes from the buffer and its yellow from the texture, since the vertices are
// white. The last check therefore passes only if both objects arrived.
TEST_F(RenderDeviceGL, ObjectsFromAnotherThreadWaitForTheNextFrame) {
    Begin(0xFF000000);
    TextureId   texture = 0;
    BufferId    buffer  = 0;
    std::thread loader([&] {
        texture                 = m_device->CreateTexture({1, 1, 1, TexFormat::A8R8G8B8, 0});
        const LockedRect locked = m_device->LockTexture(texture, 0, 0);
        const uint32_t   yellow = 0xFFFFFF00;
        std::memcpy(locked.bits, &yellow, 4);
        m_device->UnlockTexture(texture, 0);
        buffer     = m_device->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0);
        void* data = m_device->LockBuffer(buffer, 0, 0, 0);
        ScreenQuad(static_cast<ScreenVertex*>(data), 0, 0, 16, 16, 0xFFFFFFFF);
        m_device->UnlockBuffer(buffer);
    });
    // Joined before the ids are read: the lambda writes both through references, and the join
    // orders those writes before the reads here.
    loader.join();
    ASSERT_NE(texture, 0u);
    EXPECT_TRUE(m_device->IsTexturePending(texture));
    // Both bindings are made while the objects are pending and are not repeated; the draw in the
    // next frame relies on them still holding.
    m_device->SetTexture(0, texture);
    m_device->SetStreamSource(buffer, 0, sizeof(ScreenVertex));
    m_device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    // The whole image is checked, so a quad drawn early with missing data would show wherever it
    // landed.
    ExpectBox(Pixels(), {0, 0, W, H}, 0x000000, "pending objects draw nothing", 0);

    // Ends the first frame, so that the next Begin is a new one.
    m_device->Present();
    Begin(0xFF000000);  // uploads what the loader made
    EXPECT_FALSE(m_device->IsTexturePending(texture));
    m_device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    ExpectBox(Pixels(), {0, 0, 16, 16}, 0xFFFF00, "uploaded objects draw", 0);
}

TEST_F(RenderDeviceGL, RenderTargetsCopiesAndReadBack) {
    const TextureId target =
        m_device->CreateTexture({32, 32, 1, TexFormat::A8R8G8B8, DevUsage::RenderTarget});
    Begin(0xFF0000FF);
    // Clear and draws go to the texture from here until the back buffer is set again.
    ASSERT_EQ(m_device->SetRenderTarget(0, target), DevResult::Ok);
    EXPECT_EQ(m_device->GetViewport().width, 32u) << "the viewport follows the new target";
    m_device->Clear(DevClear::Target, 0xFF00FF00, 1.0f, 0);
    DrawQuad(0, 0, 16, 16, 0xFFFF0000);  // top-left quarter of the target
    ASSERT_EQ(m_device->SetRenderTarget(0, SURFACE_BACKBUFFER), DevResult::Ok);
    // The target may be sampled now that it is no longer drawn to. Drawn at its own size, it shows
    // red in its top left quarter; an image stored upside down would put the red in rows 16 to 31.
    m_device->SetTexture(0, target);
    DrawQuad(0, 0, 32, 32, 0xFFFFFFFF);
    std::vector<uint32_t> pixels = Pixels();
    ExpectBox(pixels, {0, 0, 16, 16}, 0xFF0000, "target drawn top row first");
    ExpectBox(pixels, {16, 16, 32, 32}, 0x00FF00, "target's clear colour");
    ExpectBox(pixels, {32, 32, 64, 64}, 0x0000FF, "back buffer");

    // The frame copied into a texture reads back the same.
    const TextureId copy =
        m_device->CreateTexture({W, H, 1, TexFormat::A8R8G8B8, DevUsage::RenderTarget});
    // Null rectangles take the whole of both surfaces, which are the same size, so the copy is one
    // to one.
    ASSERT_EQ(m_device->StretchRect(SURFACE_BACKBUFFER, nullptr, copy, nullptr, true),
              DevResult::Ok);
    std::vector<uint8_t> bgra;
    uint32_t             w = 0, h = 0;
    // The copy is W pixels wide, as ExpectBox requires.
    ASSERT_EQ(m_device->ReadPixels(copy, &bgra, &w, &h), DevResult::Ok);
    std::vector<uint32_t> copied(static_cast<size_t>(w) * h);
    std::memcpy(copied.data(), bgra.data(), bgra.size());
    ExpectBox(copied, {0, 0, 16, 16}, 0xFF0000, "copied frame");
    ExpectBox(copied, {32, 32, 64, 64}, 0x0000FF, "copied frame");
}

TEST_F(RenderDeviceGL, DepthTestKeepsTheNearerQuad) {
    Begin(0xFF000000);
    m_device->SetRenderState(RenderState::ZEnable, 1);
    // The nearer quad is drawn first on purpose: without the depth test the later, farther one
    // would cover the overlap from 8 to 15. Begin cleared depth to 1.0, so 0.75 still passes where
    // it is alone.
    ScreenVertex nearQuad[4], farQuad[4];
    ScreenQuad(nearQuad, 0, 0, 16, 16, 0xFFFF0000);
    ScreenQuad(farQuad, 8, 8, 24, 24, 0xFF00FF00);
    for (ScreenVertex& v : nearQuad) {
        v.z = 0.25f;
    }
    for (ScreenVertex& v : farQuad) {
        v.z = 0.75f;
    }
    m_device->DrawPrimitiveUp(PrimitiveType::TriangleStrip, 2, nearQuad, sizeof(ScreenVertex));
    m_device->DrawPrimitiveUp(PrimitiveType::TriangleStrip, 2, farQuad, sizeof(ScreenVertex));
    const std::vector<uint32_t> pixels = Pixels();
    ExpectBox(pixels, {8, 8, 16, 16}, 0xFF0000, "nearer quad wins", 0);
    ExpectBox(pixels, {16, 16, 24, 24}, 0x00FF00, "farther quad where alone", 0);
}

// A depth clear after passes that wrote no depth may be left out, but one after a depth write,
// into another target or over a wider area, or to another value, clears.
TEST_F(RenderDeviceGL, DepthClearsTakeEffectWheneverDepthWasWritten) {
    // Draws a band 16 rows high from x0 to x1 at a given depth. Each band's colour later tells
    // whether it passed the test.
    const auto quadAt = [this](int x0, int x1, float z, uint32_t color) {
        ScreenVertex quad[4];
        ScreenQuad(quad, x0, 0, x1, 16, color);
        for (ScreenVertex& v : quad) {
            v.z = z;
        }
        m_device->DrawPrimitiveUp(PrimitiveType::TriangleStrip, 2, quad, sizeof(ScreenVertex));
    };
    Begin(0xFF000000);
    m_device->SetRenderState(RenderState::ZEnable, 1);
    m_device->SetRenderState(RenderState::ZWriteEnable, 1);
    quadAt(0, 64, 0.25f, 0xFF0000FF);  // writes depth 0.25 everywhere
    // If this clear were lost, the 0.25 left by the first quad would reject the 0.5 band and the
    // pixels would stay blue.
    m_device->Clear(DevClear::ZBuffer, 0, 1.0f, 0);
    m_device->SetRenderState(RenderState::ZWriteEnable, 0);
    quadAt(0, 8, 0.5f, 0xFF00FF00);  // tested, writes nothing
    m_device->Clear(DevClear::ZBuffer, 0, 1.0f, 0);  // may be left out
    m_device->SetRenderState(RenderState::ZWriteEnable, 1);
    quadAt(8, 16, 0.5f, 0xFF00FF00);                 // writes 0.5
    m_device->Clear(DevClear::ZBuffer, 0, 1.0f, 0);  // must clear
    quadAt(8, 24, 0.75f, 0xFFFF0000);                // passes where the 0.5 was
    // Cleared over a part, then over the whole again: the whole is cleared.
    m_device->SetViewport({0, 0, 32, 16, 0, 1});
    // Reaches only x below 32, since a clear keeps to the viewport. The next clear has the 1.0
    // used before but a wider area and another value than this one; if it were skipped, the 0.9
    // band would fail from 24 to 31 and pass from 32 to 39.
    m_device->Clear(DevClear::ZBuffer, 0, 0.1f, 0);
    m_device->SetViewport({0, 0, W, H, 0, 1});
    m_device->Clear(DevClear::ZBuffer, 0, 1.0f, 0);
    quadAt(24, 40, 0.9f, 0xFFFFFF00);  // passes over both halves
    const std::vector<uint32_t> pixels = Pixels();
    ExpectBox(pixels, {0, 0, 8, 16}, 0x00FF00, "tested against the first clear", 0);
    ExpectBox(pixels, {8, 0, 24, 16}, 0xFF0000, "drawn over the cleared 0.5", 0);
    ExpectBox(pixels, {24, 0, 40, 16}, 0xFFFF00, "cleared again over the whole", 0);
}

TEST_F(RenderDeviceGL, IndexedBlendingMovesVerticesByTheirPaletteMatrices) {
    // The cases name matrices up to index 5. A device whose palette holds fewer than 8 is skipped,
    // not failed.
    if (m_device->GetCaps().maxVertexBlendMatrices < 8) {
        GTEST_SKIP() << "this OpenGL holds no blend palette";
    }
    // Matches the format set below: position, one float weight, four matrix indices packed in a
    // uint32, then colour. The second matrix takes what the weight leaves, 1 - weight.
    struct BlendVertex {
        float    x, y, z, weight;
        uint32_t indices;
        uint32_t color;
    };
    // The lowest byte names the first matrix: 3 | 5 << 8 is 0x0503, so 3 then 5. Half of (16, 0)
    // plus half of (0, 8) moves the quad by (8, 4), from 8.25 to 16.25 across and 12.25 down, so
    // the first covered pixel is (17, 13).
    const struct {
        const char* what;
        uint32_t    vertexBlend;
        float       weight;
        uint32_t    indices;
        Box         box;
    } cases[] = {
        // Half of matrix 3 (16 right) and half of matrix 5 (8 down).
        {"two matrices, half each", DevVertexBlend::Weights1, 0.5f, 3 | 5 << 8, {17, 13, 33, 29}},
        {"one weight: all of the first",
         DevVertexBlend::Weights1,
         1.0f,
         3 | 5 << 8,
         {25, 9, 41, 25}},
        {"no weights: the named matrix alone", DevVertexBlend::Disable, 0.0f, 5, {9, 17, 25, 33}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(0xFF000000);
        m_device->SetTransform(TransformType::Projection,
                               MatrixOrthoOffCenterLH(0, W, H, 0, -150, 150));
        // Moves far enough that a draw falling back on matrix 0 would miss the expected box.
        m_device->SetWorldMatrix(0, MatrixTranslation(40, 40, 0));  // never named
        m_device->SetWorldMatrix(3, MatrixTranslation(16, 0, 0));
        m_device->SetWorldMatrix(5, MatrixTranslation(0, 8, 0));
        m_device->SetRenderState(RenderState::VertexBlend, c.vertexBlend);
        m_device->SetRenderState(RenderState::IndexedVertexBlendEnable, 1);
        m_device->SetFvf(DevFvf::XyzB2 | DevFvf::LastBetaUbyte4 | DevFvf::Diffuse);
        BlendVertex quad[4] = {{8.25f, 8.25f, 0, c.weight, c.indices, 0xFFFFFFFF},
                               {24.25f, 8.25f, 0, c.weight, c.indices, 0xFFFFFFFF},
                               {8.25f, 24.25f, 0, c.weight, c.indices, 0xFFFFFFFF},
                               {24.25f, 24.25f, 0, c.weight, c.indices, 0xFFFFFFFF}};
        m_device->DrawPrimitiveUp(PrimitiveType::TriangleStrip, 2, quad, sizeof(quad[0]));
        const std::vector<uint32_t> pixels = Pixels();
        ExpectBox(pixels, c.box, 0xFFFFFF, "blended quad", 0);
        ExpectOutside(pixels, c.box, 0, "blended quad");
    }
}

}  // namespace

// The statistics of a frame by pass: draws, triangles and texture changes counted where they
// were made, the pixels each pass's quads cover from the GL's queries a few frames later.
TEST_F(RenderDeviceGL, FrameStatisticsCountEachPassAndItsPixels) {
    const TextureId texture = MakeTexture(1, 1, {0xFFFFFFFF});
    m_device->SetFrameStatsEnabled(true);
    FrameStats stats;
    // Pixel counts arrive some frames after their draws, so the same frame is repeated and the
    // last statistics are the ones checked.
    for (int frame = 0; frame < 6; ++frame) {
        Begin(0xFF000000);
        {
            const CFramePassScope pass(m_device.get(), FramePass::Scene);
            DrawQuad(0, 0, 16, 16, 0xFFFFFFFF);  // 256 pixels
        }
        {
            const CFramePassScope pass(m_device.get(), FramePass::Layers);
            m_device->SetTexture(0, texture);
            DrawQuad(0, 0, 32, 8, 0xFFFFFFFF);  // 256
            {
                // Nested scope: the quad inside counts for Text alone, and when it closes the pass
                // goes back to Layers, which gets the 64 pixels that follow. Layers thus has 256 +
                // 64 = 320.
                const CFramePassScope text(m_device.get(), FramePass::Text);
                DrawQuad(0, 0, 4, 4, 0xFFFFFFFF);  // 16
            }
            DrawQuad(0, 0, 8, 8, 0xFFFFFFFF);  // 64
            m_device->SetTexture(0, texture);  // no change
            // Unbinds the texture so that every frame starts alike; left bound, the first
            // SetTexture of the next frame would be no change and the count would drop.
            m_device->SetTexture(0, 0);
        }
        m_device->EndScene();
        stats = m_device->GetFrameStats();
        // All scopes are closed, so the pass is back to the one outside them.
        EXPECT_EQ(m_device->GetFramePass(), FramePass::Other);
    }
    const auto& scene  = stats.passes[static_cast<size_t>(FramePass::Scene)];
    const auto& layers = stats.passes[static_cast<size_t>(FramePass::Layers)];
    const auto& text   = stats.passes[static_cast<size_t>(FramePass::Text)];
    EXPECT_EQ(scene.draws, 1u);
    // The text quad between them keeps the two Layers quads from becoming one draw.
    EXPECT_EQ(layers.draws, 2u);
    EXPECT_EQ(text.draws, 1u);
    EXPECT_EQ(stats.total.draws, 4u);
    EXPECT_EQ(stats.total.triangles, 8u);
    EXPECT_EQ(layers.textureChanges, 2u);
    EXPECT_EQ(stats.total.textureChanges, 2u);
    // gpuFrame is the frame the pixel counts belong to, and 0 means none have come in. It lies
    // behind the current frame, as the next check asks.
    ASSERT_GT(stats.gpuFrame, 0u) << "no query results came in six frames";
    EXPECT_LT(stats.gpuFrame, stats.frame);
    EXPECT_EQ(scene.pixels, 256u);
    EXPECT_EQ(layers.pixels, 320u);
    EXPECT_EQ(text.pixels, 16u);
    // 256 + 320 + 16; covered pixels are counted per quad, so overlapping ones count again.
    EXPECT_EQ(stats.total.pixels, 592u);
    EXPECT_GE(stats.total.cpuMs, 0.0);
    char line[512];
    const std::string written = FormatFrameStats(stats, line, sizeof(line));
    EXPECT_NE(written.find("4 draws"), std::string::npos) << written;
    EXPECT_NE(written.find("; text "), std::string::npos) << written;

    // Switched off: counts go on, no time is taken and the results are forgotten.
    m_device->SetFrameStatsEnabled(false);
    Begin(0xFF000000);
    DrawQuad(0, 0, 16, 16, 0xFFFFFFFF);
    m_device->EndScene();
    EXPECT_EQ(m_device->GetFrameStats().total.draws, 1u);
    EXPECT_EQ(m_device->GetFrameStats().gpuFrame, 0u);
    EXPECT_EQ(m_device->GetFrameStats().total.cpuMs, 0.0);
    // A short line buffer is cut, not overrun.
    char small[16];
    FormatFrameStats(stats, small, sizeof(small));
    // 15 characters and the terminator: the text fills the buffer and still ends properly.
    EXPECT_EQ(std::strlen(small), sizeof(small) - 1);
}

// Quads that follow one another with the same state, textures and vertex source go to the GL
// as one draw, drawn in their order; a state that changes, another texture or a vertex source
// that does not follow on starts the next draw, and a state set again to its value does not.
TEST_F(RenderDeviceGL, FollowingQuadsGoInOneDrawInTheirOrder) {
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    m_device->SetRenderState(RenderState::SrcBlend, DevBlend::SrcAlpha);
    m_device->SetRenderState(RenderState::DestBlend, DevBlend::InvSrcAlpha);
    // The two quads overlap from 16 to 23 in both directions. Blending makes the order visible
    // there: with the quads swapped, opaque red would hide the green.
    const Box red = {8, 8, 24, 24}, both = {16, 16, 24, 24};

    // From memory: the second, half green, is blended over the first where they overlap.
    Begin(0xFF000000);
    DrawQuad(8, 8, 24, 24, 0xFFFF0000);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 1);  // no change
    DrawQuad(16, 16, 32, 32, 0x8000FF00);
    std::vector<uint32_t> pixels = Pixels();
    // Read after Pixels has ended the scene, when the waiting quads have been drawn and counted.
    // Two quads of two triangles make the 4.
    EXPECT_EQ(m_device->GetFrameStats().total.draws, 1u);
    EXPECT_EQ(m_device->GetFrameStats().total.triangles, 4u);
    ExpectBox(pixels, {8, 8, 16, 24}, 0xFF0000, "first quad alone");
    // Green 0xFF at alpha 0x80 gives 0x80, and the red beneath keeps 0xFF x 127 / 255 = 0x7F.
    ExpectBox(pixels, both, 0x7F8000, "second over first");
    ExpectBox(pixels, {24, 16, 32, 32}, 0x008000, "second alone");

    // A state between them: two draws, the same picture.
    Begin(0xFF000000);
    DrawQuad(8, 8, 24, 24, 0xFFFF0000);
    // Nothing drawn here uses the texture factor, so the picture must stay the same while the
    // changed value still splits the draw.
    m_device->SetRenderState(RenderState::TextureFactor, 0xFF00FF00);
    DrawQuad(16, 16, 32, 32, 0x8000FF00);
    EXPECT_EQ(Pixels(), pixels);
    EXPECT_EQ(m_device->GetFrameStats().total.draws, 2u);

    // Fans round a quad join fans, not strips.
    const auto fan = [this](int x0, int y0, int x1, int y1, uint32_t color) {
        ScreenVertex strip[4];
        ScreenQuad(strip, x0, y0, x1, y1, color);
        // A fan goes round the outline, so the last two strip corners change places. Left in strip
        // order the two triangles would overlap and leave part of the quad empty.
        const ScreenVertex round[4] = {strip[0], strip[1], strip[3], strip[2]};
        m_device->DrawPrimitiveUp(PrimitiveType::TriangleFan, 2, round, sizeof(ScreenVertex));
    };
    Begin(0xFF000000);
    fan(8, 8, 24, 24, 0xFFFF0000);
    fan(16, 16, 32, 32, 0x8000FF00);
    EXPECT_EQ(Pixels(), pixels);
    EXPECT_EQ(m_device->GetFrameStats().total.draws, 1u);
    Begin(0xFF000000);
    DrawQuad(8, 8, 24, 24, 0xFFFF0000);
    // Same picture, but a fan cannot continue a strip, hence two draws.
    fan(16, 16, 32, 32, 0x8000FF00);
    EXPECT_EQ(Pixels(), pixels);
    EXPECT_EQ(m_device->GetFrameStats().total.draws, 2u);

    // From a vertex buffer: quads one after another join, one further on does not.
    constexpr uint32_t QUADS = 4;
    const BufferId     buffer =
        m_device->CreateVertexBuffer(QUADS * 4 * sizeof(ScreenVertex), DevUsage::Dynamic);
    auto* const vertices = static_cast<ScreenVertex*>(
        m_device->LockBuffer(buffer, 0, QUADS * 4 * sizeof(ScreenVertex), 0));
    ASSERT_NE(vertices, nullptr);
    ScreenQuad(vertices, 8, 8, 24, 24, 0xFFFF0000);
    ScreenQuad(vertices + 4, 16, 16, 32, 32, 0x8000FF00);
    ScreenQuad(vertices + 8, 40, 8, 48, 16, 0xFF0000FF);
    ScreenQuad(vertices + 12, 40, 40, 48, 48, 0xFFFFFFFF);
    m_device->UnlockBuffer(buffer);
    Begin(0xFF000000);
    m_device->SetStreamSource(buffer, 0, sizeof(ScreenVertex));
    // The second argument is the first vertex. 0 and then 4 follow on, four vertices a quad, and
    // share a draw; 12 skips vertices 8 to 11 and starts another.
    m_device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    m_device->DrawPrimitive(PrimitiveType::TriangleStrip, 4, 2);
    m_device->DrawPrimitive(PrimitiveType::TriangleStrip, 12, 2);  // the third left out
    pixels = Pixels();
    EXPECT_EQ(m_device->GetFrameStats().total.draws, 2u);
    ExpectBox(pixels, both, 0x7F8000, "second over first, from the buffer");
    ExpectBox(pixels, {40, 40, 48, 48}, 0xFFFFFF, "the fourth");
    ExpectBox(pixels, {40, 8, 48, 16}, 0x000000, "the third, not drawn", 0);

    // Vertices written after the waiting quads' do not change them.
    Begin(0xFF000000);
    // Uses the stream set for the frame before. This quad is still waiting when the buffer is
    // locked again below.
    m_device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    // Offset and size are in bytes: vertices 4 to 7. NoOverwrite promises to leave vertices of
    // earlier draws alone, which holds as the waiting quad uses 0 to 3. The new quad still follows
    // on at vertex 4, so one draw is expected.
    auto* const more = static_cast<ScreenVertex*>(m_device->LockBuffer(
        buffer, 4 * sizeof(ScreenVertex), 4 * sizeof(ScreenVertex), DevLock::NoOverwrite));
    ASSERT_NE(more, nullptr);
    ScreenQuad(more, 40, 8, 48, 16, 0xFF0000FF);
    m_device->UnlockBuffer(buffer);
    m_device->DrawPrimitive(PrimitiveType::TriangleStrip, 4, 2);
    pixels = Pixels();
    EXPECT_EQ(m_device->GetFrameStats().total.draws, 1u);
    // The whole box is red now, as the half green quad that used to overlap it was overwritten.
    ExpectBox(pixels, red, 0xFF0000, "first quad");
    ExpectBox(pixels, {40, 8, 48, 16}, 0x0000FF, "the quad written while the first waited");
    m_device->ReleaseBuffer(buffer);
}
