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
    // Style flags, as the layout's EditBox attributes set them; the engine's own.
    static constexpr uint32_t STYLE_PASSWORD     = EDIT_PASSWORD;
    static constexpr uint32_t STYLE_UPPERCASE    = EDIT_UPPERCASE;
    static constexpr uint32_t STYLE_LOWERCASE    = EDIT_LOWERCASE;
    static constexpr uint32_t STYLE_DIGITS       = EDIT_DIGITS;
    static constexpr uint32_t STYLE_ALWAYS_FOCUS = EDIT_KEEP_FOCUS;
    static constexpr uint32_t STYLE_NO_IME       = EDIT_NO_IME;

    CCtlEdit();  // makes the text engine at once: the shared hidden box is never created
    ~CCtlEdit() override;

    int32_t GetType() const override { return CTL_EDIT; }
    bool    OnInput(const InputEvent& event) override;  // a click takes the focus
    void    Tick() override;                            // the engine follows the box's state
    bool    Render(CCtlSprite* parent) override;        // the text over the picture

    // The box with its picture, then the engine attached with the box's settings; the new
    // engine becomes the focused one.
    bool Create(const char* background, const DevRect* rect, CCtlWindow* parent);
    // As Create, with the style and colours given.
    bool CreateBox(const char* background, const DevRect& rect, CCtlWindow* parent, uint32_t style,
                   uint32_t textColour, uint32_t backColour);
    virtual void SetTextColor(uint32_t colour);
    virtual void SetBackColor(uint32_t colour);

    CCtlEventSink& GetSink() { return *this; }
    CCtlEditText*  GetTextEngine() const { return m_engine.get(); }

    void     SetStyle(uint32_t style);
    void     AddStyle(uint32_t bits) { SetStyle(m_style | bits); }
    uint32_t GetStyle() const { return m_style; }
    void     SetBold(bool bold) { m_weight = bold ? 700 : 400; }
    void     SetFontHeight(int32_t height) { m_fontHeight = height; }
    int32_t  GetFontHeight() const { return m_fontHeight; }
    uint32_t GetFont() const { return m_font; }
    void     SetSingleLine(bool single);
    bool     IsSingleLine() const { return m_singleLine; }
    void     SetTextLimit(uint32_t limit);
    uint32_t GetTextLimit() const { return m_textLimit; }

    SenderListeners m_onEnter;   // Enter in the box
    SenderListeners m_onChange;  // a character, a committed result, a clipboard shortcut

private:
    uint32_t                      m_style      = 0;
    uint32_t                      m_textColour = 0xFF000000u;
    uint32_t                      m_backColour = 0;
    int32_t                       m_fontHeight = 16;
    int32_t                       m_weight     = 400;
    uint32_t                      m_textLimit  = 0;
    bool                          m_singleLine = true;
    uint32_t                      m_font       = 0;
    std::unique_ptr<CCtlEditText> m_engine;
};

}  // namespace Ctl2D

// The control that receives keyboard input and the text engine that receives typing; both
// null at start.
extern Ctl2D::CCtlEventSink* g_pKeyboardFocusSink;
extern CCtlEditText*         g_pFocusedTextEngine;

// Gives the edit box the keyboard focus and its engine the typing.
void SetEditFocus(Ctl2D::CCtlEdit& edit);
// Gives the typing to the UI manager's hidden default box, so that no visible box takes it.
void FocusDefaultEdit();
