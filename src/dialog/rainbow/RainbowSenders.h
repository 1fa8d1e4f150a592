#pragma once

// The rainbow task dialog's requests and when they go. The questions spend coins or hand the
// task in, so only a Yes sends: closing the box or answering No sends nothing. What costs goes
// through the security password; the free forms (a normal submission, a free transform) go
// plainly.

#include <cstdint>

constexpr int32_t RAINBOW_LAST_MISSION   = 6;
constexpr int32_t RAINBOW_LAST_COST_KIND = 3;

// `RainbowDlg_Mission_Accept`: 63302 {u8 colour} while the colour is at most the last.
bool SendRainbowAccept(int32_t mission);
// The transform question: on Yes with a kind 0..3, 63308 {i32 kind}; kind 0 is free.
bool AnswerRainbowCost(int32_t answer, int32_t costKind);
// The hand-in questions ("提交该任务,是否继续?", the fast one): on Yes with a colour of at most
// the last, 63304 {u8 colour, u8 fast, u8 ring (0 when fast)}; the fast one is paid.
bool AnswerRainbowSubmit(int32_t answer, int32_t mission, bool quick, uint8_t secondMission);
// The paid questions without fields (reset 63306, skip the wait 63310, keep progress 63312):
// on Yes, the request through the password.
bool AnswerRainbowPaid(int32_t answer, uint16_t id);
