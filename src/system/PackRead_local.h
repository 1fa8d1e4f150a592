#pragma once

// What the picture managers share in reading their packs.

#include <cstdint>
#include <vector>

#include "system/PackFile.h"

// The open file's bytes whole; false when it gave fewer than its size.
inline bool ReadWhole(CPackFile& file, std::vector<uint8_t>* bytes) {
    bytes->resize(file.GetSize());
    return bytes->empty() ||
           file.Read(bytes->data(), static_cast<uint32_t>(bytes->size())) == bytes->size();
}
