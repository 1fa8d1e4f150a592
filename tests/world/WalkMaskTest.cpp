/*
 * Checks the binary walk mask from both sides: reading it from bytes and encoding it from a text
 * grid. MaskBytes builds the little-endian files the reader is given and the encoder is compared
 * with. A file is a bit count, a word count and an inline word, followed by the counted words. The
 * reading tests also cover what a refused file must leave behind.
 */
#include "world/WalkMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes each field low byte first, so 0x80000001 becomes 01 00 00 80.
std::string MaskBytes(std::vector<uint32_t> fields) {
    std::string out;
    for (const uint32_t value : fields) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<char>(value >> shift & 0xFF));
        }
    }
    return out;
}

bool Read(CWalkMask& mask, const std::string& bytes, std::string* error) {
    return mask.ReadFrom(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

TEST(WalkMask, ReadsTheFileLayoutWordByWord) {
    struct Case {
        const char*           name;
        std::vector<uint32_t> fields;
        uint32_t              bits;
        std::vector<uint32_t> words;
    };
    // The inline word is the mask only when the word count is 0; otherwise the listed words take
    // its place, as 0x5 does for 0xAAAA.
    const Case cases[] = {
        {"two words", {40, 2, 0xDEAD, 0x80000001u, 0xFF}, 40, {0x80000001u, 0xFF}},
        {"one word replaces the inline word", {8, 1, 0xAAAA, 0x5}, 8, {0x5}},
        {"no words keep the inline word", {16, 0, 0x00F0}, 16, {0x00F0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWalkMask   mask;
        std::string error;
        ASSERT_TRUE(Read(mask, MaskBytes(c.fields), &error)) << error;
        EXPECT_EQ(mask.GetBitCount(), c.bits);
        EXPECT_EQ(mask.GetWords(), c.words);
    }
    CWalkMask   mask;
    std::string error;
    ASSERT_TRUE(Read(mask, MaskBytes({40, 2, 0, 0x80000001u, 0xFF}), &error));
    EXPECT_TRUE(mask.Test(0));
    EXPECT_TRUE(mask.Test(31));
    EXPECT_FALSE(mask.Test(30));
    // Bit 39 is bit 39 - 32 = 7 of the second word, the highest one set in 0xFF.
    EXPECT_TRUE(mask.Test(39));
    EXPECT_FALSE(mask.Test(40)) << "past the bit count, although the word has the bit";
}

TEST(WalkMask, RefusesBrokenFilesAndKeepsTheOldMask) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // Two words hold 64 bits, so 65 is one too many; with no words the inline word holds 32, so 33
    // is refused.
    const Case cases[] = {
        {"short header", MaskBytes({8, 1}), "12 bytes"},
        {"words past the end", MaskBytes({64, 2, 0, 1}), "promises"},
        {"huge word count", MaskBytes({8, 0xFFFFFFFFu, 0}), "cap"},
        {"more bits than words", MaskBytes({65, 2, 0, 1, 2}), "exceeds 2 words"},
        {"bits over the inline word", MaskBytes({33, 0, 1}), "exceeds 1 words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWalkMask   mask;
        std::string error;
        // A good mask is loaded first, so that the checks after the failed read can tell whether
        // it survived: 4 bits, all set by 0xF.
        ASSERT_TRUE(Read(mask, MaskBytes({4, 1, 0, 0xF}), &error));
        EXPECT_FALSE(Read(mask, c.bytes, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(mask.GetBitCount(), 4u);
        EXPECT_TRUE(mask.Test(3));
    }
}

TEST(WalkMask, GridsEncodeRowByRow) {
    std::string       error;
    const std::string bytes = EncodeWalkMask("; a comment\n#.#\n..#\r\n", &error);
    ASSERT_FALSE(bytes.empty()) << error;
    // Three columns by two rows give 6 bits, numbered along each row from the top. The marks fall
    // on bits 0, 2 and 5: 1 + 4 + 32 = 0x25. The encoder writes that word both inline and in the
    // list.
    EXPECT_EQ(bytes, MaskBytes({6, 1, 0x25, 0x25}));
    // In turn: rows of unequal width, a character outside the grid alphabet, and no grid at all.
    for (const char* bad : {"#.\n#", "#x#", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(EncodeWalkMask(bad, &error).empty());
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
