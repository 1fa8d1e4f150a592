/*
 * Checks that the server's identity is created once on disk, read back unchanged by a later call,
 * and refused when its file cannot be used. The file cases run in temporary directories and look
 * at contents, permission bits and error text. The parser is tried apart from them, on strings
 * alone.
 */
#include "testserver/KeyStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"

namespace {

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    // Masks off the file type bits, so a directory and a regular file both compare with plain
    // values such as 0700 and 0600.
    return info.st_mode & 0777;
}

TEST(KeyStore, TheKeyIsMadeOnceOwnerOnlyAndKept) {
    const CTempDir              home;
    const std::filesystem::path dir = home / "nested" / "testserver";
    std::string                 error;
    const auto                  first = LoadOrCreateServerIdentity(dir, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(ModeOf(dir / SERVER_KEY_FILE), 0600u);
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_EQ(ReadWholeFile(dir / SERVER_PUB_FILE), ServerKeyToHex(first->publicKey) + "\n");
    size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        leftovers += entry.path().filename().string().find(".tmp-") != std::string::npos;
    }
    EXPECT_EQ(leftovers, 0u);

    const auto again = LoadOrCreateServerIdentity(dir, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->publicKey, first->publicKey);
    EXPECT_EQ(again->secretKey, first->secretKey);
}

TEST(KeyStore, ABadKeyFileIsAnErrorAndStaysAsItIs) {
    struct Case {
        const char* text;
        mode_t      mode;
        const char* error;
    };
    const std::string good(64, 'a');
    // The 64 letters parse as hex, so the last two rows can fail by their mode alone.
    const Case        cases[] = {
               {"not a key\n", 0600, "does not hold a key"},
               {"aaaa", 0600, "does not hold a key"},
               {"", 0600, "does not hold a key"},
               {"zz00000000000000000000000000000000000000000000000000000000000000", 0600,
                "does not hold a key"},
               {good.c_str(), 0644, "readable by others"},
               {good.c_str(), 0640, "readable by others"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CTempDir home;
        const auto     key = home / SERVER_KEY_FILE;
        WriteWholeFile(key, c.text);
        // Set after the write because the umask shapes a new file's mode, while chmod sets these
        // exact bits.
        chmod(key.c_str(), c.mode);
        std::string error;
        EXPECT_FALSE(LoadOrCreateServerIdentity(home.Path(), error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(ReadWholeFile(key), c.text);
    }
}

TEST(KeyStore, TheKeyFileIsParsedStrictly) {
    const std::string hex  = "00112233445566778899aabbccddeeffFFEEDDCCBBAA99887766554433221100";
    const auto        seed = ParseServerKeyFile(hex + "\n");
    ASSERT_TRUE(seed);
    // Byte 1 is digits 2 and 3, and byte 16 is the first of the upper-case half, so both letter
    // cases are decoded.
    EXPECT_EQ((*seed)[1], 0x11);
    EXPECT_EQ((*seed)[16], 0xFF);
    EXPECT_TRUE(ParseServerKeyFile(hex));
    EXPECT_FALSE(ParseServerKeyFile(hex + "\n\n"));
    EXPECT_FALSE(ParseServerKeyFile(hex + "0"));
    EXPECT_FALSE(ParseServerKeyFile(" " + hex));
}

}  // namespace
