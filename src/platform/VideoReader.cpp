#include "platform/VideoReader.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/LogMgr.h"
#include "platform/VideoLibraries.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

// The game's movies are AVI files of MPEG-4 pictures, as our tools and the replay capture write
// them (the capture's sound as 16-bit PCM). Only the AVI reader sees the file, no other
// container's reader guesses at it, no other decoder starts and no path is read as an address.
constexpr char MOVIE_PROTOCOLS[] = "file";
constexpr char MOVIE_FORMATS[]   = "avi";
constexpr char MOVIE_CODECS[]    = "mpeg4,pcm_s16le";

std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(code, text, sizeof text);
    return text;
}

struct InputClose {
    void operator()(AVFormatContext* c) const { Av().avformat_close_input(&c); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { Av().avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { Av().av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { Av().av_packet_free(&p); }
};
struct ScaleFree {
    void operator()(SwsContext* c) const { Av().sws_freeContext(c); }
};

// Options for libavformat or libavcodec, freed with whatever they did not take.
class COptions {
public:
    COptions(std::initializer_list<std::pair<const char*, const char*>> options) {
        for (const auto& [key, value] : options) {
            Av().av_dict_set(&m_dict, key, value, 0);
        }
    }
    ~COptions() { Av().av_dict_free(&m_dict); }
    COptions(const COptions&)                 = delete;
    COptions&      operator=(const COptions&) = delete;
    AVDictionary** Get() { return &m_dict; }

private:
    AVDictionary* m_dict = nullptr;
};

}  // namespace

struct CVideoReader::Decoder {
    std::unique_ptr<AVFormatContext, InputClose> input;
    std::unique_ptr<AVCodecContext, CodecFree>   codec;
    std::unique_ptr<AVFrame, FrameFree>          frame{Av().av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketFree>        packet{Av().av_packet_alloc()};
    std::unique_ptr<SwsContext, ScaleFree>       scale;
    int                                          stream  = -1;
    bool                                         drained = false;
};

CVideoReader::CVideoReader()  = default;
CVideoReader::~CVideoReader() = default;

bool CVideoReader::Open(const std::filesystem::path& path, uint32_t width, uint32_t height) {
    m_decoder.reset();
    if (width == 0 || height == 0 || !LoadVideoLibraries()) {
        return false;
    }
    auto             d   = std::make_unique<Decoder>();
    AVFormatContext* raw = nullptr;
    COptions         input{{"protocol_whitelist", MOVIE_PROTOCOLS},
                   {"format_whitelist", MOVIE_FORMATS},
                   {"codec_whitelist", MOVIE_CODECS}};
    // "file:" first: a name such as "concat:x" is a file's too.
    const std::string url = "file:" + path.string();
    int got = Av().avformat_open_input(&raw, url.c_str(), Av().av_find_input_format(MOVIE_FORMATS),
                                       input.Get());
    if (got < 0) {
        MRV_LOG_WARNING("the video %s cannot be opened: %s", path.string().c_str(),
                        AvText(got).c_str());
        return false;
    }
    d->input.reset(raw);
    if ((got = Av().avformat_find_stream_info(raw, nullptr)) < 0) {
        MRV_LOG_WARNING("the video %s has no readable streams: %s", path.string().c_str(),
                        AvText(got).c_str());
        return false;
    }
    const AVCodec* codec = nullptr;
    d->stream            = Av().av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->stream < 0 || codec == nullptr) {
        MRV_LOG_WARNING("the video %s holds no picture stream this system decodes",
                        path.string().c_str());
        return false;
    }
    d->codec.reset(Av().avcodec_alloc_context3(codec));
    COptions decoder{{"codec_whitelist", MOVIE_CODECS}};
    if (!d->codec ||
        Av().avcodec_parameters_to_context(d->codec.get(), raw->streams[d->stream]->codecpar) < 0 ||
        Av().avcodec_open2(d->codec.get(), codec, decoder.Get()) < 0 || !d->frame || !d->packet) {
        MRV_LOG_WARNING("the video %s: its decoder does not start", path.string().c_str());
        return false;
    }
    m_width   = width;
    m_height  = height;
    m_decoder = std::move(d);
    return true;
}

bool CVideoReader::ReadFrame(std::vector<uint8_t>& bgra, uint32_t* dueMs) {
    if (!m_decoder) {
        return false;
    }
    Decoder& d = *m_decoder;
    for (;;) {
        const int received = Av().avcodec_receive_frame(d.codec.get(), d.frame.get());
        if (received == 0) {
            break;
        }
        if (received != AVERROR(EAGAIN) || d.drained) {
            return false;  // the end, or a decoder fault
        }
        const int read = Av().av_read_frame(d.input.get(), d.packet.get());
        if (read < 0) {
            d.drained = true;
            Av().avcodec_send_packet(d.codec.get(), nullptr);
            continue;
        }
        if (d.packet->stream_index == d.stream) {
            Av().avcodec_send_packet(d.codec.get(), d.packet.get());
        }
        Av().av_packet_unref(d.packet.get());
    }
    const AVFrame& f = *d.frame;
    d.scale.reset(Av().sws_getCachedContext(
        d.scale.release(), f.width, f.height, static_cast<AVPixelFormat>(f.format), int(m_width),
        int(m_height), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!d.scale) {
        return false;
    }
    bgra.resize(size_t(m_width) * m_height * 4);
    uint8_t*  planes[4]  = {bgra.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(m_width) * 4, 0, 0, 0};
    Av().sws_scale(d.scale.get(), f.data, f.linesize, 0, f.height, planes, strides);
    const AVRational base = d.input->streams[d.stream]->time_base;
    const int64_t    pts  = f.best_effort_timestamp == AV_NOPTS_VALUE ? 0 : f.best_effort_timestamp;
    if (dueMs != nullptr) {
        *dueMs = pts > 0 ? uint32_t(Av().av_rescale_q(pts, base, AVRational{1, 1000})) : 0;
    }
    Av().av_frame_unref(d.frame.get());
    return true;
}

bool CVideoReader::Rewind() {
    if (!m_decoder) {
        return false;
    }
    Decoder& d = *m_decoder;
    if (Av().av_seek_frame(d.input.get(), d.stream, 0, AVSEEK_FLAG_BACKWARD) < 0) {
        return false;
    }
    Av().avcodec_flush_buffers(d.codec.get());
    d.drained = false;
    return true;
}
