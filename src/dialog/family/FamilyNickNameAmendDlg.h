#pragma once

// Gives a family member a title (the member record's nickname). The family centre opens it from
// a member's menu with that member's name; Save sends the typed title as it stands (7567) and
// closes, and the centre hears the answer. The layout is built once, when the dialog is made.

#include <string>

#include "dialog/DialogBase.h"

class CFamilyNickNameAmendDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT   = "FamilyNickNameAmend\\FamilyNickNameAmend.xml";
    static constexpr const char* PICTURES = "FamilyNickNameAmend\\";

    explicit CFamilyNickNameAmendDlg(std::string memberName);
    ~CFamilyNickNameAmendDlg() override;

    void Create() override;
    void OnSaveClick();

    const std::string& GetMemberName() const { return m_memberName; }

private:
    std::string m_memberName;  // GBK
    bool        m_built = false;
};
