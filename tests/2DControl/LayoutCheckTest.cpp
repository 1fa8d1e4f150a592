// The layout check on small screens built by hand: which overlaps it reports and which it lets
// pass (a control on its panel, what is hidden, faded, clear or under an opaque page), texts
// that do not fit, and a text under a picture that code draws over the screen.

#include "LayoutCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "CaptureDevice.h"
#include "UITestSupport.h"
#include "platform/Gbk.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

// Each test turns a table of small hand-made screens into live controls, runs LayoutCheck on the
// tree and compares the problems it returns with what the row expects. Build empties the shared
// root control, makes the pieces in list order, gives them flat textures and runs one update; the
// check then starts from m_screen. m_made keeps the pieces' pointers so that a case can name
// parents and tags by index, and those pointers hold only until the next Build. Problems are
// matched by a part of their wording, so the tests rest on those phrases too.
enum class PieceFill { None, Solid, Clear };

// A control as a layout lists it: the first listed is drawn on top of the later ones.
struct CheckPiece {
    DevRect     rect;
    PieceFill   fill   = PieceFill::None;
    const char* text   = nullptr;  // UTF-8; a label when set
    // Build looks this up in the list it is still filling, so a parent has to come earlier in the
    // case; the index of this piece or a later one would read past the end.
    int         parent = -1;       // the index of an earlier piece; -1: the screen
    bool        shown  = true;
    float       alpha  = 1.0f;
    // Build takes right == 0 as not given, so a picture of no width cannot be asked for here. A 40
    // x 20 piece with {0, 0, 80, 20} draws twice as wide as its rectangle.
    DevRect     picture{0, 0, 0, 0};  // the picture's size when it differs from the rectangle
};

// With a null overlap the case expects an empty result and the last field is not looked at; with
// both set, exactly two problems must come back, in either order.
struct CheckCase {
    const char*                       what;
    std::vector<CheckPiece>           pieces;
    const char*                       overlap;  // in the one problem reported; null: none
    std::vector<LayoutCheck::Overlay> overlays = {};
    std::vector<int>                  tags     = {};  // pieces that ride over figures
    const char*                       also     = nullptr;  // a second problem reported
};

class LayoutCheckTest : public ::testing::Test {
protected:
    // The renderer gets its device first, then the texture manager is made on that renderer, and
    // the default font comes before any label. The screen has no parent: it is the root under
    // which Build hangs its pieces.
    LayoutCheckTest() {
        m_render.InitializeWithDevice(std::make_unique<CCaptureDevice>());
        m_textures = std::make_unique<CTextureMgr>(&m_render);
        m_fonts.CreateDefaultFont();
        const DevRect screen{0, 0, 800, 600};
        m_screen.Create(nullptr, &screen, nullptr);
    }
    // The children go while the fonts are still up; the textures outlast them too, since members
    // are destroyed only after this body has run.
    ~LayoutCheckTest() override {
        m_screen.DeleteChildren();
        m_fonts.Shutdown();
    }

    // An 800 x 600 texture with every texel at `alpha`.
    uint32_t Texture(uint8_t alpha) {
        const uint32_t handle = m_textures->CreateBlank(alpha == 0 ? "clear" : "solid", 800, 600, 0,
                                                        TexFormat::A8R8G8B8);
        CRenderDevice* const device  = m_render.GetDevice();
        const TextureId      texture = m_textures->GetD3DTexture(handle);
        const LockedRect     locked  = device->LockTexture(texture, 0, 0);
        for (uint32_t y = 0; y < 600; ++y) {
            for (uint32_t x = 0; x < 800; ++x) {
                // Rows are stepped by the pitch the lock returns, since a device may pad them
                // beyond 800 * 4 bytes: texel (2, 1) lies at pitch + 8.
                uint8_t* const texel =
                    static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4;
                // In memory an A8R8G8B8 texel runs blue, green, red, alpha, so the fourth byte
                // carries the alpha and the first three make a mid grey.
                texel[0] = texel[1] = texel[2] = 0x80;
                texel[3]                       = alpha;
            }
        }
        device->UnlockTexture(texture, 0);
        return handle;
    }

