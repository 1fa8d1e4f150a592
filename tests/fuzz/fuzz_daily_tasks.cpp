// Any task id the server may name (12101) looked up in the daily task texts: a text of its kind
// or empty, never a read outside the tables.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gamedata/activity/DailyTaskTable.h"

namespace fuzz_daily_tasks {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    int32_t id = 0;
    std::memcpy(&id, data, 4);
    const std::string& text = DailyTaskText(id);
    if (!text.empty() && (id < 0 || id / 100 >= DAILY_TASK_KINDS)) {
        __builtin_trap();  // a text for an id of no kind
    }
    return 0;
}

}  // namespace fuzz_daily_tasks
