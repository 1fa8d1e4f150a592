#pragma once

// The house wardrobe dialog. Its subsystem is not built yet: opened, it says so in the log and
// closes at once, so its owner frees it on the next frame. Its buttons' handlers work on the
// controls of its layout by name, so they do their part once the layout exists.

#include "dialog/DialogBase.h"

class CHouseCabinetDlg : public CDialogBase {
public:
    void Create() override;

    // "notrenew": the renewal window gives way to the wardrobe; nothing is sent.
    void OnNotRenew(Ctl2D::CCtlEventSink* sender = nullptr);
    // "price": opens or closes the price list.
    void OnPriceButton(Ctl2D::CCtlEventSink* sender = nullptr);
};
