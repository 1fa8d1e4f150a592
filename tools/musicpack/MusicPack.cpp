#include "MusicPack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "note/SoundCodec.h"

std::vector<uint8_t> EncodeToneOgg(const SToneSpec& tone) {
    // A 16-bit PCM sine, then the same Ogg Vorbis encoder the key-sound banks use.
    SWaveFormatEx format;
    format.formatTag      = WAVE_FORMAT_PCM;
    format.channels       = static_cast<uint16_t>(tone.channels);
    format.samplesPerSec  = tone.rate;
    format.bitsPerSample  = 16;
    format.blockAlign     = static_cast<uint16_t>(format.channels * 2);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;

    const auto           frames = static_cast<uint64_t>(tone.seconds * tone.rate);
    std::vector<uint8_t> pcm(frames * format.blockAlign);
    uint8_t*             at = pcm.data();
    for (uint64_t frame = 0; frame < frames; ++frame) {
        const double t = static_cast<double>(frame) / tone.rate;
        const auto   v = static_cast<int16_t>(32767.0 * tone.amplitude *
                                            std::sin(2 * std::numbers::pi * tone.frequency * t));
        for (uint32_t c = 0; c < tone.channels; ++c, at += 2) {
            std::memcpy(at, &v, 2);  // little-endian, as the machines we run on
        }
    }
    std::vector<uint8_t> out;
    COggCodec(0.4f).Encode(pcm, format, out);
    return out;
}

std::optional<SMusicPack> PackMusic(std::span<const uint8_t> ogg, const MusicKey& key) {
    if (ogg.size() < MUSIC_LEADING_SIZE + 1) {
        return std::nullopt;
    }
    std::vector<uint8_t> image(ogg.begin(), ogg.end());
    if (image.size() <= MUSIC_CIPHER_SPAN) {
        image.resize((image.size() + MUSIC_BLOCK_SIZE - 1) / MUSIC_BLOCK_SIZE * MUSIC_BLOCK_SIZE);
        MusicCipherApply(MUSIC_OWN_KEY, image);
    } else {
        MusicCipherApply(key, std::span(image).first(MUSIC_CIPHER_SPAN));
        for (size_t i = MUSIC_CIPHER_SPAN; i < image.size(); ++i) {
            image[i] = MusicScrambleByte(image[i]);
        }
    }
    SMusicPack pack;
    std::copy_n(image.begin(), MUSIC_LEADING_SIZE, pack.leading.begin());
    pack.file.assign(MUSIC_SKIPPED_SIZE, 0);
    pack.file[0] = 1;
    std::memcpy(pack.file.data() + 1, "VZM", 3);
    pack.file.insert(pack.file.end(), image.begin() + MUSIC_LEADING_SIZE, image.end());
    return pack;
}
