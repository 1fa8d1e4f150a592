#pragma once

// Pictures in PNG, BMP, TGA and JPEG through stb_image, as 32-bit pixels in the device's
// A8R8G8B8 layout (bytes B, G, R, A). The bytes come from the packs: a damaged picture is a
// failure with a reason, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>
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

// False with the reason in *error for a damaged picture or one beyond the caps.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* image, std::string* error);

// The smallest power of two not below n (1 for 0).
uint32_t PowerOfTwoAtLeast(uint32_t n);

// The image placed at the top left of a padded area of `width` x `height`, the rest zero.
std::vector<uint8_t> PadImage(const DecodedImage& image, uint32_t width, uint32_t height);
