/*
 * Tests how a file name is resolved against the pack that the calling thread has named, and how
 * the entry found is then read. Most tests build a small archive with CPackBuilder, hand it to
 * BuildAndStart, name a pack with SetCurrentPack and only then read by a short name. The current
 * pack is kept per thread, so a helper thread is used wherever a test needs a thread that has
 * named none. The last test runs the pack builder's command line instead and reads the archive it
 * wrote.
 */
#include "TestPaths.h"
#include "system/PackFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "ArchiveFixture.h"
#include "platform/Gbk.h"

namespace {

// The new thread begins with no pack named, so the result depends on `pack` alone and the caller's
// own pack stays as it was. A null `pack` skips the naming. The join comes before the return, so
// the captured locals outlive the thread and `content` needs no lock.
std::string ReadPackedOnNewThread(const char* pack, const std::string& path) {
    std::optional<std::string> content;
    std::thread([&] {
        if (pack != nullptr) {
            SetCurrentPack(pack);
        }
        CPackFile file;
        if (file.Open(path)) {
            content = std::string(file.GetSize(), '\0');
            file.Read(content->data(), file.GetSize());
        }
    }).join();
    // An empty optional means that Open failed; the marker text keeps that apart from an entry
    // without bytes.
    return content.value_or("<not opened>");
}

// Both entries end in login.xml, so only the pack named by the reading thread decides which
// content comes back.
TEST_F(ArchiveTest, EachThreadResolvesAgainstItsOwnPack) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.AddFile("UI\\Login.xml", "ui login", EntryStore::Scrambled));
    ASSERT_TRUE(builder.AddFile("Avatar\\login.xml", "avatar login", EntryStore::Plain));
    BuildAndStart(builder);

    EXPECT_EQ(ReadPackedOnNewThread("Datas\\UI.bin", "login.xml"), "ui login");
    // Neither the pack name nor the file name has to match the stored case: this finds the entry
    // added as Avatar\login.xml.
    EXPECT_EQ(ReadPackedOnNewThread("datas\\avatar.BIN", "LOGIN.XML"), "avatar login");
    // Two threads at once, each with its own pack.
    std::string ui, avatar;
    std::thread a([&] { ui = ReadPackedOnNewThread("Datas\\UI.bin", "login.xml"); });
    std::thread b([&] { avatar = ReadPackedOnNewThread("Datas\\Avatar.bin", "login.xml"); });
    a.join();
    b.join();
    EXPECT_EQ(ui, "ui login");
    EXPECT_EQ(avatar, "avatar login");

    // The helper named packs on its own threads only, so the test's thread names one for itself
    // here.
    SetCurrentPack("Datas\\UI.bin");
    SetCurrentPack("Datas\\Avatar.bin");  // the second name is the one kept
    EXPECT_EQ(ReadPacked("login.xml"), "avatar login");

    // A thread that never named a pack opens nothing and gets no pack path.
    EXPECT_EQ(ReadPackedOnNewThread(nullptr, "UI\\login.xml"), "<not opened>");
    // A start value other than the expected empty string shows that the thread did assign a
    // result.
    std::string path = "unset";
    std::thread([&] { path = GetPackPath("login.xml"); }).join();
    EXPECT_EQ(path, "");
}

// Both packs hold a Team.an, so the content read tells which pack is current at that moment.
TEST_F(ArchiveTest, AScopedPackGivesTheNamedPackBackAtItsEnd) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.AddFile("UI\\Team.an", "ui", EntryStore::Plain));
    ASSERT_TRUE(builder.AddFile("Avatar\\Team.an", "avatar", EntryStore::Plain));
    BuildAndStart(builder);

    SetCurrentPack("Datas\\Avatar.bin");
    {
        // The object needs a name: an unnamed temporary would end at the semicolon, and Avatar
        // would be current again before the read.
        const CScopedPack ui("Datas\\UI.bin");
        EXPECT_EQ(ReadPacked("team.an"), "ui");
    }
    EXPECT_EQ(ReadPacked("team.an"), "avatar");
    // A thread that had named none has none again.
    std::string path = "unset";
    // The inner braces end the scope before the path is asked for. With no earlier pack to give
    // back, GetPackPath has nothing to resolve against and returns an empty string.
    std::thread([&] {
        { const CScopedPack ui("Datas\\UI.bin"); }
        path = GetPackPath("team.an");
    }).join();
    EXPECT_EQ(path, "");
}

