// The layout check's reading of a screen: each shown control that draws, with the place its
// picture takes (its texels' alpha read back from the device, so that clear pictures draw
// nothing and opaque ones hide what lies wholly under them) and the place its text takes (laid
// out by the client's font), then the rule of the header over every pair.

#include "LayoutCheck.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "platform/Gbk.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace LayoutCheck {

namespace {

using Ctl2D::CCtlWindow;

constexpr DevRect SCREEN{0, 0, 800, 600};  // the interface's own size, whatever the window's

// One shown control that draws: its rectangle on the screen, the part its picture covers and
// the part its text takes, each when it draws one.
struct Drawn {
    const CCtlWindow*      control = nullptr;
    DevRect                rect;
    std::optional<DevRect> picture;
    std::optional<DevRect> text;
};

const char* KindName(int32_t type) {
    switch (type) {
        case Ctl2D::CTL_BUTTON:
            return "button";
        case Ctl2D::CTL_CHECKBOX:
            return "check box";
        case Ctl2D::CTL_SCROLLBAR:
            return "scroll bar";
        case Ctl2D::CTL_LIST:
            return "list";
        case Ctl2D::CTL_COMBOBOX:
            return "combo box";
        case Ctl2D::CTL_COMBOBUTTON:
            return "button group";
        case Ctl2D::CTL_EDIT:
            return "edit box";
        case Ctl2D::CTL_TEXTLIST:
            return "text list";
        case Ctl2D::CTL_LABEL:
            return "label";
        case Ctl2D::CTL_NUMLABEL:
            return "number label";
        case Ctl2D::CTL_POPMENU:
            return "pop menu";
        case Ctl2D::CTL_PROGRESSBAR:
            return "progress bar";
        case Ctl2D::CTL_SLIDER:
            return "slider";
        default:
            return "window";
    }
}

DevRect ScreenRect(const CCtlWindow& control) {
    DevRect rect{0, 0, control.GetWidth(), control.GetHeight()};
    control.RectToScreen(rect);
    return rect;
}

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// A label kind whose own text is drawn: a plain label always (its text may come later), a
// button or box only with a caption.
const Ctl2D::CCtlLabel* TextLabel(const CCtlWindow& control) {
    const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(&control);
    if (label == nullptr || control.GetType() == Ctl2D::CTL_LABEL2) {
        return nullptr;
    }
    if (control.GetType() != Ctl2D::CTL_LABEL && IsBlank(label->GetText())) {
        return nullptr;
    }
    // A bar's own label (on its fore picture) shows nothing when the bar's fixed text is blank.
    const CCtlWindow* const fore = control.GetParent();
    const auto* const       bar  = fore != nullptr
                                       ? dynamic_cast<const Ctl2D::CCtlProgressBar*>(fore->GetParent())
                                       : nullptr;
    if (bar != nullptr && bar->GetForePicture() == fore && !bar->GetStaticText().empty() &&
        IsBlank(bar->GetStaticText())) {
        return nullptr;
    }
    return label;
}

// The font a label draws with.
CFontD3DWin* FontOf(const Ctl2D::CCtlLabel& label) {
    if (g_pFontMgr == nullptr) {
        return nullptr;
    }
    return g_pFontMgr->GetFontByHandle(
        label.IsFontDirty() ? g_pFontMgr->GetFont(label.GetFontName(), 0, label.GetFontHeight(),
                                                  label.GetFontWeight(), label.IsItalic() ? 1 : 0)
                            : label.GetFont());
}

// The size the label's text takes at its font; nothing without a font.
std::optional<TextSize> MeasureLabel(const Ctl2D::CCtlLabel& label) {
    CFontD3DWin* const font = FontOf(label);
    if (font == nullptr) {
        return std::nullopt;
    }
    const std::string& text  = label.GetText();
    const uint32_t     flags = label.GetDrawFlags();
    TextSize           size;
    font->Layout(text.data(), static_cast<uint32_t>(text.size()), flags, &size,
                 (flags & Ctl2D::TEXT_SINGLE_LINE) != 0 ? -1 : label.GetWidth());
    return size;
}

// Where a control's text shows: a label's measured text placed as it aligns it; the whole
// rectangle of an empty label, a number, an edit box or a list, whose texts come later.
std::optional<DevRect> TextRect(const CCtlWindow& control, const DevRect& rect) {
    switch (control.GetType()) {
        case Ctl2D::CTL_NUMLABEL:
        case Ctl2D::CTL_EDIT:
        case Ctl2D::CTL_LIST:
        case Ctl2D::CTL_TEXTLIST:
        case Ctl2D::CTL_COMBOBOX:
            return rect;
        default:
            break;
    }
    const Ctl2D::CCtlLabel* const label = TextLabel(control);
    if (label == nullptr) {
        return std::nullopt;
    }
    const std::optional<TextSize> size = MeasureLabel(*label);
    if (IsBlank(label->GetText()) || !size ||
        label->GetLayoutMode() == Ctl2D::CCtlLabel::EFFECT_MARQUEE) {
        return rect;
    }
    const uint32_t flags = label->GetDrawFlags();
    const int32_t  w = rect.right - rect.left, h = rect.bottom - rect.top;
    int32_t        x = 0, y = 0;
    if ((flags & Ctl2D::TEXT_RIGHT) != 0) {
        x = w - size->width;
    } else if ((flags & Ctl2D::TEXT_CENTRE) != 0) {
        x = (w - size->width) / 2;
    }
    if ((flags & Ctl2D::TEXT_BOTTOM) != 0) {
        y = h - size->height;
    } else if ((flags & Ctl2D::TEXT_VCENTRE) != 0) {
        y = (h - size->height) / 2;
    }
    return DevRect{rect.left + x, rect.top + y, rect.left + x + size->width,
                   rect.top + y + size->height};
}

// The alpha of the pictures controls show, read from the device's copy of their textures.
class CPictureAlpha {
public:
    // Whether the part of its picture a control shows has a pixel that is not wholly clear: a
    // clear picture is a surface that takes the pointer and shows nothing.
    bool Shows(const CCtlWindow& control) {
        if (dynamic_cast<const Ctl2D::CCtlAvtShow*>(&control) != nullptr) {
            return true;
        }
        if (control.m_texture == 0) {
            return false;
        }
        bool found = false;
        return !Scan(control, control.m_sourceRect, Seek::AnyShown, &found) || found;
    }

