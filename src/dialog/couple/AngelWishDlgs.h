#pragma once

// The couple certificate and the love tree. Not built yet: each closes at once (see
// CStandInDlg).

#include "dialog/StandInDlg.h"

class CCertificateDlg : public CStandInDlg {
public:
    CCertificateDlg() : CStandInDlg("certificate") {}
};
class CLoveTreeSystemDlg : public CStandInDlg {
public:
    CLoveTreeSystemDlg() : CStandInDlg("love tree") {}
};