TEST_F(ArchiveTest, ResetReturnsToLooseFilesUnderTheStartDirectory) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.AddFile("config.txt", "packed", EntryStore::Scrambled));
    BuildAndStart(builder);
    // Stored as Config.TXT and read as config.txt, so the lookup on disk must ignore case even on
    // a case-sensitive file system.
    WriteWholeFile(m_dir / "Config.TXT", "loose");
    std::filesystem::create_directories(m_dir / "datas" / "ui");
    WriteWholeFile(m_dir / "datas" / "ui" / "Only.Loose", "loose in the pack folder");

    SetCurrentPack("Datas.bin");
    EXPECT_EQ(ReadPacked("config.txt"), "packed");
    ResetCurrentPack();
    EXPECT_EQ(ReadPacked("config.txt"), "loose");
    // Only the directory part is put in upper case; the file name keeps the case it was asked
    // with.
    EXPECT_EQ(GetPackPath("config.txt"), GbkToUpper(GetStartDirectory()) + "\\config.txt");

    // What the archive lacks is read from the disk, below the pack's folder, in any case.
    SetCurrentPack("Datas\\UI.bin");
    EXPECT_EQ(ReadPacked("ONLY.LOOSE"), "loose in the pack folder");
    EXPECT_EQ(ReadPacked("missing.xml"), std::nullopt);
}

TEST_F(ArchiveTest, PackPaths) {
    struct Case {
        const char* pack;
        const char* path;
        const char* resolved;
    };
    // The extension is cut from the pack name and the rest, in upper case, goes in front of the
    // path. A path that already begins with the pack's folder, in either case, comes back
    // unchanged, so the folder is not put in twice. A pack name without a dot adds no folder.
    const Case cases[] = {
        {"Datas.bin", "Cursor\\humer.an", "DATAS\\Cursor\\humer.an"},
        {"Datas\\UI.bin", "login.xml", "DATAS\\UI\\login.xml"},
        {"Datas\\UI.bin", "Datas\\UI\\login.xml", "Datas\\UI\\login.xml"},
        {"Datas\\UI.bin", "datas\\ui\\Room\\a.xml", "datas\\ui\\Room\\a.xml"},
        {"Datas\\Baby\\ZodiacAngel\\Avatar.bin", "a.msh",
         "DATAS\\BABY\\ZODIACANGEL\\AVATAR\\a.msh"},
        {"nodot", "login.xml", "login.xml"},
    };
    for (const Case& c : cases) {
        SetCurrentPack(c.pack);
        EXPECT_EQ(GetPackPath(c.path), c.resolved) << c.pack << " " << c.path;
    }
    // PackPrefixFromName keeps the case it is given, unlike the folder that GetPackPath puts in
    // front.
    EXPECT_EQ(PackPrefixFromName("Datas\\UI.bin"), "Datas\\UI\\");
    EXPECT_EQ(PackPrefixFromName("nodot"), "");
}

TEST_F(ArchiveTest, PackFileReadsAndSeeksInItsEntry) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.AddFile("three", "\x01\x02\x03", EntryStore::Plain));
    ASSERT_TRUE(builder.AddFile("words", "\x34\x12\x78\x56\x34\x12", EntryStore::Scrambled));
    BuildAndStart(builder);
    SetCurrentPack("Datas.bin");

    CPackFile file;
    ASSERT_TRUE(file.Open("three"));
    EXPECT_TRUE(file.IsOpen());
    // An entry is read-only: Write takes no bytes and the size stays at 3.
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_EQ(file.GetSize(), 3u);
    struct Step {
        int32_t    distance;
        SeekOrigin origin;
        uint32_t   position;
    };
    // The steps run on one open file, so each starts where the last one ended. A target outside
    // the entry ends at the size, also when it lies below zero: from 2, a step of -5 gives 3. From
    // the end, the distance counts backwards: 3 - 1 = 2.
    const Step steps[] = {
        {5, SeekOrigin::Begin, 3},    {1, SeekOrigin::Begin, 1}, {1, SeekOrigin::Current, 2},
        {-5, SeekOrigin::Current, 3}, {1, SeekOrigin::End, 2},   {0, SeekOrigin::Begin, 0},
    };
    for (const Step& step : steps) {
        file.Seek(step.distance, step.origin);
        EXPECT_EQ(file.GetPosition(), step.position) << step.distance;
    }
    file.Seek(5, SeekOrigin::Begin);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    file.SeekToBegin();
    char all[8] = {};
    // Asking for 8 bytes when 3 are left gives a short count, not a failure.
    EXPECT_EQ(file.Read(all, sizeof(all)), 3u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Open("words"));
    // Values are little-endian: bytes 34 12 give 0x1234, then 78 56 34 12 give 0x12345678. That
    // uses up all 6 bytes, so the ReadByte after them finds none.
    EXPECT_EQ(file.ReadWord(), 0x1234);
    EXPECT_EQ(file.ReadDword(), 0x12345678u);
    EXPECT_EQ(file.ReadByte(), 0);  // past the end

    const std::string tooLong(ARC_PATH_MAX + 1, 'a');
    EXPECT_FALSE(file.Open(tooLong));
    EXPECT_TRUE(m_log.Holds("longer than 259"));
}