    // The pieces made under the screen, in their order, and shown as a frame shows them.
    void Build(const std::vector<CheckPiece>& pieces) {
        // Deleting the old children leaves the pointers in m_made dangling, so the list is cleared
        // next, before anything reads it.
        m_screen.DeleteChildren();
        std::vector<Ctl2D::CCtlStatic*>& made = m_made;
        made.clear();
        for (const CheckPiece& piece : pieces) {
            Ctl2D::CCtlWindow* const parent =
                piece.parent < 0 ? static_cast<Ctl2D::CCtlWindow*>(&m_screen) : made[piece.parent];
            Ctl2D::CCtlStatic* control = nullptr;
            if (piece.text != nullptr) {
                auto* const label = new Ctl2D::CCtlLabel;  // the parent owns it
                label->Create(nullptr, &piece.rect, parent);
                label->SetText(Gbk(piece.text));
                control = label;
            } else {
                control = new Ctl2D::CCtlStatic;
                control->Create(nullptr, &piece.rect, parent);
            }
            if (piece.fill != PieceFill::None) {
                // Without a size of its own the picture gets the piece's width and height, moved
                // to the origin: CHECK_LINE {10, 10, 110, 30} gives {0, 0, 100, 20}.
                const DevRect picture = piece.picture.right != 0
                                            ? piece.picture
                                            : DevRect{0, 0, piece.rect.right - piece.rect.left,
                                                      piece.rect.bottom - piece.rect.top};
                control->SetPicture(Texture(piece.fill == PieceFill::Solid ? 0xFF : 0), &picture,
                                    true);
            }
            control->Show(piece.shown);
            control->m_a = piece.alpha;
            made.push_back(control);
        }
        m_clock.Frame(20);
        m_screen.Update();
    }

    CHandClock                   m_clock;
    // Members are destroyed from the last to the first, so the texture manager goes before the
    // renderer whose address it was given, and the screen goes before both.
    CRenderSysD3D                m_render;
    std::unique_ptr<CTextureMgr> m_textures;
    CFontMgr                     m_fonts;
    Ctl2D::CCtlStatic            m_screen;
    std::vector<Ctl2D::CCtlStatic*> m_made;  // the pieces of the last Build, in its order
};

// CHECK_LINE lies wholly inside CHECK_PANEL (10..110 within 0..200, 10..30 within 0..100), so a
// case that uses both at full picture size tests order, parents and visibility rather than
// position.
constexpr DevRect CHECK_PANEL{0, 0, 200, 100};
constexpr DevRect CHECK_LINE{10, 10, 110, 30};

