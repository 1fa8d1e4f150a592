/*
 * Holds a control's visibility, enable, name and tooltip state, and takes the control out of the
 * capture and the name map when it dies. The UI manager finds a control by its name, so a rename
 * and the destructor both call ForgetControl while m_name is still the old one. The tooltip window
 * is owned here but can be linked into a layer elsewhere, which is why replacing it starts by
 * unlinking it.
 */
#include "2DControl/CtlEventSink.h"

#include "2DControl/CtlTip.h"
#include "2DControl/CtlWindow.h"
#include "2DControl/IUIMgr.h"

namespace Ctl2D {

CCtlEventSink::CCtlEventSink() = default;

CCtlEventSink::~CCtlEventSink() {
    CCtlWindow::ReleaseCapture(this);
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->ForgetControl(m_name, this);  // also the empty name of an unnamed control
    }
    // The tooltip window may still be linked into the tooltip layer: it leaves it with its
    // own destructor.
    m_tip.reset();
}

void CCtlEventSink::Show(bool show) {
    m_prevShown = m_shown;
    m_shown     = show ? 1 : 0;
}

void CCtlEventSink::Enable(bool enable) {
    m_prevDisabled = m_disabled;
    m_disabled     = enable ? 0 : 1;
}

void CCtlEventSink::SetName(std::string_view name) {
    if (g_pUIMgr != nullptr && !m_name.empty() && name != m_name) {
        g_pUIMgr->ForgetControl(m_name, this);
    }
    m_name = name;
}

bool CCtlEventSink::SetTipWindow(std::unique_ptr<CCtlTip> tip) {
    // Must run while m_tip is still the old window, since HideShownTip unlinks whatever m_tip
    // points to.
    HideShownTip();
    m_tip = std::move(tip);
    if (m_tip != nullptr) {
        m_tip->SetOwnedElsewhere(true);
    }
    return m_tip != nullptr;
}

void CCtlEventSink::ShowTip(bool show) {
    if (m_tip != nullptr) {
        m_tip->Show(show);
    }
}

bool CCtlEventSink::SetTipText(const std::string& text) {
    if (m_tip == nullptr) {
        return false;
    }
    m_tip->SetText(text);
    return true;
}

void CCtlEventSink::SetTipColour(uint32_t colour) {
    if (m_tip != nullptr) {
        m_tip->SetTextColour(colour);
    }
}

void CCtlEventSink::HideShownTip() {
    if (m_tipShown == 0) {
        return;
    }
    m_tipShown = 0;
    if (m_tip != nullptr) {
        m_tip->RemoveFromParent();
    }
}

}  // namespace Ctl2D
