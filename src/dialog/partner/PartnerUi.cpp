#include "dialog/partner/PartnerUi_local.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Delegate.h"

namespace partnerui {

Ctl2D::CCtlEventSink* Find(const std::string& name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
}

Ctl2D::CCtlEventSink* FindNumbered(const char* prefix, int32_t n) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControlIndexed(prefix, n)
                                        : nullptr;
}

Ctl2D::CCtlLabel* Label(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(Find(name));
}

void Show(Ctl2D::CCtlEventSink* control, bool show) {
    if (control != nullptr) {
        control->Show(show);
    }
}

void Enable(Ctl2D::CCtlEventSink* control, bool enable) {
    if (control != nullptr) {
        control->Enable(enable);
    }
}

bool IsShown(const Ctl2D::CCtlEventSink* control) {
    return control != nullptr && control->IsShownFlag();
}

bool IsEnabled(const Ctl2D::CCtlEventSink* control) {
    return control != nullptr && !control->IsDisabled();
}

void SetText(Ctl2D::CCtlEventSink* control, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(control)) {
        label->SetText(gbk);
    } else if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(control)) {
        button->SetText(gbk);
    }
}

std::string EditText(const std::string& name) {
    const auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Find(name));
    return edit != nullptr ? edit->GetTextEngine()->GetText() : std::string();
}

void SetEdit(const std::string& name, const std::string& gbk) {
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Find(name))) {
        edit->GetTextEngine()->SetText(gbk.c_str());
    }
}

Ctl2D::CCtlEventSink* Bind(const CDialogBase& dialog, Ctl2D::CCtlEventSink* control,
                           std::function<void()> work) {
    if (control != nullptr) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [life = dialog.GetLife(), work = std::move(work)](int32_t, Ctl2D::CCtlEventSink*,
                                                              uint32_t) {
                if (life.lock() != nullptr) {
                    work();
                }
            }));
    }
    return control;
}

void Notice(const std::string& gbk) {
    if (gbk.empty() || CDialogBase::UI() == nullptr) {
        return;
    }
    CDialogBase::UI()->OpenMessageBox(BOX_NOTICE, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(gbk);
}

void Ask(const CDialogBase& dialog, int32_t kind, const std::string& gbk,
         std::function<void(int32_t)> onAnswer) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    CDialogBase::UI()->OpenMessageBox(kind, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(gbk);
    CNoticeDlg* const box = CDialogBase::UI()->GetMessageBox();
    if (box == nullptr) {
        return;
    }
    box->m_onAnswer.Add(NewDelegateFn<int32_t>(
        [life = dialog.GetLife(), onAnswer = std::move(onAnswer)](int32_t answer) {
            if (life.lock() != nullptr) {
                onAnswer(answer);
            }
        }));
}

void EnableScreen(bool enable) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->EnableDialogLayer(enable);
    }
}

void CloseBoxes() {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->CloseMessageBox();
    }
}

}  // namespace partnerui
