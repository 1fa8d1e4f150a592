/*
 * Runs the contest dialog, where a player looks through contests, signs up, and gives flowers to
 * one side of a contest. The eventinq readers turn a reply into a list, or into nothing when its
 * body is short; the Ack handlers store the result and a Fill method redraws from it. Buttons
 * either send a request or page through lists already held. The flower panel hangs on m_selected:
 * OnBuy sets it, and OnOk, OnBetListPick and FillFlowerList read it through Selected. Create must
 * load the layout before Bind and the Fill methods can find their controls.
 */
#include "dialog/notice/EventInquiresDlg.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/FormatText.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

using eventinq::Bet;
using eventinq::BET_ROWS;
using eventinq::BetList;
using eventinq::Contest;
using eventinq::CONTEST_ROWS;
using eventinq::ContestList;
using eventinq::FlowerRank;
using eventinq::FlowerRefusal;
using eventinq::GiveFlowerText;
using eventinq::NO_SIGN_UP;
using eventinq::PageMove;
using eventinq::Pager;
using eventinq::RankEntry;
using eventinq::ReadBetList;
using eventinq::ReadContestList;
using eventinq::ReadFlowerRank;
using eventinq::REFRESH_MS;
using eventinq::SignUpText;
using eventinq::TEXT_MAX;
using eventinq::TimeText;

namespace {

constexpr const char* ROOT_NAME    = "EventInquiresWin";
constexpr const char* PANEL_LIST   = "EventInquiresDlg";
constexpr const char* PANEL_SIGN   = "SignDlg";
constexpr const char* PANEL_GAMBLE = "Gamble";

constexpr uint32_t NUMBER_COLOUR  = 0xFFFFFCA5;
constexpr uint32_t CURRENT_COLOUR = 0xFFFF7E00;
constexpr uint32_t PAST_COLOUR    = 0xFFC4C4C4;

// The least bytes an entry takes on the wire (texts as a lone terminator): a count that needs
// more than the body holds is refused before anything is read.
constexpr size_t CONTEST_BYTES = 4 + 3 + 4 * 4 + 1;
// Two numbers and two empty texts make 10 bytes. These sums mirror the fields the readers take, so
// a field added to a reader has to be added here too; a sum too large would refuse good replies.
constexpr size_t RANK_BYTES    = 4 + 2 + 4;
constexpr size_t BET_BYTES     = 1 + 1 + 2 + 4;

// The cut is made on the copy after the read, so a long text does not move the place where the
// next field starts.
std::string ReadText(CMsg& msg) {
    std::string text;
    msg >> text;
    return GbkTruncate(text, TEXT_MAX);
}

// A count read from the wire: refused below 0 and when its entries cannot fit in what is left.
bool InquiryCountFits(CMsg& msg, int32_t count, size_t entryBytes, const char* what) {
    // Dividing the bytes left avoids a product that could overflow: with 100 bytes left and 24 per
    // contest, at most 4 entries pass. The sign is tested before the cast, which would turn -1
    // into a huge count.
    if (msg.IsBad() || count < 0 || static_cast<size_t>(count) > msg.GetRemaining() / entryBytes) {
        MRV_LOG_WARNING("the %s reply names %d entries, its body leaves %zu bytes; ignored", what,
                        count, msg.IsBad() ? size_t{0} : msg.GetRemaining());
        return false;
    }
    return true;
}

// A null text opens no box. The result tables below rely on this: a code they do not list returns
// null and passes silently.
void Box(const char* utf8) {
    if (utf8 == nullptr || CDialogBase::UI() == nullptr) {
        return;
    }
    CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(Gbk(utf8));
}

CCtlEditText* EditOf(const char* name) {
    auto* const edit = layerctl::Find<Ctl2D::CCtlEdit>(name);
    return edit != nullptr ? edit->GetTextEngine() : nullptr;
}

}  // namespace

// --- rules -------------------------------------------------------------------------------------

