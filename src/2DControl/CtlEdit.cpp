#include "2DControl/CtlEdit.h"

#include "2DControl/IUIMgr.h"
#include "platform/Gbk.h"
#include "system/FontMgr.h"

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

bool CCtlEdit::Create(const char* background, const DevRect* rect, CCtlWindow* parent) {
    if (!SetPictureRect(background, rect)) {
        return false;
    }
    if (m_weight == 700) {
        m_fontHeight = 12;
        m_font = g_pFontMgr != nullptr ? g_pFontMgr->GetFont(m_face, 0, 12, 700, 0) : 0;
    }
    CCtlEditText::Settings settings;
    settings.area       = {0, 0, GetWidth(), GetHeight()};
    settings.style      = m_style;
    settings.textColour = m_textColour;
    settings.backColour = m_backColour;
    settings.fontHeight = m_fontHeight;
    settings.reserved   = m_reserved;
    settings.fontWeight = m_weight;
    m_engine->Init(settings);
    m_engine->SetText("", false);
    m_engine->SetLimit(m_textLimit);
    g_pFocusedTextEngine = m_engine.get();
    return SetBackground(background, parent);
}

void CCtlEdit::SetTextColor(uint32_t colour) {
    m_textColour = colour;
}

void CCtlEdit::SetTextLimit(uint32_t limit) {
    m_textLimit = limit;
    m_engine->SetLimit(limit);
}

bool CCtlEdit::OnInput(const InputEvent& event) {
    const bool pointKind = event.kind >= INPUT_LBUTTON_DOWN && event.kind <= INPUT_MBUTTON_DBLCLK;
    const bool hit = pointKind && HitTest(InputPointX(event.word2), InputPointY(event.word2));
    TrackHover(event, hit);
    if (event.kind == INPUT_LBUTTON_DOWN && !hit && g_pFocusedTextEngine == m_engine.get()) {
        CCtlEdit* const shared = g_pUIMgr != nullptr ? g_pUIMgr->GetSharedEdit() : nullptr;
        g_pFocusedTextEngine   = shared != nullptr ? shared->GetTextEngine() : nullptr;
    }
    if (!hit || !CaptureMouse()) {
        return false;
    }
    if (event.kind == INPUT_LBUTTON_DOWN) {
        SetEditFocus(*this);
        m_onCommand.Invoke(0, this, 0);
        if (g_pUIMgr != nullptr) {
            g_pUIMgr->SetClickBlock(1);
        }
    }
    return true;
}

void CCtlEdit::Tick() {
    CCtlStatic::Tick();
    m_engine->SetEnabled(!IsDisabled());
}

bool CCtlEdit::Render(CCtlSprite* parent) {
    if (!CCtlWindow::Render(parent)) {
        return false;
    }
    m_engine->SetTextColour(m_textColour);
    m_engine->Draw();
    return true;
}

}  // namespace Ctl2D

void SetEditFocus(Ctl2D::CCtlEdit& edit) {
    g_pKeyboardFocusSink = &edit.GetSink();
    g_pFocusedTextEngine = edit.GetTextEngine();
}

// --- what the edit box control needs of its text engine ------------------------------------------

void CCtlEditText::SetText(std::string_view text, bool notify) {
    m_text = m_limit != 0 ? GbkTruncate(text, m_limit) : std::string(text);
    if (notify) {
        m_owner.m_onTextChanged.Invoke(&m_owner);
    }
}

std::string CCtlEditText::GetShownText() const {
    if ((m_settings.style & Ctl2D::CCtlEdit::STYLE_PASSWORD) == 0) {
        return m_text;
    }
    return std::string(GbkCharCount(m_text), '*');
}

void CCtlEditText::Draw() {
    const std::string shown = GetShownText();
    m_owner.DrawText(m_owner.GetFont(), shown.data(), static_cast<int32_t>(shown.size()),
                     m_settings.area, m_owner.EditTextFlags(4), m_settings.textColour);
}
