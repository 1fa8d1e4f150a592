// The layout elements of the controls: attributes, defaults and the errors they raise.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlPicture.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlSlider.h"
#include "2DControl/CtlTextList.h"
#include "LayoutFixture.h"

namespace {

using Ctl2D::CCtl3StateButton;
using Ctl2D::CCtlButton;
using Ctl2D::CCtlComboButton;
using Ctl2D::CCtlLabel;
using Ctl2D::CCtlLabel2;

using ControlElements = CLayoutFixture;

// The reader takes whole layouts, so elements written inline in a test need this root around them.
std::string Screen(const std::string& body) {
    return "<Screen>" + body + "</Screen>";
}

// Each body has one thing wrong, and its other attributes are good enough that the reader gets as
// far as that one. Two kinds of failure are covered. A value may not convert, as with bold="fat",
// and the message then quotes the attribute and the value. Or it converts and breaks a rule of the
// control: height="0" is a number, but rows need a height, and labelnum="11" is past the 10 digits
// a number label holds.
TEST_F(ControlElements, BadElementsFailWithTheirMessages) {
    // The column count 4000000000 is more than a signed 32-bit number holds, yet the message
    // expected is the one about 64 columns and not one about a bad number. Both offsets of a
    // list's scroll bar are reported under the name offset, so offsetUL="up" appears as
    // offset="up".
    const struct {
        const char* name;
        std::string body;
        // Part of the message is enough. Where the text starts with "element ...", it also pins
        // which element the error is blamed on; the shorter ones pin the wording alone. "(loaded)"
        // stands for a layout that loads without an error.
        const char* error;
    } cases[] = {
        {"button without bgnormal", "<Button x=\"0\" y=\"0\" w=\"9\" h=\"9\" bghover=\"h.an\"/>",
         "xml error: bgnormal must be specified"},
        {"bold neither number nor boolean",
         "<Button x=\"0\" y=\"0\" w=\"9\" h=\"9\" bgnormal=\"n.an\" bold=\"fat\"/>",
         "xml error at bold=\"fat\""},
        {"negative font height",
         "<Button x=\"0\" y=\"0\" w=\"9\" h=\"9\" bgnormal=\"n.an\" fontheight=\"-3\"/>",
         "xml error at fontheight=\"-3\""},
        {"bad defaultbutton though unused",
         "<Button x=\"0\" y=\"0\" w=\"9\" h=\"9\" bgnormal=\"n.an\" defaultbutton=\"maybe\"/>",
         "xml error at defaultbutton=\"maybe\""},
        {"a tabid that is no number yields no control",
         "<Button x=\"0\" y=\"0\" w=\"9\" h=\"9\" bgnormal=\"n.an\" tabid=\"x\"/>",
         "the control cannot be made"},
        {"group without combonum", "<ComboButton x=\"0\" y=\"0\" w=\"9\" h=\"9\"/>",
         "xml error: combonum must be specified"},
        {"scroll bar need2bt not boolean",
         "<ScrollBarV x=\"0\" y=\"0\" w=\"9\" h=\"90\" need2bt=\"both\"/>",
         "xml error at need2bt=\"both\""},
        {"arrow without bgnormal",
         "<ScrollBarH x=\"0\" y=\"0\" w=\"90\" h=\"9\"><ButtonUL bghover=\"a.an\"/></ScrollBarH>",
         "xml error: bgnormal must be specified"},
        {"handle without background",
         "<ScrollBarV x=\"0\" y=\"0\" w=\"9\" h=\"90\"><Handle/></ScrollBarV>",
         "xml error: background must be specified"},
        {"progress bar without backname",
         "<ProgressBar x=\"0\" y=\"0\" w=\"9\" h=\"9\" forename=\"f.an\"/>",
         "xml error: backname must be specified"},
        {"number label without number",
         "<NumLabel x=\"0\" y=\"0\" labelnum=\"2\" diginame=\"d.an\"/>",
         "xml error at number must exist"},
        {"number label with a word for a number",
         "<NumLabel x=\"0\" y=\"0\" number=\"many\" labelnum=\"2\" diginame=\"d.an\"/>",
         "type error"},
        {"number label of 11 digits",
         "<NumLabel x=\"0\" y=\"0\" number=\"1\" labelnum=\"11\" diginame=\"d.an\"/>",
         "holds 0 to 10 digits"},
        {"combo box without ListBox", "<ComboBox x=\"0\" y=\"0\" w=\"9\" h=\"9\"/>",
         "xml error: ListBox must be specified"},
        {"list rows of no height", "<ReportList x=\"0\" y=\"0\" w=\"9\" h=\"9\" height=\"0\"/>",
         "a row needs a height"},
        {"drop-down rows of no height",
         "<ComboBox x=\"0\" y=\"0\" w=\"9\" h=\"9\"><ListBox height=\"0\"/></ComboBox>",
         "a row needs a height"},
        {"columns without count",
         "<ReportList x=\"0\" y=\"0\" w=\"9\" h=\"9\"><Columns/></ReportList>",
         "xml error at count must be specified"},
        {"column without width",
         "<TextList x=\"0\" y=\"0\" w=\"9\" h=\"9\"><Columns "
         "count=\"1\"><Column/></Columns></TextList>",
         "xml error at width must be specified"},
        {"a column count no list has",
         "<ReportList x=\"0\" y=\"0\" w=\"9\" h=\"9\"><Columns count=\"4000000000\"/></ReportList>",
         "at most 64 columns"},
        {"bad scroll bar offset",
         "<ReportList x=\"0\" y=\"0\" w=\"9\" h=\"9\"><ScrollBar offsetUL=\"up\"/></ReportList>",
         "xml error at offset=\"up\""},
        {"label singleline not boolean",
         "<Label x=\"0\" y=\"0\" w=\"9\" h=\"9\" singleline=\"yes\"/>",
         "xml error at singleline=\"yes\""},
        {"check box without bgnormal", "<CheckBox x=\"0\" y=\"0\" w=\"9\" h=\"9\"/>",
         "element CheckBox: xml error: bgnormal must be specified"},
        {"group without bgnormal", "<ComboButton x=\"0\" y=\"0\" w=\"9\" h=\"9\" combonum=\"2\"/>",
         "element ComboButton: xml error: bgnormal must be specified"},
        {"progress bar without forename", "<ProgressBar x=\"0\" y=\"0\" w=\"9\" h=\"9\"/>",
         "element ProgressBar: xml error: forename must be specified"},
        {"number label without labelnum",
         "<NumLabel x=\"0\" y=\"0\" number=\"1\" diginame=\"d.an\"/>",
         "element NumLabel: xml error at labelnum=\"\""},
        {"number label without diginame", "<NumLabel x=\"0\" y=\"0\" number=\"1\" labelnum=\"2\"/>",
         "element NumLabel: xml error at diginame must exist"},
        {"negative number label digits",
         "<NumLabel x=\"0\" y=\"0\" number=\"1\" labelnum=\"-1\" diginame=\"d.an\"/>",
         "labelnum -1: a number label holds 0 to 10 digits"},
        {"movie without moviename", "<Movie x=\"0\" y=\"0\" w=\"9\" h=\"9\"/>",
         "element Movie: xml error at moviename must exist"},
        {"negative edit limit", "<EditBox x=\"0\" y=\"0\" w=\"9\" h=\"9\" limittext=\"-1\"/>",
         "element EditBox: xml error at limittext=\"-1\""},
        {"control without y", "<Slider x=\"0\"/>", "element Slider: x and y are required"},
        {"label without size or background", "<Label x=\"0\" y=\"0\"/>",
         "element Label: the label cannot be made (a label without w and h needs a background)"},
        {"second label without size", "<Label2 x=\"0\" y=\"0\" background=\"b.an\"/>",
         "element Label2: the label needs w and h"},
        {"tab without size", "<Tab x=\"0\" y=\"0\"/>", "element Tab: the tab control needs w and h"},
        // The movie and the note show read no tip, so a tip name without GBK fails neither.
        {"movie ignores its tip",
         "<Movie x=\"0\" y=\"0\" w=\"9\" h=\"9\" tip_xml=\"&#x1F600;\" moviename=\"m\"/>",
         "(loaded)"},
        {"note show ignores its tip",
         "<BeatupWormNoteShow x=\"0\" y=\"0\" w=\"9\" h=\"9\" tip_xml=\"&#x1F600;\"/>",
         "(loaded)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // On a mismatch the reader's full message is printed, as the search itself would show just
        // a position.
        EXPECT_NE(Error(Screen(c.body)).find(c.error), std::string::npos) << m_reader.GetError();
    }
}

// Every attribute an element reads, in the order it reads them: for each attribute, the element
// is loaded with the ones before it good and it and all after it bad, and the error must name it.
// Then with all of them good it loads. After each name, how a bad value fails: $ text without a
// GBK form, # a value that does not convert, ! no message of the element's own, ? a type error,
// @ an offset error.
TEST_F(ControlElements, EachElementReadsItsAttributesInItsOrder) {
    // Says which attributes are put in front of the listed ones. An INNER element gets none,
    // because the rectangle, name and tip belong to the control around it, which is already
    // written out in open.
    enum Start { CONTROL, CONTROL_WITHOUT_TIP, INNER };
    const struct {
        const char* element;  // the element the errors name
        Start       start;    // a control's rectangle, name and tip come first
        // Ends inside the start tag, with no closing bracket, so that the attributes can be
        // appended. For an inner element it also opens the parents, with good values, so that an
        // error can come just from the element under test.
        const char* open;
        // One space between entries, and the last character of each entry is its kind. The order
        // is what the test checks, so a newly read attribute has to be put at the place where the
        // element reads it.
        const char* attributes;
        // Closes the tag and then the parents. The combo box has its ListBox here, because without
        // one it would fail even with good attributes.
        const char* close;
    } cases[] = {
        {"Button", CONTROL, "<Button",
         "bgnormal$ bghover$ bgpushed$ bggray$ bgfocus$ bgabnormal$ tabid! labeltext$ align$ "
         "color# font$ fontheight# bold# italic# defaultbutton# value$",
         "/>"},
        {"ComboButton", CONTROL, "<ComboButton",
         "combonum# interval# bgnormal$ bghover$ bgpushed$ bggray$ bgfocus$ bgabnormal$ tabid! "
         "labeltext$ align$ color# font$ fontheight# bold# italic# defaultbutton# value$",
         "/>"},
        {"CheckBox", CONTROL, "<CheckBox",
         "bgnormal$ bghover$ bgpushed$ bggray$ bgfocus$ bgabnormal$ labeltext$ align$ color# "
         "font$ fontheight# bold# italic# tabid! value$",
         "/>"},
        {"Label", CONTROL, "<Label",
         "background$ labeltext$ align$ color# font$ fontheight# bold# italic# valign$ "
         "singleline# anielapse# anirepeattimes# value$ shadowmode# shadowcolor#",
         "/>"},
        {"Label2", CONTROL, "<Label2",
         "background$ labeltext$ align$ color# font$ fontheight# bold# italic# valign$ "
         "singleline# anielapse# anirepeattimes# value$",
         "/>"},
        {"NumLabel", CONTROL, "<NumLabel", "hidezero# number? alt? labelnum# diginame$", "/>"},
        {"ScrollBarV", CONTROL, "<ScrollBarV", "background$ maxrange# minrange# pagesize# need2bt#",
         "/>"},
        {"ScrollBarH", CONTROL, "<ScrollBarH", "background$ maxrange# minrange# pagesize#", "/>"},
        {"ButtonUL", INNER, "<ScrollBarH x=\"0\" y=\"0\" w=\"90\" h=\"9\"><ButtonUL",
         "bgnormal$ bghover$ bgpushed$ bggray$", "/></ScrollBarH>"},
        {"Handle", INNER, "<ScrollBarV x=\"0\" y=\"0\" w=\"9\" h=\"90\"><Handle", "background$",
         "/></ScrollBarV>"},
        {"Slider", CONTROL, "<Slider", "background$ step# maxrange# minrange#", "/>"},
        {"Thumb", INNER, "<Slider x=\"0\" y=\"0\" w=\"90\" h=\"9\"><Thumb", "background$",
         "/></Slider>"},
        {"ProgressBar", CONTROL, "<ProgressBar",
         "forename$ backname$ statictext$ step# minrange# maxrange#", "/>"},
        {"ReportList", CONTROL, "<ReportList",
         "background$ hoverpic$ align$ valign$ hoverlight# height# scrollwidth#", "/>"},
        {"ScrollBar", INNER, "<ReportList x=\"0\" y=\"0\" w=\"90\" h=\"90\"><ScrollBar",
         "background$ offsetUL@ offsetDR@", "/></ReportList>"},
        {"Column", INNER,
         "<ReportList x=\"0\" y=\"0\" w=\"90\" h=\"90\"><Columns count=\"1\"><Column",
         "width# fontheight# color# font$ bold# italic#", "/></Columns></ReportList>"},
        {"TextList", CONTROL, "<TextList", "background$ height# scrollwidth#", "/>"},
        {"ComboBox", CONTROL, "<ComboBox",
         "background$ hoverpic$ labeltext$ color# font$ fontheight# bold# italic# hoverlight#",
         "><ListBox w=\"9\" h=\"9\"/></ComboBox>"},
        {"ListBox", INNER, "<ComboBox x=\"0\" y=\"0\" w=\"90\" h=\"9\"><ListBox",
         "background$ w# h# height# hoverpic$", "/></ComboBox>"},
        {"Tab", CONTROL, "<Tab", "", "/>"},
        {"Movie", CONTROL_WITHOUT_TIP, "<Movie", "background$ moviename$", "/>"},
        {"AvtShow", CONTROL, "<AvtShow", "background$", "/>"},
        {"BeatupWormNoteShow", CONTROL_WITHOUT_TIP, "<BeatupWormNoteShow",
         "background$ notestyle$ notestyle_ref$ notesfile$ offsetL# offsetR# CenterLineL# "
         "CenterLineR# speed# factor# columnwidth# columnheight# TexEachAni# TexEachAniRef# "
         "AniInterval#",
         "/>"},
        {"Window", CONTROL, "<Window", "background$ needscrollwhell#", "/>"},
        {"WinMainEffect", CONTROL, "<WinMainEffect", "background$ needscrollwhell#", "/>"},
        {"PopMenu", CONTROL, "<PopMenu", "background$", "/>"},
        {"EditBox", CONTROL, "<EditBox",
         "background$ bold# ispassword# noneime# alwaysfocus# lowercase# uppercase# digitcase# "
         "limittext# color$ backcolor$",
         "/>"},
        {"WebBrowse", CONTROL, "<WebBrowse", "url$", "/>"},
    };
    for (const auto& c : cases) {
        std::string list = c.start == CONTROL               ? "x# y# w# h# name$ tip_xml$ "
                           : c.start == CONTROL_WITHOUT_TIP ? "x# y# w# h# name$ "
                                                            : "";
        // Tab adds nothing of its own, so its list ends in the space after tip_xml$. The loop
        // below copes with that: the last step puts at on the end of the list and no empty name is
        // added.
        list += c.attributes;
        std::vector<std::string> names;
        std::string              kinds;
        for (size_t at = 0; at < list.size();) {
            // The last entry has no space after it; find then gives npos and min turns that into
            // the end of the list. For "x# y#" the first round takes 0..2, name x and kind #, and
            // goes on at 3; the second takes 3..5, name y, and ends the loop with at at 6.
            const size_t end = std::min(list.find(' ', at), list.size());
            names.push_back(list.substr(at, end - at - 1));
            // One kind is added for each name, so names[i] and kinds[i] belong together.
            kinds += list[end - 1];
            at = end + 1;
        }
        // Writes the element with the attributes before firstBad good and the rest bad. With
        // firstBad 2 a control gets x="1" y="1" w="x" h="x" and so on, and the error has to be
        // about w. An element that read h before w would complain of h instead. Passing
        // names.size() leaves nothing bad.
        const auto element = [&](size_t firstBad) {
            std::string text = c.open;
            for (size_t i = 0; i < names.size(); ++i) {
                const bool good = i < firstBad;
                // "1" is good for each kind of value in the table: it is text, a number, a boolean
                // and a colour, and it also keeps the limits, such as a row height above 0 and at
                // most 10 digits. The bad text is an emoji, which GBK cannot encode; for the other
                // kinds a plain x fails to convert.
                text += " " + names[i] + "=\"" +
                        (good ? "1" : kinds[i] == '$' ? "&#x1F600;" : "x") + "\"";
            }
            return Screen(text + c.close);
        };
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(std::string(c.element) + " " + names[i]);
            // The texts for $ and # carry the attribute's own name. Those for ?, @ and ! do not:
            // number and alt both give "type error", and offsetUL and offsetDR both give
            // offset="x".
            const std::string expected =
                kinds[i] == '$'   ? "the value of " + names[i] + " is not GBK text"
                : kinds[i] == '#' ? "xml error at " + names[i] + "=\"x\""
                : kinds[i] == '@' ? std::string("xml error at offset=\"x\"")
                : kinds[i] == '?' ? std::string("type error")
                                  : std::string("the control cannot be made");
            const std::string error = Error(element(i));
            // The prefix has to name the inner element where one is tested, for example Handle and
            // not the ScrollBarV around it.
            EXPECT_NE(error.find("element " + std::string(c.element) + ": " + expected),
                      std::string::npos)
                << error;
            // Clears the screen, so that nothing of this layout is still there when the next one
            // is loaded.
            m_screen.DeleteChildren();
        }
        SCOPED_TRACE(std::string(c.element) + " with every attribute good");
        // Shows that the errors above came from the bad values and not from the frame in open and
        // close, which is the same here.
        EXPECT_EQ(Error(element(names.size())), "(loaded)");
        m_screen.DeleteChildren();
    }
}

TEST_F(ControlElements, ButtonsTakeTheirPicturesAndTextSettings) {
    ASSERT_TRUE(Load(Screen(
        "<Button name=\"A\" x=\"1\" y=\"2\" w=\"60\" h=\"20\" bgnormal=\"n.an\" bghover=\"h.an\" "
        "labeltext=\"OK\" align=\"Left\" color=\"ff112233\" bold=\"1\" tabid=\"3\" value=\"v\"/>"
        "<Button name=\"B\" x=\"1\" y=\"2\" w=\"60\" h=\"20\" bgnormal=\"n.an\" align=\"right\" "
        "bold=\"false\"/>"
        "<CheckBox name=\"C\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" bgnormal=\"n.an\"/>"
        "<ComboButton name=\"G\" x=\"0\" y=\"0\" w=\"50\" h=\"30\" combonum=\"3\" interval=\"4\" "
        "bgnormal=\"n.an\" fontheight=\"14\"/>"
        "<ComboButton name=\"E\" x=\"0\" y=\"0\" w=\"50\" h=\"30\" combonum=\"0\" "
        "bgnormal=\"n.an\"/>")))
        << m_reader.GetError();
    // The colour is written as bare hex digits with the alpha first: ff112233 becomes 0xFF112233.
    // Bold takes a number or a boolean, so "1" gives weight 700 here and "false" gives 400 on
    // button B.
    auto* const a = FindAs<CCtlButton>("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetText(), "OK");
    // The low two bits hold the horizontal alignment, and the mask drops the other flags. The
    // value is compared with its case, so "Left" is not taken as left and the default stays,
    // without an error.
    EXPECT_EQ(a->GetDrawFlags() & 3u, Ctl2D::TEXT_CENTRE) << "Left with a capital stays centred";
    EXPECT_EQ(a->GetTextColour(), 0xFF112233u);
    EXPECT_EQ(a->GetFontWeight(), 700);
    EXPECT_EQ(a->GetValue(), "v");
    auto* const b = FindAs<CCtlButton>("B");
    EXPECT_EQ(b->GetDrawFlags() & 3u, Ctl2D::TEXT_RIGHT);
    EXPECT_EQ(b->GetFontWeight(), 400);
    EXPECT_NE(FindAs<CCtl3StateButton>("C"), nullptr);

    auto* const g = FindAs<CCtlComboButton>("G");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetItems().size(), 3u);
    // The third member sits two steps down, and a step is the height plus the interval: 2 x (30 +
    // 4) = 68.
    EXPECT_FLOAT_EQ(g->GetItems()[2]->m_y, 68.0f) << "30 pixels high, 4 apart";
    // The text settings are written once on the group and reach its members.
    EXPECT_EQ(g->GetItems()[2]->GetFontHeight(), 14);
    // Members can be found by name like other controls: the group's name, an underscore and the
    // index from 0.
    EXPECT_EQ(FindAs<CCtlButton>("G_1"), g->GetItems()[1]);
    // combonum="0" is a valid group without members, while a missing combonum is an error.
    EXPECT_TRUE(FindAs<CCtlComboButton>("E")->GetItems().empty());
}

TEST_F(ControlElements, LabelsTakeAlignmentLinesAndShadows) {
    ASSERT_TRUE(Load(Screen(
        "<Label name=\"A\" x=\"0\" y=\"0\" w=\"60\" h=\"20\" align=\"right\" valign=\"bottom\" "
        "labeltext=\"hi\" shadowmode=\"7\"/>"
        "<Label name=\"B\" x=\"0\" y=\"0\" w=\"60\" h=\"20\" singleline=\"false\" "
        "shadowmode=\"2\"/>"
        "<Label2 name=\"C\" x=\"0\" y=\"0\" w=\"60\" h=\"20\" background=\"bg.an\"/>")))
        << m_reader.GetError();
    auto* const a = FindAs<CCtlLabel>("A");
    ASSERT_NE(a, nullptr);
    // Right is 2, bottom is 8 and single line is 32. The label does not ask for a single line, so
    // that is the default.
    EXPECT_EQ(a->GetDrawFlags(), 2u | 8u | 32u);
    EXPECT_EQ(a->GetText(), "hi");
    EXPECT_EQ(a->m_textStyle, 0) << "a shadow mode above 3 is ignored";
    auto* const b = FindAs<CCtlLabel>("B");
    // Nothing but singleline="false" is given here, so 1 and 4 are the defaults, centred across
    // and down, and the 32 is gone.
    EXPECT_EQ(b->GetDrawFlags(), 1u | 4u);
    EXPECT_EQ(b->m_textStyle, 2);
    auto* const c = FindAs<CCtlLabel2>("C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetBackground(), nullptr) << "a second label kind shows no background";
}

TEST_F(ControlElements, BarsSlidersProgressBarsAndNumbers) {
    ASSERT_TRUE(Load(Screen(
        "<ScrollBarV name=\"V\" x=\"0\" y=\"0\" w=\"10\" h=\"90\" need2bt=\"0\"/>"
        "<ScrollBarV name=\"W\" x=\"0\" y=\"0\" w=\"10\" h=\"90\" minrange=\"10\" maxrange=\"5\">"
        "<handle background=\"h.an\"/></ScrollBarV>"
        "<Slider name=\"S\" x=\"0\" y=\"0\" w=\"100\" h=\"10\" minrange=\"3\" step=\"0\"/>"
        "<ProgressBar name=\"P\" x=\"0\" y=\"0\" w=\"100\" h=\"10\" forename=\"f.an\" "
        "backname=\"b.an\" maxrange=\"50\" statictext=\"%d%%\"/>"
        "<ProgressBar name=\"Q\" x=\"0\" y=\"0\" w=\"100\" h=\"10\" forename=\"f.an\" "
        "backname=\"b.an\" maxrange=\"50\"/>"
        "<NumLabel name=\"N\" x=\"10\" y=\"20\" w=\"30\" h=\"40\" number=\"305\" labelnum=\"5\" "
        "hidezero=\"true\" diginame=\"d.an\"/>"
        "<NumLabel name=\"Z\" x=\"0\" y=\"0\" number=\"0\" labelnum=\"0\" diginame=\"d.an\"/>")))
        << m_reader.GetError();
    // V gives no range, so both ends are 0, and the page size is 1 and not 0.
    auto* const v = FindAs<Ctl2D::CCtlScrollBarV>("V");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetMinimum(), 0);
    EXPECT_EQ(v->GetMaximum(), 0);
    EXPECT_EQ(v->GetPageSize(), 1);
    EXPECT_NE(v->GetUpButton(), nullptr) << "an arrow without its element";
    // This bar says need2bt="0" and its track still starts at 1. The bar inside list R has the
    // same attribute and starts at 0, so the two kinds of place treat it differently.
    EXPECT_EQ(v->GetTrackStart(), 1) << "the vertical bar always leaves room for its arrows";
    auto* const w = FindAs<Ctl2D::CCtlScrollBarV>("W");
    // A minimum of 10 above a maximum of 5 is not refused: the layout loads and the position comes
    // out as 5.
    EXPECT_EQ(w->GetPosition(), 5);
    // XML names are compared with their case, so <handle> is not the Handle element. It causes no
    // error and its picture is not used for the thumb.
    EXPECT_NE(w->GetHandle(), nullptr) << "a lower-case handle is skipped; the thumb is still made";

    auto* const s = FindAs<Ctl2D::CCtlSlider>("S");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetMaximum(), 0) << "minrange alone sets no range";
    // The layout asks for step="0" and the page size still comes out as 1.
    EXPECT_EQ(s->GetPageSize(), 1);
    ASSERT_NE(s->GetHandle(), nullptr) << "a slider without a child gets a thumb without a picture";
    EXPECT_EQ(s->GetHandle()->GetWidth(), 0);