namespace eventinq {

// The reply may end early by design: after the sign-up time when it is NO_SIGN_UP, or after a
// result other than 0. Those return a list without contests, while nullopt means the body could
// not be read and the caller must change nothing.
std::optional<ContestList> ReadContestList(CMsg& msg) {
    ContestList list;
    msg.ReadData(&list.signUpTime, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the contest list is short; ignored");
        return std::nullopt;
    }
    if (list.signUpTime == NO_SIGN_UP) {
        return list;
    }
    msg.ReadData(&list.result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the contest list is short; ignored");
        return std::nullopt;
    }
    if (list.result != 0) {
        return list;
    }
    int32_t count = 0;
    msg.ReadData(&count, 4);
    if (!InquiryCountFits(msg, count, CONTEST_BYTES, "contest list")) {
        return std::nullopt;
    }
    const auto kept = std::min(static_cast<size_t>(count), LIST_MAX);
    // Sized up front because the entries are placed by index from the back.
    list.contests.resize(kept);
    // Runs over the full count, not over the kept ones, so flowerTotal also includes the contests
    // dropped beyond LIST_MAX.
    for (int32_t k = 0; k < count; ++k) {
        Contest entry;
        msg.ReadData(&entry.id, 4);
        entry.red   = ReadText(msg);
        entry.blue  = ReadText(msg);
        entry.third = ReadText(msg);
        msg.ReadData(&entry.time, 4);
        msg.ReadData(&entry.state, 4);
        msg.ReadData(&entry.redFlowers, 4);
        msg.ReadData(&entry.blueFlowers, 4);
        entry.winner = ReadText(msg);
        // Widened before adding, as two large 32-bit counts could overflow.
        list.flowerTotal += static_cast<int64_t>(entry.redFlowers) + entry.blueFlowers;
        // The first received goes last, as the list is filed from its end.
        if (static_cast<size_t>(k) < kept) {
            // With three entries, the first received lands at index 2 and the last at 0.
            list.contests[kept - 1 - static_cast<size_t>(k)] = std::move(entry);
        }
    }
    // The count check allowed for empty texts, so longer ones can still run out of bytes here. The
    // whole list is then dropped rather than shown in part.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the contest list is short for its %d entries; ignored", count);
        return std::nullopt;
    }
    if (static_cast<size_t>(count) > LIST_MAX) {
        MRV_LOG_WARNING("the contest list has %d entries; the first %zu are kept", count, LIST_MAX);
    }
    return list;
}

