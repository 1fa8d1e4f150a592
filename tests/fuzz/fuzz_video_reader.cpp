// The movie control's video reader on arbitrary bytes: a file it cannot read is refused, and
// what it reads comes out at the size asked for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "platform/VideoReader.h"

namespace fuzz_video_reader {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = FuzzScratchFolder("fuzz_video_reader") / "input.avi";
    if (std::FILE* const f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    CVideoReader reader;
    if (reader.Open(path, 16, 12)) {
        std::vector<uint8_t> frame;
        uint32_t             due = 0;
        for (int i = 0; i < 32 && reader.ReadFrame(frame, &due); ++i) {
            if (frame.size() != 16u * 12u * 4u) {
                __builtin_trap();
            }
        }
    }
    std::filesystem::remove(path);
    return 0;
}

}  // namespace fuzz_video_reader
