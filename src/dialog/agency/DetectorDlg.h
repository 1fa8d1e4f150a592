#pragma once

// The star agency's scout office dialog. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CDetectorDlg : public CStandInDlg {
public:
    CDetectorDlg() : CStandInDlg("agency scout office") {}
};
