// The rendered output that tests drive by their own clock: nothing plays until it is rendered,
// positions count exactly the frames rendered, and a stream plays out whole however large the
// steps of the clock are.

#include <algorithm>
#include <cmath>

#include "MusicPack.h"
#include "SoundFixture.h"
#include "platform/AudioDevice.h"

namespace {

class RenderedOutput : public CSoundFixture {
protected:
    void SetUp() override {
        CAudioDevice::UseRenderedOutput(true);
        CSoundFixture::SetUp();
        m_rate = CAudioDevice::GetRenderedRate();
        ASSERT_NE(m_rate, 0u);
    }
    void TearDown() override {
        CSoundFixture::TearDown();
        CAudioDevice::UseRenderedOutput(false);
    }

    // Frames of `ms` at the output's rate, as the fraction carried between renders adds up.
    uint64_t FramesOf(uint64_t ms) const { return ms * m_rate / 1000; }

    uint32_t m_rate = 0;
};

// The longest run of quiet frames between the first and the last loud one, and their span.
struct SLoudSpan {
    size_t first = 0, last = 0, longestQuiet = 0;
};
SLoudSpan FindLoudSpan(const std::vector<float>& stereo) {
    SLoudSpan span;
    bool      seen  = false;
    size_t    quiet = 0;
    for (size_t f = 0; f < stereo.size() / 2; ++f) {
        if (std::max(std::abs(stereo[2 * f]), std::abs(stereo[2 * f + 1])) < 0.02f) {
            ++quiet;
            continue;
        }
        if (!seen) {
            span.first = f;
            seen       = true;
        } else {
            span.longestQuiet = std::max(span.longestQuiet, quiet);
        }
        span.last = f;
        quiet     = 0;
    }
    return span;
}

}  // namespace

// A key sound moves only by what is rendered, to the frame, and ends with its last frame.
TEST_F(RenderedOutput, APlayedSoundsPositionCountsTheFramesRendered) {
    const uint32_t                     lengthFrames = m_rate * 3 / 2;  // 1.5 s
    const std::shared_ptr<CAudioSound> sound =
        CAudioSound::CreatePcm(MakePcmFormat(1, 16, m_rate), MakeTonePcm(lengthFrames, 1, m_rate));
    ASSERT_TRUE(sound);
    CAudioSource source;
    ASSERT_TRUE(source.Play(sound, AudioLoop::Once, false));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(source.GetPositionFrames(), 0u);  // the wall clock moves nothing

    // 62 steps of 16 ms and half of one are a second to the frame; then uneven steps.
    uint64_t rendered = 0;
    for (int i = 0; i < 62; ++i) {
        CAudioDevice::Render(16);
        rendered += 16;
        ASSERT_EQ(source.GetPositionFrames(), FramesOf(rendered)) << rendered << " ms";
    }
    CAudioDevice::Render(8);
    EXPECT_EQ(source.GetPositionFrames(), m_rate);
    EXPECT_EQ(source.GetPositionMs(), 1000u);
    rendered = 1000;
    for (const uint32_t step : {1u, 17u, 333u, 148u}) {
        CAudioDevice::Render(step);
        rendered += step;
        EXPECT_EQ(source.GetPositionFrames(), FramesOf(rendered)) << rendered << " ms";
        EXPECT_TRUE(source.IsPlaying()) << rendered << " ms";
    }
    ASSERT_EQ(rendered, 1499u);
    CAudioDevice::Render(1);
    EXPECT_FALSE(source.IsPlaying());
}

// The song is refilled by the renders alone: at every step its position is what was rendered,
// and its tone reaches the output whole, without a gap, however few and large the steps.
TEST_F(RenderedOutput, ASongPlaysToItsEndHoweverLargeTheSteps) {
    SToneSpec tone;
    tone.seconds   = 3;
    tone.rate      = m_rate;
    tone.amplitude = 0.6f;
    WriteGameFile(m_install.Path(), "Music\\song.ogg", EncodeToneOgg(tone));
    m_mgr->SetGameMusicVolume(255);

    for (const uint32_t step : {16u, 250u, 1000u, 5000u}) {
        SCOPED_TRACE(testing::Message() << "steps of " << step << " ms");
        ASSERT_EQ(m_mgr->LoadSong("Music\\song.ogg"), 1);
        ASSERT_EQ(m_mgr->GetSongLengthMs(), 3000u);
        CSoundChannel* const song = m_mgr->GetSongChannel();
        m_mgr->ResumeSong();
        std::vector<float> mixed;
        uint32_t           rendered = 0;
        while (rendered < 3000) {
            CAudioDevice::RenderInto(step, mixed);
            rendered += step;
            if (rendered < 3000) {
                EXPECT_TRUE(song->IsPlaying()) << rendered << " ms";
                EXPECT_NEAR(m_mgr->GetSongPositionMs(), rendered, 1) << rendered << " ms";
            }
        }
        EXPECT_FALSE(song->IsPlaying());
        EXPECT_EQ(m_mgr->GetSongPositionMs(), 3000u);

        const SLoudSpan span = FindLoudSpan(mixed);
        EXPECT_LE(span.first, FramesOf(1));
        EXPECT_NEAR(static_cast<double>(span.last + 1 - span.first), FramesOf(3000),
                    static_cast<double>(FramesOf(2)));
        EXPECT_LT(span.longestQuiet, FramesOf(1));
        m_mgr->StopSong();
    }
}
