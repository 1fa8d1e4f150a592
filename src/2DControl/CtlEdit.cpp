/*
 * Joins an edit box to its text engine and decides which box receives typing. The box keeps its
 * own copy of style, colours and limit and passes each change on, so Create can hand the engine
 * the whole set. Typing depends on two globals, the keyboard sink and the focused engine:
 * SetEditFocus changes both, FocusDefaultEdit only the engine. Clicks reach these two through
 * OnInput, while Tick and Render keep the engine's state and drawing in step with the box.
 */
#include "2DControl/CtlEdit.h"

#include "2DControl/IUIMgr.h"
#include "system/FontMgr.h"

Ctl2D::CCtlEventSink* g_pKeyboardFocusSink = nullptr;
CCtlEditText*         g_pFocusedTextEngine = nullptr;

namespace {

// The typing moves to another engine; a composition left behind ends with it.
void MoveTypingTo(CCtlEditText* engine) {
    // Moving to the engine that already has the typing leaves its composition alone.
    if (g_pFocusedTextEngine != nullptr && g_pFocusedTextEngine != engine) {
        g_pFocusedTextEngine->GetEditor().CancelComposition();
    }
    g_pFocusedTextEngine = engine;
}

}  // namespace

namespace Ctl2D {

// The engine receives a box still under construction, so its constructor may only keep the
// reference.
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

// The base comes first because the engine's rectangle is the size it gives the box. The bold font
// is looked up here alone, so SetBold has to come before this call, and its height of 12 replaces
// the one set.
bool CCtlEdit::Create(const char* background, const DevRect* rect, CCtlWindow* parent) {
    if (!CCtlStatic::Create(background, rect, parent)) {
        return false;
    }
    if (m_weight == 700) {
        m_fontHeight = 12;
        m_font       = g_pFontMgr != nullptr ? g_pFontMgr->GetFont("SimSun", 0, 12, 700, 0) : 0;
        m_engine->SetFont(m_font);
    }
    m_engine->SetSingleLine(m_singleLine);
    m_engine->Attach({0, 0, GetWidth(), GetHeight()}, m_style, m_textColour, m_backColour);
    m_engine->SetLimit(m_textLimit != 0 ? m_textLimit : CCtlEditText::DEFAULT_LIMIT);
    return true;
}

bool CCtlEdit::CreateBox(const char* background, const DevRect& rect, CCtlWindow* parent,
                         uint32_t style, uint32_t textColour, uint32_t backColour) {
    m_style      = style;
    m_textColour = textColour;
    m_backColour = backColour;
    return Create(background, &rect, parent);
}

void CCtlEdit::SetTextColor(uint32_t colour) {
    m_textColour = colour;
    m_engine->SetTextColour(colour);
}

void CCtlEdit::SetBackColor(uint32_t colour) {
    m_backColour = colour;
    m_engine->SetBackColour(colour);
}

void CCtlEdit::SetStyle(uint32_t style) {
    m_style = style;
    m_engine->SetStyle(style);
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
    if (event.kind != INPUT_LBUTTON_DOWN) {
        return taken;
    }
    const CCtlEditText* const focused = g_pFocusedTextEngine;
    // Another box that keeps the focus and still takes typing holds on to it against this click.
    const bool                keeps   = focused != nullptr && focused != m_engine.get() &&
                       (focused->GetStyle() & EDIT_KEEP_FOCUS) != 0 && focused->TakesTyping();
    if (!HitTest(InputPointX(event.word2), InputPointY(event.word2))) {
        // A click elsewhere gives the typing of this box to the hidden default box.
        if (focused == m_engine.get() && (m_style & EDIT_KEEP_FOCUS) == 0) {
            FocusDefaultEdit();
        }
        return taken;
    }
    if (keeps || !m_engine->CanTakeFocus()) {
        return taken;
    }
    SetEditFocus(*this);
    // The focus has already moved when the listeners run.
    m_onCommand.Invoke(0, this, 0);
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->SetClickBlock(1);
    }
    return true;
}

void CCtlEdit::Tick() {
    CCtlStatic::Tick();
    m_engine->SetActive(!IsDisabled());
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
    g_pKeyboardFocusSink = &edit.GetSink();
    MoveTypingTo(edit.GetTextEngine());
}

// The keyboard sink stays as it was, so TakesTyping is false for the hidden box unless that sink
// is its own.
void FocusDefaultEdit() {
    Ctl2D::CCtlEdit* const box = g_pUIMgr != nullptr ? g_pUIMgr->GetDefaultEdit() : nullptr;
    MoveTypingTo(box != nullptr ? box->GetTextEngine() : nullptr);
}
