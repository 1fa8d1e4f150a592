#include "gamedata/chat/ExpressionTable.h"

#include <gtest/gtest.h>

#include <set>

#include "GbkBytes.h"
#include "platform/Gbk.h"

namespace {

TEST(ExpressionTable, SampleRows) {
    struct Case {
        size_t      row;
        const char* keyword;
        const char* small;
        const char* large;
    };
    const Case cases[] = {
        {0, "/开始", "S_Expression2.an", "L_Expression2.an"},
        {1, "/GO", "S_Expression3.an", "L_Expression3.an"},
        {5, "/?", "S_Expression15.an", "L_Expression15.an"},
        {6, "/!", "S_Expression21.an", "L_Expression21.an"},
        {16, "/打哈欠", "S_Expression1.an", "L_Expression1.an"},
        {19, "/破碎的心", "S_Expression24.an", "L_Expression24.an"},
        {30, "/再来一局", "S_Expression31.an", "L_Expression31.an"},
        {47, "/我吐", "S_Expression48.an", "L_Expression48.an"},
    };
    ASSERT_EQ(ExpressionTable().size(), kExpressionCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const ExpressionRow* row = ExpressionAt(c.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->keyword, Gbk(c.keyword));
        EXPECT_EQ(row->keyword, IconvGbk(c.keyword));
        EXPECT_EQ(row->smallPicture, c.small);
        EXPECT_EQ(row->largePicture, c.large);
        EXPECT_EQ(ExpressionKeyword(c.row), row->keyword);
    }
    EXPECT_EQ(ExpressionKeyword(0), "/\xBF\xAA\xCA\xBC");  // /开始
}

TEST(ExpressionTable, EveryRowIsAKeywordWithItsOwnPicture) {
    std::set<std::string> pictures;
    std::set<std::string> keywords;
    for (const ExpressionRow& row : ExpressionTable()) {
        ASSERT_FALSE(row.keyword.empty());
        EXPECT_EQ(row.keyword[0], '/');
        EXPECT_EQ(row.delay, 200);
        EXPECT_EQ(row.largePicture, "L" + row.smallPicture.substr(1));
        pictures.insert(row.smallPicture);
        keywords.insert(row.keyword);
    }
    // The picture numbers are a permutation of 1 to 48.
    EXPECT_EQ(pictures.size(), kExpressionCount);
    for (size_t n = 1; n <= kExpressionCount; ++n) {
        EXPECT_EQ(pictures.count("S_Expression" + std::to_string(n) + ".an"), 1u) << n;
    }
    EXPECT_EQ(keywords.size(), kExpressionCount);
}

TEST(ExpressionTable, PastTheEndIsEmpty) {
    EXPECT_EQ(ExpressionAt(kExpressionCount), nullptr);
    EXPECT_EQ(ExpressionKeyword(kExpressionCount), "");
    EXPECT_EQ(ExpressionKeyword(SIZE_MAX), "");
}

TEST(ExpressionTable, LowerCaseGoMatchesTheUpperCasedLine) {
    // The chat parser upper-cases the line before it searches the keywords.
    EXPECT_EQ(GbkToUpper("/go"), ExpressionKeyword(1));
}

}  // namespace
