#pragma once

// The match play's results (4018): a form of its own, read whole before anything changes, then
// put in the order the result screen lists them: by the dancers' places when a dance mat played,
// else by team and rank, equal ranks by the higher score.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialog/statis/StatisticResult.h"

class CMsg;
class CPlayerInfo;

// Bytes of one record: the plain form, and what ShowTime and the item battle add.
constexpr size_t MATCH_RESULT_BYTES          = 59;
constexpr size_t MATCH_RESULT_SHOWTIME_BYTES = 9;
constexpr size_t MATCH_RESULT_ITEM_BYTES     = 2;
constexpr size_t MATCH_RESULT_TEAMS          = 4;  // team 0: no team

// Reads the records from the start of the body; nothing (logged) when the count is negative,
// promises more records than the body holds, or a record is short.
std::optional<std::vector<StatisRow>> ReadMatchResults(CMsg& msg, bool showTime, bool itemBattle);

// The room as the results see it.
struct MatchResultSeats {
    uint8_t teamMode = 0;
    // A seated player plays on a dance mat: the rows follow the dancers' places.
    bool                                  anyRankGroup0 = false;
    std::array<CPlayerInfo*, STATIS_ROWS> players{};  // the live records: their levels rise
    std::array<std::string, STATIS_ROWS>  names;
    // The seat's team byte; 255: the seat took no part in the match.
    std::array<uint8_t, STATIS_ROWS> teams{255, 255, 255, 255, 255, 255};
    std::array<uint8_t, STATIS_ROWS> slots{255, 255, 255, 255, 255, 255};      // seat's dancer slot
    std::array<uint8_t, STATIS_ROWS> slotRanks{255, 255, 255, 255, 255, 255};  // slot's place
};

// The rows of the seats that took part, in the screen's order, and their levels raised. Rows
// past the sixth or of watching seats make no row.
StatisResults ArrangeMatchResults(std::vector<StatisRow> rows, const MatchResultSeats& seats);
