/*
 * Checks the activity hub in two layers. The rule functions are called directly with plain values
 * and hand-built message bodies, covering levels, discounts, the reminders of each state and the
 * reading of server messages. The dialog tests then open the hub in the state manager's first
 * popup slot, feed it messages through OnMsg() and read back labels, list cells, tabs and sent
 * messages. Time comes from a counter in the fixture, which must be installed before the dialog
 * runs. Opening already sends requests, so tests that count messages clear the sent list first.
 */
#include "dialog/notice/ActiveDegreeDlg.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "StateMgr.h"
#include "dialog/LayerControls.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/MsgIds.h"

namespace {

// The walk raises the index while the experience is above the threshold at that index. It starts
// from the index the server sent, so values outside the table have to be brought into 0 to 198
// first.
TEST(ActivityHubRules, TheLevelWalkStopsAtAThresholdEqualToTheExperienceAndAtTheTop) {
    const int32_t t5 = hub::Threshold(5);
    // The cases around t5 need a table that rises here; otherwise an index of 5 would not be told
    // apart from its neighbour.
    ASSERT_GT(t5, hub::Threshold(4));
    const struct {
        int32_t index, experience, walked;
    } cases[] = {
        {5, t5, 5},      // equal: the index stays
        {5, t5 + 1, 6},  // above: one more
        {0, 0, 0},       {197, INT32_MAX, 198},
        {65535, 0, 198},  // a server index past the table is kept at its end, not read
        {-3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(hub::WalkLevel(c.index, c.experience), c.walked);
    }
    // The index counts from 0 and the text from 1, up to index 194. After that the text is S and
    // the index less 194, so 198 gives S4.
    EXPECT_EQ(hub::LevelText(193), "194");
    EXPECT_EQ(hub::LevelText(194), "195");
    EXPECT_EQ(hub::LevelText(195), "S1");
    EXPECT_EQ(hub::LevelText(198), "S4");
    // Index 198 is the top, so nothing is left to gain whatever the experience.
    EXPECT_EQ(hub::ExperienceToGo(198, 123456), 0);
    EXPECT_EQ(hub::ExperienceToGo(5, t5 - 40), 40);
    // The true distance does not fit an int32, so it is held at the largest value instead of
    // wrapping to a negative one.
    EXPECT_EQ(hub::ExperienceToGo(5, INT32_MIN), INT32_MAX) << "a far negative experience";
}

TEST(ActivityHubRules, TheDiscountIsSalePriceInTenthsOfTheListPriceAndNoneWithoutOne) {
    // The figure is the part still paid, in tenths: 300 * 10 / 500 = 6.0, and below 120 * 10 / 480
    // = 2.5.
    EXPECT_EQ(hub::DiscountText(300, 500), Gbk("6.0折"));
    EXPECT_EQ(hub::DiscountText(120, 480), Gbk("2.5折"));
    EXPECT_EQ(hub::DiscountText(300, 0), "") << "a list price of 0 divides nothing";
}

TEST(ActivityHubRules, EachStateServesItsOwnReminders) {
    using Rows = std::vector<int32_t>;
    // The same state can serve different things on different pages: the community hall offers six
    // reminders and the shop on page 4 but nothing on page 6.
    const struct {
        int32_t state, page;
        Rows    rows;
        bool    shop;
    } cases[] = {
        {STATE_ROOM, -1, {3, 4, 6, 7}, false},
        {STATE_COMMUNITY_HALL, 4, {1, 2, 4, 5, 6, 7}, true},
        {STATE_COMMUNITY_HALL, 6, {}, false},
        {STATE_MY_HOUSE, -1, {3, 4, 5, 6}, true},
        {STATE_COHABIT_HOUSE, -1, {3, 4, 5, 6}, true},
        {STATE_SHOP, -1, {}, false},
    };
    for (const auto& c : cases) {
        // State and page are packed into one number so that a failure names both.
        SCOPED_TRACE(c.state * 100 + c.page);
        const hub::Served served = hub::ServedBy(c.state, c.page);
        Rows              rows;
        // Reminders are numbered from 1 while the served flags are indexed from 0. Gathering the
        // numbers makes a mismatch print as a list of reminders.
        for (int32_t row = 1; row <= hub::REMINDERS; ++row) {
            if (served.rows[static_cast<size_t>(row - 1)]) {
                rows.push_back(row);
            }
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(served.shop, c.shop);
    }
}

TEST(ActivityHubRules, TheSummaryIsReadFromItsFieldsAndAShortOneChangesNothing) {
    MsgWriter body(MSG_ACTIVE_DEGREE_INFO);
    // The order on the wire is a result code, experience, level index, eight counts, seconds to
    // the match, match name and the two stage numbers. Each value differs from its neighbours, so
    // a field read from the wrong place shows up.
    body.i32(0).i32(8200).u16(22);
    for (uint8_t count : {2, 3, 9, 1, 2, 0, 4, 5}) {
        body.u8(count);
    }
    // The 200-character name is longer than its field. The stage numbers after it must still be
    // read correctly, so the cut may not shift the reading position.
    body.i32(185).str(std::string(200, 'x')).i32(16).i32(4);
    const std::optional<hub::Summary> summary = hub::ReadSummary(body.Get());
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->experience, 8200);
    EXPECT_EQ(summary->level, 22);
    EXPECT_EQ(summary->counts, (std::array<uint8_t, 8>{2, 3, 9, 1, 2, 0, 4, 5}));
    EXPECT_EQ(summary->matchSeconds, 185);
    EXPECT_EQ(summary->match.size(), 127u) << "cut to the field";
    EXPECT_EQ(summary->stageA, 16);
    EXPECT_EQ(summary->stageB, 4);

    // A result code other than 0 comes with no fields and gives no summary.
    MsgWriter refused(MSG_ACTIVE_DEGREE_INFO);
    refused.i32(1);
    EXPECT_FALSE(hub::ReadSummary(refused.Get()).has_value());
    MsgWriter shorter(MSG_ACTIVE_DEGREE_INFO);
    // This body breaks off after the first of the eight counts. The reader returns nothing at all,
    // so a caller never sees a half-filled summary.
    shorter.i32(0).i32(8200).u16(22).u8(1);
    EXPECT_FALSE(hub::ReadSummary(shorter.Get()).has_value());

    MsgWriter offer(MSG_FLASH_SALE_INFO);
    // After the result code comes a phase byte. Phase 7 is followed by nine numbers, while phase 8
    // below ends there and still counts as a successful read.
    offer.i32(0).u8(7);
    for (int32_t v : {49, 12, 2, 50, 300, 50, 30, 1, 480}) {
        offer.i32(v);
    }
    const std::optional<hub::Offer> read = hub::ReadOffer(offer.Get());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->product, 49u);
    EXPECT_EQ(read->remaining, 12u);
    EXPECT_EQ(read->specialPrice, 300u) << "the fifth value";
    MsgWriter none(MSG_FLASH_SALE_INFO);
    none.i32(0).u8(8);
    ASSERT_TRUE(hub::ReadOffer(none.Get()).has_value()) << "no offer carries no fields";
}

// The hub on the sample layout, in the state manager's first slot, on a hand-driven clock.
class ActivityHub : public CNoticeFixture {
protected:
    // The control set, layout and pictures must be in place before Open() creates the dialog from
    // them.
    ActivityHub() {
        PrepareSet("ActiveDegree");
        PrepareLayout("ActiveDegree/ActiveDegree.xml");
        m_pics.LoadPics("ActiveDegree\\");
    }

