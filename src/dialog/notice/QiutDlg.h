#pragma once

// The quit prompt, in the top layer over everything: OK ends the client, Cancel closes the
// prompt. The window's close request opens it on the login, server and match lobby screens.

#include "dialog/DialogBase.h"

class CQiutDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "logindlg\\QiutDlg.xml";

    CQiutDlg();
    ~CQiutDlg() override;

    void Create() override;
    void Cancel() override { MarkClosed(); }

private:
    void OnOk(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnCancel(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
};
