#pragma once

// The scrambling of ".vzm" music files, shared by the player and the tool that writes them, so
// that both always agree. The keys are no one's secret: they only keep the files from being
// plain Ogg. A music file is one byte and two 756-byte blocks that the player skips, then the
// body. The player puts the 512-byte leading block it is given in front of the body; of that
// image the first 1024 bytes are enciphered under the given key and every later byte is passed
// through a one-byte transform. An image of at most 1024 bytes is instead padded to whole
// 8-byte blocks and enciphered as a whole under the player's own key.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

using MusicKey = std::array<uint8_t, 8>;

constexpr MusicKey MUSIC_OWN_KEY       = {0x4d, 0x72, 0x76, 0x53, 0x6f, 0x6e, 0x67, 0x31};
constexpr size_t   MUSIC_LEADING_SIZE  = 512;
constexpr size_t   MUSIC_SKIPPED_SIZE  = 1 + 2 * 756;  // bytes in front of the body
constexpr size_t   MUSIC_MIN_FILE_SIZE = MUSIC_SKIPPED_SIZE + 1;
constexpr size_t   MUSIC_CIPHER_SPAN   = 1024;  // image bytes enciphered under the given key
constexpr size_t   MUSIC_BLOCK_SIZE    = 8;

// Enciphers or deciphers (the same operation) under an 8-byte key.
void MusicCipherApply(const MusicKey& key, std::span<uint8_t> bytes);

// The one-byte transform of the bytes after the enciphered span, and its inverse.
constexpr uint8_t MusicUnscrambleByte(uint8_t b) {
    return static_cast<uint8_t>(((b >> 3) | (b << 5)) ^ 0xA7);
}
constexpr uint8_t MusicScrambleByte(uint8_t b) {
    const uint8_t x = static_cast<uint8_t>(b ^ 0xA7);
    return static_cast<uint8_t>((x << 3) | (x >> 5));
}
