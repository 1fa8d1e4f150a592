#pragma once

// The star agency's production dialog. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CManufactureDlg : public CStandInDlg {
public:
    CManufactureDlg() : CStandInDlg("agency production") {}
};
