// The layout reader's control elements, a row each in one table. Every control element has one
// shape, held once by ControlElement::ReadWith: the rectangle (x and y required), the control,
// its name and (for most) its tip, then the element's own reading, its attributes in a fixed
// order and the control's create. A missing required attribute or a value that does not convert
// fails the load with the element's message, a create that refuses with the row's message, and
// the control built so far goes with the failure.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <type_traits>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlBeatupNote.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlMovie.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlSlider.h"
#include "2DControl/CtlTab.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlWebBrowse.h"
#include "2DControl/IUIMgr.h"
#include "2DControl/PictureName_local.h"
#include "2DControl/XMLInterfacePharse_local.h"
#include "system/FontMgr.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

using CElement = CXMLInterfacePharse::CElement;
using Got      = CElement::Got;

// Caps a list's row height and scrollwidth while they are still unsigned. A height of 4000000000
// becomes 65535, where converting it straight to int32_t would give a negative number.
constexpr uint32_t kMaxListPixels = 65535;

// How an element's own reading ended.
enum class Built {
    // The one result on which ReadWith gives up its ownership of the control; with the other two
    // the control is destroyed.
    Made,
    Failed,        // an attribute failed and said why (a few fail without a word)
    CreateFailed,  // the control's create refused: the row's message says so
};

// For create results only. An attribute that failed has to return Failed instead, because
// CreateFailed makes ReadWith report the row's notMade text in place of the attribute's own
// message.
Built MadeIf(bool created) {
    return created ? Built::Made : Built::CreateFailed;
}

// "left", "center", "right" (exactly); anything else keeps the value.
void ReadAlign(std::string_view text, uint32_t* align) {
    // Callers preset *align with their default, so an unknown word, or the empty text left by an
    // absent attribute, falls back to that default and is not an error.
    if (text == "left") {
        *align = TEXT_LEFT;
    } else if (text == "center") {
        *align = TEXT_CENTRE;
    } else if (text == "right") {
        *align = TEXT_RIGHT;
    }
}

// The same contract as ReadAlign, but "center" here means TEXT_VCENTRE. The two axes have separate
// constants, so the two functions cannot be swapped.
void ReadVAlign(std::string_view text, uint32_t* align) {
    if (text == "top") {
        *align = TEXT_TOP;
    } else if (text == "center") {
        *align = TEXT_VCENTRE;
    } else if (text == "bottom") {
        *align = TEXT_BOTTOM;
    }
}

// --- shared attribute groups ---------------------------------------------------------------------

struct ButtonPictures {
    // mask is filled from bgabnormal. Unlike the other optional pictures it does not fall back to
    // the normal one, so it stays empty when the attribute is absent.
    std::string normal, hover, pushed, gray, focus, mask;

    // Any of the button kinds; an empty name is no picture.
    template <class Button>
    bool CreateOn(Button& button, const DevRect& rect, CCtlWindow* parent) const {
        return button.Create(OrNull(normal), OrNull(hover), OrNull(pushed), OrNull(gray),
                             OrNull(focus), &rect, OrNull(mask), parent);
    }
};

// bgnormal (required), bghover, bgpushed, bggray, bgfocus and bgabnormal.
bool ReadButtonPictures(CElement& element, ButtonPictures* p) {
    // Read first because its value becomes the fallback for the other state pictures.
    if (!element.Required(element.Text("bgnormal", &p->normal),
                          "xml error: bgnormal must be specified")) {
        return false;
    }
    // An absent attribute leaves its string alone, so presetting the strings is what makes the
    // fallback work. With bgnormal="a" and bghover="b" and nothing else, pushed and gray end as
    // "a", while hover and focus end as "b".
    p->hover = p->pushed = p->gray = p->focus = p->normal;
    const Got hover                           = element.Text("bghover", &p->hover);
    if (hover == Got::Ok) {
        // Focus follows a given hover picture. This has to happen before bgfocus is read below, so
        // that an explicit bgfocus still wins.
        p->focus = p->hover;
    }
    // The hover result was kept so that it could be tested here. The chain stops at the first
    // value that fails, so the attributes after it are not read.
    return hover != Got::Bad && element.Text("bgpushed", &p->pushed) != Got::Bad &&
           element.Text("bggray", &p->gray) != Got::Bad &&
           element.Text("bgfocus", &p->focus) != Got::Bad &&
           element.Text("bgabnormal", &p->mask) != Got::Bad;
}

// labeltext, align (when asked), color, font, fontheight, bold and italic.
bool ReadTextSettings(CElement& element, CCtlLabel* label, bool align) {
    // Shared by buttons, labels and the combo box. Apart from the alignment, a setting reaches the
    // label only when its attribute is given, so an absent one leaves the label's own default.
    // Settings are applied as they are read, so on a failure the earlier ones are already on the
    // label, which is then discarded with the element.
    std::string text, alignText, face;
    uint32_t    colour = 0, height = 0;
    bool        bold = false, italic = false;
    Got         got = element.Text("labeltext", &text);
    if (got == Got::Bad) {
        return false;
    }
    if (got == Got::Ok) {
        label->SetText(text);
    }
    // The combo box passes false: its align attribute is not looked at and the control keeps its
    // own alignment.
    if (align) {
        if (element.Text("align", &alignText) == Got::Bad) {
            return false;
        }
        // Centre is set even when align is absent, so for these controls the alignment the label
        // was constructed with does not survive.
        uint32_t h = TEXT_CENTRE;
        ReadAlign(alignText, &h);
        label->SetAlign(h);
    }
    if ((got = element.Value("color", &colour, XmlToColour)) == Got::Bad) {
        return false;
    }
    if (got == Got::Ok) {
        label->SetTextColour(colour);
    }
    if ((got = element.Text("font", &face)) == Got::Bad) {
        return false;
    }
    if (got == Got::Ok) {
        label->SetFontName(face);
    }
    if ((got = element.Uint("fontheight", &height)) == Got::Bad) {
        return false;
    }
    // The height is parsed as unsigned, so a minus sign is a matter for the conversion and not for
    // a range check here.
    if (got == Got::Ok) {
        label->SetFontHeight(static_cast<int32_t>(height));
    }
    if (element.Bool("bold", &bold) == Got::Bad || element.Bool("italic", &italic) == Got::Bad) {
        return false;
    }
    // Bold and italic can only be switched on. The value false has the same effect as leaving the
    // attribute out, and neither clears a style the label already has.
    if (bold) {
        label->SetBold();
    }
    if (italic) {
        label->SetItalic();
    }
    return true;
}

