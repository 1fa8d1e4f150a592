// The puzzle-piece tables: task keys in groups of eight, piece keys from raw codes and the task
// text's rows.

#include "gamedata/activity/PieceTasks.h"

#include <gtest/gtest.h>

#include <string>

TEST(PieceTasks, LinesAreKeyedInGroupsOfEightAndReadBounded) {
    std::string text;
    for (int line = 1; line <= 17; ++line) {
        text += "task" + std::to_string(line) + " " + std::to_string(line * 10) + " 2\r\n";
        if (line == 3) {
            text += "\r\n";  // an empty line takes no key
        }
    }
    const TaskInfoTable table = ParseTaskInfo(text);
    ASSERT_EQ(table.size(), 17u);
    EXPECT_EQ(table.at(1).text, "task1");
    EXPECT_EQ(table.at(8).text, "task8");
    EXPECT_EQ(table.at(11).text, "task9");
    EXPECT_EQ(table.at(11).total, 90);
    EXPECT_EQ(table.at(11).reward, 2);
    EXPECT_EQ(table.at(18).text, "task16");
    EXPECT_EQ(table.at(21).text, "task17");
    EXPECT_EQ(table.count(9), 0u);

    // A token past 259 bytes is cut on a whole character, never run over.
    std::string wide;
    for (int i = 0; i < 200; ++i) {
        wide += "\xC8\xCE";  // one GBK character
    }
    const TaskInfoTable cut = ParseTaskInfo("a" + wide + " 5 1\n");
    ASSERT_EQ(cut.count(1), 1u);
    EXPECT_LE(cut.at(1).text.size(), 259u);
    EXPECT_EQ(cut.at(1).text.size() % 2, 1u) << "no half character at the end";
}

TEST(PieceTasks, RawCodesDropTheirTensDigit) {
    EXPECT_EQ(PieceKeyOfRaw(100012), 100002u);
    EXPECT_EQ(PieceNumberOfRaw(100012), 2u);
    EXPECT_EQ(PuzzleIdOfRaw(100012), 1000u);
    EXPECT_EQ(PieceKey(7000, 7), 700007u);
    EXPECT_EQ(ElementKindOfCode(101162), 0);
    EXPECT_EQ(ElementKindOfCode(101186), 23);
    EXPECT_EQ(ElementKindOfCode(101128), -1);
}

TEST(PieceTasks, RowsTakeSixteenBytesOrFifteenBeforeASplitCharacter) {
    const auto rows = SplitTaskRows(std::string(40, 'a'));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size(), 16u);
    EXPECT_EQ(rows[1].size(), 16u);
    EXPECT_EQ(rows[2].size(), 8u);

    // Fifteen single bytes, then a two-byte character on the 16th: it moves down whole.
    const std::string split = std::string(15, 'b') + "\xC8\xCE" + std::string(10, 'c');
    const auto        cut   = SplitTaskRows(split);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0], std::string(15, 'b'));
    EXPECT_EQ(cut[1], "\xC8\xCE" + std::string(10, 'c'));

    // Rows of fifteen can need one more row than length / 16 + 1: no text is lost.
    std::string wide;
    for (int i = 0; i < 3; ++i) {
        wide += std::string(15, 'd') + "\xC8\xCE";
    }
    std::string joined;
    for (const std::string& row : SplitTaskRows(wide)) {
        joined += row;
    }
    EXPECT_EQ(joined, wide);
    EXPECT_EQ(SplitTaskRows("").size(), 1u);
}
