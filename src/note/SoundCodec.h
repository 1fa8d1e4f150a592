#pragma once

// The key-sound codecs. A bank entry's data is raw PCM, PCM behind its 18-byte wave format
// record (CPcmCodec) or an Ogg Vorbis stream (COggCodec); each codec turns its form into PCM
// and writes its form from PCM for the bank builder.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/AudioFormat.h"

constexpr uint16_t KEYSOUND_FORMAT_PCM      = WAVE_FORMAT_PCM;
constexpr uint32_t WAVE_FORMAT_RECORD_BYTES = 18;

// The Windows wave format record, as banks store it: the sound layer's PCM description.
using SWaveFormatEx = SPcmFormat;

SWaveFormatEx WaveFormatFromBytes(const uint8_t* record);  // 18 bytes, little-endian
void          WaveFormatToBytes(const SWaveFormatEx& format, uint8_t* record);
// A PCM format of 8 or 16 bits in one or two channels whose block alignment agrees.
bool          IsPlayablePcmFormat(const SWaveFormatEx& format);
SWaveFormatEx MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);

class ISoundCodec {
public:
    virtual ~ISoundCodec() = default;

    // Appends the codec's form of the PCM to `destination`; the bytes written, 0 on failure.
    virtual uint32_t Encode(std::span<const uint8_t> pcm, const SWaveFormatEx& format,
                            std::vector<uint8_t>& destination) = 0;
    // The PCM of `data`. When `pcm` comes in non-empty it is the caller's buffer: its size is a
    // hard limit and a sound that does not fit fails. When it comes in empty the codec sizes
    // it. The PCM bytes produced, 0 on failure (an empty buffer of the codec's own).
    virtual uint32_t Decode(std::span<const uint8_t> data, std::vector<uint8_t>& pcm,
                            SWaveFormatEx& format) = 0;
};

class CPcmCodec : public ISoundCodec {
public:
    uint32_t Encode(std::span<const uint8_t> pcm, const SWaveFormatEx& format,
                    std::vector<uint8_t>& destination) override;
    uint32_t Decode(std::span<const uint8_t> data, std::vector<uint8_t>& pcm,
                    SWaveFormatEx& format) override;
};

class COggCodec : public ISoundCodec {
public:
    explicit COggCodec(float quality = 0.5f) : m_quality(quality) {}

    uint32_t Encode(std::span<const uint8_t> pcm, const SWaveFormatEx& format,
                    std::vector<uint8_t>& destination) override;
    uint32_t Decode(std::span<const uint8_t> data, std::vector<uint8_t>& pcm,
                    SWaveFormatEx& format) override;

private:
    float m_quality;
};

// The growing output of the Ogg decoder: blocks of CHUNK_BLOCK_BYTES in order.
class CChunkBuffer {
public:
    static constexpr int32_t CHUNK_BLOCK_BYTES = 32768;

    void                 Init();          // one empty block
    uint8_t*             WritePointer();  // the free part of the last block; null when it is full
    int32_t              SpaceLeft() const;
    bool                 Commit(int32_t count);  // false (and nothing changes) past the block's end
    std::vector<uint8_t> Join() const;  // every block in order; empty when nothing was written
    void                 Free();

    size_t  GetBlockCount() const { return m_blocks.size(); }
    int32_t GetLastFill() const { return m_lastFill; }

private:
    std::vector<std::unique_ptr<uint8_t[]>> m_blocks;
    int32_t                                 m_lastFill = 0;
};
