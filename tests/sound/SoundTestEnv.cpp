/*
 * Turns the process's OpenAL output into a wave file and makes the tones, WAV images and game
 * folders that sound tests play from. The first call of WaveOutputPath writes the configuration
 * and sets the environment; later calls only return the path. MakeTonePcm and MakePcmFormat supply
 * the two halves that MakeWav joins, and WriteGameFile puts the bytes where the game looks for
 * them.
 */
#include "SoundTestEnv.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include "TestSupport.h"

namespace {

// Set up on first use, which must come before the process's first OpenAL call.
struct SWaveOutput {
    // Declared before the wave path, which is built from it: members are initialised in order of
    // declaration.
    CTempDir              dir;
    std::filesystem::path wave;

    SWaveOutput() : wave(dir / "output.wav") {
        const std::filesystem::path conf = dir / "alsoft.conf";
        std::ofstream               out(conf);
        out << "[general]\n"
               "drivers = wave\n"
               "frequency = 44100\n"
               "channels = stereo\n"
               "sample-type = int16\n"
               "hrtf = false\n"
               "[wave]\n"
               "file = "
            << wave.string() << "\n";
        // Closed at once, so that the text is on disk and not in the stream's buffer when OpenAL
        // Soft reads it.
        out.close();
        // The final 1 replaces values already set in the user's environment, which could otherwise
        // lead the tests to a sound card.
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
    }
};

SWaveOutput& Output() {
    // Built once, on the first call, and kept until the process ends.
    static SWaveOutput s_output;
    return s_output;
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    // Low half first, which makes the whole value little-endian: 0x11223344 is stored as 44 33 22
    // 11.
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

}  // namespace

const std::filesystem::path& WaveOutputPath() {
    return Output().wave;
}

std::vector<uint8_t> MakeTonePcm(uint32_t frames, uint32_t channels, uint32_t rate) {
    std::vector<uint8_t> pcm;
    pcm.reserve(frames * channels * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const double  t = static_cast<double>(i) / rate;
        const int16_t v = static_cast<int16_t>(12000 * std::sin(2 * std::numbers::pi * 440 * t));
        for (uint32_t c = 0; c < channels; ++c) {
            // Every channel gets the same sample. The cast keeps the bits of negative values: -1
            // is stored as FF FF.
            PutU16(pcm, static_cast<uint16_t>(v));
        }
    }
    return pcm;
}

SPcmFormat MakePcmFormat(uint32_t channels, uint32_t bits, uint32_t rate) {
    SPcmFormat format;
    format.formatTag      = WAVE_FORMAT_PCM;
    format.channels       = static_cast<uint16_t>(channels);
    format.samplesPerSec  = rate;
    format.bitsPerSample  = static_cast<uint16_t>(bits);
    // Bytes per frame: two channels of 16 bits give 4, and at 44100 frames that is 176400 bytes a
    // second.
    format.blockAlign     = static_cast<uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = rate * format.blockAlign;
    return format;
}

std::vector<uint8_t> MakeWav(const SPcmFormat& format, const std::vector<uint8_t>& pcm) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first eight bytes: the 44-byte header counts as 36, so 1000
    // bytes of sound give 1036.
    PutU32(out, static_cast<uint32_t>(36 + pcm.size()));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, format.formatTag);
    PutU16(out, format.channels);
    PutU32(out, format.samplesPerSec);
    PutU32(out, format.avgBytesPerSec);
    PutU16(out, format.blockAlign);
    PutU16(out, format.bitsPerSample);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, static_cast<uint32_t>(pcm.size()));
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

void WriteGameFile(const std::filesystem::path& root, const std::string& gamePath,
                   const std::vector<uint8_t>& bytes) {
    // Only the separators change and the letter case is kept, so a test can store a name in
    // another spelling than the table's.
    std::string local = gamePath;
    for (char& c : local) {
        if (c == '\\') {
            c = '/';
        }
    }
    const std::filesystem::path path = root / local;
    std::filesystem::create_directories(path.parent_path());
    WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// The old folder is noted in the initialiser, before the body changes it. The destructor goes back
// there, so nested scopes have to end in reverse order.
CScopedCurrentDir::CScopedCurrentDir(const std::filesystem::path& dir)
    : m_old(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

CScopedCurrentDir::~CScopedCurrentDir() {
    std::filesystem::current_path(m_old);
}
