#pragma once

// The baby information dialog: the local player's babies, opened from the own baby in a shared
// house. Its subsystem is not built yet: opened, it says so in the log and closes at once, so
// its owner frees it on the next frame.

#include "dialog/DialogBase.h"

class CBabyInfoDlg : public CDialogBase {
public:
    CBabyInfoDlg() = default;

    void Create() override;
};
