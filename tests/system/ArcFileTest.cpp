#include "system/ArcFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveFixture.h"
#include "platform/MrvException.h"
#include "system/Descramble.h"

namespace {

TEST(ArcHash, KnownKeys) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"", 0},          {"A", 33},         {"AB", 1121},
        {"ABCDE", 46111}, {"ABCDEF", 46149}, {"AVATAR\\FEMALE.HRC", 47745},
    };
    for (const auto& [key, hash] : cases) {
        EXPECT_EQ(CArcFile::HashPath(key), hash) << key;
    }
    // Long keys wrap the 32-bit sum before the modulus.
    const std::string longKey(40, '\xFE');
    uint32_t          sum = 0;
    for (size_t i = 0; i < longKey.size(); ++i) {
        sum += uint32_t{0xDE} << (5 * (i % 5));
    }
    EXPECT_EQ(CArcFile::HashPath(longKey), sum % 65521);
}

TEST_F(ArchiveTest, AnySpellingOfAPathFindsTheSameEntry) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.AddFile("Avatar\\female.hrc", "skeleton", EntryStore::Scrambled));
    // A GBK name whose trail bytes are 'a' and '\': neither may be touched by the lookup.
    ASSERT_TRUE(builder.AddFile("UI\\\x81\x61\x95\x5C.xml", "gbk", EntryStore::Plain));
    // The longest name a path can ask for.
    const std::string longest = "UI\\" + std::string(ARC_PATH_MAX - 3, 'L');
    ASSERT_TRUE(builder.AddFile(longest, "longest", EntryStore::Plain));
    BuildAndStart(builder);

    const std::pair<const char*, const char*> cases[] = {
        {"datas/Avatar/female.hrc", "AVATAR\\FEMALE.HRC"},
        {"DATAS\\AVATAR\\FEMALE.HRC", "AVATAR\\FEMALE.HRC"},
        {"Avatar\\Female.hrc", "AVATAR\\FEMALE.HRC"},
        {"avatar/FEMALE.hrc", "AVATAR\\FEMALE.HRC"},
        {"ui/\x81\x61\x95\x5C.XML", "UI\\\x81\x61\x95\x5C.XML"},
        {"DATASAvatar\\female.hrc", nullptr},  // no separator after DATAS: hashed whole
        {"x\\DATAS\\Avatar\\female.hrc", nullptr},
        {"Datas\\Datas\\Avatar\\female.hrc", nullptr},
        {"Avatar\\female.hr", nullptr},
        {"", nullptr},
    };
    for (const auto& [path, name] : cases) {
        const ArcEntry* entry = CArcFile::FindEntry(path);
        if (name == nullptr) {
            EXPECT_EQ(entry, nullptr) << path;
        } else {
            ASSERT_NE(entry, nullptr) << path;
            EXPECT_EQ(CArcFile::GetEntryName(*entry), name);
        }
    }
    const ArcEntry* const found = CArcFile::FindEntry("ui/" + std::string(ARC_PATH_MAX - 3, 'l'));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(CArcFile::GetEntryName(*found), longest);
    const std::string tooLong(ARC_PATH_MAX + 1, 'A');
    EXPECT_EQ(CArcFile::FindEntry(tooLong), nullptr);
    EXPECT_TRUE(m_log.Holds("longer than 259"));
}

TEST_F(ArchiveTest, NamesWithOneHashAreToldApart) {
    // A small search for three names that share a hash.
    std::map<uint32_t, std::vector<std::string>> byHash;
    std::vector<std::string>                     same;
    for (int i = 0; same.empty(); ++i) {
        const std::string name = "SCENE\\OBJ" + std::to_string(i) + ".MSH";
        auto&             list = byHash[CArcFile::HashPath(name)];
        list.push_back(name);
        if (list.size() == 3) {
            same = list;
        }
    }
    CPackBuilder builder;
    ASSERT_TRUE(builder.AddFile(same[0], "first", EntryStore::Plain));
    ASSERT_TRUE(builder.AddFile(same[1], "second", EntryStore::Scrambled));
    BuildAndStart(builder);
    SetCurrentPack("Datas.bin");

    EXPECT_EQ(ReadPacked(same[0]), "first");
    EXPECT_EQ(ReadPacked(same[1]), "second");
    EXPECT_EQ(CArcFile::FindEntry(same[2]), nullptr);
}

