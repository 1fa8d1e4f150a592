#pragma once

// The token dialog: when the server asks for the code of the player's hardware token during the
// login, the player types it here. OK sends it (1025) and puts the login's wait box back; Cancel
// sends nothing and leaves the login waiting on the server or the player. The login state holds,
// runs and deletes the dialog.

#include <cstdint>
#include <memory>
#include <string>

#include "dialog/DialogBase.h"
#include "platform/Delegate.h"

class CMsg;

class CLingPaiDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "logindlg\\LingPaiDlg.xml";

    CLingPaiDlg();
    ~CLingPaiDlg() override;

    void Create() override;

    void OnOk(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnCancel(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);

private:
    bool m_answered = false;
};

// What both login dialogs share.
constexpr uint32_t LOGIN_DIALOG_EFFECT_MS = 140;  // fade and scale, open and close
constexpr float    LOGIN_DIALOG_SMALL     = 0.6f;  // the scale they grow from
using LoginButtonHandler = std::unique_ptr<CDelegate<int32_t, Ctl2D::CCtlEventSink*, uint32_t>>;

// Once the player confirms, the login's wait box comes back.
void ShowLoginWaitBox();
// Sends through the client's connection with the flag 0.
void SendLoginAnswer(const CMsg& msg);
// The text of an edit box of the open layout, wiped from the box as it is taken: a code typed
// for the login is needed once.
std::string TakeLoginCode(const char* name);
void        BindLoginDialogButton(const char* name, LoginButtonHandler handler);
