// The captured replay's video through libavformat, libavcodec, libswscale and libswresample.
// The one rule: the final name only ever holds a whole video; everything on the way lives
// under temporary names that are removed, whatever the outcome.

#include "platform/VideoWriter.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/LogMgr.h"
#include "platform/VideoLibraries.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace {

constexpr int  VIDEO_BIT_RATE      = 4'000'000;
constexpr int  VIDEO_GOP           = 20;  // a key frame each second at 20 fps
constexpr int  AUDIO_CHANNELS      = 2;
constexpr int  AUDIO_CHUNK_FRAMES  = 2205;  // 50 ms at 44.1 kHz
constexpr char FINAL_PART_SUFFIX[] = ".part";

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(code, text, sizeof text);
    return text;
}

void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

struct OutputDeleter {
    void operator()(AVFormatContext* context) const {
        if (context == nullptr)
            return;
        if (context->pb != nullptr && !(context->oformat->flags & AVFMT_NOFILE))
            Av().avio_closep(&context->pb);
        Av().avformat_free_context(context);
    }
};
struct InputDeleter {
    void operator()(AVFormatContext* context) const { Av().avformat_close_input(&context); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { Av().avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { Av().av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { Av().av_packet_free(&packet); }
};
struct ScaleDeleter {
    void operator()(SwsContext* context) const { Av().sws_freeContext(context); }
};
struct ResampleDeleter {
    void operator()(SwrContext* context) const { Av().swr_free(&context); }
};
using OutputPtr   = std::unique_ptr<AVFormatContext, OutputDeleter>;
using InputPtr    = std::unique_ptr<AVFormatContext, InputDeleter>;
using CodecPtr    = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr    = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr   = std::unique_ptr<AVPacket, PacketDeleter>;
using ScalePtr    = std::unique_ptr<SwsContext, ScaleDeleter>;
using ResamplePtr = std::unique_ptr<SwrContext, ResampleDeleter>;

OutputPtr MakeAviOutput(const std::filesystem::path& path, std::string* why) {
    AVFormatContext* raw  = nullptr;
    const int        made = Av().avformat_alloc_output_context2(&raw, nullptr, "avi", nullptr);
    OutputPtr        out(raw);
    if (made < 0 || !out) {
        *why = "no AVI muxer: " + AvError(made);
        return nullptr;
    }
    const int opened = Av().avio_open(&out->pb, path.string().c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) {
        *why = "cannot write " + path.string() + ": " + AvError(opened);
        return nullptr;
    }
    return out;
}

// A song resampled to the video's rate, stereo; empty when it cannot be converted.
std::vector<int16_t> ResampleSong(const SDecodedSound& sound) {
    std::vector<int16_t> out;
    if (sound.rate == 0 || (sound.channels != 1 && sound.channels != 2) || sound.samples.empty())
        return out;
    AVChannelLayout inLayout{}, outLayout{};
    Av().av_channel_layout_default(&inLayout, int(sound.channels));
    Av().av_channel_layout_default(&outLayout, AUDIO_CHANNELS);
    SwrContext* raw = nullptr;
    if (Av().swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, int(VIDEO_AUDIO_RATE),
                                 &inLayout, AV_SAMPLE_FMT_S16, int(sound.rate), 0, nullptr) < 0) {
        return out;
    }
    ResamplePtr swr(raw);
    if (Av().swr_init(swr.get()) < 0)
        return out;
    const int inFrames  = int(sound.samples.size() / sound.channels);
    const int outFrames = Av().swr_get_out_samples(swr.get(), inFrames) + 256;
    out.resize(size_t(outFrames) * AUDIO_CHANNELS);
    uint8_t*       outPlane = reinterpret_cast<uint8_t*>(out.data());
    const uint8_t* inPlane  = reinterpret_cast<const uint8_t*>(sound.samples.data());
    int            got      = Av().swr_convert(swr.get(), &outPlane, outFrames, &inPlane, inFrames);
    if (got < 0) {
        out.clear();
        return out;
    }
    // What the resampler still holds.
    uint8_t*  tail    = outPlane + size_t(got) * AUDIO_CHANNELS * sizeof(int16_t);
    const int flushed = Av().swr_convert(swr.get(), &tail, outFrames - got, nullptr, 0);
    if (flushed > 0)
        got += flushed;
    out.resize(size_t(got) * AUDIO_CHANNELS);
    return out;
}

int64_t MsToAudioFrame(uint32_t ms) {
    return int64_t(ms) * VIDEO_AUDIO_RATE / 1000;
}

}  // namespace

struct CVideoWriter::Encoder {
    OutputPtr output;
    CodecPtr  codec;
    AVStream* stream = nullptr;
    FramePtr  frame;
    PacketPtr packet;
    ScalePtr  scale;

