#pragma once

// The texts of the daily tasks the server hands out by id: kind id / 100 (0 game results, 1 a
// scene's results, 2 team and six-player wins, 3 waiting-room actions, 4 shop purchases and
// gifts), entry id % 100 of that kind's rows.

#include <cstdint>
#include <string>

constexpr int32_t DAILY_TASK_KINDS = 5;

// The task's text in GBK; empty for a kind outside 0..4, an entry past its kind's rows or an
// empty entry (entry 0 of kinds 0 and 4).
const std::string& DailyTaskText(int32_t id);
