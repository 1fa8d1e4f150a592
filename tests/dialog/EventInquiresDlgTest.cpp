/*
 * Checks the contest inquiry at two levels. The rules tests call the paging, text and wire-reading
 * functions of eventinq directly, with no window. The EventInquiry tests run the whole dialog:
 * they feed it server messages, call its handlers, and look at cells, panels, message boxes and
 * the requests sent. The fixture's room data decides where the player stands. Open comes first in
 * each dialog test and itself sends one request, which is why later counts start with m_sent
 * cleared.
 */
#include "dialog/notice/EventInquiresDlg.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlListCtrl.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "StateMgr.h"
#include "dialog/LayerControls.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"

namespace {

// `count` contests 1..count as the server sends them, red "R<k>" against blue "B<k>".
MsgWriter Contests(int32_t count, int32_t state = 0, int32_t declared = INT32_MIN) {
    MsgWriter w(MSG_EVENT_CONTEST_LIST);
    // The header is 600, 0 and the entry count. A declared value other than INT32_MIN replaces the
    // true count, so a test can announce -1 or more entries than follow.
    w.i32(600).i32(0).i32(declared == INT32_MIN ? count : declared);
    for (int32_t k = 1; k <= count; ++k) {
        w.i32(k).str("R" + std::to_string(k)).str("B" + std::to_string(k)).str("n");
        // Contest 9 of this list gets the time 540, shown as 09:00, and each contest adds 100 + 10
        // = 110 flowers to the total.
        w.i32(60 * k).i32(state).i32(100).i32(10).str("");
    }
    return w;
}

TEST(EventInquiryRules, PagesMoveWithinTheListAndTheButtonsFollow) {
    using eventinq::PageMove;
    eventinq::Pager nine{eventinq::CONTEST_ROWS};
    EXPECT_EQ(nine.Rows(9), 8);
    EXPECT_FALSE(eventinq::MovePage(nine, PageMove::Previous, 9));
    EXPECT_TRUE(eventinq::MovePage(nine, PageMove::Next, 9));
    EXPECT_EQ(nine.Rows(9), 1);
    EXPECT_FALSE(eventinq::MovePage(nine, PageMove::Next, 9)) << "page 1 is the last";
    EXPECT_FALSE(eventinq::MovePage(nine, PageMove::ForwardFive, 9));

    // 60 bets: twelve pages of five.
    eventinq::Pager bets{eventinq::BET_ROWS};
    // One pager walks through these rows, each starting where the one before left it, so a row
    // can't be moved or dropped without recomputing those after it.
    const struct {
        PageMove move;
        bool     moved;
        int32_t  page, button, firstNumber;
    } steps[] = {
        {PageMove::Next, true, 1, 1, 1},
        {PageMove::Next, true, 2, 2, 1},
        {PageMove::Next, true, 3, 3, 1},
        {PageMove::Next, true, 4, 4, 1},
        {PageMove::Next, true, 5, 0, 6},  // past the fifth button: the next five
        {PageMove::ForwardFive, true, 10, 0, 11},
        {PageMove::ForwardFive, false, 10, 0, 11},  // page 15 does not exist
        {PageMove::Previous, true, 9, 4, 6},        // before the first: the five before
        {PageMove::BackFive, true, 4, 4, 1},
        {PageMove::BackFive, true, 0, 0, 1},  // page 4 < button 4 + 5: to the start
        {PageMove::BackFive, false, 0, 0, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(static_cast<int>(s.move) * 100 + s.page);
        EXPECT_EQ(eventinq::MovePage(bets, s.move, 60), s.moved);
        EXPECT_EQ(bets.page, s.page);
        EXPECT_EQ(bets.button, s.button);
        // The first button's number is page - button + 1: page 5 on button 0 gives 6, and page 9
        // on button 4 gives 6 as well.
        EXPECT_EQ(bets.NumberOn(0), s.firstNumber);
    }
}

TEST(EventInquiryRules, TimesFlowersAndAnswers) {
    EXPECT_EQ(eventinq::TimeText(61), "01:01");
    // 15365 seconds are 256 minutes and 5 seconds, and 256 wraps to 0 in a byte.
    EXPECT_EQ(eventinq::TimeText(256 * 60 + 5), "00:05") << "the minutes are a byte";
    // Zero and -200 divide evenly by 100 and are still refused, so the amount has to be positive
    // as well as a multiple.
    const struct {
        int32_t     amount;
        const char* chosen;
        const char* refusal;
    } gifts[] = {
        {150, "R1", "鲜花非100 的倍数"},
        {0, "R1", "鲜花非100 的倍数"},
        {-200, "R1", "鲜花非100 的倍数"},
        {200, "", "没有参赛选手"},
        {200, "R1", nullptr},
    };
    for (const auto& g : gifts) {
        SCOPED_TRACE(g.amount);
        const char* const refusal = eventinq::FlowerRefusal(g.amount, g.chosen);
        // A null refusal means the gift may go. Both sides turn null into an empty string, since a
        // std::string cannot be built from null, and the comparison is by text, not by pointer.
        EXPECT_EQ(refusal != nullptr ? std::string(refusal) : "", g.refusal ? g.refusal : "");
    }
}

TEST(EventInquiryRules, ListsAreReadWholeAndKeepAtMost128EntriesOf127Bytes) {
    // Two entries over the limit: ids 1 to 128 are kept in reverse order, 129 and 130 are read but
    // dropped, and the total still counts them, 130 * 110 = 14300.
    MsgWriter  big  = Contests(130);
    const auto list = eventinq::ReadContestList(big.Get());
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->contests.size(), 128u);
    EXPECT_EQ(list->contests[127].id, 1) << "the first received is filed last";
    EXPECT_EQ(list->contests[0].id, 128);
    EXPECT_EQ(list->flowerTotal, 130 * 110) << "every entry read counts";

    const struct {
        const char* name;
        MsgWriter   wire;
    } bad[] = {
        {"a negative count", Contests(0, 0, -1)},
        {"more entries than the body", Contests(2, 0, 3)},
        {"a count far past the body", Contests(1, 0, 0x7FFFFFFF)},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        CMsg msg = b.wire.Copy();
        EXPECT_FALSE(eventinq::ReadContestList(msg).has_value());
    }

    // A long name is cut on a whole character; 61008's first number stays apart.
    std::string longName;
    // Seventy characters of two GBK bytes make 140 bytes. A plain cut at 127 would split the 64th
    // character, so 126 bytes remain.
    for (int i = 0; i < 70; ++i) {
        longName += Gbk("花");
    }
    MsgWriter rank(MSG_EVENT_FLOWER_RANK);
    rank.i32(0).i32(900).i32(1).i32(777).str(longName).str("g").i32(500);
    const auto read = eventinq::ReadFlowerRank(rank.Get());
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->entries.size(), 1u);
    EXPECT_EQ(read->entries[0].value, 777);
    EXPECT_EQ(read->entries[0].supported.size(), 126u) << "63 whole characters";
}

