#pragma once

// The partner-team dialog of a player without a team: where a team is formed. The team's forms
// and messages come with the partner screens; the dialog shows its page and closes.

#include "dialog/DialogBase.h"

class CPartnerDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "PartnerDlg\\PartnerDlg.xml";

    ~CPartnerDlg() override;

    void Create() override;
};
