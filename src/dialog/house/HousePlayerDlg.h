#pragma once

// The house music player. Not built yet: it closes at once.

#include "dialog/DialogBase.h"

class CHousePlayerDlg : public CDialogBase {
public:
    CHousePlayerDlg();
    ~CHousePlayerDlg() override;
    void Create() override;
    void OnMsg(CMsg* msg) override;
};
