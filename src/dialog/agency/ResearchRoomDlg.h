#pragma once

// The star agency's research room dialog. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CResearchRoomDlg : public CStandInDlg {
public:
    CResearchRoomDlg() : CStandInDlg("agency research room") {}
};
