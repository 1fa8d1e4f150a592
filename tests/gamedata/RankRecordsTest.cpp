// The rankings' rows pinned by fixed bytes laid out from their tables, the page and own-place
// replies with their cut and oversized forms, the column levels, and the paging bar's moves.

#include "gamedata/player/RankRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "net/MsgIds.h"

namespace {

// Writes four bytes in the machine's own order. Nothing checks the range, so the caller's buffer
// must reach at least to at + 4.
void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}
// Copies the letters without a closing zero. A short name ends properly because the row buffers
// start out filled with zeros.
void PutName(std::vector<uint8_t>& bytes, size_t at, const std::string& name) {
    std::memcpy(bytes.data() + at, name.data(), name.size());
}

// Gives neighbouring fields different values, so that an offset wrong by one field yields a wrong
// number. Integrate puts the rank near the end of the row, while Level and Win begin with it.
TEST(RankRecords, EachLayoutIsReadFromItsOwnOffsets) {
    // Integrate: name 0..16, head 17, marker 20, seven values 24.., rank 52, previous 56.
    std::vector<uint8_t> integrate(60, 0);
    PutName(integrate, 0, " Ann ");
    integrate[17] = 1;
    PutInt(integrate, 20, 77);
    // The seventh value starts at 24 + 4 * 6 = 48 and ends just before the rank at 52.
    for (int32_t i = 0; i < 7; ++i) {
        PutInt(integrate, 24 + 4 * static_cast<size_t>(i), 100 + i);
    }
    PutInt(integrate, 52, 5);
    PutInt(integrate, 56, 9);
    const RankRecord a = ParseRankRecord(RankKind::Integrate, integrate.data());
    // The spaces around the name are kept, not trimmed.
    EXPECT_EQ(a.name, " Ann ");
    EXPECT_EQ(a.head, 1);
    EXPECT_EQ(a.marker, 77);
    EXPECT_EQ(a.values[0], 100);
    EXPECT_EQ(a.values[6], 106);
    EXPECT_EQ(a.rank, 5);
    EXPECT_EQ(a.previous, 9);

    // Level: rank 0, name 4, head 21, experience 24, marker 28.
    std::vector<uint8_t> level(32, 0);
    PutInt(level, 0, 3);
    PutName(level, 4, "Bo");
    level[21] = 0;
    PutInt(level, 24, 4200);
    PutInt(level, 28, 1);
    const RankRecord b = ParseRankRecord(RankKind::Level, level.data());
    EXPECT_EQ(b.rank, 3);
    EXPECT_EQ(b.value, 4200);
    EXPECT_EQ(b.marker, 1);

    // Win, 36 bytes: marker 24, value 28, second value 32; a name filling all 17 bytes.
    std::vector<uint8_t> win(36, 0);
    PutInt(win, 0, 17);
    // These 17 letters fill bytes 4 to 20, and the head at 21 is not zero either. A reader that
    // looked for a closing zero would run on into the head.
    PutName(win, 4, "ABCDEFGHIJKLMNOPQ");
    win[21] = 2;
    PutInt(win, 24, 1);
    PutInt(win, 28, 640);
    PutInt(win, 32, 55);
    const RankRecord c = ParseRankRecord(RankKind::Win, win.data());
    EXPECT_EQ(c.name, "ABCDEFGHIJKLMNOP") << "a name without its zero ends at 16 bytes";
    EXPECT_EQ(c.head, 2);
    EXPECT_EQ(c.value, 640);
    EXPECT_EQ(c.second, 55);
    // Charm rows are as long as the Level row above, and Angel rows as long as the Win row.
    EXPECT_EQ(RankRecordSize(RankKind::Charm), 32u);
    EXPECT_EQ(RankRecordSize(RankKind::Angel), 36u);
}