// The dialog on the sample layout with a hand-driven clock, on the PK planet's first channel.
class EventInquiry : public CNoticeFixture {
protected:
    EventInquiry() {
        PrepareSet("EventInquires");
        PrepareLayout("EventInquires/EventInquires.xml");
        m_room.m_channelKind    = 8;
        m_room.m_enteredChannel = 1;
    }

    CEventInquiresDlg& Open() {
        // The clock goes in before the first Run, so opening already uses the test's time. The
        // lambda reads m_now afresh, so a test moves time by changing the field.
        m_dialog.SetClock([this] { return m_now; });
        m_dialog.Run();
        return m_dialog;
    }
    void        Feed(MsgWriter& w) { m_dialog.OnMsg(&w.Get()); }
    std::string Cell(const char* list, int32_t row, int32_t column) const {
        const auto* const l = m_ui.FindControlAs<Ctl2D::CCtlReportList>(list);
        std::string       text;
        if (l != nullptr) {
            l->GetCellText(row, column, &text);
        }
        return text;
    }
    int32_t Rows(const char* list) const {
        const auto* const l = m_ui.FindControlAs<Ctl2D::CCtlReportList>(list);
        return l != nullptr ? l->GetItemCount() : -1;
    }
    std::string BoxText() const {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetText() : "";
    }
    void SetCost(const char* text) {
        auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("BetPlayerCost");
        ASSERT_NE(edit, nullptr);
        edit->GetTextEngine()->SetText(text);
    }

    CRoomData         m_room;
    CStateMgr         m_states;
    CEventInquiresDlg m_dialog;
    uint32_t          m_now = 100000;
};

