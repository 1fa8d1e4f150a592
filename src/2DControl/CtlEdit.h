#pragma once

// The edit box control and the keyboard focus of text input. Typing reaches the focused text
// engine while its edit box's sink is the keyboard-focus sink. Only what the text engine, the
// layout's EditBox element and the UI manager's shared hidden box need of the edit box is here
// yet.

#include <cstdint>
#include <memory>

#include "2DControl/CtlEditText.h"
#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlEdit : public CCtlStatic {
public:
    CCtlEdit();  // makes the text engine at once, which the full control does in Create
    ~CCtlEdit() override;

    int32_t        GetType() const override { return CTL_EDIT; }
    CCtlEventSink& GetSink() { return *this; }
    CCtlEditText*  GetTextEngine() const { return m_engine.get(); }

    // The box with its picture, then the engine attached with the style and colours.
    bool CreateBox(const char* background, const DevRect& rect, CCtlWindow* parent,
                   uint32_t style, uint32_t textColour, uint32_t backColour);
    bool OnInput(const InputEvent& event) override;  // a click takes the focus
    bool Render(CCtlSprite* parent) override;        // the text over the picture

    void     SetSingleLine(bool single);
    bool     IsSingleLine() const { return m_singleLine; }
    void     SetTextLimit(uint32_t limit);
    uint32_t GetTextLimit() const { return m_textLimit; }

    SenderListeners m_onEnter;   // Enter in the box
    SenderListeners m_onChange;  // a character, a committed result, a clipboard shortcut

private:
    std::unique_ptr<CCtlEditText> m_engine;
    bool                          m_singleLine = true;
    uint32_t                      m_textLimit  = 0;
};

}  // namespace Ctl2D

// The control that receives keyboard input and the text engine that receives typing; both
// null at start.
extern Ctl2D::CCtlEventSink* g_pKeyboardFocusSink;
extern CCtlEditText*         g_pFocusedTextEngine;

// Gives the edit box the keyboard focus and its engine the typing.
void SetEditFocus(Ctl2D::CCtlEdit& edit);