// Pieces are listed top first, so one pair passes or fails by its order: a label listed before its
// panel is text on a background, while a panel listed before a label of its window hides the text.
// An opaque 800 x 600 page lets whatever lies under it pass. Two tags may meet each other, but the
// parts within one tag are still held against each other.
TEST_F(LayoutCheckTest, OnlyAControlOnItsPanelMayShareItsPixels) {
    // The crossing panels share 100..200 by 50..100, and each has ground outside the other. The
    // child at 190..230 passes its panel's edge at 200 and also meets the panel that starts at
    // 220, hence two problems. The picture 80 wide at x 150 ends at 230, past 200, though its
    // rectangle ends at 190. The banner spans y 20..58, so it meets a control at 10..30 and clears
    // one at 60..80.
    const CheckCase CASES[] = {
        {"a label on a panel drawn before it",
         {{CHECK_LINE, PieceFill::None, "名字"}, {CHECK_PANEL, PieceFill::Solid}},
         nullptr},
        {"a panel drawn over a label of its window",
         {{{0, 0, 800, 600}},
          {CHECK_PANEL, PieceFill::Solid, nullptr, 0},
          {CHECK_LINE, PieceFill::None, "名字", 0}},
         "the second covers the first's text"},
        {"a page drawn over another window",
         {{{0, 0, 800, 600}, PieceFill::Solid},
          {CHECK_PANEL, PieceFill::Solid},
          {CHECK_LINE, PieceFill::None, "名字", 1}},
         nullptr},
        {"two labels in one place",
         {{CHECK_LINE, PieceFill::None, "甲"}, {CHECK_LINE, PieceFill::None, "乙"}},
         "their texts overlap"},
        {"two panels that cross",
         {{CHECK_PANEL, PieceFill::Solid}, {{100, 50, 300, 150}, PieceFill::Solid}},
         "neither lies inside the other"},
        {"a small panel drawn under a large one of its window",
         {{{0, 0, 800, 600}},
          {CHECK_PANEL, PieceFill::Solid, nullptr, 0},
          {{20, 20, 60, 60}, PieceFill::Solid, nullptr, 0}},
         "the second is drawn over the first"},
        {"a label's text that crosses a panel's edge",
         {{{150, 40, 260, 60}, PieceFill::None, "名字名字名字"}, {CHECK_PANEL, PieceFill::Solid}},
         "the second's text crosses the first's edge"},
        {"a hidden label in the place of another",
         {{CHECK_LINE, PieceFill::None, "甲"}, {CHECK_LINE, PieceFill::None, "乙", -1, false}},
         nullptr},
        {"a faded panel over a label",
         {{CHECK_PANEL, PieceFill::Solid, nullptr, -1, true, 0.0f},
          {CHECK_LINE, PieceFill::None, "名字"}},
         nullptr},
        {"a clear surface over the screen",
         {{{0, 0, 800, 600}, PieceFill::Clear},
          {CHECK_LINE, PieceFill::None, "名字"},
          {CHECK_PANEL, PieceFill::Solid}},
         nullptr},
        {"a child that hangs out of its panel over another panel",
         {{CHECK_PANEL, PieceFill::Solid},
          {{190, 10, 230, 30}, PieceFill::Solid, nullptr, 0},
          {{220, 0, 400, 100}, PieceFill::Solid}},
         "neither lies inside the other",
         {},
         {},
         "runs off the picture of its panel"},
        {"a child whose picture runs off its panel's",
         {{CHECK_PANEL, PieceFill::Solid},
          {{150, 10, 190, 30}, PieceFill::Solid, nullptr, 0, true, 1.0f, {0, 0, 80, 20}}},
         "runs off the picture of its panel"},
        {"a child beside its panel",
         {{CHECK_PANEL, PieceFill::Solid}, {{220, 10, 260, 30}, PieceFill::Solid, nullptr, 0}},
         nullptr},
        {"a caption off its own picture",
         {{{0, 0, 100, 30}, PieceFill::Solid, "确定确定", -1, true, 1.0f, {0, 0, 20, 30}}},
         "off its own picture"},
        {"a text under the broadcast banner",
         {{CHECK_LINE, PieceFill::None, "名字"}},
         "covers the text of",
         {{"the banner", {0, 20, 336, 58}}}},
        {"a text clear of the broadcast banner",
         {{{10, 60, 110, 80}, PieceFill::None, "名字"}},
         nullptr,
         {{"the banner", {0, 20, 336, 58}}}},
        {"two figures' tags that meet",
         {{{0, 0, 100, 50}},
          {CHECK_LINE, PieceFill::None, "甲", 0},
          {{0, 0, 100, 50}},
          {CHECK_LINE, PieceFill::None, "乙", 2}},
         nullptr,
         {},
         {0, 2}},
        {"two parts of one tag in one place",
         {{{0, 0, 100, 50}},
          {CHECK_LINE, PieceFill::None, "甲", 0},
          {CHECK_LINE, PieceFill::None, "乙", 0}},
         "their texts overlap",
         {},
         {0}},
        {"a tag going under a panel of the screen",
         {{CHECK_PANEL, PieceFill::Solid, nullptr, -1, true, 1.0f, {0, 0, 50, 100}},
          {{0, 0, 100, 50}},
          {CHECK_LINE, PieceFill::None, "名字名字", 1}},
         nullptr,
         {},
         {1}},
        {"a tag drawn over a text of the screen",
         {{{0, 0, 100, 50}},
          {CHECK_LINE, PieceFill::None, "名字", 0},
          {CHECK_LINE, PieceFill::None, "甲"}},
         "their texts overlap",
         {},
         {0}},
        {"a tag's lines closer than the font's line height",
         {{{0, 0, 100, 50}},
          {{0, 0, 100, 50}, PieceFill::None, "名字", 0},
          {{0, 15, 100, 65}, PieceFill::None, "LV: 12", 0}},
         nullptr,
         {},
         {0}},
        {"a tag's title on its own marker",
         {{{0, 0, 100, 50}},
          {{0, 0, 100, 50}, PieceFill::None, "称号", 0},
          {{40, 0, 60, 20}, PieceFill::Solid, nullptr, 0}},
         nullptr,
         {},
         {0}},
        {"a tag's part drawn over its text",
         {{{0, 0, 100, 50}},
          {{40, 20, 60, 30}, PieceFill::Solid, nullptr, 0},
          {{0, 0, 100, 50}, PieceFill::None, "名字", 0}},
         "the second covers the first's text",
         {},
         {0}},
        {"a tag under the broadcast banner",
         {{{0, 0, 100, 50}}, {CHECK_LINE, PieceFill::None, "名字", 0}},
         nullptr,
         {{"the banner", {0, 0, 336, 58}}},
         {0}},
    };
    for (const CheckCase& c : CASES) {
        SCOPED_TRACE(c.what);
        Build(c.pieces);
        std::vector<const Ctl2D::CCtlWindow*> tags;
        for (const int piece : c.tags) {
            tags.push_back(m_made[static_cast<size_t>(piece)]);
        }
        const std::vector<std::string> problems =
            LayoutCheck::FindOverlaps(m_screen, "screen", c.overlays, tags);
        if (c.overlap == nullptr) {
            // The message after << is evaluated only when the expectation fails, so front() is not
            // reached on an empty list.
            EXPECT_TRUE(problems.empty()) << problems.front();
            continue;
        }
        // The exact count makes an extra problem fail the case as well as a wrong one. A wrong
        // count ends the whole test here, which keeps the front() below from running on an empty
        // list.
        ASSERT_EQ(problems.size(), c.also != nullptr ? 2u : 1u)
            << (problems.empty() ? "none" : problems.back());
        // The order in which the check returns its problems is left open: each expected part may
        // be in any of them, and a null second part is skipped.
        for (const char* const expected : {c.overlap, c.also}) {
            if (expected != nullptr) {
                EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const auto& p) {
                    return p.find(expected) != std::string::npos;
                })) << problems.front();
            }
        }
    }
}

