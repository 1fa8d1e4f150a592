// The music file reader: unscrambles arbitrary bytes as a ".vzm" file and decodes the image as
// the player would.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/AudioDecoder.h"
#include "sound/SysMusic.h"

namespace fuzz_music_file {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < MUSIC_LEADING_SIZE) {
        return 0;
    }
    // The leading block comes from the server, so it is fuzzed too.
    std::array<uint8_t, MUSIC_LEADING_SIZE> leading{};
    std::copy_n(data, MUSIC_LEADING_SIZE, leading.begin());
    const std::vector<uint8_t>          file(data + MUSIC_LEADING_SIZE, data + size);
    const MusicKey                      key   = {1, 2, 3, 4, 5, 6, 7, 8};
    std::optional<std::vector<uint8_t>> image = UnscrambleMusicFile(file, key, leading);
    if (image) {
        if (std::unique_ptr<IAudioDecoder> decoder = OpenAudioDecoder(std::move(*image), "fuzz")) {
            std::vector<int16_t> pcm(4096 * 2);
            for (int i = 0; i < 64 && decoder->Read(pcm.data(), 4096) > 0; ++i) {
            }
        }
    }
    // The image as a plain Ogg file, so the decoder sees well-formed starts too.
    (void)DecodeWholeSound(std::vector<uint8_t>(data, data + size), "fuzz.ogg");
    return 0;
}

}  // namespace fuzz_music_file
