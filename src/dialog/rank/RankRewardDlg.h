#pragma once

// The ranking's reward packs: a daily pack for anyone in the overall ranking, a weekly one for
// the first 500 and a monthly one for the first 100. The player picks a pack, sees its six items
// with their periods and counts (55018, 55019), and asks for it (55016, 55017); the server
// decides and mails the pack. The dialog lives on UI layer 5, without open or close effects.

#include <array>
#include <cstdint>
#include <string>

#include "dialog/DialogBase.h"

// One item of a pack as 55019 carries it.
struct RankRewardEntry {
    int32_t     code  = 0;
    int16_t     count = -1;  // -1: none
    int16_t     days  = -1;  // -1: permanent
    std::string name;        // GBK, at most 50 bytes
};

class CRankRewardDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT       = "StateWeb\\RankReward.xml";
    static constexpr int32_t     ENTRIES      = 6;
    static constexpr size_t      NAME_BYTES   = 51;
    static constexpr int32_t     DAILY_PACK   = 0;
    static constexpr int32_t     WEEKLY_PACK  = 1;
    static constexpr int32_t     MONTHLY_PACK = 2;

    CRankRewardDlg() = default;
    ~CRankRewardDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnPackButton(int32_t pack);  // "GetRewardBtn0..2": 55018
    void OnDraw();                    // "Draw": 55016
    void OnComeBack();
    void OnRewardListAck(CMsg& msg);  // 55019
    void OnDrawAck(CMsg& msg);        // 55017

    // The tooltip of one item: the name, the period, the count unless there is none.
    static std::string TipText(const RankRewardEntry& entry);

    int32_t                                     GetChosenPack() const { return m_pack; }
    const std::array<RankRewardEntry, ENTRIES>& GetEntries() const { return m_entries; }

private:
    int32_t                              m_pack = DAILY_PACK;
    std::array<RankRewardEntry, ENTRIES> m_entries{};
};
