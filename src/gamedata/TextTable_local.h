#pragma once

// Helpers shared by the constant text tables. The tables are written as UTF-8 literals and
// converted to GBK on first use; a function-local static makes that once and thread-safe.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> GbkList(std::span<const std::string_view> utf8);
std::vector<std::string> PlainList(std::span<const std::string_view> ascii);  // no conversion

// The shared empty text that every lookup out of range returns.
const std::string& TableEmptyText();

inline const std::string& TextAt(std::span<const std::string> list, size_t row) {
    return row < list.size() ? list[row] : TableEmptyText();
}

// The same for a number that may be negative.
inline const std::string& TextAtIndex(std::span<const std::string> list, long long index) {
    return index >= 0 ? TextAt(list, static_cast<size_t>(index)) : TableEmptyText();
}
