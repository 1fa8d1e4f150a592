#pragma once

// The couple certificate, the bangle show and the love tree. Not built yet: each closes at
// once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CCertificateDlg : public CStandInDlg {
public:
    CCertificateDlg() : CStandInDlg("certificate") {}
};
class CBangleSystemShowDlg : public CStandInDlg {
public:
    CBangleSystemShowDlg() : CStandInDlg("bangle show") {}
};
class CLoveTreeSystemDlg : public CStandInDlg {
public:
    CLoveTreeSystemDlg() : CStandInDlg("love tree") {}
};
