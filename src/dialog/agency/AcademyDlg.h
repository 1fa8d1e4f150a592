#pragma once

// The star agency's academy dialog. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CAcademyDlg : public CStandInDlg {
public:
    CAcademyDlg() : CStandInDlg("agency academy") {}
};