    // Gives null when slot 0 holds no hub, so callers assert on the result before using it.
    CActiveDegreeDlg* Open() {
        EXPECT_TRUE(OpenActivityHub());
        auto* const hub = dynamic_cast<CActiveDegreeDlg*>(m_states.GetPopup(0));
        if (hub != nullptr) {
            // The clock is set before Run() so that the dialog's timers start from m_now. The
            // lambda reads the field at each call, which lets Advance() move the dialog's time by
            // changing it.
            hub->SetClock([this] { return m_now; });
            hub->Run();
        }
        return hub;
    }
    void Feed(CActiveDegreeDlg& hub, MsgWriter& body) { hub.OnMsg(&body.Get()); }
    // Time moves in frames with an Update() after each, as timers that act at most once a frame
    // need. A span that is no multiple of the step is rounded up to whole frames.
    void Advance(CActiveDegreeDlg& hub, uint32_t ms, uint32_t step = 100) {
        for (uint32_t t = 0; t < ms; t += step) {
            m_now += step;
            hub.Update();
        }
    }
    std::string Label(const char* name) const {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        // The marker keeps a missing label apart from one whose text is empty.
        return label != nullptr ? label->GetText() : "<none>";
    }
    // Counts since m_sent was last cleared.
    size_t Sent(uint16_t id) const {
        size_t n = 0;
        for (const CMsg& msg : m_sent) {
            n += msg.GetID() == id ? 1 : 0;
        }
        return n;
    }

