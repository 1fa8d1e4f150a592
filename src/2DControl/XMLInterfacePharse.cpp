// The layout reader's walk: each element of a container is a control, an effect group or a
// container; anything else among a container's children (a comment, text, CDATA) fails the
// load, as it always has, so a layout never half-loads silently. Each file, including the file
// of an InterfaceWindow and a tip, is parsed into its own document, so reading one never
// disturbs the walk of another.

#include "2DControl/XMLInterfacePharse.h"
#include "2DControl/XMLInterfacePharse_local.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <set>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTip.h"
#include "2DControl/FormatText.h"
#include "2DControl/IUIMgr.h"
#include "2DControl/UIPicFolder.h"
#include "2DControl/XmlValue.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/FilePath.h"
#include "system/PackFile.h"

namespace Ctl2D {

namespace {

// The file's GBK as UTF-8 for the parser: ASCII runs are copied, only the double-byte
// characters go through the converter (most of a layout is ASCII, and the converter is slow).
std::string LayoutToUtf8(std::string_view gbk) {
    std::string out;
    // A two-byte GBK character often takes three bytes in UTF-8, so an eighth is added to limit
    // regrowth: 800 bytes of input reserve 900.
    out.reserve(gbk.size() + gbk.size() / 8);
    size_t pos = 0;
    while (pos < gbk.size()) {
        size_t end = pos;
        // Eight bytes at a time while none has its top bit set.
        for (uint64_t word = 0; end + 8 <= gbk.size(); end += 8) {
            // Copied out rather than read through a cast pointer, since the position need not be
            // aligned for a 64-bit read.
            std::memcpy(&word, gbk.data() + end, 8);
            if ((word & 0x8080808080808080ull) != 0) {
                break;
            }
        }
        // Finishes byte by byte: it finds the exact lead byte inside the word that stopped the
        // loop above, and covers a tail shorter than eight bytes.
        while (end < gbk.size() && !GbkIsLeadByte(gbk[end])) {
            ++end;
        }
        out.append(gbk.substr(pos, end - pos));
        pos = end;
        // Steps by whole characters, because the second byte of a GBK pair can lie in the ASCII
        // range and must not be tested alone. Neighbouring characters go to the converter in one
        // call: "ab", two Chinese characters and "c" make one conversion between two plain copies.
        while (end < gbk.size() && GbkIsLeadByte(gbk[end])) {
            end = GbkNextPos(gbk, end);
        }
        if (end > pos) {
            out += GbkToUtf8(gbk.substr(pos, end - pos));
            pos = end;
        }
    }
    return out;
}

// The parser's default drops comments, and then CreateChildren could not refuse them. Text made
// only of white space is still dropped, so the indentation between elements does not count as
// text.
constexpr unsigned LAYOUT_PARSE_FLAGS = pugi::parse_default | pugi::parse_comments;

// Scroll bars below a window, depth first, a control before its children, in list order.
void CollectWheelScrollBars(CCtlWindow* window, std::vector<CCtlWindow*>& out) {
    // The window itself is not tested, only what lies below it. Bars are appended to the list
    // without clearing it, and the children of a bar are searched too.
    for (CCtlWindow* child = window->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        if (child->GetType() == CTL_SCROLLBAR) {
            out.push_back(child);
        }
        CollectWheelScrollBars(child, out);
    }
}

// Without a manager the control is still made and attached; it just cannot be found by name
// through the manager.
void RegisterControl(CCtlWindow* control) {
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->RegisterControl(control->GetName(), control);
    }
}

const char* NodeKind(pugi::xml_node_type type) {
    switch (type) {
    case pugi::node_comment:
        return "a comment";
    case pugi::node_pcdata:
        return "text";
    case pugi::node_cdata:
        return "a CDATA section";
    case pugi::node_pi:
        return "a processing instruction";
    default:
        return "a node that is not an element";
    }
}

}  // namespace

CXMLInterfacePharse::CXMLInterfacePharse()  = default;
CXMLInterfacePharse::~CXMLInterfacePharse() = default;

// Set the size before loading a screen: CreateScreen takes the screen's rectangle from here, not
// from the file.
void CXMLInterfacePharse::SetScreenSize(int32_t width, int32_t height) {
    m_screenWidth  = width;
    m_screenHeight = height;
}

