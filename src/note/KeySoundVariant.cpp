/*
 * Undoes and applies the byte variants of stored key sounds, using permutation tables built at
 * compile time. For reading, KeySoundPlaceChunks runs first and KeySoundUnmask second, on the
 * placed bytes; for writing, KeySoundMask comes before KeySoundGatherChunks. Both directions share
 * the tables, so a change to a seed or to the order of draws would make existing banks unreadable.
 * The inversion state belongs to the caller, who decides whether it restarts or runs on between
 * calls.
 */
#include "KeySoundVariant.h"

#include <array>
#include <cstring>

namespace {

constexpr uint8_t  INVERSION_START_KEY     = 0xA7;
constexpr uint8_t  INVERSION_START_COUNTER = 3;
constexpr uint32_t WORD_MASK               = 0x5B3D96E1u;

// The tables are permutations drawn once by a fixed generator, so they are the same in every
// build and need no listing.
struct SMixer {
    uint32_t           state;
    // A xorshift step. A state of 0 would stay 0 for good, so seeds must be nonzero.
    constexpr uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Shuffles the identity by swapping each place, from the last down, with one at or below it. Swaps
// keep every value present once, which the inverse steps rely on. N may be 256 at most, as entries
// are bytes.
template <size_t N>
constexpr std::array<uint8_t, N> MakePermutation(SMixer& mixer) {
    std::array<uint8_t, N> table{};
    for (size_t i = 0; i < N; ++i) {
        table[i] = static_cast<uint8_t>(i);
    }
    for (size_t i = N - 1; i > 0; --i) {
        const size_t  j = mixer.Next() % (i + 1);
        const uint8_t t = table[i];
        table[i]        = table[j];
        table[j]        = t;
    }
    return table;
}

template <size_t N>
constexpr std::array<std::array<uint8_t, N>, N> MakeChunkTable(uint32_t seed) {
    std::array<std::array<uint8_t, N>, N> table{};
    // One mixer serves all the rows, so each row depends on the draws made for those before it.
    SMixer                                mixer{seed};
    for (size_t row = 0; row < N; ++row) {
        table[row] = MakePermutation<N>(mixer);
    }
    return table;
}

constexpr auto CHUNK_TABLE_16 = MakeChunkTable<16>(0x1F2E3D4Cu);
constexpr auto CHUNK_TABLE_17 = MakeChunkTable<17>(0x6B5A4938u);

constexpr std::array<uint8_t, 256> MakeSubstitution() {
    SMixer mixer{0x2468ACE1u};
    return MakePermutation<256>(mixer);
}

constexpr std::array<uint8_t, 256> SUBSTITUTION = MakeSubstitution();

constexpr std::array<uint8_t, 256> MakeInverse(const std::array<uint8_t, 256>& table) {
    std::array<uint8_t, 256> inverse{};
    for (size_t i = 0; i < 256; ++i) {
        // If table[5] is 9, inverse[9] becomes 5.
        inverse[table[i]] = static_cast<uint8_t>(i);
    }
    return inverse;
}

constexpr std::array<uint8_t, 256> SUBSTITUTION_INVERSE = MakeInverse(SUBSTITUTION);

// Chunk count and place function of the chunk variant in `flags`; 0 for plain reading.
uint32_t ChunkCount(uint32_t flags, uint32_t size) {
    const uint32_t count = (flags & KEYSOUND_VARIANT_SHUFFLE16)   ? 16u
                           : (flags & KEYSOUND_VARIANT_SHUFFLE17) ? 17u
                                                                  : 0u;
    return size < count ? 0u : count;
}

uint32_t ChunkPlace(uint32_t count, uint32_t row, uint32_t i) {
    return count == 16 ? KeySoundChunkPlace16(row, i) : KeySoundChunkPlace17(row, i);
}

// Masks low byte first whatever the host's byte order, and is its own inverse. One to three bytes
// left over stay as they are: of 10 bytes, the last 2 are untouched.
void XorWords(uint8_t* data, uint32_t size) {
    for (uint32_t at = 0; at + 4 <= size; at += 4) {
        for (uint32_t b = 0; b < 4; ++b) {
            data[at + b] ^= static_cast<uint8_t>(WORD_MASK >> (8 * b));
        }
    }
}

}  // namespace

void SKeySoundInversion::Reset() {
    // With the counter starting at 3, the first key covers five bytes before it is replaced.
    key     = INVERSION_START_KEY;
    counter = INVERSION_START_COUNTER;
}

uint32_t KeySoundChunkPlace16(uint32_t row, uint32_t i) {
    return CHUNK_TABLE_16[row % 16][i % 16];
}
uint32_t KeySoundChunkPlace17(uint32_t row, uint32_t i) {
    return CHUNK_TABLE_17[row % 17][i % 17];
}

void KeySoundPlaceChunks(const uint8_t* stored, uint32_t size, uint32_t flags, uint8_t* buffer) {
    if (size == 0) {
        return;
    }
    const uint32_t count = ChunkCount(flags, size);
    if (count == 0) {
        std::memcpy(buffer, stored, size);
        return;
    }
    // For 100 bytes in 16 chunks, chunk is 6 and row is 4: 96 bytes move by table row 4, and the
    // last 4 keep their place. The two buffers must not overlap.
    const uint32_t chunk = size / count;
    const uint32_t row   = size % count;
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(buffer + ChunkPlace(count, row, i) * chunk, stored + i * chunk, chunk);
    }
    std::memcpy(buffer + count * chunk, stored + count * chunk, size - count * chunk);
}

