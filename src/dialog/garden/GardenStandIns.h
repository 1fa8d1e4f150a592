#pragma once

// The garden's worm game, not built yet: it keeps what it was opened with, says so in the log
// and closes at once on its first run, so its owner frees it. Like the flower-pot game it holds
// the state manager's mini-game mark while it exists.

#include <cstdint>

#include "dialog/DialogBase.h"

class CWormGameDlg : public CDialogBase {
public:
    // Opened for a pot alone (0), or with a value when both residents play (1).
    CWormGameDlg(int32_t potOrValue, uint8_t co);
    ~CWormGameDlg() override;
    void Create() override;

    const int32_t m_potOrValue;
    const uint8_t m_co;
};
