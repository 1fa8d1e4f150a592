// A chart played through the sound manager into OpenAL Soft's wave output, in real time as a
// player hears it: each note's key sound starts in the wave file where the note lies in the
// chart, within one frame of 60 Hz.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <thread>

#include "NoteFixture.h"
#include "PlayFixture.h"
#include "TestSupport.h"
#include "note/NoteSoundOutput.h"
#include "platform/LocalTime.h"
#include "platform/WavReader.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"

namespace {

constexpr double SAMPLE_RATE   = 44100.0;
constexpr double FRAME_60HZ_MS = 1000.0 / 60.0;

// The wave output with a short mixing period, set before the process's first OpenAL call.
struct SWaveDevice {
    CTempDir              dir;
    std::filesystem::path wave;
    SWaveDevice() : wave(dir / "output.wav") {
        const std::filesystem::path conf = dir / "alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n"
                               "sample-type = int16\nhrtf = false\nperiod_size = 256\n"
                               "[wave]\nfile = "
                            << wave.string() << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
    }
};
SWaveDevice& WaveDevice() {
    static SWaveDevice s_device;
    return s_device;
}
const bool g_waveReady = (WaveDevice(), true);

// 40 ms of a 440 Hz tone, 16-bit mono.
std::vector<uint8_t> TonePcm() {
    std::vector<uint8_t> pcm;
    for (int i = 0; i < 1764; ++i) {
        const auto v = static_cast<int16_t>(20000 * std::sin(2 * std::numbers::pi * 440 * i / SAMPLE_RATE));
        pcm.push_back(static_cast<uint8_t>(v & 0xFF));
        pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return pcm;
}

// Frames where a tone starts after at least 50 ms of quiet.
std::vector<size_t> Onsets(const SWavSound& wave) {
    std::vector<size_t> onsets;
    const size_t        frames = wave.pcm.size() / wave.format.blockAlign;
    size_t              quiet  = 1 << 20;
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* p = wave.pcm.data() + f * wave.format.blockAlign;
        const int      v = std::abs(static_cast<int>(static_cast<int16_t>(p[0] | p[1] << 8)));
        if (v >= 800) {
            if (quiet > 2205) {
                onsets.push_back(f);
            }
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

TEST(NoteSoundTiming, KeySoundsStartAtTheirNotesTimesInTheWaveOutput) {
    ASSERT_TRUE(g_waveReady);
    auto music = std::make_unique<CSysMusic>();
    ASSERT_EQ(music->Init(), 1);
    auto sound = std::make_unique<CSoundMgr>();
    ASSERT_TRUE(sound->CreateOutput(0, nullptr));
    sound->InitChannels();
    SPcmFormat format;
    format.formatTag      = 1;
    format.channels       = 1;
    format.samplesPerSec  = 44100;
    format.bitsPerSample  = 16;
    format.blockAlign     = 2;
    format.avgBytesPerSec = 88200;
    const std::vector<uint8_t> tone = TonePcm();
    for (uint32_t id = 0; id < 4; ++id) {
        ASSERT_NE(sound->RegisterKeySound(id, tone, format), 0);
    }

    // Tempo 250: 200 ticks a second; notes 48 ticks (240 ms) apart that sound by themselves.
    STextChart chart = MakeChart(1, {Package(0, 2, {MakeNoteEvent(1), MakeNoteEvent(2),
                                                   MakeNoteEvent(3), MakeNoteEvent(4)})});
    chart.tempo = 250.0f;
    CNewNote note;
    ASSERT_TRUE(LoadDance(note, chart, SNoteRoomInputs{}));
    const std::unique_ptr<ILocalTime> time = CreateLocalTime();
    CNoteSoundMgrOutput               output(*sound);
    note.SetLocalTime(time.get());
    note.SetSoundOutput(&output);
    note.ResetPlayState();
    note.GetEffectLayer().SetCountdownStepMs(0);
    note.StartPlay(0);
    for (int i = 0; i < 1000 && note.GetPlayPhase() == 2 && note.GetPosition() < 200.0f; ++i) {
        time->RunRealTime();
        note.UpdatePlay();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sound.reset();
    music.reset();  // closing the device finishes the wave file

    const std::string              bytes = ReadWholeFile(WaveDevice().wave);
    const std::optional<SWavSound> wave  = ReadWav(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        "output.wav");
    ASSERT_TRUE(wave);
    const std::vector<size_t> onsets = Onsets(*wave);
    ASSERT_EQ(onsets.size(), 4u);
    for (size_t k = 1; k < onsets.size(); ++k) {
        const double gapMs = static_cast<double>(onsets[k] - onsets[0]) / SAMPLE_RATE * 1000.0;
        EXPECT_NEAR(gapMs, 240.0 * static_cast<double>(k), FRAME_60HZ_MS) << k;
    }
}

}  // namespace
