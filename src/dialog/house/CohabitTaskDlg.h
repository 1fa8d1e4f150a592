#pragma once

// The cohabitation task dialog: the shared house's tasks, opened from the task board of the own
// house. Its subsystem is not built yet: opened, it says so in the log and closes at once, so
// its owner frees it on the next frame.

#include "dialog/DialogBase.h"

class CCohabitTaskDlg : public CDialogBase {
public:
    CCohabitTaskDlg() = default;

    void Create() override;
};
