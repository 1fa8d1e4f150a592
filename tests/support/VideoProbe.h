#pragma once

// What libavformat finds in a video file the client wrote: the tests of the video writer and of
// a captured replay read their files back with it. Link PkgConfig::FFMPEG.

#include <cstdint>
#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
}

// What libavformat finds in a written file.
struct VideoProbe {
    bool    opened = false;
    int     width = 0, height = 0;
    double  fps          = 0;
    int     videoPackets = 0;
    bool    hasAudio     = false;
    int     audioRate = 0, audioChannels = 0;
    int64_t audioFrames = 0;
};

inline VideoProbe ProbeVideo(const std::filesystem::path& path) {
    VideoProbe       p;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.string().c_str(), nullptr, nullptr) < 0)
        return p;
    p.opened  = avformat_find_stream_info(in, nullptr) >= 0;
    int video = -1, audio = -1;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVCodecParameters* par = in->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            video    = int(i);
            p.width  = par->width;
            p.height = par->height;
            p.fps    = av_q2d(in->streams[i]->avg_frame_rate);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            audio           = int(i);
            p.hasAudio      = par->codec_id == AV_CODEC_ID_PCM_S16LE;
            p.audioRate     = par->sample_rate;
            p.audioChannels = par->ch_layout.nb_channels;
        }
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == video)
            ++p.videoPackets;
        else if (packet->stream_index == audio && p.audioChannels > 0)
            p.audioFrames += packet->size / (2 * p.audioChannels);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&in);
    return p;
}
