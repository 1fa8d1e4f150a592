#pragma once

// The walkable floor of a stage: bit i (bit i mod 32 of word i div 32) set marks cell i as
// walkable. A new mask has one word and one bit. The mask file is little-endian: u32 bit count,
// u32 word count n, one u32 kept as the single word when n is 0 (the first word replaces it when
// n is 1), then n u32 words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t WALK_MASK_MAX_WORDS = 1u << 22;  // 128 Mbit: far beyond any stage floor

class CWalkMask {
public:
    CWalkMask() : m_words(1, 0) {}

    // Replaces the mask with a file image; false, with the reason and the mask unchanged, when
    // the header is short, the words run past the end, the word count exceeds the cap or the
    // bit count exceeds 32 bits per word.
    bool ReadFrom(const uint8_t* data, size_t size, std::string* error);

    bool     Test(uint32_t index) const;  // false at or past the bit count
    uint32_t GetBitCount() const { return m_bitCount; }
    uint32_t GetWordCount() const { return static_cast<uint32_t>(m_words.size()); }
    const std::vector<uint32_t>& GetWords() const { return m_words; }

private:
    std::vector<uint32_t> m_words;
    uint32_t              m_bitCount = 1;
};

// The mask file of a grid: rows of '#' (walkable) and '.', row by row, bit row * width + column.
// Empty, with the reason, when rows differ in length or hold other characters.
std::string EncodeWalkMask(const std::string& grid, std::string* error);
