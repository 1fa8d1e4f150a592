#pragma once

// The nobles-and-servants game. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CRightsGameDlg : public CStandInDlg {
public:
    CRightsGameDlg() : CStandInDlg("nobles-and-servants game") {}
};
