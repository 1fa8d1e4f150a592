/*
 * Checks path lookup, file reading and writing, and the temporary change of the working directory
 * on real folders. The fixture builds a scratch tree, makes it the current directory and points
 * the user data folder into it, so relative paths and written files stay inside. Lookups accept
 * backslashes, other letter cases and GBK names, and answer with the spelling on disk. The game
 * root outlives a single test, so the fixture's destructor clears it.
 */
#include "system/DiskFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ArchiveFixture.h"
#include "platform/GamePath.h"
#include "platform/Gbk.h"
#include "platform/UserDirs.h"
#include "system/FilePath.h"

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    FileSystemTest() : m_cwd(m_dir.Path()), m_data("XDG_DATA_HOME", (m_dir / "xdg").string()) {
        std::filesystem::create_directories(m_dir / "sub" / "Deep");
        WriteWholeFile(m_dir / "sub" / "Deep" / "file.txt", "0123456789");
    }
    ~FileSystemTest() override { SetGameRoot({}); }

    // The order matters: the folder is made first and destroyed last, after the two scopes that
    // depend on it have ended.
    CTempDir   m_dir;
    CScopedCwd m_cwd;
    CScopedEnv m_data;
};

TEST_F(FileSystemTest, GamePathsMatchNamesWithoutRegardToCase) {
    const std::filesystem::path file    = m_dir / "sub" / "Deep" / "file.txt";
    // 0x5C is also the backslash, so splitting the path byte by byte would cut this character in
    // two.
    const std::string           gbkName = "\x95\x5C.txt";  // a trail byte of 0x5C
    WriteWholeFile(m_dir / "sub" / GbkToUtf8(gbkName), "gbk");
    WriteWholeFile(m_dir / "sub" / "中文.dat", "chinese");

    EXPECT_EQ(FindGamePath("SUB\\deep\\FILE.TXT"), std::filesystem::path("sub/Deep/file.txt"));
    EXPECT_EQ(FindGamePath("sub/Deep/file.txt"), std::filesystem::path("sub/Deep/file.txt"));
    EXPECT_EQ(FindGamePath("Sub\\" + gbkName), "sub/" + GbkToUtf8(gbkName));
    EXPECT_EQ(FindGamePath(Gbk("SUB\\中文.DAT")), std::filesystem::path("sub/中文.dat"));
    EXPECT_EQ(FindGamePath("sub\\missing\\file.txt"), std::nullopt);
    EXPECT_EQ(FindGamePath(""), std::nullopt);

    // Below the installation folder, an upper-cased spelling of the folder itself resolves too.
    SetGameRoot(m_dir.Path());
    EXPECT_EQ(FindGamePath(GbkToUpper(m_dir.Path().string()) + "\\SUB\\DEEP\\FILE.TXT"), file);
    // The part that exists takes the spelling on disk ("sub"); the part still to be made keeps the
    // caller's ("new", "Name.rec").
    EXPECT_EQ(GamePathForCreate("SUB\\new\\Name.rec"), std::filesystem::path("sub/new/Name.rec"));
}

// Folder listings are kept once a folder has not changed for a while: a name added, renamed or
// removed after that is still seen at once.
TEST_F(FileSystemTest, AKeptFolderListingFollowsTheFoldersChanges) {
    EXPECT_EQ(FindGamePath("SUB\\Deep\\New.txt"), std::nullopt);
    // After this pause the lookups may be answered from a kept listing, which the write and the
    // rename below must then make stale.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the folder settles
    EXPECT_EQ(FindGamePath("SUB\\Deep\\New.txt"), std::nullopt);
    EXPECT_EQ(FindGamePath("SUB\\DEEP\\FILE.TXT"), std::filesystem::path("sub/Deep/file.txt"));

    WriteWholeFile(m_dir / "sub" / "Deep" / "new.txt", "new");
    EXPECT_EQ(FindGamePath("SUB\\Deep\\New.txt"), std::filesystem::path("sub/Deep/new.txt"));
    std::filesystem::rename(m_dir / "sub" / "Deep" / "file.txt", m_dir / "sub" / "Deep" / "b.txt");
    EXPECT_EQ(FindGamePath("SUB\\DEEP\\FILE.TXT"), std::nullopt);
    EXPECT_EQ(FindGamePath("SUB\\DEEP\\B.TXT"), std::filesystem::path("sub/Deep/b.txt"));
}