// A tabid that is no number fails the element without a message, as it always did; tab stops
// have no effect on the screens.
bool TabIdConverts(const CElement& element) {
    // Looks at the raw text, so no message is produced by the conversion. An absent tabid passes;
    // a present one must be an integer, and the number itself is dropped.
    const char* const tab = element.Find("tabid");
    return tab == nullptr || XmlToInt(tab).has_value();
}

// The pictures, tabid, the text settings, defaultbutton and value of a button or a group.
bool ReadButtonSettings(CElement& element, CCtlButton* button, ButtonPictures* pictures) {
    bool        defaultButton = false;
    std::string value;
    // The order decides which of several bad attributes ends the reading. A bad picture is met
    // before tabid, and a bad tabid before the text settings, so a button with both a bad tabid
    // and a bad color fails without a message.
    if (!ReadButtonPictures(element, pictures) || !TabIdConverts(element) ||
        !ReadTextSettings(element, button, true) ||
        element.Bool("defaultbutton", &defaultButton) == Got::Bad ||
        element.Text("value", &value) == Got::Bad) {
        return false;
    }
    // Set even when the attribute is absent, in which case the value becomes the empty string.
    button->SetValue(value);
    return true;
}

// What a label element reads but the control's create may still need. MakeLabel passes on
// background and repeat, MakeLabel2 drops both; frameTime has already been given to the label by
// ReadLabelSettings.
struct LabelSettings {
    std::string background;
    uint32_t    frameTime = 0;
    // Stays -1 when anirepeattimes is absent, the same value the windows, pop menus and second
    // labels pass to their creates.
    int32_t     repeat    = -1;
};

// background, the text settings, valign, singleline, anielapse, anirepeattimes and value.
bool ReadLabelSettings(CElement& element, CCtlLabel* label, LabelSettings* s) {
    // Fills both places at once: text, alignment, value and frame time go straight to the label,
    // while the background and the repeat count are handed back in s for the caller's create.
    std::string valign, value, alignText;
    bool        single = true;
    int32_t     repeat = -1;
    if (element.Text("background", &s->background) == Got::Bad ||
        !ReadTextSettings(element, label, true) || element.Text("valign", &valign) == Got::Bad) {
        return false;
    }
    // Vertical middle is the default and is applied whether or not valign is given.
    uint32_t v = TEXT_VCENTRE;
    ReadVAlign(valign, &v);
    label->SetVAlign(v);
    const Got gotSingle = element.Bool("singleline", &single);
    if (gotSingle == Got::Bad || element.Uint("anielapse", &s->frameTime) == Got::Bad) {
        return false;
    }
    // A label is single-line unless the layout says otherwise, since single starts as true.
    label->SetSingleLine(single);
    const Got gotRepeat = element.Int("anirepeattimes", &repeat);
    if (gotRepeat == Got::Bad || element.Text("value", &value) == Got::Bad) {
        return false;
    }
    if (gotRepeat == Got::Ok) {
        s->repeat = repeat;
    }
    label->SetValue(value);
    // An absent anielapse still sets a frame time, namely 0.
    label->SetFrameTime(s->frameTime);
    return true;
}

// The ButtonUL, ButtonDR and Handle children of a scroll bar element.
bool ReadScrollBarParts(CElement& element, ScrollBarParts* parts) {
    // Serves both the scroll bar elements and the ScrollBar child of a list. Children with other
    // names are ignored. A part given twice does not fail: the later one writes its attributes
    // over the earlier one's.
    for (pugi::xml_node child = element.Node().first_child(); child; child = child.next_sibling()) {
        // Comments and text between the parts are nodes too, and are passed over.
        if (child.type() != pugi::node_element) {
            continue;
        }
        CElement               inner = element.Child(child);
        const std::string_view name  = child.name();
        if (name == "ButtonUL" || name == "ButtonDR") {
            // UL goes to the up arrow and DR to the down arrow, for horizontal bars as well.
            ArrowPictures& arrow = name == "ButtonUL" ? parts->up : parts->down;
            // An arrow that is present must have a normal picture, but unlike a button's, its
            // other pictures do not fall back to it and stay empty when absent.
            if (!inner.Required(inner.Text("bgnormal", &arrow.normal),
                                "xml error: bgnormal must be specified") ||
                inner.Text("bghover", &arrow.hover) == Got::Bad ||
                inner.Text("bgpushed", &arrow.pushed) == Got::Bad ||
                inner.Text("bggray", &arrow.gray) == Got::Bad) {
                return false;
            }
        } else if (name == "Handle") {
            // Leaving out the whole Handle is accepted and leaves parts->handle empty; a Handle
            // without a background is an error.
            if (!inner.Required(inner.Text("background", &parts->handle),
                                "xml error: background must be specified")) {
                return false;
            }
        }
    }
    return true;
}

// background, maxrange, minrange and pagesize of a scroll bar.
bool ReadBarRange(CElement& element, CCtlScrollBar* bar, std::string* background) {
    // All three start at 0, so a bar without range attributes gets the range 0 to 0 and, through
    // the rule below, a page size of 1.
    int32_t maximum = 0, minimum = 0, page = 0;
    if (element.Text("background", background) == Got::Bad ||
        element.Int("maxrange", &maximum) == Got::Bad ||
        element.Int("minrange", &minimum) == Got::Bad ||
        element.Int("pagesize", &page) == Got::Bad) {
        return false;
    }
    bar->SetRange(minimum, maximum);
    // A page size of 0, given or by absence, becomes 1. Other values go through unchanged.
    bar->SetPageSize(page == 0 ? 1 : page);
    return true;
}

