/*
 * Loads small hand-made tables into CPlayerInfoMgr and CProifoTable and checks the answers their
 * lookups give afterwards. The CPlayerInfoMgr tests pass text lines to a Parse method, then ask by
 * code, row or key; the reward lookups also depend on the local player's gender and on m_rainbow,
 * so those are set between the load and the question. The CProifoTable tests pass two byte
 * strings, an index and a block of fixed-size records, built by Index and Record. Several tests
 * load the same object twice, because what a second load replaces, keeps or refuses differs from
 * table to table.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "GbkBytes.h"
#include "gamedata/item/ProifoTable.h"
#include "gamedata/player/PlayerInfoMgr.h"

namespace {

TEST(PlayerTables, HonourInfo) {
    CPlayerInfoMgr mgr;
    mgr.AddHonourSeriesLink(100200, 1);  // an earlier link is kept
    mgr.ParseHonourInfo(
        "100200 500 Title Text\n"
        "100105 600 Quiet Hidden\n"
        "100201 500 Second Other\n"
        "100202 700\n"
        "100160 710 Late Hidden\n"
        "100128 720 Kept Shown\n"
        "100203 0 Alone Linked\n");
    std::string title, text;
    ASSERT_TRUE(mgr.GetHonourText(100200, title, text));
    EXPECT_EQ(title, "Title");
    EXPECT_EQ(text, "Text");
    ASSERT_TRUE(mgr.GetHonourText(500, title, text));
    EXPECT_EQ(title, "Title");  // the series keeps its first pair
    ASSERT_TRUE(mgr.GetHonourText(100105, title, text));
    EXPECT_EQ(title, "Quiet");
    EXPECT_EQ(text, "");
    ASSERT_TRUE(mgr.GetHonourText(100202, title, text));
    EXPECT_EQ(title, "");  // a short line keeps empty texts
    // The profile's reading hides 100101..100111 only.
    ASSERT_TRUE(mgr.GetHonourText(100160, title, text));
    EXPECT_EQ(title, "Late");
    EXPECT_EQ(text, "Hidden");
    ASSERT_TRUE(mgr.GetHonourText(100128, title, text));
    EXPECT_EQ(text, "Shown");
    // A linked code of 0 links nothing: no series 0 for every player's badges.
    ASSERT_TRUE(mgr.GetHonourText(100203, title, text));
    EXPECT_FALSE(mgr.GetHonourText(0, title, text));
    EXPECT_EQ(mgr.GetSeriesOfHonour().count(100203), 0u);
    // The line for 100200 names series 500, but the link added before the load wins, so the answer
    // is still 1.
    EXPECT_EQ(mgr.GetSeriesOfHonour().at(100200), 1);
    EXPECT_EQ(mgr.GetSeriesOfHonour().at(100201), 500);
    // Seven lines give six entries, in line order: 500 is listed twice, and the line whose series
    // is 0 adds none.
    EXPECT_EQ(mgr.GetHonourSeries(), (std::vector<int32_t>{500, 600, 500, 700, 710, 720}));

    // Loading again starts the texts and series afresh; the links stay.
    mgr.ParseHonourInfo("100130 800 A B\n");
    EXPECT_FALSE(mgr.GetHonourText(100200, title, text));
    EXPECT_EQ(mgr.GetHonourSeries(), std::vector<int32_t>{800});
    EXPECT_EQ(mgr.GetSeriesOfHonour().count(100201), 1u);
}

// Each reading keeps the titles and empties the descriptions of its own runs of honours.
TEST(PlayerTables, EachHonourReadingBlanksItsOwnDescriptions) {
    struct Case {
        int32_t code;
        bool    profileBlank;
        bool    pageBlank;
    };
    // The codes sit on the edges of the blanked runs. Profile blanks 100101 to 100111; HonourPage
    // blanks 100101 to 100127 and again 100157 to 100162. Moving an edge by one in either reading
    // fails a row here.
    const Case cases[] = {{100100, false, false}, {100101, true, true},  {100111, true, true},
                          {100112, false, true},  {100127, false, true}, {100128, false, false},
                          {100156, false, false}, {100157, false, true}, {100162, false, true},
                          {100163, false, false}};
    for (const HonourBlanking blanking : {HonourBlanking::Profile, HonourBlanking::HonourPage}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.code << (blanking == HonourBlanking::Profile ? " profile" : " page"));
            CPlayerInfoMgr mgr;
            // HonourInfo leaves out the second argument and gets the Profile reading.
            mgr.ParseHonourInfo(std::to_string(c.code) + " 500 Name Words\n", blanking);
            std::string title, text;
            ASSERT_TRUE(mgr.GetHonourText(c.code, title, text));
            EXPECT_EQ(title, "Name");
            const bool blank = blanking == HonourBlanking::Profile ? c.profileBlank : c.pageBlank;
            EXPECT_EQ(text, blank ? "" : "Words");
        }
    }
}

TEST(PlayerTables, AHonourLineFilesItsPairUnderBothNumbersAndCutsLongWordsOnAWholeCharacter) {
    CPlayerInfoMgr mgr;
    // Tabs and double spaces separate words just as single spaces do. The title and the
    // description are one word each, so "dancing" is dropped.
    mgr.ParseHonourInfo("101\t2002\tDancer  Keeps dancing\n");
    std::string title, text;
    for (const int32_t code : {101, 2002}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(mgr.GetHonourText(code, title, text));
        EXPECT_EQ(title, "Dancer");
        EXPECT_EQ(text, "Keeps");
    }
    EXPECT_EQ(mgr.GetSeriesOfHonour().at(101), 2002);

    // A line is read 259 bytes at a time, cut on a whole two-byte character: the words past
    // that are cut with it, and the rest of the line, which names no numbers, files nothing.
    const auto chars = [](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += IconvGbk("中");
        }
        return out;
    };
    // The numbers, the "a" and their spaces take 10 bytes, the 120 characters 240 and the next
    // space 1. That leaves 8 of the 259 bytes, which is the four characters expected as the
    // description.
    mgr.ParseHonourInfo("102 2003 a" + chars(120) + " " + chars(150) + "\n103 2004 T X\n");
    ASSERT_TRUE(mgr.GetHonourText(102, title, text));
    EXPECT_EQ(title, "a" + chars(120));
    EXPECT_EQ(text, chars(4));
    EXPECT_FALSE(mgr.GetHonourText(0, title, text));
    // 2004 shows that the line after the overlong one is still read from its start.
    EXPECT_EQ(mgr.GetHonourSeries(), (std::vector<int32_t>{2003, 2004}));
}

TEST(PlayerTables, RainbowMissionsCountNonEmptyLines) {
    CPlayerInfoMgr    mgr;
    // 258 letters and one two-byte character make 260 bytes, one more than a piece can hold.
    const std::string longText = std::string(258, 'a') + IconvGbk("中");
    // The empty line takes no row number, so "third" is row 1 and not row 2. A row keeps its first
    // word, without the carriage return.
    mgr.ParseRainbowMissions("first words\r\n\r\nthird\n" + longText + "\n");
    std::string text;
    mgr.GetRainbowMissionText(0, text);
    EXPECT_EQ(text, "first");
    mgr.GetRainbowMissionText(1, text);
    EXPECT_EQ(text, "third");
    mgr.GetRainbowMissionText(2, text);
    EXPECT_EQ(text, std::string(258, 'a'));  // cut before the character that would not fit
    mgr.GetRainbowMissionText(3, text);
    EXPECT_EQ(text, IconvGbk("中"));  // the line reader hands the rest on as the next piece
    // A row past the end empties the string, which still held the character from row 3.
    mgr.GetRainbowMissionText(4, text);
    EXPECT_EQ(text, "");
}

TEST(PlayerTables, RewardTexts) {
    CPlayerInfoMgr mgr;
    // The first two numbers are the G and M amounts; an amount of 0 is left out of the text. The
    // third number lets gender 1 have the first word, the fourth lets gender 0 have the second:
    // row 1 has 0 and 2 there, so gender 0 gets "Y" and gender 1 nothing.
    mgr.ParseHortationSingle(
        "100 50 1 0 A B\n"
        "0 0 0 2 X Y\n");
    // The item words stand the other way round from the single table: gender 0 gets the first,
    // gender 1 the second.
    mgr.ParseHortationColor(
        "100 0 0 0 5 10 11 20 21 30 F M\n"
        "100 50 1 1 0 0 0 0 0 0 F M\n");
    const std::string g = IconvGbk("G币");
    const std::string m = IconvGbk("M币");

    struct Case {
        uint8_t     gender;
        bool        color;
        uint8_t     row;
        std::string text;
    };
    const Case cases[] = {
        {1, false, 0, "100" + g + "+50" + m + "+A"},
        {0, false, 0, "100" + g + "+50" + m},
        {0, false, 1, "Y"},
        {1, false, 1, ""},
        {0, true, 0, "100" + g + "+"},
        {1, true, 1, "100" + g + "+50" + m + "+M"},
        {0, true, 1, "100" + g + "+50" + m + "+F"},
        {0, true, 9, ""},
    };
    CPlayerInfo local;
    SetText(local.nickname, "me");
    // The loop sets the gender through GetLocalPlayer, so the manager needs a local player before
    // it starts.
    mgr.AddPlayer(local, true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.gender) << c.color << int(c.row));
        mgr.GetLocalPlayer()->gender = c.gender;
        EXPECT_EQ(c.color ? mgr.GetColorRewardText(c.row) : mgr.GetSingleRewardText(c.row), c.text);
    }

    struct ModeCase {
        int32_t mode;
        int32_t value;
        int32_t extra;
    };
    // Row 0 of the colour table ends its numbers with 5, 10, 11, 20, 21, 30. The 5 is the bonus;
    // kinds 0, 1 and 2 add 10, 20 or 30 to m_rainbow.bonus, so kind 1 gives 1000 + 20 = 1020. The
    // extras 11 and 21 belong to kinds 1 and 2. Kind 3 has no columns, yet both calls still
    // succeed.
    const ModeCase modes[] = {{0, 1010, 0}, {1, 1020, 11}, {2, 1030, 21}, {3, -1, -1}};
    mgr.m_rainbow.bonus    = 1000;
    for (const ModeCase c : modes) {
        SCOPED_TRACE(c.mode);
        mgr.m_rainbow.kind = c.mode;
        int32_t bonus = -1, value = -1, extra = -1;
        EXPECT_TRUE(mgr.GetColorRewardValues(bonus, value));
        EXPECT_TRUE(mgr.GetColorRewardExtra(extra));
        EXPECT_EQ(bonus, 5);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(extra, c.extra);
    }
    // The table has rows 0 and 1, so colour 7 finds no row and the call fails.
    mgr.m_rainbow.colour = 7;
    int32_t bonus = 0, value = 0;
    EXPECT_FALSE(mgr.GetColorRewardValues(bonus, value));
}

TEST(PlayerTables, RewardRowsKeyByLineAsAByte) {
    CPlayerInfoMgr mgr;
    std::string    table;
    for (int line = 0; line < 257; ++line) {
        table += std::to_string(line + 1) + " 0 0 0 a b\n";
    }
    mgr.ParseHortationSingle(table);
    EXPECT_EQ(mgr.GetHortationSingle().size(), 256u);
    EXPECT_EQ(mgr.GetHortationSingle().at(0).gMoney, 1);  // line 256 did not replace it
    // Rows survive a second load, unlike the honour texts: 999 does not replace the 1 in row 0.
    mgr.ParseHortationSingle("999 0 0 0 a b\n");
    EXPECT_EQ(mgr.GetHortationSingle().at(0).gMoney, 1);

    // The word is 50 bytes long and loses its whole last character, not half of it. The word after
    // it must still land in its own column.
    const std::string item = std::string(48, 'x') + IconvGbk("中");
    mgr.ParseHortationColor("1 1 1 1 1 1 1 1 1 1 " + item + " ok\n");
    EXPECT_EQ(mgr.GetHortationColor().at(0).femaleItem, std::string(48, 'x'));
    EXPECT_EQ(mgr.GetHortationColor().at(0).maleItem, "ok");
}

TEST(PlayerTables, EffectKeys) {
    CPlayerInfoMgr mgr;
    // One key comes out of four lines: 0 is not kept, the second 7 is a duplicate, and the last
    // line has no number.
    mgr.Parse3dEft("0 a b c d e f\n7 a b c d e f\n7 x\nnot a key\n");
    EXPECT_EQ(mgr.GetEffectKeys().size(), 1u);
    EXPECT_EQ(mgr.GetEffectKeys().count(7), 1u);
    mgr.Parse3dEft("9 a\n");
    EXPECT_EQ(mgr.GetEffectKeys().size(), 1u);
    EXPECT_EQ(mgr.GetEffectKeysB().size(), 2u);
}

// Packs the values as four raw bytes each, in the machine's own byte order. The first value is the
// record count and the codes follow, one per record.
std::string Index(std::initializer_list<int32_t> values) {
    std::string bytes;
    for (const int32_t v : values) {
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    }
    return bytes;
}

// Pads the text with zeros to one full record, and cuts a longer text to that size.
std::string Record(const std::string& text) {
    std::string record(CProifoTable::RECORD_BYTES, '\0');
    std::memcpy(record.data(), text.data(), std::min(text.size(), record.size()));
    return record;
}

TEST(ProifoTable, ReadsTextsByCode) {
    CProifoTable table;
    // Constructing a table is enough to make it the global one.
    EXPECT_EQ(g_pProifoTable, &table);
    EXPECT_TRUE(table.Parse(Index({0}), ""));
    EXPECT_EQ(table.Count(), 0);

    // The third record fills all 128 bytes; its last byte starts a character and is dropped.
    const std::string full = std::string(127, 'z') + "\xD6";
    ASSERT_TRUE(table.Parse(Index({3, 10, 20, 10}), Record("ten") + Record("twenty") + full));
    EXPECT_EQ(table.Count(), 2);
    std::string text;
    ASSERT_TRUE(table.Find(10, text));
    EXPECT_EQ(text, std::string(127, 'z'));  // the later record of a code replaces the first
    ASSERT_TRUE(table.Find(20, text));
    EXPECT_EQ(text, "twenty");
    EXPECT_FALSE(table.Find(30, text));

    char out[4];
    // Four bytes hold three letters and the closing zero. A shortened text still counts as found.
    EXPECT_TRUE(table.GetText(20, out, sizeof out));
    EXPECT_STREQ(out, "twe");
    EXPECT_FALSE(table.GetText(20, nullptr, 4));
    EXPECT_FALSE(table.GetText(30, out, sizeof out));

    ProifoMap copy{{1, "old"}};
    // The old entry has to go, or the size would be 3. A table with no records leaves the target
    // map as it was.
    table.CopyTo(copy);
    EXPECT_EQ(copy.size(), 2u);
    CProifoTable empty;
    empty.CopyTo(copy);
    EXPECT_EQ(copy.size(), 2u);
}

TEST(ProifoTable, CountsThatDoNotFitEitherFileAreRefused) {
    struct Case {
        const char* what;
        std::string index;
        std::string records;
    };
    // Each row breaks one size rule. The huge count matters because 0x7fffffff times 4 overflows
    // 32 bits, so a size check multiplied in that width could let it through.
    const Case cases[] = {
        {"no count", "ab", ""},
        {"negative count", Index({-1}), ""},
        {"index too short", Index({2, 10}), Record("a") + Record("b")},
        {"records too short", Index({2, 10, 11}), Record("a")},
        {"huge count", Index({0x7fffffff, 1}), Record("a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProifoTable table;
        // A good load comes first, so that a refused one can be seen to leave the earlier record
        // in place.
        ASSERT_TRUE(table.Parse(Index({1, 5}), Record("kept")));
        EXPECT_FALSE(table.Parse(c.index, c.records));
        EXPECT_EQ(table.Count(), 1);
    }
}

}  // namespace
