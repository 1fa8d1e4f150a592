/*
 * Checks the tables of player titles and the one-number code that selects a title. Each kind has
 * two parallel lists, titles and the conditions for earning them, and row 0 of both is the entry
 * for showing nothing. A title value is decoded to a kind and a row, and the row then picks the
 * text; values without a title give an empty text. The expected strings are converted to GBK
 * before comparing, and a few are spelled out as bytes so that the result does not rest on the
 * converters alone.
 */
#include "gamedata/player/TitleTables.h"

#include <gtest/gtest.h>

#include "GbkBytes.h"
#include "platform/Gbk.h"

namespace {

// The row count includes row 0, so a kind with 12 rows has its last title at row 11.
struct KindCase {
    TitleKind   kind;
    size_t      rows;
    const char* lastTitle;
    const char* lastCondition;
};

const KindCase kKinds[] = {
    {TitleKind::Level, 12, "真*鬼舞圣人", "人物等级达到180级"},
    {TitleKind::Pet, 7, "宠爱一生", "伙伴等级达到50级"},
    {TitleKind::Angel, 14, "天神宙斯", "拥有MVP12颗钻石"},
    {TitleKind::Love, 14, "情圣", "拥有魅力值12颗爱心"},
    {TitleKind::Dancer, 12, "国际巨星", "段位达到90级"},
    {TitleKind::Fame, 15, "玛利沃国王", "知名度达到80级"},
    {TitleKind::NewYear, 4, "财神降临", "赠送3000个红包即可开启"},
    {TitleKind::Valentine, 4, "MVP情人", "获得1314个巧克力/玫瑰即可开启"},
};

TEST(TitleTables, EveryKindHasItsRowsAndAParallelConditionList) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.lastTitle);
        const auto titles     = TitleTexts(c.kind);
        const auto conditions = TitleConditions(c.kind);
        ASSERT_EQ(titles.size(), c.rows);
        ASSERT_EQ(conditions.size(), c.rows);
        EXPECT_EQ(titles[0], Gbk("不显示"));
        EXPECT_EQ(conditions[0], Gbk("无"));
        EXPECT_EQ(titles.back(), Gbk(c.lastTitle));
        EXPECT_EQ(conditions.back(), Gbk(c.lastCondition));
        // The same text through the second converter, so that the expected value does not depend
        // on Gbk alone.
        EXPECT_EQ(titles.back(), IconvGbk(c.lastTitle));
        EXPECT_EQ(TitleText(c.kind, c.rows - 1), titles.back());
        // The first row past the end and the largest possible index both give an empty text and no
        // read outside the table.
        EXPECT_EQ(TitleText(c.kind, c.rows), "");
        EXPECT_EQ(TitleCondition(c.kind, c.rows), "");
        EXPECT_EQ(TitleText(c.kind, SIZE_MAX), "");
        // An empty text is the answer for a missing row, so no real row may be blank.
        for (size_t row = 0; row < c.rows; ++row) {
            EXPECT_FALSE(titles[row].empty());
            EXPECT_FALSE(conditions[row].empty());
        }
    }
}

TEST(TitleTables, SampleRowsAndTheirConditions) {
    struct Row {
        TitleKind   kind;
        size_t      row;
        const char* title;
        const char* condition;
    };
    const Row rows[] = {
        {TitleKind::Level, 1, "新新人类", "默认"},
        {TitleKind::Level, 4, "出人头地", "人物等级达到40级"},
        {TitleKind::Pet, 4, "宠物知音", "伙伴等级达到30级"},
        {TitleKind::Angel, 2, "精灵使者", "拥有MVP1颗钻石"},
        {TitleKind::Love, 10, "月亮代表我的心", "拥有魅力值9颗爱心"},
        {TitleKind::Dancer, 7, "公开赛冠军", "段位达到50级"},
        {TitleKind::Fame, 11, "非诚勿扰", "知名度达到50级"},
        {TitleKind::Fame, 12, "天皇巨星", "知名度达到60级"},
        {TitleKind::NewYear, 1, "牛年吉祥", "赠送200个红包即可开启"},
        {TitleKind::Valentine, 1, "人见人爱 ", "获得99个巧克力/玫瑰即可开启"},
    };
    // Title and condition are looked up by the same row, so a line missing from one list would
    // shift the later pairs and show up here.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        EXPECT_EQ(TitleText(r.kind, r.row), Gbk(r.title));
        EXPECT_EQ(TitleCondition(r.kind, r.row), Gbk(r.condition));
        EXPECT_EQ(TitleCondition(r.kind, r.row), IconvGbk(r.condition));
    }
}

