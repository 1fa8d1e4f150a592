#include "platform/DdsReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t DDS_MAGIC        = 0x20534444u;  // "DDS "
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000u;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1u;
constexpr uint32_t DDPF_FOURCC      = 0x4u;
constexpr uint32_t DDPF_RGB         = 0x40u;
constexpr uint32_t MAX_SIDE         = 16384;

uint32_t Dword(const uint8_t* data, size_t offset) {
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
           static_cast<uint32_t>(data[offset + 2]) << 16 |
           static_cast<uint32_t>(data[offset + 3]) << 24;
}

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

bool Fail(std::string* error, const char* why) {
    if (error) {
        *error = why;
    }
    return false;
}

}  // namespace

bool IsDdsData(const uint8_t* data, size_t size) {
    return data && size >= 4 && Dword(data, 0) == DDS_MAGIC;
}

bool ReadDds(const uint8_t* data, size_t size, uint32_t maxLevels, DdsImage* image,
             std::string* error) {
    if (!IsDdsData(data, size)) {
        return Fail(error, "not a DDS file");
    }
    if (size < DDS_HEADER_BYTES) {
        return Fail(error, "DDS header cut short");
    }
    if (Dword(data, 4) != 124 || Dword(data, 76) != 32) {
        return Fail(error, "DDS header of a wrong size");
    }
    const uint32_t flags  = Dword(data, 8);
    const uint32_t height = Dword(data, 12);
    const uint32_t width  = Dword(data, 16);
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE) {
        return Fail(error, "DDS size out of range");
    }
    uint32_t levels = (flags & DDSD_MIPMAPCOUNT) ? Dword(data, 28) : 1;
    levels          = std::max(levels, 1u);
    uint32_t full   = 1;
    for (uint32_t w = width, h = height; w > 1 || h > 1;
         w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        ++full;
    }
    levels = std::min(levels, full);
    if (maxLevels != 0) {
        levels = std::min(levels, maxLevels);
    }

    const uint32_t pfFlags = Dword(data, 80);
    TexFormat      format  = TexFormat::A8R8G8B8;
    if (pfFlags & DDPF_FOURCC) {
        switch (Dword(data, 84)) {
            case FourCC('D', 'X', 'T', '1'):
                format = TexFormat::Dxt1;
                break;
            case FourCC('D', 'X', 'T', '3'):
                format = TexFormat::Dxt3;
                break;
            case FourCC('D', 'X', 'T', '5'):
                format = TexFormat::Dxt5;
                break;
            default:
                return Fail(error, "DDS block format not supported");
        }
    } else if ((pfFlags & DDPF_RGB) && Dword(data, 88) == 32 && Dword(data, 92) == 0x00FF0000u &&
               Dword(data, 96) == 0x0000FF00u && Dword(data, 100) == 0x000000FFu) {
        format = (pfFlags & DDPF_ALPHAPIXELS) && Dword(data, 104) == 0xFF000000u
                     ? TexFormat::A8R8G8B8
                     : TexFormat::X8R8G8B8;
    } else {
        return Fail(error, "DDS pixel format not supported");
    }

    DdsImage result;
    result.width     = width;
    result.height    = height;
    result.format    = format;
    result.reserved0 = Dword(data, 32);
    result.reserved1 = Dword(data, 36);
    size_t offset    = DDS_HEADER_BYTES;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t w     = std::max(1u, width >> level);
        const uint32_t h     = std::max(1u, height >> level);
        const size_t   bytes = TexLevelSize(format, w, h);
        if (bytes > size - offset) {
            if (level == 0) {
                return Fail(error, "DDS pixel data cut short");
            }
            break;  // keep the levels that are whole
        }
        result.levels.emplace_back(data + offset, data + offset + bytes);
        offset += bytes;
    }
    *image = std::move(result);
    return true;
}