    // Whether the control's picture, drawn at `picture` on the screen, is wholly opaque over
    // `region`, so that what lies there under it cannot be seen.
    bool Covers(const CCtlWindow& control, const DevRect& picture, const DevRect& region) {
        if (control.m_texture == 0 || control.m_stretch != 0 ||
            dynamic_cast<const Ctl2D::CCtlAvtShow*>(&control) != nullptr) {
            return false;
        }
        const DevRect& source = control.m_sourceRect;
        const DevRect  part{
            source.left + region.left - picture.left, source.top + region.top - picture.top,
            source.left + region.right - picture.left, source.top + region.bottom - picture.top};
        bool clear = false;
        return Scan(control, part, Seek::AnyNotOpaque, &clear) && !clear;
    }

    // The columns of `part` of a picture that hold a texel not wholly clear, from the part's
    // left; nothing when all are clear or the picture cannot be read.
    std::optional<std::pair<int32_t, int32_t>> ShownColumns(uint32_t texture, const DevRect& part) {
        std::optional<std::pair<int32_t, int32_t>> span;
        for (int32_t x = part.left; x < part.right; ++x) {
            bool found = false;
            if (!Scan(texture, DevRect{x, part.top, x + 1, part.bottom}, Seek::AnyShown, &found)) {
                return std::nullopt;
            }
            if (found) {
                span = std::pair{span ? span->first : x - part.left, x - part.left + 1};
            }
        }
        return span;
    }

private:
    enum class Seek { AnyShown, AnyNotOpaque };

