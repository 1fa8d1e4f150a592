/*
 * Checks the song clock against what really sounded: a tone is played, paused and resumed on a
 * device that writes a wave file, and the lengths of tone in that file are compared with the
 * positions the manager reported. ToneStretches gives those lengths in frames and RATE_PER_MS
 * turns them into milliseconds. The device has to be closed before the file is read. A second test
 * relies on the manager's reports alone: it seeks, lets a song run out and loads a file that is
 * not there.
 */
#include <cstdlib>

#include "MusicPack.h"
#include "SoundFixture.h"
#include "platform/WavReader.h"

namespace {

// Holds only for 44100 Hz output, which the test asserts before dividing: 30870 frames are 700 ms.
constexpr double RATE_PER_MS = 44.1;

// Lengths in frames of the stretches where the output carries the tone.
std::vector<size_t> ToneStretches(const SWavSound& wave) {
    const size_t        channels  = wave.format.channels;
    const size_t        frames    = wave.pcm.size() / wave.format.blockAlign;
    constexpr int       THRESHOLD = 1500;
    constexpr size_t    GAP       = 4410;  // 100 ms of quiet ends a stretch
    std::vector<size_t> stretches;
    size_t              start = 0, last = 0;
    bool                inTone = false;
    // A sine dips below the threshold around every zero crossing, so one quiet frame ends nothing.
    // The last loud frame is remembered and the quiet after it is not counted: loud from frame 100
    // to 499 gives 400, stored once frame 4910 is still quiet.
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* p    = wave.pcm.data() + f * wave.format.blockAlign;
        int            peak = 0;
        for (size_t c = 0; c < channels; ++c) {
            // Samples are little-endian, and the cast brings the sign back: bytes 18 FC make
            // 0xFC18, which is -1000.
            const int16_t v = static_cast<int16_t>(p[2 * c] | p[2 * c + 1] << 8);
            peak            = std::max(peak, std::abs(static_cast<int>(v)));
        }
        if (peak >= THRESHOLD) {
            if (!inTone) {
                inTone = true;
                start  = f;
            }
            last = f;
        } else if (inTone && f - last > GAP) {
            stretches.push_back(last + 1 - start);
            inTone = false;
        }
    }
    // A tone that runs to the end of the file has no gap behind it to close its stretch.
    if (inTone) {
        stretches.push_back(last + 1 - start);
    }
    return stretches;
}

}  // namespace

class SongPosition : public CSoundFixture {};

// The position follows the samples the device has really played: twice paused, the positions
// match the stretches of tone that reached the wave file.
TEST_F(SongPosition, FollowsTheSamplesPlayed) {
    SToneSpec tone;
    tone.seconds   = 4;
    tone.amplitude = 0.6f;
    WriteGameFile(m_install.Path(), "Music\\song.ogg", EncodeToneOgg(tone));

    m_mgr->SetGameMusicVolume(255);
    EXPECT_EQ(m_mgr->LoadSong("Music\\song.ogg"), 1);
    EXPECT_EQ(m_mgr->GetSongLengthMs(), 4000u);
    EXPECT_EQ(m_mgr->GetSongPositionMs(), 0u);
    EXPECT_FALSE(m_mgr->IsSongPlaying());

    CSoundChannel* const song = m_mgr->GetSongChannel();
    m_mgr->ResumeSong();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // Paused before the position is read, so that no sample can play between the reading and the
    // halt.
    song->Pause();
    const uint32_t first = m_mgr->GetSongPositionMs();
    // This wait also puts more than GAP of quiet into the file, without which both plays would
    // merge into one stretch.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(m_mgr->GetSongPositionMs(), first);  // paused: the clock holds

    m_mgr->ResumeSong();
    uint32_t previous = first;
    for (int i = 0; i < 20; ++i) {  // never runs backwards while the stream refills
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const uint32_t now = m_mgr->GetSongPositionMs();
        EXPECT_GE(now, previous);
        previous = now;
    }
    song->Pause();
    const uint32_t second = m_mgr->GetSongPositionMs();
    EXPECT_GT(second, 1200u);  // past the first few stream buffers
    // Remaining time counts whole seconds played: at 1500 ms it is 4 - 1 = 3.
    EXPECT_EQ(m_mgr->GetSongRemaining(), 4 - static_cast<int32_t>(second / 1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_mgr->StopSong();

    // Closing the device finishes the wave file.
    m_mgr.reset();
    m_music.reset();
    const std::string              bytes = ReadWholeFile(WaveOutputPath());
    const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size());
    const std::optional<SWavSound> wave = ReadWav(view, "output.wav");
    ASSERT_TRUE(wave);
    ASSERT_EQ(wave->format.samplesPerSec, 44100u);
    const std::vector<size_t> stretches = ToneStretches(*wave);
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_NEAR(stretches[0] / RATE_PER_MS, first, 10.0);
    // The position runs on across the pause, so the second stretch is the difference: 700 and then
    // 1500 ms expect 800 ms of tone.
    EXPECT_NEAR(stretches[1] / RATE_PER_MS, second - first, 10.0);
}

TEST_F(SongPosition, SeeksAndEndsAtTheSongLength) {
    SToneSpec tone;
    tone.seconds = 1.5;
    WriteGameFile(m_install.Path(), "Music\\short.ogg", EncodeToneOgg(tone));
    m_mgr->LoadSong("Music\\short.ogg");
    // Leaves 300 ms to play, well within the three seconds WaitFor allows.
    m_mgr->SetSongPositionMs(1200);
    EXPECT_NEAR(m_mgr->GetSongPositionMs(), 1200, 1);
    m_mgr->ResumeSong();
    CSoundChannel* const song = m_mgr->GetSongChannel();
    EXPECT_TRUE(WaitFor([&] { return !song->IsPlaying(); }));
    EXPECT_EQ(m_mgr->GetSongPositionMs(), 1500u);
    EXPECT_EQ(m_mgr->GetSongRemaining(), 0);

    m_mgr->LoadSong("Music\\missing.ogg");  // silent, position 0
    EXPECT_EQ(m_mgr->GetSongLengthMs(), 0u);
    EXPECT_EQ(m_mgr->GetSongPositionMs(), 0u);
}