    CStateMgr m_states;
    uint32_t  m_now = 100000;
};

TEST_F(ActivityHub, ItAsksForItsDataAndShowsTheLevelTheRemindersAndTheMatch) {
    CActiveDegreeDlg* const hub = Open();
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(hub->IsCreated());
    // The exact list fixes both the order of the opening requests and that nothing else is sent.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_ACTIVE_DEGREE_REQUEST, MSG_REFINE_INFO_REQUEST,
                                                MSG_FLASH_SALE_PHASE_SEEN, MSG_FLASH_SALE_POLL}));
    // The local variable hub does not hide the namespace here, because a name in front of :: is
    // looked up among namespaces and types and not among variables.
    for (int32_t row = 1; row <= hub::REMINDERS; ++row) {
        EXPECT_FALSE(layerctl::IsEnabled(layerctl::Named("MsgBoxBtn%d", row)))
            << "no state here serves reminder " << row;
    }
    EXPECT_FALSE(layerctl::IsEnabled("Btn3"));
    EXPECT_FALSE(layerctl::IsVisible("GoShopping"));

    MsgWriter summary(MSG_ACTIVE_DEGREE_INFO);
    summary.i32(0).i32(hub::Threshold(194)).u16(194);
    for (uint8_t count : {2, 3, 9, 1, 2, 0, 4, 5}) {
        summary.u8(count);
    }
    // 185 seconds are 3 minutes and 5 seconds, shown as 03:05, and 16 and 4 become the round's
    // "16进4". The match name carries a %s on purpose, to show it is inserted unchanged.
    summary.i32(185).str(Gbk("周末%s擂台")).i32(16).i32(4);
    Feed(*hub, summary);
    EXPECT_EQ(Label("Level"), "195") << "the experience equals the threshold: index 194 stays";
    EXPECT_EQ(Label("EXP"), "0");
    EXPECT_EQ(Label("MsgBtnName1"), Gbk("玩家列表"));
    EXPECT_EQ(Label("MsgBoxInfo1"), Gbk("您有2位好友在线"));
    EXPECT_EQ(Label("MsgBoxInfo2"), Gbk("您有5个时限活可以参与"));
    EXPECT_EQ(Label("MsgBoxInfo8"), Gbk("您有3个果实可以收获"));
    auto* const list = m_ui.FindControlAs<Ctl2D::CCtlReportList>("MatchList");
    ASSERT_NE(list, nullptr);
    // One row each for the next match, the current round and the busiest match; the text is in
    // column 1.
    ASSERT_EQ(list->GetItemCount(), 3);
    std::string text;
    list->GetCellText(0, 1, &text);
    EXPECT_EQ(text, Gbk("您下一场比赛将于03:05开始"));
    list->GetCellText(1, 1, &text);
    EXPECT_EQ(text, Gbk("您目前处于16进4的晋级赛"));
    list->GetCellText(2, 1, &text);
    EXPECT_EQ(text, Gbk("最火爆场次为周末%s擂台")) << "the name is text, never a format";

    // The second summary pushes the limits: the level index is past the table and the experience
    // is the largest possible, so the level is held at 198 with nothing left to gain.
    MsgWriter top(MSG_ACTIVE_DEGREE_INFO);
    top.i32(0).i32(INT32_MAX).u16(65535);
    for (int i = 0; i < 8; ++i) {
        top.u8(0);
    }
    // With -1 seconds, no name and no stages, a single row replaces the earlier three, which also
    // shows that the list is refilled and not appended to.
    top.i32(-1).str("").i32(0).i32(0);
    Feed(*hub, top);
    EXPECT_EQ(hub->GetLevelIndex(), 198);
    EXPECT_EQ(Label("Level"), "S4");
    EXPECT_EQ(Label("EXP"), "0");
    ASSERT_EQ(list->GetItemCount(), 1);
    list->GetCellText(0, 1, &text);
    EXPECT_EQ(text, Gbk("您未参与任何比赛"));
}

