// The picture-set readers: the input is split into pid.dat, ani.dat and ann.dat by its first
// two bytes.
#include <cstddef>
#include <cstdint>

#include "system/UIPicSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const size_t   first  = data[0] * 16u;
    const size_t   second = data[1] * 16u;
    const uint8_t* rest   = data + 2;
    const size_t   left   = size - 2;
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
