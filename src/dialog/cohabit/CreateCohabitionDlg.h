#pragma once

// The dialog that creates a couple's shared house. Its subsystem is not built yet: opened, it
// says so in the log and closes at once, so its owner frees it on the next frame.

#include "dialog/DialogBase.h"

class CCreateCohabitionDlg : public CDialogBase {
public:
    void Create() override;
};