std::optional<FlowerRank> ReadFlowerRank(CMsg& msg) {
    FlowerRank rank;
    msg.ReadData(&rank.result, 4);
    // With a result other than 0 the rest is not read, and the rank returns with that result and
    // no entries. A failed read of the result itself skips the block as well and is caught by the
    // check at the end.
    if (!msg.IsBad() && rank.result == 0) {
        int32_t count = 0;
        msg.ReadData(&rank.total, 4);
        msg.ReadData(&count, 4);
        if (!InquiryCountFits(msg, count, RANK_BYTES, "flower ranking")) {
            return std::nullopt;
        }
        for (int32_t k = 0; k < count; ++k) {
            RankEntry entry;
            msg.ReadData(&entry.value, 4);
            entry.supported = ReadText(msg);
            entry.giver     = ReadText(msg);
            msg.ReadData(&entry.flowers, 4);
            // Unlike the contests, the entries keep the order received, and those beyond LIST_MAX
            // are read but dropped.
            if (rank.entries.size() < LIST_MAX) {
                rank.entries.push_back(std::move(entry));
            }
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the flower ranking is short; ignored");
        return std::nullopt;
    }
    return rank;
}

std::optional<BetList> ReadBetList(CMsg& msg) {
    BetList list;
    msg.ReadData(&list.result, 4);
    // The same shape as the flower ranking, but without a total: an unsuccessful result returns an
    // empty list, a short body returns nothing.
    if (!msg.IsBad() && list.result == 0) {
        int32_t count = 0;
        msg.ReadData(&count, 4);
        if (!InquiryCountFits(msg, count, BET_BYTES, "bet list")) {
            return std::nullopt;
        }
        for (int32_t k = 0; k < count; ++k) {
            Bet bet;
            bet.description = ReadText(msg);
            MsgReadByte(msg, bet.state);
            bet.winner = ReadText(msg);
            bet.chosen = ReadText(msg);
            msg.ReadData(&bet.flowers, 4);
            if (list.bets.size() < LIST_MAX) {
                list.bets.push_back(std::move(bet));
            }
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the bet list is short; ignored");
        return std::nullopt;
    }
    return list;
}

// The last page may be part full: with 23 entries, 10 to a page and the page starting at 20, this
// gives 3. A page that starts beyond the end gives 0, not a negative number.
int32_t Pager::Rows(int32_t count) const {
    return std::clamp(count - First(), 0, pageSize);
}

// Pages count from 0. The minus one keeps a full page from opening an empty one: 20 entries at 10
// to a page end on page 1. An empty list still has page 0.
int32_t Pager::LastPage(int32_t count) const {
    return count > 0 ? (count - 1) / pageSize : 0;
}

// Page and button move together, so that page minus button stays the first page of the row of
// buttons. The return value says whether anything moved, and callers redraw only then.
bool MovePage(Pager& pager, PageMove move, int32_t count) {
    const int32_t last = pager.LastPage(count);
    switch (move) {
        case PageMove::Previous:
            if (pager.page == 0) {
                return false;
            }
            --pager.page;
            // Stepping off one end of the row lights the button at the other end, since the row
            // now stands for the neighbouring group of pages.
            pager.button = pager.button == 0 ? eventinq::PAGE_BUTTONS - 1 : pager.button - 1;
            return true;
        case PageMove::Next:
            if (pager.page >= last) {
                return false;
            }
            ++pager.page;
            pager.button = pager.button == eventinq::PAGE_BUTTONS - 1 ? 0 : pager.button + 1;
            return true;
        case PageMove::BackFive:
            if (pager.page == 0) {
                return false;
            }
            // True within the first group, where there is no group to go back to, so the jump ends
            // at page 0. With five buttons, page 3 on button 3 goes to 0, while page 7 on button 2
            // goes to page 2 and keeps its button.
            if (pager.page < pager.button + eventinq::PAGE_BUTTONS) {
                pager.page   = 0;
                pager.button = 0;
            } else {
                pager.page -= eventinq::PAGE_BUTTONS;
            }
            return true;
        case PageMove::ForwardFive:
            // The jump needs a page under the same button in the next group. With five buttons and
            // last page 6, page 1 can jump to 6, but page 3 stays, although pages 5 and 6 exist.
            if (last < pager.page + eventinq::PAGE_BUTTONS) {
                return false;
            }
            pager.page += eventinq::PAGE_BUTTONS;
            return true;
    }
    return false;
}

// 330 becomes "05:30".
std::string TimeText(int32_t value) {
    // The minutes travel in a byte: 256 minutes show as 0.
    return FormatText("%02d:%02d", static_cast<uint8_t>(value / 60), value % 60);
}

// Null means the gift may be sent. The amount is judged before the name: 0 and 250 are refused,
// 300 goes on to the name check.
const char* FlowerRefusal(int32_t amount, const std::string& chosen) {
    if (amount <= 0 || amount % 100 != 0) {
        return "鲜花非100 的倍数";
    }
    if (chosen.empty()) {
        return "没有参赛选手";
    }
    return nullptr;
}

const char* SignUpText(int32_t result) {
    switch (result) {
        case 0:
            return "报名成功";
        case 1:
            return "比赛已经满员";
        case 2:
            return "已经报名";
        case 7:
            return "比赛已经开始无法献花";
        case 9:
            return "鲜花非100 的倍数";
        default:
            return nullptr;
    }
}

// The numbers are those of the server's flower answer. They overlap with the sign-up codes, but
// the two tables are kept apart because each answer has its own set of texts.
const char* GiveFlowerText(int32_t result) {
    switch (result) {
        case 0:
            return "献花成功";
        case 3:
            return "没有参赛选手";
        case 4:
            return "鲜花少于最小值";
        case 5:
            return "玩家鲜花太少";
        case 6:
            return "比赛没有找到";
        case 9:
            return "鲜花非100 的倍数";
        case 10:
            return "赌博未开放";
        case 12:
            return "总鲜花数到达上限";
        case 14:
            return "参赛选手不能献花";
        default:
            return nullptr;
    }
}

}  // namespace eventinq

// --- the dialog --------------------------------------------------------------------------------

CEventInquiresDlg::CEventInquiresDlg() = default;

CEventInquiresDlg::~CEventInquiresDlg() {
    // Only while the dialog layer still holds this dialog's panels.
    if (UI() != nullptr && IsCreated() && GetRootWindow() != nullptr &&
        UI()->FindControl(ROOT_NAME) == GetRootWindow()) {
        CloseOwnDialogLayout();
    }
}

uint32_t CEventInquiresDlg::Now() const {
    // A clock set on the dialog goes before the shared local time, and the platform clock serves
    // when neither is there.
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : ClockNowMs();
}

void CEventInquiresDlg::Send(CMsg& msg) {
    GameSend(msg, 1);
}

// Without a UI or a layout the dialog marks itself closed instead of throwing, so the owner has to
// check for that after the call.
void CEventInquiresDlg::Create() {
    m_closed = 0;
    if (UI() == nullptr) {
        MarkClosed();
        return;
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->LoadPics(FOLDER);
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadOwnDialogLayout(*this, LAYOUT, false);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the event inquiry has no layout: %s", e.what());
        MarkClosed();
        return;
    }
    SetRootWindow(layerctl::Find<Ctl2D::CCtlWindow>(ROOT_NAME));
    // Leaves the contest list as the one panel of the three in view, the state ShowPanel keeps
    // from here on.
    layerctl::Show(PANEL_SIGN, false);
    layerctl::Show(PANEL_GAMBLE, false);
    Bind();
    for (int32_t k = 0; k < eventinq::PAGE_BUTTONS; ++k) {
        layerctl::SetLabelOutline(layerctl::Named("InquireNum%d", k), 0xFF5E242A);
        layerctl::SetLabelOutline(layerctl::Named("BuyNum%d", k), 0xFF5E242A);
    }
    layerctl::SetLabelOutline("BetTime", 0xFF649022);
    layerctl::SetLabelOutline("AllBetCash", 0xFF350523);
    // Both pagers are drawn for an empty list, so the buttons show sensible numbers until the
    // first reply arrives.
    DrawPageButtons("InquireNum%d", m_contestPager, 0);
    DrawPageButtons("BuyNum%d", m_betPager, 0);
    FillMyBetList();

    CMsg list(MSG_EVENT_CONTEST_LIST_REQUEST);
    Send(list);
}

void CEventInquiresDlg::Bind() {
    // A name the layout lacks is passed over, so a missing button loses its action but does not
    // stop the dialog. The actions hold this, so the controls must not fire after the dialog is
    // gone.
    const auto bind = [](const std::string& name, std::function<void()> action) {
        if (Ctl2D::CCtlEventSink* const button = layerctl::Find(name)) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [action = std::move(action)](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                    action();
                }));
        }
    };
    for (const char* name : {"Cancel", "Close", "Cancel_2"}) {
        bind(name, [this] { MarkClosed(); });
    }
    m_cancelControl = layerctl::Find("Close");
    bind("Sign", [this] { OnSign(); });
    bind("Mail", [this] { OnMail(); });
    const bool mailShown = g_pRoomData != nullptr && g_pRoomData->m_channelKind == 8 &&
                           States() != nullptr && States()->m_hallPage == -1;
    layerctl::Show("Mail", mailShown);
    bind("Cancel2", [this] { OnCancel2(); });
    bind("DownBtn", [] { layerctl::Show("Bet_list", !layerctl::IsVisible("Bet_list")); });
    bind("LeftPageBtn", [this] { MoveContests(PageMove::BackFive); });
    bind("LeftBtn", [this] { MoveContests(PageMove::Previous); });
    bind("RightBtn", [this] { MoveContests(PageMove::Next); });
    bind("RightPageBtn", [this] { MoveContests(PageMove::ForwardFive); });
    bind("LeftPage", [this] { MoveBets(PageMove::BackFive); });
    bind("LeftButton", [this] { MoveBets(PageMove::Previous); });
    bind("RightButton", [this] { MoveBets(PageMove::Next); });
    bind("RightPage", [this] { MoveBets(PageMove::ForwardFive); });
    bind("SignUp", [this] { OnSignUp(); });
    bind("Refresh", [this] { OnRefresh(); });
    bind("Ok", [this] { OnOk(); });
    // The row is captured by value, so each button keeps its own number. The buttons start hidden,
    // and FillContestList shows those whose contest can still take flowers.
    for (int32_t row = 0; row < CONTEST_ROWS; ++row) {
        bind(layerctl::Named("Buy%d", row), [this, row] { OnBuy(row); });
        layerctl::Show(layerctl::Named("Buy%d", row), false);
    }
    if (auto* const pick = layerctl::Find<Ctl2D::CCtlReportList>("Bet_list")) {
        // The captured pointer is the control that holds this delegate, so it is valid whenever
        // the delegate runs.
        pick->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, pick](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                OnBetListPick(pick->GetCurSel());
            }));
        pick->Show(false);
    }
}