    auto* const p = FindAs<Ctl2D::CCtlProgressBar>("P");
    ASSERT_NE(p, nullptr);
    // The text is read after a tick. Used as a printf format, "%d%%" would have become a number
    // and one percent sign; the label has to keep the four characters as they were written.
    p->Tick();
    EXPECT_EQ(p->GetLabelText(), "%d%%") << "the static text is not a format";
    auto* const q = FindAs<Ctl2D::CCtlProgressBar>("Q");
    q->Tick();
    // Full means the top of its own range, so with maxrange="50" the text is 100% and not 50%.
    EXPECT_EQ(q->GetLabelText(), "100%") << "a fresh bar starts full";

    auto* const n = FindAs<Ctl2D::CCtlNumLabel>("N");
    ASSERT_NE(n, nullptr);
    // 305 on five places is 0 0 3 0 5, with index 0 on the left. hidezero blanks the leading
    // zeros, which shows as frame -1. The 3 and the 5 show the frames of their own value.
    EXPECT_EQ(n->GetDigitFrame(0), -1);
    EXPECT_EQ(n->GetDigitFrame(2), 3);
    EXPECT_EQ(n->GetDigitFrame(4), 5);
    EXPECT_FLOAT_EQ(n->m_x, 10.0f);
    EXPECT_EQ(n->GetWidth(), 31) << "the rectangle grows by one to the right and down";
    EXPECT_EQ(n->GetHeight(), 41);
    // Zero digits is the low end of the allowed 0 to 10. This label also has no w and h, and it
    // loads all the same.
    EXPECT_EQ(FindAs<Ctl2D::CCtlNumLabel>("Z")->GetDigitCount(), 0u);
}