    // Hands what the encoder has ready to the file; false on a write error.
    bool Drain() {
        for (;;) {
            const int got = Av().avcodec_receive_packet(codec.get(), packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0) {
                MRV_LOG_ERROR("the video encoder failed: %s", AvError(got).c_str());
                return false;
            }
            Av().av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int wrote      = Av().av_interleaved_write_frame(output.get(), packet.get());
            if (wrote < 0) {
                MRV_LOG_ERROR("the video cannot be written: %s", AvError(wrote).c_str());
                return false;
            }
        }
    }
};

CVideoWriter::CVideoWriter() = default;

CVideoWriter::~CVideoWriter() {
    Abandon();
}

bool CVideoWriter::IsOpen() const {
    return m_encoder != nullptr;
}

bool CVideoWriter::Open(const std::filesystem::path& tempPath, uint32_t framesPerSecond) {
    Abandon();
    if (framesPerSecond == 0 || framesPerSecond > 120) {
        MRV_LOG_ERROR("a video of %u frames a second cannot be captured", framesPerSecond);
        return false;
    }
    if (!LoadVideoLibraries()) {
        return false;
    }
    auto        e = std::make_unique<Encoder>();
    std::string why;
    e->output = MakeAviOutput(tempPath, &why);
    if (!e->output) {
        MRV_LOG_ERROR("the capture cannot start: %s", why.c_str());
        return false;
    }
    m_tempPath = tempPath;  // from here on a failure removes the file

    const AVCodec* const mpeg4 = Av().avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    e->codec.reset(mpeg4 != nullptr ? Av().avcodec_alloc_context3(mpeg4) : nullptr);
    e->stream = Av().avformat_new_stream(e->output.get(), nullptr);
    e->frame.reset(Av().av_frame_alloc());
    e->packet.reset(Av().av_packet_alloc());
    if (!e->codec || e->stream == nullptr || !e->frame || !e->packet) {
        MRV_LOG_ERROR("the capture cannot start: no MPEG-4 encoder in libavcodec");
        RemoveQuietly(m_tempPath);
        return false;
    }
    AVCodecContext& c = *e->codec;
    c.width           = int(VIDEO_WIDTH);
    c.height          = int(VIDEO_HEIGHT);
    c.time_base       = {1, int(framesPerSecond)};
    c.framerate       = {int(framesPerSecond), 1};
    c.pix_fmt         = AV_PIX_FMT_YUV420P;
    c.bit_rate        = VIDEO_BIT_RATE;
    c.gop_size        = VIDEO_GOP;
    c.thread_count    = 1;  // the capture runs beside the game on one core
    if (e->output->oformat->flags & AVFMT_GLOBALHEADER)
        c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = Av().avcodec_open2(&c, mpeg4, nullptr);
    if (result >= 0)
        result = Av().avcodec_parameters_from_context(e->stream->codecpar, &c);
    if (result >= 0) {
        e->stream->time_base      = c.time_base;
        e->stream->avg_frame_rate = c.framerate;
        e->frame->format          = c.pix_fmt;
        e->frame->width           = c.width;
        e->frame->height          = c.height;
        result                    = Av().av_frame_get_buffer(e->frame.get(), 0);
    }
    if (result >= 0)
        result = Av().avformat_write_header(e->output.get(), nullptr);
    e->scale.reset(Av().sws_getContext(c.width, c.height, AV_PIX_FMT_BGRA, c.width, c.height,
                                       AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr));
    if (result < 0 || !e->scale) {
        MRV_LOG_ERROR("the capture cannot start: %s",
                      result < 0 ? AvError(result).c_str() : "no pixel converter");
        e.reset();
        RemoveQuietly(m_tempPath);
        m_tempPath.clear();
        return false;
    }
    m_encoder = std::move(e);
    m_frames  = 0;
    m_fps     = framesPerSecond;
    return true;
}

bool CVideoWriter::AddFrame(std::span<const uint8_t> pixels) {
    if (!m_encoder)
        return false;
    if (pixels.size() != VIDEO_FRAME_BYTES) {
        MRV_LOG_ERROR("a captured frame holds %zu bytes, expected %zu (800 x 600 x 4)",
                      pixels.size(), VIDEO_FRAME_BYTES);
        return false;
    }
    Encoder& e = *m_encoder;
    if (Av().av_frame_make_writable(e.frame.get()) < 0)
        return false;
    // Bottom-up rows: start at the last row and step backwards.
    const int      stride = int(VIDEO_WIDTH * 4);
    const uint8_t* last   = pixels.data() + size_t(VIDEO_HEIGHT - 1) * size_t(stride);
    const int      step   = -stride;
    Av().sws_scale(e.scale.get(), &last, &step, 0, int(VIDEO_HEIGHT), e.frame->data,
                   e.frame->linesize);
    e.frame->pts     = m_frames;
    const int result = Av().avcodec_send_frame(e.codec.get(), e.frame.get());
    if (result < 0) {
        MRV_LOG_ERROR("the video encoder refused a frame: %s", AvError(result).c_str());
        return false;
    }
    if (!e.Drain())
        return false;
    ++m_frames;
    return true;
}

bool CVideoWriter::CloseTemp() {
    if (!m_encoder)
        return false;
    Encoder& e  = *m_encoder;
    bool     ok = Av().avcodec_send_frame(e.codec.get(), nullptr) >= 0 && e.Drain();
    ok          = Av().av_write_trailer(e.output.get()) >= 0 && ok;
    m_encoder.reset();
    return ok;
}

void CVideoWriter::Abandon() {
    m_encoder.reset();
    if (!m_tempPath.empty()) {
        RemoveQuietly(m_tempPath);
        m_tempPath.clear();
    }
}

bool CVideoWriter::Finish(const std::filesystem::path&    finalPath,
                          std::span<const VideoAudioSpan> audio, std::string* error) {
    std::string why;
    const auto  fail = [&](std::string text) {
        MRV_LOG_ERROR("the captured video %s was not written: %s", finalPath.string().c_str(),
                       text.c_str());
        if (error != nullptr)
            *error = text;
        Abandon();
        return false;
    };
    if (!m_encoder)
        return fail("no capture is running");
    if (!CloseTemp())
        return fail("the captured frames could not be finished");

    AVFormatContext* rawIn = nullptr;
    int result = Av().avformat_open_input(&rawIn, m_tempPath.string().c_str(), nullptr, nullptr);
    InputPtr in(result >= 0 ? rawIn : nullptr);
    if (result >= 0)
        result = Av().avformat_find_stream_info(in.get(), nullptr);
    if (result < 0 || in->nb_streams != 1)
        return fail("the captured frames cannot be read back: " + AvError(result));

    // The sound: the spans laid on one stretch from the first start to the last end.
    uint32_t first = UINT32_MAX, last = 0;
    for (const VideoAudioSpan& span : audio) {
        if (span.sound != nullptr && span.endMs > span.startMs) {
            first = std::min(first, span.startMs);
            last  = std::max(last, span.endMs);
        }
    }
    std::vector<int16_t> sound;
    if (first < last) {
        sound.assign(size_t(MsToAudioFrame(last) - MsToAudioFrame(first)) * AUDIO_CHANNELS, 0);
        for (const VideoAudioSpan& span : audio) {
            if (span.sound == nullptr || span.endMs <= span.startMs)
                continue;
            const std::vector<int16_t> song = ResampleSong(*span.sound);
            const size_t               at =
                size_t(MsToAudioFrame(span.startMs) - MsToAudioFrame(first)) * AUDIO_CHANNELS;
            const size_t room =
                size_t(MsToAudioFrame(span.endMs) - MsToAudioFrame(span.startMs)) * AUDIO_CHANNELS;
            const size_t n =
                std::min({song.size(), room, sound.size() - std::min(at, sound.size())});
            std::copy_n(song.begin(), n, sound.begin() + std::ptrdiff_t(at));
        }
    }

    const std::filesystem::path part = finalPath.string() + FINAL_PART_SUFFIX;
    {
        OutputPtr out = MakeAviOutput(part, &why);
        if (!out)
            return fail(why);
        const AVStream* const inVideo  = in->streams[0];
        AVStream* const       outVideo = Av().avformat_new_stream(out.get(), nullptr);
        AVStream*             outAudio = nullptr;
        result                         = outVideo != nullptr
                                             ? Av().avcodec_parameters_copy(outVideo->codecpar, inVideo->codecpar)
                                             : AVERROR(ENOMEM);
        if (outVideo != nullptr) {
            outVideo->codecpar->codec_tag = 0;
            outVideo->time_base           = inVideo->time_base;
            outVideo->avg_frame_rate      = {int(m_fps), 1};
        }
        if (result >= 0 && !sound.empty()) {
            outAudio = Av().avformat_new_stream(out.get(), nullptr);
            if (outAudio == nullptr) {
                result = AVERROR(ENOMEM);
            } else {
                AVCodecParameters& p    = *outAudio->codecpar;
                p.codec_type            = AVMEDIA_TYPE_AUDIO;
                p.codec_id              = AV_CODEC_ID_PCM_S16LE;
                p.format                = AV_SAMPLE_FMT_S16;
                p.sample_rate           = int(VIDEO_AUDIO_RATE);
                p.bits_per_coded_sample = 16;
                p.block_align           = AUDIO_CHANNELS * 2;
                p.bit_rate              = int64_t(VIDEO_AUDIO_RATE) * AUDIO_CHANNELS * 16;
                Av().av_channel_layout_default(&p.ch_layout, AUDIO_CHANNELS);
                outAudio->time_base = {1, int(VIDEO_AUDIO_RATE)};
            }
        }
        if (result >= 0)
            result = Av().avformat_write_header(out.get(), nullptr);
        if (result < 0) {
            out.reset();
            RemoveQuietly(part);
            return fail("the video file cannot be started: " + AvError(result));
        }

        PacketPtr     video(Av().av_packet_alloc());
        PacketPtr     chunk(Av().av_packet_alloc());
        const int64_t audioStart = MsToAudioFrame(first);
        const int64_t audioTotal = int64_t(sound.size() / AUDIO_CHANNELS);
        int64_t       audioAt    = 0;
        bool          videoLeft  = true;
        bool          haveVideo  = false;
        while (result >= 0 && (videoLeft || audioAt < audioTotal)) {
            if (videoLeft && !haveVideo) {
                const int read = Av().av_read_frame(in.get(), video.get());
                if (read == AVERROR_EOF) {
                    videoLeft = false;
                } else if (read < 0) {
                    result = read;
                    break;
                } else {
                    haveVideo = true;
                }
            }
            // Whichever comes first in time goes next.
            const bool audioFirst =
                audioAt < audioTotal &&
                (!haveVideo || Av().av_compare_ts(audioStart + audioAt, outAudio->time_base,
                                                  video->pts, inVideo->time_base) <= 0);
            if (audioFirst) {
                const int64_t frames = std::min<int64_t>(AUDIO_CHUNK_FRAMES, audioTotal - audioAt);
                const int     bytes  = int(frames) * AUDIO_CHANNELS * 2;
                result               = Av().av_new_packet(chunk.get(), bytes);
                if (result < 0)
                    break;
                std::memcpy(chunk->data, sound.data() + audioAt * AUDIO_CHANNELS, size_t(bytes));
                chunk->pts = chunk->dts = audioStart + audioAt;
                chunk->duration         = frames;
                chunk->stream_index     = outAudio->index;
                chunk->flags |= AV_PKT_FLAG_KEY;
                audioAt += frames;
                result = Av().av_interleaved_write_frame(out.get(), chunk.get());
            } else if (haveVideo) {
                Av().av_packet_rescale_ts(video.get(), inVideo->time_base, outVideo->time_base);
                video->stream_index = outVideo->index;
                video->pos          = -1;
                result              = Av().av_interleaved_write_frame(out.get(), video.get());
                haveVideo           = false;
            }
        }
        if (result >= 0)
            result = Av().av_write_trailer(out.get());
        if (result < 0) {
            out.reset();
            RemoveQuietly(part);
            return fail("the video file cannot be written: " + AvError(result));
        }
    }
    in.reset();
    std::error_code ec;
    std::filesystem::rename(part, finalPath, ec);
    if (ec) {
        RemoveQuietly(part);
        return fail("the finished video cannot be renamed: " + ec.message());
    }
    RemoveQuietly(m_tempPath);
    m_tempPath.clear();
    return true;
}
