#pragma once

// The rainbow task dialog's three requests and when they go. The two questions spend coins or
// hand the task in, so only a Yes sends: closing the box or answering No sends nothing. The
// payment goes through the security password.

#include <cstdint>

constexpr int32_t RAINBOW_LAST_MISSION   = 6;
constexpr int32_t RAINBOW_LAST_COST_KIND = 3;

// `RainbowDlg_Mission_Accept`: 63302 {u8 mission} while the mission is at most the last.
bool SendRainbowAccept(int32_t mission);
// The cost question ("七彩变幻任务需要花费%dG币,是否继续?" and its kin): on Yes with a cost kind
// 0..3, 63308 {i32 cost kind}.
bool AnswerRainbowCost(int32_t answer, int32_t costKind);
// The hand-in questions ("提交该任务,是否继续?", the quick-completion one): on Yes with a mission
// of at most the last, 63304 {u8 mission, u8 quick, u8 second mission (0 when quick)}.
bool AnswerRainbowSubmit(int32_t answer, int32_t mission, bool quick, uint8_t secondMission);
