#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CapturedLinks.h"
#include "MsgWriter.h"
#include "TestPaths.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "net/MsgIds.h"

namespace {

// Bytes written field by field from the file's layout table, never through our own writer.
struct ActFileBytes {
    std::vector<uint8_t> b;
    template <class T>
    ActFileBytes& Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
        return *this;
    }
    ActFileBytes& Text(const char* text, size_t size) {
        const size_t n = std::strlen(text);
        b.insert(b.end(), text, text + n);
        b.insert(b.end(), size - n, 0);
        return *this;
    }
};

// One activity of one prize with one pair; the female triple comes first in a prize record.
std::vector<uint8_t> OneActivityFile(const char* header) {
    ActFileBytes f;
    f.Text(header, 10).Put<uint32_t>(1);
    f.Put<int32_t>(7).Put<int32_t>(-9).Put<uint32_t>(1);  // id, spare, prize count
    f.Text("Spring", 40).Text("20261201xx", 13).Text("20261231", 13);
    f.Put<int32_t>(12).Put<int32_t>(21).Put<uint8_t>(3).Put<int32_t>(18).Put<int32_t>(22);
    f.Text("rules", 550);
    f.Put<uint32_t>(1).Put<int32_t>(30);                                 // pairs, amount
    f.Put<int32_t>(200001).Put<int32_t>(11).Put<int32_t>(12);            // female
    f.Put<int32_t>(100001).Put<int32_t>(21).Put<int32_t>(22);            // male
    f.Put<int32_t>(0).Put<int32_t>(-5).Put<int32_t>(5).Put<uint8_t>(9);  // kind-1, spare, kind-2
    f.Put<uint32_t>(0xAABBCCDD).Put<uint32_t>(4);
    return f.b;
}

CMsg Chunk(int32_t flag, std::optional<int32_t> total, const std::vector<uint8_t>& bytes) {
    MsgWriter w(MSG_ACT_PRIZE_FILE);
    w.i32(flag);
    if (total) {
        w.i32(*total);
    }
    return w.i32(static_cast<int32_t>(bytes.size())).bytes(bytes).Get();
}

class ActPrizeMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("actprize_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        mgr.SetCacheDir(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Stored() const {
        std::ifstream file(mgr.GetFilePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    void Feed(CMsg msg) {
        msg.Clear();
        mgr.ReceiveFileChunk(msg);
    }

    std::filesystem::path dir;
    CActPrizeMgr          mgr;
};

}  // namespace

