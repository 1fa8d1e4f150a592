// The DDS reader and the picture decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/DdsReader.h"
#include "platform/ImageDecode.h"

namespace fuzz_dds {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DdsImage    image;
    std::string error;
    if (ReadDds(data, size, 0, &image, &error)) {
        for (const auto& level : image.levels) {
            volatile uint8_t sink = level.empty() ? 0 : level.back();
            (void)sink;
        }
    }
    if (size < 4096) {
        DecodedImage decoded;
        DecodeImage(data, size, &decoded, &error);
    }
    return 0;
}

}  // namespace fuzz_dds
