#pragma once

// The standard CRC-32 (ISO-HDLC, IEEE 802.3): reflected polynomial 0xEDB88320, initial value
// 0xFFFFFFFF, result complemented. Checks the note containers and their headers.

#include <cstddef>
#include <cstdint>

uint32_t Crc32(const void* data, size_t length);
// Continues a CRC over further bytes: Crc32Update(Crc32(a), b) == Crc32(a + b).
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);