TEST_F(ActivityHub, EveryMaterialListRecountsTheSynthesesFromNothing) {
    CActiveDegreeDlg* const hub = Open();
    ASSERT_NE(hub, nullptr);
    // Builds the message as a 0 byte, the number of pairs and then a kind and a count for each
    // pair.
    const auto materials = [](std::initializer_list<std::pair<uint8_t, uint8_t>> pairs) {
        MsgWriter body(MSG_REFINE_INFO);
        body.u8(0).u8(static_cast<uint8_t>(pairs.size()));
        for (const auto& [kind, count] : pairs) {
            body.u8(kind).u8(count);
        }
        return body;
    };
    MsgWriter six = materials({{25, 6}, {40, 9}, {255, 3}, {27, 200}});  // past the kinds: left out
    Feed(*hub, six);
    // The first result is kept as the reference, so the test does not depend on the exact number
    // of recipes these materials allow.
    const uint8_t first = hub->GetSynthesisCount();
    EXPECT_GE(first, 1) << "six friend badges make a recipe";
    Feed(*hub, six);
    EXPECT_EQ(hub->GetSynthesisCount(), first) << "counted again from 0, not added";
    // An empty list is a valid one: it brings the count down to 0 and updates the text of reminder
    // 7 with it.
    MsgWriter none = materials({});
    Feed(*hub, none);
    EXPECT_EQ(hub->GetSynthesisCount(), 0);
    EXPECT_EQ(Label("MsgBoxInfo7"), Gbk("您有0件物品可以进行合成"));
}

TEST_F(ActivityHub, TheTabsRotateEveryFiveSecondsOverTwoWithoutAnOfferAndThreeWithOne) {
    CActiveDegreeDlg* const hub = Open();
    ASSERT_NE(hub, nullptr);
    std::vector<int32_t> marked;
    // 5100 ms is just past one rotation. The spare 100 ms add up to one second over the ten turns
    // of this test, too little for an extra switch.
    for (int i = 0; i < 4; ++i) {
        Advance(*hub, 5100);
        marked.push_back(hub->GetMarkedTab());
    }
    EXPECT_EQ(marked, (std::vector<int32_t>{2, 1, 2, 1}));
    EXPECT_FALSE(layerctl::IsVisible("Time"));

    MsgWriter offer(MSG_FLASH_SALE_INFO);
    offer.i32(0).u8(7);
    for (int32_t v : {49, 12, 2, 50, 300, 50, 30, 1, 480}) {
        offer.i32(v);
    }
    // The offer adds the third tab. The first loop ended on tab 1, so the next run starts at 2 and
    // now passes through 3.
    Feed(*hub, offer);
    marked.clear();
    for (int i = 0; i < 6; ++i) {
        Advance(*hub, 5100);
        marked.push_back(hub->GetMarkedTab());
    }
    EXPECT_EQ(marked, (std::vector<int32_t>{2, 3, 1, 2, 3, 1}));
    EXPECT_TRUE(layerctl::IsEnabled("Btn3"));
    EXPECT_TRUE(layerctl::IsVisible("Time"));
    // The last entry above is tab 1, so this looks at the first tab's controls.
    EXPECT_TRUE(layerctl::IsVisible("EdtActExplanation")) << "the first tab explains";
}

