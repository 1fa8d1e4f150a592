#pragma once

// Decoders of sound files held in memory (Ogg Vorbis through libvorbisfile, WAV through our
// reader) to interleaved 16-bit PCM. Music is decoded as it plays, effects whole. A broken file
// is logged and refused; a decoder never throws.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AudioFormat.h"

class IAudioDecoder {
public:
    virtual ~IAudioDecoder() = default;

    virtual uint32_t GetRate() const        = 0;
    virtual uint32_t GetChannels() const    = 0;  // 1 or 2
    virtual uint64_t GetTotalFrames() const = 0;

    // Up to `frames` frames into `out` (frames × channels samples); 0 at the end or on an error
    // the decoder cannot step over.
    virtual size_t Read(int16_t* out, size_t frames) = 0;
    virtual bool   SeekFrame(uint64_t frame)         = 0;
};

// The decoder keeps the bytes. `name` only labels log entries.
std::unique_ptr<IAudioDecoder> OpenOggDecoder(std::vector<uint8_t> bytes, const char* name);
std::unique_ptr<IAudioDecoder> OpenWavDecoder(std::vector<uint8_t> bytes, const char* name);
// Picks the decoder from the file's first bytes ("OggS" or "RIFF").
std::unique_ptr<IAudioDecoder> OpenAudioDecoder(std::vector<uint8_t> bytes, const char* name);

struct SDecodedSound {
    uint32_t             rate     = 0;
    uint32_t             channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

// Decodes a whole file; nullopt when it cannot be opened or holds no samples.
std::optional<SDecodedSound> DecodeWholeSound(std::vector<uint8_t> bytes, const char* name);
