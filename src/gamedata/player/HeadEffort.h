#pragma once

// The head effects: "HeadEffort.txt" of "Datas.bin", lines of five numbers, keyed by the second
// (the badge value a player record carries); the third names the item whose picture the dress
// table gives. The overhead badges of the shared house read it.

#include <array>
#include <cstdint>
#include <map>
#include <string_view>

struct HeadEffortRow {
    std::array<int32_t, 5> values{};
    int32_t                Key() const { return values[1]; }
    int32_t                ItemCode() const { return values[2]; }
};
using HeadEffortTable = std::map<int32_t, HeadEffortRow>;

// The lines of the file; a line of fewer than five numbers is skipped, and a later line with the
// same key replaces the earlier one.
HeadEffortTable ParseHeadEffort(std::string_view text);

// The table, read from the pack while it is empty (a missing file is tried again next time).
const HeadEffortTable& LoadHeadEffortTable();
// Forgets the table (tests, a new pack).
void ResetHeadEffortTable();
