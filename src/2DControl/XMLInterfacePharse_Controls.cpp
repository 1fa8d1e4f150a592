// The layout reader's control elements. Every creator starts the same way (rectangle, the
// control, its name and its tip), reads its attributes in a fixed order, then runs the
// control's create; a missing required attribute or a value that does not convert fails the
// load with the message the element's table gives, and the control built so far goes with it.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

#include "2DControl/CtlBeatupNote.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlMovie.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlSlider.h"
#include "2DControl/CtlTab.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/IUIMgr.h"
#include "2DControl/XMLInterfacePharse_local.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

using Got = CXMLInterfacePharse::CElement::Got;

constexpr uint32_t kMaxListPixels = 65535;

struct ControlElement {
    const char* name;
    CCtlStatic* (CXMLInterfacePharse::*create)(CXMLInterfacePharse::CElement&, CCtlWindow*);
};

const char* OrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

// "left", "center", "right" (exactly); anything else keeps the value.
void ReadAlign(std::string_view text, uint32_t* align) {
    if (text == "left") {
        *align = TEXT_LEFT;
    } else if (text == "center") {
        *align = TEXT_CENTRE;
    } else if (text == "right") {
        *align = TEXT_RIGHT;
    }
}

void ReadVAlign(std::string_view text, uint32_t* align) {
    if (text == "top") {
        *align = TEXT_TOP;
    } else if (text == "center") {
        *align = TEXT_VCENTRE;
    } else if (text == "bottom") {
        *align = TEXT_BOTTOM;
    }
}

}  // namespace

// The common start: the rectangle (x and y required), the control, its name and its tip.
template <class Control>
std::unique_ptr<Control> CXMLInterfacePharse::BeginControl(CElement& element, DevRect* rect,
                                                           TipUse tip) {
    if (!ReadRect(element, rect)) {
        return nullptr;
    }
    auto control = std::make_unique<Control>();
    if (!ReadName(element, control.get()) ||
        (tip == TIP_READ && !ReadTip(element, control.get()))) {
        return nullptr;
    }
    return control;
}