bool CXMLInterfacePharse::Fail(const CElement& element, const std::string& what) {
    if (m_error.empty()) {
        char where[64];
        std::snprintf(where, sizeof where, " line %d", element.Doc().LineOf(element.Node()));
        m_error = element.Doc().label + where + ", element " + element.Name() + ": " + what;
    }
    return false;
}

// For failures that have no element to name, such as a missing file or root. The first error wins
// here as in Fail.
bool CXMLInterfacePharse::FailDocument(const std::string& what) {
    if (m_error.empty()) {
        m_error = what;
    }
    return false;
}

// --- files ---------------------------------------------------------------------------------------

bool CXMLInterfacePharse::ReadDocument(const char* path, Document& doc) {
    CPackFile file;
    if (path == nullptr || !file.Open(path)) {
        // Only a real path is logged as a missing file; a null or empty one is a mistake in the
        // request and is reported through the error text alone.
        if (path != nullptr && *path != '\0') {
            MRV_LOG_MISSING_PACK_FILE("layout", path);
        }
        return FailDocument(std::string(path != nullptr ? path : "(no path)") +
                            ": the layout cannot be opened");
    }
    const uint32_t size = file.GetSize();
    // Tested before the buffer is allocated, so an absurd size costs no memory.
    if (size > MAX_FILE_BYTES) {
        return FailDocument(std::string(path) + ": the layout has " + std::to_string(size) +
                            " bytes, more than a layout may have");
    }
    std::string bytes(size, '\0');
    // A short read has to fail here, because the rest of the buffer would still hold NUL bytes and
    // be parsed as part of the layout.
    if (file.Read(bytes.data(), size) != size) {
        return FailDocument(std::string(path) + ": the layout cannot be read whole");
    }
    return ParseDocument(bytes, path, doc);
}

bool CXMLInterfacePharse::ParseDocument(std::string_view gbk, const std::string& label,
                                        Document& doc) {
    doc.label = label;
    // The converted text stays in the document because the parser's error offset counts UTF-8
    // bytes; counting lines in the GBK input would drift after the first Chinese character.
    doc.text  = LayoutToUtf8(gbk);  // the GB2312 the file declares plays no part
    const pugi::xml_parse_result result = doc.xml.load_buffer(
        doc.text.data(), doc.text.size(), LAYOUT_PARSE_FLAGS, pugi::encoding_utf8);
    if (!result) {
        const auto line =
            1 + std::count(doc.text.begin(),
                           doc.text.begin() + std::clamp<ptrdiff_t>(result.offset, 0,
                                                                    static_cast<ptrdiff_t>(doc.text.size())),
                           '\n');
        return FailDocument(label + " line " + std::to_string(line) + ": not well-formed XML (" +
                            result.description() + ")");
    }
    return true;
}

bool CXMLInterfacePharse::LoadScreen(CCtlStatic* screen, const char* path) {
    // Each load starts with an empty error, as Fail would otherwise keep reporting the one from an
    // earlier load.
    m_error.clear();
    if (screen == nullptr) {
        return FailDocument("no screen control to load into");
    }
    Document doc;
    return ReadDocument(path, doc) && LoadScreenDocument(screen, doc);
}

// The same as LoadScreen without the pack file; the label takes the place of the path in error
// messages.
bool CXMLInterfacePharse::LoadScreenFromMemory(CCtlStatic* screen, std::string_view bytes,
                                               const std::string& label) {
    m_error.clear();
    if (screen == nullptr) {
        return FailDocument("no screen control to load into");
    }
    Document doc;
    return ParseDocument(bytes, label, doc) && LoadScreenDocument(screen, doc);
}

bool CXMLInterfacePharse::LoadScreenDocument(CCtlStatic* screen, Document& doc) {
    const pugi::xml_node root = doc.xml.child("Screen");
    if (!root) {
        return FailDocument(doc.label + ": no Screen element");
    }
    // CreateChildren takes its document from the top of this stack. The entry points to a local of
    // the caller, so it has to be popped on failure as well, which is why the result is kept in a
    // variable instead of being returned directly.
    m_documents.push_back(&doc);
    CElement   element(*this, root, doc);
    // The screen is set up first because the children are made inside it; if that fails, no child
    // is read.
    const bool ok = CreateScreen(element, screen) && CreateChildren(root, screen, 1);
    m_documents.pop_back();
    return ok;
}