TEST_F(ArchiveTest, PatchEntriesComeFromTheirPatchVolume) {
    CPackBuilder builder;
    builder.SetVolumeLimit(16);
    ASSERT_TRUE(builder.AddFile("a.txt", "base a, replaced by the patch", EntryStore::Plain));
    ASSERT_TRUE(builder.AddFile("a0.txt", "base a0, long enough to fill", EntryStore::Plain));
    ASSERT_TRUE(builder.AddFile("b.txt", "base b, in the second volume", EntryStore::Scrambled));
    ASSERT_TRUE(builder.AddFile("a.txt", "patched a", EntryStore::Scrambled, 7));
    ASSERT_TRUE(builder.AddFile("c.txt", "only in the patch", EntryStore::Plain, 9));
    BuildAndStart(builder);
    SetCurrentPack("Datas.bin");

    EXPECT_TRUE(std::filesystem::exists(m_dir / "Data" / "Datas1.sac"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "Data" / "Datas_p7.sac"));
    EXPECT_EQ(CArcFile::FindEntry("a.txt")->patch, 7u);
    EXPECT_EQ(CArcFile::FindEntry("b.txt")->volume, 1u);
    EXPECT_EQ(ReadPacked("a.txt"), "patched a");
    EXPECT_EQ(ReadPacked("a0.txt"), "base a0, long enough to fill");
    EXPECT_EQ(ReadPacked("b.txt"), "base b, in the second volume");
    EXPECT_EQ(ReadPacked("c.txt"), "only in the patch");
    // The patch really is read from its own volume: its bytes are there and nowhere else.
    EXPECT_NE(ReadWholeFile(m_dir / "Data" / "Datas_p9.sac").find("only in the patch"),
              std::string::npos);
    EXPECT_EQ(ReadWholeFile(m_dir / "Data" / "Datas0.sac").find("patched"), std::string::npos);
}

TEST_F(ArchiveTest, StoredFormsOfEntries) {
    std::string first(4, '\0');
    std::string second(4, '\0');
    for (int i = 0; i < 4; ++i) {
        first[i]  = static_cast<char>(ArcFirstMarker(ARC_ENTRY_SEED) >> (8 * i));
        second[i] = static_cast<char>(ArcSecondMarker(ARC_ENTRY_SEED) >> (8 * i));
    }
    const std::string big(100000, 'x');
    struct Case {
        const char* name;
        std::string stored;
        std::string content;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"short.bin", first + "abc", first + "abc"},  // under 8 bytes: always plain
        {"markeronly", first, first},
        {"marked.bin", first + second, ""},  // exactly the two markers: empty content
        {"looks.bin", EncodeArcEntry(first + "plain text" + second, EntryStore::Plain),
         first + "plain text" + second},
        {"big.bin", EncodeArcEntry(big, EntryStore::Scrambled), big},
        {"tiny.bin", EncodeArcEntry("tiny", EntryStore::Scrambled), "tiny"},
    };
    CPackBuilder builder;
    for (const Case& c : cases) {
        ASSERT_TRUE(builder.AddStoredEntry(c.name, c.stored));
    }
    BuildAndStart(builder);
    SetCurrentPack("Datas.bin");
    for (const Case& c : cases) {
        EXPECT_EQ(ReadPacked(c.name), c.content) << c.name;
    }
    // Scrambled content is not stored in the clear.
    EXPECT_EQ(ReadWholeFile(m_dir / "Data" / "Datas0.sac").find("xxxxxxxx"), std::string::npos);
}

