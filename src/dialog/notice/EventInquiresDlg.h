#pragma once

// The event inquiry: the day's PK contests (red against blue, start time, state, winner and the
// flowers each side was given), paged eight a page; the sign-up panel; and the betting panel,
// where the player gives flowers to one side, sees who gave whom how many, and follows his own
// earlier gifts (bets) five a page. One layout holds the three panels; one shows at a time.
//
// The one rule: every reply is read whole, capped at 128 entries and 127-byte texts, before
// anything changes; a short or malformed reply is logged and changes nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"

class CMsg;

namespace eventinq {

constexpr size_t   LIST_MAX     = 128;
constexpr size_t   TEXT_MAX     = 127;
constexpr int32_t  CONTEST_ROWS = 8;
constexpr int32_t  BET_ROWS     = 5;
constexpr int32_t  PAGE_BUTTONS = 5;
constexpr uint32_t REFRESH_MS   = 5000;
constexpr int32_t  NO_SIGN_UP   = -1;

struct Contest {
    int32_t     id = 0;
    std::string red, blue, third, winner;  // GBK
    int32_t     time = 0, state = 0, redFlowers = 0, blueFlowers = 0;
};
struct RankEntry {
    int32_t     value = 0;  // the first number of an entry, kept apart from the contest ids
    std::string supported, giver;
    int32_t     flowers = 0;
};
struct Bet {
    std::string description;
    uint8_t     state = 0;  // 0 not begun, 1 running, 2 finished
    std::string winner, chosen;
    int32_t     flowers = 0;
};

struct ContestList {  // 61003
    int32_t              signUpTime = NO_SIGN_UP;
    int32_t              result     = 0;
    std::vector<Contest> contests;  // stored order: the first received last
    int64_t              flowerTotal = 0;
};
struct FlowerRank {  // 61008
    int32_t                result = 0;
    int32_t                total  = 0;
    std::vector<RankEntry> entries;
};
struct BetList {  // 61010
    int32_t          result = 0;
    std::vector<Bet> bets;
};
// Null for a short or malformed reply (logged).
std::optional<ContestList> ReadContestList(CMsg& msg);
std::optional<FlowerRank>  ReadFlowerRank(CMsg& msg);
std::optional<BetList>     ReadBetList(CMsg& msg);

// A page of a list and the five page-number buttons over it.
struct Pager {
    int32_t pageSize = CONTEST_ROWS;
    int32_t page     = 0;  // from 0
    int32_t button   = 0;  // the current button, 0..4

    int32_t First() const { return page * pageSize; }
    int32_t Rows(int32_t count) const;  // rows on the current page
    int32_t LastPage(int32_t count) const;
    int32_t NumberOn(int32_t k) const { return page - button + k + 1; }  // 1-based
};
enum class PageMove { Previous, Next, BackFive, ForwardFive };
// False (nothing moves) where the move has nowhere to go.
bool MovePage(Pager& pager, PageMove move, int32_t count);

std::string TimeText(int32_t value);  // "%02d:%02d" of 8-bit minutes and seconds
// The refusal of a flower gift (UTF-8), or null when it may be sent.
const char* FlowerRefusal(int32_t amount, const std::string& chosen);
const char* SignUpText(int32_t result);      // UTF-8; null: nothing shown
const char* GiveFlowerText(int32_t result);  // UTF-8; null: nothing shown

}  // namespace eventinq

class CEventInquiresDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "EventInquires\\EventInquires.xml";
    static constexpr const char* FOLDER = "EventInquires\\";

    CEventInquiresDlg();
    ~CEventInquiresDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnRefresh();
    void OnSign();
    void OnSignUp();
    void OnBuy(int32_t row);  // 0..7
    void OnOk();
    void OnCancel2();
    void OnMail() { m_mailRequest = 1; }
    void OnBetListPick(int32_t item);  // 0 red, else blue
    void MoveContests(eventinq::PageMove move);
    void MoveBets(eventinq::PageMove move);
    // Closes at once and lets go of the dialog's pictures: the owner opens the mail instead.
    void CloseAndUnload();
    // The clock of the refresh limit (ms); the local clock by default.
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

    bool                                  TakeMailRequest();
    const std::vector<eventinq::Contest>& GetContests() const { return m_contests; }
    const eventinq::Pager&                GetContestPager() const { return m_contestPager; }
    const eventinq::Pager&                GetBetPager() const { return m_betPager; }
    int32_t                               GetSelected() const { return m_selected; }
    int64_t                               GetFlowerTotal() const { return m_flowerTotal; }
    int32_t                               GetSignUpTime() const { return m_signUpTime; }
    const std::string& GetBetPicture(int32_t row) const { return m_betPictures[row]; }

private:
    uint32_t Now() const;
    void     Bind();
    void     Send(CMsg& msg);
    void     ShowPanel(const char* panel);  // one of the three
    void     OnSignUpAck(CMsg& msg);
    void     OnContestListAck(CMsg& msg);
    void     OnGiveFlowerAck(CMsg& msg);
    void     OnFlowerRankAck(CMsg& msg);
    void     OnMyBetListAck(CMsg& msg);
    void     FillContestList();
    void     FillFlowerList();
    void     FillMyBetList();
    void     DrawPageButtons(const char* pattern, const eventinq::Pager& pager, int32_t count);
    const eventinq::Contest* Selected() const;

    std::function<uint32_t()>                   m_clock;
    std::vector<eventinq::Contest>              m_contests;
    std::vector<eventinq::RankEntry>            m_ranking;
    std::vector<eventinq::Bet>                  m_bets;
    eventinq::Pager                             m_contestPager{eventinq::CONTEST_ROWS};
    eventinq::Pager                             m_betPager{eventinq::BET_ROWS};
    int32_t                                     m_selected    = 0;
    int64_t                                     m_flowerTotal = 0;
    int32_t                                     m_signUpTime  = eventinq::NO_SIGN_UP;
    uint8_t                                     m_mailRequest = 0;
    uint32_t                                    m_lastRefresh = 0;
    int32_t                                     m_lastBuy = -1;  // the row of the last bet click
    std::array<std::string, eventinq::BET_ROWS> m_betPictures;
};