bool CXMLInterfacePharse::LoadWindow(CCtlWindow* parent, const char* path) {
    m_error.clear();
    if (parent == nullptr) {
        return FailDocument("no window to load into");
    }
    Document doc;
    if (!ReadDocument(path, doc)) {
        return false;
    }
    // Only the children of the root are used. They go straight into the given parent, and the
    // attributes of the Window element itself are not read.
    const pugi::xml_node root = doc.xml.child("Window");
    if (!root) {
        return FailDocument(doc.label + ": no Window element");
    }
    m_documents.push_back(&doc);
    const bool ok = CreateChildren(root, parent, 1);
    m_documents.pop_back();
    return ok;
}

// --- the walk ------------------------------------------------------------------------------------

bool CXMLInterfacePharse::CreateChildren(const pugi::xml_node& node, CCtlWindow* parent,
                                         int depth) {
    // The innermost file being walked. An InterfaceWindow or a tip pushes its own document on top,
    // so the line numbers in errors belong to the right file.
    Document& doc = *m_documents.back();
    // A null node's type ends the walk, without a further call into the parser.
    for (pugi::xml_node child = node.first_child();; child = child.next_sibling()) {
        const pugi::xml_node_type type = child.type();
        if (type == pugi::node_null) {
            break;
        }
        if (type != pugi::node_element) {
            // The offending node has no element name to report, so the error names its container
            // and quotes the node's own line.
            CElement container(*this, node, doc);
            return Fail(container, std::string(NodeKind(type)) + " among the children (line " +
                                       std::to_string(doc.LineOf(child)) + ")");
        }
        CElement element(*this, child, doc);
        // Bounds the recursion. Direct children of the root have depth 1, so an element at exactly
        // MAX_DEPTH is still accepted and one level below it is refused.
        if (depth > MAX_DEPTH) {
            return Fail(element, "elements nested deeper than " + std::to_string(MAX_DEPTH));
        }
        const std::string_view name = child.name();
        CCtlStatic*            made = nullptr;
        if (const ControlElement* const row = FindControlElement(name); row != nullptr) {
            made = CreateControl(*row, element, parent);
        } else if (name == "InterfaceWindow") {
            made = CreateInterfaceWindow(element, parent, depth);
        } else if (name == "Effects") {
            if (!CreateEffects(child, parent)) {
                return false;
            }
            // Effects belong to the parent and make no control, so there is nothing to register or
            // descend into.
            continue;
        } else {
            // An element with an unknown name is skipped together with all below it, whereas a
            // comment or text fails the load.
            continue;
        }
        if (made == nullptr) {
            // This general message is stored only when the maker has not already recorded a more
            // exact one.
            return Fail(element, "the control cannot be made");
        }
        // An ordinary control is registered before its children. An InterfaceWindow comes after
        // its contents, which CreateInterfaceWindow has walked already.
        RegisterControl(made);
        // The contents of an InterfaceWindow come from its file; elements written inside it in
        // this file are not read.
        if (name != "InterfaceWindow") {
            if (!CreateChildren(child, made, depth + 1)) {
                return false;
            }
        }
        // Has to follow the children, as the scroll bars do not exist before. When a window lies
        // inside another and both want the wheel, the inner window's bars are in both lists.
        if (name == "Window" && made->GetNeedScrollWheel()) {
            CollectWheelScrollBars(made, made->GetWheelList());
        }
    }
    return true;
}

// Reads position and size and stores edges: x 10 and w 100 give left 10 and right 110. A missing w
// or h counts as 0, but x and y have to be present.
bool CXMLInterfacePharse::ReadRect(CElement& element, DevRect* rect) {
    int32_t           x = 0, y = 0, w = 0, h = 0;
    const char* const xText = element.Find("x");
    const char* const yText = element.Find("y");
    if (xText == nullptr || yText == nullptr) {
        return Fail(element, "x and y are required");
    }
    using G = CElement::Got;
    if (element.IntFrom("x", xText, &x) == G::Bad || element.IntFrom("y", yText, &y) == G::Bad ||
        element.Int("w", &w) == G::Bad || element.Int("h", &h) == G::Bad) {
        return false;
    }
    int32_t right = 0, bottom = 0;
    // Signed overflow is undefined in C++, so the sum is checked: x 2147483647 with w 1 is
    // refused.
    if (__builtin_add_overflow(x, w, &right) || __builtin_add_overflow(y, h, &bottom)) {
        return Fail(element, "the rectangle reaches past the largest position");
    }
    *rect = {x, y, right, bottom};
    return true;
}

