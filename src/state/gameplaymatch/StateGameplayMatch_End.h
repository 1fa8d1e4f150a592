#pragma once

// The end of a match: the rules of the stage match's ranking rows, apart from the state so
// tests reach them.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class CMsg;

constexpr size_t  MATCH_STAGE_RANK_BYTES   = 9;   // one row of 4063
constexpr size_t  MATCH_STAGE_RESULT_BYTES = 32;  // one record of 4060
constexpr uint8_t MATCH_STAGE_NO_RANK      = 255;

// One row of 4063 as sent.
struct MatchStageRankRow {
    uint8_t seat = 0, a = 0, rank = MATCH_STAGE_NO_RANK, b = 0;
    uint8_t result  = 0;  // kept in the seat's record: the number its row shows
    int32_t expGain = 0;  // kept in the seat's record
};
// Reads 4063 whole; nothing (logged) when its count promises more rows than the body holds.
std::optional<std::vector<MatchStageRankRow>> ReadMatchStageRanks(CMsg& msg);

// A ranking row of the stage dialog.
struct MatchStagePlace {
    uint8_t seat = 0;
    int32_t row  = 0;  // 0..4
    uint8_t a = 0, b = 0;
};
// The rows' places: a ranked row takes its rank less one, moved down past rows read before it
// that hold the same place; ranks past the fifth row make no row. As many places as rows came
// without a rank then go, after the ranked ones, in seat order to seats 1..5 that hold a player
// and have no place (seat 0, the opponent, never takes one). Rows of empty seats are dropped.
std::vector<MatchStagePlace> PlaceMatchStageRanks(const std::vector<MatchStageRankRow>& rows,
                                                  const std::array<bool, 6>&            held);

// One record of 4060.
struct MatchStageResult {
    uint8_t                seat = 0;
    std::array<int32_t, 6> figures{};
    uint8_t                levelUp       = 0;
    uint32_t               onlineMinutes = 0;
    uint8_t                noticeOff     = 1;
    uint8_t                result        = 0;  // 1: the stage was won
};
// Reads 4060 whole; nothing (logged) when its count is negative or promises more records than
// the body holds.
std::optional<std::vector<MatchStageResult>> ReadMatchStageResults(CMsg& msg);

// Who won the stage's last round, by seat: a player wins when its score reaches the round's
// target; the opponent (seat 0) wins when no player does. Seats without a score win nothing.
std::array<bool, 6> MatchStageWinners(const std::array<std::optional<uint32_t>, 6>& scores,
                                      int32_t                                       target);