    // Whether a texel of `part` is what is sought (*found); false when the picture cannot be
    // read.
    bool Scan(const CCtlWindow& control, const DevRect& part, Seek seek, bool* found) {
        return Scan(control.m_texture, part, seek, found);
    }
    bool Scan(uint32_t handle, const DevRect& part, Seek seek, bool* found) {
        *found = false;
        if (g_pTextureMgr == nullptr || g_pRenderSys == nullptr ||
            g_pRenderSys->GetDevice() == nullptr) {
            return false;
        }
        CRenderDevice* const       device  = g_pRenderSys->GetDevice();
        const TextureId            texture = g_pTextureMgr->GetD3DTexture(handle);
        const std::vector<int32_t> key{
            static_cast<int32_t>(texture), part.left, part.top, part.right, part.bottom,
            static_cast<int32_t>(seek)};
        if (const auto it = m_seen.find(key); it != m_seen.end()) {
            *found = it->second;
            return true;
        }
        TextureDesc desc;
        if (!device->GetTextureDesc(texture, &desc) || desc.format != TexFormat::A8R8G8B8) {
            return false;
        }
        const LockedRect locked = device->LockTexture(texture, 0, 0);
        if (locked.bits == nullptr) {
            return false;
        }
        const auto* const bytes = static_cast<const uint8_t*>(locked.bits);
        const int32_t bottom    = std::min<int32_t>(part.bottom, static_cast<int32_t>(desc.height));
        const int32_t right     = std::min<int32_t>(part.right, static_cast<int32_t>(desc.width));
        for (int32_t y = std::max(0, part.top); !*found && y < bottom; ++y) {
            const uint8_t* const row = bytes + static_cast<size_t>(y) * locked.pitch;
            for (int32_t x = std::max(0, part.left); x < right && !*found; ++x) {
                const uint8_t alpha = row[static_cast<size_t>(x) * 4 + 3];
                *found              = seek == Seek::AnyShown ? alpha != 0 : alpha != 0xFF;
            }
        }
        device->UnlockTexture(texture, 0);
        m_seen[key] = *found;
        return true;
    }

