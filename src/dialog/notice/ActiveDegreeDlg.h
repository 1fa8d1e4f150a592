#pragma once

// The activity hub: what waits for a player who is leaving (level, eight reminders, the next
// match, a rush-buy offer with its countdown) and the ways out or back. It lives in the state
// manager's first pop-up slot, which runs it, feeds it every message and deletes it once closed.
// Most buttons only set a request byte (IPopupRequests) that the current state acts on.
//
// The one rule: every reply is read whole before anything changes, so a short or refused reply
// leaves the last values on screen.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dialog/DialogBase.h"
#include "dialog/PopupRequests.h"
#include "dialog/refine/RefineRules.h"

namespace hub {

constexpr int32_t  LEVEL_TOP      = 198;  // the walk stops here: "S4", nothing more to earn
constexpr int32_t  REMINDERS      = 8;
constexpr uint8_t  OFFER_SELLING  = 7;  // phases up to this one carry a countdown
constexpr uint8_t  OFFER_ENDED    = 8;
constexpr uint32_t POLL_MS        = 15000;
constexpr uint32_t OVERDUE_MS     = 1000;  // asks of a countdown that ran out
constexpr uint32_t ROTATE_MS      = 5001;
constexpr size_t   MATCH_NAME_MAX = 127;

// The experience that leaves the 0-based level `index`; 0 at the top.
int32_t Threshold(int32_t index);
// The level index for the experience, walking up from the server's index (kept in 0..198
// first): the walk goes on only while the threshold is below the experience.
int32_t     WalkLevel(int32_t index, int32_t experience);
std::string LevelText(int32_t index);  // "%d" below 196, then "S%d"
int32_t     ExperienceToGo(int32_t index, int32_t experience);

// Recipes whose every requirement the held materials meet.
uint8_t CountSynthesis(const RefineHeld& held);

// The discount line: "6.0折" for 300 of 500; empty for a list price of 0.
std::string DiscountText(uint32_t salePrice, uint32_t listPrice);

// The reminder buttons a state serves (rows 1..8 at 0..7) and whether it takes the shop.
struct Served {
    std::array<bool, REMINDERS> rows{};
    bool                        shop = false;
};
Served ServedBy(int32_t state, int32_t hallPage);
// The request byte a reminder row (1..8) sets.
IPopupRequests::Request RequestOfRow(int32_t row);

// --- the replies

struct Summary {  // 62136
    int32_t                experience = 0;
    uint16_t               level      = 0;
    std::array<uint8_t, 8> counts{};  // friends, fruits, -, clothes, items, partners, tasks,
                                      // activities
    int32_t     matchSeconds = -1;
    std::string match;  // GBK, at most 127 bytes
    int32_t     stageA = 0;
    int32_t     stageB = 0;
};
struct Offer {  // 59003 with the shop's names; phase above 7: no offer, no fields
    uint8_t  phase            = 0;
    uint32_t product          = 0;
    uint32_t remaining        = 0;
    uint32_t canBuy           = 0;
    uint32_t total            = 0;
    uint32_t specialPrice     = 0;
    uint32_t nextProduct      = 0;
    uint32_t nextRemaining    = 0;
    uint32_t nextCount        = 0;
    uint32_t nextSpecialPrice = 0;
};
struct OfferState {  // 59005
    uint8_t  phase     = 0;
    int32_t  seconds   = 0;
    uint32_t product   = 0;  // phase 7 only
    uint32_t remaining = 0;
};
// Null for a refused reply (result not 0) and for a short one (logged).
std::optional<Summary>    ReadSummary(CMsg& msg);
std::optional<Offer>      ReadOffer(CMsg& msg);
std::optional<OfferState> ReadOfferState(CMsg& msg);

// "您下一场比赛将于%s开始" and the rest of the match list's rows, in order.
std::vector<std::string> MatchRows(const Summary& summary);  // UTF-8 formats filled, GBK names

}  // namespace hub

class CActiveDegreeDlg : public CDialogBase, public IPopupRequests {
public:
    static constexpr const char* LAYOUT    = "ActiveDegree\\ActiveDegree.xml";
    static constexpr const char* FOLDER    = "ActiveDegree\\";
    static constexpr size_t      HUB_SLOT  = 0;  // the state manager's pop-up slot
    static constexpr int32_t     TAB_COUNT = 5;

    CActiveDegreeDlg();  // asks for the summary (62135)
    ~CActiveDegreeDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;
    void Cancel() override { MarkClosed(); }

    void SelectTab(int32_t tab);   // 1..4: marks it; the first shows the explanation
    void OnReminder(int32_t row);  // 1..8
    void OnPkStar();               // 1009, then closed
    void OnExitGame();             // the client ends as the window's destroy ends it
    // The clock of the countdown, the poll and the rotation (ms); the local clock by default.
    void SetClock(std::function<uint32_t()> clock);

    int32_t GetLevelIndex() const { return m_levelIndex; }
    uint8_t GetSynthesisCount() const { return m_synthesisCount; }
    int32_t GetCurrentTab() const { return m_currentTab; }
    bool    HasOffer() const { return m_offerValid != 0; }
    uint8_t GetOfferPhase() const { return m_offer.phase; }
    int32_t GetSecondsShown() const { return m_secondsShown; }
    int32_t GetMarkedTab() const;  // the tab button shown chosen, 1..4; 0 none

private:
    uint32_t Now() const;
    void     BindButtons();
    void     OnSummary(CMsg& msg);
    void     OnMaterials(CMsg& msg);
    void     OnOffer(CMsg& msg);
    void     OnOfferState(CMsg& msg);
    void     FillReminders(bool scrolling);
    void     ShowOffer();
    void     RunCountdown(uint32_t now);
    void     Rotate(uint32_t now);

    std::function<uint32_t()> m_clock;
    hub::Summary              m_summary;
    int32_t                   m_levelIndex     = 0;
    uint8_t                   m_synthesisCount = 0;
    int32_t                   m_currentTab     = 1;
    hub::Offer                m_offer{.phase = 255};
    uint8_t                   m_offerValid     = 0;
    int32_t                   m_countdown      = 0;  // seconds from the countdown's start
    uint32_t                  m_countdownStart = 0;
    uint8_t                   m_countdownSet   = 0;
    uint32_t                  m_pollTime       = 0;
    uint32_t                  m_overdueTime    = 0;
    uint8_t                   m_overdueSent    = 0;
    uint32_t                  m_rotationTime   = 0;
    int32_t                   m_secondsShown   = -1;
    int32_t                   m_scrolling      = 0;
    RefineHeld                m_held;
};

// Puts a new hub into the state manager's first pop-up slot; the one held there goes first, as
// its destructor ends the dialog layer's modal effects. False without a state manager.
bool OpenActivityHub();
