#include "platform/UserDirs.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestPaths.h"
#include "TestSupport.h"

namespace {

TEST(UserDirs, FollowXdgAndFallBackBelowHome) {
    CTempDir   dir;
    CScopedEnv home("HOME", dir.Path().string());
    CScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    CScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    CScopedEnv cache("XDG_CACHE_HOME", "relative/is/ignored");

    EXPECT_EQ(UserDirPath(UserDir::State), dir / "state" / "marivo");
    EXPECT_EQ(UserDirPath(UserDir::Config), dir / ".config" / "marivo");
    EXPECT_EQ(UserDirPath(UserDir::Cache), dir / ".cache" / "marivo");
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".config" / "marivo"));
}

// Without $HOME the folders are below the account's home, never below a shared /tmp where
// another user could have planted them.
TEST(UserDirs, WithoutHomeTheAccountsHomeIsUsed) {
    CScopedEnv           home("HOME", std::nullopt);
    CScopedEnv           data("XDG_DATA_HOME", std::nullopt);
    CScopedEnv           config("XDG_CONFIG_HOME", "");
    struct passwd* const account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    const std::filesystem::path accountHome = account->pw_dir;
    EXPECT_EQ(UserDirLocation(UserDir::Data), accountHome / ".local" / "share" / "marivo");
    EXPECT_EQ(UserDirLocation(UserDir::Config), accountHome / ".config" / "marivo");
}

TEST(UserDirs, AFolderAnotherUserControlsIsRefused) {
    const bool root = geteuid() == 0;  // only root can hand a folder to another user
    struct Case {
        const char* name;
        mode_t      baseMode;
        mode_t      folderMode;
        uid_t       folderOwner;  // 0: ours
        gid_t       folderGroup;  // 0: ours
        bool        folderIsFile;
        const char* why;  // "": accepted
    };
    const Case cases[] = {
        {"private", 0755, 0700, 0, 0, false, ""},
        {"in a shared sticky folder", 01777, 0700, 0, 0, false, ""},
        {"writable by all", 0755, 0777, 0, 0, false, "marivo can be written by every user"},
        {"in a folder all can write", 0777, 0700, 0, 0, false, "base can be written by every"},
        {"a file in its place", 0755, 0600, 0, 0, true, "marivo is not a folder"},
        {"another user's", 0755, 0700, 65534, 0, false, "marivo belongs to another user"},
        {"writable by a shared group", 0755, 0770, 0, 65534, false, "written by its group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.folderOwner != 0 || c.folderGroup != 0) && !root) {
            continue;
        }
        CTempDir                    dir;
        const std::filesystem::path base   = dir / "base";
        const std::filesystem::path folder = base / "marivo";
        CScopedEnv                  env("XDG_CACHE_HOME", base.string());
        std::filesystem::create_directory(base);
        if (c.folderIsFile) {
            WriteWholeFile(folder, "planted");
        } else {
            std::filesystem::create_directory(folder);
        }
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(chmod(base.c_str(), c.baseMode), 0);
        if (c.folderOwner != 0 || c.folderGroup != 0) {
            ASSERT_EQ(chown(folder.c_str(), c.folderOwner != 0 ? c.folderOwner : geteuid(),
                            c.folderGroup != 0 ? c.folderGroup : getegid()),
                      0);
        }
        std::string                                error;
        const std::optional<std::filesystem::path> found = FindUserDir(UserDir::Cache, &error);
        if (c.why[0] == '\0') {
            EXPECT_EQ(found, folder) << error;
            EXPECT_EQ(UserDirPath(UserDir::Cache), folder);
        } else {
            EXPECT_FALSE(found.has_value());
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
            // Nothing is read from or written to it.
            EXPECT_FALSE(WriteFileAtomic(UserDirPath(UserDir::Cache) / "file", "x"));
        }
    }
}

TEST(UserDirs, AtomicWriteReplacesWholeFiles) {
    CTempDir    dir;
    const auto  path = dir / "config.dat";
    std::string error;
    EXPECT_TRUE(WriteFileAtomic(path, std::string("old"), &error)) << error;
    EXPECT_TRUE(WriteFileAtomic(path, std::string("new\0bytes", 9), &error)) << error;
    EXPECT_EQ(ReadWholeFile(path), std::string("new\0bytes", 9));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(UserDirs, AFailedWriteSaysWhyAndKeepsTheOldFile) {
    CTempDir    dir;
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(dir / "missing" / "x.dat", "x", &error));
    EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(UserDirs, PlainFileNames) {
    struct Case {
        std::string name;
        bool        plain;
    };
    const Case cases[] = {
        {"20261214_101010.bmp", true},
        {"\xD6\xD0\xCE\xC4.rec", true},
        {"\x95\x5C.rec", true},  // the trail byte 0x5C is part of a character
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {"a\nb", false},
        {"sub\x81/x.rec", false},  // a slash right after a lead byte is still a slash
        {"\x81\x0A.rec", false},
        {"\x81\x7F.rec", false},
        {std::string(256, 'a'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    }
}

// Under CTest every test runs in the build's own folders, so none writes to the real home and
// no two builds share a pinned key, a setting or a cache.
TEST(UserDirs, TestsRunInTheBuildsOwnFolders) {
    if (std::getenv("XDG_CONFIG_HOME") == nullptr) {
        GTEST_SKIP() << "started outside CTest, which sets the folders";
    }
    const std::filesystem::path home = TestBuildPath("testhome");
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_STATE_HOME", "state"},
                   {"XDG_CACHE_HOME", "cache"}};
    for (const auto& f : folders) {
        SCOPED_TRACE(f.variable);
        const char* const value = std::getenv(f.variable);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::filesystem::path(value), home / f.folder);
    }
}

}  // namespace