// Reads of any size from any position give the entry's bytes, whether they go straight into
// the caller's buffer (the rest of the entry, or a large part) or through the entry loaded
// once into memory, and wherever they cut the scrambled body's 512-byte key chunks.
TEST_F(ArchiveTest, ReadsFromAnyPositionGiveTheContent) {
    std::string content(3 * CPackFile::DIRECT_READ_MIN + 777, '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        // i * 7 alone repeats every 256 bytes, so a read that is off by a whole 512-byte chunk
        // would look right. The i / 509 term makes bytes 512 apart differ.
        content[i] = static_cast<char>(i * 7 + i / 509);
    }
    CPackBuilder builder;
    ASSERT_TRUE(builder.AddFile("plain", content, EntryStore::Plain));
    ASSERT_TRUE(builder.AddFile("scrambled", content, EntryStore::Scrambled));
    BuildAndStart(builder);
    SetCurrentPack("Datas.bin");

    const uint32_t size = static_cast<uint32_t>(content.size());
    // Starts and sizes are chosen around the chunk borders: 3 bytes from 510 cover 510 to 512 and
    // so cross the first border, and the next read begins at 513.
    const struct {
        const char*           what;
        uint32_t              start;
        std::vector<uint32_t> reads;  // sizes read one after another
    } cases[] = {
        {"whole", 0, {size}},
        {"the rest from an odd place", 3, {size - 3}},
        {"large direct reads across chunks", 509, {CPackFile::DIRECT_READ_MIN + 5, size}},
        {"small reads", 0, {1, 7, 13, 511, 512, 1025, 4}},
        {"small then the rest", 510, {3, size}},
        {"more than is left", size - 10, {100}},
    };
    for (const char* name : {"plain", "scrambled"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            CPackFile file;
            ASSERT_TRUE(file.Open(name));
            ASSERT_EQ(file.GetSize(), size);
            file.Seek(static_cast<int32_t>(c.start), SeekOrigin::Begin);
            uint32_t at = c.start;
            for (const uint32_t count : c.reads) {
                std::string    got(count, '\0');
                const uint32_t read     = file.Read(got.data(), count);
                // The count is cut to what is left: from size - 10, a read of 100 must give 10.
                const uint32_t expected = std::min(count, size - at);
                ASSERT_EQ(read, expected);
                EXPECT_EQ(got.substr(0, read), content.substr(at, read)) << "at " << at;
                at += read;
                EXPECT_EQ(file.GetPosition(), at);
            }
        }
    }
}

TEST_F(ArchiveTest, CommandLineBuildsFromFolderTrees) {
    const std::filesystem::path base  = m_dir / "content";
    const std::filesystem::path patch = m_dir / "patch";
    std::filesystem::create_directories(base / "UI");
    std::filesystem::create_directories(patch / "ui");
    WriteWholeFile(base / "UI" / "Login.xml", "<login/>");
    // The name is UTF-8 on disk but is looked up below by its GBK bytes, so the builder has to
    // convert names.
    WriteWholeFile(base / "UI" / "x中文.txt", "gbk name");
    WriteWholeFile(base / "UI" / "Old.xml", "old");
    // Differs from the base file in the case of folder and name, yet must replace it.
    WriteWholeFile(patch / "ui" / "old.xml", "new");
    // The patch option takes a number and a folder; the number comes back in the name
    // Datas_p50.sac checked below. The output folder and the content folder follow.
    const std::string command = TestBuildPath(PACKBUILDER_EXE).string() + " --volume-size 8 --patch 50 " +
                                patch.string() + " " + (m_dir / "out").string() + " " +
                                base.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    // StartArc gets a name without a folder, so the output folder has to be the working directory
    // first.
    const CScopedCwd cwd(m_dir / "out");
    CArcFile::StartArc("Datas");
    SetCurrentPack("Datas\\UI.bin");
    EXPECT_EQ(ReadPacked("login.xml"), "<login/>");
    EXPECT_EQ(ReadPacked("x" + Gbk("中文.txt")), "gbk name");
    EXPECT_EQ(ReadPacked("Old.xml"), "new");
    EXPECT_TRUE(std::filesystem::exists(m_dir / "out" / "Data" / "Datas_p50.sac"));

    // Run without arguments, the builder must report failure through its exit status.
    EXPECT_NE(std::system((TestBuildPath(PACKBUILDER_EXE).string() + " 2> /dev/null").c_str()), 0);
}

}  // namespace
