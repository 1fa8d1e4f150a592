// The walk-mask reader: a mask that reads answers every cell up to its bit count and past it;
// the same bytes as a text grid go through the mask tool's encoder and must read back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "world/WalkMask.h"

namespace fuzz_walk_mask {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CWalkMask   mask;
    std::string error;
    if (mask.ReadFrom(data, size, &error)) {
        const uint32_t bits = mask.GetBitCount();
        uint32_t       set  = 0;
        for (uint32_t i = 0; i < std::min<uint32_t>(bits, 1u << 16) + 64; ++i) {
            set += mask.Test(i) ? 1 : 0;
        }
        if (mask.Test(bits)) {
            std::abort();  // never walkable past the end
        }
        (void)set;
    }
    const std::string grid(reinterpret_cast<const char*>(data), size);
    const std::string encoded = EncodeWalkMask(grid, &error);
    if (!encoded.empty()) {
        CWalkMask back;
        if (!back.ReadFrom(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size(),
                           &error)) {
            std::abort();  // the tool writes what the reader takes
        }
    }
    return 0;
}

}  // namespace fuzz_walk_mask