// The Columns child of a list element.
bool ReadColumns(CElement& element, bool reportList, ListLayout* layout) {
    // Fills layout from one Columns element. The layout is only meaningful when this returns true;
    // a failure can leave it with some columns set.
    uint32_t count = 0;
    if (!element.Required(element.Uint("count", &count), "xml error at count must be specified")) {
        return false;
    }
    // Checked before the assign below, so a huge count in a layout cannot ask for a huge
    // allocation.
    if (count > CCtlListCtrl::MAX_COLUMNS) {
        return element.Fail("xml error at count=\"" + std::to_string(count) +
                            "\": a list has at most " + std::to_string(CCtlListCtrl::MAX_COLUMNS) +
                            " columns");
    }
    // Set even for count="0", which keeps an empty Columns element distinct from having none.
    layout->hasColumns  = true;
    layout->columnCount = count;
    // Replaces whatever an earlier Columns element of the same list left, so the last one counts.
    // An empty optional marks a column that no node has defined.
    layout->columns.assign(count, std::nullopt);
    // One node per column: a Column defines it and the walk moves on; any other node (a
    // comment, another element) uses up this and every later column. Columns past the last
    // node stay unset.
    int32_t        height = 12;
    pugi::xml_node node   = element.Node().first_child();
    // The index advances on every pass but the node only after a Column was read. With count="3"
    // and the children Column, comment, Column, index 0 is set, then the walk stays on the comment
    // for indexes 1 and 2 and both remain unset. Nodes beyond count are not read.
    for (uint32_t i = 0; i < count && node; ++i) {
        if (node.type() != pugi::node_element || std::string_view(node.name()) != "Column") {
            continue;
        }
        CElement         column = element.Child(node);
        ListColumnLayout c;
        // The default face differs by kind: a report list's column starts with an empty name, the
        // others with SimSun. An absent font attribute keeps it.
        c.face         = reportList ? "" : "SimSun";
        uint32_t width = 0, fontHeight = 0;
        if (!column.Required(column.Uint("width", &width), "xml error at width must be specified")) {
            return false;
        }
        // The result is kept, not just tested, because the height rule below depends on whether
        // this column gave a height of its own.
        const Got gotHeight = column.Uint("fontheight", &fontHeight);
        if (column.Value("color", &c.colour, XmlToColour) == Got::Bad ||
            column.Text("font", &c.face) == Got::Bad || gotHeight == Got::Bad ||
            column.Bool("bold", &c.bold) == Got::Bad ||
            column.Bool("italic", &c.italic) == Got::Bad) {
            return false;
        }
        // A report list keeps the last font height for the columns that give none.
        if (gotHeight == Got::Ok) {
            // For fontheight 14, none, 16 a report list ends with 14, 14, 16 and a text list with
            // 14, 12, 16. A report list whose first columns give none starts from the initial 12.
            height = static_cast<int32_t>(fontHeight);
        } else if (!reportList) {
            height = 12;
        }
        c.width            = static_cast<int32_t>(width);
        c.fontHeight       = height;
        // Stored only after the whole Column has been read, so a set entry is a complete one.
        layout->columns[i] = c;
        node               = node.next_sibling();
    }
    return true;
}

// The ScrollBar and Columns children of a list element.
bool ReadListLayout(CElement& element, bool reportList, ListLayout* layout) {
    // Used for report lists, text lists and the ListBox of a combo box. Both children are optional
    // and may come in either order; other elements are ignored.
    for (pugi::xml_node child = element.Node().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        CElement               inner = element.Child(child);
        const std::string_view name  = child.name();
        if (name == "ScrollBar") {
            // A second ScrollBar is refused, whereas a second Columns simply replaces the first.
            if (layout->scrollBar) {
                return inner.Fail("a list has one ScrollBar");
            }
            ListScrollBarLayout bar;
            // The text of need2bt is not converted here, so an odd value does not fail the list as
            // it would fail a vertical scroll bar element.
            bar.need2bt = inner.Has("need2bt");
            if (inner.Text("background", &bar.background) == Got::Bad) {
                return false;
            }
            // Only lists read as report lists take the offsets. In a text list the two attributes
            // are not looked at, so even a bad value passes.
            if (reportList) {
                for (const auto& [attr, out] : {std::pair{AttrName("offsetUL"), &bar.offsetUL},
                                                {AttrName("offsetDR"), &bar.offsetDR}}) {
                    // Fetched as raw text so that the error can quote what the layout contains. An
                    // absent offset keeps the default of ListScrollBarLayout.
                    const char* const text = inner.Find(attr);
                    if (text == nullptr) {
                        continue;
                    }
                    const std::optional<int32_t> value = XmlToInt(text);
                    if (!value) {
                        // The message says "offset" for either attribute; the quoted value is what
                        // tells them apart.
                        return inner.Fail(std::string("xml error at offset=\"") + text + "\"");
                    }
                    *out = *value;
                }
            }
            if (!ReadScrollBarParts(inner, &bar.parts)) {
                return false;
            }
            // Filling the optional is also what the duplicate check above tests, so it is done
            // once the bar has been read in full.
            layout->scrollBar = bar;
        } else if (name == "Columns") {
            if (!ReadColumns(inner, reportList, layout)) {
                return false;
            }
        }
    }
    return true;
}

