#pragma once

// The star agency's star record dialog. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CRecordDlg : public CStandInDlg {
public:
    CRecordDlg() : CStandInDlg("agency star record") {}
};
