#pragma once

// Asks for a player's name and sends him a friend request. An empty name is refused with a
// note and the dialog stays open.

#include <string>

#include "dialog/DialogBase.h"

class CAddFriendDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT      = "lobbydlg\\AddFriendDlg\\addfriend.xml";
    static constexpr uint32_t    EDIT_COLOUR = 0xFF815105;

    CAddFriendDlg();
    ~CAddFriendDlg() override;

    void Create() override;
    void Ok();

    const std::string& GetName() const { return m_name; }

private:
    void OnOkClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);

    std::string m_name;
};
