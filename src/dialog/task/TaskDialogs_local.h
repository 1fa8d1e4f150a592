#pragma once

// What the daily-loop dialogs (daily task, award exchange, activity, rank reward) share: their
// controls are found by name on the UI manager's layers (the dialog layer's helpers), and their
// notices go to its box.

#include <memory>
#include <string>

#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlWindow.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Gbk.h"

namespace dailyui {

using layerctl::Bind;
using layerctl::Check;
using layerctl::Enable;
using layerctl::Find;
using layerctl::IsChecked;
using layerctl::LabelText;
using layerctl::Numbered;
using layerctl::SetLabelText;
using layerctl::Show;
using layerctl::ShowEnable;

inline void Scale(const std::string& name, float scale) {
    if (auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(Find(name))) {
        window->m_scaleX = scale;
        window->m_scaleY = scale;
    }
}

// A plain box (one OK button) with a GBK text; the result locks to the box while it lives, so
// that a dialog can close its own box and leave another's.
inline std::weak_ptr<CDialogBase*> BoxGbk(const std::string& gbk) {
    if (CDialogBase::UI() == nullptr) {
        return {};
    }
    CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(gbk);
    CNoticeDlg* const box = CDialogBase::UI()->GetMessageBox();
    return box != nullptr ? box->GetLife() : std::weak_ptr<CDialogBase*>();
}

inline std::weak_ptr<CDialogBase*> Box(const char* utf8) {
    return BoxGbk(Gbk(utf8));
}

// What a dialog's destructor does: closes its own box and takes its layout off the dialog layer.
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

}  // namespace dailyui
