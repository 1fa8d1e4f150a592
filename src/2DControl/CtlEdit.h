#pragma once

// The edit box control and the keyboard focus of text input. Typing reaches the focused text
// engine while its edit box's sink is the keyboard-focus sink. Only what the edit focus needs
// of the edit box is here yet.

#include <memory>

#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEventSink.h"

namespace Ctl2D {

class CCtlEdit {
public:
    CCtlEdit();  // makes the text engine at once, which the full control does in Create
    ~CCtlEdit();
    CCtlEdit(const CCtlEdit&)            = delete;
    CCtlEdit& operator=(const CCtlEdit&) = delete;

    CCtlEventSink& GetSink() { return m_sink; }
    CCtlEditText*  GetTextEngine() const { return m_engine.get(); }

private:
    CCtlEventSink                 m_sink;
    std::unique_ptr<CCtlEditText> m_engine;
};

}  // namespace Ctl2D

// The control that receives keyboard input and the text engine that receives typing; both
// null at start.
extern Ctl2D::CCtlEventSink* g_pKeyboardFocusSink;
extern CCtlEditText*         g_pFocusedTextEngine;

// Gives the edit box the keyboard focus and its engine the typing.
void SetEditFocus(Ctl2D::CCtlEdit& edit);
