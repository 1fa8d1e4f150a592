// A chart played through the sound manager into the rendered output, frame by frame on a
// manual clock as the test walks drive the client: each note's key sound starts in the mixed
// output where the note lies in the chart, at the latest one frame after.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "NoteFixture.h"
#include "PlayFixture.h"
#include "note/NoteSoundOutput.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"

namespace {

constexpr double   SAMPLE_RATE = 44100.0;
constexpr uint32_t FRAME_MS    = 16;

// 40 ms of a 440 Hz tone, 16-bit mono.
std::vector<uint8_t> TonePcm() {
    std::vector<uint8_t> pcm;
    for (int i = 0; i < 1764; ++i) {
        const auto v =
            static_cast<int16_t>(20000 * std::sin(2 * std::numbers::pi * 440 * i / SAMPLE_RATE));
        pcm.push_back(static_cast<uint8_t>(v & 0xFF));
        pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return pcm;
}

// Frames of the stereo output where a tone starts after at least 50 ms of quiet.
std::vector<size_t> Onsets(const std::vector<float>& stereo, uint32_t rate) {
    std::vector<size_t> onsets;
    size_t              quiet = SIZE_MAX;
    for (size_t f = 0; f < stereo.size() / 2; ++f) {
        if (std::max(std::abs(stereo[2 * f]), std::abs(stereo[2 * f + 1])) >= 0.025f) {
            if (quiet > rate / 20) {
                onsets.push_back(f);
            }
            quiet = 0;
        } else if (quiet != SIZE_MAX) {
            ++quiet;
        }
    }
    return onsets;
}

TEST(NoteSoundTiming, KeySoundsStartAtTheirNotesTimesInTheOutput) {
    CAudioDevice::UseRenderedOutput(true);
    CManualClockScope clock(5000);
    auto              music = std::make_unique<CSysMusic>();
    ASSERT_EQ(music->Init(), 1);
    auto sound = std::make_unique<CSoundMgr>();
    ASSERT_TRUE(sound->CreateOutput(0, nullptr));
    sound->InitChannels();
    const uint32_t rate = CAudioDevice::GetRenderedRate();
    ASSERT_NE(rate, 0u);
    SPcmFormat format;
    format.formatTag                = 1;
    format.channels                 = 1;
    format.samplesPerSec            = 44100;
    format.bitsPerSample            = 16;
    format.blockAlign               = 2;
    format.avgBytesPerSec           = 88200;
    const std::vector<uint8_t> tone = TonePcm();
    for (uint32_t id = 0; id < 4; ++id) {
        ASSERT_NE(sound->RegisterKeySound(id, tone, format), 0);
    }

    // Tempo 250: 200 ticks a second; notes 48 ticks (240 ms) apart that sound by themselves.
    STextChart chart = MakeChart(
        1,
        {Package(0, 2, {MakeNoteEvent(1), MakeNoteEvent(2), MakeNoteEvent(3), MakeNoteEvent(4)})});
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
    // A frame as the client runs it: the engine plays what is due, then the frame's sound is
    // mixed and the clock moves on.
    std::vector<float> mixed;
    for (int i = 0; i < 1000 && note.GetPlayPhase() == 2 && note.GetPosition() < 200.0f; ++i) {
        time->RunRealTime();
        note.UpdatePlay();
        CAudioDevice::RenderInto(FRAME_MS, mixed);
        clock.Advance(FRAME_MS);
    }
    CAudioDevice::RenderInto(100, mixed);
    sound.reset();
    music.reset();
    CAudioDevice::UseRenderedOutput(false);

    const std::vector<size_t> onsets = Onsets(mixed, rate);
    ASSERT_EQ(onsets.size(), 4u);
    // The first note lies at the play's start; each later one sounds in the first frame at or
    // after its time, never before it and never a frame late.
    for (size_t k = 1; k < onsets.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "note " << k);
        const uint64_t noteMs = 240 * k;
        EXPECT_GE(onsets[k] - onsets[0], noteMs * rate / 1000);
        EXPECT_LE(onsets[k] - onsets[0], (noteMs + FRAME_MS) * rate / 1000 + 1);
    }
}

}  // namespace
