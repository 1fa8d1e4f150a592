#pragma once

// The photo booth of the shared house. Not built yet: it closes at once (see CStandInDlg).

#include "dialog/StandInDlg.h"

class CPhotoStickerDlg : public CStandInDlg {
public:
    CPhotoStickerDlg() : CStandInDlg("photo booth") {}
};
