#include "2DControl/CtlEdit.h"

Ctl2D::CCtlEventSink* g_pKeyboardFocusSink = nullptr;
CCtlEditText*         g_pFocusedTextEngine = nullptr;

namespace Ctl2D {

CCtlEdit::CCtlEdit() : m_engine(std::make_unique<CCtlEditText>(*this)) {}

CCtlEdit::~CCtlEdit() {
    // The focus must never name a box that is gone.
    if (g_pFocusedTextEngine == m_engine.get()) {
        g_pFocusedTextEngine = nullptr;
    }
    if (g_pKeyboardFocusSink == &GetSink()) {
        g_pKeyboardFocusSink = nullptr;
    }
}

}  // namespace Ctl2D

void SetEditFocus(Ctl2D::CCtlEdit& edit) {
    g_pKeyboardFocusSink = &edit.GetSink();
    g_pFocusedTextEngine = edit.GetTextEngine();
}
