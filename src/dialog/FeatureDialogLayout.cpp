#include "dialog/FeatureDialogLayout.h"

#include "dialog/IUIHost.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"

bool LoadFeatureDialog(CDialogBase& dialog, const char* layout) {
    try {
        if (!LoadUILayout(dialog, layout, false)) {
            dialog.MarkClosed();
            return false;
        }
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the dialog %s has no layout: %s", layout, e.what());
        dialog.MarkClosed();
        return false;
    }
    return true;
}

Ctl2D::CCtlEventSink* BindFeatureCancel(CDialogBase& dialog, const char* name) {
    Ctl2D::CCtlEventSink* const cancel =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
    if (cancel != nullptr) {
        cancel->m_onCommand.Add(NewDelegate(&dialog, &CDialogBase::OnCloseClick));
        dialog.SetCancelControl(cancel);
    }
    return cancel;
}

void ToggleFeatureList(const char* name) {
    Ctl2D::CCtlEventSink* const list =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
    if (list != nullptr) {
        list->Show(!list->IsShownFlag());
    }
}
