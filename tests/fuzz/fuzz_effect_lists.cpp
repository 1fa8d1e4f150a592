// The effect archive's two list files, the mesh list and the texture list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "world/EftFile.h"

namespace fuzz_effect_lists {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    volatile size_t sink = ParseEffectMeshList(text).size() + ParseEffectTextureList(text).size();
    (void)sink;
    return 0;
}

}  // namespace fuzz_effect_lists