// Naming one panel hides the other two, so no caller has to know which was open.
void CEventInquiresDlg::ShowPanel(const char* panel) {
    for (const char* name : {PANEL_LIST, PANEL_SIGN, PANEL_GAMBLE}) {
        layerctl::Show(name, std::string_view(name) == panel);
    }
}

void CEventInquiresDlg::CloseAndUnload() {
    MarkClosed();
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->UnloadPics(FOLDER);
    }
}

// Reading clears the request, so a second call returns false until it is set again.
bool CEventInquiresDlg::TakeMailRequest() {
    const bool asked = m_mailRequest != 0;
    m_mailRequest    = 0;
    return asked;
}

// m_selected is a position in the list, not a contest id. A reply can replace m_contests with a
// shorter list, so the position is checked on each use and callers must handle null.
const Contest* CEventInquiresDlg::Selected() const {
    return m_selected >= 0 && static_cast<size_t>(m_selected) < m_contests.size()
               ? &m_contests[static_cast<size_t>(m_selected)]
               : nullptr;
}

// --- buttons -----------------------------------------------------------------------------------

void CEventInquiresDlg::OnRefresh() {
    // OnCancel2 and a successful sign-up come through here as well, so they too can meet the "too
    // fast" box instead of sending a request.
    const uint32_t now = Now();
    if (ClockElapsed(m_lastRefresh, now) >= REFRESH_MS) {
        m_lastRefresh = now;
        CMsg list(MSG_EVENT_CONTEST_LIST_REQUEST);
        Send(list);
        return;
    }
    Box("您的点击速度太快，请休息一下");
    m_lastRefresh = 0;  // the next request passes
}