// A gauge stacks bars in one place, such as a life bar over the trail of the life lost: their
// percentages would overlap, unless each bar's fixed text is blank.
TEST_F(LayoutCheckTest, StackedBarsOverlapOnlyByTheirPercentages) {
    const struct {
        const char* what;
        const char* fixedText;  // null: the percentage
        bool        overlap;
    } CASES[] = {
        {"bars showing their percentages", nullptr, true},
        {"bars with a blank fixed text", " ", false},
        {"bars with a fixed text", "HP", true},
    };
    constexpr DevRect BAR{10, 10, 210, 26};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.what);
        m_screen.DeleteChildren();
        // Both bars get the same rectangle and stand at 1000 of 1000, so whatever text they show
        // is the same and falls in the same place.
        for (int i = 0; i < 2; ++i) {
            auto* const bar = new Ctl2D::CCtlProgressBar;  // the screen owns it
            ASSERT_TRUE(bar->Create(nullptr, nullptr, &BAR, &m_screen));
            bar->SetRange(0, 1000);
            bar->SetPos(1000);
            if (c.fixedText != nullptr) {
                bar->SetStaticText(c.fixedText);
            }
        }
        m_clock.Frame(20);
        m_screen.Update();
        const std::vector<std::string> problems = LayoutCheck::FindOverlaps(m_screen, "screen");
        EXPECT_EQ(!problems.empty(), c.overlap) << (problems.empty() ? "" : problems.front());
    }
}

// Each case is one control alone, so only the text against its own rectangle is in question. The
// last two cases use the same hidden piece: Shown::Only passes over it, Shown::All takes it in and
// reports it.
TEST_F(LayoutCheckTest, ATextFitsWhenTheFontLaysItOutInsideItsControl) {
    struct FitCheckCase {
        const char*        what;
        CheckPiece         piece;
        LayoutCheck::Shown which;
        bool               fits;
    };
    // CHECK_LINE offers 100 x 20 pixels to two characters, which fit. The failing labels are short
    // in one direction each: 30 pixels of width for seven characters, or 6 pixels of height for a
    // line of the default font.
    const FitCheckCase CASES[] = {
        {"a short text", {CHECK_LINE, PieceFill::None, "名字"}, LayoutCheck::Shown::Only, true},
        {"a text wider than its label",
         {{10, 10, 40, 30}, PieceFill::None, "很长的一段文字"},
         LayoutCheck::Shown::Only,
         false},
        {"a text taller than its label",
         {{10, 10, 110, 16}, PieceFill::None, "名字"},
         LayoutCheck::Shown::Only,
         false},
        {"a hidden text, shown ones only",
         {{10, 10, 40, 30}, PieceFill::None, "很长的一段文字", -1, false},
         LayoutCheck::Shown::Only,
         true},
        {"a hidden text, all of them",
         {{10, 10, 40, 30}, PieceFill::None, "很长的一段文字", -1, false},
         LayoutCheck::Shown::All,
         false},
    };
    for (const FitCheckCase& c : CASES) {
        SCOPED_TRACE(c.what);
        Build({c.piece});
        const std::vector<std::string> problems =
            LayoutCheck::FindTextsThatDoNotFit(m_screen, "screen", c.which);
        EXPECT_EQ(problems.empty(), c.fits) << (problems.empty() ? "" : problems.front());
    }
}

}  // namespace
