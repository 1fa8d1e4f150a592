/*
 * Checks where typing goes as edit boxes are focused, clicked and destroyed, and how a label shows
 * numbers. Focus lives in two globals, one for the sink that gets the keys and one for the text
 * engine that gets the typing, and the tests compare them with the box expected to hold them. The
 * globals outlast a test, and the focus test starts by requiring both to be null, so a test has to
 * end with them cleared.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "UITestSupport.h"
#include "platform/Gbk.h"

namespace {

TEST(EditFocusTest, FocusMovesToTheGivenEditBox) {
    EXPECT_EQ(g_pKeyboardFocusSink, nullptr);
    EXPECT_EQ(g_pFocusedTextEngine, nullptr);

    Ctl2D::CCtlEdit name;
    // On the heap so that it can be destroyed while name, the first box made, still lives.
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
    // Zero, a negative and both ends of the range. INT32_MIN has no positive counterpart in 32
    // bits, so its sign cannot be split off by negating the value.
    const Case cases[] = {
        {0, "0"}, {-5, "-5"}, {12, "12"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const Case& c : cases) {
        Ctl2D::CCtlLabel label;
        label.SetNumber(c.value);
        EXPECT_EQ(label.GetText(), c.text);
        // Outside marquee mode a number reaches the text only.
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

namespace {

class CEditLayer : public Ctl2D::CCtlStatic {};

TEST(EditBoxTest, ClicksMoveTheTypingAndTheEngineFollowsTheBox) {
    CFakeUIMgr      ui;
    CEditLayer      layer;
    Ctl2D::CCtlEdit shared;
    ui.sharedEdit = &shared;
    // Made with new because the layer takes it over and frees it in DeleteChildren.
    auto* const   edit = new Ctl2D::CCtlEdit;
    const DevRect rect{10, 10, 110, 30};
    edit->SetBold(true);
    edit->SetFontHeight(20);
    ASSERT_TRUE(edit->Create(nullptr, &rect, &layer));
    EXPECT_EQ(edit->GetFontHeight(), 12) << "a bold box draws in the 12-pixel bold font";
    EXPECT_EQ(g_pFocusedTextEngine, edit->GetTextEngine()) << "the box made last has the typing";

    int clicks = 0;
    edit->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
        [&](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { ++clicks; }));
    // (300, 300) is outside 10..110 by 10..30, so the click is neither consumed nor counted.
    EXPECT_FALSE(edit->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 300, 300)));
    EXPECT_EQ(g_pFocusedTextEngine, shared.GetTextEngine()) << "outside: the shared box, not nothing";
    EXPECT_TRUE(edit->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 20, 20)));
    EXPECT_EQ(g_pFocusedTextEngine, edit->GetTextEngine());
    EXPECT_EQ(g_pKeyboardFocusSink, &edit->GetSink());
    EXPECT_EQ(clicks, 1);

    edit->Enable(false);
    edit->Tick();
    EXPECT_FALSE(edit->GetTextEngine()->IsAccepting());
    edit->Enable(true);
    edit->Tick();
    EXPECT_TRUE(edit->GetTextEngine()->IsAccepting());

    edit->AddStyle(Ctl2D::CCtlEdit::STYLE_PASSWORD);
    edit->Create(nullptr, &rect, &layer);
    // The limit counts bytes: ab and 中 make 4 and 文 would make 6, so it is dropped whole. The mask
    // then has one star a byte, four for these three characters.
    edit->SetTextLimit(5);
    edit->GetTextEngine()->SetText(("ab" + Gbk("中文")).c_str());
    EXPECT_EQ(edit->GetTextEngine()->GetText(), "ab" + Gbk("中")) << "cut on a character";
    EXPECT_EQ(edit->GetTextEngine()->BuildDrawPlan(0).lines.at(0), "****") << "masked";
    // shared is still alive and can inherit the typing as the box goes, so both globals are
    // cleared by hand afterwards.
    layer.DeleteChildren();
    g_pKeyboardFocusSink = nullptr;
    g_pFocusedTextEngine = nullptr;
}

}  // namespace
