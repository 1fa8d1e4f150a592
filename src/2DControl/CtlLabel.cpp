// The label's text, its effects and its expression layout. The layout of a text with
// expression icons is one pass per call over the text: a line closes when the next item would
// pass the label's width or the 255-byte line, and every line takes at least one item, so a
// keyword or character wider than the label never stalls the layout.

#include "2DControl/CtlLabel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <set>

#include "2DControl/CtlEffect.h"
#include "2DControl/FormatText.h"
#include "2DControl/IUIMgr.h"
#include "2DControl/UIPicFolder.h"
#include "2DControl/UITime.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/FontD3DWin.h"
#include "system/FontMgr.h"

namespace Ctl2D {

namespace {

// Both tables run to a turning point and back without repeating either end, so wrapping from the
// last entry to the first holds no colour for two steps.
constexpr uint32_t kBlinkColours[]    = {0xFF000000u, 0x80000000u, 0x00000000u, 0x80000000u};
constexpr uint32_t kCycleColours[]    = {0xFFFF12D7u, 0xFFCC1ADEu, 0xFF9922E4u, 0xFF6629EBu,
                                         0xFF3331F1u, 0xFF0039F8u, 0xFF3331F1u, 0xFF6629EBu,
                                         0xFF9922E4u, 0xFFCC1ADEu};
constexpr int32_t  kFallbackByteWidth = 6;

size_t CharBytes(std::string_view text, size_t pos) {
    return GbkNextPos(text, pos) - pos;
}

}  // namespace

// Width in pixels, summed character by character. Without a font each byte counts 6, so "AB" gives
// 12, and so does one double-byte character.
int32_t MeasureText(uint32_t font, std::string_view text) {
    CFontD3DWin* const face = g_pFontMgr != nullptr ? g_pFontMgr->GetFontByHandle(font) : nullptr;
    if (face == nullptr) {
        return static_cast<int32_t>(text.size()) * kFallbackByteWidth;
    }
    int32_t width = 0;
    for (size_t pos = 0; pos < text.size(); pos = GbkNextPos(text, pos)) {
        const auto lead = static_cast<uint8_t>(text[pos]);
        uint16_t   code = lead;
        if (CharBytes(text, pos) == 2) {
            // The lead byte goes in the low half and the trail byte in the high half: bytes B0 A1
            // give 0xA1B0. The uint8_t casts keep a negative char from spreading its sign over the
            // other half.
            code = static_cast<uint16_t>(lead | static_cast<uint8_t>(text[pos + 1]) << 8);
        }
        width += face->CharWidth(code);
    }
    return width;
}

// Returns null when the picture cannot be made, whether Create fails or throws. The layout keeps
// an icon with a null sprite, so its space in the line stays and callers must test the pointer.
std::unique_ptr<CCtlStatic> MakeExpressionSprite(const SChatKeyword& hit, int32_t size) {
    const CPicFolderScope folder(EXPRESSION_FOLDER);
    auto                  sprite = std::make_unique<CCtlStatic>();
    const DevRect         box{0, 0, size, size};
    try {
        // A negative delay becomes 0 here; cast directly to unsigned, -1 would turn into a frame
        // time of over four billion.
        sprite->SetFrameTime(static_cast<uint32_t>(std::max(0, hit.delay)));
        if (!sprite->Create(hit.picture.c_str(), &box, nullptr, -1)) {
            return nullptr;
        }
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the expression %s cannot be shown: %s", hit.picture.c_str(), e.what());
        return nullptr;
    }
    return sprite;
}

CCtlLabel::CCtlLabel() : m_effectTime(UINowMs()) {}
CCtlLabel::~CCtlLabel() = default;

// The font setters only mark the font dirty, so several changes between two ticks cost one lookup.
// Until Tick calls this, m_font is still the old handle, and measuring uses it.
void CCtlLabel::RefreshFont() {
    if (g_pFontMgr != nullptr) {
        m_font = g_pFontMgr->GetFont(m_face, 0, m_height, m_weight, m_italic ? 1 : 0);
    }
    m_fontDirty = false;
}

bool CCtlLabel::Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                       int32_t repeat) {
    // The font is fetched before the base Create, so text can be measured without waiting for the
    // first Tick.
    RefreshFont();
    return CCtlStatic::Create(picture, rect, parent, repeat);
}

// --- text ----------------------------------------------------------------------------------------

void CCtlLabel::SetText(std::string_view text) {
    // In this mode m_lines and m_icons are what gets drawn, so neither the indent nor the marquee
    // applies; m_text just keeps the raw text.
    if (m_exprIcons) {
        LayOutExpressions(text);
        m_text = text;
        return;
    }
    m_text.assign(m_indent, ' ');
    m_text += text;
    if (m_effectMode == EFFECT_MARQUEE) {
        // Restarts the run: the new m_text, indent included, becomes the marquee's source and the
        // display goes back to blanks.
        SetLayoutMode(EFFECT_MARQUEE);
    }
}