// height (the row height, never 0), scrollwidth and the text area inside the rectangle, then
// the ScrollBar and Columns children.
bool ReadListBody(CElement& element, const DevRect& rect, bool reportList, CCtlListCtrl* list,
                  ListLayout* layout) {
    // Both default to 20 pixels. The row height and text area go to the list at once, while the
    // children are collected in layout for the caller to pass to the create.
    uint32_t height = 20, scroll = 20;
    if (element.Uint("height", &height) == Got::Bad ||
        element.Uint("scrollwidth", &scroll) == Got::Bad) {
        return false;
    }
    if (height == 0) {
        return element.Fail("xml error at height=\"0\": a row needs a height");
    }
    // Sizes past any screen are cut, so the geometry below never overflows.
    list->SetRowHeight(static_cast<int32_t>(std::min<uint32_t>(height, kMaxListPixels)));
    // The text area is relative to the list's own corner, with 2 pixels off the top and bottom and
    // the scroll bar's width off the right. A list from (100, 50) to (300, 250) with scrollwidth
    // 20 gets left 0, top 2, right 180 and bottom 198.
    list->SetItemRect(
        {0, 2,
         rect.right - rect.left - static_cast<int32_t>(std::min<uint32_t>(scroll, kMaxListPixels)),
         rect.bottom - rect.top - 2});
    return ReadListLayout(element, reportList, layout);
}

// --- each element's own reading ------------------------------------------------------------------
// Each runs after the common start and ends with the control's create.

Built MakeWindow(CElement& element, CCtlStatic& window, DevRect& rect, CCtlWindow* parent) {
    // Serves two rows of the table, Window and WinMainEffect, which read and build exactly the
    // same way.
    std::string background;
    bool        needWheel = false;
    if (element.Text("background", &background) == Got::Bad ||
        element.Bool("needscrollwhell", &needWheel) == Got::Bad) {
        return Built::Failed;
    }
    window.SetNeedScrollWheel(needWheel);
    if (window.Create(OrNull(background), &rect, parent, -1)) {
        return Built::Made;  // the parent owns it
    }
    // A refused create without a background gets a more helpful message than the row's. Failed is
    // returned, not CreateFailed, so that ReadWith does not report the row's message after it.
    if (background.empty()) {
        element.Fail("a window without w and h needs a background");
        return Built::Failed;
    }
    return Built::CreateFailed;
}

Built MakePopMenu(CElement& element, CCtlPopMenu& menu, DevRect& rect, CCtlWindow* parent) {
    std::string background;
    if (element.Text("background", &background) == Got::Bad) {
        return Built::Failed;
    }
    // An empty background is passed as null, meaning no picture, and -1 is the repeat value used
    // where the layout offers no repeat count.
    return MadeIf(menu.Create(OrNull(background), &rect, parent, -1));
}

Built MakeEditBox(CElement& element, CCtlEdit& box, DevRect& rect, CCtlWindow* parent) {
    // The two colours are read as plain text and converted below, so unlike the color of a label,
    // an unreadable one does not fail the element.
    std::string background, colour, backColour;
    bool        bold = false, password = false, noIme = false, keepFocus = false;
    bool        lower = false, upper = false, digits = false;
    int32_t     limit = static_cast<int32_t>(CCtlEditText::DEFAULT_LIMIT);
    if (element.Text("background", &background) == Got::Bad ||
        element.Bool("bold", &bold) == Got::Bad || element.Bool("ispassword", &password) == Got::Bad ||
        element.Bool("noneime", &noIme) == Got::Bad ||
        element.Bool("alwaysfocus", &keepFocus) == Got::Bad ||
        element.Bool("lowercase", &lower) == Got::Bad ||
        element.Bool("uppercase", &upper) == Got::Bad ||
        element.Bool("digitcase", &digits) == Got::Bad ||
        element.Int("limittext", &limit) == Got::Bad || element.Text("color", &colour) == Got::Bad ||
        element.Text("backcolor", &backColour) == Got::Bad) {
        return Built::Failed;
    }
    // Without this test a limit of -1 would turn into 4294967295 in the cast below. The default is
    // not negative, so a negative limit means the attribute is present and Find has text to quote.
    if (limit < 0) {
        element.BadValue("limittext", element.Find("limittext"));
        return Built::Failed;
    }
    // Colours are hexadecimal; what is not hexadecimal leaves the default.
    const auto hex = [](const std::string& text, uint32_t fallback) {
        // An absent colour is empty text, for which sscanf does not return 1, so the fallback is
        // used. Parsing stops at the first character that is not a hexadecimal digit: "12zz" gives
        // 0x12, while "zz" gives the fallback.
        unsigned value = 0;
        return std::sscanf(text.c_str(), "%x", &value) == 1 ? static_cast<uint32_t>(value) : fallback;
    };
    const uint32_t style = (password ? EDIT_PASSWORD : 0u) | (noIme ? EDIT_NO_IME : 0u) |
                           (keepFocus ? EDIT_KEEP_FOCUS : 0u) | (lower ? EDIT_LOWERCASE : 0u) |
                           (upper ? EDIT_UPPERCASE : 0u) | (digits ? EDIT_DIGITS : 0u);
    box.SetTextLimit(static_cast<uint32_t>(limit));
    // The edit box has no font attributes: bold swaps in a fixed SimSun font of height 12. Without
    // a font manager the attribute is accepted and has no effect.
    if (bold && g_pFontMgr != nullptr) {
        box.GetTextEngine()->SetFont(g_pFontMgr->GetFont("SimSun", 0, 12, 700, 0));
    }
    return MadeIf(box.CreateBox(OrNull(background), rect, parent, style, hex(colour, 0xff000000u),
                                hex(backColour, 0)));
}

Built MakeWebBrowse(CElement& element, CCtlWebBrowse& page, DevRect& rect, CCtlWindow* parent) {
    std::string url;
    if (!element.Required(element.Text("url", &url), "xml error at url must exist")) {
        return Built::Failed;
    }
    // The page is opened only if the control was created first. A refusal by either call is
    // reported with the same row message.
    return MadeIf(page.Create(nullptr, &rect, parent) && page.Open(url, nullptr, parent));
}

Built MakeButton(CElement& element, CCtlButton& button, DevRect& rect, CCtlWindow* parent) {
    ButtonPictures pictures;
    // Text, value and alignment are on the button when this returns; the pictures are only
    // collected, because they are arguments of the create.
    if (!ReadButtonSettings(element, &button, &pictures)) {
        return Built::Failed;
    }
    return MadeIf(pictures.CreateOn(button, rect, parent));
}

