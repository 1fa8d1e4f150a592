/*
 * Shows a text and an OK button in layer 11. The constructor takes the dialog off the UI manager's
 * stack and the destructor clears the layer, then pushes it back for the base class. Between them,
 * Create loads the layout, fills the label and binds OK, which marks the dialog closed.
 */
#include "dialog/notice/FangChenMiDlg.h"

#include "2DControl/CtlLabel.h"
#include "dialog/IUIHost.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

CFangChenMiDlg::CFangChenMiDlg(std::string text) : m_text(std::move(text)) {
    // A notice over everything: Escape's dialog stack is the feature dialogs'.
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->PopDialog(this);
    }
}

CFangChenMiDlg::~CFangChenMiDlg() {
    if (UI() != nullptr) {
        UI()->ClearLayer11();
        UI()->PushDialog(this);  // for the base destructor to pop
    }
}

void CFangChenMiDlg::Create() {
    if (UI() == nullptr) {
        return;
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadLayer11(LAYOUT);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the layer notice has no layout: %s", e.what());
        // Without a layout there is no OK button to press, so the notice closes itself instead of
        // staying open unseen.
        MarkClosed();
        return;
    }
    m_closed = 0;
    if (auto* const label = UI()->FindControlAs<Ctl2D::CCtlLabel>("FangChenMi-Label")) {
        label->SetSingleLine(false);
        label->SetText(m_text);
    }
    if (Ctl2D::CCtlEventSink* const ok = UI()->FindControl("FangChenMi-OK")) {
        ok->m_onCommand.Add(NewDelegate(this, &CFangChenMiDlg::OnOk));
    }
}

void CFangChenMiDlg::OnOk(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                          uint32_t /*position*/) {
    MarkClosed();
}