void CCtlLabel::SetTextFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    // The cut goes through GbkTruncate because byte 255 can fall inside a double-byte character.
    SetText(GbkTruncate(text, 255));
}

void CCtlLabel::SetNumber(int32_t value) {
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes are
    // enough. The number goes into m_text without the indent that SetText puts in front.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    m_text = text;
    if (m_effectMode == EFFECT_MARQUEE) {
        SetLayoutMode(EFFECT_MARQUEE);
    }
}

void CCtlLabel::SetFontName(const std::string& face) {
    if (face != m_face) {
        m_face      = face;
        m_fontDirty = true;
    }
}

void CCtlLabel::SetFontHeight(int32_t height) {
    if (height != m_height) {
        m_height    = height;
        m_fontDirty = true;
    }
}

void CCtlLabel::SetBold() {
    if (m_weight != 700) {
        m_weight    = 700;
        m_fontDirty = true;
    }
}

void CCtlLabel::SetItalic() {
    if (!m_italic) {
        m_italic    = true;
        m_fontDirty = true;
    }
}

// --- expression icons ----------------------------------------------------------------------------

void CCtlLabel::LayOutExpressions(std::string_view text) {
    m_icons.clear();
    m_lines.clear();
    m_singleExpr                          = false;
    const std::vector<SChatKeyword> hits  = FindChatKeywords(text);
    const int32_t                   limit = GetWidth();
    size_t                          next  = 0;  // the next hit
    size_t                          pos   = 0;
    while (pos < text.size()) {
        std::string line;
        int32_t     width = 0;
        while (pos < text.size()) {
            // next moves on only when pos lands exactly on a hit's start, so the hits must be in
            // text order, not overlap and not be empty.
            const bool   icon = next < hits.size() && hits[next].start == static_cast<int32_t>(pos);
            const size_t size = icon ? static_cast<size_t>(hits[next].end - hits[next].start)
                                     : CharBytes(text, pos);
            const int32_t itemWidth =
                icon ? ICON_SIZE : MeasureText(m_font, text.substr(pos, size));
            // With 6-pixel characters and a limit of 100, sixteen fill 96 pixels and the
            // seventeenth, reaching 102, opens the next line. The test for an empty line lets an
            // item wider than the limit in alone.
            if (!line.empty() &&
                (width + itemWidth > limit || line.size() + size > MAX_LINE_BYTES)) {
                break;
            }
            if (icon) {
                ExprIcon made;
                made.hit       = hits[next];
                // The offsets change from the whole text to this line, because drawing slices
                // m_lines. A keyword at bytes 20 to 24 in a line that began at byte 18 becomes 2
                // to 6.
                made.hit.start = static_cast<int32_t>(line.size());
                made.hit.end   = made.hit.start + static_cast<int32_t>(size);
                // The current line is pushed only after the inner loop, so the size of m_lines is
                // already its index.
                made.line      = static_cast<int32_t>(m_lines.size());
                made.sprite    = MakeExpressionSprite(made.hit, ICON_SIZE);
                m_icons.push_back(std::move(made));
                ++next;
            }
            // The keyword's own bytes stay in the line and count towards its byte limit, although
            // an icon is drawn in their place.
            line.append(text.substr(pos, size));
            width += itemWidth;
            pos += size;
        }
        m_lines.push_back(std::move(line));
    }
}

void CCtlLabel::ShowSingleExpression() {
    if (!m_exprIcons) {
        return;
    }
    ExprIcon made;
    made.hit.picture = "S_Expression2.an";
    made.hit.delay   = 200;
    made.sprite      = MakeExpressionSprite(made.hit, 50);
    m_icons.push_back(std::move(made));
    // From here DrawLabelText draws just the first icon and no text, until the next
    // LayOutExpressions clears the flag.
    m_singleExpr = true;
}

// --- effects -------------------------------------------------------------------------------------

void CCtlLabel::SetLayoutMode(uint8_t mode) {
    m_effectMode = mode;
    m_effectStep = 0;
    if (mode != EFFECT_MARQUEE) {
        return;
    }
    // m_text must hold the full text at this point: it is saved as the source, and m_text then
    // becomes the moving display.
    m_marqueeSource = m_text;
    m_marqueeBlank  = " ";
    // Spaces are added until they cover the label: at 6 pixels each, a label 100 wide gets 17
    // spaces, 102 pixels. That measured width, not the label's, is the limit MarqueeKeepWidth
    // works to.
    while (MeasureText(m_font, m_marqueeBlank) < GetWidth()) {
        m_marqueeBlank.insert(m_marqueeBlank.begin(), ' ');
    }
    m_text         = m_marqueeBlank;
    m_marqueeWidth = MeasureText(m_font, m_marqueeBlank);
    m_marqueePos   = 0;
    m_marqueePad   = 0;
    m_marqueeHalf  = false;
}