Built MakeComboButton(CElement& element, CCtlComboButton& group, DevRect& rect,
                      CCtlWindow* parent) {
    uint32_t       count   = 0;
    int32_t        spacing = 0;
    ButtonPictures pictures;
    // combonum is required and read before the shared button settings, so its absence is reported
    // ahead of any fault in the pictures or the text.
    if (!element.Required(element.Uint("combonum", &count),
                          "xml error: combonum must be specified") ||
        element.Int("interval", &spacing) == Got::Bad ||
        !ReadButtonSettings(element, &group, &pictures)) {
        return Built::Failed;
    }
    // Count and spacing are handed over before the create, and the items are fetched after it.
    // Keep that order when changing this.
    group.SetItemCount(count);
    group.SetSpacing(spacing);
    if (!pictures.CreateOn(group, rect, parent)) {
        return Built::CreateFailed;
    }
    // ReadName in the common start deals with the group alone. The items have no elements of their
    // own in the layout, so they are registered here under the names they carry; without this they
    // could not be looked up by name.
    for (CCtlButton* item : group.GetItems()) {
        if (g_pUIMgr != nullptr) {
            g_pUIMgr->RegisterControl(item->GetName(), item);
        }
    }
    return Built::Made;
}

// As a button, but tabid comes after the text settings and there is no defaultbutton.
Built MakeCheckBox(CElement& element, CCtl3StateButton& box, DevRect& rect, CCtlWindow* parent) {
    ButtonPictures pictures;
    std::string    value;
    // Because tabid is tested after the text settings here, a check box with a bad color and a bad
    // tabid fails on the color, where a button fails on the tabid.
    if (!ReadButtonPictures(element, &pictures) || !ReadTextSettings(element, &box, true) ||
        !TabIdConverts(element) || element.Text("value", &value) == Got::Bad) {
        return Built::Failed;
    }
    box.SetValue(value);
    return MadeIf(pictures.CreateOn(box, rect, parent));
}

Built MakeLabel(CElement& element, CCtlLabel& label, DevRect& rect, CCtlWindow* parent) {
    LabelSettings s;
    // The shadow attributes belong to Label alone and are read after everything Label and Label2
    // share.
    uint32_t      shadowMode = 0, shadowColour = 0x00FFFFFFu;
    if (!ReadLabelSettings(element, &label, &s) ||
        element.Uint("shadowmode", &shadowMode) == Got::Bad ||
        element.Uint("shadowcolor", &shadowColour) == Got::Bad) {
        return Built::Failed;
    }
    // A mode above 3 is not an error; it leaves the label's text style as it was. An absent
    // shadowmode counts as 0 and does set the style.
    if (shadowMode <= 3) {
        label.m_textStyle = static_cast<int32_t>(shadowMode);
    }
    // Set in every case, with 0x00FFFFFF when shadowcolor is absent. The attribute is read as a
    // plain unsigned number, not by the XmlToColour conversion that color uses.
    label.m_outlineColour = shadowColour;
    return MadeIf(label.Create(OrNull(s.background), &rect, parent, s.repeat));
}

Built MakeLabel2(CElement& element, CCtlLabel2& label, DevRect& rect, CCtlWindow* parent) {
    LabelSettings s;
    // background and anirepeattimes have no effect on this kind but are still read, so a bad value
    // in them fails the element.
    if (!ReadLabelSettings(element, &label, &s)) {
        return Built::Failed;
    }
    // A second label kind shows neither a background nor its animation.
    return MadeIf(label.Create(nullptr, &rect, parent, -1));
}

Built MakeNumLabel(CElement& element, CCtlNumLabel& label, DevRect& rect, CCtlWindow* parent) {
    bool hideZeros = false;
    if (element.Bool("hidezero", &hideZeros) == Got::Bad) {
        return Built::Failed;
    }
    // Read through Find and converted by hand so that a missing number and an unreadable one give
    // different messages.
    const char* const number = element.Find("number");
    if (number == nullptr) {
        element.Fail("xml error at number must exist");
        return Built::Failed;
    }
    const std::optional<uint32_t> value = XmlToUint(number);
    if (!value) {
        element.Fail("type error");
        return Built::Failed;
    }
    int32_t gap = 0;
    // alt is the spacing between digits; it is optional, may be negative, and is 0 when absent.
    if (const char* alt = element.Find("alt"); alt != nullptr) {
        const std::optional<int32_t> parsed = XmlToInt(alt);
        if (!parsed) {
            element.Fail("type error");
            return Built::Failed;
        }
        gap = *parsed;
    }
    int32_t digits = 0;
    if (!element.Required(element.Int("labelnum", &digits), "xml error at labelnum=\"\"")) {
        return Built::Failed;
    }
    // Zero digits are accepted. The sign is tested before the cast to unsigned, so the comparison
    // with MAX_DIGITS only sees values of 0 or more.
    if (digits < 0 || static_cast<uint32_t>(digits) > CCtlNumLabel::MAX_DIGITS) {
        element.Fail("labelnum " + std::to_string(digits) + ": a number label holds 0 to " +
                     std::to_string(CCtlNumLabel::MAX_DIGITS) + " digits");
        return Built::Failed;
    }
    std::string digitSet;
    if (!element.Required(element.Text("diginame", &digitSet),
                          "xml error at diginame must exist")) {
        return Built::Failed;
    }
    // The number label is made one pixel wider and taller than the layout's rectangle: 10 to 60
    // across becomes 10 to 61. This changes ReadWith's local rectangle, which nothing uses after
    // the create.
    rect.right += 1;
    rect.bottom += 1;
    label.SetHideZeros(hideZeros);
    label.SetDigitSpacing(gap);
    return MadeIf(
        label.Create(&rect, *value, digitSet.c_str(), static_cast<uint32_t>(digits), parent));
}

