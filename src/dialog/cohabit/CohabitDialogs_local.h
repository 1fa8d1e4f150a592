#pragma once

// What the dialogs that start a shared house share: their controls are found by name on the
// dialog layer (its helpers), which holds one layout at a time, and their notices go to the UI
// manager's box.

#include <memory>
#include <string>

#include "2DControl/CtlEventSink.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Gbk.h"
#include "system/UIPicMgr.h"

namespace cohabit {

using layerctl::Bind;
using layerctl::Check;
using layerctl::EditText;
using layerctl::Enable;
using layerctl::Find;
using layerctl::IsChecked;
using layerctl::IsEnabled;
using layerctl::IsVisible;
using layerctl::SetEditText;
using layerctl::Show;
using layerctl::ShowEnable;

// A box of that kind with a GBK text; the result locks to the box while it lives, so that its
// opener can tell its own box from another's.
inline std::weak_ptr<CDialogBase*> OpenBox(int32_t kind, const std::string& gbk) {
    if (CDialogBase::UI() == nullptr) {
        return {};
    }
    CDialogBase::UI()->OpenMessageBox(kind, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(gbk);
    CNoticeDlg* const box = CDialogBase::UI()->GetMessageBox();
    return box != nullptr ? box->GetLife() : std::weak_ptr<CDialogBase*>();
}

// A notice with one OK button.
inline std::weak_ptr<CDialogBase*> Box(const char* utf8) {
    return OpenBox(1, Gbk(utf8));
}

// The first frame of a picture; texture 0 when the set lacks it.
inline TexFrame FirstFrame(const char* picture) {
    return g_pUIPicMgr != nullptr ? g_pUIPicMgr->GetAnim(picture) : TexFrame{};
}

// What a dialog's destructor does: closes its own box (another's owner waits for its answer)
// and takes its layout off the dialog layer.
inline void CloseDialogLayout(const CDialogBase&                 dialog,
                              const std::weak_ptr<CDialogBase*>& ownBox) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    const auto own = ownBox.lock();
    if (own != nullptr && CDialogBase::UI()->GetMessageBox() == *own) {
        CDialogBase::UI()->CloseMessageBox();
    }
    if (dialog.IsCreated()) {
        dialog.CloseOwnDialogLayout();
    }
}

}  // namespace cohabit
