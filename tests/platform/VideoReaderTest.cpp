#include "platform/VideoReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/VideoWriter.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// A second of a moving bar, as the sample movies are made, with the capture's sound track.
void WriteOwnMovie(const std::filesystem::path& path) {
    CVideoWriter writer;
    ASSERT_TRUE(writer.Open(path.string() + ".part", 10));
    std::vector<uint8_t> pixels(VIDEO_FRAME_BYTES, 0x40);
    for (uint32_t frame = 0; frame < 10; ++frame) {
        for (size_t i = frame * 4 * 60; i < pixels.size(); i += 4 * VIDEO_WIDTH) {
            pixels[i] = 0xF0;
        }
        ASSERT_TRUE(writer.AddFrame(pixels));
    }
    SDecodedSound sound;
    sound.rate     = 22050;
    sound.channels = 1;
    sound.samples.assign(22050, 1000);
    const VideoAudioSpan span{0, 1000, &sound};
    ASSERT_TRUE(writer.Finish(path, {&span, 1}));
}

struct Packet {
    std::string bytes;
    bool        key = true;
};

// One picture stream of `par` in the container `format`, a packet every tenth of a second.
void WriteStream(const std::filesystem::path& path, const char* format,
                 const AVCodecParameters& par, const std::vector<Packet>& packets) {
    AVFormatContext* out = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, format, nullptr), 0) << format;
    AVStream* const stream = avformat_new_stream(out, nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_GE(avcodec_parameters_copy(stream->codecpar, &par), 0);
    stream->codecpar->codec_tag = 0;
    stream->time_base           = {1, 10};
    ASSERT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(out, nullptr), 0) << format;
    int64_t at = 0;
    for (const Packet& p : packets) {
        AVPacket* packet = av_packet_alloc();
        ASSERT_GE(av_new_packet(packet, int(p.bytes.size())), 0);
        std::memcpy(packet->data, p.bytes.data(), p.bytes.size());
        packet->pts = packet->dts = at++;
        packet->flags             = p.key ? AV_PKT_FLAG_KEY : 0;
        av_packet_rescale_ts(packet, {1, 10}, stream->time_base);
        ASSERT_GE(av_interleaved_write_frame(out, packet), 0);
        av_packet_free(&packet);
    }
    ASSERT_GE(av_write_trailer(out), 0);
    avio_closep(&out->pb);
    avformat_free_context(out);
}

// The MPEG-4 pictures of one of our movies, as another container holds them.
void Remux(const std::filesystem::path& from, const std::filesystem::path& to, const char* format) {
    AVFormatContext* in = nullptr;
    ASSERT_GE(avformat_open_input(&in, from.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(in, nullptr), 0);
    const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(video, 0);
    std::vector<Packet> packets;
    AVPacket*           packet = av_packet_alloc();
    while (av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == video) {
            packets.push_back(
                {std::string(reinterpret_cast<const char*>(packet->data), size_t(packet->size)),
                 (packet->flags & AV_PKT_FLAG_KEY) != 0});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    WriteStream(to, format, *in->streams[video]->codecpar, packets);
    avformat_close_input(&in);
}

// Uncompressed pictures in an AVI: the container the game's movies use, a codec they do not.
void WriteRawAvi(const std::filesystem::path& path) {
    AVCodecParameters* par     = avcodec_parameters_alloc();
    par->codec_type            = AVMEDIA_TYPE_VIDEO;
    par->codec_id              = AV_CODEC_ID_RAWVIDEO;
    par->format                = AV_PIX_FMT_BGR24;
    par->width                 = 16;
    par->height                = 12;
    par->bits_per_coded_sample = 24;
    WriteStream(path, "avi", *par, std::vector<Packet>(5, {std::string(16 * 12 * 3, '\x60')}));
    avcodec_parameters_free(&par);
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Frames read at the size asked for, at most `most`.
int FramesRead(CVideoReader& reader, int most) {
    std::vector<uint8_t> frame;
    uint32_t             due  = 0;
    int                  read = 0;
    while (read < most && reader.ReadFrame(frame, &due)) {
        EXPECT_EQ(frame.size(), 16u * 12u * 4u);
        ++read;
    }
    return read;
}

// A movie as our tools and the replay capture write them plays, and rewinds (the sample
// installation's own is played by the movie control's test).
TEST(VideoReader, TheGamesKindOfMoviePlays) {
    CTempDir dir;
    WriteOwnMovie(dir / "own.avi");
    CVideoReader reader;
    ASSERT_TRUE(reader.Open(dir / "own.avi", 16, 12));
    EXPECT_EQ(FramesRead(reader, 20), 10);
    EXPECT_TRUE(reader.Rewind());
    EXPECT_EQ(FramesRead(reader, 1), 1);
}

// Whatever else libavformat would read is refused at Open, whatever the file is called.
TEST(VideoReader, AnythingButTheMoviesKindIsRefused) {
    CTempDir dir;
    WriteOwnMovie(dir / "own.avi");
    std::filesystem::create_directories(dir / "concat:");
    std::filesystem::copy_file(dir / "own.avi", dir / "concat:" / "own.avi");
    const std::string picture = "P6\n16 12\n255\n" + std::string(16 * 12 * 3, '\x7F');
    const struct {
        const char*                                       name;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
        {"picture.avi", [&](const auto& path) { WriteText(path, picture); }},
        {"matroska.avi", [&](const auto& path) { Remux(dir / "own.avi", path, "matroska"); }},
        {"raw.avi", [](const auto& path) { WriteRawAvi(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(dir / c.name);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        CVideoReader reader;
        EXPECT_FALSE(reader.Open(dir / c.name, 16, 12));
        EXPECT_FALSE(reader.IsOpen());
    }
    // A path that reads as another protocol's address is a file name: there is no file
    // "own.avi" beside "concat:", only the one inside it.
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    CVideoReader reader;
    EXPECT_FALSE(reader.Open("concat:own.avi", 16, 12));
    EXPECT_TRUE(reader.Open(std::filesystem::path("concat:") / "own.avi", 16, 12));
    std::filesystem::current_path(home);
}

}  // namespace
