#pragma once

// Reader of DirectDraw Surface files: DXT1, DXT3 and DXT5 blocks and 32-bit ARGB / XRGB
// pixels. The bytes come from the game's packs, so every size and offset is checked first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/RenderDevice.h"

struct DdsImage {
    uint32_t                          width  = 0;
    uint32_t                          height = 0;
    TexFormat                         format = TexFormat::Dxt1;
    std::vector<std::vector<uint8_t>> levels;         // as the device stores them, level 0 first
    uint32_t                          reserved0 = 0;  // the header's first two reserved words
    uint32_t                          reserved1 = 0;
};

constexpr size_t DDS_HEADER_BYTES = 128;  // magic and header

bool IsDdsData(const uint8_t* data, size_t size);

// Reads up to `maxLevels` levels (0 = all the file holds). False with the reason in *error.
bool ReadDds(const uint8_t* data, size_t size, uint32_t maxLevels, DdsImage* image,
             std::string* error);