// Each case damages a freshly built index; the start must fail with a clear error.
TEST_F(ArchiveTest, DamagedIndexesFailTheStart) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.AddFile("a.txt", "aaaaaaaaaaaa", EntryStore::Scrambled));
    ASSERT_TRUE(builder.AddFile("b.txt", "bbbbbbbbbbbb", EntryStore::Plain, 3));
    Build(builder);
    const std::string good = ReadWholeFile(m_dir / "Datas.sai");
    ASSERT_EQ(good.size(), 24u + 2 * 24 + 12 + 264);

    auto withField = [&](size_t field, uint32_t value) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[field * 4 + i] = static_cast<char>(value >> (8 * i));
        }
        return bytes;
    };
    auto withPatch = [&](uint32_t number) {
        ArcIndexImage image;
        image.header       = {ARC_HEADER_TAG, 0, 0, 1, 2, 1};
        image.patchNumbers = {number};
        return EncodeArcIndex(image);
    };
    struct Case {
        const char* what;
        std::string index;
        const char* message;
    };
    const Case cases[] = {
        {"empty file", "", "shorter than the 24-byte header"},
        {"half a header", good.substr(0, 10), "shorter than the 24-byte header"},
        {"header only", good.substr(0, 24), "the header promises 348 bytes"},
        {"cut in the entries", good.substr(0, 50), "the header promises"},
        {"cut in the names", good.substr(0, 80), "the header promises"},
        {"cut in the patches", good.substr(0, good.size() - 1), "the header promises"},
        {"huge entry count", withField(1, 0xFFFFFFFF), "4294967295 entries"},
        {"huge name blob", withField(2, 0xFFFFFFF0), "4294967280 name bytes"},
        {"huge patch count", withField(5, 0x10000000), "268435456 patches"},
        {"patch number 0", withPatch(0), "has the number 0, which is not a patch"},
        {"patch number of a volume", withPatch(1), "has the number 1, which is not a patch"},
    };
    for (const Case& c : cases) {
        WriteWholeFile(m_dir / "Datas.sai", c.index);
        EXPECT_THROW(CArcFile::StartArc("Datas"), CMrvException) << c.what;
        EXPECT_FALSE(CArcFile::IsOpen()) << c.what;
        EXPECT_TRUE(
            m_log.Holds("Arc index file [Datas.sai] in " + m_dir.Path().string() + " is damaged"))
            << c.what;
        EXPECT_TRUE(m_log.Holds(c.message)) << c.what;
    }
    // Trailing bytes after the sections are not part of the index and do no harm.
    WriteWholeFile(m_dir / "Datas.sai", good + "tail");
    EXPECT_NO_THROW(CArcFile::StartArc("Datas"));
}

TEST_F(ArchiveTest, MissingFilesFailTheStartWithTheirNamesAndFolderLoggedOnce) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.AddFile("a.txt", "a", EntryStore::Plain));
    ASSERT_TRUE(builder.AddFile("b.txt", "b", EntryStore::Plain, 4));
    const std::pair<const char*, const char*> cases[] = {
        {"Datas.sai", "Can't open arc index file [Datas.sai]"},
        {"Data/Datas0.sac", "Can't open arc file [Data\\Datas0.sac]"},
        {"Data/Datas_p4.sac", "Can't open patcharc file [Data\\Datas_p4.sac]"},
    };
    for (const auto& [file, message] : cases) {
        Build(builder);
        std::filesystem::remove(m_dir / file);
        try {
            CArcFile::StartArc("Datas");
            ADD_FAILURE() << file;
        } catch (const CMrvException& e) {
            EXPECT_EQ(e.what(), std::string(message) + " in " + m_dir.Path().string());
        }
        EXPECT_EQ(m_log.Count(message), 1u) << file;
        EXPECT_FALSE(CArcFile::IsOpen());
    }
    // Names of the files are matched without regard to case.
    Build(builder);
    std::filesystem::rename(m_dir / "Data", m_dir / "DATA");
    std::filesystem::rename(m_dir / "Datas.sai", m_dir / "DATAS.SAI");
    EXPECT_NO_THROW(CArcFile::StartArc("Datas"));
}

