#pragma once

// The star agency's agency ranking dialog. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CRankDlg : public CStandInDlg {
public:
    CRankDlg() : CStandInDlg("agency agency ranking") {}
};
