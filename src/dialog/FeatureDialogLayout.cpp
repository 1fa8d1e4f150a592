#include "dialog/FeatureDialogLayout.h"

#include "MrvUIMgr.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

bool LoadFeatureDialog(CDialogBase& dialog, const char* layout) {
    if (g_pMrvUIMgr == nullptr) {
        dialog.MarkClosed();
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

Ctl2D::CCtlEventSink* BindFeatureCancel(CDialogBase& dialog, const char* name) {
    Ctl2D::CCtlEventSink* const cancel =
        g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->FindControl(name) : nullptr;
    if (cancel != nullptr) {
        cancel->m_onCommand.Add(NewDelegate(&dialog, &CDialogBase::OnCloseClick));
        dialog.SetCancelControl(cancel);
    }
    return cancel;
}

void ToggleFeatureList(const char* name) {
    Ctl2D::CCtlEventSink* const list =
        g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->FindControl(name) : nullptr;
    if (list != nullptr) {
        list->Show(!list->IsShownFlag());
    }
}