void CEventInquiresDlg::OnSign() {
    if (g_pRoomData == nullptr || g_pRoomData->m_channelKind != 8 ||
        g_pRoomData->m_enteredChannel != 1) {
        Box("请到PK星球报名");
        return;
    }
    ShowPanel(PANEL_SIGN);
    // The time comes from the last contest list that carried one; opening the panel does not ask
    // for it again.
    const int32_t time = m_signUpTime;
    layerctl::SetLabelText("BetTime", TimeText(time));
}

void CEventInquiresDlg::OnSignUp() {
    // The panel closes without waiting for the answer, which OnSignUpAck shows in a box when it
    // comes.
    CMsg signUp(MSG_EVENT_SIGN_UP);
    Send(signUp);
    ShowPanel(PANEL_LIST);
}

void CEventInquiresDlg::OnCancel2() {
    ShowPanel(PANEL_LIST);
    OnRefresh();
}

void CEventInquiresDlg::OnBuy(int32_t row) {
    // The row counts within the page: row 3 on a page starting at 10 is contest 13. The test
    // against the list guards rows below a part-filled page and a list that has shrunk since the
    // button was drawn.
    const int32_t index = m_contestPager.First() + row;
    if (row < 0 || row >= CONTEST_ROWS || static_cast<size_t>(index) >= m_contests.size()) {
        return;
    }
    // Kept so that OnGiveFlowerAck can open the same row again after a gift.
    m_lastBuy = row;
    // A side and an amount chosen for another contest must not carry over. FlowerRefusal turns
    // down both empty fields, so the player has to choose anew.
    layerctl::SetLabelText("BetPlayerName", "");
    if (CCtlEditText* const cost = EditOf("BetPlayerCost")) {
        cost->SetText("");
    }
    ShowPanel(PANEL_GAMBLE);
    // Set before the requests go out, because the ranking reply is drawn for whatever contest
    // Selected returns.
    m_selected = index;
    CMsg rank(MSG_EVENT_FLOWER_RANK_REQUEST);
    rank.WriteData(&m_contests[static_cast<size_t>(index)].id, 4);
    Send(rank);
    const CPlayerInfo* const local = LocalPlayerRecord();
    CMsg                     bets(MSG_EVENT_MY_BETS_REQUEST);
    // The bets are asked for by nickname. Without a local player record an empty name is sent.
    bets << std::string(local != nullptr ? TextOf(local->nickname) : std::string_view());
    Send(bets);
}

