#pragma once

// The carnival's angel and wish dialogs, the couple certificate and the love tree. Not built
// yet: each closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CAngelGiftDlg : public CStandInDlg {
public:
    CAngelGiftDlg() : CStandInDlg("angel gift") {}
};
class CWishDlg : public CStandInDlg {
public:
    CWishDlg() : CStandInDlg("wish") {}
};
class CAngelDlg : public CStandInDlg {
public:
    CAngelDlg() : CStandInDlg("angel") {}
};
class CWishListDlg : public CStandInDlg {
public:
    CWishListDlg() : CStandInDlg("wish list") {}
};
class CWishGiftListDlg : public CStandInDlg {
public:
    CWishGiftListDlg() : CStandInDlg("wish gift list") {}
};
class CCertificateDlg : public CStandInDlg {
public:
    CCertificateDlg() : CStandInDlg("certificate") {}
};
class CLoveTreeSystemDlg : public CStandInDlg {
public:
    CLoveTreeSystemDlg() : CStandInDlg("love tree") {}
};
