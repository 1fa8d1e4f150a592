#pragma once

// The obfuscation variants of key-sound bank entries. The reader and the bank builder share the
// format's fixed tables through these functions; nothing else knows their values.
//
// Reading an entry: the stored bytes are placed in the buffer chunk by chunk (flag 1 or 2),
// then the running inversion (4), the substitution (8) and the word mask (16) are undone in
// that order. Writing does the opposite steps in the opposite order.

#include <cstdint>

constexpr uint32_t KEYSOUND_VARIANT_SHUFFLE16  = 1;
constexpr uint32_t KEYSOUND_VARIANT_SHUFFLE17  = 2;
constexpr uint32_t KEYSOUND_VARIANT_INVERT     = 4;
constexpr uint32_t KEYSOUND_VARIANT_SUBSTITUTE = 8;
constexpr uint32_t KEYSOUND_VARIANT_XOR        = 16;
constexpr uint32_t KEYSOUND_VARIANT_ALL        = 31;

// The running inversion: a key byte and a bit counter, restarted at fixed values.
struct SKeySoundInversion {
    uint8_t key     = 0;
    uint8_t counter = 0;

    void Reset();
};

// The buffer chunk that the stream's chunk `i` fills: for 16 chunks and for 17 chunks.
uint32_t KeySoundChunkPlace16(uint32_t row, uint32_t i);
uint32_t KeySoundChunkPlace17(uint32_t row, uint32_t i);

// Places `size` stored bytes into `buffer` by the chunk variant of `flags` (flag 1 when both
// chunk flags are set; plainly when neither is, or the data is shorter than the chunk count).
void KeySoundPlaceChunks(const uint8_t* stored, uint32_t size, uint32_t flags, uint8_t* buffer);
// The inverse: the stored order of a buffer's bytes.
void KeySoundGatherChunks(const uint8_t* buffer, uint32_t size, uint32_t flags, uint8_t* stored);

// Undoes flags 4, 8 and 16 in place, in that order.
void KeySoundUnmask(uint8_t* data, uint32_t size, uint32_t flags, SKeySoundInversion& inversion);
// Applies 16, 8 and 4 in place, so that KeySoundUnmask gives the data back.
void KeySoundMask(uint8_t* data, uint32_t size, uint32_t flags, SKeySoundInversion& inversion);
