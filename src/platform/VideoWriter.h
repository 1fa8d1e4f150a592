#pragma once

// The video of a captured replay, over FFmpeg's libraries: MPEG-4 video in an AVI, 16-bit PCM
// sound. Frames go to a video-only temporary file while the replay plays; `Finish` then copies
// that video into the final file beside the rounds' songs, each at its span, and removes the
// temporary file. The final file is written under a temporary name and renamed, so a failed
// capture never leaves half a video under the final name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/AudioDecoder.h"

constexpr uint32_t VIDEO_WIDTH       = 800;
constexpr uint32_t VIDEO_HEIGHT      = 600;
constexpr size_t   VIDEO_FRAME_BYTES = size_t(VIDEO_WIDTH) * VIDEO_HEIGHT * 4;
constexpr uint32_t VIDEO_AUDIO_RATE  = 44100;

// A song of the video: its decoded sound from its first sample, laid at [startMs, endMs) of
// the video; what lies past the end of the song is silence.
struct VideoAudioSpan {
    uint32_t             startMs = 0;
    uint32_t             endMs   = 0;
    const SDecodedSound* sound   = nullptr;
};

class CVideoWriter {
public:
    CVideoWriter();
    ~CVideoWriter();  // an unfinished capture is abandoned: its temporary file removed
    CVideoWriter(const CVideoWriter&)            = delete;
    CVideoWriter& operator=(const CVideoWriter&) = delete;

    // Starts the video-only temporary file. False (logged) when it cannot be made.
    bool Open(const std::filesystem::path& tempPath, uint32_t framesPerSecond);
    // One 800 x 600 frame of 32-bit pixels (bytes B, G, R, A), rows bottom-up, as the render
    // system reads its recording target back. False (logged) for a frame of another size or a
    // failing encoder.
    bool AddFrame(std::span<const uint8_t> pixels);
    // Writes the final video from the temporary file and `audio`, then removes the temporary
    // file whatever happened. False (logged, `error` set) when no final file was made.
    bool Finish(const std::filesystem::path& finalPath, std::span<const VideoAudioSpan> audio,
                std::string* error = nullptr);
    // Stops without a final video; the temporary file goes.
    void Abandon();

    bool     IsOpen() const;
    uint32_t GetFrameCount() const { return m_frames; }
    uint32_t GetFrameRate() const { return m_fps; }

private:
    struct Encoder;
    bool CloseTemp();

    std::unique_ptr<Encoder> m_encoder;
    std::filesystem::path    m_tempPath;
    uint32_t                 m_frames = 0;
    uint32_t                 m_fps    = 0;
};