bool CXMLInterfacePharse::ReadName(CElement& element, CCtlStatic* control) {
    std::string_view    name;
    std::string         converted;
    const CElement::Got got = element.TextView("name", &name, &converted);
    if (got == CElement::Got::Bad) {
        return false;
    }
    // The name is optional; without it the control keeps the one it has, and no prefix is applied.
    if (got == CElement::Got::Absent) {
        return true;
    }
    // The limit covers the prefix too and counts bytes, not characters: "shop:" and "buy" use 8.
    if (m_prefix.size() + name.size() > MAX_NAME_BYTES) {
        // The message shows only the first 40 bytes, so an overlong name does not flood it.
        const std::string full = m_prefix + std::string(name);
        return Fail(element, "the name " + full.substr(0, 40) + "... has " +
                                 std::to_string(full.size()) + " bytes, more than " +
                                 std::to_string(MAX_NAME_BYTES));
    }
    if (m_prefix.empty()) {
        control->SetName(name);  // straight from the parsed text
    } else {
        control->SetName(m_prefix + std::string(name));
    }
    return true;
}

bool CXMLInterfacePharse::ReadTip(CElement& element, CCtlStatic* control) {
    if (!element.Has("tip_xml")) {
        return true;  // nearly every control: nothing to convert or copy
    }
    std::string tipName;
    const CElement::Got got = element.Text("tip_xml", &tipName);
    // An unreadable attribute is a fault of this layout and fails it, unlike a fault in the tip
    // file it names.
    if (got == CElement::Got::Bad) {
        return false;
    }
    if (got == CElement::Got::Ok) {
        control->SetTipWindow(LoadTip(tipName));  // a broken tip never fails the layout
    }
    return true;
}

// Runs in the middle of another file's walk, so it keeps its own document and hands back the error
// and prefix as it found them. It returns null on any failure, and the reason goes only to the
// log.
std::unique_ptr<CCtlTip> CXMLInterfacePharse::LoadTip(const std::string& tipName) {
    const std::string path = "Tips\\" + tipName;
    if (path.size() > MAX_TIP_PATH_BYTES) {
        MRV_LOG_WARNING("the tip path of %zu bytes is longer than %zu: no tip", path.size(),
                        MAX_TIP_PATH_BYTES);
        return nullptr;
    }
    const std::string     savedError = m_error;
    // The prefix is saved but not cleared, so names inside the tip are read with the prefix of the
    // layout that asked for it.
    const std::string     savedPrefix = m_prefix;
    const CPicFolderScope folder(ExtractFolderPath(path));
    // Emptied so that Fail records the tip's own first error for the log line below.
    m_error.clear();
    std::unique_ptr<CCtlTip> tip;
    Document                 doc;
    if (ReadDocument(path.c_str(), doc)) {
        const pugi::xml_node root = doc.xml.child("Tip");
        m_documents.push_back(&doc);
        if (root) {
            CElement element(*this, root, doc);
            DevRect  rect;
            if (ReadRect(element, &rect)) {
                tip = std::make_unique<CCtlTip>(CCtlTip::WITH_ITEMS);
                std::string background;
                DevRect     label;
                bool ok = ReadName(element, tip.get()) &&
                          element.Text("background", &background) != CElement::Got::Bad;
                // The label rectangle changes only when both label_x and label_y are given;
                // otherwise the tip keeps its own.
                if (ok && element.Has("label_x") && element.Has("label_y")) {
                    int32_t lx = 0, ly = 0, lw = 0, lh = 0;
                    ok = element.Int("label_x", &lx) != CElement::Got::Bad &&
                         element.Int("label_y", &ly) != CElement::Got::Bad &&
                         element.Int("label_w", &lw) != CElement::Got::Bad &&
                         element.Int("label_h", &lh) != CElement::Got::Bad;
                    label = tip->GetLabelRect();
                    // A size counts only when both parts are non-zero. label_x 5 with label_w 80
                    // and label_h 20 gives a right edge of 85, but label_w 80 without a label_h
                    // keeps the current width and height, moved to the new position.
                    const int32_t width  = lw != 0 && lh != 0 ? lw : label.right - label.left;
                    const int32_t height = lw != 0 && lh != 0 ? lh : label.bottom - label.top;
                    int32_t       right = 0, bottom = 0;
                    ok = ok && !__builtin_add_overflow(lx, width, &right) &&
                         !__builtin_add_overflow(ly, height, &bottom);
                    tip->SetLabelRect({lx, ly, right, bottom});
                }
                // The steps stop at the first that fails, and the children come last because they
                // are made inside the finished tip.
                ok = ok && tip->Create(background.empty() ? nullptr : background.c_str(), &rect,
                                       nullptr) &&
                     tip->ApplyFade() && CreateChildren(root, tip.get(), 1);
                if (!ok) {
                    // A tip that failed part way is destroyed whole instead of being shown with
                    // some items lacking.
                    tip.reset();
                }
            }
        } else {
            FailDocument(doc.label + ": no Tip element");
        }
        m_documents.pop_back();
    }
    // Logged before the saved error is put back, while m_error still holds the tip's reason.
    if (tip == nullptr) {
        MRV_LOG_WARNING("no tip from %s: %s", path.c_str(), m_error.c_str());
    }
    // Restored on success and failure alike; a tip's error left here would be mistaken for the
    // layout's, and would hide a later real one.
    m_error  = savedError;
    m_prefix = savedPrefix;
    return tip;
}