void KeySoundGatherChunks(const uint8_t* buffer, uint32_t size, uint32_t flags, uint8_t* stored) {
    if (size == 0) {
        return;
    }
    const uint32_t count = ChunkCount(flags, size);
    if (count == 0) {
        std::memcpy(stored, buffer, size);
        return;
    }
    // The same size and flags give the same chunk length and row as in KeySoundPlaceChunks, so
    // swapping source and target is enough to reverse it.
    const uint32_t chunk = size / count;
    const uint32_t row   = size % count;
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(stored + i * chunk, buffer + ChunkPlace(count, row, i) * chunk, chunk);
    }
    std::memcpy(stored + count * chunk, buffer + count * chunk, size - count * chunk);
}

void KeySoundUnmask(uint8_t* data, uint32_t size, uint32_t flags, SKeySoundInversion& inversion) {
    if (flags & KEYSOUND_VARIANT_INVERT) {
        for (uint32_t i = 0; i < size; ++i) {
            // Kept because the next key is the byte as stored, before it is inverted.
            const uint8_t stored = data[i];
            if (inversion.key & (0x80u >> inversion.counter)) {
                data[i] = static_cast<uint8_t>(~stored);
            }
            if (++inversion.counter == 8) {
                inversion.counter = 0;
                inversion.key     = stored;
            }
        }
    }
    if (flags & KEYSOUND_VARIANT_SUBSTITUTE) {
        for (uint32_t i = 0; i < size; ++i) {
            data[i] = SUBSTITUTION[data[i]];
        }
    }
    if (flags & KEYSOUND_VARIANT_XOR) {
        XorWords(data, size);
    }
}

void KeySoundMask(uint8_t* data, uint32_t size, uint32_t flags, SKeySoundInversion& inversion) {
    if (flags & KEYSOUND_VARIANT_XOR) {
        XorWords(data, size);
    }
    if (flags & KEYSOUND_VARIANT_SUBSTITUTE) {
        for (uint32_t i = 0; i < size; ++i) {
            data[i] = SUBSTITUTION_INVERSE[data[i]];
        }
    }
    if (flags & KEYSOUND_VARIANT_INVERT) {
        for (uint32_t i = 0; i < size; ++i) {
            if (inversion.key & (0x80u >> inversion.counter)) {
                data[i] = static_cast<uint8_t>(~data[i]);
            }
            if (++inversion.counter == 8) {
                inversion.counter = 0;
                // By now data[i] holds its stored form, the same byte that KeySoundUnmask will
                // take as its key.
                inversion.key     = data[i];
            }
        }
    }
}