TEST_F(ActivityHub, ARunOutCountdownAsksAtMostOnceASecondBesidesTheFifteenSecondPoll) {
    CActiveDegreeDlg* const hub = Open();
    ASSERT_NE(hub, nullptr);
    MsgWriter state(MSG_FLASH_SALE_STATE);
    state.i32(0).u8(3).i32(-2);  // the absolute value counts
    Feed(*hub, state);
    // Drops the poll sent on opening, which would otherwise be counted below.
    m_sent.clear();
    // The countdown of 2 s already shows zeros at 2.9 s, yet the first extra poll is due only at 3
    // s.
    Advance(*hub, 2900);
    EXPECT_EQ(Label("Time"), "00:00:00");
    EXPECT_EQ(Sent(MSG_FLASH_SALE_POLL), 0u) << "not run out yet";
    Advance(*hub, 2100);  // run out at 3 s; frames every 100 ms until 5 s
    EXPECT_EQ(Sent(MSG_FLASH_SALE_POLL), 3u) << "at 3, 4 and 5 s, not every frame";

    MsgWriter ended(MSG_FLASH_SALE_STATE);
    ended.i32(0).u8(8);
    Feed(*hub, ended);
    EXPECT_EQ(Sent(MSG_FLASH_SALE_PHASE_SEEN), 1u) << "a new phase asks for the offer";
    m_sent.clear();
    // The last poll went out at 5 s. At 20 s exactly fifteen seconds have passed, which is not
    // enough yet; the 200 ms below step over the limit.
    Advance(*hub, 15000);
    EXPECT_EQ(Sent(MSG_FLASH_SALE_POLL), 0u) << "an ended sale has no countdown to chase";
    Advance(*hub, 200);
    EXPECT_EQ(Sent(MSG_FLASH_SALE_POLL), 1u) << "the poll";
}

TEST_F(ActivityHub, TheLeastCountdownTheWireHoldsShowsTheLongestOne) {
    CActiveDegreeDlg* const hub = Open();
    ASSERT_NE(hub, nullptr);
    MsgWriter state(MSG_FLASH_SALE_STATE);
    state.i32(0).u8(3).i32(INT32_MIN);
    Feed(*hub, state);
    // Less than a second goes by, so the label still shows the full value: 596523 * 3600 + 14 * 60
    // + 7 = 2147483647.
    Advance(*hub, 100);
    EXPECT_EQ(Label("Time"), "596523:14:07") << "2147483647 s, as its magnitude has no int32";
}

TEST_F(ActivityHub, RemindersSetTheirRequestsAndThePlanetButtonLeaves) {
    CActiveDegreeDlg* const hub = Open();
    ASSERT_NE(hub, nullptr);
    // The handlers are called directly because the reminder buttons are disabled in this fixture's
    // state. A reminder leaves a request on the dialog for its owner to read, and an unknown
    // number leaves none.
    hub->OnReminder(3);
    hub->OnReminder(7);
    hub->OnReminder(9);  // none
    EXPECT_EQ(hub->requests[IPopupRequests::Wardrobe], 1);
    EXPECT_EQ(hub->requests[IPopupRequests::Refine], 1);
    EXPECT_EQ(hub->requests[IPopupRequests::Items], 0);
    // Without the opening requests the list compared below holds just what the planet button
    // sends.
    m_sent.clear();
    hub->OnPkStar();
    EXPECT_TRUE(hub->IsClosed());
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_SERVER_LEAVE});
}

}  // namespace
