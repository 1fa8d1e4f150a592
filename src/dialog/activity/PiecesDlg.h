#pragma once

// The carnival's puzzle-pieces dialog. Its subsystem is not built yet: opened, it says so in
// the log and closes at once, so its owner frees it on the next frame.

#include "dialog/DialogBase.h"

class CPiecesDlg : public CDialogBase {
public:
    void Create() override;
};
