#include "gamedata/DialogTexts.h"

#include <gtest/gtest.h>

#include <climits>

#include "GbkBytes.h"
#include "platform/Gbk.h"

namespace {

// One row per list: its size, first and last texts, and the lookup by row.
TEST(DialogTexts, ListsByRow) {
    struct List {
        const char*                  name;
        std::span<const std::string> rows;
        size_t                       count;
        const char*                  first;
        const char*                  last;
        const std::string& (*lookup)(int);
    };
    const List lists[] = {
        {"item kinds", ItemKindNames(), 38, "喇叭", "背景卡", ItemKindName},
        {"medals", MedalNames(), 16, "白羊座", nullptr, MedalName},
        {"places", ActivityHubPlaceNames(), 8, "玩家列表", "培育种植", ActivityHubPlaceName},
        {"unlock hints", StarAgencyUnlockHints(), 10, "经济公司0级即可开启", "经济公司40级即可开启",
         StarAgencyUnlockHint},
        {"angel steps", AngelBadgeStepNames(), 11, "见习天使", "光天使", AngelBadgeStepName},
        {"difficulties", DifficultyNames(), 3, "EASY", "HARD", DifficultyName},
    };
    for (const List& l : lists) {
        SCOPED_TRACE(l.name);
        ASSERT_EQ(l.rows.size(), l.count);
        EXPECT_EQ(l.rows.front(), Gbk(l.first));
        EXPECT_EQ(l.rows.front(), IconvGbk(l.first));
        if (l.last != nullptr) {
            EXPECT_EQ(l.rows.back(), Gbk(l.last));
        }
        EXPECT_EQ(&l.lookup(0), &l.rows.front());
        EXPECT_EQ(&l.lookup(static_cast<int>(l.count) - 1), &l.rows.back());
        EXPECT_EQ(l.lookup(static_cast<int>(l.count)), "");
        EXPECT_EQ(l.lookup(-1), "");
        EXPECT_EQ(l.lookup(INT_MAX), "");
        for (const std::string& text : l.rows) {
            EXPECT_FALSE(text.empty());
        }
    }
}

TEST(DialogTexts, SampleRows) {
    EXPECT_EQ(ItemKindName(1), Gbk("雷达"));
    EXPECT_EQ(ItemKindName(24), Gbk("同居房间改名卡"));
    EXPECT_EQ(ItemKindName(37), "\xB1\xB3\xBE\xB0\xBF\xA8");  // 背景卡
    EXPECT_EQ(MedalName(11), Gbk("双鱼座"));
    EXPECT_EQ(ActivityHubPlaceName(5), Gbk("玛利沃社区"));
    EXPECT_EQ(DifficultyName(1), "NORMAL");
    EXPECT_EQ(DifficultyName(255), "");
}

TEST(DialogTexts, SharedRowsOfTheStarAgencyAndAngelSteps) {
    // Slots 0 and 1 both open at level 0; steps 0 and 1 share a name.
    EXPECT_EQ(StarAgencyUnlockHint(0), StarAgencyUnlockHint(1));
    EXPECT_EQ(StarAgencyUnlockHint(2), Gbk("经济公司5级即可开启"));
    EXPECT_EQ(AngelBadgeStepName(0), AngelBadgeStepName(1));
    EXPECT_EQ(AngelBadgeStepName(1), "\xBC\xFB\xCF\xB0\xCC\xEC\xCA\xB9");  // 见习天使
    EXPECT_EQ(AngelBadgeStepName(2), Gbk("天使"));
}

TEST(DialogTexts, GradeExchangeRows) {
    const auto rows = GradeExchangeRows();
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0].grade, Gbk("天使"));
    EXPECT_EQ(rows[0].value, "700");
    EXPECT_EQ(rows[0].firstFactor, "X200");
    EXPECT_EQ(rows[0].secondFactor, "X200");
    EXPECT_EQ(rows[0].requiredGrade, "");
    EXPECT_EQ(rows[12].grade, Gbk("超金钻"));
    EXPECT_EQ(rows[12].value, "650");
    EXPECT_EQ(rows[12].firstFactor, "X100");
    EXPECT_EQ(rows[12].secondFactor, "X30");
    EXPECT_EQ(rows[12].requiredGrade, Gbk("双金钻"));
    EXPECT_EQ(rows[7].secondFactor, "X10");
    // Every row lasts 30 days and requires nothing or the grade of the row before it.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].term, Gbk("30天"));
        if (!rows[i].requiredGrade.empty()) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(rows[i].requiredGrade, rows[i - 1].grade);
        }
    }
    EXPECT_EQ(GradeExchangeRowAt(2)->requiredGrade, Gbk("绿钻"));
    EXPECT_EQ(GradeExchangeRowAt(13), nullptr);
    EXPECT_EQ(GradeExchangeRowAt(-1), nullptr);
}

TEST(DialogTexts, StarAgencyAttributeHints) {
    struct Case {
        const char* prefix;
        const char* hint;
    };
    const Case cases[] = {
        {"GeYi_", "影响唱片的成本与销售价格"},
        {"YanJi_", "影响电影的成本与销售价格"},
        {"WuDao_", "影响杂志的成本与销售价格"},
        {"ChengZhang_", "每次升级艺人所增加的属性总和"},
    };
    const auto hints = StarAgencyAttributeHints();
    ASSERT_EQ(hints.size(), std::size(cases));
    for (size_t i = 0; i < hints.size(); ++i) {
        EXPECT_EQ(hints[i].controlPrefix, cases[i].prefix);
        EXPECT_EQ(hints[i].hint, Gbk(cases[i].hint));
    }
}

}  // namespace
