#pragma once

// The growth lottery's prizes by fruit level, from "GrowLotteryAward.txt" in "Datas.bin": a
// "Level n" line starts level n; each further line is one prize, a code for both genders or a
// male and a female code.

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

struct GrowLotteryAward {
    int32_t male   = 0;
    int32_t female = 0;

    int32_t For(bool isMale) const { return isMale ? male : female; }
};

using GrowLotteryAwards = std::map<int32_t, std::vector<GrowLotteryAward>>;

// Lines before the first "Level" and lines that do not read are skipped, logged.
GrowLotteryAwards ParseGrowLotteryAwards(std::string_view text);
// Empty (logged) when the pack has no such table.
GrowLotteryAwards LoadGrowLotteryAwards();
