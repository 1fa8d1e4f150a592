#pragma once

// What the dialogs that start a shared house share: their controls are found by name on the
// dialog layer, which holds one layout at a time, and their notices go to the UI manager's box.

#include <memory>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlLabel.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "system/UIPicMgr.h"

namespace cohabit {

inline Ctl2D::CCtlEventSink* Find(const std::string& name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
}

inline void Show(const std::string& name, bool show) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Show(show);
    }
}

inline void Enable(const std::string& name, bool enable) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Enable(enable);
    }
}

inline void ShowEnable(const std::string& name, bool on) {
    Show(name, on);
    Enable(name, on);
}

inline bool IsShownAndEnabled(const std::string& name) {
    const Ctl2D::CCtlEventSink* const control = Find(name);
    return control != nullptr && control->IsShownFlag() && !control->IsDisabled();
}

inline void SetChecked(const std::string& name, bool on) {
    if (auto* const button = dynamic_cast<Ctl2D::CCtl3StateButton*>(Find(name))) {
        button->SetChecked(on);
    }
}

inline bool IsChecked(const std::string& name) {
    const auto* const button = dynamic_cast<const Ctl2D::CCtl3StateButton*>(Find(name));
    return button != nullptr && button->IsChecked();
}

inline std::string EditText(const std::string& name) {
    const auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Find(name));
    return edit != nullptr ? edit->GetTextEngine()->GetText() : std::string();
}

inline void SetEdit(const std::string& name, const std::string& gbk) {
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Find(name))) {
        edit->GetTextEngine()->SetText(gbk.c_str());
    }
}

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

// A click on the control runs work; nothing for a control the layout lacks.
template <typename Work>
Ctl2D::CCtlEventSink* Bind(const std::string& name, Work work) {
    Ctl2D::CCtlEventSink* const control = Find(name);
    if (control != nullptr) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [work](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { work(); }));
    }
    return control;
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
        CDialogBase::UI()->CloseDialogLayout();
    }
}

}  // namespace cohabit
