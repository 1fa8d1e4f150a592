#pragma once

// The help page the server selection shows once a run, before the server list: two pictures
// the player can switch between (only the first is offered) and OK, which closes it and lets
// the security password offer its question.

#include "dialog/DialogBase.h"

class CLobbySelHelpDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "LobbyselHelp\\LobbyselHelp.xml";

    CLobbySelHelpDlg();
    ~CLobbySelHelpDlg() override;

    void Create() override;
    void Ok();

private:
    void ShowPicture(bool first) const;
    void OnOkClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnPictureClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);

    Ctl2D::CCtlEventSink* m_pic1    = nullptr;
    Ctl2D::CCtlEventSink* m_pic2    = nullptr;
    Ctl2D::CCtlEventSink* m_pic1Btn = nullptr;
};
