#include "2DControl/CtlEdit.h"

Ctl2D::CCtlEventSink* g_pKeyboardFocusSink = nullptr;
CCtlEditText*         g_pFocusedTextEngine = nullptr;

namespace Ctl2D {

CCtlEdit::CCtlEdit() : m_engine(std::make_unique<CCtlEditText>(*this)) {}

CCtlEdit::~CCtlEdit() {
    // The engine hands the typing on as it goes; the keyboard focus must not name a box that
    // is gone either.
    m_engine.reset();
    if (g_pFocusedTextEngine != nullptr && &g_pFocusedTextEngine->GetOwner() == this) {
        g_pFocusedTextEngine = nullptr;
    }
    if (g_pKeyboardFocusSink == &GetSink()) {
        g_pKeyboardFocusSink = nullptr;
    }
}

bool CCtlEdit::CreateBox(const char* background, const DevRect& rect, CCtlWindow* parent,
                         uint32_t style, uint32_t textColour, uint32_t backColour) {
    if (!Create(background, &rect, parent)) {
        return false;
    }
    m_engine->SetSingleLine(m_singleLine);
    m_engine->Attach(rect, style, textColour, backColour);
    m_engine->SetLimit(m_textLimit != 0 ? m_textLimit : CCtlEditText::DEFAULT_LIMIT);
    return true;
}

void CCtlEdit::SetSingleLine(bool single) {
    m_singleLine = single;
    m_engine->SetSingleLine(single);
}

void CCtlEdit::SetTextLimit(uint32_t limit) {
    m_textLimit = limit;
    m_engine->SetLimit(limit);
}

bool CCtlEdit::OnInput(const InputEvent& event) {
    const bool taken = CCtlStatic::OnInput(event);
    if (event.kind != INPUT_LBUTTON_DOWN || !HitTest(InputPointX(event.word2), InputPointY(event.word2))) {
        return taken;
    }
    const CCtlEditText* const focused = g_pFocusedTextEngine;
    if (focused != nullptr && focused != m_engine.get() &&
        (focused->GetStyle() & EDIT_KEEP_FOCUS) != 0 && focused->TakesTyping()) {
        return taken;
    }
    if (!m_engine->CanTakeFocus()) {
        return taken;
    }
    SetEditFocus(*this);
    m_onCommand.Invoke(0, this, 0);
    return taken;
}

bool CCtlEdit::Render(CCtlSprite* parent) {
    const bool drawn = CCtlStatic::Render(parent);
    if (drawn) {
        m_engine->Draw();
    }
    return drawn;
}

}  // namespace Ctl2D

void SetEditFocus(Ctl2D::CCtlEdit& edit) {
    // A composition the input method was making for the box left behind ends with it.
    if (g_pFocusedTextEngine != nullptr && g_pFocusedTextEngine != edit.GetTextEngine()) {
        g_pFocusedTextEngine->GetEditor().CancelComposition();
    }
    g_pKeyboardFocusSink = &edit.GetSink();
    g_pFocusedTextEngine = edit.GetTextEngine();
}
