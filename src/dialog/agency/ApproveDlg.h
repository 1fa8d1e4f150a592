#pragma once

// The star agency's satisfaction purchase dialog. Not built yet: it closes at once (see
// CStandInDlg).

#include "dialog/StandInDlg.h"

class CApproveDlg : public CStandInDlg {
public:
    CApproveDlg() : CStandInDlg("agency satisfaction purchase") {}
};
