#pragma once

// The star agency's agency help dialog. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CHelpDlg : public CStandInDlg {
public:
    CHelpDlg() : CStandInDlg("agency agency help") {}
};
