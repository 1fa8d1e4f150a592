// The worm game's board over many seeds of the CRT-sequence generator: where worms may stand
// before and after the lanes are shuffled, and that a seed gives the same board again.

#include "dialog/minigame/WormBoard.h"

#include <gtest/gtest.h>

#include "platform/CrtRand.h"

namespace {

int32_t WormDraw() {
    return CrtRand();
}

int32_t WormsInColumn(const WormBoard& board, int32_t column) {
    int32_t count = 0;
    for (int32_t lane = 0; lane < WORM_LANES; ++lane) {
        count += board.HasWorm(lane, column) ? 1 : 0;
    }
    return count;
}

TEST(WormBoard, EveryDifficultyKeepsTheFirstColumnsClearAndOneWormAColumn) {
    for (int32_t difficulty = 1; difficulty <= 3; ++difficulty) {
        const WormDifficulty row = WormDifficultyRow(difficulty);
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            SCOPED_TRACE(testing::Message() << "difficulty " << difficulty << ", seed " << seed);
            CrtSrand(seed);
            WormBoard board = PlaceWorms(WormDraw, row, 40);
            ASSERT_EQ(board.length, row.length);
            ASSERT_EQ(board.cells.size(), static_cast<size_t>(WORM_LANES * row.length));
            int32_t last = 0;
            for (int32_t column = 0; column < board.length; ++column) {
                ASSERT_LE(WormsInColumn(board, column), 1) << column;
                if (WormsInColumn(board, column) != 0) {
                    last = column;
                }
                for (int32_t right = 3; right < WORM_LANES; ++right) {
                    if (!board.HasWorm(right, column) || column + 1 >= board.length) {
                        continue;
                    }
                    for (int32_t left = 0; left < 3; ++left) {
                        ASSERT_FALSE(board.HasWorm(left, column + 1))
                            << "a right worm one column before a left one at " << column;
                    }
                }
            }
            EXPECT_EQ(board.maxColumn, last);
            EXPECT_EQ(board.progressTotal, 41 * last);
            ShuffleWormLanes(board, WormDraw);
            for (int32_t column = 0; column < board.length; ++column) {
                ASSERT_LE(WormsInColumn(board, column), 1) << column;
                if (column < WORM_FIRST_COLUMN) {
                    ASSERT_EQ(WormsInColumn(board, column), 0) << column;
                }
            }
        }
    }
}

TEST(WormBoard, ASeedGivesTheSameBoardAndAnUnknownDifficultyAnEmptyOne) {
    CrtSrand(77);
    const WormBoard first = BuildWormBoard(WormDraw, WormDifficultyRow(2), 40);
    CrtSrand(77);
    const WormBoard again = BuildWormBoard(WormDraw, WormDifficultyRow(2), 40);
    EXPECT_EQ(first.cells, again.cells);
    EXPECT_GT(first.maxColumn, WORM_FIRST_COLUMN);

    const WormBoard none = BuildWormBoard(WormDraw, WormDifficultyRow(7), 40);
    EXPECT_EQ(none.length, 0);
    EXPECT_TRUE(none.cells.empty());
    EXPECT_EQ(none.progressTotal, 0) << "the progress bar must not divide by this";
    EXPECT_EQ(WormDifficultyRow(7).speed, 0.0f);
    EXPECT_EQ(WormDifficultyRow(3).length, 150);
}

}  // namespace
