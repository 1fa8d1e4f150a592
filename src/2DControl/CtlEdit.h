#pragma once

// The edit box control and the keyboard focus of text input. The control holds the appearance
// settings and the style flags, takes the clicks that give it the keyboard focus, and draws;
// the text, caret, selection and input method are its text engine's. Typing reaches the
// focused text engine while its edit box's sink is the keyboard-focus sink. A click outside
// the focused box gives the typing to the UI manager's shared hidden box, never to nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/CtlEditText.h"
#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlEdit : public CCtlStatic {
public:
    // Style flags, as the layout's EditBox attributes set them.
    static constexpr uint32_t STYLE_PASSWORD     = 0x100;
    static constexpr uint32_t STYLE_UPPERCASE    = 0x1000;
    static constexpr uint32_t STYLE_LOWERCASE    = 0x2000;
    static constexpr uint32_t STYLE_DIGITS       = 0x4000;
    static constexpr uint32_t STYLE_ALWAYS_FOCUS = 0x1000000;
    static constexpr uint32_t STYLE_NO_IME       = 0x10000000;

    CCtlEdit();  // makes the text engine at once: the shared hidden box is never created
    ~CCtlEdit() override;

    int32_t GetType() const override { return CTL_EDIT; }
    bool    OnInput(const InputEvent& event) override;
    void    Tick() override;
    bool    Render(CCtlSprite* parent) override;

    // The engine takes the settings; the new engine becomes the focused one.
    bool Create(const char* background, const DevRect* rect, CCtlWindow* parent);
    virtual void SetTextColor(uint32_t colour);
    virtual void SetBackColor(uint32_t colour) { m_backColour = colour; }

    CCtlEventSink& GetSink() { return *this; }
    CCtlEditText*  GetTextEngine() const { return m_engine.get(); }

    void     SetStyle(uint32_t style) { m_style = style; }
    void     AddStyle(uint32_t bits) { m_style |= bits; }
    uint32_t GetStyle() const { return m_style; }
    void     SetBold(bool bold) { m_weight = bold ? 700 : 400; }
    void     SetFontHeight(int32_t height) { m_fontHeight = height; }
    int32_t  GetFontHeight() const { return m_fontHeight; }
    uint32_t GetFont() const { return m_font; }
    void     SetSingleLine(bool single) { m_singleLine = single; }
    bool     IsSingleLine() const { return m_singleLine; }
    void     SetTextLimit(uint32_t limit);
    uint32_t GetTextLimit() const { return m_textLimit; }
    // The engine's text lines through here: single-line exactly when the box is.
    uint32_t EditTextFlags(uint32_t flags) const {
        return m_singleLine ? flags | 32u : flags & ~32u;
    }

    CommandListeners m_onReturn;       // the engine's Enter
    SenderListeners  m_onTextChanged;  // the engine's text changed

private:
    uint32_t                      m_style      = 0;
    uint32_t                      m_textColour = 0xFF000000u;
    uint32_t                      m_backColour = 0xFFFFFFFFu;
    int32_t                       m_fontHeight = 16;
    int32_t                       m_reserved   = 0;
    int32_t                       m_weight     = 400;
    uint32_t                      m_textLimit  = 0;
    bool                          m_singleLine = true;
    uint32_t                      m_font       = 0;
    std::string                   m_face       = "SimSun";
    std::unique_ptr<CCtlEditText> m_engine;
};

}  // namespace Ctl2D

// The control that receives keyboard input and the text engine that receives typing; both
// null at start.
extern Ctl2D::CCtlEventSink* g_pKeyboardFocusSink;
extern CCtlEditText*         g_pFocusedTextEngine;

// Gives the edit box the keyboard focus and its engine the typing.
void SetEditFocus(Ctl2D::CCtlEdit& edit);
