/*
 * Each LayoutReader test writes layout text to files under a temporary pack folder, has the XML
 * reader build controls from it into a screen, and then looks at the control tree and at the name
 * maps of a small UI manager. Controls enter those maps while a layout is read and leave them when
 * they are deleted, so tests that load more than once delete the screen's children between loads.
 * The last two tests need no layout: one checks the length limit of formatted texts, the other
 * that the picture folder is kept per thread.
 */
#include "2DControl/XMLInterfacePharse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "2DControl/CtlBeatupNote.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTip.h"
#include "2DControl/UIPicFolder.h"
#include "ArchiveFixture.h"
#include "TestSupport.h"
#include "LayoutFixture.h"
#include "UITestSupport.h"
#include "platform/Gbk.h"

namespace {

using Ctl2D::CCtlEffect;
using Ctl2D::CCtlEventSink;
using Ctl2D::CCtlLabel;
using Ctl2D::CCtlPopMenu;
using Ctl2D::CCtlStatic;
using Ctl2D::CCtlWindow;
using Ctl2D::CXMLInterfacePharse;
using Ctl2D::FormatString;

using LayoutReader = CLayoutFixture;

TEST_F(LayoutReader, BuildsTheTreeAndTheNamesWithTheWindowPrefix) {
    // The outer layout names this file in xmlpath, so it has to be on disk before Load runs. Both
    // files hold a control named Close, which is why the inner names need the prefix.
    Write("Send/SendDlg.xml",
          XML_HEAD + "<Screen><WinMainEffect name=\"WinMainEffect\" x=\"0\" y=\"0\" w=\"300\" h=\"200\">" +
              "<Window name=\"Close\" x=\"280\" y=\"4\" w=\"16\" h=\"16\"/>" +
              "<Window name=\"" + Gbk("发送") + "\" x=\"200\" y=\"4\" w=\"16\" h=\"16\"/></WinMainEffect></Screen>");
    ASSERT_TRUE(Load("<Screen name=\"" + Gbk("登录") + "\">\n"
                     "  <Window name=\"Main\" x=\"10\" y=\"20\" w=\"400\" h=\"300\" needscrollwhell=\"1\">\n"
                     "    <InterfaceWindow name=\"WinSendDlg\" xmlpath=\"Send\\SendDlg.xml\" x=\"5\" y=\"5\" w=\"300\" h=\"200\"/>\n"
                     "    <Window name=\"Close\" x=\"0\" y=\"0\" w=\"8\" h=\"8\"/>\n"
                     "  </Window>\n"
                     "  <PopMenu name=\"Menu\" x=\"0\" y=\"0\" w=\"50\" h=\"60\"><Window x=\"0\" y=\"0\" w=\"50\" h=\"20\"/></PopMenu>\n"
                     "</Screen>"))
        << m_reader.GetError();
    EXPECT_EQ(m_screen.GetName(), Gbk("登录"));
    // Neither the Screen element nor the fixture gives a size, so the 800 comes from loading.
    EXPECT_EQ(m_screen.GetWidth(), 800);

    // The map holds event sinks, and the cast gives null for an absent name as well as for another
    // type, so the one check below covers both.
    auto* const main = dynamic_cast<CCtlStatic*>(Find("Main"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetParent(), &m_screen);
    EXPECT_TRUE(main->GetNeedScrollWheel());
    auto* const send = dynamic_cast<CCtlWindow*>(Find("WinSendDlg"));
    ASSERT_NE(send, nullptr);
    auto* const inner = dynamic_cast<CCtlWindow*>(Find("WinSendDlg:Close"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetParent(), send) << "the file's WinMainEffect itself makes no control";
    EXPECT_NE(Find("WinSendDlg:" + Gbk("发送")), nullptr) << "names stay GBK";
    auto* const close = dynamic_cast<CCtlWindow*>(Find("Close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetParent(), main);
    EXPECT_NE(dynamic_cast<CCtlPopMenu*>(Find("Menu")), nullptr);
    EXPECT_NE(Find(""), nullptr) << "an unnamed control is registered under the empty name";

    m_screen.DeleteChildren();
    EXPECT_EQ(Find("WinSendDlg:Close"), nullptr) << "dying controls leave the map";
}

TEST_F(LayoutReader, SkipsUnknownElementsWithEverythingInside) {
    // The load succeeds and goes on with the next sibling, so Seen is made after the three skipped
    // elements, while the Window inside Fancy is dropped although its own type is known.
    ASSERT_TRUE(Load("<Screen><Fancy><Window name=\"Hidden\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></Fancy>"
                     "<button name=\"Lower\" x=\"0\" y=\"0\"/><RoomShow name=\"NotYet\" x=\"0\" y=\"0\"/>"
                     "<Window name=\"Seen\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></Screen>"))
        << m_reader.GetError();
    EXPECT_EQ(Find("Hidden"), nullptr);
    EXPECT_EQ(Find("Lower"), nullptr);
    EXPECT_EQ(Find("NotYet"), nullptr);
    EXPECT_NE(Find("Seen"), nullptr);
}

TEST_F(LayoutReader, TheWormNoteShowTakesItsGameSettings) {
    ASSERT_TRUE(Load("<Screen><BeatupWormNoteShow name=\"Worm\" x=\"10\" y=\"20\" w=\"400\" "
                     "h=\"120\" offsetL=\"100\" offsetR=\"90\" CenterLineL=\"5\" CenterLineR=\"6\" "
                     "notesfile=\"worm.txt\" speed=\"150\" factor=\"0\" columnwidth=\"40\" "
                     "columnheight=\"20\" TexEachAni=\"0\" AniInterval=\"0\"/></Screen>"))
        << m_reader.GetError();
    auto* const show = dynamic_cast<Ctl2D::CCtlBeatupNote*>(Find("Worm"));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->GetType(), Ctl2D::CTL_BEATUPNOTE);
    const Ctl2D::CBeatupNoteField* const field = show->GetField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetSpeed(), 150.0f);
    // A zero in the layout does not reach the field for these settings: the factor reads back as
    // 1, the moving frames per row as 1 and the frame interval as 50. The speed and the note sizes
    // are taken as written.
    EXPECT_EQ(field->GetFactor(), 1.0f) << "a factor that is not positive";
    EXPECT_EQ(field->GetNoteWidth(), 40);
    EXPECT_EQ(field->GetNoteHeight(), 20);
    EXPECT_EQ(field->GetMovingFramesPerRow(), 1);
    EXPECT_EQ(field->GetFrameInterval(), 50);
    EXPECT_FALSE(show->IsPlaying());
}

TEST_F(LayoutReader, TwoControlsOfOneNameLeaveTheSecondInTheMap) {
    ASSERT_TRUE(Load("<Screen><Window name=\"A\" x=\"1\" y=\"0\" w=\"1\" h=\"1\"/>"
                     "<Window name=\"A\" x=\"2\" y=\"0\" w=\"1\" h=\"1\"/></Screen>"));
    auto* const found = dynamic_cast<CCtlWindow*>(Find("A"));
    ASSERT_NE(found, nullptr);
    // The x values tell the two apart: 2 belongs to the one written second, which replaced the
    // first in the map.
    EXPECT_FLOAT_EQ(found->m_x, 2.0f);
    // The layout has only two windows, so a sibling named A has to be the first one, though no
    // name leads to it any more.
    EXPECT_EQ(found->GetNextSibling()->GetName(), "A") << "both are in the tree";
}

TEST_F(LayoutReader, BadLayoutsFailWithTheFileElementAndLine) {
    const struct {
        const char* name;
        std::string body;
        const char* error;  // a part of the error
    } cases[] = {
        {"comment among children",
         "<Screen>\n<Window x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>\n<!-- x -->\n</Screen>",
         "Test\\a.xml line 2, element Screen: a comment among the children (line 4)"},
        {"text among children", "<Screen>hello</Screen>", "text among the children"},
        {"missing y", "<Screen><Window x=\"0\" w=\"1\" h=\"1\"/></Screen>",
         "element Window: x and y are required"},
        {"bad number", "<Screen><Window x=\"1O\" y=\"0\" w=\"1\" h=\"1\"/></Screen>",
         "xml error at x=\"1O\""},
        {"needscrollwhell", "<Screen><Window x=\"0\" y=\"0\" w=\"1\" h=\"1\" needscrollwhell=\"yes\"/></Screen>",
         "xml error at needscrollwhell=\"yes\""},
        {"no size, no picture", "<Screen><Window x=\"0\" y=\"0\"/></Screen>",
         "a window without w and h needs a background"},
        {"not XML", "<Screen><Window></Screen>", "not well-formed XML"},
        {"empty", "", "not well-formed XML"},
        {"no root", "<Window/>", "no Screen element"},
        {"no xmlpath", "<Screen><InterfaceWindow x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></Screen>",
         "xmlpath is required"},
        {"names itself", "<Screen><InterfaceWindow xmlpath=\"Test\\a.xml\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></Screen>",
         "nested deeper than 8"},
        {"long name", "<Screen><Window name=\"" + std::string(256, 'n') + "\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></Screen>",
         "more than 255"},
        {"no ani_name", "<Screen><Effects><Animation elapse=\"10\"/></Effects></Screen>",
         "xml error: ani_name must be specified"},
        {"missing targetx", "<Screen><Effects><TransForm targety=\"1\"/></Effects></Screen>",
         "xml error at targetx=\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.body));
        EXPECT_NE(m_reader.GetError().find(c.error), std::string::npos) << m_reader.GetError();
        m_screen.DeleteChildren();
    }

    // Forty windows pass the limit of 32 for elements, which is apart from the limit of 8 for
    // files within files. Every opening tag gets its closing one, so the text is well-formed and
    // the depth alone makes it fail.
    std::string deep = "<Screen>";
    for (int i = 0; i < 40; ++i) {
        deep += "<Window x=\"0\" y=\"0\" w=\"1\" h=\"1\">";
    }
    for (int i = 0; i < 40; ++i) {
        deep += "</Window>";
    }
    EXPECT_FALSE(Load(deep + "</Screen>"));
    EXPECT_NE(m_reader.GetError().find("nested deeper than 32"), std::string::npos);
}

// Numbers take the short way when they are plain digits and the general conversion otherwise;
// names are told apart whole, also where they share their first eight bytes; an element with
// more attributes than the reader holds at once still finds the late ones.
TEST_F(LayoutReader, AttributeValuesAndNamesReadTheSameEveryWay) {
    // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. The largest x, 2147483646, just
    // works with a width of 1, since the right edge is then 2147483647, the largest 32-bit signed
    // value.
    const struct {
        const char* x;
        int32_t     expected;
    } numbers[] = {{"7", 7},
                   {"007", 7},
                   {"+5", 5},
                   {"-3", -3},
                   {"2.5", 2},
                   {"3.5", 4},
                   {"123456789", 123456789},
                   {"2147483646", 2147483646}};
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.x);
        ASSERT_TRUE(Load(std::string("<Screen><Window name=\"W\" x=\"") + n.x +
                         "\" y=\"0\" w=\"1\" h=\"1\"/></Screen>"))
            << m_reader.GetError();
        // m_x is a float, which holds large whole numbers only in steps, so the expected value
        // goes through the same conversion: 123456789 becomes 123456792 on both sides.
        EXPECT_EQ(FindAs<CCtlStatic>("W")->m_x, static_cast<float>(n.expected));
        m_screen.DeleteChildren();
    }
    for (const char* bad : {"2147483648", "12a", "", "1 2"}) {
        EXPECT_NE(Error(std::string("<Screen><Window x=\"") + bad +
                        "\" y=\"0\" w=\"1\" h=\"1\"/></Screen>"),
                  "(loaded)")
            << bad;
        m_screen.DeleteChildren();
    }
    // This x alone is in range, but adding the width of 2 gives 2147483649, past what a signed
    // 32-bit edge can hold.
    EXPECT_NE(Error("<Screen><Window x=\"2147483647\" y=\"0\" w=\"2\" h=\"1\"/></Screen>")
                  .find("the rectangle reaches past the largest position"),
              std::string::npos);
    m_screen.DeleteChildren();

    // Near names are other attributes: they neither set the flag nor fail its conversion.
    ASSERT_TRUE(
        Load("<Screen><Window name=\"W\" x=\"0\" y=\"0\" w=\"1\" h=\"1\" "
             "needscrollwhel=\"yes\" needscrollwhellX=\"yes\" needscrollwhelL=\"yes\"/>"
             "</Screen>"))
        << m_reader.GetError();
    // The near names share the first eight bytes, needscro, with the real one; they have a letter
    // less, a letter more, or a capital at the end. Had one been taken for it, its value yes would
    // have failed the load, as among the bad layouts above.
    EXPECT_FALSE(FindAs<CCtlStatic>("W")->GetNeedScrollWheel());
    m_screen.DeleteChildren();

    std::string many = "<Screen><Window";
    for (int i = 0; i < 30; ++i) {
        many += " extra" + std::to_string(i) + "=\"1\"";
    }
    ASSERT_TRUE(Load(many + " name=\"Late\" x=\"4\" y=\"5\" w=\"1\" h=\"1\" "
                            "needscrollwhell=\"true\"/></Screen>"))
        << m_reader.GetError();
    auto* const late = FindAs<CCtlStatic>("Late");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->m_y, 5);
    EXPECT_TRUE(late->GetNeedScrollWheel());
}

TEST_F(LayoutReader, CommentsOutsideTheRootAreFine) {
    EXPECT_TRUE(Load("<!-- before --><Screen><Window x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></Screen><!-- after -->"))
        << m_reader.GetError();
}

TEST_F(LayoutReader, EffectsActOnTheirWindowAndAreNamed) {
    ASSERT_TRUE(Load("<Screen><Window name=\"W\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"><Effects>"
                     "<AlphaBlend name=\"Fade\" start_alpha_rate=\"0.2\" startdirectly=\"true\"/>"
                     "<Fade name=\"Skipped\"/>"
                     "<Circumgyrate name=\"Turn\" end_angle=\"180\" axisz=\"1\"/>"
                     "<Scale end_ratex=\"2\"/>"
                     "</Effects></Window></Screen>"))
        << m_reader.GetError();
    auto* const window = dynamic_cast<CCtlWindow*>(Find("W"));
    ASSERT_NE(window, nullptr);
    // Three of the four elements count: AlphaBlend, Circumgyrate and Scale. Fade is the name of
    // the first but the element type of the second, and that type is unknown, so it is skipped
    // together with its name.
    EXPECT_EQ(window->GetEffectCount(), 3u);
    EXPECT_EQ(m_ui.effects.count(""), 1u) << "an unnamed effect is registered under the empty name";
    ASSERT_EQ(m_ui.effects.count("Fade"), 1u);
    EXPECT_STREQ(m_ui.effects.at("Fade")->GetTypeName(), "AlphaBlend");
    EXPECT_TRUE(dynamic_cast<CCtlEffect*>(m_ui.effects.at("Fade"))->IsRunning());
    EXPECT_EQ(m_ui.effects.count("Skipped"), 0u);
    m_screen.DeleteChildren();
    EXPECT_TRUE(m_ui.effects.empty()) << "dying effects leave the map";
}

TEST_F(LayoutReader, ABrokenTipNeverFailsTheLayout) {
    Write("Tips/good.xml", XML_HEAD + "<Tip x=\"0\" y=\"0\" w=\"80\" h=\"20\" label_x=\"4\" label_y=\"2\"/>");
    ASSERT_TRUE(Load("<Screen>"
                     "<Window name=\"Good\" tip_xml=\"good.xml\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
                     "<Window name=\"Missing\" tip_xml=\"none.xml\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
                     "<Window name=\"Long\" tip_xml=\"" + std::string(260, 't') + "\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
                     "</Screen>"))
        << m_reader.GetError();
    auto* const good = Find("Good");
    ASSERT_NE(good, nullptr);
    ASSERT_NE(good->GetTipWindow(), nullptr);
    EXPECT_EQ(good->GetTipWindow()->GetWidth(), 80);
    EXPECT_EQ(good->GetTipWindow()->GetLabelRect().left, 4);
    EXPECT_FLOAT_EQ(good->GetTipWindow()->m_a, 0.65f) << "tips are drawn translucent";
    // The windows themselves are made, so only their tips are lost, whether the file is absent or
    // its name has 260 characters.
    EXPECT_EQ(Find("Missing")->GetTipWindow(), nullptr);
    EXPECT_EQ(Find("Long")->GetTipWindow(), nullptr);
}

TEST(FormatString, CutsAt255BytesOnACharacterBoundary) {
    CCtlLabel         label;
    const std::string han = Gbk("中");
    // 254 letters and one two-byte GBK character make 256 bytes. A cut at 255 would leave half the
    // character, so it is dropped whole and 254 bytes remain.
    FormatString(&label, "%s%s", std::string(254, 'a').c_str(), han.c_str());
    EXPECT_EQ(label.GetText(), std::string(254, 'a'));
    FormatString(&label, "%d%%", 50);
    EXPECT_EQ(label.GetText(), "50%");
}

TEST(PicFolder, EachThreadHasItsOwn) {
    SetPicFolder("Main\\");
    std::string seen;
    // The lambda writes seen by reference, so the main thread reads it only after join. Setting
    // Loading in the thread lets the check below show that it did not reach the main thread's
    // folder.
    std::thread loader([&] {
        seen = GetPicFolder();
        SetPicFolder("Loading\\");
    });
    loader.join();
    EXPECT_EQ(seen, "") << "a new thread starts without a folder";
    EXPECT_EQ(GetPicFolder(), "Main\\");
    // The folder lasts beyond this test on its thread, so it is put back to empty for the tests
    // that follow.
    SetPicFolder("");
}

}  // namespace
