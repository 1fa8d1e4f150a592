/*
 * These tests wrap payloads in the two song container forms, unwrap them again and check what each
 * kind of damage reports. The server form is a file of 756 lead bytes plus the payload, with its
 * 84-byte header held separately; the own form is a single file that includes its header. The
 * byte-level unwraps return a result code, while the path-based ones read a file and throw a
 * numbered message for damage. The CRC routine is checked on its own first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ChartCompiler.h"
#include "TestSupport.h"
#include "note/Crc32.h"
#include "note/NewNote.h"
#include "note/NoteContainer.h"
#include "platform/Gbk.h"
#include "platform/MrvException.h"

namespace {

// A repeatable pattern: seed 3 gives 3, 10, 17 and so on. As 7 is odd, all 256 byte values occur
// before the pattern repeats.
std::vector<uint8_t> Bytes(size_t count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // The string is built from a range and not from a C string, so zero bytes do not cut the
    // content short.
    WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// The text of the exception an unwrap throws, or "" when it returns.
std::string ThrownText(const std::function<void()>& unwrap) {
    // Only CMrvException is turned into text. Any other exception passes through and fails the
    // test.
    try {
        unwrap();
    } catch (const CMrvException& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Crc32Test, StandardCheckValue) {
    // The well-known check value of CRC-32 for the nine digits.
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    // A finished CRC can be carried on with more data, so a buffer may be summed in pieces with
    // the same result as in one go.
    EXPECT_EQ(Crc32Update(Crc32("1234", 4), "56789", 5), 0xCBF43926u);
}

TEST(NoteContainerTest, ServerAndOwnFormsRoundTrip) {
    struct SCase {
        uint32_t keyA, keyB;
        size_t   size;
    };
    // The rows cover both keys set, both zero, each one zero alone, and an empty payload.
    for (const SCase c : {SCase{0x12345678u, 0x9ABCDEF0u, 1000}, SCase{0, 0, 333}, SCase{7, 0, 1},
                          SCase{0, 9, 4096}, SCase{1, 2, 0}}) {
        const std::vector<uint8_t> payload = Bytes(c.size, 3);
        const SServerContainer     server  = WrapServerContainer(payload, c.keyA, c.keyB);
        std::vector<uint8_t>       out;
        // `out` is reused for both forms, so an unwrap has to replace what the vector held before
        // and not append to it.
        EXPECT_EQ(UnwrapServerContainerBytes(server.file, server.header.data(), out),
                  NoteContainerResult::Ok);
        EXPECT_EQ(out, payload);
        EXPECT_EQ(server.file.size(), c.size + 756);
        if (c.keyB == 0) {  // a key of 0 stores the payload as it is
            EXPECT_TRUE(std::equal(payload.begin(), payload.end(), server.file.begin() + 756));
        }
        const std::vector<uint8_t> own = WrapOwnContainer(payload, c.keyA, c.keyB);
        EXPECT_EQ(UnwrapOwnContainerBytes(own, out), NoteContainerResult::Ok);
        EXPECT_EQ(out, payload);
    }
}

TEST(NoteContainerTest, DamageGivesTheRightMessage) {
    CTempDir                   dir;
    const std::vector<uint8_t> payload = Bytes(500, 11);
    const SServerContainer     good    = WrapServerContainer(payload, 0xA1B2C3D4u, 0x0F1E2D3Cu);
    const std::string          path    = (dir / "song.ogn").string();
    // The operation name is handed to the unwrap, but the expected texts below are the bare
    // messages without it.
    const char*                op      = "CNewNote::DecodeVAD";

    struct SCase {
        const char* what;
        // -1 marks a change that must go unnoticed. 0 stands for a wrong size, magic or version, 1
        // for a header that fails its check and 2 for a payload that does.
        int         damage;  // 0, 1, 2: which message
        std::function<void(std::vector<uint8_t>& file, std::array<uint8_t, 84>& header)> change;
    };
    // The untouched file has 756 + 500 = 1256 bytes. Byte 800 is therefore byte 44 of the payload,
    // while byte 100 lies in the lead.
    const SCase cases[] = {
        {"one byte longer", 0, [](auto& f, auto&) { f.push_back(0); }},
        {"one byte shorter", 0, [](auto& f, auto&) { f.pop_back(); }},
        {"shorter than the lead", 0, [](auto& f, auto&) { f.resize(700); }},
        {"magic", 0, [](auto&, auto& h) { h[0] ^= 1; }},
        {"version", 0, [](auto&, auto& h) { h[4] = 2; }},
        {"header CRC", 1, [](auto&, auto& h) { h[16] ^= 1; }},
        {"locked header bytes", 1, [](auto&, auto& h) { h[50] ^= 0x40; }},
        {"payload byte", 2, [](auto& f, auto&) { f[800] ^= 0x10; }},
        {"lead area is not read", -1, [](auto& f, auto&) { f[100] ^= 0xFF; }},
        {"header bytes 20..31 are not read", -1, [](auto&, auto& h) { h[25] ^= 0xFF; }},
    };
    for (const SCase& c : cases) {
        // Fresh copies for each row, so that one kind of damage does not carry over into the next.
        std::vector<uint8_t>    file   = good.file;
        std::array<uint8_t, 84> header = good.header;
        c.change(file, header);
        WriteBytes(path, file);
        std::vector<uint8_t> out;
        const std::string    text =
            ThrownText([&] { EXPECT_TRUE(UnwrapServerContainer(path, header.data(), out, op)); });
        if (c.damage < 0) {
            EXPECT_EQ(text, "") << c.what;
            EXPECT_EQ(out, payload) << c.what;
        } else {
            const std::string expected = c.damage == 0   ? Gbk("Note文件破损[0]!")
                                         : c.damage == 1 ? Gbk("Note文件破损[1]!")
                                                         : Gbk("Note文件破损[2]!");
            EXPECT_EQ(text, expected) << c.what;
            // A failed unwrap leaves nothing in the output, not even when the damage is found in
            // the payload itself.
            EXPECT_TRUE(out.empty()) << c.what;
        }
    }
    std::vector<uint8_t> out;
    // A file that cannot be found gives false without an exception, so callers can tell a missing
    // song from a damaged one.
    EXPECT_FALSE(UnwrapServerContainer((dir / "missing").string(), good.header.data(), out, op));
}

TEST(NoteContainerTest, OwnFormDamage) {
    CTempDir                   dir;
    const std::vector<uint8_t> payload = Bytes(300, 1);
    const std::vector<uint8_t> good    = WrapOwnContainer(payload, 5, 6);
    const std::string          path    = (dir / "tutorial.ogn").string();
    // The header is inside the file here, so one function can damage either part: byte 40 belongs
    // to the header and byte 200 to the payload. A file cut to 40 bytes counts as a wrong size,
    // message 0.
    const std::pair<int, std::function<void(std::vector<uint8_t>&)>> cases[] = {
        {0, [](auto& f) { f.push_back(1); }},
        {0, [](auto& f) { f.resize(40); }},
        {1, [](auto& f) { f[40] ^= 1; }},
        {2, [](auto& f) { f[200] ^= 1; }},
    };
    for (const auto& [damage, change] : cases) {
        std::vector<uint8_t> file = good;
        change(file);
        WriteBytes(path, file);
        std::vector<uint8_t> out;
        const std::string    text =
            ThrownText([&] { UnwrapOwnContainer(path, out, "CNewNote::LoadNote"); });
        EXPECT_EQ(text, Gbk(damage == 0   ? "Note文件破损[0]!"
                            : damage == 1 ? "Note文件破损[1]!"
                                          : "Note文件破损[2]!"));
    }
}

TEST(NoteContainerTest, TheSameHeaderUnlocksTwice) {
    CTempDir               dir;
    const SServerContainer container = WrapServerContainer(Bytes(64, 9), 0x55AA55AAu, 0x1234u);
    const std::string      path      = (dir / "x.ogn").string();
    WriteBytes(path, container.file);
    // A copy, so that the header can be compared with the original after DecodeVAD, which receives
    // a pointer to writable bytes.
    std::array<uint8_t, 84> header = container.header;
    std::vector<uint8_t>    first, second;
    ASSERT_TRUE(CNewNote::DecodeVAD(path.c_str(), first, header.data()));
    EXPECT_EQ(header, container.header);  // the block is not changed in place
    // Would fail if the first call had unlocked the header where it lies, since the second would
    // then unlock it again.
    ASSERT_TRUE(CNewNote::DecodeVAD(path.c_str(), second, header.data()));
    EXPECT_EQ(first, second);
}

TEST(NoteContainerTest, LeadOnlyFileGivesEmptyPayload) {
    const SServerContainer container = WrapServerContainer({}, 3, 4);
    ASSERT_EQ(container.file.size(), 756u);
    // The old content must be gone afterwards, even though there is no payload to write over it.
    std::vector<uint8_t> out{1, 2};
    EXPECT_EQ(UnwrapServerContainerBytes(container.file, container.header.data(), out),
              NoteContainerResult::Ok);
    EXPECT_TRUE(out.empty());
}
