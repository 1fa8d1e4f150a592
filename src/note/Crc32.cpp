/*
 * Computes a CRC-32 one byte at a time with a 256-entry table built at compile time.
 */
#include "Crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = MakeCrcTable();

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Undoes the complement that ended the previous call, so the sum goes on where it stopped; a
    // crc of 0 becomes the initial 0xFFFFFFFF.
    uint32_t    state = ~crc;
    for (size_t i = 0; i < length; ++i) {
        state = CRC_TABLE[(state ^ bytes[i]) & 0xFFu] ^ (state >> 8);
    }
    return ~state;
}

uint32_t Crc32(const void* data, size_t length) {
    return Crc32Update(0, data, length);
}
