#pragma once

// The puzzle-piece feature's tables: the task texts of "taskinfo.txt" keyed in groups of eight,
// the arithmetic of piece keys and raw piece codes, and the cutting of a task text into the
// rows of the task list.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct TaskInfo {
    std::string text;  // one token, at most 259 bytes, GBK
    int32_t     total  = 0;
    int32_t     reward = 0;  // pieces the task gives
};

using TaskInfoTable = std::map<uint32_t, TaskInfo>;

// Lines 1-8 get keys 1-8, lines 9-16 keys 11-18, and so on; a line is "%s %d %d".
TaskInfoTable ParseTaskInfo(std::string_view text);
// "taskinfo.txt" from "Datas.bin"; empty when the pack lacks it. The default pack is selected
// again afterwards.
TaskInfoTable LoadTaskInfo();

// The server names a piece by a raw code whose tens digit is no part of the key:
// key = code / 100 * 100 + code % 10 (100012 is puzzle 1000, piece 2, key 100002).
constexpr uint32_t PieceKeyOfRaw(uint32_t code) {
    return code / 100 * 100 + code % 10;
}
constexpr uint32_t PieceNumberOfRaw(uint32_t code) {
    return code % 10;
}
constexpr uint32_t PuzzleIdOfRaw(uint32_t code) {
    return code / 100;
}
constexpr uint32_t PieceKey(uint32_t puzzleId, uint32_t piece) {
    return puzzleId * 100 + piece;
}

// The task list's rows: 16 bytes each, 15 where the 16th byte would begin a two-byte character,
// the rest in the last; length / 16 + 1 rows at least, more only so that no text is lost.
std::vector<std::string> SplitTaskRows(std::string_view gbk);

// The 24 alchemy element codes, in the order of the alchemy material kinds 0..23; -1 for a code
// that is none of them.
constexpr std::array<int32_t, 24> PIECE_ELEMENT_CODES = {
    101162, 101116, 101117, 101118, 101119, 101120, 101121, 101122, 101123, 101124, 101125, 101126,
    101127, 101133, 101135, 101136, 101137, 101138, 101139, 101142, 101183, 101184, 101185, 101186};
int32_t ElementKindOfCode(int32_t code);
// The element's name (UTF-8) by material kind 0..23; empty outside.
const char* ElementName(int32_t kind);
