#pragma once

// What the lobby's small dialogs share: loading their layout into the dialog layer and binding
// the control that cancels them.

#include "MrvUIMgr.h"
#include "dialog/DialogBase.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

// Loads the layout; false (logged, the dialog closed) when it cannot be read.
inline bool LoadLobbyDialog(CDialogBase& dialog, const char* layout) {
    if (g_pMrvUIMgr == nullptr) {
        return false;
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        g_pMrvUIMgr->LoadDialogLayout(layout, false);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the dialog %s has no layout: %s", layout, e.what());
        dialog.MarkClosed();
        return false;
    }
    return true;
}

// The control closes the dialog at once and is what Escape clicks.
inline Ctl2D::CCtlEventSink* BindLobbyCancel(CDialogBase& dialog, const char* name) {
    Ctl2D::CCtlEventSink* const cancel = g_pMrvUIMgr->FindControl(name);
    if (cancel != nullptr) {
        cancel->m_onCommand.Add(NewDelegate(&dialog, &CDialogBase::OnCloseClick));
        dialog.SetCancelControl(cancel);
    }
    return cancel;
}
