#pragma once

// Asks for the password of a locked room. OK keeps the typed text and closes; Cancel closes
// with none. The owner reads the password once the dialog has closed and sends its join.

#include <string>

#include "dialog/DialogBase.h"

class CRoomPasswordDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "StateCommunityHall\\PasswordDlg.xml";

    CRoomPasswordDlg();
    ~CRoomPasswordDlg() override;

    void Create() override;
    void Ok();

    const std::string& GetPassword() const { return m_password; }

private:
    void OnOkClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);

    std::string m_password;
};
