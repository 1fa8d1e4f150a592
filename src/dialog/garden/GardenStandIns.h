#pragma once

// The garden's two care games, not built yet: each keeps what it was opened with, says so in
// the log and closes at once on its first run, so its owner frees it.

#include <cstdint>

#include "dialog/DialogBase.h"

class CGardenStandInDlg : public CDialogBase {
public:
    void Create() override;

protected:
    explicit CGardenStandInDlg(const char* what);

private:
    const char* m_what;
};

// The two care games: opened for a pot alone, or with a value when both residents play.
class CWormGameDlg : public CGardenStandInDlg {
public:
    CWormGameDlg(int32_t potOrValue, uint8_t co)
        : CGardenStandInDlg("worm game"), m_potOrValue(potOrValue), m_co(co) {}
    const int32_t m_potOrValue;
    const uint8_t m_co;
};

class CPlantGameDlg : public CGardenStandInDlg {
public:
    CPlantGameDlg(int32_t potOrValue, uint8_t co)
        : CGardenStandInDlg("flower-pot game"), m_potOrValue(potOrValue), m_co(co) {}
    const int32_t m_potOrValue;
    const uint8_t m_co;
};