// Entries whose rows point at bytes the archive does not have fail to open, one by one.
TEST_F(ArchiveTest, DamagedEntriesFailTheirOpenOnly) {
    std::string refused = EncodeArcEntry("", EntryStore::Scrambled);
    refused.insert(4, "abc");  // a scrambled body of 3 bytes
    CPackBuilder builder;
    ASSERT_TRUE(builder.AddFile("good.txt", "good content", EntryStore::Scrambled));
    for (const char* name :
         {"offset", "size", "volume", "patch", "nameoffset", "hash", "hugehash"}) {
        ASSERT_TRUE(builder.AddFile(name, "0123456789", EntryStore::Plain));
    }
    ASSERT_TRUE(builder.AddStoredEntry("refused", refused));
    Build(builder, [](ArcIndexImage& image) {
        for (ArcEntry& entry : image.entries) {
            const std::string name = image.names.c_str() + entry.nameOffset;
            if (name == "OFFSET") {
                entry.offset = 0xFFFFFFF0;
            } else if (name == "SIZE") {
                entry.size = 0xFFFFFFFF;
            } else if (name == "VOLUME") {
                entry.volume = 1;
            } else if (name == "PATCH") {
                entry.patch = 12;
            } else if (name == "NAMEOFFSET") {
                entry.nameOffset = 0x7FFFFFFF;
            } else if (name == "HASH") {
                entry.hash = (entry.hash + 1) % ARC_HASH_MODULUS;
            } else if (name == "HUGEHASH") {
                entry.hash = 0xFFFFFFFF;
            }
        }
    });
    CArcFile::StartArc("Datas");
    SetCurrentPack("Datas.bin");

    const std::pair<const char*, const char*> cases[] = {
        {"offset", "Arc entry [OFFSET] of 10 bytes at 4294967280 lies outside its volume"},
        {"size", "Arc entry [SIZE] of 4294967295 bytes at"},
        {"volume", "Arc entry [VOLUME] names volume 1, which the archive does not have"},
        {"patch", "Arc entry [PATCH] names patch 12, which the archive does not have"},
        {"refused", "Arc entry [REFUSED] is damaged: a scrambled body of 3 bytes"},
    };
    for (const auto& [name, message] : cases) {
        EXPECT_EQ(ReadPacked(name), std::nullopt) << name;
        EXPECT_TRUE(m_log.Holds(message)) << name;
    }
    // Not found: a name that is gone, and rows filed under another hash than their name's.
    for (const char* name : {"nameoffset", "hash", "hugehash"}) {
        EXPECT_EQ(ReadPacked(name), std::nullopt) << name;
    }
    EXPECT_EQ(ReadPacked("good.txt"), "good content");
}

// Scrambled reads come straight out of the mapped volume in one pass; a volume that could not
// be mapped reads with pread and unscrambles after. Both give the content, wherever a read
// cuts the 512-byte key chunks.
TEST_F(ArchiveTest, ScrambledReadsGiveTheContentMappedOrNot) {
    std::string content(2100, '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 13 + i / 7);
    }
    CPackBuilder builder;
    ASSERT_TRUE(builder.AddFile("s.bin", content, EntryStore::Scrambled));
    BuildAndStart(builder);
    const ArcEntry* const entry = CArcFile::FindEntry("s.bin");
    ASSERT_NE(entry, nullptr);
    ArcEntryLocation mapped;
    ASSERT_TRUE(CArcFile::LocateEntry(*entry, mapped));
    ASSERT_TRUE(mapped.scrambled);
    EXPECT_NE(mapped.mapped, nullptr);
    ArcEntryLocation unmapped = mapped;
    unmapped.mapped           = nullptr;

    const std::pair<uint32_t, uint32_t> reads[] = {{0, 2100},   {0, 1},       {3, 509}, {511, 2},
                                                   {500, 1100}, {1024, 1076}, {2099, 1}};
    for (const auto& [from, count] : reads) {
        SCOPED_TRACE(std::to_string(count) + " bytes from " + std::to_string(from));
        for (const ArcEntryLocation* location : {&mapped, &unmapped}) {
            std::string got(count, '\0');
            ASSERT_TRUE(CArcFile::ReadEntryAt(*location, from, got.data(), count));
            EXPECT_EQ(got, content.substr(from, count));
        }
    }
}

