// Song lists and the server configuration: the cipher, the chunked download, the fixture of a
// configuration written field by field from its table, and the lists derived from it.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "CapturedLinks.h"
#include "MsgWriter.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/MsgIds.h"
#include "platform/Cipher.h"
#include "platform/GamePath.h"

namespace {

// Used on both sides: WriteConfig enciphers with it and SetUp hands it to the manager. If the two
// differed, the tag check would fail on every file.
const uint8_t kKey[8] = {'M', 'r', 'v', 'S', 'f', 'g', '7', '3'};

// Little-endian fields appended to a byte string.
struct Bytes {
    std::vector<uint8_t> b;
    template <class T>
    Bytes& put(T v) {
        // Copies the value as it lies in memory, so the field width is that of T and the byte
        // order is the host's. Callers name the type where a literal would otherwise be written as
        // a four-byte int.
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
        return *this;
    }
    // Adds neither a length nor a terminator. The pointer is taken after the resize, since growing
    // the vector may move its storage.
    Bytes& raw(std::string_view s) {
        const size_t at = b.size();
        b.resize(at + s.size());
        std::memcpy(b.data() + at, s.data(), s.size());
        return *this;
    }
};

struct Song {
    uint32_t                number;
    int32_t                 inputKind;
    std::array<uint16_t, 3> levels{};
};

// Builds a list file: a 16-bit count, then one fixed-size record per song. Only the input kind at
// 452, the number at 456 and the three levels at 476 are filled in; the rest stays zero. An empty
// list gives just the two count bytes.
std::vector<uint8_t> SongListFile(std::initializer_list<Song> songs) {
    Bytes out;
    out.put<uint16_t>(static_cast<uint16_t>(songs.size()));
    for (const Song& s : songs) {
        std::vector<uint8_t> record(SONG_RECORD_BYTES, 0);
        std::memcpy(&record[452], &s.inputKind, 4);
        std::memcpy(&record[456], &s.number, 4);
        std::memcpy(&record[476], s.levels.data(), sizeof s.levels);
        out.b.insert(out.b.end(), record.begin(), record.end());
    }
    return out.b;
}

// The field order matters, as the tests fill it by position: {123, 1, 0, 1, 0, 1} is song 123,
// new, recommended and classic.
struct Rec {
    int32_t id;
    uint8_t isNew, hot, recommended, withdrawn, classic;
};

// A deciphered configuration body, in the order of its table.
std::vector<uint8_t> ConfigBody(const std::vector<Rec>& normal, const std::vector<Rec>& kx,
                                const std::vector<Rec>& moveUp, const std::vector<Rec>& sixKey = {},
                                const std::vector<Rec>& nuvo = {}) {
    Bytes body;
    // The tag takes exactly 16 bytes with no terminator, and the version 7 follows directly.
    body.raw("ServerConfig0073").put<int32_t>(7);
    // One entry, 42, in the first of eight integer lists; the loop below writes a zero count for
    // each of the other seven.
    body.put<int32_t>(1).put<int32_t>(42);  // int list 1
    for (int i = 1; i < 8; ++i) {
        body.put<int32_t>(0);
    }
    // Twenty 16-bit flags. All but number 3 hold 2 and not 0, so a reader that took any non-zero
    // value as true would be caught.
    for (int i = 0; i < 20; ++i) {
        body.put<int16_t>(i == 3 ? 1 : 2);
    }
    // Writes a four-byte count and then 12 bytes per record: the id, five one-byte marks, one zero
    // byte and a zero 16-bit field. The lists have no names in the file, so the order of the calls
    // below is the format, and an empty list must still write its count.
    const auto records = [&body](const std::vector<Rec>& list) {
        body.put<int32_t>(static_cast<int32_t>(list.size()));
        for (const Rec& r : list) {
            body.put(r.id).put(r.isNew).put(r.hot).put(r.recommended).put(r.withdrawn);
            body.put(r.classic).put<uint8_t>(0).put<uint16_t>(0);
        }
    };
    records(normal);
    records(kx);
    records(moveUp);
    records({});  // drum
    records(sixKey);
    records(nuvo);
    records({});  // new lean
    // Two pairs of scene and mark: (5, 0) lands in the plain scenes and (6, 1) in the random ones.
    body.put<int32_t>(2).put<int32_t>(5).put<int32_t>(0).put<int32_t>(6).put<int32_t>(1);
    // The cipher works on whole 8-byte blocks. With no records the body is 144 bytes and needs no
    // padding; one record makes it 156, padded to 160.
    while (body.b.size() % 8 != 0) {
        body.put<uint8_t>(0);
    }
    return body.b;
}

// Sets only the two fields the sorting by tempo needs, the id at byte 4 and the tempo at byte 1216
// of the row.
KxRow Row(int32_t id, float bpm) {
    KxRow row;
    row.Set<int32_t>(4, id);
    row.Set<float>(1216, bpm);
    return row;
}

class SongListMgrTest : public ::testing::Test {
protected:
    // Each test gets a directory named after itself, emptied first so that files left by an
    // aborted run cannot be loaded. The manager needs its cache directory and key before any
    // configuration is read or received.
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("songs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "game" / "music");
        std::filesystem::create_directories(dir / "cache");
        SetGameRoot(dir / "game");
        mgr.SetCacheDir(dir / "cache");
        mgr.SetConfigKey(kKey);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete before the manager opens it.
    void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Takes the body by value because it is enciphered in place; the last argument 0 enciphers and
    // 1 deciphers. The four bytes put in front afterwards stay in the clear, so they must not be
    // added before the cipher runs.
    void WriteConfig(std::vector<uint8_t> body) {
        ASSERT_TRUE(DesCrypt(body.data(), body.data(), static_cast<int>(body.size()), kKey, 8, 0));
        body.insert(body.begin(), {0, 0, 0, 0});
        WriteFile(dir / "cache" / "serverconfig.dat", body);
    }

    std::filesystem::path dir;
    CSongListMgr          mgr;
};

}  // namespace

TEST(Cipher, DesMatchesTheStandardAndRoundTrips) {
    // FIPS 46 test vector.
    const uint8_t key[8]   = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    const uint8_t plain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const uint8_t want[8]  = {0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05};
    uint8_t       out[8];
    ASSERT_TRUE(DesCrypt(out, plain, 8, key, 8, 0));
    EXPECT_EQ(0, std::memcmp(out, want, 8));

    // One key buffer serves both lengths: the first pass uses its first 8 bytes, the second all
    // 16. The 24 data bytes make three blocks, which also covers the step from one block to the
    // next.
    const uint8_t key16[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const int keyLength : {8, 16}) {
        SCOPED_TRACE(keyLength);
        std::vector<uint8_t> data(24);
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<uint8_t>(i * 7);
        }
        const std::vector<uint8_t> original = data;
        ASSERT_TRUE(DesCrypt(data.data(), data.data(), 24, key16, keyLength, 0));  // in place
        EXPECT_NE(data, original);
        ASSERT_TRUE(DesCrypt(data.data(), data.data(), 24, key16, keyLength, 1));
        EXPECT_EQ(data, original);
    }
    // An empty input, a missing buffer and a missing key are reported as failure.
    EXPECT_FALSE(DesCrypt(out, plain, 0, key, 8, 0));
    EXPECT_FALSE(DesCrypt(nullptr, plain, 8, key, 8, 0));
    EXPECT_FALSE(DesCrypt(out, plain, 8, nullptr, 8, 0));
    EXPECT_EQ(Md5Hex("", 0), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc", 3), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(SongListMgrTest, ConfigurationSplitsSongsByInputKindAndKxRowsByTempo) {
    // The last four digits are the id the configuration uses, so 10123 and 20123 are two charts of
    // song 123. Input kind 1 is the keyboard and 0 the mat. Song 300 gets no record below.
    WriteFile(dir / "game/music/Songlist.dat",
              SongListFile({{10123, 1}, {20123, 0}, {10200, 1}, {10300, 0}}));
    WriteFile(dir / "game/music/MoveUp/Songlist.dat", SongListFile({{10400, 0}}));
    // The tempos sit on and just beside the limits 110 and 140, to fix on which side each limit
    // falls. The table is set before loading, since the configuration only names rows by id.
    mgr.SetMusicTable({Row(1, 109.9f), Row(2, 110), Row(3, 140), Row(4, 140.5f), Row(5, 100),
                       Row(6, 160), Row(7, 99)});
    WriteConfig(ConfigBody({{123, 1, 0, 1, 0, 1}, {200, 0, 0, 0, 1, 0}},
                           {{1, 0, 0, 1, 0, 0}, {2, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0},
                            {4, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 0, 0},
                            {7, 0, 0, 0, 1, 0}},
                           {{400, 0, 0, 0, 1, 0}}));
    ASSERT_TRUE(mgr.LoadServerConfig());
    EXPECT_STREQ(mgr.GetTag(), "ServerConfig0073");
    EXPECT_EQ(mgr.GetVersion(), 7);
    EXPECT_TRUE(mgr.GetFlag(3));
    EXPECT_FALSE(mgr.GetFlag(0));  // only the value 1 is true
    EXPECT_EQ(mgr.GetScenes(), std::vector<int32_t>{5});
    EXPECT_EQ(mgr.GetRandomScenes(), std::vector<int32_t>{6});

    const SongModeLists& normal = mgr.GetMode(SongMode::Normal);
    // One record makes both charts of song 123 available, each in its input kind's list.
    ASSERT_EQ(normal.available.size(), 2u);
    EXPECT_EQ(normal.availableKeyboard.size(), 1u);
    EXPECT_EQ(normal.availableMat.size(), 1u);
    EXPECT_EQ(normal.available[0]->GetNumber(), 123u);
    EXPECT_EQ(normal.newKeyboard.size(), 1u);
    EXPECT_EQ(normal.classicMat.size(), 1u);
    EXPECT_TRUE(normal.hot.empty());
    ASSERT_EQ(normal.withdrawnKeyboard.size(), 1u);
    EXPECT_EQ(normal.withdrawn[0]->GetNumber(), 200u);  // a withdrawn normal song gets the id
    // Without a record song 300 is neither available nor withdrawn, but it stays in the full list
    // and is found by id although its number is still 10300.
    EXPECT_EQ(FindSongById(300, SongList{normal.songs[3].get()}), normal.songs[3].get());
    EXPECT_EQ(FindSongByIdAndFlag(123, normal.available, 0), normal.available[1]);
    // A withdrawn MoveUp song keeps its own number.
    ASSERT_EQ(mgr.GetMode(SongMode::MoveUp).withdrawn.size(), 1u);
    EXPECT_EQ(mgr.GetMode(SongMode::MoveUp).withdrawn[0]->GetNumber(), 10400u);

    const KxLists& kx = mgr.GetKx();
    // Below 110 is slow, 110 to 140 with both ends is medium, and above 140 is fast.
    EXPECT_EQ(kx.slow.size(), 2u);    // 109.9 and 100
    EXPECT_EQ(kx.medium.size(), 2u);  // 110 and 140
    EXPECT_EQ(kx.fast.size(), 2u);    // 140.5 and 160
    EXPECT_EQ(kx.slowRecommended.size(), 1u);
    // The finer groups place their limits differently: 110 is medium above, yet here it shares a
    // group with 100.
    EXPECT_EQ(kx.byBpm[1].size(), 3u);  // 100, 109.9 and 110
    EXPECT_TRUE(kx.byBpm[0].empty());   // 99 is withdrawn
    EXPECT_EQ(kx.byBpm[3].size(), 2u);  // 140.5 and 160
    // Key 3 is at index 2 of the music table, so the 1 expected here is not a position in that
    // table.
    EXPECT_EQ(mgr.GetKxRowIndex(FindSongByKey(3, kx.available)), 1);
    EXPECT_EQ(FindSongByKey(7, kx.available), nullptr);  // withdrawn

    EXPECT_TRUE(mgr.LoadServerConfig());  // loaded already: nothing changes
    EXPECT_EQ(mgr.GetMode(SongMode::Normal).available.size(), 2u);
}

TEST_F(SongListMgrTest, DamagedConfigurationsAndSongListsLoadNothing) {
    // The tag is damaged before enciphering, so the file deciphers normally and is refused for its
    // tag alone.
    std::vector<uint8_t> wrongTag = ConfigBody({}, {}, {});
    wrongTag[0]                   = 'X';
    WriteConfig(wrongTag);
    EXPECT_FALSE(mgr.LoadServerConfig());
    EXPECT_STREQ(mgr.GetTag(), "");

    std::vector<uint8_t> cut = ConfigBody({{1, 0, 0, 0, 0, 0}}, {}, {});
    // The body shrinks from 160 to 144 bytes, still whole blocks, so the length check cannot
    // refuse it. The scene count still says 2, but only the first scene id is left behind it.
    cut.resize(cut.size() - 16);  // the counts now pass the bytes
    WriteConfig(cut);
    EXPECT_FALSE(mgr.LoadServerConfig());

    // Built by hand and not with WriteConfig, because the extra byte has to come after the cipher.
    // The file is 4 + 144 + 1 bytes.
    std::vector<uint8_t> odd = ConfigBody({}, {}, {});
    ASSERT_TRUE(DesCrypt(odd.data(), odd.data(), static_cast<int>(odd.size()), kKey, 8, 0));
    odd.insert(odd.begin(), {0, 0, 0, 0});
    odd.push_back(0);  // not whole blocks
    WriteFile(dir / "cache" / "serverconfig.dat", odd);
    EXPECT_FALSE(mgr.LoadServerConfig());
    // The refused bodies carried version 7; none of it was kept.
    EXPECT_EQ(mgr.GetVersion(), -1);

    // The count says two songs, but the second record lacks its last byte, so the whole list is
    // refused and the first song is not returned either. A single byte is too short even for the
    // count.
    std::vector<uint8_t> list = SongListFile({{1, 0}, {2, 0}});
    list.pop_back();
    EXPECT_FALSE(ReadSongList(list).has_value());
    EXPECT_FALSE(ReadSongList(std::vector<uint8_t>{1}).has_value());
    // A list of no songs is a valid result, distinct from the missing value that reports damage.
    EXPECT_EQ(ReadSongList(SongListFile({})).value().size(), 0u);
}

TEST_F(SongListMgrTest, ChunksAssembleOnlyWholeDownloads) {
    CapturedLinks links;
    // 5 + 3 bytes of an announced 8: the file is written whole, then loaded.
    std::vector<uint8_t> body = ConfigBody({}, {}, {});
    ASSERT_TRUE(DesCrypt(body.data(), body.data(), static_cast<int>(body.size()), kKey, 8, 0));
    body.insert(body.begin(), {0, 0, 0, 0});
    const std::string all(body.begin(), body.end());
    // The real file is 148 bytes, 4 in front and 144 enciphered, so the chunks carry 5 and 143.
    // The cut falls inside the first cipher block, which shows that nothing is deciphered chunk by
    // chunk.
    const size_t      cut = 5;
    mgr.OnConfigChunk(MsgWriter(MSG_SERVER_CONFIG_CHUNK).i32(0).i32(99).Get());  // ignored
    MsgWriter first(MSG_SERVER_CONFIG_CHUNK);
    // Flag 2 opens a download with more to come and is followed by the total and the chunk size.
    // The last chunk has flag 1 and only its size.
    first.i32(2).i32(static_cast<int32_t>(all.size())).i32(static_cast<int32_t>(cut));
    for (size_t i = 0; i < cut; ++i) {
        first.u8(static_cast<uint8_t>(all[i]));
    }
    mgr.OnConfigChunk(first.Get());
    EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "serverconfig.dat"));
    MsgWriter last(MSG_SERVER_CONFIG_CHUNK);
    last.i32(1).i32(static_cast<int32_t>(all.size() - cut));
    for (size_t i = cut; i < all.size(); ++i) {
        last.u8(static_cast<uint8_t>(all[i]));
    }
    mgr.OnConfigChunk(last.Get());
    EXPECT_EQ(std::filesystem::file_size(dir / "cache" / "serverconfig.dat"), all.size());
    // The test never calls LoadServerConfig: receiving the last chunk wrote the file and loaded
    // it.
    EXPECT_EQ(mgr.GetVersion(), 7);

    // The assembler on its own: 5 + 3 of 8, then the faults that drop a download.
    struct Chunk {
        int32_t flag;
        int32_t total;  // written on the first chunk only
        int32_t size;
        // Kept apart from size so that a message can claim more bytes than it holds.
        size_t  bytes;  // actually in the message
    };
    struct Case {
        const char*                  name;
        std::vector<Chunk>           chunks;
        CChunkAssembler::Result      last;
        size_t                       size;
    };
    // The cap is 64 bytes. Against a total of 8, 5 + 4 = 9 is too much and 5 + 2 = 7 on the last
    // chunk too little. A total of 100 passes the cap, and a size of 8 with 3 bytes present passes
    // the message.
    const Case cases[] = {
        {"5 + 3", {{2, 8, 5, 5}, {1, 0, 3, 3}}, CChunkAssembler::Result::Whole, 8},
        {"past the total", {{2, 8, 5, 5}, {1, 0, 4, 4}}, CChunkAssembler::Result::Dropped, 0},
        {"short last", {{2, 8, 5, 5}, {1, 0, 2, 2}}, CChunkAssembler::Result::Dropped, 0},
        {"total over the cap", {{1, 100, 1, 1}}, CChunkAssembler::Result::Dropped, 0},
        {"size past the message", {{1, 8, 8, 3}}, CChunkAssembler::Result::Dropped, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh assembler per case keeps a dropped download from affecting the next one. The
        // result starts as Ignored, which no case expects, so a chunk that had no effect would
        // show.
        CChunkAssembler         assembler(64);
        CChunkAssembler::Result result = CChunkAssembler::Result::Ignored;
        bool                    first  = true;
        for (const Chunk& chunk : c.chunks) {
            MsgWriter w(MSG_JUDGE_SCRIPT_CHUNK);
            w.i32(chunk.flag);
            if (first) {
                w.i32(chunk.total);
            }
            w.i32(chunk.size);
            for (size_t i = 0; i < chunk.bytes; ++i) {
                w.u8(static_cast<uint8_t>(i));
            }
            result = assembler.OnChunk(w.Get(), false, "test");
            first  = false;
        }
        EXPECT_EQ(result, c.last);
        // A dropped download also gives up the bytes it had collected: the 5 of the first chunk
        // are gone.
        EXPECT_EQ(assembler.GetBytes().size(), c.size);
    }
    mgr.RequestJudgeScript();
    // A download can fit in one chunk: flag 1 at once, with the total and the size both 2.
    mgr.OnJudgeScriptChunk(MsgWriter(MSG_JUDGE_SCRIPT_CHUNK).i32(1).i32(2).i32(2).u8('o').u8('k').Get());
    EXPECT_TRUE(mgr.HasJudgeScript());
    mgr.RequestJudgeScript();  // not again once whole
    EXPECT_EQ(links.SentIds(), std::vector<uint16_t>{MSG_JUDGE_SCRIPT_REQUEST});
}

