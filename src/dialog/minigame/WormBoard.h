#pragma once

// The worm game's board: which of the six lanes holds a worm at which column. Worms are placed
// lane by lane from column 6 with random spacing, never two in one column and never a right
// worm one column before a left one; then each left/right lane pair swaps or thins its cells at
// random. The draws come from the caller (the CRT-sequence generator, 0..32767), so a seed
// gives the same board every time.

#include <cstdint>
#include <functional>
#include <vector>

constexpr int32_t WORM_LANES        = 6;
constexpr int32_t WORM_FIRST_COLUMN = 6;

// A row of the difficulty table: the lane speed, the spacing test (A, B), the step between
// tested columns (C) and the board's length in columns.
struct WormDifficulty {
    float   speed;
    int32_t a, b, c;
    int32_t length;
};

// 1 easy, 2 normal, 3 hard; any other value gives speed 0 and length 0.
WormDifficulty WormDifficultyRow(int32_t difficulty);

struct WormBoard {
    std::vector<uint8_t> cells;  // lane-major: cell = lane * length + column; 1 a worm
    int32_t              length        = 0;
    int32_t              maxColumn     = 0;
    int32_t              progressTotal = 0;  // (column spacing + 1) * max column

    bool HasWorm(int32_t lane, int32_t column) const {
        return cells[static_cast<size_t>(lane * length + column)] != 0;
    }
};

// The placement alone, before the lane pairs are shuffled.
WormBoard PlaceWorms(const std::function<int32_t()>& draw, const WormDifficulty& row,
                     int32_t columnSpacing);
// Each column of each pair (i, i + 3): kept with one chance in two, else the two cells swap, or
// one of them is cleared when both hold a worm.
void      ShuffleWormLanes(WormBoard& board, const std::function<int32_t()>& draw);
WormBoard BuildWormBoard(const std::function<int32_t()>& draw, const WormDifficulty& row,
                         int32_t columnSpacing);
