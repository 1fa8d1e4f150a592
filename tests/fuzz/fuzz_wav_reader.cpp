// The WAV reader and its decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/AudioDecoder.h"
#include "platform/LogMgr.h"
#include "platform/WavReader.h"

namespace fuzz_wav_reader {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    if (const std::optional<SWavSound> sound = ReadWav(bytes, "fuzz.wav")) {
        // The samples must lie inside the input.
        if (sound->pcm.data() < bytes.data() ||
            sound->pcm.data() + sound->pcm.size() > bytes.data() + bytes.size()) {
            __builtin_trap();
        }
    }
    (void)DecodeWholeSound(bytes, "fuzz.wav");
    return 0;
}

}  // namespace fuzz_wav_reader
