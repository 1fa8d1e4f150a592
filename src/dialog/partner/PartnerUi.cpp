/*
 * Gives the partner dialogs click handlers, notices, questions and switching of the dialog layer.
 * Handlers added here hold the dialog's life handle and lock it before running, so a click or
 * answer that arrives after the dialog is gone is dropped. Notices, questions and layer switches
 * do nothing while there is no UI manager.
 */
#include "dialog/partner/PartnerUi_local.h"

#include "2DControl/CtlEventSink.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Delegate.h"

namespace partnerui {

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
    // Returning before the box opens keeps an empty text from showing a blank notice.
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
    // The box is fetched after OpenMessageBox, so the answer handler lands on the box that carries
    // this question. Without a box, onAnswer is not called.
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

void CloseBoxes(const CDialogBase& dialog) {
    dialog.CloseOwnMessageBox();
}

}  // namespace partnerui