// The run counts a double-byte character as two spaces, as a font with half-width Latin
// letters draws them; in a font whose spaces are narrower the display would grow past the
// label's right edge. Its leftmost characters leave early instead.
void CCtlLabel::MarqueeKeepWidth() {
    while (m_text.size() > 2 && MeasureText(m_font, m_text) > m_marqueeWidth) {
        m_text.erase(0, std::min(CharBytes(m_text, 0), m_text.size()));
    }
}

// One character cell to the left: the display keeps its length in bytes and never holds half
// a double-byte character.
void CCtlLabel::MarqueeStep() {
    if (m_text.empty()) {
        return;
    }
    const std::string& src = m_marqueeSource;
    // w is the number of bytes leaving on the left; each branch below puts the same number back on
    // the right, counting a dropped space.
    const size_t       w   = std::min(CharBytes(m_text, 0), m_text.size());
    m_text.erase(0, w);
    const auto pos = static_cast<size_t>(m_marqueePos);
    if (pos >= src.size()) {
        // The source is used up, so spaces push the rest out. With "AB" and a blank of 17 spaces,
        // two steps bring the letters in and 17 more carry them off, after which the display is
        // blank and the source starts over.
        m_marqueePad += static_cast<int32_t>(w);
        if (static_cast<size_t>(m_marqueePad) >= m_marqueeBlank.size()) {
            m_text       = m_marqueeBlank;
            m_marqueePos = 0;
            m_marqueePad = 0;
        } else {
            m_text.append(w, ' ');
        }
        return;
    }
    const size_t c         = CharBytes(src, pos);
    // While m_marqueeHalf is set, the display ends in a filler space that makes up for a one-byte
    // difference. It has to go before new text is added, or a gap would stay inside the text.
    const auto   dropSpace = [this] {
        if (!m_text.empty() && m_text.back() == ' ') {
            m_text.pop_back();
        }
    };
    if (c == w) {
        // The sizes match, so the filler only moves behind the new character and the half state
        // stays.
        if (m_marqueeHalf) {
            dropSpace();
            m_text.append(src, pos, c);
            m_text += ' ';
        } else {
            m_text.append(src, pos, c);
        }
        m_marqueePos += static_cast<int32_t>(c);
    } else if (w == 2) {  // a single-byte character enters where a double-byte one left
        if (m_marqueeHalf) {
            dropSpace();
            const size_t after = pos + 1;
            // Two bytes left and the filler goes too, so three bytes are due. A single-byte
            // character followed by a double-byte one fills them exactly and ends the half state.
            if (after < src.size() && CharBytes(src, after) == 2) {
                m_text.append(src, pos, 3);
                m_marqueePos += 3;
                m_marqueeHalf = false;
            } else {
                const size_t taken = std::min<size_t>(2, src.size() - pos);
                m_text.append(src, pos, taken);
                // Two single-byte characters need one space to make three bytes, and a last lone
                // one needs two; the half state goes on.
                m_text.append(3 - taken, ' ');
                m_marqueePos += static_cast<int32_t>(taken);
            }
        } else {
            m_text.append(src, pos, 1);
            m_text += ' ';
            m_marqueePos += 1;
            m_marqueeHalf = true;
        }
    } else if (m_marqueeHalf) {  // a double-byte character enters where a single byte left
        dropSpace();
        m_text.append(src, pos, 2);
        m_marqueePos += 2;
        m_marqueeHalf = false;
    } else {
        // One free byte cannot hold a double-byte character, so a filler enters and m_marqueePos
        // stays; the character comes in on the next step.
        m_text += ' ';
        m_marqueeHalf = true;
    }
}

void CCtlLabel::Tick() {
    if (m_fontDirty) {
        RefreshFont();
    }
    CCtlStatic::Tick();
    // The icon sprites are made without a parent, so the label has to update them itself. A null
    // sprite is a picture that could not be made.
    for (ExprIcon& icon : m_icons) {
        if (icon.sprite != nullptr) {
            icon.sprite->Update();
        }
    }
    const uint32_t now = UINowMs();
    if (now - m_effectTime < EFFECT_STEP_MS) {
        return;
    }
    // The stamp is set to now rather than moved on by one step, so a long stall gives a single
    // effect step and not a burst.
    m_effectTime = now;
    switch (m_effectMode) {
        case EFFECT_BLINK:
            m_textColour = kBlinkColours[m_effectStep++ % std::size(kBlinkColours)];
            break;
        case EFFECT_CYCLE:
            m_textColour = kCycleColours[m_effectStep++ % std::size(kCycleColours)];
            break;
        case EFFECT_MARQUEE:
            MarqueeStep();
            MarqueeKeepWidth();
            break;
        case EFFECT_BLACK:
            // Written again on each effect step, so a colour set from elsewhere in this mode lasts
            // until the next step at most.
            m_textColour = 0xFF000000u;
            break;
        default:
            break;
    }
}