TEST_F(EventInquiry, NineContestsFillAPageOfEightAndOneWithTheFirstReceivedLast) {
    CEventInquiresDlg& dialog = Open();
    ASSERT_TRUE(dialog.IsCreated());
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_EVENT_CONTEST_LIST_REQUEST});
    EXPECT_TRUE(layerctl::IsVisible("EventInquiresDlg"));
    EXPECT_FALSE(layerctl::IsVisible("SignDlg"));
    EXPECT_FALSE(layerctl::IsVisible("Gamble"));

    MsgWriter nine = Contests(9);
    Feed(nine);
    EXPECT_EQ(Rows("MatchSearchList"), 8);
    // Row 0 shows contest 9, the last one received: 9 * 60 seconds read 09:00, and 100 plus 10
    // make the 110 in column 8.
    EXPECT_EQ(Cell("MatchSearchList", 0, 0), "R9");
    EXPECT_EQ(Cell("MatchSearchList", 0, 4), "09:00");
    EXPECT_EQ(Cell("MatchSearchList", 0, 7), "100 / 10");
    EXPECT_EQ(Cell("MatchSearchList", 0, 8), "110");
    EXPECT_TRUE(layerctl::IsVisible("Buy7")) << "not begun: a gift is open";
    EXPECT_EQ(dialog.GetFlowerTotal(), 990);

    dialog.MoveContests(eventinq::PageMove::Next);
    EXPECT_EQ(Rows("MatchSearchList"), 1);
    EXPECT_EQ(Cell("MatchSearchList", 0, 0), "R1") << "the first received shows last";
    EXPECT_FALSE(layerctl::IsVisible("Buy1"));
    dialog.MoveContests(eventinq::PageMove::Next);
    EXPECT_EQ(dialog.GetContestPager().page, 1) << "page 1 is the last";
    EXPECT_EQ(Cell("MatchSearchList", 0, 0), "R1");
}

TEST_F(EventInquiry, ASecondRefreshWithinFiveSecondsIsRefusedAndTheThirdIsSent) {
    CEventInquiresDlg& dialog = Open();
    m_sent.clear();
    dialog.OnRefresh();
    EXPECT_EQ(m_sent.size(), 1u);
    m_now += 1000;
    dialog.OnRefresh();
    EXPECT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(BoxText(), Gbk("您的点击速度太快，请休息一下"));
    // The clock has not moved since the refusal, yet this request goes out: being refused once
    // clears the wait, and it is not measured again from the first refresh.
    dialog.OnRefresh();
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_EVENT_CONTEST_LIST_REQUEST,
                                                MSG_EVENT_CONTEST_LIST_REQUEST}));
}

TEST_F(EventInquiry, FlowersAreGivenInHundredsToAChosenSideOfTheSelectedContest) {
    CEventInquiresDlg& dialog = Open();
    MsgWriter          nine   = Contests(9);
    Feed(nine);
    m_sent.clear();
    // Row 0 holds contest 9, so the ranking request has to carry the id 9 and not the row number.
    dialog.OnBuy(0);
    EXPECT_TRUE(layerctl::IsVisible("Gamble"));
    EXPECT_FALSE(layerctl::IsVisible("EventInquiresDlg"));
    ASSERT_EQ(SentIds(),
              (std::vector<uint16_t>{MSG_EVENT_FLOWER_RANK_REQUEST, MSG_EVENT_MY_BETS_REQUEST}));
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(m_sent[0].GetBody()), 9);

    // The ranking's first numbers are not contest ids: the gift still names contest 9.
    MsgWriter rank(MSG_EVENT_FLOWER_RANK);
    rank.i32(0).i32(900).i32(2).i32(555).str("R9").str("a").i32(500);
    rank.i32(556).str("B9").str("b").i32(300);
    Feed(rank);
    // Both sides share row 0: the entry naming R9 fills column 0, the one naming B9 column 1. A
    // cell packs name, flowers and unit with tabs between.
    EXPECT_EQ(Cell("BetPlayerList", 0, 0), "a\t500\t" + Gbk("朵"));
    EXPECT_EQ(Cell("BetPlayerList", 0, 1), "b\t300\t" + Gbk("朵"));

    m_sent.clear();
    // No side is chosen yet either, but the amount is judged first, so 150 gets the message about
    // hundreds and only 200 gets the one about the contestant.
    SetCost("150");
    dialog.OnOk();
    EXPECT_EQ(BoxText(), Gbk("鲜花非100 的倍数"));
    SetCost("200");
    dialog.OnOk();
    EXPECT_EQ(BoxText(), Gbk("没有参赛选手"));
    EXPECT_TRUE(m_sent.empty());

    dialog.OnBetListPick(0);
    dialog.OnOk();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_EVENT_GIVE_FLOWER});
    CMsg gift = m_sent[0];
    gift.Clear();
    int32_t     contest = 0, flowers = 0;
    std::string name;
    gift.ReadData(&contest, 4);
    gift >> name;
    gift.ReadData(&flowers, 4);
    EXPECT_EQ(contest, 9);
    EXPECT_EQ(name, "R9");
    EXPECT_EQ(flowers, 200);

    m_sent.clear();
    MsgWriter taken(MSG_EVENT_GIVE_FLOWER_ACK);
    // Zero means the gift was taken. The dialog then asks again for the contests, the ranking and
    // the bets, in that order, since the figures it holds are from before the gift.
    taken.i32(0);
    Feed(taken);
    EXPECT_EQ(BoxText(), Gbk("献花成功"));
    EXPECT_EQ(SentIds(),
              (std::vector<uint16_t>{MSG_EVENT_CONTEST_LIST_REQUEST, MSG_EVENT_FLOWER_RANK_REQUEST,
                                     MSG_EVENT_MY_BETS_REQUEST}));
}