TEST_F(ControlElements, ListsTheirColumnsAndScrollBars) {
    ASSERT_TRUE(Load(
        Screen("<ReportList name=\"R\" x=\"0\" y=\"0\" w=\"200\" h=\"100\" hoverlight=\"true\">"
               "<ScrollBar need2bt=\"0\"/>"
               "<Columns count=\"3\"><Column width=\"50\" fontheight=\"14\"/><!-- gap --><Column "
               "width=\"60\"/></Columns>"
               "</ReportList>"
               "<ReportList name=\"S\" x=\"0\" y=\"0\" w=\"200\" h=\"100\" hoverlight=\"false\">"
               "<Columns count=\"3\"><Column width=\"40\"/></Columns></ReportList>"
               "<TextList name=\"T\" x=\"0\" y=\"0\" w=\"200\" h=\"100\"/>"
               "<ComboBox name=\"C\" x=\"0\" y=\"0\" w=\"100\" h=\"20\" labeltext=\"pick\">"
               "<ListBox w=\"100\" h=\"80\"/></ComboBox>")))
        << m_reader.GetError();
    auto* const r = FindAs<Ctl2D::CCtlReportList>("R");
    ASSERT_NE(r, nullptr);
    // The 200 pixel wide list gives up 20 on the right for its scroll bar, so the rows end at 180
    // and the bar begins at 181.
    EXPECT_EQ(r->GetItemRect().right, 180);
    EXPECT_EQ(r->GetItemRect().bottom, 98);
    EXPECT_EQ(r->GetRowHeight(), 20);
    // 96 / 20 is 4.8, and a row that would be cut off is not counted.
    EXPECT_EQ(r->GetVisibleRows(), 4) << "96 pixels of rows 20 high";
    EXPECT_TRUE(r->IsHoverHighlight());
    ASSERT_NE(r->GetScrollBar(), nullptr);
    EXPECT_FLOAT_EQ(r->GetScrollBar()->m_x, 181.0f);
    EXPECT_EQ(r->GetScrollBar()->GetWidth(), 20);
    EXPECT_EQ(r->GetScrollBar()->GetTrackStart(), 0) << "need2bt present, whatever its value";
    // The list has as many columns as count says, however many Column children were read. The
    // reading stops at the comment: had it cost just one place, the third column would have got
    // the width of 60.
    ASSERT_EQ(r->GetColumns().size(), 3u);
    EXPECT_EQ(r->GetColumns()[0].width, 50);
    EXPECT_EQ(r->GetColumns()[1].width, 0) << "the comment uses up the later columns";
    EXPECT_EQ(r->GetColumns()[2].width, 0);

    auto* const s = FindAs<Ctl2D::CCtlReportList>("S");
    EXPECT_FALSE(s->IsHoverHighlight());
    // S has no ScrollBar element and so no bar, unlike the text list below, which gets one without
    // asking.
    EXPECT_EQ(s->GetScrollBar(), nullptr);
    EXPECT_EQ(s->GetColumns()[1].width, 0) << "a count past the children leaves the rest unset";
    auto* const t = FindAs<Ctl2D::CCtlTextList>("T");
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->GetScrollBar(), nullptr) << "a text list always has one";

    auto* const combo = FindAs<Ctl2D::CCtlComboBox>("C");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetList()->GetItemCount(), 0) << "no test entries";
    EXPECT_EQ(combo->GetText(), "pick");
    // The layout says nothing about hoverlight, so this is the combo box's default.
    EXPECT_TRUE(combo->IsHoverHighlight());
}

