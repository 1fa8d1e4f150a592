// The process settings file is the player's to edit: any bytes reach the parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/SettingsStore.h"

namespace fuzz_settings_store {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSettingsStore         store("unused");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    store.Parse(text);
    // What was kept must come back the same through the file form.
    CSettingsStore again("unused");
    if (again.Parse(store.Serialize()) != 0 || again.GetEntries() != store.GetEntries()) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace fuzz_settings_store
