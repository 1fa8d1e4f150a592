#include "dialog/notice/QiutDlg.h"

#include "dialog/IUIHost.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/WindowWnd.h"

CQiutDlg::CQiutDlg() {
    // The prompt takes no part in Escape's dialog stack: only its own buttons answer.
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->PopDialog(this);
    }
}

CQiutDlg::~CQiutDlg() {
    if (UI() != nullptr) {
        UI()->CloseModalLayout();
        UI()->PushDialog(this);  // for the base destructor to pop
    }
}

void CQiutDlg::Create() {
    if (UI() == nullptr) {
        return;
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadModalLayout(LAYOUT);
    } catch (const CMrvException& e) {
        // Without its layout the prompt cannot be answered: the close request quits at once.
        MRV_LOG_ERROR("the quit prompt has no layout: %s", e.what());
        if (g_pWindowWnd != nullptr) {
            g_pWindowWnd->PostDestroy();
        }
        MarkClosed();
        return;
    }
    m_closed = 0;
    if (Ctl2D::CCtlEventSink* const ok = UI()->FindControl("Dialog-OK")) {
        ok->m_onCommand.Add(NewDelegate(this, &CQiutDlg::OnOk));
    }
    if (Ctl2D::CCtlEventSink* const cancel = UI()->FindControl("Dialog-Cancel")) {
        cancel->m_onCommand.Add(NewDelegate(this, &CQiutDlg::OnCancel));
    }
}

void CQiutDlg::OnOk(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/, uint32_t /*position*/) {
    if (g_pWindowWnd != nullptr) {
        g_pWindowWnd->PostDestroy();
    }
}

void CQiutDlg::OnCancel(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                        uint32_t /*position*/) {
    MarkClosed();
}