// A vertical bar also reads need2bt (and never uses it) and always leaves room for its arrows.
template <class Bar>
Built MakeScrollBar(CElement& element, Bar& bar, DevRect& rect, CCtlWindow* parent) {
    // One body for both directions. For the horizontal bar the constant is false, so the short
    // circuit below skips need2bt and a bad value there goes unnoticed.
    constexpr bool vertical = std::is_same_v<Bar, CCtlScrollBarV>;
    std::string    background;
    bool           need2bt = false;
    ScrollBarParts parts;
    if (!ReadBarRange(element, &bar, &background) ||
        (vertical && element.Bool("need2bt", &need2bt) == Got::Bad) ||
        !ReadScrollBarParts(element, &parts)) {
        return Built::Failed;
    }
    // if constexpr keeps the call with the extra argument from being compiled for the horizontal
    // bar; a plain if would require both creates to accept both argument lists.
    if constexpr (vertical) {
        return MadeIf(bar.Create(OrNull(background), &rect, parent, parts, true));
    } else {
        return MadeIf(bar.Create(OrNull(background), &rect, parent, parts));
    }
}

Built MakeSlider(CElement& element, CCtlSlider& slider, DevRect& rect, CCtlWindow* parent) {
    std::string background;
    int32_t     step = 1, maximum = 0, minimum = 0;
    if (element.Text("background", &background) == Got::Bad ||
        element.Int("step", &step) == Got::Bad) {
        return Built::Failed;
    }
    // Whether maxrange was given decides if the range is set at all. With minrange alone the value
    // is checked for form but the slider keeps its own default range.
    const Got gotMax = element.Int("maxrange", &maximum);
    if (gotMax == Got::Bad || element.Int("minrange", &minimum) == Got::Bad) {
        return Built::Failed;
    }
    slider.SetStep(step);
    if (gotMax == Got::Ok) {
        slider.SetRange(minimum, maximum);
    }
    // The thumb is the first child element, whatever its name.
    std::string          handle;
    // Null tells the create that there is no thumb element, while a pointer to an empty string
    // means a thumb element without a background. Passing &handle unconditionally would lose that
    // difference.
    const std::string*   handlePicture = nullptr;
    // Matching on the node type skips comments that stand before the thumb element.
    const pugi::xml_node first         = element.Node().find_child(
        [](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    if (first) {
        if (element.Child(first).Text("background", &handle) == Got::Bad) {
            return Built::Failed;
        }
        handlePicture = &handle;
    }
    return MadeIf(slider.Create(OrNull(background), &rect, parent, handlePicture));
}

Built MakeProgressBar(CElement& element, CCtlProgressBar& bar, DevRect& rect, CCtlWindow* parent) {
    std::string fore, back, text;
    int32_t     step = 0, minimum = 0, maximum = 0;
    // Both pictures are required, which is why the create below takes their names directly and not
    // through OrNull.
    if (!element.Required(element.Text("forename", &fore), "xml error: forename must be specified") ||
        !element.Required(element.Text("backname", &back), "xml error: backname must be specified") ||
        element.Text("statictext", &text) == Got::Bad || element.Int("step", &step) == Got::Bad ||
        element.Int("minrange", &minimum) == Got::Bad ||
        element.Int("maxrange", &maximum) == Got::Bad) {
        return Built::Failed;
    }
    bar.SetStaticText(GbkTruncate(text, 255));
    // Unlike the slider, the range is set even when neither attribute is given, and is then 0 to
    // 0.
    bar.SetRange(minimum, maximum);
    bar.SetStartFull();
    return MadeIf(bar.Create(fore.c_str(), back.c_str(), &rect, parent));
}

Built MakeReportList(CElement& element, CCtlReportList& list, DevRect& rect, CCtlWindow* parent) {
    std::string background, hoverPicture, align, valign;
    bool        hoverLight = false;
    if (element.Text("background", &background) == Got::Bad ||
        element.Text("hoverpic", &hoverPicture) == Got::Bad ||
        element.Text("align", &align) == Got::Bad || element.Text("valign", &valign) == Got::Bad ||
        element.Bool("hoverlight", &hoverLight) == Got::Bad) {
        return Built::Failed;
    }
    // Centre in both directions unless align and valign name something else; the pair is applied
    // to the list either way.
    uint32_t h = TEXT_CENTRE, v = TEXT_VCENTRE;
    ReadAlign(align, &h);
    ReadVAlign(valign, &v);
    list.SetTextAlign(h, v);
    list.SetHoverHighlight(hoverLight);
    // Without a hoverpic the list's own highlight picture is left alone, not replaced by an empty
    // name.
    if (!hoverPicture.empty()) {
        list.SetHighlightPicture(hoverPicture.c_str());
    }
    ListLayout layout;
    // Passing true selects the report list rules: scroll bar offsets are read, column faces start
    // empty and font heights carry over.
    if (!ReadListBody(element, rect, true, &list, &layout)) {
        return Built::Failed;
    }
    // The create comes last because the columns and the scroll bar reach the list through layout,
    // which must be complete by then.
    return MadeIf(list.Create(OrNull(background), &rect, parent, layout));
}

Built MakeTextList(CElement& element, CCtlTextList& list, DevRect& rect, CCtlWindow* parent) {
    std::string background;
    ListLayout  layout;
    // Passing false selects the text list rules: no scroll bar offsets, SimSun as the default
    // face, and 12 for every column without a fontheight.
    if (element.Text("background", &background) == Got::Bad ||
        !ReadListBody(element, rect, false, &list, &layout)) {
        return Built::Failed;
    }
    return MadeIf(list.Create(OrNull(background), &rect, parent, layout));
}

Built MakeComboBox(CElement& element, CCtlComboBox& combo, DevRect& rect, CCtlWindow* parent) {
    std::string background, hoverName;
    // Highlighting is on by default for a combo box, while a report list starts with it off.
    bool        hoverLight = true;
    if (element.Text("background", &background) == Got::Bad ||
        element.Text("hoverpic", &hoverName) == Got::Bad ||
        !ReadTextSettings(element, &combo, false) ||
        element.Bool("hoverlight", &hoverLight) == Got::Bad) {
        return Built::Failed;
    }
    // Looked up by name, so its position among the children does not matter; if there are several,
    // the first is used.
    const pugi::xml_node listBox = element.Node().child("ListBox");
    if (!listBox) {
        element.Fail("xml error: ListBox must be specified");
        return Built::Failed;
    }
    // Reading through a CElement of its own makes errors below name the ListBox and its line, not
    // the ComboBox.
    CElement        box = element.Child(listBox);
    ComboListLayout layout;
    // On a ListBox, h is the height of the whole drop-down and height that of one row. A row is 20
    // pixels unless given, and absent w and h keep the defaults of ComboListLayout.
    uint32_t        rowHeight = 20;
    if (box.Text("background", &layout.background) == Got::Bad ||
        box.Int("w", &layout.width) == Got::Bad || box.Int("h", &layout.height) == Got::Bad ||
        box.Uint("height", &rowHeight) == Got::Bad ||
        box.Text("hoverpic", &layout.hoverPicture) == Got::Bad) {
        return Built::Failed;
    }
    if (rowHeight == 0) {
        box.Fail("xml error at height=\"0\": a row needs a height");
        return Built::Failed;
    }
    layout.rowHeight = static_cast<int32_t>(rowHeight);
    // The drop-down is read by the report list rules, so its ScrollBar may have offsets and its
    // columns carry the font height over.
    if (!ReadListLayout(box, true, &layout.list)) {
        return Built::Failed;
    }
    return MadeIf(combo.Create(OrNull(background), &rect, parent, layout));
}

Built MakeTab(CElement&, CCtlTab& tab, DevRect& rect, CCtlWindow* parent) {
    // A tab control has nothing to read beyond the common start, so a failure after that can only
    // come from the create.
    return MadeIf(tab.Create(&rect, parent));
}

Built MakeMovie(CElement& element, CCtlMovie& movie, DevRect& rect, CCtlWindow* parent) {
    std::string background, name;
    // The background may be missing, the movie's name may not. The table row has TIP_NONE, so a
    // tip on this element is not read.
    if (element.Text("background", &background) == Got::Bad ||
        !element.Required(element.Text("moviename", &name), "xml error at moviename must exist")) {
        return Built::Failed;
    }
    return MadeIf(movie.Create(OrNull(background), name.c_str(), &rect, parent));
}

Built MakeAvtShow(CElement& element, CCtlAvtShow& show, DevRect& rect, CCtlWindow* parent) {
    std::string background;
    if (element.Text("background", &background) == Got::Bad) {
        return Built::Failed;
    }
    return MadeIf(show.Create(OrNull(background), &rect, parent));
}

// The worm mini-game's note show: its pictures under "MiniGame\\", its hit zone and centre
// lines, then, after the create, the game's speed, note size and frame timing.
Built MakeNoteShow(CElement& element, CCtlBeatupNote& show, DevRect& rect, CCtlWindow* parent) {
    std::string background, moving, beaten, notes;
    if (element.Text("background", &background) == Got::Bad ||
        element.Text("notestyle", &moving) == Got::Bad ||
        element.Text("notestyle_ref", &beaten) == Got::Bad ||
        element.Text("notesfile", &notes) == Got::Bad) {
        return Built::Failed;
    }
    // Frames are fetched only for the names that are given: a notestyle of "worm" asks for
    // "MiniGame\worm". Without a picture manager both frame sets are left as they are and the
    // element still goes on.
    if (g_pUIPicMgr != nullptr) {
        if (!moving.empty()) g_pUIPicMgr->GetAnim("MiniGame\\" + moving, &show.GetMovingFrames());
        if (!beaten.empty()) g_pUIPicMgr->GetAnim("MiniGame\\" + beaten, &show.GetBeatenFrames());
    }
    // All four positions default to 0 and are handed over before the create, in contrast to the
    // timing values read after it.
    float offsetL = 0, offsetR = 0, lineL = 0, lineR = 0;
    if (element.Float("offsetL", &offsetL) == Got::Bad || element.Float("offsetR", &offsetR) == Got::Bad ||
        element.Float("CenterLineL", &lineL) == Got::Bad ||
        element.Float("CenterLineR", &lineR) == Got::Bad) {
        return Built::Failed;
    }
    show.SetOffsetL(offsetL);
    show.SetOffsetR(offsetR);
    show.SetCenterLineL(lineL);
    show.SetCenterLineR(lineR);
    // Here the create is not the last step. If an attribute below fails, the control has been
    // created already; Failed still makes ReadWith delete it, since only Made releases it.
    if (!show.Create(OrNull(background), &rect, parent)) {
        return Built::CreateFailed;
    }
    show.LoadNotesFile(notes.c_str());
    float   speed = 0, factor = 0;
    // The two frames-per-row values default to 1, the rest to 0.
    int32_t width = 0, height = 0, eachAni = 1, eachAniRef = 1, interval = 0;
    if (element.Float("speed", &speed) == Got::Bad || element.Float("factor", &factor) == Got::Bad ||
        element.Int("columnwidth", &width) == Got::Bad ||
        element.Int("columnheight", &height) == Got::Bad ||
        element.Int("TexEachAni", &eachAni) == Got::Bad ||
        element.Int("TexEachAniRef", &eachAniRef) == Got::Bad ||
        element.Int("AniInterval", &interval) == Got::Bad) {
        return Built::Failed;
    }
    // Reached only when every value above converted, so the show gets either all of its game
    // settings or none.
    show.SetSpeed(speed);
    show.SetFactor(factor);
    show.SetNoteWidth(width);
    show.SetNoteHeight(height);
    show.SetMovingFramesPerRow(eachAni);
    show.SetBeatenFramesPerRow(eachAniRef);
    show.SetFrameInterval(interval);
    return Built::Made;
}

// The control an element's own reading makes, from the reading's signature.
template <class Make>
struct ControlOf;
// Picks the control type out of the reading's function type: MakeButton yields CCtlButton and
// MakeWindow yields CCtlStatic. A reading with any other signature matches only the undefined
// primary template and does not compile.
template <class Control>
struct ControlOf<Built (*)(CElement&, Control&, DevRect&, CCtlWindow*)> {
    using Type = Control;
};

}  // namespace

// --- the table -----------------------------------------------------------------------------------

struct CXMLInterfacePharse::ControlElement {
    enum TipUse { TIP_READ, TIP_NONE };
    using Read = CCtlStatic* (*)(CXMLInterfacePharse& reader, CElement& element,
                                 CCtlWindow* parent, const ControlElement& row);

    // Compared exactly, upper and lower case included, with the element's name in the layout.
    std::string_view name;
    TipUse           tip;
    const char*      notMade;  // the error when the control's create refuses
    // Points to the ReadWith instance for this element. It carries no state of its own, which is
    // why the reader and the row are passed in as arguments.
    Read             read;

    static const ControlElement s_elements[];

    // The row of an element whose own reading is Make(element, control, rect, parent).
    template <auto Make>
    static constexpr ControlElement Of(std::string_view name, TipUse tip, const char* notMade) {
        // Make is a template argument, so each reading gets its own ReadWith that knows the
        // control type at compile time, while the rows all share one plain function pointer type.
        return {name, tip, notMade, &ReadWith<Make>};
    }

    // The common start, the element's own reading, and the failure's message and clean-up.
    template <auto Make>
    static CCtlStatic* ReadWith(CXMLInterfacePharse& reader, CElement& element,
                                CCtlWindow* parent, const ControlElement& row) {
        // Local to one element and passed to Make by non-const reference, so a reading may adjust
        // it without affecting anything else.
        DevRect rect;
        // Comes before the control is constructed, so a bad rectangle fails with nothing to clean
        // up.
        if (!reader.ReadRect(element, &rect)) {
            return nullptr;
        }
        // Held by the unique_ptr until the create has succeeded, so every early return below
        // destroys the control.
        auto control = std::make_unique<typename ControlOf<decltype(Make)>::Type>();
        // Name and tip are in place before Make runs, so the create works on a control that is
        // already named. Rows with TIP_NONE skip the tip entirely.
        if (!reader.ReadName(element, control.get()) ||
            (row.tip == TIP_READ && !reader.ReadTip(element, control.get()))) {
            return nullptr;
        }
        switch (Make(element, *control, rect, parent)) {
        case Built::Made:
            return control.release();  // the parent owns it
        case Built::CreateFailed:
            // The only place where the row's message is used. Failed, below, adds nothing, so the
            // message set by the attribute stands.
            reader.Fail(element, row.notMade);
            break;
        case Built::Failed:
            break;
        }
        return nullptr;
    }
};

// To add an element, write a reading with the common signature and give it a row here. Names must
// differ, since the search stops at the first match; otherwise the order of the rows has no
// meaning.
const CXMLInterfacePharse::ControlElement CXMLInterfacePharse::ControlElement::s_elements[] = {
    Of<MakeWindow>("Window", TIP_READ, "the window cannot be made"),
    Of<MakeWindow>("WinMainEffect", TIP_READ, "the window cannot be made"),
    Of<MakePopMenu>("PopMenu", TIP_READ, "the pop menu cannot be made"),
    Of<MakeEditBox>("EditBox", TIP_READ, "the edit box cannot be made"),
    Of<MakeWebBrowse>("WebBrowse", TIP_READ, "the web page control cannot be made"),
    Of<MakeButton>("Button", TIP_READ, "the button cannot be made"),
    Of<MakeComboButton>("ComboButton", TIP_READ, "the button group cannot be made"),
    Of<MakeCheckBox>("CheckBox", TIP_READ, "the check box cannot be made"),
    Of<MakeLabel>("Label", TIP_READ,
                  "the label cannot be made (a label without w and h needs a background)"),
    Of<MakeLabel2>("Label2", TIP_READ, "the label needs w and h"),
    Of<MakeNumLabel>("NumLabel", TIP_READ, "the number label cannot be made"),
    Of<MakeScrollBar<CCtlScrollBarV>>("ScrollBarV", TIP_READ, "the scroll bar cannot be made"),
    Of<MakeScrollBar<CCtlScrollBarH>>("ScrollBarH", TIP_READ, "the scroll bar cannot be made"),
    Of<MakeSlider>("Slider", TIP_READ, "the slider cannot be made"),
    Of<MakeProgressBar>("ProgressBar", TIP_READ, "the progress bar cannot be made"),
    Of<MakeComboBox>("ComboBox", TIP_READ, "the combo box cannot be made"),
    Of<MakeReportList>("ReportList", TIP_READ, "the report list cannot be made"),
    Of<MakeTextList>("TextList", TIP_READ, "the text list cannot be made"),
    Of<MakeTab>("Tab", TIP_READ, "the tab control needs w and h"),
    Of<MakeMovie>("Movie", TIP_NONE, "the movie cannot be made"),
    Of<MakeNoteShow>("BeatupWormNoteShow", TIP_NONE, "the note show cannot be made"),
    Of<MakeAvtShow>("AvtShow", TIP_READ, "the avatar show cannot be made"),
};

const CXMLInterfacePharse::ControlElement* CXMLInterfacePharse::FindControlElement(
    std::string_view name) {
    // A plain scan of a short table. The returned pointer refers to static storage, so it stays
    // valid for as long as the program runs.
    for (const ControlElement& row : ControlElement::s_elements) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

CCtlStatic* CXMLInterfacePharse::CreateControl(const ControlElement& row, CElement& element,
                                               CCtlWindow* parent) {
    // The row is passed along with the call because ReadWith needs its tip setting and its
    // message, which are not part of the template instance. A null result means the element
    // failed.
    return row.read(*this, element, parent, row);
}

}  // namespace Ctl2D
