#pragma once

// A window of item buttons that closes when an item is clicked or when the player clicks
// outside it, unless a caller asked it to stay open once. The items are bound on the menu's
// first input event.

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlPopMenu : public CCtlStatic {
public:
    int32_t GetType() const override { return CTL_POPMENU; }
    bool    OnInput(const InputEvent& event) override;

    void KeepOpenOnce() { m_keepOpenOnce = 1; }
    void OnItemClick(int32_t code, CCtlEventSink* sender, uint32_t data);
    void Close();  // hidden and disabled, the tooltips hidden

private:
    void BindItems();

    uint8_t m_itemsBound   = 0;
    uint8_t m_keepOpenOnce = 0;
};

}  // namespace Ctl2D
