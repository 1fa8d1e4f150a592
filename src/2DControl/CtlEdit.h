#pragma once

// The edit box control and the keyboard focus of text input. Typing reaches the focused text
// engine while its edit box's sink is the keyboard-focus sink. Only what the edit focus and the
// UI manager's shared hidden box need of the edit box is here yet.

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

    void     SetSingleLine(bool single) { m_singleLine = single; }
    bool     IsSingleLine() const { return m_singleLine; }
    void     SetTextLimit(uint32_t limit) { m_textLimit = limit; }
    uint32_t GetTextLimit() const { return m_textLimit; }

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
