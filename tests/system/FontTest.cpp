/*
 * Checks text layout, the quads and vertices built for glyphs, the glyph cache and the font
 * handles, and finally the rendered pixels. The first fixture draws into a capture device, so
 * tests can compare the font's own quad list with what the device received. Expected widths are
 * summed from the font's character widths, so they hold whatever the metrics of the font found.
 * The second fixture renders off-screen with OpenGL and reads the back buffer, and it skips its
 * test if no context can be made. Both hand the device to the render system before they create the
 * default font.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "ArchiveFixture.h"
#include "CaptureDevice.h"
#include "platform/Gbk.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/VertexFormat.h"

namespace {

class Font : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<CCaptureDevice>();
        // Ownership moves to the render system on the next line; this plain pointer is valid only
        // as long as m_sys keeps the device.
        m_device    = device.get();
        m_sys.InitializeWithDevice(std::move(device));
        m_fonts.CreateDefaultFont();
        m_font = m_fonts.GetFontByHandle(0);
        ASSERT_NE(m_font, nullptr) << "no CJK font for SimSun";
    }

    // Adds up single character widths, with no wrapping or line ends. A two-byte character is
    // passed with its lead byte low and its trail byte high, so the bytes D6 D0 become 0xD0D6.
    int32_t W(const std::string& gbk) {
        int32_t width = 0;
        for (size_t i = 0; i < gbk.size(); i = GbkNextPos(gbk, i)) {
            const auto lead = static_cast<uint8_t>(gbk[i]);
            width += m_font->CharWidth(
                lead >= 0x80 ? static_cast<uint16_t>(lead | static_cast<uint8_t>(gbk[i + 1]) << 8)
                             : lead);
        }
        return width;
    }
    // Gives one width per line, so a single comparison checks both the number of lines and their
    // widths. A maxWidth of -1 sets no limit.
    std::vector<int32_t> Lines(const std::string& text, int32_t maxWidth, uint32_t flags = 0) {
        TextSize size;
        m_font->Layout(text.data(), static_cast<uint32_t>(text.size()), flags, &size, maxWidth);
        std::vector<int32_t> widths;
        for (uint32_t i = 0; i < m_font->GetLineCount(); ++i) {
            widths.push_back(m_font->GetLineWidth(i));
        }
        return widths;
    }

    CRenderSysD3D   m_sys;
    CCaptureDevice* m_device = nullptr;
    CFontMgr        m_fonts;
    CFontD3DWin*    m_font = nullptr;
};

TEST_F(Font, SimSunResolvesToAChineseFont) {
    EXPECT_GT(m_font->CharWidth(static_cast<uint16_t>(0xD0D6)), 0);  // 中 in GBK: D6 D0
    EXPECT_GT(m_font->GetCellHeight(), 10u);
    EXPECT_GE(m_font->GetGlyphCache().GetCapacity(), 100u);
}

TEST_F(Font, LayoutWrapsByWidthCountingGbkBytes) {
    const std::string& chinese = Gbk("中文测试");
    const std::string  mixed   = "ab " + Gbk("中文") + " cd";
    // A space at a wrap stays on the line it ends: the first line is expected to be as wide as
    // "hello " with its space, and the next one starts at the word.
    const struct {
        std::string          text;
        int32_t              maxWidth;
        std::vector<int32_t> lines;
    } cases[] = {
        // Two words a little too wide: the second word moves down whole.
        {"hello world", W("hello world") - 1, {W("hello "), W("world")}},
        {"hello world", W("hello world"), {W("hello world")}},
        // A Chinese text wraps between any two characters.
        {chinese, W(Gbk("中文测")) - 1, {W(Gbk("中文")), W(Gbk("测试"))}},
        // One word longer than the width breaks before the byte that does not fit.
        {"abcdefgh", W("abcde"), {W("abcde"), W("fgh")}},
        // Mixed: the Chinese characters are no word, "cd" is.
        {mixed, W("ab " + Gbk("中文") + " c"), {W("ab " + Gbk("中文") + " "), W("cd")}},
        // Line breaks; a final line end opens no line, two open one empty line.
        {"ab\ncd", -1, {W("ab"), W("cd")}},
        {"ab\r\ncd\r\n", -1, {W("ab"), W("cd")}},
        {"ab\n", -1, {W("ab")}},
        {"ab\n\n", -1, {W("ab"), 0}},
        // A tab has no width without the expand flag.
        {"a\tb", -1, {W("ab")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lines(c.text, c.maxWidth), c.lines) << GbkToUtf8(c.text) << " in " << c.maxWidth;
    }
    // The expanded tab adds eight full space widths even after the "a", not the distance to the
    // next tab stop.
    EXPECT_EQ(Lines("a\tb", -1, TEXT_EXPANDTABS), std::vector<int32_t>{W("ab") + 8 * W(" ")});
    // In single-line mode the line feed neither opens a line nor adds width.
    EXPECT_EQ(Lines("ab\ncd", 1000, TEXT_SINGLELINE), std::vector<int32_t>{W("abcd")});
    TextSize size;
    // The result counts the characters that get a glyph quad: a, b, the two Chinese ones, c and d
    // make 6, and the two spaces are left out.
    EXPECT_EQ(m_font->Layout(mixed.data(), static_cast<uint32_t>(mixed.size()), 0, &size, -1), 6);
    EXPECT_EQ(size.height, static_cast<int32_t>(m_font->GetCellHeight()));
}

TEST_F(Font, BadTextIsCutSafely) {
    CLogCapture log;
    // A lone lead byte at the end counts no width and draws nothing.
    const std::string lone = "ab" + std::string(1, '\xD6');
    EXPECT_EQ(Lines(lone, -1), std::vector<int32_t>{W("ab")});
    DevRect rect{0, 0, 200, 50};
    // With -1 the text runs to its terminator. That terminator follows the lone lead byte directly
    // and must not be taken for its trail byte.
    EXPECT_EQ(m_font->DrawText(lone.c_str(), -1, &rect, 0, 0xFFFFFFFF, TEXT_PLACE_SCREEN, 0, 0), 2);
    EXPECT_EQ(m_font->GetGlyphQuads().size(), 2u);
    // More lines than the width table: layout stops at the table's end.
    std::string many;
    for (int i = 0; i < 100; ++i) {
        many += "x\n";
    }
    EXPECT_EQ(Lines(many, -1).size(), FONT_MAX_LINES);
    // The same limit reached by wrapping: 300 letters at two a line would need 150 lines.
    EXPECT_EQ(Lines(std::string(300, 'w'), W("ww")).size(), FONT_MAX_LINES);
    m_device->BeginScene();
    DevRect big{0, 0, 1000, 5000};
    m_font->DrawText(many.c_str(), -1, &big, 0, 0xFFFFFFFF, TEXT_PLACE_SCREEN, 0, 0);
    // Each line that was kept holds a single x, so quads and lines are equal in number.
    EXPECT_EQ(m_font->GetGlyphQuads().size(), FONT_MAX_LINES);
    m_device->EndScene();
}

TEST_F(Font, MeasureOnlyGrowsTheRectangle) {
    // Starts with no height and one unit too narrow for the text, which forces a second line.
    DevRect rect{10, 20, 10 + W("hello world") - 1, 20};
    m_font->DrawText("hello world", -1, &rect, TEXT_CALCRECT, 0xFFFFFFFF, 2, 0, 0);
    // The width is the widest the line grew before it wrapped, never beyond the maximum.
    EXPECT_EQ(rect.right, 10 + W("hello worl"));
    EXPECT_EQ(rect.bottom, 20 + 2 * static_cast<int32_t>(m_font->GetCellHeight()));
    // Without a rectangle there is nothing to grow, and the call returns 0.
    EXPECT_EQ(m_font->DrawText("x", -1, nullptr, TEXT_CALCRECT, 0xFFFFFFFF, 2, 0, 0), 0);
}

TEST_F(Font, GlyphQuadsFollowTheLinesAndAlignment) {
    m_device->BeginScene();
    const auto cellH = static_cast<float>(m_font->GetCellHeight());
    // One unit too narrow again, so the text falls into "hello " and "world".
    DevRect    rect{100, 50, 100 + W("hello world") - 1, 150};
    m_font->DrawText("hello world", -1, &rect, TEXT_RIGHT | TEXT_BOTTOM, 0xFFFFFFFF,
                     TEXT_PLACE_SCREEN, 0, 0);
    const auto& quads = m_font->GetGlyphQuads();
    // The space makes no quad: quads 0 to 4 are "hello" and 5 to 9 are "world". The space still
    // counts for the alignment, so "hello" ends one space width short of the right edge.
    ASSERT_EQ(quads.size(), 10u);
    // Right-aligned lines, bottom-aligned block of two lines.
    EXPECT_FLOAT_EQ(quads[0].left, static_cast<float>(rect.right - W("hello ")));
    EXPECT_FLOAT_EQ(quads[5].left, static_cast<float>(rect.right - W("world")));
    EXPECT_FLOAT_EQ(quads[0].top, 150.0f - 2 * cellH);
    EXPECT_FLOAT_EQ(quads[5].top, 150.0f - cellH);
    EXPECT_FLOAT_EQ(quads[5].bottom - quads[5].top, cellH - 0.5f);
    // One draw of the main pass: six indices and four vertices per glyph, in the screen format.
    ASSERT_EQ(m_device->draws.size(), 1u);
    const CapturedDraw& draw = m_device->draws[0];
    EXPECT_EQ(draw.fvf, VertexFormatTable.rows[VtxFmtScreenColorTex].fvf);
    // The capture stores a vertex for each index, so ten glyphs give 60 and the shared corners
    // appear more than once.
    ASSERT_EQ(draw.VertexCount(), 60u);
    // Vertex 0 is the upper left corner of the first glyph.
    const auto v = draw.Vertex<VtxScreenColorTex>(0);
    EXPECT_FLOAT_EQ(v.x, quads[0].left);
    EXPECT_FLOAT_EQ(v.y, quads[0].top);
    EXPECT_FLOAT_EQ(v.rhw, 1.0f);
    EXPECT_EQ(draw.texture, m_font->GetGlyphTexture());
    // The magnification filter is point while drawing and linear again afterwards.
    EXPECT_EQ(m_device->GetSamplerState(0, SamplerState::MagFilter), DevFilter::Linear);
    m_device->EndScene();
}

TEST_F(Font, OutlineKindsDrawTheirPassesFirstInOneDraw) {
    m_device->BeginScene();
    // The pass count includes the text's own pass, so the three outline kinds put 1, 8 and 20
    // copies beneath it.
    const struct {
        int32_t outline;
        size_t  passes;
    } cases[] = {{TEXT_OUTLINE_NONE, 1},
                 {TEXT_OUTLINE_SHADOW, 2},
                 {TEXT_OUTLINE_ONE, 9},
                 {TEXT_OUTLINE_TWO, 21}};
    for (const auto& c : cases) {
        // Emptied each round, so that draws[0] belongs to the outline kind being checked.
        m_device->draws.clear();
        DevRect rect{0, 0, 300, 40};
        m_font->DrawText("Ab", -1, &rect, 0, 0xFF00FF00, TEXT_PLACE_WORLD, 0xFFFF0000, c.outline);
        ASSERT_EQ(m_device->draws.size(), 1u) << c.outline;
        // The capture follows the indices: six vertices a quad.
        const size_t perPass = m_font->GetGlyphQuads().size() * 6;
        ASSERT_EQ(m_device->draws[0].VertexCount(), perPass * c.passes);
        // The passes in their order: the outline's, then the text's own.
        for (size_t p = 0; p < c.passes; ++p) {
            // Looks at the first vertex of pass p. "Ab" has two quads, so a pass takes 12 vertices
            // and pass 1 starts at vertex 12. Only the last pass may carry the text colour.
            const auto v = m_device->draws[0].Vertex<VtxPosColorTex>(p * perPass);
            EXPECT_EQ(v.color, p + 1 == c.passes ? 0xFF00FF00u : 0xFFFF0000u);
        }
        if (c.outline == TEXT_OUTLINE_SHADOW) {
            const auto shadow = m_device->draws[0].Vertex<VtxPosColorTex>(0);
            // The shadow case has two passes, so this is the same corner of the same glyph as
            // above, one pass later.
            const auto main   = m_device->draws[0].Vertex<VtxPosColorTex>(perPass);
            EXPECT_FLOAT_EQ(shadow.x - main.x, 1.0f);
            EXPECT_FLOAT_EQ(shadow.y - main.y, 1.0f);
        }
    }
    // An alpha of 0 draws nothing, outline or not.
    m_device->draws.clear();
    DevRect rect{0, 0, 300, 40};
    // Alpha is the top byte of the colour. The text's is 0 here, and the opaque outline colour
    // does not make up for it.
    EXPECT_EQ(m_font->DrawText("Ab", -1, &rect, 0, 0x00FFFFFF, 0, 0xFFFF0000, 3), 0);
    EXPECT_TRUE(m_device->draws.empty());
    // Mirrored world placement flips the glyph rows.
    m_font->DrawText("A", -1, &rect, 0, 0xFFFFFFFF, TEXT_PLACE_WORLD_MIRRORED, 0, 0);
    // Vertex 0 now carries the quad's bottom, where the screen placement gives its top.
    const auto top = m_device->draws.back().Vertex<VtxPosColorTex>(0);
    EXPECT_FLOAT_EQ(top.y, m_font->GetGlyphQuads()[0].bottom);
    m_device->EndScene();
}

TEST_F(Font, GlyphCacheReusesTheLeastRecentlyUsedCell) {
    // Three cells fill in the order 0, 1, 2. The hit on 'a' leaves 'b' as the oldest, so 'd' takes
    // over cell 1, and the order, newest first, is d, a, c. The last lookup of 'b' misses because
    // its cell is gone.
    CGlyphCache cache;
    cache.Reset(3);
    bool hit = true;
    EXPECT_EQ(cache.Lookup('a', &hit), 0);
    EXPECT_FALSE(hit);
    EXPECT_EQ(cache.Lookup('b', &hit), 1);
    EXPECT_EQ(cache.Lookup('c', &hit), 2);
    EXPECT_EQ(cache.Lookup('a', &hit), 0);
    EXPECT_TRUE(hit);
    EXPECT_EQ(cache.Lookup('d', &hit), 1);  // b was the least recently used
    EXPECT_FALSE(hit);
    EXPECT_EQ(cache.GetOrder(), (std::vector<uint16_t>{'d', 'a', 'c'}));
    cache.Lookup('b', &hit);
    EXPECT_FALSE(hit);

    // A string with more distinct characters than cells reuses cells within itself.
    std::string text;
    // Each lead byte gives 94 characters of two bytes, and the loop ends with at least ten
    // characters more than there are cells. With 100 cells, 220 bytes are needed, so two lead
    // bytes give 376.
    for (uint32_t lead = 0xB0; text.size() < (m_font->GetGlyphCache().GetCapacity() + 10) * 2;
         ++lead) {
        for (uint32_t trail = 0xA1; trail <= 0xFE; ++trail) {
            text += static_cast<char>(lead);
            text += static_cast<char>(trail);
        }
    }
    m_device->BeginScene();
    DevRect rect{0, 0, 100000, 100};
    m_font->DrawText(text.c_str(), -1, &rect, TEXT_SINGLELINE, 0xFFFFFFFF, 2, 0, 0);
    EXPECT_EQ(m_font->GetGlyphCache().GetOrder().size(), m_font->GetGlyphCache().GetCapacity());
    // A cell is recognised by its upper left texture coordinates. As many distinct pairs as the
    // capacity means that the string went through all the cells and its surplus characters shared
    // them.
    std::set<std::pair<float, float>> cells;
    for (const GlyphQuad& q : m_font->GetGlyphQuads()) {
        cells.insert({q.tu0, q.tv0});
    }
    EXPECT_EQ(cells.size(), m_font->GetGlyphCache().GetCapacity());
    m_device->EndScene();
}

TEST_F(Font, ManagerSharesFontsByKeyAndHandsOutGenerations) {
    // An italic value of 0 adds nothing to the key, while both 1 and -1 add "_I".
    EXPECT_EQ(CFontMgr::MakeKey("SimSun", 0, 12, 400, 0), "SimSun_0_12_400");
    EXPECT_EQ(CFontMgr::MakeKey("SimSun", 0, 12, 400, 1), "SimSun_0_12_400_I");
    EXPECT_EQ(CFontMgr::MakeKey("", INT32_MIN, INT32_MAX, -7, -1), "_-2147483648_2147483647_-7_I");
    const uint32_t plain  = m_fonts.GetFont("SimSun", 0, 12, 400, 0);
    const uint32_t italic = m_fonts.GetFont("SimSun", 0, 12, 400, 1);
    // The default font has this same key, so asking for it returns the existing handle and makes
    // no second font.
    EXPECT_EQ(plain, m_fonts.GetDefaultFont());
    EXPECT_NE(italic, plain);
    EXPECT_NE(m_fonts.GetFontByHandle(italic), m_fonts.GetFontByHandle(plain));
    EXPECT_EQ(m_fonts.GetFont("SimSun", 0, 12, 400, 1), italic);

    m_device->BeginScene();
    DevRect rect{0, 0, 100, 20};
    EXPECT_EQ(m_fonts.DrawText(0, "ok", -1, &rect, 0, 0xFFFFFFFF, 0, 0), 2);
    EXPECT_EQ(m_device->draws.back().fvf, VertexFormatTable.rows[VtxFmtScreenColorTex].fvf);
    // From here on the old handles are dead: the italic one draws nothing, and the same key gets a
    // different handle, so an old handle cannot reach the new font by chance.
    m_fonts.ReleaseFonts();
    EXPECT_EQ(m_fonts.DrawText(italic, "ok", -1, &rect, 0, 0xFFFFFFFF, 0, 0), 0);  // stale
    const uint32_t again = m_fonts.GetFont("SimSun", 0, 12, 400, 1);
    EXPECT_NE(again, italic);
    EXPECT_EQ(m_fonts.GetFontByHandle(italic), nullptr);
    m_device->EndScene();
}

// --- reference images on the software rasterizer ----------------------------------------------

class FontImage : public ::testing::Test {
protected:
    static constexpr uint32_t W = 96, H = 32;

    void SetUp() override {
        std::string error;
        m_context = CreateHeadlessGLContext(&error);
        if (!m_context) {
            // Skipping returns from SetUp at once and the test body does not run, but TearDown
            // still does.
            GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
        }
        auto device = CRenderDeviceGL::Create(*m_context, W, H, &error);
        ASSERT_NE(device, nullptr) << error;
        m_sys = std::make_unique<CRenderSysD3D>();
        m_sys->InitializeWithDevice(std::move(device));
        m_fonts = std::make_unique<CFontMgr>();
        m_fonts->CreateDefaultFont();
        ASSERT_NE(m_fonts->GetFontByHandle(0), nullptr);
    }
    // The order counts: the fonts go first, then the render system with its device, and last the
    // context that device was created on. After a skipped SetUp the pointers are still null, which
    // reset() allows.
    void TearDown() override {
        m_fonts.reset();
        m_sys.reset();
        m_context.reset();
    }

    // Draws the text white with a red outline on black; returns the pixels (BGRA).
    std::vector<uint8_t> Draw(int32_t outline) {
        // Each call draws the same text at the same place in a scene of its own, so images with
        // different outlines can be compared pixel by pixel.
        CRenderDevice& d = *m_sys->GetDevice();
        m_sys->BeginScene();
        d.SetRenderState(RenderState::Lighting, 0);
        d.SetRenderState(RenderState::ZEnable, 0);
        d.SetRenderState(RenderState::CullMode, DevCull::None);
        // Blending by source alpha mixes partly covered glyph edges with what lies beneath them,
        // so edge pixels take values in between.
        m_sys->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        DevRect           rect{8, 8, 90, 30};
        const std::string text = "Ab" + Gbk("中");
        m_fonts->DrawText(0, text.c_str(), -1, &rect, TEXT_SINGLELINE, 0xFFFFFFFF, 0xFFFF0000,
                          outline);
        m_sys->EndScene();
        std::vector<uint8_t> pixels;
        uint32_t             w = 0, h = 0;
        EXPECT_EQ(d.ReadPixels(SURFACE_BACKBUFFER, &pixels, &w, &h), DevResult::Ok);
        return pixels;
    }

    std::unique_ptr<IGLContext>    m_context;
    std::unique_ptr<CRenderSysD3D> m_sys;
    std::unique_ptr<CFontMgr>      m_fonts;
};

// A pixel of the glyph (white) or of the outline (red).
bool IsWhite(const std::vector<uint8_t>& p, size_t i) {
    // Bytes 0 and 1 are blue and green. The red outline has neither, so both being high means that
    // the text colour prevails.
    return p[i * 4 + 0] > 100 && p[i * 4 + 1] > 100;
}
// Red must be high and green low. A mixed edge pixel with green from 60 to 100 counts as neither
// red nor white.
bool IsRed(const std::vector<uint8_t>& p, size_t i) {
    return p[i * 4 + 2] > 100 && p[i * 4 + 1] < 60;
}

TEST_F(FontImage, OutlinesSurroundTheGlyphsWithinTheirReach) {
    const std::vector<uint8_t> plain = Draw(TEXT_OUTLINE_NONE);
    std::vector<bool>          glyph(W * H);
    size_t                     glyphPixels = 0;
    for (size_t i = 0; i < W * H; ++i) {
        // This limit is lower than the one in IsWhite, because the outline also spreads from faint
        // edge pixels, and those must count as glyph.
        glyph[i] = plain[i * 4 + 0] > 40;  // any coverage of the glyph
        glyphPixels += IsWhite(plain, i);
        EXPECT_FALSE(IsRed(plain, i));
    }
    ASSERT_GT(glyphPixels, 20u);
    // Searches the square of the given reach around pixel i for a glyph pixel. A shadow lies one
    // pixel to the right and below its glyph, so for it only the pixel itself and its upper left
    // neighbour count: red at (11, 6) needs a glyph at (10, 5) or at (11, 6).
    const auto nearGlyph = [&](size_t i, int reach, bool shadowOnly) {
        const int x = static_cast<int>(i % W), y = static_cast<int>(i / W);
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                if (shadowOnly && !((dx == -1 && dy == -1) || (dx == 0 && dy == 0))) {
                    continue;
                }
                const int sx = x + dx, sy = y + dy;
                // Neighbours outside the image are passed over before the index is formed;
                // otherwise x = -1 would name the last pixel of the row above.
                if (sx >= 0 && sy >= 0 && sx < static_cast<int>(W) && sy < static_cast<int>(H) &&
                    glyph[static_cast<size_t>(sy) * W + static_cast<size_t>(sx)]) {
                    return true;
                }
            }
        }
        return false;
    };
    const struct {
        int32_t outline;
        int     reach;
    } cases[] = {{TEXT_OUTLINE_SHADOW, 1}, {TEXT_OUTLINE_ONE, 1}, {TEXT_OUTLINE_TWO, 2}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> image = Draw(c.outline);
        size_t                     red = 0, white = 0;
        for (size_t i = 0; i < W * H; ++i) {
            if (IsRed(image, i)) {
                ++red;
                EXPECT_TRUE(nearGlyph(i, c.reach, c.outline == TEXT_OUTLINE_SHADOW))
                    << "outline " << c.outline << " at " << i % W << "," << i / W;
            }
            white += IsWhite(image, i);
        }
        // Without this the loop above would also pass on an image with no outline at all.
        EXPECT_GT(red, 10u) << c.outline;
        EXPECT_GT(white, glyphPixels / 2) << c.outline;  // the text itself stays on top
    }
}

}  // namespace
