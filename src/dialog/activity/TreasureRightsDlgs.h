#pragma once

// The treasure house and the nobles-and-servants game. Not built yet: each closes at once (see
// CStandInDlg).

#include "dialog/StandInDlg.h"

class CTreasureHouseDlg : public CStandInDlg {
public:
    CTreasureHouseDlg() : CStandInDlg("treasure house") {}
};
class CRightsGameDlg : public CStandInDlg {
public:
    CRightsGameDlg() : CStandInDlg("nobles-and-servants game") {}
};
