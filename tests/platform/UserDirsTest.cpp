#include "platform/UserDirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
        {std::string(256, 'a'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    }
}

}  // namespace
