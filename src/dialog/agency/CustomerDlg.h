#pragma once

// The star agency's customer dialog. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CCustomerDlg : public CStandInDlg {
public:
    CCustomerDlg() : CStandInDlg("agency customer") {}
};