    std::map<std::vector<int32_t>, bool> m_seen;
};

// Where a control's picture shows: its picture's own size, unless the control stretches it.
DevRect PictureRect(const CCtlWindow& control, const DevRect& rect) {
    if (control.m_stretch != 0 || dynamic_cast<const Ctl2D::CCtlAvtShow*>(&control) != nullptr) {
        return rect;
    }
    const DevRect& source = control.m_sourceRect;
    return {rect.left, rect.top, rect.left + source.right - source.left,
            rect.top + source.bottom - source.top};
}

// The shown controls below `window` that draw, a control before its children and the children
// in drawing order (the newest first).
void CollectDrawn(const CCtlWindow& window, float alpha, CPictureAlpha* pixels,
                  std::vector<Drawn>* out) {
    for (const CCtlWindow* child = window.GetFirstChild(); child != nullptr;
         child                   = child->GetNextSibling()) {
        const float own =
            (child->m_combine & CCtlWindow::COMBINE_ALPHA) != 0 ? alpha * child->m_a : child->m_a;
        if (!child->IsShownFlag() || own < 1.0f / 255.0f) {
            continue;
        }
        if (child->GetWidth() > 0 && child->GetHeight() > 0) {
            Drawn drawn{child, ScreenRect(*child), std::nullopt, std::nullopt};
            if (pixels->Shows(*child)) {
                drawn.picture = PictureRect(*child, drawn.rect);
            }
            drawn.text = TextRect(*child, drawn.rect);
            if (drawn.picture || drawn.text) {
                out->push_back(drawn);
            }
        }
        CollectDrawn(*child, own, pixels, out);
    }
}

bool Intersect(const DevRect& a, const DevRect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool Meet(const std::optional<DevRect>& a, const std::optional<DevRect>& b) {
    return a && b && Intersect(*a, *b);
}

bool Inside(const DevRect& inner, const DevRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool IsAncestor(const CCtlWindow* ancestor, const CCtlWindow* control) {
    for (const CCtlWindow* up = control->GetParent(); up != nullptr; up = up->GetParent()) {
        if (up == ancestor) {
            return true;
        }
    }
    return false;
}

// Whether `control` is a part that a compound control under `panel` (or `panel` itself) lays
// out for itself, such as a list's scroll bar and its arrows.
bool IsOwnPart(const CCtlWindow* panel, const CCtlWindow* control) {
    for (const CCtlWindow* up = control; up != nullptr; up = up->GetParent()) {
        switch (up->GetType()) {
            case Ctl2D::CTL_SCROLLBAR:
            case Ctl2D::CTL_LIST:
            case Ctl2D::CTL_TEXTLIST:
            case Ctl2D::CTL_COMBOBOX:
            case Ctl2D::CTL_SLIDER:
            case Ctl2D::CTL_PROGRESSBAR:
                return true;
            default:
                break;
        }
        if (up == panel) {
            break;
        }
    }
    return false;
}

std::string RectText(const DevRect& r) {
    char text[64];
    std::snprintf(text, sizeof text, "(%d,%d %dx%d)", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    return text;
}

// What is wrong with one control on its own: a text that runs off the control's own picture.
std::string OwnFault(const Drawn& drawn) {
    if (drawn.picture && drawn.text && !Inside(*drawn.text, *drawn.picture)) {
        return "has its text " + RectText(*drawn.text) + " off its own picture " +
               RectText(*drawn.picture);
    }
    return "";
}

// The window of the screen a control belongs to: its ancestor that is a child of the root.
const CCtlWindow* TopWindow(const CCtlWindow& root, const CCtlWindow* control) {
    while (control->GetParent() != nullptr && control->GetParent() != &root) {
        control = control->GetParent();
    }
    return control;
}

// All a control draws: its picture and its text.
DevRect Region(const Drawn& drawn) {
    DevRect region = drawn.picture ? *drawn.picture : *drawn.text;
    if (drawn.picture && drawn.text) {
        region = {std::min(region.left, drawn.text->left), std::min(region.top, drawn.text->top),
                  std::max(region.right, drawn.text->right),
                  std::max(region.bottom, drawn.text->bottom)};
    }
    return region;
}

// Why `above`, drawn after `below`, may not share pixels with it; empty when it may: a picture
// or a text on the picture of a panel drawn before it, away from the panel's text.
std::string OverlapFault(const Drawn& below, const Drawn& above) {
    if (Meet(below.text, above.text)) {
        return "their texts overlap";
    }
    if (Meet(above.picture, below.text)) {
        return "the second covers the first's text";
    }
    if (Meet(above.picture, below.picture) && !Inside(*above.picture, *below.picture)) {
        return Inside(*below.picture, *above.picture) ? "the second is drawn over the first"
                                                      : "neither lies inside the other";
    }
    if (Meet(above.text, below.picture) && !Inside(*above.text, *below.picture)) {
        return "the second's text crosses the first's edge";
    }
    return "";
}

// The band a tag's text takes: the font's pixel height on its line. A tag stacks its lines
// closer than the font's line height, and its glyphs, not its leading, must stay apart.
std::optional<DevRect> GlyphBand(const Drawn& drawn) {
    const Ctl2D::CCtlLabel* const label = TextLabel(*drawn.control);
    if (!drawn.text || label == nullptr || IsBlank(label->GetText())) {
        return drawn.text;
    }
    const DevRect& line   = *drawn.text;
    const int32_t  height = std::min(label->GetFontHeight(), line.bottom - line.top);
    const int32_t  top    = (line.top + line.bottom - height) / 2;
    return DevRect{line.left, top, line.right, top + height};
}

// Why two parts of one tag may not share pixels: their glyphs meet, or a part covers a text
// drawn before it. A text drawn over the tag's own picture stays readable: the marker and the
// emblem sit among its lines.
std::string TagPartsFault(const Drawn& below, const Drawn& above) {
    if (Meet(GlyphBand(below), GlyphBand(above))) {
        return "their texts overlap";
    }
    if (Meet(above.picture, GlyphBand(below))) {
        return "the second covers the first's text";
    }
    if (Meet(above.picture, below.picture) && !Inside(*above.picture, *below.picture)) {
        return Inside(*below.picture, *above.picture) ? "the second is drawn over the first"
                                                      : "neither lies inside the other";
    }
    return "";
}

// The rows a report list shows in which a cell's picture runs onto part of the cell's text, as
// a badge drawn at the cell's left does on a name aligned left.
std::vector<std::string> CellFaults(const Ctl2D::CCtlReportList& list, CPictureAlpha* pixels) {
    std::vector<std::string> faults;
    if (g_pFontMgr == nullptr) {
        return faults;
    }
    const std::vector<Ctl2D::ListColumn>& columns = list.GetColumns();
    const uint32_t                        flags   = list.GetTextFlags();
    const int32_t                         last =
        std::min(list.GetItemCount(), list.GetFirstVisible() + list.GetVisibleRows());
    for (int32_t r = std::max(0, list.GetFirstVisible()); r < last; ++r) {
        const Ctl2D::CListRow* const row = list.GetRowData(r);
        for (size_t c = 0; row != nullptr && c < row->cells.size() && c < columns.size(); ++c) {
            const Ctl2D::ListCell& cell  = row->cells[c];
            const int32_t          width = columns[c].width;
            CFontD3DWin* const     font  = g_pFontMgr->GetFontByHandle(cell.font);
            // The picture is the cell's own or its cell control's, both at the cell's left.
            const uint32_t texture =
                cell.control != nullptr ? cell.control->m_texture : cell.texture;
            if (texture == 0 || !cell.hasText || IsBlank(cell.text) || width <= 0 ||
                font == nullptr) {
                continue;
            }
            const DevRect part    = cell.control != nullptr ? cell.control->m_sourceRect
                                    : cell.pictureHasRect   ? cell.pictureRect
                                                          : DevRect{0, 0, width, list.GetRowHeight()};
            const auto    picture = pixels->ShownColumns(
                   texture, {part.left, part.top, part.left + std::min(width, part.right - part.left),
                             part.bottom});
            TextSize size;
            font->Layout(cell.text.data(), static_cast<uint32_t>(cell.text.size()), flags, &size,
                         -1);
            const int32_t left = (flags & Ctl2D::TEXT_RIGHT) != 0    ? width - size.width
                                 : (flags & Ctl2D::TEXT_CENTRE) != 0 ? (width - size.width) / 2
                                                                     : 0;
            // A text wholly on the picture reads on it as on a tile; one it runs onto is covered.
            const bool meets =
                picture && picture->first < left + size.width && left < picture->second;
            const bool inside =
                picture && picture->first <= left && left + size.width <= picture->second;
            if (meets && !inside) {
                faults.push_back("row " + std::to_string(r) + " column " + std::to_string(c) +
                                 ": its picture covers its text \"" + GbkToUtf8(cell.text) + "\"");
            }
        }
    }
    return faults;
}

}  // namespace

std::string Describe(const CCtlWindow& control) {
    std::string name = control.GetName();
    if (name.empty()) {
        const CCtlWindow* named = control.GetParent();
        while (named != nullptr && named->GetName().empty()) {
            named = named->GetParent();
        }
        name = std::string("an unnamed ") + KindName(control.GetType()) + " in " +
               (named != nullptr ? named->GetName() : std::string("the screen"));
    }
    return name + " " + RectText(ScreenRect(control));
}

std::vector<std::string> FindOverlaps(const CCtlWindow& root, const std::string& screen,
                                      const std::vector<Overlay>&           overlays,
                                      const std::vector<const CCtlWindow*>& tags) {
    // The tag a control belongs to, or null.
    const auto tagOf = [&tags](const CCtlWindow* control) -> const CCtlWindow* {
        for (const CCtlWindow* up = control; up != nullptr; up = up->GetParent()) {
            if (std::find(tags.begin(), tags.end(), up) != tags.end()) {
                return up;
            }
        }
        return nullptr;
    };
    std::vector<Drawn> drawn;
    CPictureAlpha      pixels;
    CollectDrawn(root, 1.0f, &pixels, &drawn);
    // A window may lie over another as a page does: what the other holds wholly under an
    // opaque picture of the page is not seen. Within one window nothing may hide another.
    std::vector<bool> hidden(drawn.size(), false);
    for (size_t i = 0; i < drawn.size(); ++i) {
        const DevRect region = Region(drawn[i]);
        for (size_t j = i + 1; j < drawn.size() && !hidden[i]; ++j) {
            hidden[i] = TopWindow(root, drawn[j].control) != TopWindow(root, drawn[i].control) &&
                        drawn[j].picture && Inside(region, *drawn[j].picture) &&
                        pixels.Covers(*drawn[j].control, *drawn[j].picture, region);
        }
    }
    std::vector<std::string> problems;
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (hidden[i]) {
            continue;
        }
        const Drawn&      one   = drawn[i];
        const std::string fault = OwnFault(one);
        if (!fault.empty()) {
            problems.push_back(screen + ": " + Describe(*one.control) + " " + fault);
        }
        if (const auto* const list = dynamic_cast<const Ctl2D::CCtlReportList*>(one.control)) {
            for (const std::string& cell : CellFaults(*list, &pixels)) {
                problems.push_back(screen + ": " + Describe(*one.control) + " " + cell);
            }
        }
        for (const Overlay& overlay : overlays) {
            if (tagOf(one.control) == nullptr && Meet(overlay.rect, one.text)) {
                problems.push_back(screen + ": " + overlay.name + " " + RectText(overlay.rect) +
                                   " covers the text of " + Describe(*one.control));
            }
        }
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            const Drawn& below = drawn[i];
            const Drawn& above = drawn[j];
            if (hidden[i] || hidden[j] || !Intersect(Region(below), Region(above))) {
                continue;
            }
            if (IsAncestor(below.control, above.control)) {
                // On its panel a control lies wholly on the panel's picture, or beside it; one
                // moved off the screen shows nothing.
                if (!IsOwnPart(below.control, above.control) &&
                    Meet(above.picture, below.picture) && Meet(above.picture, SCREEN) &&
                    !Inside(*above.picture, *below.picture)) {
                    problems.push_back(screen + ": " + Describe(*above.control) +
                                       " runs off the picture of its panel " +
                                       Describe(*below.control));
                }
                continue;
            }
            const CCtlWindow* const belowTag = tagOf(below.control);
            const CCtlWindow* const aboveTag = tagOf(above.control);
            if (belowTag != nullptr && aboveTag != belowTag) {
                continue;  // a tag goes under the screen and other tags, as its figure does
            }
            // A picture may lie on a figure's view as a bubble does, not over the middle of it
            // where the figure stands (its corners may be round).
            const auto* const view = dynamic_cast<const Ctl2D::CCtlAvtShow*>(below.control);
            const DevRect&    r    = below.rect;
            const DevRect middle{r.left + (r.right - r.left) / 4, r.top + (r.bottom - r.top) / 4,
                                 r.right - (r.right - r.left) / 4,
                                 r.bottom - (r.bottom - r.top) / 4};
            if (view != nullptr && view->mainModel != nullptr && above.picture &&
                Inside(middle, *above.picture) &&
                pixels.Covers(*above.control, *above.picture, middle)) {
                problems.push_back(screen + ": " + Describe(*above.control) +
                                   " hides the figure of " + Describe(*below.control));
                continue;
            }
            const std::string fault =
                belowTag != nullptr ? TagPartsFault(below, above) : OverlapFault(below, above);
            if (!fault.empty()) {
                problems.push_back(screen + ": " + Describe(*below.control) + " and " +
                                   Describe(*above.control) + " overlap: " + fault);
            }
        }
    }
    return problems;
}

std::vector<std::string> FindTextsThatDoNotFit(const CCtlWindow& root, const std::string& screen,
                                               Shown which) {
    std::vector<std::string> problems;
    const auto               visit = [&](const auto& self, const CCtlWindow& window) -> void {
        for (const CCtlWindow* child = window.GetFirstChild(); child != nullptr;
             child                   = child->GetNextSibling()) {
            if (which == Shown::Only && !child->IsShownFlag()) {
                continue;
            }
            self(self, *child);
            const Ctl2D::CCtlLabel* const label = TextLabel(*child);
            // A marquee runs its text through the box; icons lay out their own lines.
            if (label == nullptr || IsBlank(label->GetText()) ||
                label->GetLayoutMode() == Ctl2D::CCtlLabel::EFFECT_MARQUEE ||
                !label->GetIcons().empty() || g_pFontMgr == nullptr) {
                continue;
            }
            const std::optional<TextSize> measured = MeasureLabel(*label);
            if (!measured) {
                problems.push_back(screen + ": " + Describe(*child) + " has no font");
                continue;
            }
            const TextSize&    size = *measured;
            const std::string& text = label->GetText();
            if (size.width > child->GetWidth() || size.height > child->GetHeight()) {
                problems.push_back(screen + ": the text \"" + GbkToUtf8(text) + "\" of " +
                                                 Describe(*child) + " takes " + std::to_string(size.width) + "x" +
                                                 std::to_string(size.height) + " at " + label->GetFontName() +
                                                 " " + std::to_string(label->GetFontHeight()) +
                                                 ": it does not fit");
            }
        }
    };
    visit(visit, root);
    return problems;
}

std::vector<std::string> ShownTexts(const CCtlWindow& root) {
    std::vector<std::string> texts;
    const auto               visit = [&](const auto& self, const CCtlWindow& window) -> void {
        for (const CCtlWindow* child = window.GetFirstChild(); child != nullptr;
             child                   = child->GetNextSibling()) {
            if (!child->IsShownFlag()) {
                continue;
            }
            if (const Ctl2D::CCtlLabel* const label = TextLabel(*child);
                label != nullptr && !IsBlank(label->GetText())) {
                texts.push_back(label->GetText());
            }
            self(self, *child);
        }
    };
    visit(visit, root);
    return texts;
}

}  // namespace LayoutCheck