// --- input and drawing ---------------------------------------------------------------------------

bool CCtlLabel::OnInput(const InputEvent& event) {
    // The base result is dropped on purpose of the return below: even a press that hits the label
    // and sets the click block is reported as not taken.
    CCtlStatic::OnInput(event);
    if (event.kind == INPUT_LBUTTON_DOWN && g_pUIMgr != nullptr &&
        HitTest(InputPointX(event.word2), InputPointY(event.word2))) {
        g_pUIMgr->SetClickBlock(1);
    }
    return false;  // the event goes on to other controls
}

void CCtlLabel::DrawLabelText() {
    const DevRect box{0, 0, GetWidth(), GetHeight()};
    // A fill colour of 0 means no background.
    if (m_fillColour != 0) {
        FillRect(box, m_fillColour);
    }
    if (!m_exprIcons) {
        DrawText(m_font, m_text.data(), static_cast<int32_t>(m_text.size()), box, GetDrawFlags(),
                 m_textColour);
        return;
    }
    if (m_singleExpr) {
        if (!m_icons.empty() && m_icons.front().sprite != nullptr) {
            m_icons.front().sprite->Render(this);
        }
        return;
    }
    const int32_t     h = std::max(1, MeasureText(m_font, "A") * 2);  // one character's height
    // A set, so that two icons in one line count as one icon line.
    std::set<int32_t> iconLines;
    for (const ExprIcon& icon : m_icons) {
        iconLines.insert(icon.line);
    }
    const int32_t n        = static_cast<int32_t>(iconLines.size());
    // Each icon line after the first moves the start up by half of what an icon is taller than the
    // text. One icon line starts at 0; three start at -(ICON_SIZE - h).
    int32_t       top      = -(ICON_SIZE - h) * std::max(0, n - 1) / 2;
    size_t        nextIcon = 0;
    for (size_t line = 0; line < m_lines.size(); ++line) {
        const std::string& text = m_lines[line];
        if (text.empty()) {
            break;
        }
        if (iconLines.count(static_cast<int32_t>(line)) == 0) {
            DevRect r{0, top, box.right, top + h};
            DrawText(m_font, text.data(), static_cast<int32_t>(text.size()), r, m_hAlign,
                     m_textColour);
            top += h;
            continue;
        }
        int32_t       x = 0, from = 0;
        // Puts the bottom of the text 21 pixels below the line's top whatever the font: with h at
        // 12 the text runs from top + 9 to top + 21.
        const int32_t textTop = top + 21 - h;
        // nextIcon is not reset between lines; this works because the layout adds icons in line
        // order and, within a line, from left to right.
        for (; nextIcon < m_icons.size() && m_icons[nextIcon].line == static_cast<int32_t>(line);
             ++nextIcon) {
            ExprIcon&              icon = m_icons[nextIcon];
            const std::string_view piece(text.data() + from,
                                         static_cast<size_t>(icon.hit.start - from));
            const int32_t          width = MeasureText(m_font, piece);
            DrawText(m_font, piece.data(), static_cast<int32_t>(piece.size()),
                     DevRect{x, textTop, x + width, textTop + h}, TEXT_SINGLE_LINE, m_textColour);
            x += width;
            if (icon.sprite != nullptr) {
                icon.sprite->m_x = static_cast<float>(x);
                icon.sprite->m_y = static_cast<float>(top);
                icon.sprite->Render(this);
            }
            x += ICON_SIZE;
            // Continues behind the keyword, so its bytes are not drawn. For "ab", a 4-byte keyword
            // and "c", the first piece is bytes 0 to 2 and the tail starts at byte 6.
            from = icon.hit.end;
        }
        if (static_cast<size_t>(from) < text.size()) {
            DrawText(m_font, text.data() + from, static_cast<int32_t>(text.size()) - from,
                     DevRect{x, textTop, box.right, textTop + h}, 0, m_textColour);
        }
        top += ICON_SIZE;
    }
}

bool CCtlLabel::Render(CCtlSprite* parent) {
    // When the window part reports false the text is skipped as well; otherwise the text is drawn
    // after it and so lies on top.
    if (!CCtlWindow::Render(parent)) {
        return false;
    }
    DrawLabelText();
    return true;
}

}  // namespace Ctl2D
