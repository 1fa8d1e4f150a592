#pragma once

// The love tree. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CLoveTreeSystemDlg : public CStandInDlg {
public:
    CLoveTreeSystemDlg() : CStandInDlg("love tree") {}
};
