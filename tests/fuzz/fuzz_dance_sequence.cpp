// The dance-sequence reader: bytes as a PAS file. A sequence that reads is walked through every
// group and step, as the dancer and the play states walk it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "avatar/DanceSequence.h"

namespace fuzz_dance_sequence {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDanceSequence sequence;
    if (!sequence.LoadFromMemory(std::span<const uint8_t>(data, size), "fuzz")) {
        if (sequence.GetGroupCount() != 0) {
            __builtin_trap();  // a refused file leaves the sequence empty
        }
        return 0;
    }
    volatile float sink = 0.0f;
    for (uint32_t g = 0; g <= sequence.GetGroupCount(); ++g) {
        sink =
            sink + sequence.GetGroupDuration(g) + static_cast<float>(sequence.GetGroupBeatCount(g));
        if (const CDanceGroup* group = sequence.GetGroup(g)) {
            for (const auto& step : group->steps) {
                sink = sink + static_cast<float>(step->motionName.size() + step->endFrame) +
                       step->stepVector.x;
            }
        }
    }
    return 0;
}

}  // namespace fuzz_dance_sequence