TEST(TitleTables, BytesAreGbk) {
    EXPECT_EQ(TitleText(TitleKind::Level, 0), "\xB2\xBB\xCF\xD4\xCA\xBE");  // 不显示
    EXPECT_EQ(TitleText(TitleKind::Level, 1), "\xD0\xC2\xD0\xC2\xC8\xCB\xC0\xE0");
    // Each Chinese character takes two bytes and the asterisk one. The asterisk also ends the hex
    // escape before it, as it is not a hex digit.
    EXPECT_EQ(TitleText(TitleKind::Level, 11), "\xD5\xE6*\xB9\xED\xCE\xE8\xCA\xA5\xC8\xCB");
    // The valentine title keeps its trailing space.
    EXPECT_EQ(TitleText(TitleKind::Valentine, 1), "\xC8\xCB\xBC\xFB\xC8\xCB\xB0\xAE ");
}

TEST(TitleTables, TitleValuesDecodeToTheirKindAndRow) {
    struct Case {
        int         value;
        const char* text;  // empty: no title
    };
    // Each kind starts at a multiple of 20, and the distance from that start is the row. Value 53
    // is Angel, 53 - 40 = row 13; 143 is NewYear, 143 - 140 = row 3. A start value itself would be
    // row 0, which shows nothing, so 20 or 160 has no title.
    const Case cases[] = {
        {1, "新新人类"},
        {11, "真*鬼舞圣人"},
        {21, "宠物主人"},
        {26, "宠爱一生"},
        {41, "小神降生"},
        {53, "天神宙斯"},
        {61, "寻找知己"},
        {73, "情圣"},
        {101, "入门舞者"},
        {111, "国际巨星"},
        {121, "默默无闻"},
        {134, "玛利沃国王"},
        {143, "财神降临"},
        {161, "人见人爱 "},
        {163, "MVP情人"},
        // Values that show nothing.
        {0, ""},
        {20, ""},
        {40, ""},
        {60, ""},
        {80, ""},
        {90, ""},
        {100, ""},
        {120, ""},
        {140, ""},
        {160, ""},
        // Inside a kind's range but past its last row.
        {12, ""},
        {19, ""},
        {27, ""},
        {39, ""},
        {54, ""},
        {74, ""},
        {112, ""},
        {135, ""},
        {144, ""},
        {159, ""},
        {164, ""},
        {179, ""},
        // Honour titles and values no byte can hold.
        {180, ""},
        {255, ""},
        {-1, ""},
        {256, ""},
        {100000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // An empty expected text also means that decoding must yield no value, so one column
        // drives both checks.
        const std::string expected = c.text[0] != '\0' ? Gbk(c.text) : std::string();
        EXPECT_EQ(TitleTextOfValue(c.value), expected);
        EXPECT_EQ(DecodeTitleValue(c.value).has_value(), c.text[0] != '\0');
    }

    // 134 - 120 = 14, the last of the 15 Fame rows.
    const auto ref = DecodeTitleValue(134);
    ASSERT_TRUE(ref.has_value());
    EXPECT_EQ(ref->kind, TitleKind::Fame);
    EXPECT_EQ(ref->row, 14u);

    // Honour titles begin at 180. They are recognised by this test alone; the decoder gives no
    // kind or row for them.
    EXPECT_FALSE(IsHonourTitleValue(179));
    EXPECT_TRUE(IsHonourTitleValue(180));
    EXPECT_TRUE(IsHonourTitleValue(255));
}

TEST(TitleTables, EveryByteDecodesInsideItsTable) {
    // Goes through all 256 byte values, so a range wider than its table would be found even where
    // no sample value lies. A decoded row is at least 1, because row 0 is never returned as a
    // title.
    for (int value = 0; value < 256; ++value) {
        const auto ref = DecodeTitleValue(value);
        if (ref) {
            ASSERT_LT(ref->row, TitleTexts(ref->kind).size()) << value;
            EXPECT_GE(ref->row, 1u) << value;
            EXPECT_EQ(TitleTextOfValue(value), TitleText(ref->kind, ref->row));
        } else {
            EXPECT_EQ(TitleTextOfValue(value), "") << value;
        }
    }
}

}  // namespace
