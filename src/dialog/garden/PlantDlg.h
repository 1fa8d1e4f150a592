#pragma once

// The seed dialog of an empty pot: the player steps through the seed slots with the arrows,
// sees each seed's plant turning in its preview, its price, growth and product, chooses how
// to pay and plants it (13039, through the password guard); the dialog then closes and its
// owner reads the reply. The own house offers all 17 slots, a house with six pots the first
// 13; slot 8 (the beginner's peach) is never offered.

#include <array>
#include <cstdint>
#include <string>

#include "dialog/DialogBase.h"
#include "gamedata/house/GardenTables.h"

namespace Ctl2D {
class CCtlEventSink;
}

class CPlantDlg : public CDialogBase {
public:
    static constexpr uint32_t PRICE_COLOUR       = 0xff000000;
    static constexpr uint32_t SHORT_PRICE_COLOUR = 0xffcf2128;

    // The pot (from 1), the M, G and gold-leaf balances, the price percent and the wealth-tree
    // flag (1: slot 9 costs its price; 0: it shows 0 and the "none1" picture).
    CPlantDlg(int32_t pot, int32_t mMoney, int32_t gMoney, int32_t social, int32_t percent,
              uint8_t dialogByte);
    ~CPlantDlg() override;

    void Create() override;

    void OnNextSeed();
    void OnPrevSeed();
    void OnPayTypeClick(Ctl2D::CCtlEventSink* sender);
    void OnPlantClick();

    int32_t GetSlot() const { return m_slot; }
    int32_t GetSeedCount() const { return m_seedCount; }
    uint8_t GetPaymentKind() const { return m_payment; }
    int32_t GetPrice(int32_t slot) const;       // after the percent; 0 outside the slots
    int32_t GetGoldLeaves(int32_t slot) const;  // after the percent
    int32_t GetGrowth(int32_t slot) const;      // after the pot grade

    const int32_t m_pot, m_mMoney, m_gMoney, m_social, m_percent;
    const uint8_t m_dialogByte;  // the wealth-tree flag

private:
    void        ShowFlowerPayment();
    void        SelectDefaultPayment();
    void        PlacePreviews();
    void        BuildPreviews();
    void        ShowSlot();  // the arrows' common steps after the slot has moved
    void        ShowProduct(int32_t slot);
    int32_t     Balance(int32_t slot) const;  // of the slot's currency
    std::string PriceText(int32_t slot) const;

    bool                            m_inHouse   = false;
    bool                            m_valid     = true;
    int32_t                         m_seedCount = SEED_SLOTS_ELSEWHERE;
    int32_t                         m_slot      = 12;
    uint8_t                         m_payment   = 255;
    std::array<int32_t, SEED_SLOTS> m_prices{};
    std::array<int32_t, SEED_SLOTS> m_leaves{};
    std::array<int32_t, SEED_SLOTS> m_growth{};
    Ctl2D::CCtlEventSink*           m_boxM    = nullptr;
    Ctl2D::CCtlEventSink*           m_boxJ    = nullptr;
    Ctl2D::CCtlEventSink*           m_boxSeed = nullptr;
};
