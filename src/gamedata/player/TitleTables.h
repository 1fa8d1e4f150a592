#pragma once

// The built-in player titles. A player's title value is one byte of the player record: values
// below 180 name a row of one of eight title kinds, 180 and above are honour titles
// (CHonourTitle). Every kind has a parallel list of unlock conditions, row for row; row 0 of
// each kind is "不显示" and its condition "无". All texts are GBK.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

enum class TitleKind {
    Level,      // the player's level
    Pet,        // the partner's level
    Angel,      // MVP diamonds
    Love,       // charm hearts
    Dancer,     // rank
    Fame,       // fame level
    NewYear,    // red packets given
    Valentine,  // chocolates or roses received
};
constexpr size_t kTitleKindCount = 8;

constexpr int kHonourTitleFirstValue = 180;

struct TitleRef {
    TitleKind kind;
    size_t    row;
};

std::span<const std::string> TitleTexts(TitleKind kind);                  // row 0 included
std::span<const std::string> TitleConditions(TitleKind kind);             // parallel to TitleTexts
const std::string&           TitleText(TitleKind kind, size_t row);       // empty past the end
const std::string&           TitleCondition(TitleKind kind, size_t row);  // empty past the end

// The kind and row a title value names; nothing for values that show no title, for honour
// values and for values past the last row of their kind.
std::optional<TitleRef> DecodeTitleValue(int value);
const std::string&      TitleTextOfValue(int value);  // empty where DecodeTitleValue gives nothing

inline bool IsHonourTitleValue(int value) {
    return value >= kHonourTitleFirstValue;
}
