#pragma once

// The text label: one text drawn with a font, a colour and alignment flags over the control's
// picture. It can blink or cycle its colour, run its text as a marquee, and, with expression
// icons on, draw the chat expression keywords of its text as small animated pictures, wrapping
// the text into lines. Buttons, the combo box and the chat bubble are labels.
//
// Widths come from the font manager's font of the label; without a font manager (tools, tests)
// a byte is 6 pixels wide, so a 12-pixel GBK character is 12.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "gamedata/chat/ChatExprParser.h"

namespace Ctl2D {

// Text-drawing flags the labels combine.
constexpr uint32_t TEXT_LEFT        = 0;
constexpr uint32_t TEXT_CENTRE      = 1;
constexpr uint32_t TEXT_RIGHT       = 2;
constexpr uint32_t TEXT_TOP         = 0;
constexpr uint32_t TEXT_VCENTRE     = 4;
constexpr uint32_t TEXT_BOTTOM      = 8;
constexpr uint32_t TEXT_SINGLE_LINE = 32;

// Advance width of the text in the font (0: the default font).
int32_t MeasureText(uint32_t font, std::string_view text);

// The picture of an expression keyword, size x size, from the folder "Expressions\"; null
// (logged) when it cannot be made.
std::unique_ptr<CCtlStatic> MakeExpressionSprite(const SChatKeyword& hit, int32_t size);
constexpr const char*       EXPRESSION_FOLDER = "Expressions\\";

class CCtlLabel : public CCtlStatic {
public:
    static constexpr uint8_t  EFFECT_NONE    = 0;
    static constexpr uint8_t  EFFECT_BLINK   = 3;
    static constexpr uint8_t  EFFECT_CYCLE   = 4;
    static constexpr uint8_t  EFFECT_MARQUEE = 5;
    static constexpr uint8_t  EFFECT_BLACK   = 255;
    static constexpr uint32_t EFFECT_STEP_MS = 250;
    static constexpr int32_t  ICON_SIZE      = 24;
    static constexpr size_t   MAX_LINE_BYTES = 255;
    static constexpr int32_t  TEXT_STYLE_OUTLINE = 2;  // the font's one-pixel outline

    // An expression keyword of one line and its picture.
    struct ExprIcon {
        SChatKeyword                hit;  // start and end within its line
        int32_t                     line = 0;
        std::unique_ptr<CCtlStatic> sprite;
    };

    CCtlLabel();
    ~CCtlLabel() override;

    int32_t GetType() const override { return CTL_LABEL; }
    bool    OnInput(const InputEvent& event) override;
    void    Tick() override;
    bool    Render(CCtlSprite* parent) override;

    // Resolves the font, then the static create.
    bool Create(const char* picture, const DevRect* rect, CCtlWindow* parent, int32_t repeat = -1);

    void SetText(std::string_view text);
    void SetTextFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetNumber(int32_t value);  // the decimal text, set directly
    void SetTextString(std::string text) { m_text = std::move(text); }  // as it stands
    void SetLayoutMode(uint8_t mode);  // the effect mode; the marquee starts with mode 5

    void SetFontName(const std::string& face);
    void SetFontHeight(int32_t height);
    void SetBold();
    void SetItalic();
    void SetFontWeight(int32_t weight) { m_weight = weight; }
    void SetFont(uint32_t font) { m_font = font; }
    void SetTextColour(uint32_t colour) { m_textColour = colour; }
    void SetFillColour(uint32_t colour) { m_fillColour = colour; }
    // A one-pixel outline of that colour around the text; 0 takes it away.
    void SetOutlineColour(uint32_t colour) {
        m_outlineColour = colour;
        m_textStyle     = colour != 0 ? TEXT_STYLE_OUTLINE : 0;
    }
    void SetAlign(uint32_t horizontal) { m_hAlign = horizontal; }
    void SetVAlign(uint32_t vertical) { m_vAlign = vertical; }
    void SetSingleLine(bool single) { m_singleLine = single ? TEXT_SINGLE_LINE : 0; }
    void SetIndent(uint8_t spaces) { m_indent = spaces; }
    void SetExpressionIcons(bool on) { m_exprIcons = on; }
    void ShowSingleExpression();

    const std::string& GetText() const { return m_text; }
    uint8_t            GetLayoutMode() const { return m_effectMode; }
    const std::string& GetMarqueeSource() const { return m_marqueeSource; }
    int32_t            GetMarqueePos() const { return m_marqueePos; }
    uint32_t           GetTextColour() const { return m_textColour; }
    uint32_t           GetOutlineColour() const { return m_textStyle != 0 ? m_outlineColour : 0; }
    uint32_t           GetFont() const { return m_font; }
    const std::string& GetFontName() const { return m_face; }
    int32_t            GetFontHeight() const { return m_height; }
    int32_t            GetFontWeight() const { return m_weight; }
    bool               IsItalic() const { return m_italic; }
    bool               IsFontDirty() const { return m_fontDirty; }
    uint32_t           GetDrawFlags() const { return m_hAlign | m_vAlign | m_singleLine; }
    const std::vector<std::string>& GetLines() const { return m_lines; }
    const std::vector<ExprIcon>&    GetIcons() const { return m_icons; }

protected:
    void RefreshFont();
    void DrawLabelText();

    std::string m_text;
    uint32_t    m_font       = 0;
    std::string m_face       = "SimSun";
    uint32_t    m_textColour = 0xFF000000u;
    int32_t     m_height     = 12;
    int32_t     m_weight     = 400;
    bool        m_italic     = false;
    uint32_t    m_hAlign     = TEXT_CENTRE;
    uint32_t    m_vAlign     = TEXT_VCENTRE;
    uint32_t    m_singleLine = TEXT_SINGLE_LINE;
    bool        m_fontDirty  = false;

private:
    void LayOutExpressions(std::string_view text);
    void MarqueeStep();
    void MarqueeKeepWidth();

    std::string              m_marqueeSource;
    std::string              m_marqueeBlank;
    int32_t                  m_marqueeWidth = 0;  // the blank line's, which the run keeps
    int32_t                  m_marqueePad  = 0;
    int32_t                  m_marqueePos  = 0;
    bool                     m_marqueeHalf = false;
    uint8_t                  m_effectMode  = EFFECT_NONE;
    uint32_t                 m_effectTime  = 0;
    int32_t                  m_effectStep  = 0;
    uint32_t                 m_fillColour  = 0;
    uint8_t                  m_indent      = 0;
    bool                     m_exprIcons   = false;
    bool                     m_singleExpr  = false;
    std::vector<ExprIcon>    m_icons;
    std::vector<std::string> m_lines;
};

// A label that draws only its window, not its text.
class CCtlLabel2 : public CCtlLabel {
public:
    int32_t GetType() const override { return CTL_LABEL2; }
    bool    Render(CCtlSprite* parent) override { return CCtlWindow::Render(parent); }
};

}  // namespace Ctl2D