void CEventInquiresDlg::OnOk() {
    CCtlEditText* const cost   = EditOf("BetPlayerCost");
    const std::string   typed  = cost != nullptr ? cost->GetText() : std::string();
    int32_t             amount = 0;
    // An empty field, text that does not start with a number, or a number too large for 32 bits
    // all end as 0, which FlowerRefusal turns down.
    const auto [end, error]    = std::from_chars(typed.data(), typed.data() + typed.size(), amount);
    if (error != std::errc()) {
        amount = 0;
    }
    const std::string chosen = layerctl::LabelText("BetPlayerName");
    // Spares a request for input that can be judged here. The server still has its own answer,
    // shown by OnGiveFlowerAck.
    if (const char* const refusal = FlowerRefusal(amount, chosen)) {
        Box(refusal);
        return;
    }
    // The list may have been replaced since OnBuy, so the contest is looked up again before its id
    // is sent.
    const Contest* const contest = Selected();
    if (contest == nullptr) {
        Box("比赛没有找到");
        return;
    }
    CMsg give(MSG_EVENT_GIVE_FLOWER);
    give.WriteData(&contest->id, 4);
    give << chosen;
    give.WriteData(&amount, 4);
    Send(give);
}

// Item 0 is red because FillFlowerList adds red first and blue second; the two places must change
// together.
void CEventInquiresDlg::OnBetListPick(int32_t item) {
    if (const Contest* const contest = Selected()) {
        layerctl::SetLabelText("BetPlayerName", item == 0 ? contest->red : contest->blue);
    }
    layerctl::Show("Bet_list", false);
}

void CEventInquiresDlg::MoveContests(PageMove move) {
    // The whole list is already held, so turning a page redraws without asking the server. A move
    // that hits either end leaves the screen as it is.
    if (MovePage(m_contestPager, move, static_cast<int32_t>(m_contests.size()))) {
        FillContestList();
    }
}

void CEventInquiresDlg::MoveBets(PageMove move) {
    if (MovePage(m_betPager, move, static_cast<int32_t>(m_bets.size()))) {
        FillMyBetList();
    }
}

void CEventInquiresDlg::DrawPageButtons(const char* pattern, const Pager& pager, int32_t count) {
    // With 23 entries at 10 to a page there are 3 pages, and numbers above 3 take PAST_COLOUR. An
    // empty list counts as one page. The current button keeps its own colour whatever its number.
    const int32_t pages = pager.LastPage(count) + 1;
    for (int32_t k = 0; k < eventinq::PAGE_BUTTONS; ++k) {
        const std::string name   = layerctl::Named(pattern, k);
        const int32_t     number = pager.NumberOn(k);
        if (auto* const button = layerctl::Find<Ctl2D::CCtl3StateButton>(name)) {
            button->SetChecked(k == pager.button);
        }
        if (auto* const label = layerctl::Find<Ctl2D::CCtlLabel>(name)) {
            label->SetText(std::to_string(number));
            label->SetTextColour(k == pager.button ? CURRENT_COLOUR
                                 : number > pages  ? PAST_COLOUR
                                                   : NUMBER_COLOUR);
        }
    }
}

// --- replies -----------------------------------------------------------------------------------

void CEventInquiresDlg::OnMsg(CMsg* msg) {
    // Replies can arrive after the player has closed the dialog, or before its controls exist; the
    // handlers below count on neither being the case.
    if (msg == nullptr || IsClosed() || !IsCreated()) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_EVENT_SIGN_UP_ACK:
            OnSignUpAck(*msg);
            break;
        case MSG_EVENT_CONTEST_LIST:
            OnContestListAck(*msg);
            break;
        case MSG_EVENT_GIVE_FLOWER_ACK:
            OnGiveFlowerAck(*msg);
            break;
        case MSG_EVENT_FLOWER_RANK:
            OnFlowerRankAck(*msg);
            break;
        case MSG_EVENT_MY_BETS:
            OnMyBetListAck(*msg);
            break;
        default:
            break;
    }
}

void CEventInquiresDlg::OnSignUpAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the sign-up answer is short; ignored");
        return;
    }
    // Failures with a known code show their reason. Only success changes the contests, so only
    // then is the list asked for again.
    Box(SignUpText(result));
    if (result == 0) {
        OnRefresh();
    }
}

