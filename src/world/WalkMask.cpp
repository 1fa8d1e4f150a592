/*
 * Converts a walk mask between its binary file form and memory, and builds that file from a text
 * grid. ReadFrom checks the header against the data size and commits the new words only after its
 * checks have passed; Test then looks up one bit. EncodeWalkMask writes the layout that ReadFrom
 * parses, and a pair of little-endian helpers serves the two directions.
 */
#include "world/WalkMask.h"

namespace {

// Assembled byte by byte, so neither the host's byte order nor the alignment of the data matters.
// The casts come before the shifts because a byte of 0x80 or more, shifted by 24 as a signed int,
// would overflow.
uint32_t ReadMaskU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

void AppendMaskU32(std::string* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out->push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

}  // namespace

bool CWalkMask::ReadFrom(const uint8_t* data, size_t size, std::string* error) {
    constexpr size_t HEADER = 12;
    if (size < HEADER) {
        *error = "the header needs 12 bytes, the file has " + std::to_string(size);
        return false;
    }
    const uint32_t bitCount  = ReadMaskU32(data);
    const uint32_t wordCount = ReadMaskU32(data + 4);
    // Checked before the needed size is computed: at the cap the words take 16 MiB, so that sum
    // cannot overflow.
    if (wordCount > WALK_MASK_MAX_WORDS) {
        *error = "the word count " + std::to_string(wordCount) + " exceeds the cap of " +
                 std::to_string(WALK_MASK_MAX_WORDS);
        return false;
    }
    const size_t needed = HEADER + size_t{4} * wordCount;
    if (size < needed) {
        *error = "the header promises " + std::to_string(needed) + " bytes (" +
                 std::to_string(wordCount) + " words), the file has " + std::to_string(size);
        return false;
    }
    // With no words the inline word (the header's third u32) is the storage.
    const uint32_t storedWords = wordCount == 0 ? 1 : wordCount;
    // Test relies on this bound to stay inside the vector: one word allows up to 32 bits, and a
    // count of 33 needs a second.
    if (bitCount > uint64_t{32} * storedWords) {
        *error = "the bit count " + std::to_string(bitCount) + " exceeds " +
                 std::to_string(storedWords) + " words of 32 bits";
        return false;
    }
    std::vector<uint32_t> words(storedWords);
    if (wordCount == 0) {
        words[0] = ReadMaskU32(data + 8);
    } else {
        for (uint32_t i = 0; i < wordCount; ++i) {
            words[i] = ReadMaskU32(data + HEADER + size_t{4} * i);
        }
    }
    m_words    = std::move(words);
    m_bitCount = bitCount;
    return true;
}

bool CWalkMask::Test(uint32_t index) const {
    if (index >= m_bitCount) {
        return false;
    }
    // Index 37 is bit 5 of word 1.
    return (m_words[index / 32] >> (index % 32) & 1u) != 0;
}

std::string EncodeWalkMask(const std::string& grid, std::string* error) {
    std::vector<bool> bits;
    size_t            width = 0, row = 0, start = 0;
    while (start < grid.size()) {
        size_t end = grid.find('\n', start);
        if (end == std::string::npos) {
            end = grid.size();
        }
        std::string line = grid.substr(start, end - start);
        // Without a final newline end is the grid's size, so start passes it and the loop ends.
        start            = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == ';') {
            continue;  // blank lines and comments
        }
        ++row;
        if (width == 0) {
            width = line.size();
        } else if (line.size() != width) {
            *error = "row " + std::to_string(row) + " has " + std::to_string(line.size()) +
                     " cells, the first row " + std::to_string(width);
            return {};
        }
        for (const char cell : line) {
            if (cell != '#' && cell != '.') {
                *error = "row " + std::to_string(row) + " holds '" + std::string(1, cell) +
                         "'; cells are '#' (walkable) or '.'";
                return {};
            }
            bits.push_back(cell == '#');
        }
    }
    if (bits.empty()) {
        *error = "the grid has no rows";
        return {};
    }
    const uint32_t        bitCount  = static_cast<uint32_t>(bits.size());
    const uint32_t        wordCount = (bitCount + 31) / 32;
    std::vector<uint32_t> words(wordCount, 0);
    for (uint32_t i = 0; i < bitCount; ++i) {
        if (bits[i]) {
            words[i / 32] |= 1u << (i % 32);
        }
    }
    // A grid of "#.#" over ".##" sets bits 0, 2, 4 and 5: the file holds the count 6, the word
    // count 1, then 0x35 twice, 16 bytes in all. The first word is written twice because the
    // header has an inline slot, which ReadFrom uses only when the word count is 0.
    std::string out;
    AppendMaskU32(&out, bitCount);
    AppendMaskU32(&out, wordCount);
    AppendMaskU32(&out, words[0]);
    for (const uint32_t word : words) {
        AppendMaskU32(&out, word);
    }
    return out;
}