// --- windows and containers ----------------------------------------------------------------------

bool CXMLInterfacePharse::CreateScreen(CElement& element, CCtlStatic* screen) {
    std::string name, background;
    if (element.Text("name", &name) == CElement::Got::Bad ||
        element.Text("background", &background) == CElement::Got::Bad) {
        return false;
    }
    // A file without the attribute leaves the screen's present name alone, which matters as one
    // screen control can be loaded again.
    if (element.Has("name")) {
        screen->SetName(m_prefix + name);
    }
    // Cleared before Create, so a file that names no background ends with none.
    screen->SetBackground(nullptr, nullptr);  // the previous screen's picture goes
    screen->m_texture = 0;
    const DevRect rect{0, 0, m_screenWidth, m_screenHeight};
    if (!screen->Create(background.empty() ? nullptr : background.c_str(), &rect, nullptr, -1)) {
        return Fail(element, "the screen cannot be made");
    }
    return true;
}

// The path, the nesting, the file and its container are all checked before the window is made, so
// a failure in any of them adds nothing to the parent.
CCtlStatic* CXMLInterfacePharse::CreateInterfaceWindow(CElement& element, CCtlWindow* parent,
                                                       int depth) {
    std::string path;
    if (element.Text("xmlpath", &path) != CElement::Got::Ok) {
        Fail(element, "xmlpath is required");
        return nullptr;
    }
    // Counts files inside files, apart from the element depth. A file that names itself is stopped
    // here with a message that hints at the cause.
    if (m_interfaceDepth >= MAX_INTERFACE_DEPTH) {
        Fail(element, "InterfaceWindow files nested deeper than " +
                          std::to_string(MAX_INTERFACE_DEPTH) + " (does " + path +
                          " name itself?)");
        return nullptr;
    }
    Document doc;
    if (!ReadDocument(path.c_str(), doc)) {
        return nullptr;
    }
    // An element WinMainEffect whose name is also "WinMainEffect" is preferred as the container,
    // and then only its children are read. Failing that, the children of Screen are used. A
    // missing Screen gives null nodes all along the chain and reaches the error below.
    pugi::xml_node container =
        doc.xml.child("Screen").find_child_by_attribute("WinMainEffect", "name", "WinMainEffect");
    if (!container) {
        container = doc.xml.child("Screen");
    }
    if (!container) {
        Fail(element, path + " has no Screen element");
        return nullptr;
    }
    const CPicFolderScope folder(ExtractFolderPath(path));
    const std::string     savedPrefix = m_prefix;
    // The window that holds the file's controls is read as a Window element is.
    CCtlStatic* const window = CreateControl(*FindControlElement("Window"), element, parent);
    bool              ok     = window != nullptr;
    if (ok) {
        // Keeps names from different files apart: in a window named "shop", a control named "buy"
        // becomes "shop:buy". Two windows can thus show the same file without their controls'
        // names clashing, as long as the windows' own names differ.
        m_prefix = window->GetName() + ":";
        ++m_interfaceDepth;
        m_documents.push_back(&doc);
        // The element depth carries on from the outer file, so MAX_DEPTH holds across files and
        // does not start again in each.
        ok = CreateChildren(container, window, depth + 1);
        m_documents.pop_back();
        --m_interfaceDepth;
    }
    // Put back on failure too, so that siblings read after this window get the outer prefix.
    m_prefix = savedPrefix;
    return ok ? window : nullptr;
}

