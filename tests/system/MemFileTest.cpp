/*
 * Reads through CMemFile from a memory block, first as text lines and then as raw bytes. Attach()
 * sets the block, and Read(), Seek() and ReadDword() work from one shared position in it.
 */
#include "system/MemFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ReadLines(const std::string& text) {
    CMemFile file;
    file.Attach(text.data(), static_cast<uint32_t>(text.size()));
    std::vector<std::string> lines;
    char                     line[MEMFILE_LINE_BYTES];
    while (file.ReadLine(line)) {
        lines.emplace_back(line);
        // Ends the loop should ReadLine() never report the end of the text, so the test fails on
        // the comparison instead of hanging.
        if (lines.size() > 100) {
            break;
        }
    }
    return lines;
}

TEST(MemFile, ReadLineKeepsEveryByteOfEveryLine) {
    const std::string a300(300, 'a');
    const std::string a258(258, 'a');
    struct Case {
        const char*              what;
        std::string              text;
        std::vector<std::string> lines;
    };
    // The explicit lengths keep the embedded NUL bytes, at which a string made from a bare literal
    // would stop. Empty lines give no entry. The 300-byte line comes back as pieces of 259 and 41.
    const Case cases[] = {
        {"CR LF with an empty line", std::string("a\r\n\r\nb\0", 7), {"a", "b"}},
        {"LF only", std::string("one\ntwo\nthree\n\0", 15), {"one", "two", "three"}},
        {"a stray CR stays in its line", std::string("x\ry\r\nz\0", 7), {"x\ry", "z"}},
        {"last line without an end", "first\r\nlast", {"first", "last"}},
        {"last line ending at the NUL", std::string("first\r\nlast\0", 12), {"first", "last"}},
        {"empty buffer", "", {}},
        {"only line ends", std::string("\n\r\n\r\r\n\0", 7), {}},
        {"a NUL ends the text", std::string("a\0b\n", 4), {"a"}},
        {"long line in pieces", a300 + "\r\nb", {std::string(259, 'a'), std::string(41, 'a'), "b"}},
        // The cut never splits a double-byte character.
        {"long line cut before a GBK character",
         a258 + "\xD6\xD0" + "c\n",
         {a258,
          "\xD6\xD0"
          "c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadLines(c.text), c.lines) << c.what;
    }
}

TEST(MemFile, ReadAndSeek) {
    const char data[] = {1, 2, 3, 4, 5};
    CMemFile   file;
    file.Attach(data, sizeof(data));
    char out[8] = {};
    EXPECT_EQ(file.Read(out, 2), 2u);
    EXPECT_EQ(file.Seek(1, SeekOrigin::Current), 3u);
    // The position is 3 of 5 here, so a request for 8 bytes gets the last two, 4 and 5.
    EXPECT_EQ(file.Read(out, 8), 2u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(file.Read(out, 8), 0u);
    EXPECT_EQ(file.Seek(-3, SeekOrigin::End), 5u);  // the distance is ignored
    // A position past the end is accepted; the read after it just returns 0.
    EXPECT_EQ(file.Seek(9, SeekOrigin::Begin), 9u);
    EXPECT_EQ(file.Read(out, 8), 0u);
    file.SeekToBegin();
    // The bytes 1, 2, 3, 4 are taken lowest first.
    EXPECT_EQ(file.ReadDword(), 0x04030201u);
    EXPECT_EQ(file.GetSize(), 5u);
    EXPECT_EQ(file.Write(data, 1), 0u);
}

}  // namespace