TEST(RankRecords, PagesKeepTenRowsAndStopAtACutRow) {
    // Builds one 32-byte row whose rank and name both carry the given number, so a kept row can be
    // told from its neighbours.
    const auto rowBytes = [](int32_t rank) {
        std::vector<uint8_t> row(32, 0);
        PutInt(row, 0, rank);
        PutName(row, 4, "p" + std::to_string(rank));
        PutInt(row, 24, 1);
        PutInt(row, 28, rank * 10);
        return row;
    };
    // The number of rows kept and the cut flag are separate answers. Twelve whole rows keep ten
    // and are not cut, because the body did hold what its count promised; a count of 5 with one
    // row keeps that row and is cut.
    const struct {
        const char* name;
        int         count;    // the count byte
        int         carried;  // whole rows in the body
        bool        halfRow;  // and a row cut in two
        size_t      kept;
        bool        cut;
    } cases[] = {
        {"empty page", 0, 0, false, 0, false},
        {"three rows", 3, 3, false, 3, false},
        {"twelve rows: two read, not kept", 12, 12, false, 10, false},
        {"the third row cut off", 3, 2, true, 2, true},
        {"a count the body lacks", 5, 1, false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MsgWriter reply(MSG_RANK_CHARM_PAGE_ACK);
        reply.u8(static_cast<uint8_t>(c.count));
        for (int i = 0; i < c.carried; ++i) {
            reply.bytes(rowBytes(i + 1));
        }
        if (c.halfRow) {
            const std::vector<uint8_t> row = rowBytes(9);
            // Half of a 32-byte row. It carries rank 9, so it would show up below if it were kept.
            reply.bytes({row.begin(), row.begin() + 16});
        }
        const RankPageReply page = ReadRankPage(reply.Get(), RankKind::Charm);
        EXPECT_EQ(page.rows.size(), c.kept);
        EXPECT_EQ(page.cut, c.cut);
        if (!page.rows.empty()) {
            // Ranks run from 1, so the last kept rank equals the number kept. For twelve rows it
            // must be 10, which shows that the first ten stay and the last two go.
            EXPECT_EQ(page.rows.back().rank, static_cast<int32_t>(c.kept));
        }
    }
    // A body without even its count byte is cut, unlike one whose count is 0.
    MsgWriter none(MSG_RANK_CHARM_PAGE_ACK);
    EXPECT_TRUE(ReadRankPage(none.Get(), RankKind::Charm).cut);
}

// These rows have no fixed size: the count is four bytes and the names are strings, so a row's
// length is known only by reading it.
TEST(RankRecords, IntimateRowsAreReadByFieldAndTheirCountIsCheckedAgainstTheBody) {
    MsgWriter reply(MSG_RANK_INTIMATE_PAGE_ACK);
    reply.i32(2);
    // The partner's name is kept to 16 bytes, "An overlong part", but must be read to its end.
    // Otherwise the 7540 after it would come out wrong.
    reply.i32(1).str("Ann").str("An overlong partner name").u8(1).i32(1).i32(7540);
    reply.i32(2).str("Bo").str("Cy").u8(0).i32(1).i32(29);
    const RankPageReply page = ReadRankPage(reply.Get(), RankKind::Intimate);
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_FALSE(page.cut);
    EXPECT_EQ(page.rows[0].secondName, "An overlong part");
    EXPECT_EQ(page.rows[0].value, 7540);
    EXPECT_EQ(page.rows[1].name, "Bo");

    // A huge count keeps the one row that is there and reports the cut. A negative count keeps
    // none, although the body holds a whole row.
    for (const int32_t count : {2000000000, -1}) {
        SCOPED_TRACE(count);
        MsgWriter lying(MSG_RANK_INTIMATE_PAGE_ACK);
        lying.i32(count);
        lying.i32(1).str("Ann").str("Bo").u8(1).i32(1).i32(3);
        const RankPageReply read = ReadRankPage(lying.Get(), RankKind::Intimate);
        EXPECT_TRUE(read.cut);
        EXPECT_EQ(read.rows.size(), count > 0 ? 1u : 0u);
    }
}

// The first number decides: 1 means not ranked and nothing follows, 0 means that a row of the
// given kind follows. The result has three forms, so a caller must test that it exists before
// looking at `ranked`.
TEST(RankRecords, TheOwnPlaceIsRankedNotRankedOrNothing) {
    MsgWriter notRanked(MSG_RANK_OWN_PLACE);
    notRanked.i32(1);
    const auto none = ReadRankOwnPlace(notRanked.Get(), RankKind::Integrate);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->ranked);

    MsgWriter cut(MSG_RANK_OWN_PLACE);
    // Says that a row follows but carries 4 of its 36 bytes, so there is no result at all.
    cut.i32(0).i32(2);
    EXPECT_FALSE(ReadRankOwnPlace(cut.Get(), RankKind::Win));

    std::vector<uint8_t> win(36, 0);
    PutInt(win, 0, 17);
    MsgWriter ranked(MSG_RANK_OWN_PLACE);
    ranked.i32(0).bytes(win);
    const auto place = ReadRankOwnPlace(ranked.Get(), RankKind::Win);
    ASSERT_TRUE(place);
    EXPECT_TRUE(place->ranked);
    EXPECT_EQ(place->record.rank, 17);
}

