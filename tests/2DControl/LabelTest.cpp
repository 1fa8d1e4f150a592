/*
 * Checks how a label breaks text with icons into lines, runs its marquee and blink effects, and
 * applies indent and font height; the last test covers the text formatters. One label per test is
 * laid out again at different widths, with widths counted as 6 pixels a byte, so expected lines
 * can be worked out by hand. Effects advance only when the clock has moved by a full step and the
 * label is ticked.
 */
#include <gtest/gtest.h>

#include <string>

#include "2DControl/CtlLabel.h"
#include "2DControl/FormatText.h"
#include "UITestSupport.h"
#include "platform/Gbk.h"

namespace {

using Ctl2D::CCtlLabel;

// Without a font manager every byte is 6 pixels wide.
class Labels : public ::testing::Test {
protected:
    // Creates the same label again rather than a new one, so a reference from an earlier call is
    // the same object and settings such as expression icons carry over.
    CCtlLabel& Make(int32_t width) {
        const DevRect rect{0, 0, width, 20};
        EXPECT_TRUE(m_label.Create(nullptr, &rect, nullptr));
        return m_label;
    }
    void Step() {
        m_clock.Frame(CCtlLabel::EFFECT_STEP_MS);
        m_label.Tick();
    }

    CHandClock m_clock;
    CCtlLabel  m_label;
};

TEST_F(Labels, ExpressionLinesTakeAtLeastOneItemAndWrapAtTheWidth) {
    // At 20 pixels three characters take 18 and a fourth would need 24. At 30, 一二 takes 24 and 三
    // would reach 36. Where even one item is too wide it still gets a line of its own, or the
    // layout would never move on.
    const struct {
        const char*              name;
        int32_t                  width;
        std::string              text;
        std::vector<std::string> lines;
        size_t                   icons;
    } cases[] = {
        {"fits", 200, "ab/GOcd", {"ab/GOcd"}, 1},
        {"characters wrap", 20, "abcdef", {"abc", "def"}, 0},
        {"an icon wider than the label", 10, "/GO/GO", {"/GO", "/GO"}, 2},
        {"a character wider than the label", 4, "ab", {"a", "b"}, 0},
        {"an icon moves to the next line", 40, "abc/GO", {"abc", "/GO"}, 1},
        {"double-byte characters stay whole", 30, Gbk("一二三"), {Gbk("一二"), Gbk("三")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCtlLabel& label = Make(c.width);
        label.SetExpressionIcons(true);
        label.SetText(c.text);
        EXPECT_EQ(label.GetLines(), c.lines);
        EXPECT_EQ(label.GetIcons().size(), c.icons);
    }
    // The icons know their line and where they stand in it.
    CCtlLabel& label = Make(40);
    // Expression icons are still on from the loop above.
    label.SetText("abc/GOd/GO");
    ASSERT_EQ(label.GetIcons().size(), 2u);
    EXPECT_EQ(label.GetIcons()[0].line, 1);
    EXPECT_EQ(label.GetIcons()[0].hit.start, 0);
    EXPECT_EQ(label.GetIcons()[1].line, 2) << "d and the second icon need 30 pixels more";
    // A second text starts afresh: no state is left from the first.
    label.SetText("/GO");
    EXPECT_EQ(label.GetLines(), std::vector<std::string>{"/GO"});
    EXPECT_EQ(label.GetIcons().front().line, 0);
}

TEST_F(Labels, AnExpressionLineClosesAt255BytesOnACharacterBoundary) {
    // Wide enough that only the byte limit can end a line: 300 letters split into 255 and 45.
    CCtlLabel& label = Make(1000000);
    label.SetExpressionIcons(true);
    label.SetText(std::string(300, 'a'));
    ASSERT_EQ(label.GetLines().size(), 2u);
    EXPECT_EQ(label.GetLines()[0].size(), 255u);
    // The single a makes the limit fall between characters: 1 + 127 * 2 = 255. The remaining 73
    // characters fill the second line.
    std::string mixed = "a";
    for (int i = 0; i < 200; ++i) {
        mixed += Gbk("字");
    }
    label.SetText(mixed);
    EXPECT_EQ(label.GetLines()[0].size(), 255u) << "a, then 127 whole characters";
    EXPECT_EQ(label.GetLines()[1].size(), mixed.size() - 255);
}

TEST_F(Labels, MarqueeRunsThroughThenBlankThenAgainWithoutHalfCharacters) {
    CCtlLabel& label = Make(24);  // a blank line of 4 spaces
    label.SetText("a" + Gbk("中") + "bc" + Gbk("文"));
    const std::string source = label.GetText();
    label.SetLayoutMode(CCtlLabel::EFFECT_MARQUEE);
    EXPECT_EQ(label.GetText(), "    ");
    // 249 ms must not move the text, and 1 ms more must: time adds up over ticks.
    m_clock.Frame(CCtlLabel::EFFECT_STEP_MS - 1);
    label.Tick();
    EXPECT_EQ(label.GetText(), "    ") << "a step every 250 ms, not sooner";
    m_clock.Frame(1);
    label.Tick();
    EXPECT_EQ(label.GetText(), "   a");
    std::string shownAll;  // every display, one after another
    // Bounded so that a marquee that never starts again fails the checks below instead of hanging.
    for (int step = 0; step < 40; ++step) {
        Step();
        const std::string& shown = label.GetText();
        ASSERT_EQ(shown.size(), 4u) << "step " << step;
        size_t pos = 0;
        // Walking by whole characters must end exactly at the display's size.
        while (pos < shown.size()) {
            pos = GbkNextPos(shown, pos);
        }
        ASSERT_EQ(pos, shown.size()) << "half a character at step " << step;
        // The separator keeps the end of one display and the start of the next from reading as one
        // character.
        shownAll += shown + "|";
        // A blank display at position 0 means the text has run through; the first steps are not
        // taken for that.
        if (step > 4 && shown == "    " && label.GetMarqueePos() == 0) {
            break;
        }
    }
    EXPECT_EQ(label.GetMarqueePos(), 0) << "the text runs again";
    for (const std::string& part : {std::string("a"), Gbk("中"), std::string("bc"), Gbk("文")}) {
        EXPECT_NE(shownAll.find(part), std::string::npos) << "every character passes whole";
    }
}

TEST_F(Labels, EffectsIndentAndFontMarks) {
    CCtlLabel& label = Make(100);
    label.SetLayoutMode(CCtlLabel::EFFECT_BLINK);
    std::vector<uint32_t> colours;
    for (int i = 0; i < 8; ++i) {
        Step();
        colours.push_back(label.GetTextColour());
    }
    // Only the alpha byte changes, in a cycle of four steps: FF, 80, 00, 80. Eight steps show it
    // twice.
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xFF000000u, 0x80000000u, 0u, 0x80000000u,
                                              0xFF000000u, 0x80000000u, 0u, 0x80000000u}));
    label.SetLayoutMode(CCtlLabel::EFFECT_NONE);
    label.SetIndent(2);
    label.SetText("abc");
    EXPECT_EQ(label.GetText(), "  abc");
    label.SetFontHeight(12);
    EXPECT_FALSE(label.IsFontDirty()) << "the same height";
    label.SetFontHeight(14);
    EXPECT_TRUE(label.IsFontDirty());
    // A new height only marks the font; the tick is what deals with it and clears the mark.
    label.Tick();
    EXPECT_FALSE(label.IsFontDirty());
    label.SetLayoutMode(CCtlLabel::EFFECT_MARQUEE);
    label.SetNumber(12);
    EXPECT_EQ(label.GetMarqueeSource(), "12");
}

// The texts the dialogs format come out whole however long, and a UTF-8 format is made GBK
// before it meets its arguments.
TEST(FormatText, TextsComeOutWholeAndTheGbkFormatTakesGbkArguments) {
    // 1500 characters, so a result cut to a buffer of, say, 1024 bytes would show.
    const std::string name(1500, 'n');
    EXPECT_EQ(FormatText("%s/%d", name.c_str(), 7), name + "/7");
    EXPECT_EQ(FormatText("%s", ""), "");
    EXPECT_EQ(FormatText("%02d:%02d", 5, 3), "05:03");
    const std::string player = Gbk("小明");
    // The player's name is GBK already and must not be converted again. The result has to equal
    // the whole sentence converted in one go.
    EXPECT_EQ(FormatGbkText("%s得到%d点", player.c_str(), 12), Gbk("小明得到12点"));
}

}  // namespace
