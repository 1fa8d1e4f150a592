#pragma once

// The award exchange: star tokens ("玛利沃之星") and heart tokens ("vudu") earned by daily tasks
// buy the items of the exchange list, four rows to a page, and accepted daily tasks can be
// handed in here. The server mails what is bought. The rows and the accepted tasks are copied
// when the dialog is made, so a task accepted later shows the next time it opens.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/activity/ExchangeAwardList.h"
#include "gamedata/player/PlayerInfoMgr.h"

class CExchangeAwardDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT          = "DailyTaskDlg\\ExchangeAward.xml";
    static constexpr const char* PICTURES        = "DailyTaskDlg\\";
    static constexpr int32_t     TASK_ROWS       = 3;
    static constexpr int32_t     AWARD_ROWS      = 4;
    static constexpr int32_t     SCROLL_STEP     = 2;
    static constexpr size_t      LONG_TASK_BYTES = 42;  // from here the label pads its lines

    CExchangeAwardDlg();
    ~CExchangeAwardDlg() override;

    void OnOpened() override;      // the item pictures show once the dialog stands
    void OnTransition() override;  // and hide while it animates
    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnPlayerInfo();              // 2001, read by the player data manager first
    void OnSubmitTaskAck(CMsg& msg);  // 12107
    void OnExchangeAck(CMsg& msg);    // 12109

    void DrawAwardPage(int32_t first);  // the rows from `first`, four at most
    void OnExchange(int32_t awardRow);  // "Exchange_%d": 12108
    void OnSubmit(int32_t taskRow);     // "TaskSubmit_%d": 12106
    void OnNoticeOk();
    void OnStyleBox(int32_t awardRow);  // "AwardStyle_%d" ticked or unticked
    void OnStyleChosen(int32_t awardRow, int32_t entry);

    // The scroll range's top for that many rows: 0 below five, else rows - 4 (even) or
    // rows - 3 (odd), so a page always starts on a step of two.
    static int32_t ScrollMaximum(int32_t rows);

    const std::vector<ExchangeAwardRow>& GetRows() const { return m_rows; }
    const std::vector<MissionSlot>&      GetTasks() const { return m_tasks; }
    int32_t                              GetSelectedRow() const { return m_selectedRow; }

private:
    void DrawTokenCounts(bool withNames);
    void ShowAwardPictures(bool show);

    std::vector<ExchangeAwardRow>   m_rows;
    std::vector<MissionSlot>        m_tasks;  // accepted, in record order
    int32_t                         m_selectedRow = -1;
    int32_t                         m_submitRow   = -1;
    int32_t                         m_openStyle   = -1;
    std::array<int32_t, AWARD_ROWS> m_chosenStyle{};
    int32_t                         m_first = 0;
    std::weak_ptr<CDialogBase*>     m_ownBox;
};