// --- effects -------------------------------------------------------------------------------------

bool CXMLInterfacePharse::CreateEffects(const pugi::xml_node& node, CCtlWindow* target) {
    Document& doc = *m_documents.back();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        // The same rule as among controls: a comment or text fails the load, while an element with
        // an unknown name passes through CreateEffect unused.
        if (child.type() != pugi::node_element) {
            CElement container(*this, node, doc);
            return Fail(container, std::string(NodeKind(child.type())) + " among the effects (line " +
                                       std::to_string(doc.LineOf(child)) + ")");
        }
        CElement element(*this, child, doc);
        if (!CreateEffect(element, target)) {
            return false;
        }
    }
    return true;
}

// Each kind gathers its values in a parameter record and attaches the effect only once all of them
// have been read, so a bad value leaves nothing on the target. The name is read after that, which
// is why its failures have to remove the effect again.
bool CXMLInterfacePharse::CreateEffect(CElement& element, CCtlWindow* target) {
    using G                    = CElement::Got;
    const std::string_view kind = element.Name();
    CCtlEffect*            made = nullptr;
    bool                   startDirectly = false;
    // The timing attributes the kinds share. A null period or backward marks a kind that does not
    // read that attribute, as Animation does. An absent attribute is accepted; only a malformed
    // one stops the load.
    const auto common = [&](uint32_t* startTime, uint32_t* elapse, uint32_t* period,
                            int32_t* repeat, bool* backward) {
        return element.Uint("start_time", startTime) != G::Bad &&
               element.Uint("elapse", elapse) != G::Bad &&
               (period == nullptr || element.Uint("period", period) != G::Bad) &&
               element.Int("repeat_times", repeat) != G::Bad &&
               (backward == nullptr || element.Bool("enable_backward", backward) != G::Bad);
    };
    if (kind == "Animation") {
        EftAnimationParams p;
        p.target = target;
        if (!common(&p.startTime, &p.elapse, nullptr, &p.repeatTimes, nullptr)) {
            return false;
        }
        const G got = element.Text("ani_name", &p.animation);
        if (got == G::Bad) {
            return false;
        }
        if (got == G::Absent) {
            return Fail(element, "xml error: ani_name must be specified");
        }
        made = Attach<CEftAnimation>(p);
    } else if (kind == "TransForm") {
        EftTransformParams p;
        p.target = target;
        // The move begins where the target stands when the layout is read, so the target needs its
        // position before its Effects element is reached. CreateChildren makes a control before it
        // walks the children, which ensures this.
        p.startX = target->m_x;
        p.startY = target->m_y;
        int32_t tx = 0, ty = 0;
        for (const auto& [attr, out] :
             {std::pair{AttrName("targetx"), &tx}, {AttrName("targety"), &ty}}) {
            const G got = element.Int(attr, out);
            if (got == G::Bad) {
                return false;
            }
            // Both target coordinates are required, since a default of 0 would send the control to
            // the corner unnoticed.
            if (got == G::Absent) {
                element.BadValue(attr, "");
                return false;
            }
        }
        p.targetX = static_cast<float>(tx);
        p.targetY = static_cast<float>(ty);
        if (!common(&p.startTime, &p.elapse, &p.period, &p.repeatTimes, &p.backward) ||
            element.Bool("startdirectly", &startDirectly) == G::Bad) {
            return false;
        }
        CEftTransform* const move = Attach<CEftTransform>(p);
        // With startdirectly the effect runs as soon as it is loaded; without it, nothing here
        // sets it going.
        if (startDirectly) {
            move->Restart();
        }
        made = move;
    } else if (kind == "AlphaBlend") {
        EftAlphaBlendParams p;
        p.target = target;
        if (element.Float("start_alpha_rate", &p.startAlpha) == G::Bad ||
            element.Float("end_alpha_rate", &p.endAlpha) == G::Bad ||
            !common(&p.startTime, &p.elapse, &p.period, &p.repeatTimes, &p.backward) ||
            element.Bool("startdirectly", &startDirectly) == G::Bad) {
            return false;
        }
        CEftAlphaBlend* const fade = Attach<CEftAlphaBlend>(p);
        if (startDirectly) {
            fade->Restart();
        }
        made = fade;
    } else if (kind == "Scale") {
        EftScaleParams p;
        p.target   = target;
        int32_t cx = 0, cy = 0;
        if (element.Float("start_ratex", &p.startX) == G::Bad ||
            element.Float("start_ratey", &p.startY) == G::Bad ||
            element.Float("end_ratex", &p.endX) == G::Bad ||
            element.Float("end_ratey", &p.endY) == G::Bad ||
            element.Int("centerx", &cx) == G::Bad || element.Int("centery", &cy) == G::Bad ||
            !common(&p.startTime, &p.elapse, &p.period, &p.repeatTimes, &p.backward) ||
            element.Bool("startdirectly", &startDirectly) == G::Bad) {
            return false;
        }
        p.centreX               = static_cast<float>(cx);
        p.centreY               = static_cast<float>(cy);
        CEftScale* const scale = Attach<CEftScale>(p);
        if (startDirectly) {
            scale->Restart();
        }
        made = scale;
    } else if (kind == "Circumgyrate") {
        EftCircumgyrateParams p;
        p.target = target;
        // With no attributes this is one full turn, from 0 to 360 degrees, about the z axis (0, 0,
        // 1).
        int32_t start = 0, end = 360, cx = 0, cy = 0, ax = 0, ay = 0, az = 1;
        if (element.Int("start_angle", &start) == G::Bad || element.Int("end_angle", &end) == G::Bad ||
            element.Int("centerx", &cx) == G::Bad || element.Int("centery", &cy) == G::Bad ||
            element.Int("axisx", &ax) == G::Bad || element.Int("axisy", &ay) == G::Bad ||
            element.Int("axisz", &az) == G::Bad ||
            !common(&p.startTime, &p.elapse, &p.period, &p.repeatTimes, &p.backward) ||
            element.Bool("startdirectly", &startDirectly) == G::Bad) {
            return false;
        }
        p.startDegrees = static_cast<float>(start);
        p.endDegrees   = static_cast<float>(end);
        p.centreX      = static_cast<float>(cx);
        p.centreY      = static_cast<float>(cy);
        p.axis         = {static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(az)};
        CEftCircumgyrate* const turn = Attach<CEftCircumgyrate>(p);
        if (startDirectly) {
            turn->Start();
        }
        made = turn;
    } else {
        // Leaves before the naming below, where made would still be null.
        return true;  // another name is skipped
    }
    std::string name;
    const G     got = element.Text("name", &name);
    if (got == G::Bad) {
        // The effect is already attached to the target, so returning alone would leave it there.
        made->Remove();
        return false;
    }
    if (got == G::Ok) {
        // Effects take the same prefix and byte limit as controls, so those of an included file
        // stay apart by name as well.
        const std::string full = m_prefix + name;
        if (full.size() > MAX_NAME_BYTES) {
            made->Remove();
            return Fail(element, "the effect name has more than " + std::to_string(MAX_NAME_BYTES) +
                                     " bytes");
        }
        made->SetName(full);
    }
    // An effect without a name attribute is registered too, under whatever name it already has.
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->RegisterEffect(made->GetName(), made);
    }
    return true;
}

// --- formatted label text ------------------------------------------------------------------------

void FormatString(CCtlLabel* label, const char* format, ...) {
    // A null label or format is ignored, so a caller may pass the result of a failed lookup.
    if (label == nullptr || format == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    // Shortened with the GBK helper because a plain cut at byte 255 could fall between the two
    // bytes of a character.
    label->SetTextString(GbkTruncate(text, 255));
}

}  // namespace Ctl2D
