#pragma once

// The star agency's daily grade dialog. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CDailyGradeDlg : public CStandInDlg {
public:
    CDailyGradeDlg() : CStandInDlg("agency daily grade") {}
};