TEST(ActPrizeFile, FixedBytesAreReadFieldByField) {
    const std::optional<ActPrizeData> data = ReadActPrizeFile(OneActivityFile("V0007"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->header, "V0007");
    ASSERT_EQ(data->activities.size(), 1u);
    const ActInfo& a = data->activities[0];
    EXPECT_EQ(a.id, 7);
    EXPECT_EQ(a.spare, -9);
    EXPECT_EQ(a.name, "Spring");
    EXPECT_EQ(a.startDate, "20261201xx");
    EXPECT_EQ(a.endDate, "20261231");
    EXPECT_EQ(a.minLevel, 12);
    EXPECT_EQ(a.kind, ActInfo::HUNTING_KIND);
    EXPECT_EQ(a.flag, 3);
    EXPECT_EQ(a.startHour, 18);
    EXPECT_EQ(a.endHour, 22);
    EXPECT_EQ(a.text, "rules");
    ASSERT_EQ(a.prizes.size(), 1u);
    const ActPrize& p = a.prizes[0];
    EXPECT_EQ(p.amount, 30);
    EXPECT_EQ(p.femaleItem, 200001);
    EXPECT_EQ(p.femaleValue2, 11);
    EXPECT_EQ(p.femaleValue3, 12);
    EXPECT_EQ(p.maleItem, 100001);
    EXPECT_EQ(p.maleValue2, 21);
    EXPECT_EQ(p.maleValue3, 22);
    EXPECT_EQ(p.kind1Amount, 0);
    EXPECT_EQ(p.spare, -5);
    EXPECT_EQ(p.kind2Amount, 5);
    EXPECT_EQ(p.flag, 9);
    EXPECT_EQ(p.pairFirsts, std::vector<uint32_t>{0xAABBCCDD});
    EXPECT_EQ(p.pairSeconds, std::vector<uint32_t>{4});
    EXPECT_EQ(p.ExchangeKind(), 2) << "kind-1 0, kind-2 5";
    // Our writer gives back the same bytes.
    EXPECT_EQ(WriteActPrizeFile(*data), OneActivityFile("V0007"));
}

TEST(ActPrizeFile, ExchangeKindPrefersKindOne) {
    const struct {
        int32_t kind1, kind2, kind;
    } cases[] = {{0, 0, 0}, {0, 5, 2}, {3, 5, 1}, {1, 0, 1}, {-1, -1, 0}};
    for (const auto& c : cases) {
        ActPrize prize;
        prize.kind1Amount = c.kind1;
        prize.kind2Amount = c.kind2;
        EXPECT_EQ(prize.ExchangeKind(), c.kind) << c.kind1 << "/" << c.kind2;
    }
}

TEST(ActPrizeFile, ACutFileMakesNoHalfRecord) {
    const std::vector<uint8_t> whole = OneActivityFile("V1");
    // Cut inside the top, the activity, the prize and the pair; and counts raised past the bytes.
    for (const size_t keep :
         {size_t(5), size_t(14), size_t(300), size_t(14 + 645 + 20), whole.size() - 1}) {
        SCOPED_TRACE(keep);
        EXPECT_FALSE(ReadActPrizeFile(std::span(whole.data(), keep)));
    }
    for (const size_t countAt : {size_t(10), size_t(14 + 8), size_t(14 + 645)}) {
        SCOPED_TRACE(countAt);
        std::vector<uint8_t> forged = whole;
        const uint32_t       huge   = 0x10000000;
        std::memcpy(forged.data() + countAt, &huge, 4);
        EXPECT_FALSE(ReadActPrizeFile(forged));
    }
    EXPECT_TRUE(ReadActPrizeFile(whole));
}

TEST_F(ActPrizeMgrTest, AMissingOrBadFileGivesAnEmptyListSoTheServerIsAskedAgain) {
    EXPECT_FALSE(mgr.LoadDefaultFile());
    EXPECT_EQ(mgr.GetActivityCount(), 0);
    {
        CapturedLinks links;
        CMsg          request = MakeActPrizeRequest();
        request.Clear();
        std::string header = "x";
        request >> header;
        EXPECT_EQ(header, "");
    }
    const std::vector<uint8_t> file = OneActivityFile("V2");
    std::ofstream(mgr.GetFilePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), 100);
    EXPECT_FALSE(mgr.LoadDefaultFile());
    EXPECT_EQ(mgr.GetHeader(), "");
    EXPECT_EQ(mgr.GetActivityCount(), 0);
}

TEST_F(ActPrizeMgrTest, OneChunkWritesAtOnceThreeWriteOnTheThird) {
    const std::vector<uint8_t> file  = OneActivityFile("V3");
    const int32_t              total = static_cast<int32_t>(file.size());
    Feed(Chunk(1, total, file));
    EXPECT_EQ(Stored(), std::string(file.begin(), file.end()));
    EXPECT_EQ(mgr.GetHeader(), "V3");
    ASSERT_EQ(mgr.GetActivityCount(), 1);
    EXPECT_EQ(mgr.GetPrize(0, 0)->femaleItem, 200001);
    EXPECT_EQ(MakeActPrizeRequest().GetBodySize(), 3u) << "2088 names the cached version";

    const std::vector<uint8_t> next = OneActivityFile("V4");
    const std::vector<uint8_t> a(next.begin(), next.begin() + 100);
    const std::vector<uint8_t> b(next.begin() + 100, next.begin() + 400);
    const std::vector<uint8_t> c(next.begin() + 400, next.end());
    Feed(Chunk(2, total, a));
    Feed(Chunk(0, std::nullopt, {}));  // the list is current: mid-transfer it changes nothing
    Feed(Chunk(-1, std::nullopt, {}));
    Feed(Chunk(2, std::nullopt, b));
    EXPECT_TRUE(mgr.IsReceiving());
    EXPECT_EQ(mgr.GetHeader(), "V3");
    EXPECT_EQ(Stored(), std::string(file.begin(), file.end()));
    Feed(Chunk(1, std::nullopt, c));
    EXPECT_FALSE(mgr.IsReceiving());
    EXPECT_EQ(mgr.GetHeader(), "V4");
    EXPECT_EQ(Stored(), std::string(next.begin(), next.end()));
}