bool CXMLInterfacePharse::IsControlElement(std::string_view name) {
    static constexpr const char* kNames[] = {"Button",   "ComboButton", "CheckBox",   "Label",
                                             "Label2",   "NumLabel",    "ScrollBarV", "ScrollBarH",
                                             "Slider",   "ProgressBar", "ComboBox",   "ReportList",
                                             "TextList", "Tab",         "Movie",
                                             "BeatupWormNoteShow", "AvtShow"};
    for (const char* known : kNames) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

CCtlStatic* CXMLInterfacePharse::CreateControl(CElement& element, CCtlWindow* parent) {
    static constexpr ControlElement kCreators[] = {
        {"Button", &CXMLInterfacePharse::CreateButton},
        {"ComboButton", &CXMLInterfacePharse::CreateComboButton},
        {"CheckBox", &CXMLInterfacePharse::Create3StateButton},
        {"Label", &CXMLInterfacePharse::CreateLabel},
        {"Label2", &CXMLInterfacePharse::CreateLabel2},
        {"NumLabel", &CXMLInterfacePharse::CreateNumLabel},
        {"ScrollBarV", &CXMLInterfacePharse::CreateScrollBarV},
        {"ScrollBarH", &CXMLInterfacePharse::CreateScrollBarH},
        {"Slider", &CXMLInterfacePharse::CreateSlider},
        {"ProgressBar", &CXMLInterfacePharse::CreateProgressBar},
        {"ComboBox", &CXMLInterfacePharse::CreateComboBox},
        {"ReportList", &CXMLInterfacePharse::CreateReportList},
        {"TextList", &CXMLInterfacePharse::CreateTextList},
        {"Tab", &CXMLInterfacePharse::CreateTab},
        {"Movie", &CXMLInterfacePharse::CreateMovie},
        {"BeatupWormNoteShow", &CXMLInterfacePharse::CreateBeatupNote},
        {"AvtShow", &CXMLInterfacePharse::CreateAvtShow},
    };
    const std::string_view name = element.Name();
    for (const ControlElement& creator : kCreators) {
        if (name == creator.name) {
            return (this->*creator.create)(element, parent);
        }
    }
    return nullptr;
}

// --- shared attribute groups ---------------------------------------------------------------------

namespace {

struct ButtonPictures {
    std::string normal, hover, pushed, gray, focus, mask;
};

}  // namespace

// bgnormal (required), bghover, bgpushed, bggray, bgfocus and bgabnormal.
static bool ReadButtonPictures(CXMLInterfacePharse::CElement& element, ButtonPictures* p,
                               const std::function<bool(const std::string&)>& fail) {
    const Got normal = element.Text("bgnormal", &p->normal);
    if (normal == Got::Bad) {
        return false;
    }
    if (normal == Got::Absent) {
        return fail("xml error: bgnormal must be specified");
    }
    p->hover = p->pushed = p->gray = p->focus = p->normal;
    const Got hover                           = element.Text("bghover", &p->hover);
    if (hover == Got::Ok) {
        p->focus = p->hover;
    }
    return hover != Got::Bad && element.Text("bgpushed", &p->pushed) != Got::Bad &&
           element.Text("bggray", &p->gray) != Got::Bad &&
           element.Text("bgfocus", &p->focus) != Got::Bad &&
           element.Text("bgabnormal", &p->mask) != Got::Bad;
}

// labeltext, align (when asked), color, font, fontheight, bold and italic.
static bool ReadTextSettings(CXMLInterfacePharse::CElement& element, CCtlLabel* label, bool align) {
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
    if (align) {
        if (element.Text("align", &alignText) == Got::Bad) {
            return false;
        }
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
    if (got == Got::Ok) {
        label->SetFontHeight(static_cast<int32_t>(height));
    }
    if (element.Bool("bold", &bold) == Got::Bad || element.Bool("italic", &italic) == Got::Bad) {
        return false;
    }
    if (bold) {
        label->SetBold();
    }
    if (italic) {
        label->SetItalic();
    }
    return true;
}

// --- buttons -------------------------------------------------------------------------------------

CCtlStatic* CXMLInterfacePharse::CreateButton(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    button = BeginControl<CCtlButton>(element, &rect, TIP_READ);
    if (!button) {
        return nullptr;
    }
    ButtonPictures pictures;
    const auto     fail = [&](const std::string& what) { return Fail(element, what); };
    if (!ReadButtonPictures(element, &pictures, fail)) {
        return nullptr;
    }
    int32_t tabId = -1;
    if (const char* tab = element.Find("tabid"); tab != nullptr) {
        const std::optional<int32_t> value = XmlToInt(tab);
        if (!value) {
            return nullptr;  // without a message, as the element always did
        }
        tabId = *value;
    }
    bool        defaultButton = false;
    std::string value;
    if (!ReadTextSettings(element, button.get(), true) ||
        element.Bool("defaultbutton", &defaultButton) == Got::Bad ||
        element.Text("value", &value) == Got::Bad) {
        return nullptr;
    }
    button->SetValue(value);
    if (!button->Create(OrNull(pictures.normal), OrNull(pictures.hover), OrNull(pictures.pushed),
                        OrNull(pictures.gray), OrNull(pictures.focus), &rect, OrNull(pictures.mask),
                        parent, -1)) {
        Fail(element, "the button cannot be made");
        return nullptr;
    }
    (void)tabId;  // tab stops have no effect on the screens
    return button.release();
}

CCtlStatic* CXMLInterfacePharse::CreateComboButton(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    group = BeginControl<CCtlComboButton>(element, &rect, TIP_READ);
    if (!group) {
        return nullptr;
    }
    uint32_t  count   = 0;
    int32_t   spacing = 0;
    const Got got     = element.Uint("combonum", &count);
    if (got == Got::Bad) {
        return nullptr;
    }
    if (got == Got::Absent) {
        Fail(element, "xml error: combonum must be specified");
        return nullptr;
    }
    ButtonPictures pictures;
    const auto     fail = [&](const std::string& what) { return Fail(element, what); };
    if (element.Int("interval", &spacing) == Got::Bad ||
        !ReadButtonPictures(element, &pictures, fail)) {
        return nullptr;
    }
    if (const char* tab = element.Find("tabid"); tab != nullptr && !XmlToInt(tab)) {
        return nullptr;
    }
    bool        defaultButton = false;
    std::string value;
    if (!ReadTextSettings(element, group.get(), true) ||
        element.Bool("defaultbutton", &defaultButton) == Got::Bad ||
        element.Text("value", &value) == Got::Bad) {
        return nullptr;
    }
    group->SetValue(value);
    group->SetItemCount(count);
    group->SetSpacing(spacing);
    if (!group->Create(OrNull(pictures.normal), OrNull(pictures.hover), OrNull(pictures.pushed),
                       OrNull(pictures.gray), OrNull(pictures.focus), &rect, OrNull(pictures.mask),
                       parent)) {
        Fail(element, "the button group cannot be made");
        return nullptr;
    }
    for (CCtlButton* item : group->GetItems()) {
        if (g_pUIMgr != nullptr) {
            g_pUIMgr->RegisterControl(item->GetName(), item);
        }
    }
    return group.release();
}

CCtlStatic* CXMLInterfacePharse::Create3StateButton(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    box = BeginControl<CCtl3StateButton>(element, &rect, TIP_READ);
    if (!box) {
        return nullptr;
    }
    ButtonPictures pictures;
    const auto     fail = [&](const std::string& what) { return Fail(element, what); };
    std::string    value;
    if (!ReadButtonPictures(element, &pictures, fail) ||
        !ReadTextSettings(element, box.get(), true)) {
        return nullptr;
    }
    if (const char* tab = element.Find("tabid"); tab != nullptr && !XmlToInt(tab)) {
        return nullptr;
    }
    if (element.Text("value", &value) == Got::Bad) {
        return nullptr;
    }
    box->SetValue(value);
    if (!box->Create(OrNull(pictures.normal), OrNull(pictures.hover), OrNull(pictures.pushed),
                     OrNull(pictures.gray), OrNull(pictures.focus), &rect, OrNull(pictures.mask),
                     parent, -1)) {
        Fail(element, "the check box cannot be made");
        return nullptr;
    }
    return box.release();
}

// --- labels --------------------------------------------------------------------------------------

namespace {

struct LabelSettings {
    std::string background;
    uint32_t    frameTime = 0;
    int32_t     repeat    = -1;
};

}  // namespace

// background, the text settings, valign, singleline, anielapse, anirepeattimes and value.
static bool ReadLabelSettings(CXMLInterfacePharse::CElement& element, CCtlLabel* label,
                              LabelSettings* s) {
    std::string valign, value, alignText;
    bool        single = true;
    int32_t     repeat = -1;
    if (element.Text("background", &s->background) == Got::Bad ||
        !ReadTextSettings(element, label, true) || element.Text("valign", &valign) == Got::Bad) {
        return false;
    }
    uint32_t v = TEXT_VCENTRE;
    ReadVAlign(valign, &v);
    label->SetVAlign(v);
    const Got gotSingle = element.Bool("singleline", &single);
    if (gotSingle == Got::Bad || element.Uint("anielapse", &s->frameTime) == Got::Bad) {
        return false;
    }
    label->SetSingleLine(single);
    const Got gotRepeat = element.Int("anirepeattimes", &repeat);
    if (gotRepeat == Got::Bad || element.Text("value", &value) == Got::Bad) {
        return false;
    }
    if (gotRepeat == Got::Ok) {
        s->repeat = repeat;
    }
    label->SetValue(value);
    label->SetFrameTime(s->frameTime);
    return true;
}

CCtlStatic* CXMLInterfacePharse::CreateLabel(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    label = BeginControl<CCtlLabel>(element, &rect, TIP_READ);
    if (!label) {
        return nullptr;
    }
    LabelSettings s;
    uint32_t      shadowMode = 0, shadowColour = 0x00FFFFFFu;
    if (!ReadLabelSettings(element, label.get(), &s) ||
        element.Uint("shadowmode", &shadowMode) == Got::Bad ||
        element.Uint("shadowcolor", &shadowColour) == Got::Bad) {
        return nullptr;
    }
    if (shadowMode <= 3) {
        label->m_textStyle = static_cast<int32_t>(shadowMode);
    }
    label->m_outlineColour = shadowColour;
    if (!label->Create(OrNull(s.background), &rect, parent, s.repeat)) {
        Fail(element, "the label cannot be made (a label without w and h needs a background)");
        return nullptr;
    }
    return label.release();
}

CCtlStatic* CXMLInterfacePharse::CreateLabel2(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    label = BeginControl<CCtlLabel2>(element, &rect, TIP_READ);
    if (!label) {
        return nullptr;
    }
    LabelSettings s;
    if (!ReadLabelSettings(element, label.get(), &s)) {
        return nullptr;
    }
    // A second label kind shows neither a background nor its animation.
    if (!label->Create(nullptr, &rect, parent, -1)) {
        Fail(element, "the label needs w and h");
        return nullptr;
    }
    return label.release();
}

// --- numbers -------------------------------------------------------------------------------------

CCtlStatic* CXMLInterfacePharse::CreateNumLabel(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    label = BeginControl<CCtlNumLabel>(element, &rect, TIP_READ);
    if (!label) {
        return nullptr;
    }
    bool hideZeros = false;
    if (element.Bool("hidezero", &hideZeros) == Got::Bad) {
        return nullptr;
    }
    const char* const number = element.Find("number");
    if (number == nullptr) {
        Fail(element, "xml error at number must exist");
        return nullptr;
    }
    const std::optional<uint32_t> value = XmlToUint(number);
    if (!value) {
        Fail(element, "type error");
        return nullptr;
    }
    int32_t gap = 0;
    if (const char* alt = element.Find("alt"); alt != nullptr) {
        const std::optional<int32_t> parsed = XmlToInt(alt);
        if (!parsed) {
            Fail(element, "type error");
            return nullptr;
        }
        gap = *parsed;
    }
    int32_t   digits = 0;
    const Got got    = element.Int("labelnum", &digits);
    if (got == Got::Bad) {
        return nullptr;
    }
    if (got == Got::Absent) {
        Fail(element, "xml error at labelnum=\"\"");
        return nullptr;
    }
    if (digits < 0 || static_cast<uint32_t>(digits) > CCtlNumLabel::MAX_DIGITS) {
        Fail(element, "labelnum " + std::to_string(digits) + ": a number label holds 0 to " +
                          std::to_string(CCtlNumLabel::MAX_DIGITS) + " digits");
        return nullptr;
    }
    std::string digitSet;
    if (element.Text("diginame", &digitSet) != Got::Ok) {
        Fail(element, "xml error at diginame must exist");
        return nullptr;
    }
    rect.right += 1;
    rect.bottom += 1;
    label->SetHideZeros(hideZeros);
    label->SetDigitSpacing(gap);
    if (!label->Create(&rect, *value, digitSet.c_str(), static_cast<uint32_t>(digits), parent)) {
        Fail(element, "the number label cannot be made");
        return nullptr;
    }
    return label.release();
}

// --- bars ----------------------------------------------------------------------------------------

bool CXMLInterfacePharse::ReadScrollBarParts(CElement& element, ScrollBarParts* parts) {
    Document& doc = *m_documents.back();
    for (pugi::xml_node child = element.Node().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        CElement               part(*this, child, doc);
        const std::string_view name = child.name();
        if (name == "ButtonUL" || name == "ButtonDR") {
            ArrowPictures& arrow = name == "ButtonUL" ? parts->up : parts->down;
            const Got      got   = part.Text("bgnormal", &arrow.normal);
            if (got == Got::Bad) {
                return false;
            }
            if (got == Got::Absent) {
                return Fail(part, "xml error: bgnormal must be specified");
            }
            if (part.Text("bghover", &arrow.hover) == Got::Bad ||
                part.Text("bgpushed", &arrow.pushed) == Got::Bad ||
                part.Text("bggray", &arrow.gray) == Got::Bad) {
                return false;
            }
        } else if (name == "Handle") {
            const Got got = part.Text("background", &parts->handle);
            if (got == Got::Bad) {
                return false;
            }
            if (got == Got::Absent) {
                return Fail(part, "xml error: background must be specified");
            }
        }
    }
    return true;
}

// background, maxrange, minrange and pagesize of a scroll bar.
static bool ReadBarRange(CXMLInterfacePharse::CElement& element, CCtlScrollBar* bar,
                         std::string* background) {
    int32_t maximum = 0, minimum = 0, page = 0;
    if (element.Text("background", background) == Got::Bad ||
        element.Int("maxrange", &maximum) == Got::Bad ||
        element.Int("minrange", &minimum) == Got::Bad ||
        element.Int("pagesize", &page) == Got::Bad) {
        return false;
    }
    bar->SetRange(minimum, maximum);
    bar->SetPageSize(page == 0 ? 1 : page);
    return true;
}

CCtlStatic* CXMLInterfacePharse::CreateScrollBarV(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    bar = BeginControl<CCtlScrollBarV>(element, &rect, TIP_READ);
    if (!bar) {
        return nullptr;
    }
    std::string    background;
    bool           need2bt = false;
    ScrollBarParts parts;
    if (!ReadBarRange(element, bar.get(), &background) ||
        element.Bool("need2bt", &need2bt) == Got::Bad || !ReadScrollBarParts(element, &parts)) {
        return nullptr;
    }
    if (!bar->Create(OrNull(background), &rect, parent, parts, true)) {
        Fail(element, "the scroll bar cannot be made");
        return nullptr;
    }
    return bar.release();
}

CCtlStatic* CXMLInterfacePharse::CreateScrollBarH(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    bar = BeginControl<CCtlScrollBarH>(element, &rect, TIP_READ);
    if (!bar) {
        return nullptr;
    }
    std::string    background;
    ScrollBarParts parts;
    if (!ReadBarRange(element, bar.get(), &background) || !ReadScrollBarParts(element, &parts)) {
        return nullptr;
    }
    if (!bar->Create(OrNull(background), &rect, parent, parts)) {
        Fail(element, "the scroll bar cannot be made");
        return nullptr;
    }
    return bar.release();
}

CCtlStatic* CXMLInterfacePharse::CreateSlider(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    slider = BeginControl<CCtlSlider>(element, &rect, TIP_READ);
    if (!slider) {
        return nullptr;
    }
    std::string background;
    int32_t     step = 1, maximum = 0, minimum = 0;
    if (element.Text("background", &background) == Got::Bad ||
        element.Int("step", &step) == Got::Bad) {
        return nullptr;
    }
    const Got gotMax = element.Int("maxrange", &maximum);
    if (gotMax == Got::Bad || element.Int("minrange", &minimum) == Got::Bad) {
        return nullptr;
    }
    slider->SetStep(step);
    if (gotMax == Got::Ok) {
        slider->SetRange(minimum, maximum);
    }
    // The thumb is the first child element, whatever its name.
    std::string          handle;
    const std::string*   handlePicture = nullptr;
    const pugi::xml_node first         = element.Node().find_child(
        [](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    if (first) {
        CElement thumb(*this, first, *m_documents.back());
        if (thumb.Text("background", &handle) == Got::Bad) {
            return nullptr;
        }
        handlePicture = &handle;
    }
    if (!slider->Create(OrNull(background), &rect, parent, handlePicture)) {
        Fail(element, "the slider cannot be made");
        return nullptr;
    }
    return slider.release();
}

CCtlStatic* CXMLInterfacePharse::CreateProgressBar(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    bar = BeginControl<CCtlProgressBar>(element, &rect, TIP_READ);
    if (!bar) {
        return nullptr;
    }
    std::string fore, back, text;
    int32_t     step = 0, minimum = 0, maximum = 0;
    for (const auto& [attr, out] :
         {std::pair{AttrName("forename"), &fore}, {AttrName("backname"), &back}}) {
        const Got got = element.Text(attr, out);
        if (got == Got::Bad) {
            return nullptr;
        }
        if (got == Got::Absent) {
            Fail(element, "xml error: " + std::string(attr.text) + " must be specified");
            return nullptr;
        }
    }
    if (element.Text("statictext", &text) == Got::Bad || element.Int("step", &step) == Got::Bad ||
        element.Int("minrange", &minimum) == Got::Bad ||
        element.Int("maxrange", &maximum) == Got::Bad) {
        return nullptr;
    }
    bar->SetStaticText(GbkTruncate(text, 255));
    bar->SetRange(minimum, maximum);
    bar->SetStartFull();
    if (!bar->Create(fore.c_str(), back.c_str(), &rect, parent)) {
        Fail(element, "the progress bar cannot be made");
        return nullptr;
    }
    return bar.release();
}

// --- lists ---------------------------------------------------------------------------------------

bool CXMLInterfacePharse::ReadColumns(CElement& element, bool reportList, ListLayout* layout) {
    uint32_t  count = 0;
    const Got got   = element.Uint("count", &count);
    if (got == Got::Bad) {
        return false;
    }
    if (got == Got::Absent) {
        return Fail(element, "xml error at count must be specified");
    }
    if (count > CCtlListCtrl::MAX_COLUMNS) {
        return Fail(element, "xml error at count=\"" + std::to_string(count) +
                                 "\": a list has at most " +
                                 std::to_string(CCtlListCtrl::MAX_COLUMNS) + " columns");
    }
    layout->hasColumns  = true;
    layout->columnCount = count;
    layout->columns.assign(count, std::nullopt);
    // One node per column: a Column defines it and the walk moves on; any other node (a
    // comment, another element) uses up this and every later column. Columns past the last
    // node stay unset.
    int32_t        height = 12;
    pugi::xml_node node   = element.Node().first_child();
    for (uint32_t i = 0; i < count && node; ++i) {
        if (node.type() != pugi::node_element || std::string_view(node.name()) != "Column") {
            continue;
        }
        CElement         column(*this, node, *m_documents.back());
        ListColumnLayout c;
        c.face          = reportList ? "" : "SimSun";
        uint32_t  width = 0, fontHeight = 0;
        const Got gotWidth = column.Uint("width", &width);
        if (gotWidth == Got::Bad) {
            return false;
        }
        if (gotWidth == Got::Absent) {
            return Fail(column, "xml error at width must be specified");
        }
        const Got gotHeight = column.Uint("fontheight", &fontHeight);
        if (column.Value("color", &c.colour, XmlToColour) == Got::Bad ||
            column.Text("font", &c.face) == Got::Bad || gotHeight == Got::Bad ||
            column.Bool("bold", &c.bold) == Got::Bad ||
            column.Bool("italic", &c.italic) == Got::Bad) {
            return false;
        }
        // A report list keeps the last font height for the columns that give none.
        if (gotHeight == Got::Ok) {
            height = static_cast<int32_t>(fontHeight);
        } else if (!reportList) {
            height = 12;
        }
        c.width            = static_cast<int32_t>(width);
        c.fontHeight       = height;
        layout->columns[i] = c;
        node               = node.next_sibling();
    }
    return true;
}

bool CXMLInterfacePharse::ReadListLayout(CElement& element, bool reportList, ListLayout* layout) {
    Document& doc = *m_documents.back();
    for (pugi::xml_node child = element.Node().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        CElement               part(*this, child, doc);
        const std::string_view name = child.name();
        if (name == "ScrollBar") {
            if (layout->scrollBar) {
                return Fail(part, "a list has one ScrollBar");
            }
            ListScrollBarLayout bar;
            bar.need2bt = part.Has("need2bt");
            if (part.Text("background", &bar.background) == Got::Bad) {
                return false;
            }
            if (reportList) {
                for (const auto& [attr, out] : {std::pair{AttrName("offsetUL"), &bar.offsetUL},
                                                {AttrName("offsetDR"), &bar.offsetDR}}) {
                    const char* const text = part.Find(attr);
                    if (text == nullptr) {
                        continue;
                    }
                    const std::optional<int32_t> value = XmlToInt(text);
                    if (!value) {
                        return Fail(part, std::string("xml error at offset=\"") + text + "\"");
                    }
                    *out = *value;
                }
            }
            if (!ReadScrollBarParts(part, &bar.parts)) {
                return false;
            }
            layout->scrollBar = bar;
        } else if (name == "Columns") {
            if (!ReadColumns(part, reportList, layout)) {
                return false;
            }
        }
    }
    return true;
}

// height (the row height, never 0), scrollwidth and the text area inside the rectangle, then
// the ScrollBar and Columns children.
bool CXMLInterfacePharse::ReadListBody(CElement& element, const DevRect& rect, bool reportList,
                                       CCtlListCtrl* list, ListLayout* layout) {
    uint32_t height = 20, scroll = 20;
    if (element.Uint("height", &height) == Got::Bad ||
        element.Uint("scrollwidth", &scroll) == Got::Bad) {
        return false;
    }
    if (height == 0) {
        return Fail(element, "xml error at height=\"0\": a row needs a height");
    }
    // Sizes past any screen are cut, so the geometry below never overflows.
    list->SetRowHeight(static_cast<int32_t>(std::min<uint32_t>(height, kMaxListPixels)));
    list->SetItemRect(
        {0, 2,
         rect.right - rect.left - static_cast<int32_t>(std::min<uint32_t>(scroll, kMaxListPixels)),
         rect.bottom - rect.top - 2});
    return ReadListLayout(element, reportList, layout);
}

CCtlStatic* CXMLInterfacePharse::CreateReportList(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    list = BeginControl<CCtlReportList>(element, &rect, TIP_READ);
    if (!list) {
        return nullptr;
    }
    std::string background, hoverPicture, align, valign;
    bool        hoverLight = false;
    if (element.Text("background", &background) == Got::Bad ||
        element.Text("hoverpic", &hoverPicture) == Got::Bad ||
        element.Text("align", &align) == Got::Bad || element.Text("valign", &valign) == Got::Bad ||
        element.Bool("hoverlight", &hoverLight) == Got::Bad) {
        return nullptr;
    }
    uint32_t h = TEXT_CENTRE, v = TEXT_VCENTRE;
    ReadAlign(align, &h);
    ReadVAlign(valign, &v);
    list->SetTextAlign(h, v);
    list->SetHoverHighlight(hoverLight);
    if (!hoverPicture.empty()) {
        list->SetHighlightPicture(hoverPicture.c_str());
    }
    ListLayout layout;
    if (!ReadListBody(element, rect, true, list.get(), &layout)) {
        return nullptr;
    }
    if (!list->Create(OrNull(background), &rect, parent, layout)) {
        Fail(element, "the report list cannot be made");
        return nullptr;
    }
    return list.release();
}

CCtlStatic* CXMLInterfacePharse::CreateTextList(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    list = BeginControl<CCtlTextList>(element, &rect, TIP_READ);
    if (!list) {
        return nullptr;
    }
    std::string background;
    if (element.Text("background", &background) == Got::Bad) {
        return nullptr;
    }
    ListLayout layout;
    if (!ReadListBody(element, rect, false, list.get(), &layout)) {
        return nullptr;
    }
    if (!list->Create(OrNull(background), &rect, parent, layout)) {
        Fail(element, "the text list cannot be made");
        return nullptr;
    }
    return list.release();
}

CCtlStatic* CXMLInterfacePharse::CreateComboBox(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    combo = BeginControl<CCtlComboBox>(element, &rect, TIP_READ);
    if (!combo) {
        return nullptr;
    }
    std::string background, hoverName;
    bool        hoverLight = true;
    if (element.Text("background", &background) == Got::Bad ||
        element.Text("hoverpic", &hoverName) == Got::Bad ||
        !ReadTextSettings(element, combo.get(), false) ||
        element.Bool("hoverlight", &hoverLight) == Got::Bad) {
        return nullptr;
    }
    const pugi::xml_node listBox = element.Node().child("ListBox");
    if (!listBox) {
        Fail(element, "xml error: ListBox must be specified");
        return nullptr;
    }
    CElement        box(*this, listBox, *m_documents.back());
    ComboListLayout layout;
    uint32_t        rowHeight = 20;
    if (box.Text("background", &layout.background) == Got::Bad ||
        box.Int("w", &layout.width) == Got::Bad || box.Int("h", &layout.height) == Got::Bad ||
        box.Uint("height", &rowHeight) == Got::Bad ||
        box.Text("hoverpic", &layout.hoverPicture) == Got::Bad) {
        return nullptr;
    }
    if (rowHeight == 0) {
        Fail(box, "xml error at height=\"0\": a row needs a height");
        return nullptr;
    }
    layout.rowHeight = static_cast<int32_t>(rowHeight);
    if (!ReadListLayout(box, true, &layout.list)) {
        return nullptr;
    }
    if (!combo->Create(OrNull(background), &rect, parent, layout)) {
        Fail(element, "the combo box cannot be made");
        return nullptr;
    }
    return combo.release();
}

// --- tab and movie -------------------------------------------------------------------------------

CCtlStatic* CXMLInterfacePharse::CreateTab(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    tab = BeginControl<CCtlTab>(element, &rect, TIP_READ);
    if (!tab) {
        return nullptr;
    }
    if (!tab->Create(&rect, parent)) {
        Fail(element, "the tab control needs w and h");
        return nullptr;
    }
    return tab.release();
}

CCtlStatic* CXMLInterfacePharse::CreateMovie(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    movie = BeginControl<CCtlMovie>(element, &rect, TIP_NONE);
    if (!movie) {
        return nullptr;
    }
    std::string background, name;
    if (element.Text("background", &background) == Got::Bad) {
        return nullptr;
    }
    if (element.Text("moviename", &name) != Got::Ok) {
        Fail(element, "xml error at moviename must exist");
        return nullptr;
    }
    if (!movie->Create(OrNull(background), name.c_str(), &rect, parent)) {
        Fail(element, "the movie cannot be made");
        return nullptr;
    }
    return movie.release();
}

CCtlStatic* CXMLInterfacePharse::CreateAvtShow(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    show = BeginControl<CCtlAvtShow>(element, &rect, TIP_READ);
    if (!show) {
        return nullptr;
    }
    std::string background;
    if (element.Text("background", &background) == Got::Bad) {
        return nullptr;
    }
    if (!show->Create(OrNull(background), &rect, parent)) {
        Fail(element, "the avatar show cannot be made");
        return nullptr;
    }
    return show.release();
}

// The worm mini-game's note show: its pictures under "MiniGame\\", its hit zone and centre
// lines, then the game's speed, note size and frame timing.
CCtlStatic* CXMLInterfacePharse::CreateBeatupNote(CElement& element, CCtlWindow* parent) {
    DevRect rect;
    auto    show = BeginControl<CCtlBeatupNote>(element, &rect, TIP_NONE);
    if (!show) {
        return nullptr;
    }
    std::string background, moving, beaten, notes;
    if (element.Text("background", &background) == Got::Bad ||
        element.Text("notestyle", &moving) == Got::Bad ||
        element.Text("notestyle_ref", &beaten) == Got::Bad ||
        element.Text("notesfile", &notes) == Got::Bad) {
        return nullptr;
    }
    if (g_pUIPicMgr != nullptr) {
        if (!moving.empty()) g_pUIPicMgr->GetAnim("MiniGame\\" + moving, &show->GetMovingFrames());
        if (!beaten.empty()) g_pUIPicMgr->GetAnim("MiniGame\\" + beaten, &show->GetBeatenFrames());
    }
    float offsetL = 0, offsetR = 0, lineL = 0, lineR = 0;
    if (element.Float("offsetL", &offsetL) == Got::Bad || element.Float("offsetR", &offsetR) == Got::Bad ||
        element.Float("CenterLineL", &lineL) == Got::Bad ||
        element.Float("CenterLineR", &lineR) == Got::Bad) {
        return nullptr;
    }
    show->SetOffsetL(offsetL);
    show->SetOffsetR(offsetR);
    show->SetCenterLineL(lineL);
    show->SetCenterLineR(lineR);
    if (!show->Create(OrNull(background), &rect, parent)) {
        Fail(element, "the note show cannot be made");
        return nullptr;
    }
    show->LoadNotesFile(notes.c_str());
    float   speed = 0, factor = 0;
    int32_t width = 0, height = 0, eachAni = 1, eachAniRef = 1, interval = 0;
    if (element.Float("speed", &speed) == Got::Bad || element.Float("factor", &factor) == Got::Bad ||
        element.Int("columnwidth", &width) == Got::Bad ||
        element.Int("columnheight", &height) == Got::Bad ||
        element.Int("TexEachAni", &eachAni) == Got::Bad ||
        element.Int("TexEachAniRef", &eachAniRef) == Got::Bad ||
        element.Int("AniInterval", &interval) == Got::Bad) {
        return nullptr;
    }
    show->SetSpeed(speed);
    show->SetFactor(factor);
    show->SetNoteWidth(width);
    show->SetNoteHeight(height);
    show->SetMovingFramesPerRow(eachAni);
    show->SetBeatenFramesPerRow(eachAniRef);
    show->SetFrameInterval(interval);
    return show.release();
}

}  // namespace Ctl2D
