#pragma once

// Pictures in PNG, BMP, TGA and JPEG through stb_image, as 32-bit pixels in the device's
// A8R8G8B8 layout (bytes B, G, R, A). The bytes come from the packs: a damaged picture is a
// failure with a reason, never a crash.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct DecodedImage {
    uint32_t             width  = 0;
    uint32_t             height = 0;
    std::vector<uint8_t> bgra;  // width * height * 4, top row first
};

// Caps checked from the picture's header before anything is decoded, so that a few bytes that
// promise a huge picture cost nothing: a side, the pixel count, and pixels for every byte of
// the file (no format here packs more than PNG's deflate of one-bit rows, about 8,256).
constexpr uint32_t IMAGE_MAX_SIDE            = 8192;
constexpr uint64_t IMAGE_MAX_PIXELS          = 4096 * 4096;
constexpr uint64_t IMAGE_MAX_PIXELS_PER_BYTE = 8448;

// What lies around the picture in CopyPadded's area.
enum class PadArea {
    Clear,        // written with zeros
    ZeroAlready,  // left alone: the area's storage reads as zero already
};

// A picture decoded into the decoder's own buffer, copied out once, straight to where it goes:
// loading a screen's pictures is mostly moving their bytes, so no copy in between. Copies of a
// decoded picture share its pixels, which never change.
class CDecodedPicture {
public:
    // False with the reason in *error for a damaged picture or one beyond the caps.
    bool Decode(const uint8_t* data, size_t size, std::string* error);

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    size_t   ByteSize() const { return size_t{m_width} * m_height * 4; }

    // Writes the picture in device order at the top left of an area of `width` x `height`
    // pixels whose rows lie `pitch` bytes apart; what the picture does not cover is zero.
    void CopyPadded(uint8_t* out, uint32_t width, uint32_t height, size_t pitch,
                    PadArea pad = PadArea::Clear) const;

private:
    std::shared_ptr<const uint8_t> m_pixels;  // RGBA, top row first
    uint32_t                       m_width  = 0;
    uint32_t                       m_height = 0;
};

// Pictures decoded lately, kept for the whole process: a screen entered again, or the next
// test's UI manager, finds its pictures decoded. An entry is known by the picture's name, its
// size and a hash of its bytes, so a file that changed is decoded again, never served stale.
// Beyond the byte limit the least recently used pictures go. Safe from any thread.
class CPictureCache {
public:
    explicit CPictureCache(size_t byteLimit) : m_byteLimit(byteLimit) {}
    CPictureCache(const CPictureCache&)            = delete;
    CPictureCache& operator=(const CPictureCache&) = delete;

    static CPictureCache& Shared();  // 64 MB

    // The picture the bytes hold, kept or decoded now; as CDecodedPicture::Decode otherwise.
    bool Decode(const std::string& name, const uint8_t* data, size_t size, CDecodedPicture* picture,
                std::string* error);

    size_t   Bytes() const;
    size_t   Count() const;
    uint64_t Decodes() const;  // pictures decoded here, not found kept
    void     Clear();

private:
    struct Entry {
        std::string     key;
        CDecodedPicture picture;
    };

    mutable std::mutex                                          m_lock;
    size_t                                                      m_byteLimit;
    size_t                                                      m_bytes   = 0;
    uint64_t                                                    m_decodes = 0;
    std::list<Entry>                                            m_entries;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
};

// The same into a DecodedImage of the picture's own size.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* image, std::string* error);

// The smallest power of two not below n (1 for 0).
uint32_t PowerOfTwoAtLeast(uint32_t n);
