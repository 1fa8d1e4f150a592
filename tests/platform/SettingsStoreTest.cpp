#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TEST(SettingsStore, ReadsEntriesAndSkipsWhatItCannotHold) {
    CSettingsStore store("unused");
    const size_t   skipped = store.Parse(
          "# comment\n"
            "Path=/games/marivo/\r\n"
            "\n"
            "exit_page=https://example.com/bye?a=b\n"
            "display_status=0\n"
            "no equals sign\n"
            "bad key=1\n"
            "=empty key\n"
            "Path=/again/\n"  // the last one counts
          "last=no newline");
    EXPECT_EQ(skipped, 3u);
    EXPECT_EQ(store.Get("Path"), "/again/");
    EXPECT_EQ(store.Get("exit_page"), "https://example.com/bye?a=b");
    EXPECT_EQ(store.Get("display_status"), "0");
    EXPECT_EQ(store.Get("last"), "no newline");
    EXPECT_FALSE(store.Get("bad key").has_value());
    EXPECT_EQ(store.GetOr("missing", "fallback"), "fallback");
}

TEST(SettingsStore, RefusesWhatWouldBreakTheFile) {
    CSettingsStore store("unused");
    const struct {
        const char* key;
        std::string value;
        bool        stored;
    } cases[] = {
        {"ok", "value with = and spaces", true},
        {"ok", "", true},
        {"", "x", false},
        {"with space", "x", false},
        {"line", "two\nlines", false},
        {"cr", "a\rb", false},
        {"long", std::string(CSettingsStore::MAX_VALUE_SIZE + 1, 'x'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.Set(c.key, c.value), c.stored) << c.key;
    }
}

TEST(SettingsStore, SavesAndLoadsThroughTheFile) {
    const CTempDir dir;
    const auto     path = dir / "settings.ini";
    {
        CSettingsStore store(path);
        EXPECT_TRUE(store.Load()) << "a missing file is an empty store";
        EXPECT_TRUE(store.GetEntries().empty());
        store.Set(CSettingsStore::KEY_INSTALL_PATH, "/opt/marivo/");
        store.Set(CSettingsStore::KEY_EXIT_PAGE, "");
        ASSERT_TRUE(store.Save());
    }
    CSettingsStore again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Get("Path"), "/opt/marivo/");
    EXPECT_EQ(again.Get("exit_page"), "");

    WriteWholeFile(path, std::string(CSettingsStore::MAX_FILE_SIZE + 1, 'a'));
    EXPECT_FALSE(again.Load()) << "an oversized file is refused";
    EXPECT_TRUE(again.GetEntries().empty());
}

}  // namespace
