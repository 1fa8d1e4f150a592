#pragma once

// The small chooser the hall opens to start a shared house: invite a player who is in the hall,
// or go to the roommate-search board. It sends nothing; it records the choice and closes, and
// the hall opens the next dialog once it is finished (the invitation wins when both are set).

#include <cstdint>

#include "dialog/DialogBase.h"

class CCreateCohabitionDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT   = "CohabitDlg\\CohabitCreateDlg\\createcohabition.xml";
    static constexpr const char* PICTURES = "CohabitDlg\\CohabitCreateDlg\\";

    CCreateCohabitionDlg();
    ~CCreateCohabitionDlg() override;

    void Create() override;

    // The buttons, as the layout calls them.
    void OnInvite();       // "invition"
    void OnCollection();   // "collection"
    void OnCloseButton();  // "close"

    bool IsInviteChosen() const { return m_invite != 0; }
    bool IsBoardChosen() const { return m_board != 0; }

private:
    uint8_t m_invite = 0;
    uint8_t m_board  = 0;
};
