#include "platform/Gbk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// "中文" in GBK: D6 D0 CE C4. "\x95\x5C" is a GBK character whose trail byte is a backslash,
// and "\x81\x61" one whose trail byte is a lower-case 'a'.
const std::string kZhongWen = "\xD6\xD0\xCE\xC4";

TEST(Gbk, LiteralIsConvertedOnceAndCached) {
    const std::string& first = Gbk("中文");
    EXPECT_EQ(first, kZhongWen);
    EXPECT_EQ(&first, &Gbk("中文"));
    EXPECT_EQ(Gbk("购买成功"), *Utf8ToGbk("购买成功"));
}

TEST(Gbk, RoundTripAndBadInput) {
    const std::string utf8 = "登录 Login 服务器 #1";
    const auto        gbk  = Utf8ToGbk(utf8);
    ASSERT_TRUE(gbk.has_value());
    EXPECT_EQ(GbkToUtf8(*gbk), utf8);

    EXPECT_FALSE(Utf8ToGbk("\xF0\x9F\x98\x80").has_value());  // an emoji has no GBK form
    EXPECT_FALSE(Utf8ToGbk("\xC3").has_value());              // cut UTF-8
    // A lone lead byte at the end and an invalid pair become replacement characters, and the
    // trail byte of a bad pair is not read as ASCII.
    EXPECT_EQ(GbkToUtf8("a\xD6"), "a\xEF\xBF\xBD");
    EXPECT_EQ(GbkToUtf8("\xFF\x41z"),
              "\xEF\xBF\xBD"
              "z");
}

// The converters are kept per thread: a failed conversion must not leave its state behind for
// the next one, and threads converting at once must not share one.
TEST(Gbk, KeptConvertersStartCleanOnEveryCallAndThread) {
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80"), std::nullopt) << "no GBK form for an emoji";
        EXPECT_EQ(Utf8ToGbk("\xE4\xB8"), std::nullopt) << "a character cut short";
        EXPECT_EQ(Utf8ToGbk("中文"), kZhongWen);
        EXPECT_EQ(GbkToUtf8("\xD6"), "\xEF\xBF\xBD") << "a lead byte at the end";
        EXPECT_EQ(GbkToUtf8(kZhongWen), "中文");
    }
    std::vector<std::thread> threads;
    std::atomic<int>         wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 2000; ++i) {
                if (GbkToUtf8(kZhongWen + "x") != "中文x" ||
                    Utf8ToGbk("文中") != "\xCE\xC4\xD6\xD0") {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Gbk, CuttingNeverSplitsACharacter) {
    const std::string text = "ab" + kZhongWen + "c";  // a b 中 文 c: bytes 2,2,2,1 after "ab"
    struct Case {
        size_t max;
        size_t cut;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 6}, {7, 7}, {99, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(GbkCutPos(text, c.max), c.cut) << "max " << c.max;
        EXPECT_EQ(GbkTruncate(text, c.max).size(), c.cut);
    }
    // A lead byte at the very end is not a whole character.
    EXPECT_EQ(GbkCutPos("ab\xD6", 3), 2u);
}

TEST(Gbk, SteppingByCharacters) {
    const std::string text =
        "a\x95\x5C"
        "b";
    EXPECT_EQ(GbkCharCount(text), 3u);
    EXPECT_EQ(GbkNextPos(text, 0), 1u);
    EXPECT_EQ(GbkNextPos(text, 1), 3u);
    EXPECT_EQ(GbkNextPos(text, 3), 4u);
    EXPECT_EQ(GbkNextPos(text, 4), 4u);
    EXPECT_EQ(GbkPrevPos(text, 4), 3u);
    EXPECT_EQ(GbkPrevPos(text, 3), 1u);
    EXPECT_EQ(GbkPrevPos(text, 1), 0u);
    EXPECT_EQ(GbkPrevPos(text, 0), 0u);
}

TEST(Gbk, CaseFoldingLeavesDoubleByteCharactersAlone) {
    const std::string mixed = "Ab\x81\x61z\x95\x5C";
    EXPECT_EQ(GbkToUpper(mixed), "AB\x81\x61Z\x95\x5C");
    EXPECT_EQ(GbkToLower(mixed), "ab\x81\x61z\x95\x5C");
    EXPECT_EQ(GbkToLower("AVATAR\\FEMALE.HRC"), "avatar\\female.hrc");
}

}  // namespace