TEST_F(ArchiveTest, ThreadsReadOneVolumeAtOnce) {
    CPackBuilder             builder;
    std::vector<std::string> contents;
    for (int i = 0; i < 16; ++i) {
        contents.push_back(std::string(5000 + i * 37, static_cast<char>('a' + i)));
        ASSERT_TRUE(builder.AddFile("f" + std::to_string(i), contents.back(),
                                    i % 2 ? EntryStore::Plain : EntryStore::Scrambled));
    }
    BuildAndStart(builder);

    std::vector<std::thread> threads;
    std::vector<int>         failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            SetCurrentPack("Datas.bin");
            for (int round = 0; round < 50; ++round) {
                const int i = (t * 7 + round) % 16;
                if (ReadPacked("f" + std::to_string(i)) != contents[i]) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

TEST(ArcScramble, EntryBodiesRoundTripAndShortOnesAreRefused) {
    std::string content = "a body longer than the minimum, with an uneven tail";
    std::string stored(content.size(), '\0');
    auto*       in  = reinterpret_cast<const uint8_t*>(content.data());
    auto*       out = reinterpret_cast<uint8_t*>(stored.data());
    ASSERT_TRUE(ScrambleEntry(in, out, static_cast<uint32_t>(content.size()), ARC_ENTRY_SEED));
    EXPECT_NE(stored, content);
    ASSERT_TRUE(DescrambleEntry(out, out, static_cast<uint32_t>(stored.size()), ARC_ENTRY_SEED));
    EXPECT_EQ(stored, content);

    uint8_t body[7]   = {1, 2, 3, 4, 5, 6, 7};
    uint8_t target[7] = {};
    EXPECT_FALSE(DescrambleEntry(body, target, 7, ARC_ENTRY_SEED));
    EXPECT_EQ(std::string(target, target + 7), std::string(7, '\0'));
}

// The keystream as stored packs have it: scrambling zeros shows it. Pinned where the first word
// starts, across the end of the first 512-byte chunk, and in the cut last word; and any range of
// it made alone matches the whole.
TEST(ArcScramble, TheKeystreamIsPinnedAndAnyRangeOfItMatches) {
    constexpr uint32_t   LENGTH = 1030;
    std::vector<uint8_t> stream(LENGTH, 0);
    ASSERT_TRUE(ScrambleEntry(stream.data(), stream.data(), LENGTH, ARC_ENTRY_SEED));
    const struct {
        uint32_t             at;
        std::vector<uint8_t> bytes;
    } pinned[] = {
        {0, {0x0B, 0xA0, 0x69, 0x88, 0xF8, 0x1C, 0x6E, 0x4E}},
        {8, {0x43, 0x1E, 0xDD, 0x4B, 0x25, 0x06, 0x58, 0x27}},
        {511, {0x16, 0xAD, 0x69, 0xA1, 0xB5, 0xEB, 0xC0, 0x0B}},
        {1021, {0x88, 0x03, 0x4F, 0x06, 0x7E, 0xF5, 0x3C, 0xA2}},
    };
    for (const auto& p : pinned) {
        const std::vector<uint8_t> got(stream.begin() + p.at,
                                       stream.begin() + std::min(p.at + 8, LENGTH));
        EXPECT_EQ(got, std::vector<uint8_t>(p.bytes.begin(), p.bytes.begin() + got.size())) << p.at;
    }
    CArcKeystream keystream;
    keystream.Reset(LENGTH, ARC_ENTRY_SEED);
    for (const auto& [from, count] : std::vector<std::pair<uint32_t, uint32_t>>{
             {0, LENGTH}, {3, 9}, {509, 7}, {512, 512}, {100, 930}, {1029, 1}}) {
        std::vector<uint8_t> part(count, 0);
        keystream.Apply(part.data(), from, count);
        EXPECT_EQ(part, std::vector<uint8_t>(stream.begin() + from, stream.begin() + from + count))
            << from << "+" << count;
    }
}

TEST(Descramble, KeyZeroKeepsBytesAndOthersFollowTheMultiplier) {
    uint8_t bytes[6] = {10, 20, 30, 40, 50, 60};
    DescrambleBytes(0, bytes, bytes + 6);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[5], 60);

    // Each byte loses bits 16..23 of the state, the state multiplied once per byte first.
    uint8_t  zeros[4] = {};
    uint32_t state    = 0x12345678;
    DescrambleBytes(state, zeros, zeros + 4);
    for (const uint8_t byte : zeros) {
        state *= DESCRAMBLE_MULTIPLIER;
        EXPECT_EQ(byte, static_cast<uint8_t>(-static_cast<uint8_t>(state >> 16)));
    }
    uint8_t text[] = "scrambled index section";
    ScrambleBytes(ARC_INDEX_KEY, text, text + sizeof(text));
    EXPECT_NE(std::string(text, text + sizeof(text) - 1), "scrambled index section");
    DescrambleBytes(ARC_INDEX_KEY, text, text + sizeof(text));
    EXPECT_STREQ(reinterpret_cast<char*>(text), "scrambled index section");
}

}  // namespace
