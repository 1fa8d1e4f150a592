#pragma once

// Where a player without a partner team names one: "check_name" asks the server whether the
// name is free (after the word filter and its symbols), "create_group" asks first and then
// creates the team, which costs 1000 M. The partner manager sends and reads; this dialog shows.

#include <string>

#include "dialog/DialogBase.h"

class CPartnerDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "Partner\\PartnerDlg\\dialog.xml";

    CPartnerDlg();
    ~CPartnerDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;  // 12003, 12005

    void OnCheckName();
    void OnCreateButton();
    void OnCreateConfirm(int32_t button);

    const std::string& GetTeamName() const { return m_teamName; }

private:
    std::string m_teamName;  // kept for the confirmation
};