void CEventInquiresDlg::OnContestListAck(CMsg& msg) {
    std::optional<ContestList> list = ReadContestList(msg);
    if (!list) {
        return;
    }
    // Zeroed before the early returns, so a reply without contests leaves no total. The contests
    // held from an earlier reply stay, and the list on screen is not redrawn.
    m_flowerTotal = 0;
    if (list->signUpTime == NO_SIGN_UP) {
        return;
    }
    m_signUpTime = list->signUpTime;
    if (list->result != 0) {
        Box("没有人比赛");
        return;
    }
    m_contests         = std::move(list->contests);
    m_flowerTotal      = list->flowerTotal;
    // A page that still exists in the new list is kept, so a refresh does not throw the player
    // back to the first page.
    const int32_t last = m_contestPager.LastPage(static_cast<int32_t>(m_contests.size()));
    if (m_contestPager.page > last) {
        m_contestPager = Pager{CONTEST_ROWS};  // the list shrank under the page shown
    }
    FillContestList();
}

void CEventInquiresDlg::FillContestList() {
    DrawPageButtons("InquireNum%d", m_contestPager, static_cast<int32_t>(m_contests.size()));
    for (int32_t row = 0; row < CONTEST_ROWS; ++row) {
        // All are hidden first, since the loop below only ever shows buttons. Otherwise one from
        // the previous page would stay beside a contest that has begun, or beside an empty row.
        layerctl::Show(layerctl::Named("Buy%d", row), false);
    }
    auto* const list = layerctl::Find<Ctl2D::CCtlReportList>("MatchSearchList");
    if (list != nullptr) {
        list->DeleteAllItems();
        // The animation names below have no folder, so this scope has to stay open until the last
        // of them is set.
        const CPicFolderScope folder(FOLDER);
        const int32_t         first = m_contestPager.First();
        const int32_t         rows  = m_contestPager.Rows(static_cast<int32_t>(m_contests.size()));
        for (int32_t r = 0; r < rows; ++r) {
            const Contest& c  = m_contests[static_cast<size_t>(first + r)];
            const int32_t  at = list->AddItem("");
            list->SetItemText(at, 0, c.red.c_str());
            list->SetItemText(at, 2, c.blue.c_str());
            list->SetItemText(at, 3, c.third.c_str());
            list->SetItemText(at, 4, TimeText(c.time).c_str());
            // State 0 has not begun and is the one that shows its Buy button; 1 is running. Any
            // other state is treated as over, and an empty winner then picks the fail picture
            // instead of a name.
            if (c.state == 0) {
                list->SetCellAnimation(at, 5, "NotStart.an");
                layerctl::Show(layerctl::Named("Buy%d", r), true);
            } else if (c.state == 1) {
                list->SetCellAnimation(at, 5, "Running.an");
            } else if (c.winner.empty()) {
                list->SetCellAnimation(at, 5, "fail.an");
            } else {
                list->SetItemText(at, 5, c.winner.c_str());
                list->SetCellAnimation(at, 6, "Win.an");
            }
            list->SetItemText(at, 7, FormatText("%d / %d", c.redFlowers, c.blueFlowers).c_str());
            list->SetItemText(
                at, 8, std::to_string(static_cast<int64_t>(c.redFlowers) + c.blueFlowers).c_str());
        }
        list->UpdateScrollRange();
    }
    layerctl::SetLabelText(
        "AllBetCash",
        std::to_string(static_cast<int64_t>(static_cast<double>(m_flowerTotal) * 0.0085)));
}

void CEventInquiresDlg::OnGiveFlowerAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the flower answer is short; ignored");
        return;
    }
    Box(GiveFlowerText(result));
    if (result != 0) {
        return;
    }
    // Sent directly rather than through OnRefresh, so the limit on fast clicks cannot swallow the
    // update after a gift.
    CMsg list(MSG_EVENT_CONTEST_LIST_REQUEST);
    Send(list);
    // Opening the row again empties the inputs and asks for the new ranking and bets. It works on
    // the contests held now, since the list just requested has not arrived.
    if (m_lastBuy >= 0) {
        OnBuy(m_lastBuy);
    }
}

void CEventInquiresDlg::OnFlowerRankAck(CMsg& msg) {
    std::optional<FlowerRank> rank = ReadFlowerRank(msg);
    if (!rank) {
        return;
    }
    // A refused ranking keeps the previous entries and total, and the panel is still redrawn from
    // them.
    if (rank->result == 0) {
        // The contest list sets this field too; AllBetCash shows the new value the next time
        // FillContestList runs.
        m_flowerTotal = rank->total;
        m_ranking     = std::move(rank->entries);
    }
    FillFlowerList();
}

