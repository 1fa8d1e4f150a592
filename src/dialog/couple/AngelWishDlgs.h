#pragma once

// The carnival's angel and wish dialogs, the couple certificate, the bangle show and the love
// tree. Not built yet: each closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"
#include "dialog/couple/CertificateDlg.h"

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
class CBangleSystemShowDlg : public CStandInDlg {
public:
    CBangleSystemShowDlg() : CStandInDlg("bangle show") {}
};
class CLoveTreeSystemDlg : public CStandInDlg {
public:
    CLoveTreeSystemDlg() : CStandInDlg("love tree") {}
};
