#pragma once

// What the daily-loop dialogs (daily task, award exchange, activity, rank reward) share: their
// controls are found by name on the UI manager's layers, and their notices go to its box.

#include <memory>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlWindow.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"

namespace dailyui {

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

// "Prefix7": the names of numbered controls.
inline std::string Numbered(const char* prefix, int32_t n) {
    return prefix + std::to_string(n);
}

inline void Scale(const std::string& name, float scale) {
    if (auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(Find(name))) {
        window->m_scaleX = scale;
        window->m_scaleY = scale;
    }
}

// A label's text in GBK; nothing for a control that is not a label.
inline void SetLabel(const std::string& name, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Find(name))) {
        label->SetText(gbk);
    }
}

inline std::string LabelText(const std::string& name) {
    const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(Find(name));
    return label != nullptr ? std::string(label->GetText()) : std::string();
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
        CDialogBase::UI()->CloseDialogLayout();
    }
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

}  // namespace dailyui
