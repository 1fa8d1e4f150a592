#pragma once

// The marriage dialog. Its subsystem is not built yet: opened, it says so in the log and closes
// at once, so its owner frees it on the next frame. Its ring button's handler works on the
// layout's list by name.

#include "dialog/DialogBase.h"

class CMerryDlg : public CDialogBase {
public:
    void Create() override;

    // "Ring": opens or closes the ring list.
    void OnRingButton(Ctl2D::CCtlEventSink* sender = nullptr);
};