// Loads the sample layouts of the source tree from a copy in the test's own directory, so the
// originals are not touched. An element change that breaks one of these five files shows up here
// with the reader's message.
TEST_F(ControlElements, EverySampleLayoutOfTheControlsLoads) {
    const std::filesystem::path content = TestSourcePath("content");
    const std::filesystem::path ui      = m_dir.Path() / "Datas" / "UI";
    for (const char* folder : {"Controls", "Tips"}) {
        // The copy makes the last folder at most and not its parents, so the whole path has to
        // exist first.
        std::filesystem::create_directories(ui / folder);
        std::filesystem::copy(content / "pack" / "Datas" / "UI" / folder, ui / folder,
                              std::filesystem::copy_options::recursive);
    }
    for (const char* file : {"Controls", "Buttons", "Bars", "Lists", "Tabs"}) {
        SCOPED_TRACE(file);
        // Cleared before each file, so that HasChildren below speaks for this file and not for the
        // controls of the one before.
        m_screen.DeleteChildren();
        // The path is given relative to the UI folder and with a backslash, for example
        // Controls\Bars.xml.
        const std::string path = std::string("Controls\\") + file + ".xml";
        EXPECT_TRUE(m_reader.LoadScreen(&m_screen, path.c_str())) << m_reader.GetError();
        EXPECT_TRUE(m_screen.HasChildren());
    }
}

}  // namespace
