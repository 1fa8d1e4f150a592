/*
 * Checks the fixed table of house tasks against texts, rewards and ids written out here. Guide
 * tasks form a chain that is followed by the id just submitted, while daily tasks are grouped by
 * kind and found by an id built from kind and row. Lookups must return the table's own row, so the
 * tests compare addresses as well as contents. Ids without a row must give null.
 */
#include "gamedata/house/HouseTaskTable.h"

#include <gtest/gtest.h>

#include <climits>

#include "GbkBytes.h"
#include "platform/Gbk.h"

namespace {

TEST(HouseTaskTable, GuideTasks) {
    struct Row {
        int32_t     id;
        const char* text;
        int32_t     exp;
    };
    const Row rows[] = {
        {1, "在爱的小屋中种植一盆小桃树", 100},
        {2, "在爱的小屋中用浇水的方法培育1次任意植物", 150},
        {3, "在爱的小屋中收获任意植物", 200},
    };
    const auto guide = GuideHouseTasks();
    ASSERT_EQ(guide.size(), std::size(rows));
    for (size_t i = 0; i < guide.size(); ++i) {
        const HouseTaskRow& task = guide[i];
        EXPECT_EQ(task.id, rows[i].id);
        EXPECT_EQ(task.kind, 0);
        EXPECT_EQ(task.text, Gbk(rows[i].text));
        EXPECT_EQ(task.expReward, rows[i].exp);
        EXPECT_EQ(task.gReward, kHouseTaskNoReward);
        EXPECT_EQ(task.itemReward, kHouseTaskNoReward);
        EXPECT_EQ(task.starReward, kHouseTaskStarNone);
        EXPECT_EQ(task.state, kHouseTaskOffered);
        // Comparing addresses shows that the lookup returns the row itself and not an equal copy.
        EXPECT_EQ(FindGuideHouseTask(task.id), &task);
    }
}

TEST(HouseTaskTable, GuideChainEndsAfterTheThirdTask) {
    struct Case {
        int32_t submitted;
        int32_t next;  // 0: none
    };
    const Case cases[] = {{1, 2}, {2, 3}, {3, 0}, {0, 0}, {4, 0}, {-1, 0}, {INT_MAX, 0}};
    for (const Case& c : cases) {
        // The guide ids run from 1 to 3, so 3 has no successor. Ids that are no guide task,
        // INT_MAX among them, must give null too, without an overflow when one is added.
        const HouseTaskRow* next = NextGuideHouseTask(c.submitted);
        EXPECT_EQ(next != nullptr ? next->id : 0, c.next) << c.submitted;
    }
    EXPECT_EQ(FindGuideHouseTask(0), nullptr);
    EXPECT_EQ(FindGuideHouseTask(4), nullptr);
}

TEST(HouseTaskTable, DailyTasksByKind) {
    struct Kind {
        int         kind;
        size_t      rows;
        const char* first;
        const char* last;
    };
    const Kind kinds[] = {
        {5, 6, "在爱的小屋中种植一盆苹果树", "明天的0点前，使自己的所有植物在成长总值提高400点"},
        {6, 4, "前往彩虹岛等待房间，并获得1次任意模式游戏胜利",
         "前往星光之苑等待房间，并获得1次任意模式游戏胜利"},
        {7, 6, "前往任意彩虹岛小区爱的小屋房间，为他人的植物浇水1次",
         "前往所有四个小区爱的小屋房间，为他人的植物浇水1次"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        const auto rows = DailyHouseTasks(k.kind);
        ASSERT_EQ(rows.size(), k.rows);
        EXPECT_EQ(rows.front().text, Gbk(k.first));
        EXPECT_EQ(rows.back().text, Gbk(k.last));
        // Gbk gives the expected text two lines up, so a fault in it could hide there. This check
        // converts the same text by a separate route.
        EXPECT_EQ(rows.back().text, IconvGbk(k.last));
        for (size_t i = 0; i < rows.size(); ++i) {
            const HouseTaskRow& task = rows[i];
            // The id is the kind times 100 plus the row counted from 1, so the first row of kind 5
            // is 501 and the third of kind 6 is 603.
            EXPECT_EQ(task.id, k.kind * 100 + static_cast<int32_t>(i) + 1);
            EXPECT_EQ(task.kind, k.kind);
            EXPECT_EQ(task.expReward, 100);
            EXPECT_EQ(task.gReward, 75);
            EXPECT_EQ(task.itemReward, kHouseTaskNoReward);
            EXPECT_EQ(task.starReward, kHouseTaskStarNone);
            EXPECT_EQ(task.state, kHouseTaskOffered);
            EXPECT_EQ(FindDailyHouseTask(task.id), &task);
        }
    }
    EXPECT_TRUE(DailyHouseTasks(0).empty());
    EXPECT_TRUE(DailyHouseTasks(4).empty());
    EXPECT_TRUE(DailyHouseTasks(8).empty());
}

TEST(HouseTaskTable, DailyTaskById) {
    const HouseTaskRow* task = FindDailyHouseTask(603);
    ASSERT_NE(task, nullptr);
    // The bytes are spelled out to be independent of both converters. The digit 1 stands in a
    // literal of its own, because a hex escape directly before it would take it in as a further
    // digit.
    EXPECT_EQ(task->text,
              "\xC7\xB0\xCD\xF9\xD4\xC2\xB9\xE2\xD6\xAE\xB3\xC7\xB5\xC8\xB4\xFD\xB7\xBF\xBC\xE4"
              "\xA3\xAC\xB2\xA2\xBB\xF1\xB5\xC3"
              "1"
              "\xB4\xCE\xC8\xCE\xD2\xE2\xC4\xA3\xCA\xBD\xD3\xCE\xCF\xB7\xCA\xA4\xC0\xFB");
    EXPECT_EQ(task->expReward, 100);
    EXPECT_EQ(task->gReward, 75);

    // Ids without a row, including ones whose hundreds or units fall outside the table.
    const int32_t missing[] = {0,   1,   3,   100, 499, 500,  507,  599,     600,
                               605, 700, 707, 800, 801, -501, -603, INT_MIN, INT_MAX};
    // With 6, 4 and 6 rows the ids 507, 605 and 707 are each one past the end. For -501 a plain
    // division gives -5 and a remainder of -1, so negative ids must not be mistaken for rows.
    for (const int32_t id : missing) {
        EXPECT_EQ(FindDailyHouseTask(id), nullptr) << id;
    }
}

TEST(HouseTaskTable, StarRewardTexts) {
    EXPECT_EQ(HouseTaskStarText(kHouseTaskStarMarivo), Gbk("玛利沃之星 x 1"));
    EXPECT_EQ(HouseTaskStarText(kHouseTaskStarVudu), "vudu x 1");
    EXPECT_EQ(HouseTaskStarText(2), "");
    EXPECT_EQ(HouseTaskStarText(kHouseTaskStarNone), "");
}

}  // namespace
