// The agency rankings on their sample layout: paging by the total, the own row below the list,
// the medals of the first three, the tabs, going back without a request, and the reader's
// bounds (totals below 0, rows off the page, names cut at 31 bytes).

#include "dialog/agency/RankDlg.h"

#include <gtest/gtest.h>

#include "AgencyStarsFixture.h"

namespace {

class RankDlgTest : public CAgencyStarsFixture {
protected:
    RankDlgTest() : CAgencyStarsFixture("RankDlg") {}

    // Leaves m_sent alone, because opening itself sends the first ranking request and the first
    // test checks it.
    void Open() {
        m_dialog.Run();
        Settle();
        ASSERT_TRUE(m_dialog.IsCreated());
    }
    // A reply for `page` of a ranking of `total`, own rank `own`; rows named "A<position>".
    static MsgWriter Reply(uint16_t id, int32_t total, int32_t page, int32_t own = 1) {
        MsgWriter w(id);
        // The head has to follow the order in which ReadAgencyRank reads: result, total, own name,
        // own rank, a byte, own value. The rows come after it.
        w.i32(0).i32(total).str("Me").i32(own).u8(0).i32(7);
        // Positions count from 0 through the whole ranking: with a total of 25, page 2 gives 20 to
        // 24. A page past the end gives no rows.
        for (int32_t p = page * 10; p < std::min(total, page * 10 + 10); ++p) {
            // The value is 100 plus the position, so a label such as "103" tells which row it came
            // from.
            w.str("A" + std::to_string(p)).i32(p).u8(1).i32(100 + p);
        }
        return w;
    }
    // Counts by the name label, since a row that is not in use has an empty name.
    int32_t FilledRows() {
        int32_t n = 0;
        for (int32_t r = 0; r < 10; ++r) {
            n += Text("Lab_RankList_Name_" + std::to_string(r)).empty() ? 0 : 1;
        }
        return n;
    }
    // -1 stands for no such request, so it cannot be mistaken for the first page, which is 0.
    int32_t RequestedPage(uint16_t id) {
        CMsg* const sent = LastSent(id);
        return sent != nullptr ? I32(*sent) : -1;
    }

    CRankDlg m_dialog;
};

TEST_F(RankDlgTest, PagesFollowTheTotal) {
    Open();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_LEVEL_RANK_REQUEST});
    EXPECT_EQ(RequestedPage(MSG_AGENCY_LEVEL_RANK_REQUEST), 0);
    EXPECT_FALSE(Shown("Lab_RankPage")) << "hidden until the first reply";

    struct Case {
        int32_t     total;
        uint32_t    pages;
        const char* first;
        const char* last;      // the label on the last page
        int32_t     lastRows;  // rows on the last page
    } cases[] = {{25, 3, "1/3", "3/3", 5}, {20, 2, "1/2", "2/2", 10}, {0, 0, "1/0", "1/0", 0}};
    // 25 rows need a third page for the last five, while 20 must not open an empty third one. An
    // empty ranking reads "1/0": the page shown counts from 1 even when there are none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        // Refreshing goes back to page 0. Without it a case would begin on the last page of the
        // one before.
        Click("Btn_RankRef");
        Deliver(m_dialog, Reply(MSG_AGENCY_LEVEL_RANK, c.total, 0));
        EXPECT_EQ(m_dialog.GetPageCount(), c.pages);
        EXPECT_EQ(Text("Lab_RankPage"), c.first);
        EXPECT_FALSE(Enabled("Btn_RankPrePage"));
        for (uint32_t page = 1; page < c.pages; ++page) {
            Click("Btn_RankNextPage");
            // The label counts from 1 but the request from 0, so the page shown as "2/3" is asked
            // for as 1.
            EXPECT_EQ(RequestedPage(MSG_AGENCY_LEVEL_RANK_REQUEST), static_cast<int32_t>(page));
            Deliver(m_dialog, Reply(MSG_AGENCY_LEVEL_RANK, c.total, static_cast<int32_t>(page)));
        }
        EXPECT_EQ(Text("Lab_RankPage"), c.last);
        EXPECT_EQ(FilledRows(), c.lastRows);
        EXPECT_FALSE(Enabled("Btn_RankNextPage"));
        EXPECT_EQ(Enabled("Btn_RankPrePage"), c.pages > 1);
    }
    // Depends on the empty ranking being the last case: it follows a full page of ten rows, so
    // leftover labels would show here.
    EXPECT_EQ(Text("Lab_RankList_Money_0"), "") << "the empty ranking shows no rows";
}

