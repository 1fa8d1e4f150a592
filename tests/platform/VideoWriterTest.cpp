#include "platform/VideoWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestSupport.h"
#include "VideoProbe.h"

namespace {

// Bottom-up BGRA frames with a bar that moves, so the encoder has something to code.
std::vector<uint8_t> TestFrame(uint32_t index) {
    std::vector<uint8_t> pixels(VIDEO_FRAME_BYTES, 0x40);
    for (uint32_t y = 0; y < VIDEO_HEIGHT; ++y) {
        for (uint32_t x = (index * 13) % VIDEO_WIDTH;
             x < VIDEO_WIDTH && x < (index * 13) % VIDEO_WIDTH + 40; ++x) {
            uint8_t* px = &pixels[(size_t(y) * VIDEO_WIDTH + x) * 4];
            px[0]       = 0x20;
            px[1]       = 0x80;
            px[2]       = 0xF0;
        }
    }
    return pixels;
}

SDecodedSound Tone(uint32_t rate, uint32_t channels, uint32_t ms) {
    SDecodedSound s;
    s.rate              = rate;
    s.channels          = channels;
    const size_t frames = size_t(rate) * ms / 1000;
    for (size_t i = 0; i < frames; ++i) {
        const auto v = int16_t(8000 * std::sin(double(i) * 2 * M_PI * 440 / rate));
        for (uint32_t c = 0; c < channels; ++c)
            s.samples.push_back(v);
    }
    return s;
}

bool NoLeftovers(const CTempDir& dir, const std::filesystem::path& keep) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        if (entry.path() != keep)
            return false;
    }
    return true;
}

// Three seconds at 20 fps with the round's song from 50 ms to the end: what a capture of the
// solo sample hands over.
TEST(VideoWriter, ThreeSecondsBecomeAnAviWithTheSongAtItsSpan) {
    struct Case {
        const char* name;
        uint32_t    rate, channels;
    };
    const Case cases[] = {{"mono 22 kHz", 22050, 1}, {"stereo 44.1 kHz", 44100, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir     dir;
        const auto   temp  = dir / "20261215_120000_temp.avi";
        const auto   final = dir / "20261215_120000.avi";
        CVideoWriter writer;
        ASSERT_TRUE(writer.Open(temp, 20));
        EXPECT_TRUE(std::filesystem::exists(temp));
        for (uint32_t i = 0; i < 60; ++i) {
            ASSERT_TRUE(writer.AddFrame(TestFrame(i)));
        }
        const SDecodedSound  song = Tone(c.rate, c.channels, 5000);  // longer than its span
        const VideoAudioSpan span{50, 3000, &song};
        ASSERT_TRUE(writer.Finish(final, {&span, 1}));

        const VideoProbe p = ProbeVideo(final);
        ASSERT_TRUE(p.opened);
        EXPECT_EQ(p.width, 800);
        EXPECT_EQ(p.height, 600);
        EXPECT_NEAR(p.fps, 20.0, 0.01);
        EXPECT_NEAR(p.videoPackets, 60, 1);
        ASSERT_TRUE(p.hasAudio);
        EXPECT_EQ(p.audioRate, 44100);
        EXPECT_EQ(p.audioChannels, 2);
        EXPECT_NEAR(double(p.audioFrames) / 44100.0, 2.95, 0.01);
        EXPECT_TRUE(NoLeftovers(dir, final)) << "the temporary files must go";
    }
}

TEST(VideoWriter, FailuresLeaveNoFileBehind) {
    CTempDir dir;
    {
        SCOPED_TRACE("a frame of another size is refused, the capture goes on");
        CVideoWriter writer;
        ASSERT_TRUE(writer.Open(dir / "a_temp.avi", 20));
        EXPECT_FALSE(writer.AddFrame(std::vector<uint8_t>(640 * 480 * 4)));
        EXPECT_TRUE(writer.AddFrame(TestFrame(0)));
        EXPECT_EQ(writer.GetFrameCount(), 1u);
        writer.Abandon();
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
    {
        SCOPED_TRACE("an unwritable final folder: neither video stays");
        CVideoWriter writer;
        ASSERT_TRUE(writer.Open(dir / "b_temp.avi", 20));
        ASSERT_TRUE(writer.AddFrame(TestFrame(0)));
        std::string error;
        EXPECT_FALSE(writer.Finish(dir / "missing" / "b.avi", {}, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
    {
        SCOPED_TRACE("a writer dropped mid-capture removes its temporary file");
        {
            CVideoWriter writer;
            ASSERT_TRUE(writer.Open(dir / "c_temp.avi", 20));
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
    {
        SCOPED_TRACE("no song: a silent video");
        CVideoWriter writer;
        ASSERT_TRUE(writer.Open(dir / "d_temp.avi", 20));
        ASSERT_TRUE(writer.AddFrame(TestFrame(0)));
        ASSERT_TRUE(writer.AddFrame(TestFrame(1)));
        ASSERT_TRUE(writer.Finish(dir / "d.avi", {}));
        const VideoProbe p = ProbeVideo(dir / "d.avi");
        EXPECT_TRUE(p.opened);
        EXPECT_FALSE(p.hasAudio);
        EXPECT_EQ(p.videoPackets, 2);
    }
    EXPECT_FALSE(CVideoWriter().Open(dir / "e_temp.avi", 0));
    EXPECT_FALSE(CVideoWriter().Open(dir / "missing" / "f_temp.avi", 20));
}

}  // namespace
