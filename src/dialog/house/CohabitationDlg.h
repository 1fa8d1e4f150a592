#pragma once

// The house decoration shop. Not built yet: it closes at once.

#include "dialog/DialogBase.h"

class CCohabitationDlg : public CDialogBase {
public:
    CCohabitationDlg();
    ~CCohabitationDlg() override;
    void Create() override;
    void OnMsg(CMsg* msg) override;
};
