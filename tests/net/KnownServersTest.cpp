#include "net/KnownServers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <latch>
#include <thread>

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

// Pins that exist but cannot be read are no first use: the connection is refused and the file
// is left as it is, the pins past 1 MiB included.
TEST(KnownServers, PinsThatCannotBeReadRefuseAndAreKept) {
    const std::string pin = "srv 7000 " + ServerKeyToHex(KeyOf(1)) + "\n";
    enum class Shape { Folder, Pipe, UnderAFile, Oversized, NoPermission };
    struct Case {
        const char* name;
        Shape       shape;
    };
    const Case cases[] = {
        {"a folder in its place", Shape::Folder}, {"a pipe in its place", Shape::Pipe},
        {"below a file", Shape::UnderAFile},      {"past the cap", Shape::Oversized},
        {"no permission", Shape::NoPermission},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shape == Shape::NoPermission && geteuid() == 0) {
            continue;  // root reads it anyway
        }
        CTempDir              dir;
        std::filesystem::path path = dir / "known_servers";
        std::string           kept;
        switch (c.shape) {
            case Shape::Folder:
                std::filesystem::create_directory(path);
                break;
            case Shape::Pipe:
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                break;
            case Shape::UnderAFile:
                WriteWholeFile(dir / "file", pin);
                path = dir / "file" / "known_servers";
                break;
            case Shape::Oversized:
                kept = std::string(CKnownServers::MAX_BYTES, '#') + "\n" + pin;
                WriteWholeFile(path, kept);
                break;
            case Shape::NoPermission:
                WriteWholeFile(path, pin);
                ASSERT_EQ(chmod(path.c_str(), 0), 0);
                kept = pin;
                break;
        }
        const CKnownServers known(path);
        std::string         error;
        EXPECT_EQ(known.Verify("srv", 7000, KeyOf(2), &error), CKnownServers::Verdict::Unreadable);
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_EQ(known.Verify("new", 7000, KeyOf(2), &error), CKnownServers::Verdict::Unreadable);
        EXPECT_FALSE(known.Pin("new", 7000, KeyOf(2)));
        if (c.shape == Shape::Folder) {
            EXPECT_TRUE(std::filesystem::is_directory(path));
        } else if (!kept.empty()) {
            chmod(path.c_str(), 0600);
            EXPECT_TRUE(ReadWholeFile(path) == kept);
        }
    }

    // Large, but under the cap: every pin counts, the last one too.
    CTempDir            dir;
    const CKnownServers known(dir / "known_servers");
    WriteWholeFile(known.GetPath(), std::string(size_t{3} << 20, '#') + "\n" + pin);
    EXPECT_EQ(known.Verify("srv", 7000, KeyOf(2)), CKnownServers::Verdict::Changed);
    EXPECT_EQ(known.Verify("srv", 7000, KeyOf(1)), CKnownServers::Verdict::Match);
    EXPECT_EQ(known.Verify("new", 7000, KeyOf(1)), CKnownServers::Verdict::Pinned);
    EXPECT_EQ(ReadWholeFile(known.GetPath()).size(),
              (size_t{3} << 20) + 1 + pin.size() + pin.size());
}

// Two lines for one server, from an old race or a hand edit: neither key passes.
TEST(KnownServers, ConflictingLinesForOneServerAreAChangedKey) {
    CTempDir            dir;
    const CKnownServers known(dir / "known_servers");
    WriteWholeFile(known.GetPath(), "srv 7000 " + ServerKeyToHex(KeyOf(1)) + "\nSRV 7000 " +
                                        ServerKeyToHex(KeyOf(2)) + "\nsame 7000 " +
                                        ServerKeyToHex(KeyOf(3)) + "\nsame 7000 " +
                                        ServerKeyToHex(KeyOf(3)) + "\n");
    EXPECT_EQ(known.Verify("srv", 7000, KeyOf(1)), CKnownServers::Verdict::Changed);
    EXPECT_EQ(known.Verify("srv", 7000, KeyOf(2)), CKnownServers::Verdict::Changed);
    EXPECT_EQ(known.Verify("same", 7000, KeyOf(3)), CKnownServers::Verdict::Match);
}

