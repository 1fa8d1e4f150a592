/*
 * Computes the worm game's starting board from a difficulty row and a stream of draws.
 * BuildWormBoard places the worms first and then shuffles the lane pairs, both on the same stream,
 * so adding, dropping or reordering a draw changes every later decision for a given seed.
 */
#include "dialog/minigame/WormBoard.h"

#include <algorithm>
#include <utility>

WormDifficulty WormDifficultyRow(int32_t difficulty) {
    switch (difficulty) {
        case 1:
            return {120.0f, 4, 3, 4, 90};
        case 2:
            return {140.0f, 4, 2, 3, 110};
        case 3:
            return {200.0f, 3, 2, 2, 150};
        default:
            return {0.0f, 1, 1, 2, 0};
    }
}

WormBoard PlaceWorms(const std::function<int32_t()>& draw, const WormDifficulty& row,
                     int32_t columnSpacing) {
    WormBoard board;
    board.length = std::max(row.length, 0);
    board.cells.assign(static_cast<size_t>(WORM_LANES * board.length), 0);
    const auto anyWorm = [&board](int32_t firstLane, int32_t column) {
        for (int32_t lane = firstLane; lane < firstLane + 3; ++lane) {
            if (board.HasWorm(lane, column)) {
                return true;
            }
        }
        return false;
    };
    for (int32_t lane = 0; lane < WORM_LANES; ++lane) {
        const int32_t own = lane <= 2 ? 0 : 3, other = lane <= 2 ? 3 : 0;
        for (int32_t e = WORM_FIRST_COLUMN; e < board.length;) {
            // Both drawn for every tested column, the spacing first.
            const int32_t m    = draw() % (row.a + 1) + row.b;
            const int32_t step = draw() % row.c + 1;
            if (m != 0 && (lane + e) % m == 0) {
                const bool blocked = anyWorm(own, e) || anyWorm(other, e) ||
                                     (e < board.length - 1 && anyWorm(other, e + 1));
                if (!blocked) {
                    board.cells[static_cast<size_t>(lane * board.length + e)] = 1;
                    board.maxColumn = std::max(board.maxColumn, e);
                }
            }
            e += step;
        }
    }
    board.progressTotal = (columnSpacing + 1) * board.maxColumn;
    return board;
}

void ShuffleWormLanes(WormBoard& board, const std::function<int32_t()>& draw) {
    for (int32_t left = 0; left < 3; ++left) {
        const int32_t right = left + 3;
        for (int32_t column = 0; column < board.length; ++column) {
            if (draw() % 100 + 1 <= 50) {
                continue;
            }
            uint8_t& l = board.cells[static_cast<size_t>(left * board.length + column)];
            uint8_t& r = board.cells[static_cast<size_t>(right * board.length + column)];
            // PlaceWorms leaves at most one worm per column, so on its boards this pass only
            // swaps. Worms keep their column, so maxColumn and progressTotal stay valid.
            if (l != 0 && r != 0) {
                (draw() % 100 + 1 > 50 ? r : l) = 0;
            } else {
                std::swap(l, r);
            }
        }
    }
}

WormBoard BuildWormBoard(const std::function<int32_t()>& draw, const WormDifficulty& row,
                         int32_t columnSpacing) {
    WormBoard board = PlaceWorms(draw, row, columnSpacing);
    ShuffleWormLanes(board, draw);
    return board;
}