void CEventInquiresDlg::FillFlowerList() {
    const Contest* const contest = Selected();
    if (contest == nullptr) {
        return;
    }
    layerctl::SetLabelText("BetPlayerRed", contest->red);
    layerctl::SetLabelText("BetPlayerBlue", contest->blue);
    if (auto* const pick = layerctl::Find<Ctl2D::CCtlReportList>("Bet_list")) {
        pick->DeleteAllItems();
        // Red must be added before blue, as OnBetListPick tells the sides apart by position.
        pick->SetItemText(pick->AddItem(""), 0, contest->red.c_str());
        pick->SetItemText(pick->AddItem(""), 0, contest->blue.c_str());
    }
    layerctl::SetLabelText("PrizeAllRed", std::to_string(contest->redFlowers));
    layerctl::SetLabelText("PrizeAllBlue", std::to_string(contest->blueFlowers));
    layerctl::SetLabelText("CurAllPrize", std::to_string(static_cast<int64_t>(contest->redFlowers) +
                                                         contest->blueFlowers));
    auto* const list = layerctl::Find<Ctl2D::CCtlReportList>("BetPlayerList");
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    // The two columns fill from the top independently. For givers to red, blue, red, the red
    // column uses rows 0 and 1 and the blue column row 0. A row is added for every entry, so
    // neither counter can pass the end of the list.
    int32_t redRow = 0, blueRow = 0;
    for (const RankEntry& entry : m_ranking) {
        list->AddItem("");
        // The giver's name is an argument, never the format.
        const std::string text =
            entry.giver + "\t" + std::to_string(entry.flowers) + "\t" + Gbk("朵");
        // Both names went through ReadText, so one longer than TEXT_MAX was cut alike in both
        // replies and still matches. An entry that matches neither side leaves its row blank.
        if (entry.supported == contest->red) {
            list->SetItemText(redRow++, 0, text.c_str());
        } else if (entry.supported == contest->blue) {
            list->SetItemText(blueRow++, 1, text.c_str());
        }
    }
    list->UpdateScrollRange();
}

void CEventInquiresDlg::OnMyBetListAck(CMsg& msg) {
    std::optional<BetList> list = ReadBetList(msg);
    if (!list) {
        return;
    }
    // A result other than 0 keeps the bets already held. After a good reply, a page that no longer
    // exists goes back to the first one.
    if (list->result == 0) {
        m_bets = std::move(list->bets);
        if (m_betPager.page > m_betPager.LastPage(static_cast<int32_t>(m_bets.size()))) {
            m_betPager = Pager{BET_ROWS};
        }
    }
    FillMyBetList();
}

void CEventInquiresDlg::FillMyBetList() {
    DrawPageButtons("BuyNum%d", m_betPager, static_cast<int32_t>(m_bets.size()));
    const int32_t first = m_betPager.First();
    const int32_t rows  = m_betPager.Rows(static_cast<int32_t>(m_bets.size()));
    // Every slot is written, including those beyond the last bet, which get an empty text and
    // "empty.an". Without that, a short page would keep rows from the page before.
    for (int32_t k = 0; k < BET_ROWS; ++k) {
        std::string text;
        std::string picture = "empty.an";
        if (k < rows) {
            const Bet& bet = m_bets[static_cast<size_t>(first + k)];
            text = bet.description + "\n" + bet.chosen + "\n" + std::to_string(bet.flowers) +
                   Gbk("朵");
            // State 2 is a finished contest, where the bet won if the winner is the side the
            // player chose. A state not listed keeps "empty.an" beside the bet's text.
            switch (bet.state) {
                case 0:
                    picture = "BetNotBegin.an";
                    break;
                case 1:
                    picture = "BetPlaying.an";
                    break;
                case 2:
                    picture = bet.winner == bet.chosen ? "BetWin.an" : "BetLose.an";
                    break;
                default:
                    break;
            }
        }
        layerctl::SetLabelText(layerctl::Named("BetTimes%d", k), text);
        // Recorded even when the status control or its background is missing, so the chosen
        // picture is known without the layout.
        m_betPictures[static_cast<size_t>(k)] = picture;
        auto* const status = layerctl::Find<Ctl2D::CCtlStatic>(layerctl::Named("BetStatus%d", k));
        if (status != nullptr && status->GetBackground() != nullptr) {
            const CPicFolderScope folder(FOLDER);
            status->GetBackground()->SetAnimation(picture);
        }
    }
}
