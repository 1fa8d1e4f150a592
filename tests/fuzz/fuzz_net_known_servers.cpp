// The pinned server keys file, as read back from the user's data folder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/KnownServers.h"

namespace fuzz_net_known_servers {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const KnownServer& entry : ParseKnownServers(text)) {
        if (entry.port == 0 || !IsValidServerHost(entry.host)) {
            __builtin_trap();
        }
    }
    return 0;
}

}  // namespace fuzz_net_known_servers
