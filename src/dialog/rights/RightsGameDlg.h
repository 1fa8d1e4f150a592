#pragma once

// The nobles-and-servants game: a capture page with the noble's servants and their torment and
// release rows, a rescue page of friends nine to a page, a help and a points overlay. The game's
// state (gamedata/activity/RightsGame) follows the server's replies; the dialog sends one request per
// action and runs the game's countdowns once a second on the program's monotonic clock.
// Owners create it for request code 9 and hand it every message after their own handlers.

#include <cstdint>
#include <functional>

#include "dialog/DialogBase.h"
#include "dialog/rights/RightsGameScreen.h"
#include "gamedata/activity/RightsGame.h"

class CMsg;

class CRightsGameDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT      = "RightsGame\\RightsGame.xml";
    static constexpr const char* PICTURES    = "RightsGame\\";
    static constexpr int32_t     LOG_COLUMNS = 11;

    CRightsGameDlg();
    ~CRightsGameDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    // The monotonic clock in milliseconds (the instance manager's local time by default); the
    // countdowns and the interaction kinds' seed read whole seconds of it.
    void SetClock(std::function<uint32_t()> clock);

    void OnShowHelp();
    void OnCloseHelp();
    void OnShowPoints();
    void OnClosePoints();
    void OnCaptureTab();
    void OnRescueTab();
    void OnBuyConfuseClick();
    void OnBuyRescueClick();
    void OnAddSlotClick();
    void OnCurseClick();
    void OnTorment(int32_t row);
    void OnRelease(int32_t row);
    void OnUseProp(int32_t row);
    void OnBuyItem(int32_t button);  // 1..3
    void OnExchangePoints();
    void OnPrevPage();
    void OnNextPage();
    void OnServantListScroll(int32_t top);

    const CRightsGame& GetGame() const { return m_game; }
    bool               IsFriendListPending() const { return m_friendListPending; }

private:
    void OnRoleAck(CMsg& msg);   // 63402
    void OnStateAck(CMsg& msg);  // 63404

    void     Ask(const std::string& gbk, std::function<void()> yes);
    uint32_t Seconds() const;
    int      DrawRand() const;  // seeded with the clock's seconds

    CRightsGame               m_game;
    CRightsGameScreen         m_screen;
    std::function<uint32_t()> m_clock;
    uint32_t                  m_lastTick          = 0;
    bool                      m_friendListPending = true;
};