TEST_F(RankDlgTest, TheFirstThreeShowMedalsAndValuesTheirUnit) {
    Open();
    Deliver(m_dialog, Reply(MSG_AGENCY_LEVEL_RANK, 12, 0));
    EXPECT_TRUE(Shown("Lab_RankNo0"));
    // The medal takes the place of the number, so exactly one of the two may be visible in a row.
    EXPECT_FALSE(Shown("Lab_RankList_No_0"));
    EXPECT_TRUE(Shown("Lab_RankNo2"));
    // Position 3 is rank 4, the first rank that shows as a number.
    EXPECT_EQ(Text("Lab_RankList_No_3"), "4");
    EXPECT_TRUE(Shown("Lab_RankList_No_3"));
    EXPECT_EQ(Text("Lab_RankList_Name_3"), "A3");
    EXPECT_EQ(Text("Lab_RankList_Money_3"), "103 级");
    EXPECT_TRUE(Shown("Lab_RankLevelTitle"));

    // The medal follows the rank and not the row: the first row of page 1 is position 10, so it
    // shows 11.
    Click("Btn_RankNextPage");
    Deliver(m_dialog, Reply(MSG_AGENCY_LEVEL_RANK, 12, 1));
    EXPECT_FALSE(Shown("Lab_RankNo0")) << "rank 11 is a number";
    EXPECT_EQ(Text("Lab_RankList_No_0"), "11");
}

TEST_F(RankDlgTest, PreviousShowsStoredRowsWithoutAskingAndTabsRestart) {
    Open();
    Deliver(m_dialog, Reply(MSG_AGENCY_LEVEL_RANK, 25, 0));
    Click("Btn_RankNextPage");
    Deliver(m_dialog, Reply(MSG_AGENCY_LEVEL_RANK, 25, 1));
    // Only what the step back sends is of interest, and it has to be nothing, because page 0 is
    // already stored.
    m_sent.clear();
    Click("Btn_RankPrePage");
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(Text("Lab_RankPage"), "1/3");
    EXPECT_EQ(Text("Lab_RankList_Name_4"), "A4");
    EXPECT_FALSE(Enabled("Btn_RankPrePage"));
    EXPECT_TRUE(Enabled("Btn_RankNextPage"));

    Click("Btn_RankNextPage");
    // The tab is changed while the reply for page 1 is still outstanding. The new ranking has to
    // start from page 0 with a request of its own.
    Click("Btn_RankSell");
    EXPECT_EQ(m_dialog.GetPage(), 0u);
    EXPECT_EQ(RequestedPage(MSG_AGENCY_MONEY_RANK_REQUEST), 0);
    EXPECT_TRUE(Checked("Btn_RankSell"));
    EXPECT_FALSE(Checked("Btn_RankLevel"));
    Deliver(m_dialog, Reply(MSG_AGENCY_MONEY_RANK, 3, 0));
    // Row 1 carries 100 + 1; this ranking puts the unit in front, the level ranking behind.
    EXPECT_EQ(Text("Lab_RankList_Money_1"), "$ 101");
    EXPECT_FALSE(Shown("Lab_RankLevelTitle"));
}

TEST_F(RankDlgTest, TheOwnRowShowsOnlyBelowTheList) {
    Open();
    // Own rank 57 lies outside the ten rows on the page, so the extra row appears; its value 7 is
    // shown without a unit. Rank 5 further down is already in the list and hides the row again.
    Deliver(m_dialog, Reply(MSG_AGENCY_LEVEL_RANK, 50, 0, 57));
    EXPECT_TRUE(Shown("Lab_RankList_NoName_No"));
    EXPECT_EQ(Text("Lab_RankList_NoName_No"), "57");
    EXPECT_EQ(Text("Lab_RankList_NoName_Name"), "Me");
    EXPECT_EQ(Text("Lab_RankList_NoName_Money"), "7");

    Click("Btn_RankRef");
    Deliver(m_dialog, Reply(MSG_AGENCY_LEVEL_RANK, 50, 0, 5));
    EXPECT_FALSE(Shown("Lab_RankList_NoName_No"));
}

