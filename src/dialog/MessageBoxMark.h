#pragma once

// The message box up as a dialog ends its part. Once the dialog is gone it closes that box only:
// a box that came in between (the server's reply to the dialog's last request, a partner's
// question) is not the dialog's to close. A dialog that never took a mark closes whatever box
// is up, as one destroyed from outside does, unless a newer dialog that took its layout opened
// it.

#include <memory>

#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"

class CMessageBoxMark {
public:
    void Take() {
        m_taken = true;
        const CNoticeDlg* const box =
            CDialogBase::UI() != nullptr ? CDialogBase::UI()->GetMessageBox() : nullptr;
        m_box = box != nullptr ? box->GetLife() : std::weak_ptr<CDialogBase*>{};
    }

    void CloseBox(const CDialogBase& closer) const {
        const CNoticeDlg* const box =
            CDialogBase::UI() != nullptr ? CDialogBase::UI()->GetMessageBox() : nullptr;
        if (box == nullptr) {
            return;
        }
        if (!m_taken) {
            closer.CloseOwnMessageBox();
            return;
        }
        const std::shared_ptr<CDialogBase*> marked = m_box.lock();
        if (marked != nullptr && *marked == static_cast<const CDialogBase*>(box)) {
            CDialogBase::UI()->CloseMessageBox();
        }
    }

private:
    bool                        m_taken = false;
    std::weak_ptr<CDialogBase*> m_box;
};
