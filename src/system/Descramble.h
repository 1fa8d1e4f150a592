#pragma once

// The byte scrambler shared by the archive index and the note containers. A 32-bit state
// starts at the key and is multiplied by a fixed odd constant for every byte; bits 16..23 of
// the state are subtracted from the byte (added when scrambling). A key of 0 changes nothing.

#include <cstdint>

constexpr uint32_t DESCRAMBLE_MULTIPLIER = 0x2C9277B5u;

void DescrambleBytes(uint32_t key, uint8_t* first, uint8_t* last);
void ScrambleBytes(uint32_t key, uint8_t* first, uint8_t* last);  // the inverse, for the builders
