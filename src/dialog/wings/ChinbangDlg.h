#pragma once

// The growth-wings dialog: one of the player's growth wings at a time (up to five), its level,
// growth and look, and its daily tasks in two views (the regular tasks of the level and the two
// extra tasks of the day). Open tasks can be completed and extra tasks bought for M money, both
// through the security password; the wings rise a level once the growth suffices.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dialog/DialogBase.h"
#include "world/EffectEmitter.h"

class CMsg;

class CChinbangDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT    = "ChibangDlg\\ChinbangDlg.xml";
    static constexpr const char* PICTURES  = "ChibangDlg\\";
    static constexpr int32_t     MAX_WINGS = 5;
    static constexpr int32_t     ROWS      = 5;
    static constexpr int32_t     TOP_LEVEL = 5;
    static constexpr int32_t     LEVEL_UP_EFFECT    = 556;
    static constexpr uint32_t    LEVEL_UP_EFFECT_MS = 1500;

    ~CChinbangDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    // The tables: tasks and growth needed by level (0 outside 1..5), M prices of completing a
    // task and buying an extra one (0 outside 1..4), the look of a base code at a level.
    static int32_t TaskCount(int32_t level);
    static int32_t GrowthNeeded(int32_t level);
    static int32_t CompletePrice(int32_t level);
    static int32_t BuyPrice(int32_t level);
    static int32_t Look(int32_t baseCode, int32_t level);
    // The bar's value 0..99; 0 where the level has no growth need.
    static int32_t BarValue(int32_t growth, int32_t needed);
    // A task text (UTF-8) of a wings number and level; slots 10 and 11 are the extra tasks.
    static const char* TaskText(int32_t wings, int32_t level, int32_t slot);

    int32_t GetWingsCount() const { return m_wingsCount; }
    int32_t GetLevel() const { return m_level; }
    int32_t GetScroll() const { return m_scroll; }
    const CEffectEmitter& GetLevelUpEffect() const { return m_levelUpEffect; }
    bool                  IsLevelUpEffectRunning() const { return m_effectRunning; }

private:
    void OnWingsList(CMsg& msg);
    void OnWingsState(CMsg& msg);
    void OnRegularTasks(CMsg& msg);
    void OnExtraTasks(CMsg& msg);
    void OnCompleteAck(CMsg& msg);
    void OnBuyAck(CMsg& msg);
    void OnLevelUpAck(CMsg& msg);

    void    ResetRows();
    void    DrawRows(int32_t position);
    void    SetRow(int32_t row, bool on);
    void    OnOffer(int32_t row);
    void    OnCompleteAll();
    void    OnStep(int32_t step);
    void    ShowView(bool regular);
    void    RequestWings(uint16_t id);
    void    Ask(const std::string& gbk, uint16_t id, int32_t value);
    int32_t ShownWings() const;

    uint8_t                        m_regularView = 1;
    int32_t                        m_level       = 0;
    int32_t                        m_wingsIndex  = 0;
    int32_t                        m_wingsCount  = 0;
    int32_t                        m_chosenTask  = 0;
    int32_t                        m_taskCount   = 0;
    int32_t                        m_needed      = 0;
    int32_t                        m_scroll      = 0;
    std::array<int32_t, 10>        m_regular{};
    std::array<int32_t, 2>         m_extra{};
    std::array<int32_t, MAX_WINGS> m_wings{};
    std::weak_ptr<CDialogBase*>    m_ownBox;
    CEffectEmitter                 m_levelUpEffect;
    uint32_t                       m_effectStart   = 0;
    bool                           m_effectRunning = false;
};
