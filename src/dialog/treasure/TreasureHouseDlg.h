#pragma once

// The treasure house. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CTreasureHouseDlg : public CStandInDlg {
public:
    CTreasureHouseDlg() : CStandInDlg("treasure house") {}
};
