#pragma once

// The chief's or vice chief's editor of the family announcement: the current text in an edit box,
// "save" sends the new one (the clubhouse shows the answer and fetches it again), "cancel" closes.

#include "dialog/DialogBase.h"

class CAfficheAmendDlg : public CDialogBase {
public:
    CAfficheAmendDlg();
    ~CAfficheAmendDlg() override;

    void Create() override;
    void OnSaveClick();
};
