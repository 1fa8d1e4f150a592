// Any text as the growth lottery's prize table.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gamedata/house/GrowLotteryAwards.h"

namespace fuzz_grow_lottery {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const GrowLotteryAwards awards =
        ParseGrowLotteryAwards(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& [level, prizes] : awards) {
        for (const GrowLotteryAward& prize : prizes) {
            (void)(int64_t{prize.For(true)} + prize.For(false) + level);
        }
    }
    return 0;
}

}  // namespace fuzz_grow_lottery