TEST_F(RankDlgTest, AFailedOrShortReplyChangesNothing) {
    Open();
    // The good state that both bad replies have to leave untouched.
    Deliver(m_dialog, Reply(MSG_AGENCY_LEVEL_RANK, 25, 0));
    Deliver(m_dialog, std::move(MsgWriter(MSG_AGENCY_LEVEL_RANK).i32(1).i32(3)));
    // Four rows promised, two sent.
    Deliver(m_dialog, std::move(MsgWriter(MSG_AGENCY_LEVEL_RANK)
                                    .i32(0)
                                    .i32(4)
                                    .str("Me")
                                    .i32(1)
                                    .u8(0)
                                    .i32(7)
                                    .str("A")
                                    .i32(0)
                                    .u8(0)
                                    .i32(1)
                                    .str("B")
                                    .i32(1)
                                    .u8(0)
                                    .i32(1)));
    // Still 25, not the 3 or 4 of the bad replies: a reply must be read to its end before its
    // total or rows are stored.
    EXPECT_EQ(m_star.GetRankTotal(CVevivStarData::RANK_LEVEL), 25);
    EXPECT_EQ(Text("Lab_RankPage"), "1/3");
    EXPECT_EQ(FilledRows(), 10);
}

TEST(AgencyRankReader, CountsAndNamesStayInBounds) {
    struct Case {
        int32_t total, page, rows;
    } cases[] = {{-5, 0, 0}, {0, 0, 0}, {25, 2, 5}, {25, 3, 0}, {1000, 4, 10}, {20, -1, 10}};
    // A page past the end has 0 rows, and page -1 counts like the first page, so it gives 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " page " << c.page);
        EXPECT_EQ(AgencyRankRowsOnPage(c.total, c.page), std::min(c.rows, 10));
    }

    // A name of 40 bytes of double-byte characters, and more rows than the page holds.
    const std::string longName(40, '\xB0');
    MsgWriter         w(MSG_AGENCY_MONEY_RANK);
    w.i32(0).i32(-3).str(longName).i32(1).u8(2).i32(3);
    CAgencyRankReply reply;
    // Moves reading back to the start of the message just written.
    w.Get().Clear();
    ASSERT_TRUE(ReadAgencyRank(w.Get(), 0, reply));
    // The negative total is taken as 0, and with it the reader expects no rows.
    EXPECT_EQ(reply.total, 0);
    // Two bytes a character: 15 whole characters make 30 bytes, and the 31st would be half of the
    // next.
    EXPECT_EQ(reply.own.name.size(), 30u) << "31 bytes would split a character";
    EXPECT_TRUE(reply.rows.empty());
}

TEST_F(RankDlgTest, RowsOffTheAskedPageAreNotStored) {
    Open();
    MsgWriter w(MSG_AGENCY_LEVEL_RANK);
    // A total of 3 matches the three rows sent, so the reply is complete and only the positions 40
    // and -1 are at fault.
    w.i32(0).i32(3).str("Me").i32(1).u8(0).i32(7);
    w.str("A").i32(0).u8(0).i32(1).str("Far").i32(40).u8(0).i32(1).str("Neg").i32(-1).u8(0).i32(1);
    Deliver(m_dialog, std::move(w));
    CStarRankEntry entry;
    // The row at position 0 is kept although its neighbours are dropped; one bad row does not void
    // the reply.
    EXPECT_TRUE(m_star.GetRankEntry(CVevivStarData::RANK_LEVEL, 0, entry));
    EXPECT_FALSE(m_star.GetRankEntry(CVevivStarData::RANK_LEVEL, 40, entry));
    EXPECT_EQ(FilledRows(), 1);
}

}  // namespace
