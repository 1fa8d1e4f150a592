#pragma once

// The video libraries (libavformat, libavcodec, libswscale, libswresample, libavutil), loaded on
// the first video opened or captured rather than at start: with what they pull in they are over
// a hundred libraries, most of a short program's start and exit, and a game without them still
// runs, only without its videos.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Each function the reader and the writer call, by the library that defines it.
#define MRV_VIDEO_FUNCTIONS(X)                  \
    X(avutil, av_channel_layout_default)        \
    X(avutil, av_compare_ts)                    \
    X(avutil, av_dict_free)                     \
    X(avutil, av_dict_set)                      \
    X(avutil, av_frame_alloc)                   \
    X(avutil, av_frame_free)                    \
    X(avutil, av_frame_get_buffer)              \
    X(avutil, av_frame_make_writable)           \
    X(avutil, av_frame_unref)                   \
    X(avutil, av_rescale_q)                     \
    X(avutil, av_strerror)                      \
    X(avcodec, av_new_packet)                   \
    X(avcodec, av_packet_alloc)                 \
    X(avcodec, av_packet_free)                  \
    X(avcodec, av_packet_rescale_ts)            \
    X(avcodec, av_packet_unref)                 \
    X(avcodec, avcodec_alloc_context3)          \
    X(avcodec, avcodec_find_encoder)            \
    X(avcodec, avcodec_flush_buffers)           \
    X(avcodec, avcodec_free_context)            \
    X(avcodec, avcodec_open2)                   \
    X(avcodec, avcodec_parameters_copy)         \
    X(avcodec, avcodec_parameters_from_context) \
    X(avcodec, avcodec_parameters_to_context)   \
    X(avcodec, avcodec_receive_frame)           \
    X(avcodec, avcodec_receive_packet)          \
    X(avcodec, avcodec_send_frame)              \
    X(avcodec, avcodec_send_packet)             \
    X(avformat, av_find_best_stream)            \
    X(avformat, av_find_input_format)           \
    X(avformat, av_interleaved_write_frame)     \
    X(avformat, av_read_frame)                  \
    X(avformat, av_seek_frame)                  \
    X(avformat, av_write_trailer)               \
    X(avformat, avformat_alloc_output_context2) \
    X(avformat, avformat_close_input)           \
    X(avformat, avformat_find_stream_info)      \
    X(avformat, avformat_free_context)          \
    X(avformat, avformat_new_stream)            \
    X(avformat, avformat_open_input)            \
    X(avformat, avformat_write_header)          \
    X(avformat, avio_closep)                    \
    X(avformat, avio_open)                      \
    X(swresample, swr_alloc_set_opts2)          \
    X(swresample, swr_convert)                  \
    X(swresample, swr_free)                     \
    X(swresample, swr_get_out_samples)          \
    X(swresample, swr_init)                     \
    X(swscale, sws_freeContext)                 \
    X(swscale, sws_getCachedContext)            \
    X(swscale, sws_getContext)                  \
    X(swscale, sws_scale)

struct VideoFunctions {
#define MRV_VIDEO_FUNCTION(library, name) decltype(&::name) name = nullptr;
    MRV_VIDEO_FUNCTIONS(MRV_VIDEO_FUNCTION)
#undef MRV_VIDEO_FUNCTION
};

// Loads the libraries once (from any thread); false, logged on the first try, when a library or
// one of its functions is missing.
bool LoadVideoLibraries();
// The functions, for code that runs only after LoadVideoLibraries has answered true.
const VideoFunctions& Av();
