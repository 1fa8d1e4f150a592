#pragma once

// The love tree: four icon slots lit by picking a matching one of five candidates, which earns
// hearts; hearts unlock ten prizes sent to the mailbox, and fragments buy items from an exchange
// list three to a page. The server keeps the game and decides every outcome; the dialog shows
// what it sends and asks for every action. Owners create it for request code 13.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "world/EffectEmitter.h"

class CMsg;

class CLoveTreeSystemDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT         = "LoveTreeSys\\LoveTreeSystem.xml";
    static constexpr const char* PICTURES       = "LoveTreeSys\\";
    static constexpr int32_t     SLOTS          = 4;
    static constexpr int32_t     CANDIDATES     = 5;
    static constexpr int32_t     PRIZES         = 10;
    static constexpr int32_t     EXCHANGE_ROWS  = 3;
    static constexpr int32_t     FULL_TREE      = 140;  // hearts that show the grown tree
    static constexpr size_t      NAME_BYTES     = 50;
    static constexpr int32_t     SOUND_LIGHT    = 350;
    static constexpr int32_t     SOUND_PRIZE    = 351;
    static constexpr int32_t     SOUND_EXCHANGE = 352;
    static constexpr int32_t     EFFECT_GLOW    = 686;
    static constexpr int32_t     EFFECT_LIGHT   = 687;
    static constexpr std::array<int32_t, PRIZES> THRESHOLDS = {15, 30, 40,  50,  65,
                                                               80, 90, 100, 115, 130};

    struct Slot {
        int32_t icon = 0;
        int32_t lit  = -1;  // 0: not lit
    };
    struct Record {
        int32_t     fragments = 0;
        int32_t     item      = 0;
        int32_t     days      = 0;  // -1: for good
        std::string name;           // GBK
    };

    CLoveTreeSystemDlg();
    ~CLoveTreeSystemDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnLight(int32_t candidate);
    void OnRefreshClick();
    void OnShowPrizes();
    void OnClosePrizes();
    void OnDrawPrize();
    void OnShowExchange();
    void OnPickRow(int32_t row);
    void OnNextPage();
    void OnPrevPage();
    void OnExchangeClick();

    int32_t                        GetHearts() const { return m_hearts; }
    int32_t                        GetPage() const { return m_page; }
    int32_t                        GetSelectedRow() const { return m_selectedRow; }
    const std::vector<Record>&     GetRecords() const { return m_records; }
    const std::array<Slot, SLOTS>& GetSlots() const { return m_slots; }
    bool                           AnyGlow() const;
    const CEffectEmitter&          GetEffect() const { return m_effect; }

private:
    void OnTreeStateAck(CMsg& msg);     // 16001, 16005
    void OnRefreshAck(CMsg& msg);       // 16003
    void OnPrizeListAck(CMsg& msg);     // 16007
    void OnPrizeDrawAck(CMsg& msg);     // 16009
    void OnExchangeListAck(CMsg& msg);  // 16011
    void OnExchangeAck(CMsg& msg);      // 16013
    void OnGlow();                      // 16014

    void DrawCandidates();
    void DrawPrizeRow(int32_t row, int32_t item);
    void DrawExchangePage();
    void ShowFragments(int32_t fragments);

    std::array<Slot, SLOTS>         m_slots{};
    std::array<int32_t, CANDIDATES> m_candidates{};
    std::array<int32_t, PRIZES>     m_claimed{};
    int32_t                         m_hearts      = 0;
    int32_t                         m_second      = 0;
    int32_t                         m_freeRefresh = 0;
    std::vector<Record>             m_records;
    int32_t                         m_page        = 0;
    int32_t                         m_selectedRow = 0;
    CEffectEmitter                  m_effect;
};
