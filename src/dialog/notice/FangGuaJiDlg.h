#pragma once

// The anti-idle picture check the server puts to a player who may be idling in a room: four rows
// of four pictures beside four targets; the player picks the row in the right order within 100
// seconds, and the answer (or 255 once the time is out) goes back as 9101. The same dialog tells
// a player who failed the check, or whose house owner left, that the room is closed.
//
// The one rule: the challenge is taken from the room record when the dialog is built (its
// pictures set to 255 and its pending mark cleared), so one challenge makes one dialog and one
// answer. It lives in the state manager's anti-idle pop-up slot, which runs and deletes it.

#include <array>
#include <cstdint>
#include <functional>

#include "dialog/DialogBase.h"

class CFangGuaJiDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "FangGuaJiDlg\\FangGuaJiDlg.xml";
    // The state manager's anti-idle slot (the second holds the quit prompt here).
    static constexpr size_t   POPUP_SLOT = 2;
    static constexpr int32_t  ROWS       = 4;
    static constexpr uint8_t  NO_ROW     = 255;
    static constexpr uint32_t TIME_MS    = 100000;

    CFangGuaJiDlg();
    ~CFangGuaJiDlg() override;

    void Create() override;
    void Update() override;

    void SelectRow(int32_t row);  // 1-4: the row the player marks; others are unmarked
    void OnOk();                  // answers the marked row; without one asks for a choice
    // The clock the countdown reads (ms); the instance manager's local clock by default.
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

    bool    IsTestRunning() const { return m_startTime != 0; }
    int32_t GetMarkedRow() const;  // 1-4, 0 none
    // The seconds left as the countdown shows them; -1 once the time is out.
    int32_t GetSecondsLeft() const;

private:
    uint32_t Now() const;
    void     Answer(uint8_t row);  // 9101, then closed
    void     ShowNotice(const char* utf8);

    std::function<uint32_t()> m_clock;
    std::array<bool, ROWS>    m_marked{};
    uint32_t                  m_startTime = 0;  // 0 while no test runs
};

// Puts a new check into the state manager's anti-idle slot, deleting the one held there first:
// a dialog's destructor closes the check's layer, so the old one must go before the new one
// loads it. False without a state manager.
bool OpenAntiIdleCheck();