TEST_F(FileSystemTest, DiskFileReadsSeeksAndRefusesFolders) {
    CDiskFile file;
    EXPECT_FALSE(file.Open("sub\\deep"));
    EXPECT_FALSE(file.Open("sub\\nothing.txt"));
    ASSERT_TRUE(file.Open("SUB\\DEEP\\File.txt"));
    EXPECT_EQ(file.GetSize(), 10u);
    // 10 - 4 = 6, so four bytes are left and the read of eight returns just those.
    EXPECT_EQ(file.Seek(-4, SeekOrigin::End), 6u);
    char bytes[8] = {};
    EXPECT_EQ(file.Read(bytes, sizeof(bytes)), 4u);
    EXPECT_EQ(std::string(bytes, 4), "6789");
    EXPECT_EQ(file.Seek(-20, SeekOrigin::Current), 10u);  // before the start: stays
    // ReadAt brings its own offset and leaves the position at 10.
    EXPECT_EQ(file.ReadAt(2, bytes, 3), 3u);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.SeekToBegin(), 0u);
    // The characters '0' to '3' are 0x30 to 0x33, and the first one read becomes the lowest byte.
    EXPECT_EQ(file.ReadDword(), 0x33323130u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(bytes, 1), 0u);
    EXPECT_EQ(file.GetSize(), 0u);
}

TEST_F(FileSystemTest, WritesGoToTheUserDataFolderAndReplaceWholeFiles) {
    const std::filesystem::path target = UserDirPath(UserDir::Data) / "Record" / "a.rec";
    struct Step {
        WriteMode   mode;
        const char* bytes;
        const char* after;
    };
    // Each step builds on the file the one before it left: "HE" over "hello" without truncation
    // gives "HEllo", and Append then adds behind that.
    const Step steps[] = {
        {WriteMode::Truncate, "hello", "hello"},
        {WriteMode::OpenOrCreate, "HE", "HEllo"},
        {WriteMode::Append, "!!", "HEllo!!"},
        {WriteMode::Truncate, "x", "x"},
    };
    std::string before;
    for (const Step& step : steps) {
        CDiskFile file;
        ASSERT_TRUE(file.OpenWrite("Record\\a.rec", step.mode));
        EXPECT_EQ(file.Write(step.bytes, static_cast<uint32_t>(strlen(step.bytes))),
                  strlen(step.bytes));
        // Until the file is closed, the old content stays whole.
        if (!before.empty()) {
            EXPECT_EQ(ReadWholeFile(target), before);
        }
        file.Close();
        EXPECT_EQ(ReadWholeFile(target), step.after);
        before = step.after;
    }
    // One entry in the folder means that the replacing of whole files leaves no helper file beside
    // the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
    // An absolute path is taken as it is.
    CDiskFile file;
    ASSERT_TRUE(file.OpenWrite((m_dir / "abs.dat").string(), WriteMode::Truncate));
    // Stored low byte first, this is 0x61 to 0x64, or "abcd".
    file.WriteDword(0x64636261);
    file.Close();
    EXPECT_EQ(ReadWholeFile(m_dir / "abs.dat"), "abcd");
}

TEST_F(FileSystemTest, CurrentDirScopeEntersTheFolderOfAFile) {
    std::filesystem::create_directories(m_dir / "music" / "v1.2");
    const std::filesystem::path start = std::filesystem::current_path();
    struct Case {
        const char*           path;
        std::filesystem::path inside;
    };
    // A path ending in a file enters the folder above it, while "SUB/deep" is a folder and is
    // entered itself. The dot in "V1.2" must not make that folder pass for a file. A bare name or
    // an empty path stays where it is.
    const Case cases[] = {
        {"Music\\V1.2\\song.vad", start / "music" / "v1.2"},
        {"SUB/deep", start / "sub" / "Deep"},
        {"song.vad", start},
        {"", start},
    };
    for (const Case& c : cases) {
        {
            CCurrentDirScope scope(c.path);
            EXPECT_EQ(std::filesystem::current_path(), c.inside) << c.path;
        }
        EXPECT_EQ(std::filesystem::current_path(), start);
    }
    EXPECT_EQ(ExtractFolderPath("a\\b/c.txt"), "a\\b/");
    EXPECT_EQ(ExtractFolderPath("c.txt"), "");
    // Room for three characters and the terminator, so the folder part is cut to "abc".
    char prefix[4];
    ExtractFolderPrefix("abc\\def\\g", prefix, sizeof(prefix));
    EXPECT_STREQ(prefix, "abc");
}

}  // namespace