TEST_F(SongListMgrTest, KeyMusicRandomSongsComeFromTheNuvoListOnTheKeyboard) {
    // Each list holds one song that can be drawn. Nuvo song 602 has level 12, outside every range
    // tried here, so the random choice has a single candidate and the test can name the result.
    WriteFile(dir / "game/music/Sixkey/Songlist.dat", SongListFile({{10501, 0, {3, 3, 3}}}));
    WriteFile(dir / "game/music/Nuvo/Songlist.dat",
              SongListFile({{10601, 1, {7, 7, 7}}, {10602, 1, {12, 12, 12}}}));
    WriteConfig(ConfigBody({}, {}, {}, {{501, 0, 0, 0, 0, 0}},
                           {{601, 0, 0, 0, 0, 0}, {602, 0, 0, 0, 0, 0}}));
    ASSERT_TRUE(mgr.LoadServerConfig());
    ASSERT_EQ(mgr.GetMode(SongMode::Nuvo).available.size(), 2u);

    // Level range 0 in the key-music list takes levels 1 to 9 past the first difficulty.
    const struct {
        uint8_t keyboard, difficulty;
        int32_t song;  // -1: no request
    } cases[] = {
        {1, 1, 601}, {1, 2, 601}, {1, 0, -1},  // 7 is past 1 to 5
        {0, 0, 501},                           // a dance-mat player draws six-key songs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.keyboard) + "/" + std::to_string(c.difficulty));
        // New links and a new room per case, so the request checked below can only come from this
        // call.
        CapturedLinks links;
        CRoomData     room;
        room.m_keyboard   = c.keyboard;
        room.m_levelRange = 0;
        EXPECT_EQ(room.RequestSong(6, c.difficulty), c.song != -1);
        if (c.song == -1) {
            EXPECT_TRUE(links.sent.empty());
            continue;
        }
        ASSERT_EQ(links.SentIds(), std::vector<uint16_t>{MSG_ROOM_SONG_REQUEST});
        const std::vector<uint8_t>& body = links.sent[0].body;
        ASSERT_EQ(body.size(), 10u);
        // The id starts at byte 1 and so may be unaligned; it is copied out instead of read
        // through a pointer. It travels with ROOM_SONG_MARK added, and the difficulty follows at
        // byte 5.
        int32_t marked = 0;
        std::memcpy(&marked, &body[1], 4);
        EXPECT_EQ(marked, c.song + ROOM_SONG_MARK);
        EXPECT_EQ(body[5], c.difficulty);
    }
}
