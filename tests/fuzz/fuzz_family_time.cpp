// Any bytes as the family screens' time texts and titles: the values, the displays, the title
// cuts and the search never read past the text, and a cut never ends inside a character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gamedata/family/FamilyTimeText.h"

namespace fuzz_family_time {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const uint32_t         time  = FamilyTimeValue(text);
    const uint32_t         today = FamilyDateValue(text);
    if (IsFamilyTimeText(text, FAMILY_CHECKIN_DIGITS) && time != 0 &&
        !IsFamilySignedToday(time, today)) {
        __builtin_trap();  // a sign-in on the day itself always counts
    }
    for (const bool withTime : {false, true}) {
        const std::string shown = FamilyTimeDisplay(text, withTime);
        if (shown.size() > size + 6) {
            __builtin_trap();
        }
    }
    const std::string preview = FamilyTitlePreview(text);
    const std::string reply   = FamilyReplyTitle(text);
    if (preview.size() > size || preview.size() > 21 || reply.size() > size + 3) {
        __builtin_trap();
    }
    const size_t half = size / 2;
    FamilyTitleContains(text.substr(0, half), text.substr(half));
    FamilySignedScale(size, half);
    FamilySignedPercent(half, size);
    return 0;
}

}  // namespace fuzz_family_time
