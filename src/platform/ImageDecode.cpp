/*
 * Decodes pictures held in memory to four bytes a pixel through stb_image. CDecodedPicture::Decode
 * walks the PNG chunks and JPEG segments first, checks the size in the header next, and only then
 * decodes; the pixels keep the decoder's R, G, B, A order until CopyPadded swaps them.
 * CPictureCache hands out earlier results by name and content, with its list, index and byte count
 * under one mutex, while DecodeImage decodes afresh each time into a tightly packed copy.
 */
#include "platform/ImageDecode.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

#include <stb_image.h>  // its implementation: StbImage.cpp

namespace {

// stb_image grows its buffer to the length a PNG chunk claims before reading the chunk, so a few
// damaged bytes could ask for gigabytes: every chunk's data must lie inside the file.
bool PngChunksFitTheFile(const uint8_t* data, size_t size) {
    static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size < sizeof PNG_SIGNATURE || std::memcmp(data, PNG_SIGNATURE, 8) != 0) {
        return true;  // not a PNG
    }
    for (size_t at = 8; size - at >= 8;) {  // length and type
        const uint64_t length = uint64_t{data[at]} << 24 | uint64_t{data[at + 1]} << 16 |
                                uint64_t{data[at + 2]} << 8 | data[at + 3];
        if (length > size - at - 8) {
            return false;
        }
        // Steps over the header, the data and the four CRC bytes, or what is left of them, so `at`
        // never passes size and size - at cannot wrap. With 30 bytes and `at` 8, a length of 12
        // leaves 2 for the CRC and ends at 30.
        at += 8 + static_cast<size_t>(length) + std::min<size_t>(4, size - at - 8 - length);
    }
    return true;
}

// Debian's stb_image writes one entry past its size list for each symbol a JPEG Huffman table
// counts beyond 256, so every table must count at most 256 symbols and lie inside its segment.
bool JpegHuffmanTablesFit(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size && data[at] == 0xFF) {
        ++at;  // the decoder takes fill bytes before the start marker too
    }
    if (at == 0 || at >= size || data[at] != 0xD8) {
        return true;  // not a JPEG
    }
    ++at;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {
            ++at;  // entropy-coded bytes of a scan
            continue;
        }
        const uint8_t marker = data[at + 1];
        // Moving one byte only lets the second FF of FF FF C4 start the marker on the next pass.
        if (marker == 0xFF || marker == 0x00 || marker == 0x01 || marker == 0xD8 ||
            (marker >= 0xD0 && marker <= 0xD7)) {
            ++at;  // fill byte, stuffed zero or a marker without a segment
            continue;
        }
        if (marker == 0xD9) {
            return true;
        }
        const size_t length = size_t{data[at + 2]} << 8 | data[at + 3];
        // The length counts its own two bytes; raising a smaller one to 2 keeps the walk moving
        // forward, and the cap keeps table reads inside the file.
        const size_t end    = std::min(size, at + 2 + std::max<size_t>(length, 2));
        if (marker == 0xC4) {
            for (size_t table = at + 4; table < end;) {
                // One segment may hold several tables, each a class byte, 16 counts and the
                // symbols: 12 symbols take 29 bytes, in a segment of length 31.
                if (end - table < 17) {
                    return false;
                }
                size_t symbols = 0;
                for (size_t i = 1; i <= 16; ++i) {
                    symbols += data[table + i];
                }
                if (symbols > 256 || symbols > end - table - 17) {
                    return false;
                }
                table += 17 + symbols;
            }
        }
        at = end;
    }
    return true;
}

// Device order from the decoder's: R and B change places in every pixel. Four pixels a step as
// one 16-byte vector (gcc's and clang's vector extension, so it is SIMD at any optimisation).
void SwapRedAndBlue(const uint8_t* from, uint8_t* to, size_t pixels) {
    using Pixels4 = uint32_t __attribute__((vector_size(16)));
    size_t at     = 0;
    for (; at + 4 <= pixels; at += 4) {
        Pixels4 rgba;
        std::memcpy(&rgba, from + at * 4, sizeof rgba);
        // On a little-endian machine the bytes 11 22 33 44 load as 0x44332211; G and A stay, R and
        // B move 16 bits, and 0x44112233 is stored as 33 22 11 44.
        const Pixels4 bgra = (rgba & 0xFF00FF00u) | (rgba << 16 & 0xFF0000u) | (rgba >> 16 & 0xFFu);
        std::memcpy(to + at * 4, &bgra, sizeof bgra);
    }
    for (; at < pixels; ++at) {
        uint32_t rgba;
        std::memcpy(&rgba, from + at * 4, 4);
        const uint32_t bgra =
            (rgba & 0xFF00FF00u) | (rgba << 16 & 0xFF0000u) | (rgba >> 16 & 0xFFu);
        std::memcpy(to + at * 4, &bgra, 4);
    }
}

}  // namespace

