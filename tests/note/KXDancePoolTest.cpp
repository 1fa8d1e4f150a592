// The dance-move pool: how many moves of each level enter it by sub-mode and bars of play, the
// order of the draws, and short or empty levels.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KXFixture.h"
#include "gamedata/room/SongListMgr.h"
#include "note/KXDancePool.h"

namespace {

// `low` four-key rows at levels 1..5, `four` four-key and `eight` eight-key rows at 6..11.
void FillSteps(CDomTable& table, int low, int four, int eight) {
    int32_t id = 0;
    for (int32_t n = 1; n <= 11; ++n) {
        const int fours = n <= 5 ? (low < 0 ? n : low) : four;
        for (int i = 0; i < fours; ++i) {
            table.rows.push_back(KXStepRow(id++, std::string(static_cast<size_t>(n), '2'), 4));
        }
        for (int i = 0; n > 5 && i < eight; ++i) {
            table.rows.push_back(KXStepRow(id++, std::string(static_cast<size_t>(n), '9'), 8));
        }
    }
}

KxRow Song(int32_t firstBar, int32_t lastBar) {
    KxRow row;
    row.Set<int32_t>(4, 501);
    row.Set<int32_t>(1208, firstBar);
    row.Set<int32_t>(1644, lastBar);
    return row;
}

std::map<int32_t, int> PerLevel() {
    std::map<int32_t, int> counts;
    for (const CDomRow* row : KXMovePool()) {
        ++counts[row->GetInt(StepField::KEY_COUNT)];
    }
    return counts;
}

std::vector<int32_t> PoolIds() {
    std::vector<int32_t> ids;
    for (const CDomRow* row : KXMovePool()) {
        ids.push_back(row->GetInt(StepField::ID));
    }
    return ids;
}

}  // namespace

TEST(KXDancePool, SubModesAndBarsChooseTheCounts) {
    CDomTable table;
    FillSteps(table, -1, 14, 14);
    struct SCase {
        uint8_t                subMode;
        int32_t                first, last;
        std::map<int32_t, int> counts;
    };
    const SCase cases[] = {
        {2, 10, 25, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {2, 10, 76, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 12}, {7, 12}, {8, 12}, {9, 12}}},
        {3, 0, 40, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 6}, {8, 6}, {9, 6}}},
        {6, 10, 80, {{6, 8}, {7, 8}, {8, 8}, {9, 8}, {10, 8}, {11, 8}}},
        {5, 0, 0, {{6, 4}, {7, 4}, {8, 4}, {9, 4}, {10, 4}, {11, 4}}},
        {0, 10, 80, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 28}, {7, 28}, {8, 28}, {9, 28}}},
        {101, 10, 80, {{6, 28}, {7, 28}, {8, 28}, {9, 28}}},
        {10, 10, 80, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.subMode) + " " + std::to_string(c.last - c.first));
        const KxRow song = Song(c.first, c.last);
        {
            const CKXDancePool pool({c.subMode, 1234, 501}, &table, &song);
            EXPECT_EQ(pool.GetEndBar() - pool.GetStartBar(), c.last - c.first);
            EXPECT_EQ(PerLevel(), c.counts);
        }
        EXPECT_TRUE(KXMovePool().empty());  // the pool object's end empties it
    }
}

TEST(KXDancePool, OneSeedOnePoolAndShortLevelsInFilingOrder) {
    CDomTable table;
    FillSteps(table, -1, 12, 12);
    std::vector<int32_t> first;
    {
        const CKXDancePool pool({2, 99, 0}, &table, nullptr);  // no song: bars 10 to 80
        EXPECT_EQ(pool.GetStartBar(), 10);
        first = PoolIds();
    }
    {
        const CKXDancePool pool({2, 99, 0}, &table, nullptr);
        EXPECT_EQ(PoolIds(), first);
    }
    // 12 rows for 12 wanted (bars 10..76 want 12 a level): all of them, in filing order.
    const KxRow                song = Song(10, 76);
    const CKXDancePool         pool({2, 5, 0}, &table, &song);
    const std::vector<int32_t> ids = PoolIds();
    ASSERT_EQ(ids.size(), 15u + 4 * 12u);
    for (size_t i = 15; i + 1 < ids.size(); ++i) {
        if (i % 12 != 2) {  // within a level
            EXPECT_EQ(ids[i] + 1, ids[i + 1]) << i;
        }
    }
}

TEST(KXDancePool, ShortAndEmptyLevelsEnd) {
    // Two rows a level: levels 1 and 2 draw, 3..5 give both in filing order; nothing above 5.
    CDomTable table;
    FillSteps(table, 2, 0, 0);
    {
        const CKXDancePool pool({7, 3, 0}, &table, nullptr);
        EXPECT_EQ(PerLevel(), (std::map<int32_t, int>{{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}));
        const std::vector<int32_t> ids = PoolIds();
        EXPECT_EQ(ids[3] + 1, ids[4]);
    }
    // Rows the pool cannot use are left out; an empty table gives an empty pool.
    table.rows.push_back(KXStepRow(90, "", 4, "a", 0));
    table.rows.push_back(KXStepRow(91, "24", 4, "a", 12));
    {
        const CKXDancePool pool({0, 3, 0}, &table, nullptr);
        EXPECT_EQ(KXMovePool().size(), 10u);
    }
    const CDomTable    empty;
    const CKXDancePool pool({2, 3, 0}, &empty, nullptr);
    EXPECT_TRUE(KXMovePool().empty());
    const CKXDancePool none({2, 3, 0}, nullptr, nullptr);
    EXPECT_TRUE(KXMovePool().empty());
}
