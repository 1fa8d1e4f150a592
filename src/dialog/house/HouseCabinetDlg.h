#pragma once

// The house wardrobe dialog. Its subsystem is not built yet: opened, it says so in the log and
// closes at once, so its owner frees it on the next frame. Its buttons' handlers work on the
// controls of its layout by name, so they do their part once the layout exists.

#include <cstdint>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/MyItemList.h"

class CHouseCabinetDlg : public CDialogBase {
public:
    void Create() override;

    // A split asked for: the wardrobe closes with the item chosen, its owner opens the depart
    // dialog and then a fresh wardrobe.
    struct DepartRequest {
        uint8_t              asked    = 0;
        int32_t              itemCode = 0;
        std::vector<CMyItem> shown;  // the list the wardrobe shows
        int32_t              selected = 0;
    };
    DepartRequest& GetDepartRequest() { return m_depart; }

    // "notrenew": the renewal window gives way to the wardrobe; nothing is sent.
    void OnNotRenew(Ctl2D::CCtlEventSink* sender = nullptr);
    // "price": opens or closes the price list.
    void OnPriceButton(Ctl2D::CCtlEventSink* sender = nullptr);

private:
    DepartRequest m_depart;
};
