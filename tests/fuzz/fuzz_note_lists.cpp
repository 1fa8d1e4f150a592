// Note image and effect list files come from the packs: whatever their lines, the lists read
// stay within their count.
#include <cstddef>
#include <cstdint>
#include <string>

#include "note/NoteSkin.h"

namespace fuzz_note_lists {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (ReadListLines(text, 10).size() > 10) {
        __builtin_trap();
    }
    const uint8_t channelKind = size > 0 ? data[0] % 8 : 0;
    if (EffectListLines(text, channelKind).size() > EFFECT_LIST_COUNT) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace fuzz_note_lists