// Every spelling of a pinned address is that address: none of them passes another key.
TEST(KnownServers, AnotherSpellingOfAPinnedAddressIsTheSameServer) {
    struct Case {
        const char* pinned;
        const char* spelling;
        const char* canonical;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.1", "127.0.0.1"},
        {"127.0.0.1", "2130706433", "127.0.0.1"},
        {"127.0.0.1", "0x7f.0.0.1", "127.0.0.1"},
        {"127.0.0.1", "0177.0.0.1", "127.0.0.1"},
        {"127.0.0.1", "::ffff:127.0.0.1", "127.0.0.1"},
        {"127.0.0.1", "[::FFFF:7f00:1]", "127.0.0.1"},
        {"::1", "0:0:0:0:0:0:0:1", "::1"},
        {"2001:db8::1", "2001:DB8:0::0:1", "2001:db8::1"},
        {"game.example.com", "GAME.Example.com", "game.example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spelling);
        EXPECT_EQ(CanonicalServerHost(c.spelling), c.canonical);
        CTempDir            dir;
        const CKnownServers known(dir / "known_servers");
        ASSERT_EQ(known.Verify(c.pinned, 7000, KeyOf(1)), CKnownServers::Verdict::Pinned);
        EXPECT_EQ(known.Verify(c.spelling, 7000, KeyOf(2)), CKnownServers::Verdict::Changed);
        EXPECT_EQ(known.Verify(c.spelling, 7000, KeyOf(1)), CKnownServers::Verdict::Match);
    }
    // A line written by hand in another spelling counts as the address too.
    CTempDir            dir;
    const CKnownServers known(dir / "known_servers");
    WriteWholeFile(known.GetPath(), "127.1 7000 " + ServerKeyToHex(KeyOf(1)) + "\n");
    EXPECT_EQ(known.Verify("127.0.0.1", 7000, KeyOf(2)), CKnownServers::Verdict::Changed);
}

// Clients connecting for the first time at once, as separate processes would: every pin is
// kept, and of rivals for one server exactly one wins.
TEST(KnownServers, PinsMadeAtOnceAreAllKept) {
    constexpr int          CLIENTS = 16;
    CTempDir               dir;
    const CKnownServers    known(dir / "known_servers");
    CKnownServers::Verdict verdicts[CLIENTS];
    // Each client with its own object (and so its own lock file handle), let go together.
    const auto atOnce =
        [&](const std::function<CKnownServers::Verdict(const CKnownServers&, int)>& verify) {
            std::latch               start(CLIENTS);
            std::vector<std::thread> clients;
            for (int i = 0; i < CLIENTS; ++i) {
                clients.emplace_back([&, i] {
                    start.arrive_and_wait();
                    verdicts[i] = verify(CKnownServers(known.GetPath()), i);
                });
            }
            for (std::thread& client : clients) {
                client.join();
            }
        };
    atOnce([](const CKnownServers& client, int i) {
        return client.Verify("srv", static_cast<uint16_t>(7000 + i), KeyOf(1));
    });
    const std::vector<KnownServer> pins = ParseKnownServers(ReadWholeFile(known.GetPath()));
    EXPECT_EQ(pins.size(), static_cast<size_t>(CLIENTS));
    for (int i = 0; i < CLIENTS; ++i) {
        EXPECT_EQ(verdicts[i], CKnownServers::Verdict::Pinned);
        EXPECT_EQ(known.Check("srv", static_cast<uint16_t>(7000 + i), KeyOf(1)),
                  CKnownServers::Verdict::Match);
    }

    atOnce([](const CKnownServers& client, int i) {
        return client.Verify("rival", 7000, KeyOf(static_cast<uint8_t>(i + 1)));
    });
    int pinned = 0;
    for (const CKnownServers::Verdict verdict : verdicts) {
        pinned += verdict == CKnownServers::Verdict::Pinned;
        EXPECT_TRUE(verdict == CKnownServers::Verdict::Pinned ||
                    verdict == CKnownServers::Verdict::Changed);
    }
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(ParseKnownServers(ReadWholeFile(known.GetPath())).size(),
              static_cast<size_t>(CLIENTS + 1));
}

}  // namespace
