#pragma once

// What the nobles game shows, once for its two screens: the game's own window and the player
// panel's page lay out the same controls under the same names and differ only in where they
// find them. The replies both read alike are read here whole before anything changes; a short
// one is logged and changes nothing. Refusals show their fixed texts; codes without one, none.

#include <cstdint>
#include <functional>
#include <string>

#include "gamedata/activity/RightsGame.h"

class CMsg;
namespace Ctl2D {
class CCtlEventSink;
}

class CRightsGameScreen {
public:
    // The rows a log or news pane keeps, as the game keeps its entries (CRightsGame::LOG_LIMIT).
    static constexpr int32_t LINE_LIMIT = static_cast<int32_t>(CRightsGame::LOG_LIMIT);

    using ControlFinder = std::function<Ctl2D::CCtlEventSink*(const std::string& name)>;

    CRightsGameScreen(CRightsGame& game, ControlFinder find)
        : m_game(game), m_find(std::move(find)) {}

    // The replies both screens read alike (purchases of counts and slots, interactions, release,
    // rescue, the logs, the term's end, points, vouchers, the shop's answer); false for others.
    bool OnMsg(CMsg& msg);

    // 5003 answers whichever screen bought: a screen reads it only while its own purchase waits.
    void ExpectPurchase() { m_shopWaiting = true; }

    void ShowCounts();
    void ShowItems();
    void ShowServantRows();
    void ShowServantCount();
    void FillServantList();
    void ShowRescuePage();
    void ShowScore();
    void ShowCrown();
    // Timers already at 0 when a reply set them are reported at once, and parked.
    void ReportDueTimers();
    void AddLine(const char* list, const std::string& gbk);
    void ClearList(const char* list);
    void SetLabel(const std::string& name, const std::string& gbk);
    void Enable(const std::string& name, bool on);

private:
    bool InteractionTaken(CMsg& msg, const char* tooSoon);
    void OnCountBought(CMsg& msg);
    void OnTormentAck(CMsg& msg);
    void OnCurseAck(CMsg& msg);
    void OnReleaseAck(CMsg& msg);
    void OnRescueListAck(CMsg& msg);
    void OnRescueAck(CMsg& msg);
    void OnOwnLogPush(CMsg& msg);
    void OnNewsPush(CMsg& msg);
    void OnTermEnded(CMsg& msg);
    void OnScoreAck(CMsg& msg);
    void OnBuyItemAck(CMsg& msg);

    CRightsGame&  m_game;
    ControlFinder m_find;
    bool          m_shopWaiting = false;
};

// The box of the voucher exchange's answer (63441).
void ShowVoucherExchangeResult(CMsg& msg);
