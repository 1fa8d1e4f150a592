/*
 * Parses a WAVE file already in memory and hands back its format together with a view of its
 * samples. ReadWav checks the RIFF header, then walks the chunks in file order, keeping the last
 * format chunk it accepted until a data chunk ends the walk. The helpers read little-endian fields
 * byte by byte and recognise the extensible form of PCM. No sample is copied, so the result is
 * usable only while the caller's bytes are.
 */
#include "platform/WavReader.h"

#include <cstring>

#include "platform/LogMgr.h"

namespace {

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a
// signed int. The bytes 44 AC 00 00 (hex) give 0xAC44, which is 44100.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr size_t RIFF_HEADER_SIZE  = 12;
constexpr size_t CHUNK_HEADER_SIZE = 8;
constexpr size_t FMT_MIN_SIZE      = 16;

// WAVE_FORMAT_EXTENSIBLE whose sub-format is PCM counts as PCM.
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
constexpr size_t   FMT_EXTENSIBLE_SIZE    = 40;
constexpr uint8_t  PCM_SUBFORMAT_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool IsExtensiblePcm(const uint8_t* fmt, uint32_t size) {
    // The size test comes first because the other two read up to byte 39: a two-byte tag at 24 and
    // 14 bytes from 26 on.
    return size >= FMT_EXTENSIBLE_SIZE && ReadU16(fmt + 24) == WAVE_FORMAT_PCM &&
           std::memcmp(fmt + 26, PCM_SUBFORMAT_TAIL, sizeof PCM_SUBFORMAT_TAIL) == 0;
}

}  // namespace

std::optional<SWavSound> ReadWav(std::span<const uint8_t> bytes, const char* name) {
    if (bytes.size() < RIFF_HEADER_SIZE || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        MRV_LOG_ERROR("%s: not a RIFF WAVE file", name);
        return std::nullopt;
    }

    std::optional<SPcmFormat> format;
    size_t                    pos = RIFF_HEADER_SIZE;
    // pos stays within bytes.size(), since it starts at 12 after the length check and moves only
    // by steps that fit in left; the unsigned subtraction therefore cannot wrap.
    while (bytes.size() - pos >= CHUNK_HEADER_SIZE) {
        const uint8_t* chunk = bytes.data() + pos;
        const uint32_t size  = ReadU32(chunk + 4);
        const size_t   body  = pos + CHUNK_HEADER_SIZE;
        const size_t   left  = bytes.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < FMT_MIN_SIZE || size > left) {
                MRV_LOG_ERROR("%s: format chunk of %u bytes does not fit", name, size);
                return std::nullopt;
            }
            const uint8_t* f = bytes.data() + body;
            SPcmFormat     fmt;
            fmt.formatTag      = ReadU16(f);
            fmt.channels       = ReadU16(f + 2);
            fmt.samplesPerSec  = ReadU32(f + 4);
            fmt.avgBytesPerSec = ReadU32(f + 8);
            fmt.blockAlign     = ReadU16(f + 12);
            fmt.bitsPerSample  = ReadU16(f + 14);
            if (fmt.formatTag == WAVE_FORMAT_EXTENSIBLE && IsExtensiblePcm(f, size)) {
                fmt.formatTag = WAVE_FORMAT_PCM;
            }
            if (!IsPlayablePcm(fmt)) {
                MRV_LOG_ERROR("%s: unsupported format (tag %u, %u channels, %u bits, %u Hz)", name,
                              fmt.formatTag, fmt.channels, fmt.bitsPerSample, fmt.samplesPerSec);
                return std::nullopt;
            }
            format = fmt;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format) {
                MRV_LOG_ERROR("%s: data chunk before the format chunk", name);
                return std::nullopt;
            }
            // Many writers leave a wrong size behind; play what is really there.
            size_t pcmSize = size;
            if (pcmSize > left) {
                MRV_LOG_WARNING("%s: data chunk of %u bytes cut to the %zu present", name, size,
                                left);
                pcmSize = left;
            }
            // Drops a partial frame at the end: 1003 bytes with a blockAlign of 4 leave 1000.
            pcmSize -= pcmSize % format->blockAlign;
            if (pcmSize == 0) {
                MRV_LOG_ERROR("%s: no sample data", name);
                return std::nullopt;
            }
            return SWavSound{*format, bytes.subspan(body, pcmSize)};
        }
        // Chunks are padded to an even size.
        const size_t next = static_cast<size_t>(size) + (size & 1u);
        // A last chunk of 5 bytes without its pad byte needs 6 where 5 are left and ends the walk
        // too; nothing could follow it.
        if (next > left) {
            break;
        }
        pos = body + next;
    }
    MRV_LOG_ERROR("%s: no %s chunk", name, format ? "data" : "format");
    return std::nullopt;
}