TEST_F(ActPrizeMgrTest, ABrokenTransferKeepsTheOldFileAndList) {
    const std::vector<uint8_t> file  = OneActivityFile("OLD");
    const int32_t              total = static_cast<int32_t>(file.size());
    Feed(Chunk(1, total, file));
    const std::vector<uint8_t> bad = OneActivityFile("NEW");
    const struct {
        const char*       name;
        std::vector<CMsg> chunks;
    } cases[] = {
        {"a chunk past the total",
         {Chunk(2, 10, {1, 2, 3, 4, 5, 6}), Chunk(2, std::nullopt, {1, 2, 3, 4, 5})}},
        {"a total over the cap", {Chunk(1, int32_t(CActPrizeMgr::MAX_FILE_BYTES + 1), {1})}},
        {"a short last chunk", {Chunk(2, total, {1, 2}), Chunk(1, std::nullopt, {3})}},
        {"a whole transfer that is no list", {Chunk(1, 3, {1, 2, 3})}},
        {"a chunk without its length", {MsgWriter(MSG_ACT_PRIZE_FILE).i32(1).i32(4).Get()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const CMsg& chunk : c.chunks) {
            Feed(chunk);
        }
        EXPECT_FALSE(mgr.IsReceiving());
        EXPECT_EQ(mgr.GetHeader(), "OLD");
        EXPECT_EQ(mgr.GetActivityCount(), 1);
        EXPECT_EQ(Stored(), std::string(file.begin(), file.end()));
    }
    // A new transfer after all that still lands.
    Feed(Chunk(1, static_cast<int32_t>(bad.size()), bad));
    EXPECT_EQ(mgr.GetHeader(), "NEW");
}

TEST_F(ActPrizeMgrTest, ThePlayCountTakesFourBytesOnlyWhenPresent) {
    const auto feed = [this](CMsg& msg) {
        msg.Clear();
        mgr.OnMsg(msg);
    };
    feed(MsgWriter(MSG_ACT_PLAY_COUNT).u8(1).u8(5).u8(0).u8(0).u8(0).Get());
    EXPECT_EQ(mgr.GetPlayCount(2), 5);
    feed(MsgWriter(MSG_ACT_PLAY_COUNT).u8(0).Get());
    EXPECT_EQ(mgr.GetPlayCount(2), 5) << "present 0 keeps the count";
    feed(MsgWriter(MSG_ACT_PLAY_COUNT).u8(1).u8(1).u8(1).Get());
    EXPECT_EQ(mgr.GetPlayCount(2), 5) << "a short one changes nothing";
    feed(MsgWriter(MSG_ACT_PLAY_COUNT).u8(2).u8(0x01).u8(0x02).u8(0x00).u8(0x80).Get());
    EXPECT_EQ(mgr.GetPlayCount(2), int32_t(0x80000201u)) << "least significant byte first";
    EXPECT_EQ(mgr.GetPlayCount(0), 0);
    EXPECT_EQ(mgr.GetPlayCount(1), 0);
}

TEST(ActPrizeFile, TheSampleListIsReadWhole) {
    std::ifstream file(TestGameDir() / "samples" / CActPrizeMgr::FILE_NAME, std::ios::binary);
    const std::vector<uint8_t>        bytes{std::istreambuf_iterator<char>(file), {}};
    const std::optional<ActPrizeData> data = ReadActPrizeFile(bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->header, "SBX0001");
    ASSERT_EQ(data->activities.size(), 2u);
    EXPECT_EQ(data->activities[0].kind, ActInfo::HUNTING_KIND);
    EXPECT_EQ(data->activities[1].endDate, "20270115");
    ASSERT_EQ(data->activities[1].prizes.size(), 3u);
    EXPECT_EQ(data->activities[1].prizes[2].femaleItem, 17380);
    EXPECT_EQ(data->activities[1].prizes[2].maleItem, 15100);
    EXPECT_EQ(data->activities[1].prizes[2].ExchangeKind(), 2);
    EXPECT_EQ(WriteActPrizeFile(*data), bytes) << "the tool and the reader agree on every byte";
}
