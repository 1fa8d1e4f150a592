// Cursor pictures are BMP files from the data packs.

#include <cstddef>
#include <cstdint>
#include <span>

#include "system/CursorMgr.h"

namespace fuzz_cursor_bmp {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SdlSurfacePtr picture = CursorSurfaceFromBmp(std::span<const uint8_t>(data, size));
    if (picture && (picture->w <= 0 || picture->h <= 0)) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace fuzz_cursor_bmp
