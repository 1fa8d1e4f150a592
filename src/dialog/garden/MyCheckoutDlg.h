#pragma once

// The result of caring for one's own plant: the growth it gained, the charm point it earned,
// the growth still needed to ripen and, for a doubled care, the double and luck pictures.

#include <cstdint>

#include "dialog/DialogBase.h"

class CMyCheckoutDlg : public CDialogBase {
public:
    static constexpr uint32_t TEXT_COLOUR = 0xff815105;

    // The growth gained, the charm flag, the pot slot (from 0), the plant's growth now and the
    // double flag.
    CMyCheckoutDlg(int32_t growthGained, uint8_t charm, int32_t potSlot, int32_t growth,
                   uint8_t doubled);
    ~CMyCheckoutDlg() override;

    void Create() override;

    // The growth the plant of the slot still needs: 0 once it has enough; -1 for a slot the
    // place lacks.
    int32_t GrowthStillNeeded() const;

    const int32_t m_growthGained;
    const uint8_t m_charm;
    const int32_t m_potSlot;
    const int32_t m_growth;
    const uint8_t m_double;
};
