#include "net/KnownServers.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

ServerKey KeyOf(uint8_t fill) {
    ServerKey key;
    key.fill(fill);
    return key;
}

TEST(KnownServers, ParseKeepsWellFormedLinesOnly) {
    const std::string good = ServerKeyToHex(KeyOf(0xAB));
    const std::string text =
        "# comment\n"
        "Game.Example.COM 7000 " +
        good +
        "\r\n"
        "\n"
        "127.0.0.1\t 65535\t" +
        good +
        "\n"
        "host 0 " +
        good +
        "\n"  // port 0
        "host 65536 " +
        good +
        "\n"  // port too large
        "host 12x " +
        good +
        "\n"  // not a number
        "host 7000 " +
        good.substr(2) +
        "\n"  // short key
        "host 7000 " +
        good +
        " extra\n"
        "::1 7001 " +
        good;  // no final newline
    const std::vector<KnownServer> entries = ParseKnownServers(text);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].host, "game.example.com");
    EXPECT_EQ(entries[0].port, 7000);
    EXPECT_EQ(entries[0].key, KeyOf(0xAB));
    EXPECT_EQ(entries[1].host, "127.0.0.1");
    EXPECT_EQ(entries[1].port, 65535);
    EXPECT_EQ(entries[2].host, "::1");
}

TEST(KnownServers, FirstUsePinsSameKeyMatchesChangedKeyIsCaught) {
    CTempDir            dir;
    const CKnownServers known(dir / "known_servers");
    EXPECT_EQ(known.Check("srv", 7000, KeyOf(1)), CKnownServers::Verdict::New);
    ASSERT_TRUE(known.Pin("srv", 7000, KeyOf(1)));
    EXPECT_EQ(known.Check("SRV", 7000, KeyOf(1)), CKnownServers::Verdict::Match);
    EXPECT_EQ(known.Check("srv", 7000, KeyOf(2)), CKnownServers::Verdict::Changed);
    EXPECT_EQ(known.Check("srv", 7001, KeyOf(2)), CKnownServers::Verdict::New);  // per port

    // Pinning keeps whatever was stored before, lines it cannot read included.
    WriteWholeFile(dir / "known_servers",
                   ReadWholeFile(dir / "known_servers") + "# note\nnot a pin");
    ASSERT_TRUE(known.Pin("other", 7000, KeyOf(3)));
    const std::string text = ReadWholeFile(dir / "known_servers");
    EXPECT_NE(text.find("# note\nnot a pin\nother 7000 "), std::string::npos);
    EXPECT_EQ(known.Check("srv", 7000, KeyOf(1)), CKnownServers::Verdict::Match);
    EXPECT_EQ(known.Check("other", 7000, KeyOf(3)), CKnownServers::Verdict::Match);

    EXPECT_FALSE(known.Pin("bad host", 7000, KeyOf(3)));
    EXPECT_FALSE(known.Pin("", 7000, KeyOf(3)));
}

TEST(KnownServers, LivesInTheUserDataFolder) {
    CTempDir   dir;
    CScopedEnv env("XDG_DATA_HOME", dir.Path().string());
    EXPECT_EQ(CKnownServers::DefaultPath(), dir / "marivo" / "known_servers");
}

}  // namespace
