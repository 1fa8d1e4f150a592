// The motion reader: a parsed motion is played on a 40-bone chain, whose bone count any track
// may exceed, across its length and past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"

namespace fuzz_motion {

namespace {

std::string ChainHrc() {
    std::string    bytes(12, 'h');
    const uint32_t count = 40;
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (uint32_t b = 0; b < count; ++b) {
        Matrix         local    = MatrixTranslation(0, 1, 0);
        const uint32_t links[2] = {b + 1 < count ? b + 1 : 0, 0};
        char           name[40] = {};
        bytes.append(reinterpret_cast<const char*>(local.m), 64);
        bytes.append(reinterpret_cast<const char*>(links), 8);
        bytes.append(name, 12 + 28);
    }
    return bytes;
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMotionResource motion;
    std::string     error;
    if (!motion.LoadFromMemory(data, size, false, 0, &error)) {
        return 0;
    }
    static const std::string chain = ChainHrc();
    CHierarchyResource       hierarchy;
    if (!hierarchy.LoadFromMemory(reinterpret_cast<const uint8_t*>(chain.data()), chain.size(),
                                  false, 0, &error)) {
        return 0;
    }
    CMotionPlayer& player = *hierarchy.GetMotionPlayer();
    player.SetMotion(&motion, MotionBlend::CrossFade, 0, 0);
    player.m_mirror = MotionMirror::LeftRight;
    for (const float step : {0.0f, 16.0f, 500.0f, 1e6f}) {
        player.Update(step);
        hierarchy.UpdateWorld(MatrixIdentity());
    }
    player.SetMotion(&motion, MotionBlend::CrossFade, motion.GetLength(), 0);
    player.Update(33);
    return 0;
}

}  // namespace fuzz_motion
