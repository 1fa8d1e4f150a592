#pragma once

// A notice picture with one OK button, shown at the first hall entry of a run.

#include "dialog/DialogBase.h"

class CBossNoticeDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "TheBossDlg\\TheBossDlg.xml";

    ~CBossNoticeDlg() override;

    void Create() override;
};
