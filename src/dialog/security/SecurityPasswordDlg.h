#pragma once

// The security password dialog: one password box, OK and Cancel, in its own layer above the
// dialogs. OK (or Enter) hands the typed text to the password guard, which sends its digest,
// empties the box and hides the dialog while the answer is awaited; the dialog closes once
// the guard has no request waiting (a correct answer, Cancel). The UI manager owns it.
//
// The one rule: the typed text lives only in the box and, for the moment OK takes, in one
// local copy that the guard wipes; it is never stored in the dialog, logged or shown.

#include "dialog/PlainDialog.h"

namespace Ctl2D {
class CCtlEdit;
}

class CSecurityPasswordDlg : public CPlainDialog {
public:
    static constexpr const char* LAYOUT        = "SecurityPassword\\SecurityPassword.xml";
    static constexpr const char* PICTURES      = "SecurityPassword\\";
    static constexpr const char* ROOT_NAME     = "SecurityPassword";
    static constexpr const char* OK_NAME       = "OK";
    static constexpr const char* CANCEL_NAME   = "Cancel";
    static constexpr const char* PASSWORD_NAME = "SecPassword";

    CSecurityPasswordDlg() = default;
    ~CSecurityPasswordDlg() override;

    void Create() override;
    void Update() override;  // keeps the focus in the box; closes once the request has ended

    void OnOk();      // also the box's Enter
    void OnCancel();  // drops the held request

private:
    void OnOkClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnCancelClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnEnter(Ctl2D::CCtlEventSink* sender);
    Ctl2D::CCtlEdit* PasswordBox() const;

    bool m_picturesLoaded = false;
};
