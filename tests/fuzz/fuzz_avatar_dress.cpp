// The avatar viewer's part list is a loose file of the installation, read as it stands: every
// entry it keeps names a plain file and a known part code or the unknown one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state/developer/StateAvatarShow.h"

namespace fuzz_avatar_dress {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const SAvatarShowDress& entry : ParseAvatarShowDress(text)) {
        const bool knownPart = (entry.partCode >= 0 && entry.partCode <= 5) ||
                               entry.partCode == AVATAR_SHOW_NO_PART;
        if (entry.name.empty() || entry.name.find_first_of("/\\") != std::string_view::npos ||
            !knownPart || entry.female > 1) {
            __builtin_trap();
        }
    }
    return 0;
}

}  // namespace fuzz_avatar_dress