TEST(RankRecords, LevelsFollowTheirThresholdTables) {
    // Pairs of values on both sides of a threshold pin where a level starts: 14 is charm level 0
    // and 15 is level 1. Charm and intimacy start at level 0, fame and player levels at 1, and a
    // negative charm stays at 0.
    const struct {
        int32_t (*lookup)(int32_t);
        const char* name;
        int32_t     value, level;
    } cases[] = {
        {CharmLevel, "charm", 14, 0},
        {CharmLevel, "charm", 15, 1},
        {CharmLevel, "charm", 99039, 47},
        {CharmLevel, "charm", 99040, 48},
        {CharmLevel, "charm", -5, 0},
        {FameLevel, "fame", 0, 1},
        {FameLevel, "fame", 15, 2},
        {FameLevel, "fame", 729723, 80},
        {IntimacyLevel, "intimacy", 29, 0},
        {IntimacyLevel, "intimacy", 30, 1},
        {IntimacyLevel, "intimacy", 7540, 24},
        {PlayerLevelOfExperience, "player", 0, 1},
        {PlayerLevelOfExperience, "player", 200, 2},
        {PlayerLevelOfExperience, "player", 59650600, 198},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.lookup(c.value), c.level) << c.name << " " << c.value;
    }
    EXPECT_EQ(LevelProgressText(0), "0.00%");
    // Level 2 starts at 200 experience, so 100 is halfway there from 0.
    EXPECT_EQ(LevelProgressText(100), "50.00%");
    EXPECT_EQ(LevelProgressText(300), "25.00%");
    EXPECT_EQ(LevelProgressText(59650600), "100.00%") << "the top level has no next threshold";
    EXPECT_EQ(LevelProgressText(2000000000), "100.00%");
}

TEST(RankRecords, ACacheKeepsItsFirstRowAndRequestsAnswerOldestFirst) {
    CRankPageCache cache;
    RankRecord     first;
    first.rank = 1;
    RankRecord again;
    again.rank = 99;
    // Rows are stored by their place in the whole ranking, ten to a page, so row 30 is the first
    // of page 3. That single row is enough for page 3 not to be missing, while page 2, rows 20 to
    // 29, has none.
    cache.Store(30, first);
    cache.Store(30, again);
    EXPECT_EQ(cache.Find(30)->rank, 1);
    EXPECT_FALSE(cache.IsPageMissing(3));
    EXPECT_TRUE(cache.IsPageMissing(2));

    // Page requests wait in order within their kind: Win answers 0 and then 2, whatever was asked
    // for Charm in between.
    CRankRequests asked;
    asked.AskPage(RankKind::Win, 0);
    asked.AskPage(RankKind::Charm, 4);
    asked.AskPage(RankKind::Win, 2);
    EXPECT_EQ(asked.AnswerPage(RankKind::Win), 0);
    EXPECT_EQ(asked.AnswerPage(RankKind::Charm), 4);
    EXPECT_EQ(asked.AnswerPage(RankKind::Win), 2);
    EXPECT_FALSE(asked.AnswerPage(RankKind::Win)) << "a reply nobody asked for";
    // Own-place requests share one queue across the kinds. AnswerOwnPlace takes no kind; it
    // returns the kind that was asked first.
    asked.AskOwnPlace(RankKind::Win);
    asked.AskOwnPlace(RankKind::Charm);
    EXPECT_EQ(asked.AnswerOwnPlace(), RankKind::Win);
    EXPECT_EQ(asked.AnswerOwnPlace(), RankKind::Charm);
    EXPECT_FALSE(asked.AnswerOwnPlace());
}

// Puts the bar into one list, so a step can compare labels and grey state at once. The sign can
// carry the grey state because the labels count from 1; a label of 0 would hide it.
std::vector<int32_t> Labels(const CRankPaging& bar) {
    std::vector<int32_t> labels;
    for (int32_t i = 0; i < RANK_BUTTONS; ++i) {
        labels.push_back(bar.IsGrey(i) ? -bar.GetLabel(i) : bar.GetLabel(i));  // grey as negative
    }
    return labels;
}

