/*
 * Synthesises test audio and packs Ogg bytes into the client's music form. EncodeToneOgg and
 * EncodeMusicOgg each compute 16-bit PCM frame by frame from a spec and hand the buffer to
 * COggCodec. PackMusic works apart from them on any Ogg bytes: it transforms a copy, then splits
 * it into a leading piece and a file body. The two pieces belong together, as the body lacks the
 * bytes kept in the leading piece.
 */
#include "MusicPack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "note/SoundCodec.h"

// Each channel gets the same sample. The amplitude has to stay within -1..1, since the product is
// cast to 16 bits without a clamp.
std::vector<uint8_t> EncodeToneOgg(const SToneSpec& tone) {
    // A 16-bit PCM sine, then the same Ogg Vorbis encoder the key-sound banks use.
    SWaveFormatEx format;
    format.formatTag      = WAVE_FORMAT_PCM;
    format.channels       = static_cast<uint16_t>(tone.channels);
    format.samplesPerSec  = tone.rate;
    format.bitsPerSample  = 16;
    format.blockAlign     = static_cast<uint16_t>(format.channels * 2);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;

    // A fraction of a frame is dropped: 0.5 seconds at 44100 gives 22050 frames.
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

namespace {

// White noise in -1..1 from a 32-bit LCG: the same bytes on every machine.
class CMusicNoise {
public:
    explicit CMusicNoise(uint32_t seed) : m_state(seed) {}
    double Next() {
        // Unsigned arithmetic wraps at 32 bits, which is the generator's modulus. The shift drops
        // the low eight bits, the least random ones of such a generator, and leaves 0..16777215,
        // which maps to -1 up to just below 1.
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<double>(m_state >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t m_state;
};

// A note of a few harmonics falling off as 1/k, the sound of a soft saw.
double Harmonics(double frequency, double t, int count) {
    // The sum is not normalised: three harmonics can approach 1.83 and six 2.45, so callers scale
    // it down in the mix.
    double sum = 0.0;
    for (int k = 1; k <= count; ++k) {
        sum += std::sin(2 * std::numbers::pi * frequency * k * t) / k;
    }
    return sum;
}

double MidiFrequency(int note) {
    // Twelve steps double the frequency: note 69 is 440 Hz and note 45 is 110 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

}  // namespace

std::vector<uint8_t> EncodeMusicOgg(const SMusicSpec& music) {
    SWaveFormatEx format;
    format.formatTag      = WAVE_FORMAT_PCM;
    format.channels       = 2;
    format.samplesPerSec  = music.rate;
    format.bitsPerSample  = 16;
    format.blockAlign     = 4;
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;

    // Four bars of A minor, F, C, G: the bass plays roots on the eighths, the pad the triads.
    static const int ROOTS[4]     = {45, 41, 48, 43};
    static const int TRIADS[4][3] = {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}};

    const auto           frames = static_cast<uint64_t>(music.seconds * music.rate);
    const double         beat   = 60.0 / music.tempo;
    std::vector<uint8_t> pcm(frames * format.blockAlign);
    CMusicNoise          noise(music.seed);
    double               lastNoise = 0.0;
    uint8_t*             at        = pcm.data();
    for (uint64_t frame = 0; frame < frames; ++frame) {
        const double t        = static_cast<double>(frame) / music.rate;
        const double beats    = t / beat;
        // At tempo 120 a beat lasts 0.5 seconds, so t = 4.8 is 9.6 beats: beat 9, 0.3 seconds into
        // it and 0.05 into its second eighth. 9 / 4 gives bar 2, the C chord.
        const auto   beatNo   = static_cast<int64_t>(beats);
        const double inBeat   = (beats - static_cast<double>(beatNo)) * beat;  // seconds
        const double inEighth = std::fmod(inBeat, beat / 2);
        const int    bar      = static_cast<int>((beatNo / 4) % 4);
        // Drawn once a frame whether or not a drum sounds, so the noise at a frame depends only on
        // the seed and the frame's number.
        const double white    = noise.Next();
        const double hiss     = white - lastNoise;  // a crude high pass, for the hats
        lastNoise             = white;

        // The factor starts at 120 on the beat and falls towards 50. Time restarts with each beat,
        // so each kick begins at zero.
        const double sweep = 50.0 + 70.0 * std::exp(-inBeat / 0.03);
        const double kick =
            std::sin(2 * std::numbers::pi * sweep * inBeat) * std::exp(-inBeat / 0.12);
        const double snare =
            (beatNo % 2 == 1)
                ? (0.7 * white + 0.3 * std::sin(2 * std::numbers::pi * 180 * inBeat)) *
                      std::exp(-inBeat / 0.08)
                : 0.0;
        const double hat = hiss * std::exp(-inEighth / 0.02);
        // The phase follows t, not the eighth, so the wave runs on unbroken within a bar while the
        // envelope drops from 1.0 towards 0.6 on each eighth.
        const double bass =
            Harmonics(MidiFrequency(ROOTS[bar]), t, 6) * (0.6 + 0.4 * std::exp(-inEighth / 0.1));
        double padLeft = 0.0, padRight = 0.0;
        for (const int note : TRIADS[bar]) {
            const double f = MidiFrequency(note);
            // The sides are tuned slightly apart, 0.2% down and 0.2% up, which spreads the pad
            // across the stereo field.
            padLeft += Harmonics(f * 0.998, t, 3);
            padRight += Harmonics(f * 1.002, t, 3);
        }
        const double centre = 0.45 * kick + 0.25 * snare + 0.18 * bass + 0.01 * white;
        const double left   = centre + 0.06 * padLeft + 0.08 * hat;
        const double right  = centre + 0.06 * padRight + 0.14 * hat;
        for (const double value : {left, right}) {
            // The parts can add up to more than 1, and casting a value outside the 16-bit range is
            // undefined, so the clamp comes first. Full scale is 30000, a little under the 32767
            // limit.
            const auto sample = static_cast<int16_t>(std::clamp(value, -1.0, 1.0) * 30000.0);
            std::memcpy(at, &sample, 2);
            at += 2;
        }
    }
    std::vector<uint8_t> out;
    COggCodec(music.quality).Encode(pcm, format, out);
    return out;
}

std::optional<SMusicPack> PackMusic(std::span<const uint8_t> ogg, const MusicKey& key) {
    // At least one byte must remain for the file body after the leading piece is taken.
    if (ogg.size() < MUSIC_LEADING_SIZE + 1) {
        return std::nullopt;
    }
    std::vector<uint8_t> image(ogg.begin(), ogg.end());
    if (image.size() <= MUSIC_CIPHER_SPAN) {
        // A short image is padded with zeros to whole blocks and goes through the cipher entirely;
        // with blocks of 16, 20 bytes would become 32. This branch uses MUSIC_OWN_KEY and ignores
        // `key`.
        image.resize((image.size() + MUSIC_BLOCK_SIZE - 1) / MUSIC_BLOCK_SIZE * MUSIC_BLOCK_SIZE);
        MusicCipherApply(MUSIC_OWN_KEY, image);
    } else {
        // A longer image keeps its length: the cipher covers the first MUSIC_CIPHER_SPAN bytes,
        // and the rest is changed byte by byte.
        MusicCipherApply(key, std::span(image).first(MUSIC_CIPHER_SPAN));
        for (size_t i = MUSIC_CIPHER_SPAN; i < image.size(); ++i) {
            image[i] = MusicScrambleByte(image[i]);
        }
    }
    SMusicPack pack;
    // Taken after the cipher, so the leading piece holds transformed bytes, not the start of the
    // Ogg input.
    std::copy_n(image.begin(), MUSIC_LEADING_SIZE, pack.leading.begin());
    pack.file.assign(MUSIC_SKIPPED_SIZE, 0);
    pack.file[0] = 1;
    std::memcpy(pack.file.data() + 1, "VZM", 3);
    // The body starts where the leading piece ended, so its bytes appear nowhere in the file.
    pack.file.insert(pack.file.end(), image.begin() + MUSIC_LEADING_SIZE, image.end());
    return pack;
}