bool CDecodedPicture::Decode(const uint8_t* data, size_t size, std::string* error) {
    // The old picture goes first, so a failed decode leaves this one empty.
    m_pixels.reset();
    m_width = m_height = 0;
    if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) {
        if (error) {
            *error = "empty picture";
        }
        return false;
    }
    if (!PngChunksFitTheFile(data, size)) {
        if (error) {
            *error = "a PNG chunk runs past the end of the file";
        }
        return false;
    }
    if (!JpegHuffmanTablesFit(data, size)) {
        if (error) {
            *error = "a JPEG Huffman table counts more symbols than it holds";
        }
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // No pixels are decoded here, so an oversized picture is turned away before its pixel buffer
    // is allocated.
    if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) == 0) {
        if (error) {
            *error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode picture";
        }
        return false;
    }
    const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    // A header of a few bytes can claim a huge picture, so the count is also held to a multiple of
    // the file's size; the 64-bit product cannot overflow from two positive ints.
    if (w <= 0 || h <= 0 || static_cast<uint32_t>(w) > IMAGE_MAX_SIDE ||
        static_cast<uint32_t>(h) > IMAGE_MAX_SIDE || count > IMAGE_MAX_PIXELS ||
        count > IMAGE_MAX_PIXELS_PER_BYTE * size) {
        if (error) {
            char text[160];
            std::snprintf(text, sizeof(text),
                          "a picture of %d x %d pixels in %zu bytes is refused: at most %u a side, "
                          "%llu pixels, %llu pixels a byte",
                          w, h, size, IMAGE_MAX_SIDE,
                          static_cast<unsigned long long>(IMAGE_MAX_PIXELS),
                          static_cast<unsigned long long>(IMAGE_MAX_PIXELS_PER_BYTE));
            *error = text;
        }
        return false;
    }
    stbi_uc* const pixels =
        stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) {
        if (error) {
            *error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode picture";
        }
        return false;
    }
    m_pixels.reset(pixels, stbi_image_free);
    m_width  = static_cast<uint32_t>(w);
    m_height = static_cast<uint32_t>(h);
    return true;
}

// Crops to the smaller of both sizes. With PadArea::Clear, a 3 x 2 picture in a 4 x 4 target gets
// 12 bytes copied and 4 zeroed in two rows, then 16 zeroed in each of the other two. Row bytes
// beyond width * 4 are left alone.
void CDecodedPicture::CopyPadded(uint8_t* out, uint32_t width, uint32_t height, size_t pitch,
                                 PadArea pad) const {
    const uint32_t rows    = std::min(m_height, height);
    const uint32_t columns = std::min(m_width, width);
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* const to = out + y * pitch;
        SwapRedAndBlue(m_pixels.get() + static_cast<size_t>(y) * m_width * 4, to, columns);
        if (pad == PadArea::Clear) {
            std::memset(to + size_t{columns} * 4, 0, static_cast<size_t>(width - columns) * 4);
        }
    }
    for (uint32_t y = rows; y < height && pad == PadArea::Clear; ++y) {
        std::memset(out + y * pitch, 0, static_cast<size_t>(width) * 4);
    }
}

CPictureCache& CPictureCache::Shared() {
    static CPictureCache cache(64u << 20);
    return cache;
}

bool CPictureCache::Decode(const std::string& name, const uint8_t* data, size_t size,
                           CDecodedPicture* picture, std::string* error) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    // Size and hash join the name in the key, so that changed content under the same name misses
    // the old entry.
    const uint64_t         identity[2] = {size, std::hash<std::string_view>{}(bytes)};
    std::string            key         = name;
    key.push_back('\0');
    key.append(reinterpret_cast<const char*>(identity), sizeof identity);
    {
        const std::lock_guard guard(m_lock);
        const auto            it = m_index.find(key);
        if (it != m_index.end()) {
            // Moves the entry to the front as the most recently used; splice keeps iterators
            // valid, so the index needs no update.
            m_entries.splice(m_entries.begin(), m_entries, it->second);
            *picture = it->second->picture;
            return true;
        }
    }
    // Decoded outside the lock so that loading threads decode side by side.
    if (!picture->Decode(data, size, error)) {
        return false;
    }
    const std::lock_guard guard(m_lock);
    ++m_decodes;
    const size_t bytesNeeded = picture->ByteSize();
    // A picture larger than the whole limit is returned but not kept. This also bounds the
    // eviction below: once the list is empty, m_bytes is 0 and the picture fits.
    if (bytesNeeded > m_byteLimit) {
        return true;
    }
    if (m_index.count(key) != 0) {
        return true;  // another thread decoded it meanwhile
    }
    while (m_bytes + bytesNeeded > m_byteLimit) {
        // The index entry goes before the list entry, which owns the key used to find it.
        m_bytes -= m_entries.back().picture.ByteSize();
        m_index.erase(m_entries.back().key);
        m_entries.pop_back();
    }
    m_entries.push_front({key, *picture});
    m_index.emplace(std::move(key), m_entries.begin());
    m_bytes += bytesNeeded;
    return true;
}

size_t CPictureCache::Bytes() const {
    const std::lock_guard guard(m_lock);
    return m_bytes;
}

size_t CPictureCache::Count() const {
    const std::lock_guard guard(m_lock);
    return m_entries.size();
}

uint64_t CPictureCache::Decodes() const {
    const std::lock_guard guard(m_lock);
    return m_decodes;
}

void CPictureCache::Clear() {
    const std::lock_guard guard(m_lock);
    m_index.clear();
    m_entries.clear();
    m_bytes = 0;
}

bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* image, std::string* error) {
    CDecodedPicture picture;
    if (!picture.Decode(data, size, error)) {
        return false;
    }
    DecodedImage result;
    result.width  = picture.Width();
    result.height = picture.Height();
    result.bgra.resize(static_cast<size_t>(result.width) * result.height * 4);
    picture.CopyPadded(result.bgra.data(), result.width, result.height,
                       static_cast<size_t>(result.width) * 4);
    *image = std::move(result);
    return true;
}

// 5 gives 8 and 0 gives 1. Above 0x80000000 the result stays there, since another doubling would
// wrap to 0 and the loop would never end.
uint32_t PowerOfTwoAtLeast(uint32_t n) {
    uint32_t result = 1;
    while (result < n && result < 0x80000000u) {
        result *= 2;
    }
    return result;
}
