#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"

namespace {

TEST(EditFocusTest, FocusMovesToTheGivenEditBox) {
    EXPECT_EQ(g_pKeyboardFocusSink, nullptr);
    EXPECT_EQ(g_pFocusedTextEngine, nullptr);

    Ctl2D::CCtlEdit name;
    auto            chat = std::make_unique<Ctl2D::CCtlEdit>();
    SetEditFocus(name);
    EXPECT_EQ(g_pKeyboardFocusSink, &name.GetSink());
    EXPECT_EQ(g_pFocusedTextEngine, name.GetTextEngine());
    EXPECT_EQ(&g_pFocusedTextEngine->GetOwner(), &name);

    SetEditFocus(*chat);
    EXPECT_EQ(g_pKeyboardFocusSink, &chat->GetSink());
    EXPECT_EQ(g_pFocusedTextEngine, chat->GetTextEngine());

    // A box that goes away takes the keys with it and hands the typing to the first box
    // instead of leaving either dangling.
    chat.reset();
    EXPECT_EQ(g_pKeyboardFocusSink, nullptr);
    EXPECT_EQ(g_pFocusedTextEngine, name.GetTextEngine());

    SetEditFocus(name);
    EXPECT_EQ(g_pFocusedTextEngine, name.GetTextEngine());
}

TEST(LabelNumberTest, NumbersAreSetAsDecimalText) {
    struct Case {
        int32_t     value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"}, {-5, "-5"}, {12, "12"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const Case& c : cases) {
        Ctl2D::CCtlLabel label;
        label.SetNumber(c.value);
        EXPECT_EQ(label.GetText(), c.text);
        EXPECT_TRUE(label.GetMarqueeSource().empty());
    }
}

TEST(LabelNumberTest, MarqueeRestartsWithTheNumber) {
    Ctl2D::CCtlLabel label;
    label.SetLayoutMode(Ctl2D::CCtlLabel::EFFECT_MARQUEE);
    label.SetNumber(12);
    EXPECT_EQ(label.GetMarqueeSource(), "12");
    EXPECT_EQ(label.GetMarqueePos(), 0);
    EXPECT_EQ(label.GetLayoutMode(), Ctl2D::CCtlLabel::EFFECT_MARQUEE);
}

}  // namespace