TEST(RankPaging, TheBarMovesByGroupsAndEndsOnTheLastPage) {
    enum Move { Tab, Num, First, Left, Right, Last };
    // One press and the state expected after it. `acts` can be true while the page stays the same,
    // since a press may show the current page again.
    struct Step {
        Move                 move;
        int32_t              arg;     // the tab's kind or the button
        bool                 acts;    // shown or asked for
        int32_t              page;    // shown afterwards
        std::vector<int32_t> labels;  // grey as negative
    };
    // Pages count from 0 and labels from 1. A 500-row ranking has pages 0 to 49: Last shows page
    // 45, the first of the final group, and button 4 then shows 45 + 4 = 49. Integrate takes its
    // length from the total: 137 rows make 14 pages, so Last starts the group at 14 - 5 = 9,
    // labelled 10 to 14. Right from group 5 would run past page 13, so it too ends on the group
    // starting at 9.
    const struct {
        const char*       name;
        int32_t           total;
        std::vector<Step> steps;
    } cases[] = {
        {"a 500-row ranking to its last page",
         0,
         {{Tab, 3, true, 0, {1, 2, 3, 4, 5}},
          {Last, 0, true, 45, {46, 47, 48, 49, 50}},
          {Num, 4, true, 49, {46, 47, 48, 49, 50}},
          {Right, 0, false, 49, {46, 47, 48, 49, 50}},
          {Last, 0, false, 49, {46, 47, 48, 49, 50}},
          {Left, 0, true, 44, {41, 42, 43, 44, 45}},
          {First, 0, true, 0, {1, 2, 3, 4, 5}},
          {First, 0, false, 0, {1, 2, 3, 4, 5}},
          {Left, 0, false, 0, {1, 2, 3, 4, 5}}}},
        {"Left in the first group shows the page again",
         0,
         {{Tab, 4, true, 0, {1, 2, 3, 4, 5}},
          {Num, 2, true, 2, {1, 2, 3, 4, 5}},
          {Left, 0, true, 2, {1, 2, 3, 4, 5}}}},
        {"Integrate 137",
         137,
         {{Tab, 0, true, 0, {1, 2, 3, 4, 5}},
          {Last, 0, true, 9, {10, 11, 12, 13, 14}},
          {First, 0, true, 0, {1, 2, 3, 4, 5}},
          {Right, 0, true, 5, {6, 7, 8, 9, 10}},
          {Num, 3, true, 8, {6, 7, 8, 9, 10}},
          {Right, 0, true, 13, {10, 11, 12, 13, 14}}}},
        {"Integrate 140",
         140,
         {{Tab, 0, true, 0, {1, 2, 3, 4, 5}},
          {Num, 4, true, 4, {1, 2, 3, 4, 5}},
          {Last, 0, true, 14, {11, 12, 13, 14, -15}},
          {Num, 3, true, 13, {11, 12, 13, 14, -15}},
          {Num, 4, true, 13, {11, 12, 13, 14, -15}},  // the grey page cannot be chosen
          {First, 0, true, 0, {1, 2, 3, 4, 5}},
          {Right, 0, true, 5, {6, 7, 8, 9, 10}},
          {Num, 3, true, 8, {6, 7, 8, 9, 10}},
          {Right, 0, true, 13, {10, 11, 12, 13, 14}},
          {Left, 0, true, 8, {5, 6, 7, 8, 9}}}},
        {"Integrate 30: no page below 0",
         30,
         {{Tab, 0, true, 0, {1, 2, 3, 4, 5}},
          {Last, 0, true, 0, {1, 2, 3, -4, -5}},
          {Right, 0, true, 2, {1, 2, 3, -4, -5}},
          {Num, 4, true, 2, {1, 2, 3, -4, -5}},
          {Left, 0, true, 2, {1, 2, 3, 4, 5}}}},
        {"Integrate before its total",
         0,
         {{Tab, 0, true, 0, {1, 2, 3, 4, 5}},
          {Last, 0, true, 0, {1, -2, -3, -4, -5}},
          {Right, 0, true, 0, {1, -2, -3, -4, -5}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRankPaging bar;
        // Set before the tab is chosen. The cases for the other kinds pass 0 and still reach page
        // 49, so their length does not depend on it.
        bar.SetIntegrateTotal(c.total);
        // The steps of a case share one bar, so each expected state builds on the presses before
        // it and their order matters.
        for (size_t s = 0; s < c.steps.size(); ++s) {
            SCOPED_TRACE(s);
            const Step& step = c.steps[s];
            // Choosing a tab gives no answer to check, so a Tab step keeps this true.
            bool        acts = true;
            switch (step.move) {
                case Tab:
                    bar.SelectTab(static_cast<RankKind>(step.arg));
                    break;
                case Num:
                    acts = bar.ChooseButton(step.arg);
                    break;
                case First:
                    acts = bar.FirstPage();
                    break;
                case Left:
                    acts = bar.LeftPage();
                    break;
                case Right:
                    acts = bar.RightPage();
                    break;
                case Last:
                    acts = bar.LastPage();
                    break;
            }
            EXPECT_EQ(acts, step.acts);
            EXPECT_EQ(bar.GetShownPage(), step.page);
            // With 30 rows there are three pages, and 3 - 5 would put the group's start at -2; it
            // has to stop at 0.
            EXPECT_GE(bar.GetGroupStart(), 0);
            EXPECT_EQ(Labels(bar), step.labels);
        }
    }
}

}  // namespace
