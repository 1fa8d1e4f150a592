#pragma once

// The garden's dialogs a house room opens: planting, care, the two care games, the harvest
// results, the harvested plant and its reward. Their subsystem is not built yet: each keeps what
// it was opened with, says so in the log and closes at once on its first run, so its owner
// frees it.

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

class CPlantDlg : public CGardenStandInDlg {
public:
    CPlantDlg(int32_t pot, int32_t mMoney, int32_t gMoney, int32_t social, int32_t percent,
              uint8_t dialogByte)
        : CGardenStandInDlg("plant"),
          m_pot(pot),
          m_mMoney(mMoney),
          m_gMoney(gMoney),
          m_social(social),
          m_percent(percent),
          m_dialogByte(dialogByte) {}
    const int32_t m_pot, m_mMoney, m_gMoney, m_social, m_percent;
    const uint8_t m_dialogByte;
};

class CPlantDoDlg : public CGardenStandInDlg {
public:
    explicit CPlantDoDlg(int32_t pot) : CGardenStandInDlg("plant care"), m_pot(pot) {}
    const int32_t m_pot;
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

class CMyCheckoutDlg : public CGardenStandInDlg {
public:
    CMyCheckoutDlg(int32_t a, uint8_t doubled, int32_t pot, int32_t b, uint8_t c)
        : CGardenStandInDlg("own harvest result"),
          m_a(a),
          m_double(doubled),
          m_pot(pot),
          m_b(b),
          m_c(c) {}
    const int32_t m_a;
    const uint8_t m_double;
    const int32_t m_pot, m_b;
    const uint8_t m_c;
};

class COtherCheckoutDlg : public CGardenStandInDlg {
public:
    explicit COtherCheckoutDlg(int32_t a) : CGardenStandInDlg("other harvest result"), m_a(a) {}
    const int32_t m_a;
};

class CGetPlantDlg : public CGardenStandInDlg {
public:
    CGetPlantDlg(int32_t code, uint8_t plantType, uint8_t co)
        : CGardenStandInDlg("harvested plant"), m_code(code), m_plantType(plantType), m_co(co) {}
    const int32_t m_code;  // the reward item, or the fruit number of a co-harvest; 0 none
    const uint8_t m_plantType, m_co;
};

class CLingquDlg : public CGardenStandInDlg {
public:
    explicit CLingquDlg(int32_t value) : CGardenStandInDlg("garden reward"), m_value(value) {}
    const int32_t m_value;
};