TEST_F(EventInquiry, TheBetsShowTheirOutcomeFiveAPage) {
    CEventInquiresDlg& dialog = Open();
    MsgWriter          bets(MSG_EVENT_MY_BETS);
    bets.i32(0).i32(6);
    // State 2 compares the winner with the chosen name, 1 is still playing, 0 has not begun, and
    // an unknown state such as 7 shows the empty picture. The sixth bet is there to spill onto a
    // second page.
    const struct {
        uint8_t     state;
        const char* winner;
        const char* chosen;
    } rows[] = {{2, "B1", "R1"}, {2, "R2", "R2"}, {1, "", "R3"},
                {0, "", "R4"},   {7, "", "R5"},   {2, "", "R6"}};
    for (const auto& r : rows) {
        bets.str("d").u8(r.state).str(r.winner).str(r.chosen).i32(100);
    }
    Feed(bets);
    EXPECT_EQ(dialog.GetBetPicture(0), "BetLose.an") << "the winner is not the one chosen";
    EXPECT_EQ(dialog.GetBetPicture(1), "BetWin.an");
    EXPECT_EQ(dialog.GetBetPicture(2), "BetPlaying.an");
    EXPECT_EQ(dialog.GetBetPicture(3), "BetNotBegin.an");
    EXPECT_EQ(dialog.GetBetPicture(4), "empty.an");
    dialog.MoveBets(eventinq::PageMove::Next);
    EXPECT_EQ(dialog.GetBetPicture(0), "BetLose.an");
    EXPECT_EQ(dialog.GetBetPicture(1), "empty.an") << "the rows past the list are cleared";

    MsgWriter refused(MSG_EVENT_MY_BETS);
    // A nonzero result ends the message without a count, so the list read before has to stay.
    refused.i32(3);
    Feed(refused);
    EXPECT_EQ(dialog.GetBetPicture(0), "BetLose.an") << "a refusal refills what is held";
}

TEST_F(EventInquiry, SigningUpNeedsThePlanetsFirstChannel) {
    CEventInquiresDlg& dialog = Open();
    MsgWriter          nine   = Contests(9);
    Feed(nine);
    // Changed after the dialog opened, so OnSign must look at the channel at the moment it is
    // called.
    m_room.m_enteredChannel = 2;
    dialog.OnSign();
    EXPECT_EQ(BoxText(), Gbk("请到PK星球报名"));
    EXPECT_TRUE(layerctl::IsVisible("EventInquiresDlg")) << "the panels stay";
    EXPECT_FALSE(layerctl::IsVisible("SignDlg"));

    m_room.m_enteredChannel = 1;
    dialog.OnSign();
    EXPECT_TRUE(layerctl::IsVisible("SignDlg"));
    EXPECT_FALSE(layerctl::IsVisible("EventInquiresDlg"));
    const auto* const time = m_ui.FindControlAs<Ctl2D::CCtlLabel>("BetTime");
    ASSERT_NE(time, nullptr);
    // The 600 at the head of the contest list is shown here as minutes and seconds.
    EXPECT_EQ(time->GetText(), "10:00");
    m_sent.clear();
    dialog.OnSignUp();
    EXPECT_TRUE(layerctl::IsVisible("EventInquiresDlg"));
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_EVENT_SIGN_UP});
}

}  // namespace
