/*
 * Checks the reading of sound files from byte buffers, from the WAV header up to whole decoded
 * sounds. The WAV tests build a good file in memory, change single header fields or its length,
 * and hand it to ReadWav and OpenWavDecoder. The gain test compares conversions from hundredths of
 * a decibel with computed values. The last test sends Ogg and WAV data through the general decoder
 * entry points, then bytes that neither format accepts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "MusicPack.h"
#include "SoundTestEnv.h"
#include "platform/AudioDecoder.h"
#include "platform/AudioFormat.h"
#include "platform/WavReader.h"

namespace {

// The data is frames times block align, so 7 frames of 16-bit stereo give 7 * 4 = 28 bytes. The
// filler 0x80 is the zero level of unsigned 8-bit samples.
std::vector<uint8_t> ValidWav(uint32_t channels, uint32_t bits, uint32_t frames) {
    const SPcmFormat format = MakePcmFormat(channels, bits);
    return MakeWav(format, std::vector<uint8_t>(frames * format.blockAlign, 0x80));
}

// Writes little-endian, the byte order of WAV fields: 1000000 becomes 40 42 0F 00 in hex. There is
// no bounds check, so four bytes must exist from pos on.
void PutU32At(std::vector<uint8_t>& bytes, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[pos + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Both offsets hold only for the plain layout with a 16-byte format body: 20 + 16 = 36 starts the
// data chunk, its size follows at 40 and the samples at 44. An inserted chunk shifts them.
constexpr size_t FMT_BODY  = 20;  // offset of the format chunk's body
constexpr size_t DATA_SIZE = 40;  // offset of the data chunk's size

}  // namespace

TEST(WavReader, ReadsPcmLayouts) {
    struct SCase {
        uint32_t channels, bits, frames;
    };
    // The 33 frames of 8-bit mono give a data chunk of odd size, and the last case is a single
    // frame of two bytes.
    for (const SCase c : {SCase{1, 16, 100}, SCase{2, 16, 7}, SCase{1, 8, 33}, SCase{2, 8, 1}}) {
        const std::vector<uint8_t>     bytes = ValidWav(c.channels, c.bits, c.frames);
        const std::optional<SWavSound> sound = ReadWav(bytes, "test");
        ASSERT_TRUE(sound) << c.channels << "x" << c.bits;
        EXPECT_EQ(sound->format.channels, c.channels);
        EXPECT_EQ(sound->format.bitsPerSample, c.bits);
        EXPECT_EQ(sound->pcm.size(), c.frames * c.channels * c.bits / 8);
        // The result points into the caller's buffer and holds no copy, so bytes must outlive
        // sound.
        EXPECT_EQ(sound->pcm.data(), bytes.data() + 44);
    }
}

TEST(WavReader, StepsOverPaddedChunksAndCutsShortData) {
    // An odd-sized chunk before the format is padded to an even size.
    std::vector<uint8_t> bytes  = ValidWav(1, 16, 10);
    const uint8_t        list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 12 is just behind the RIFF header. The chunk states 3 bytes but occupies 8 + 3 + 1 =
    // 12; a reader that ignored the pad byte would look for the format one byte early. The RIFF
    // size at offset 4 stays as it was, and the file must still be read.
    bytes.insert(bytes.begin() + 12, std::begin(list), std::end(list));
    std::optional<SWavSound> sound = ReadWav(bytes, "padded");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->pcm.size(), 20u);

    // A data size beyond the end plays the whole frames that are there.
    bytes = ValidWav(2, 16, 10);
    PutU32At(bytes, DATA_SIZE, 1000000);
    // Of the 40 data bytes 37 remain, which is nine whole frames of 4 bytes, hence 36 below.
    bytes.resize(bytes.size() - 3);
    sound = ReadWav(bytes, "short");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->pcm.size(), 36u);
}

TEST(WavReader, RefusesBrokenFiles) {
    struct SCase {
        const char*                                what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each entry edits a 16-bit stereo file of 4 frames in place. Offset 16 is the format chunk's
    // size, and 0xFFFFFFF0 added to the body offset 20 would wrap to 4 in 32 bits, so the bounds
    // check must withstand that. Cutting to 36 bytes ends the file right after the format, and 45
    // leaves one byte of a 4-byte frame.
    const SCase cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"header only", [](auto& b) { b.resize(12); }},
        {"not RIFF", [](auto& b) { b[0] = 'X'; }},
        {"not WAVE", [](auto& b) { b[8] = 'X'; }},
        {"float samples", [](auto& b) { b[FMT_BODY] = 3; }},
        {"three channels", [](auto& b) { b[FMT_BODY + 2] = 3; }},
        {"24 bits", [](auto& b) { b[FMT_BODY + 14] = 24; }},
        {"block align wrong", [](auto& b) { b[FMT_BODY + 12] = 7; }},
        {"zero rate", [](auto& b) { PutU32At(b, FMT_BODY + 4, 0); }},
        {"format chunk too small", [](auto& b) { PutU32At(b, 16, 12); }},
        {"format chunk past the end", [](auto& b) { PutU32At(b, 16, 0xFFFFFFF0u); }},
        {"no data chunk", [](auto& b) { b.resize(36); }},
        {"data before format", [](auto& b) { std::memcpy(b.data() + 12, "data", 4); }},
        {"empty data", [](auto& b) { PutU32At(b, DATA_SIZE, 0); }},
        {"less than a frame", [](auto& b) { b.resize(45); }},
    };
    for (const SCase& c : cases) {
        // The file is built anew for each case, so one damage does not carry over into the next.
        std::vector<uint8_t> bytes = ValidWav(2, 16, 4);
        c.damage(bytes);
        EXPECT_FALSE(ReadWav(bytes, c.what)) << c.what;
        EXPECT_EQ(OpenWavDecoder(bytes, c.what), nullptr) << c.what;
    }
}

TEST(AudioFormat, HundredthsOfADecibelBecomeGains) {
    struct SCase {
        int32_t hundredths;
        float   gain;
    };
    // The gain is 10 to the power of hundredths / 2000, so -2000 gives 0.1 and -1506 gives 0.1766.
    // Values above 0 are held at 1, so nothing is amplified.
    for (const SCase c : {SCase{0, 1.0f}, SCase{100, 1.0f}, SCase{-2000, 0.1f}, SCase{-4000, 0.01f},
                          SCase{-1506, 0.1766f}, SCase{-10000, 0.0f}, SCase{-20000, 0.0f}}) {
        EXPECT_NEAR(GainFromHundredthsDb(c.hundredths), c.gain, 1e-4) << c.hundredths;
    }
    // Panning lowers the far side and leaves the near one at full gain: -3000 keeps left at 1 and
    // turns right down to 10 to the power of -1.5, about 0.0316.
    const SPanGains left = PanGainsFromHundredthsDb(-3000);
    EXPECT_FLOAT_EQ(left.left, 1.0f);
    EXPECT_NEAR(left.right, 0.0316f, 1e-4);
    const SPanGains right = PanGainsFromHundredthsDb(3000);
    EXPECT_NEAR(right.left, 0.0316f, 1e-4);
    EXPECT_FLOAT_EQ(right.right, 1.0f);
    const SPanGains centre = PanGainsFromHundredthsDb(0);
    EXPECT_FLOAT_EQ(centre.left, 1.0f);
    EXPECT_FLOAT_EQ(centre.right, 1.0f);
}

TEST(AudioDecoder, DecodesOggAndWavAndRefusesGarbage) {
    SToneSpec tone;
    tone.seconds                                 = 0.5;
    tone.channels                                = 2;
    tone.rate                                    = 22050;
    const std::vector<uint8_t>           ogg     = EncodeToneOgg(tone);
    const std::unique_ptr<IAudioDecoder> decoder = OpenAudioDecoder(ogg, "tone.ogg");
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->GetRate(), 22050u);
    EXPECT_EQ(decoder->GetChannels(), 2u);
    // Half a second at 22050 Hz is 11025 frames. The whole sound below counts samples, two for
    // each stereo frame.
    EXPECT_EQ(decoder->GetTotalFrames(), 11025u);
    const std::optional<SDecodedSound> whole = DecodeWholeSound(ogg, "tone.ogg");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->samples.size(), 2u * 11025u);

    const std::optional<SDecodedSound> wav =
        DecodeWholeSound(MakeWav(MakePcmFormat(1, 8), std::vector<uint8_t>(50, 0xFF)), "w.wav");
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->samples.size(), 50u);
    // Unsigned 8-bit samples are centred on 128 and widened to 16 bits: 255 - 128 = 127, then
    // shifted up by 8 bits.
    EXPECT_EQ(wav->samples[0], 127 << 8);

    std::vector<uint8_t> garbage = ogg;
    // The first four bytes, the Ogg page signature, stay intact, so the data still looks like Ogg
    // and has to be refused for what follows.
    for (size_t i = 4; i < 200 && i < garbage.size(); ++i) {
        garbage[i] ^= 0x5A;
    }
    EXPECT_EQ(OpenAudioDecoder(garbage, "garbage.ogg"), nullptr);
    EXPECT_EQ(OpenAudioDecoder(std::vector<uint8_t>{1, 2, 3}, "tiny"), nullptr);
}
