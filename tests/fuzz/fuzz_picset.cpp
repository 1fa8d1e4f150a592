// The picture-set readers: the input is split into pid.dat, ani.dat and ann.dat by the two
// little-endian 16-bit lengths it starts with.
#include <cstddef>
#include <cstdint>

#include "system/UIPicSet.h"

namespace fuzz_picset {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    const size_t   first  = data[0] | data[1] << 8;
    const size_t   second = data[2] | data[3] << 8;
    const uint8_t* rest   = data + 4;
    const size_t   left   = size - 4;
    const size_t   pid    = first < left ? first : left;
    const size_t   ani    = second < left - pid ? second : left - pid;
    const size_t   ann    = left - pid - ani;
    const auto     names  = ReadPicSetTextures(rest, pid, "fuzz\\");
    for (const PicSetAnimRecord& anim : ReadPicSetAnims(rest + pid, ani, "fuzz\\")) {
        for (const PicSetFrameRecord& frame :
             ReadPicSetFrames(rest + pid + ani, ann, anim, "fuzz\\")) {
            if (frame.texture < names.size()) {
                volatile size_t sink = names[frame.texture].size();
                (void)sink;
            }
        }
    }
    return 0;
}

}  // namespace fuzz_picset
