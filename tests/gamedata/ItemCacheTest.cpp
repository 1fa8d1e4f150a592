// The two catalogue caches: their bytes pinned from the format's table, the round trip, and
// every way a file can be bad costing one download.

#include <gtest/gtest.h>

#include <cstring>

#include "CatalogueMsgs.h"
#include "TestSupport.h"
#include "gamedata/item/Crc8.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "platform/Gbk.h"

namespace {

// The CRC bit by bit, as the format states it, apart from the engine's table.
uint8_t BitwiseCrc(const std::string& bytes) {
    // The register starts at 0xFF, takes each byte from its highest bit down and has no final
    // step, so an empty text gives 0xFF. A single byte 0xFF matches the outgoing bit eight times,
    // so nothing is mixed in and the result is 0.
    uint8_t crc = 0xFF;
    for (const char c : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool in  = ((static_cast<uint8_t>(c) >> bit) & 1) != 0;
            const bool out = (crc & 0x80) != 0;
            crc            = static_cast<uint8_t>(crc << 1);
            if (in != out) {
                crc ^= 0x77;
            }
        }
    }
    return crc;
}

// Copies the four bytes in the machine's own order over bytes that are already there. The string
// does not grow, so it must hold at least at + 4 bytes.
void PutInt(std::string& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Lays out the item cache's 12-byte head: version, stamp and record count at offsets 0, 4 and 8.
std::string Header(int32_t version, int32_t stamp, int32_t count) {
    std::string bytes(12, '\0');
    PutInt(bytes, 0, version);
    PutInt(bytes, 4, stamp);
    PutInt(bytes, 8, count);
    return bytes;
}

// Appends the CRC of everything before it. In an item cache with records only the head is sealed,
// and the records come after the CRC byte.
std::string Sealed(std::string bytes) {
    bytes.push_back(static_cast<char>(BitwiseCrc(bytes)));
    return bytes;
}

// Gives each test an empty cache folder and no dress table. Files must be written before Check is
// called, and the CapturedLinks object must exist by then too, because the check itself sends the
// requests that the tests compare.
class ItemCache : public testing::Test {
protected:
    ItemCache() { ClearDressTables(); }

    // A new manager that has checked the cache folder.
    std::unique_ptr<CItemInfoMgr> Check() {
        auto mgr = std::make_unique<CItemInfoMgr>();
        mgr->SetCacheDir(dir.Path());
        mgr->CheckItemCache();
        return mgr;
    }

    std::filesystem::path ItemPath() const { return dir / CItemInfoMgr::ITEM_CACHE; }
    std::filesystem::path SetPath() const { return dir / CItemInfoMgr::SET_CACHE; }

    CTempDir dir;
};

TEST(Crc8, TheTableEngineAgreesWithTheBitwiseDefinition) {
    // The inputs include an empty text, one longer than 255 bytes and one with a zero byte in
    // front. The last needs its explicit length of 4, since a plain literal would end at that
    // zero.
    for (const std::string& text : {std::string(), std::string("123456789"), std::string(300, 'x'),
                                    std::string("\x00\xff\x80\x01", 4)}) {
        CCrc8 crc = CCrc8::ForItemCache();
        crc.UpdateBlock(text.data(), text.size());
        EXPECT_EQ(crc.Final(), BitwiseCrc(text));
    }
}

TEST_F(ItemCache, ThirteenBytesAreAValidEmptyCache) {
    // Twelve bytes of head and one of CRC make the 13. The stamp 4321 must come back in the
    // request, which shows that the file was accepted.
    WriteWholeFile(ItemPath(), Sealed(Header(2, 4321, 0)));
    CapturedLinks links;
    const auto    mgr = Check();
    EXPECT_TRUE(mgr->GetAllItems().empty());
    // No set cache: the sets are fetched, then the stamp is sent.
    EXPECT_EQ(Requests(links), (std::vector<std::string>{"5010:0", "5012:4321"}));
    EXPECT_TRUE(std::filesystem::exists(ItemPath()));
}

TEST_F(ItemCache, ARecordWrittenFromTheTableLoadsWithEveryField) {
    // The record starts as zeros, so the texts copied in without their terminator still end inside
    // their fields.
    std::string record(156, '\0');
    PutInt(record, 0, 31);    // record id
    PutInt(record, 4, 2201);  // code
    PutInt(record, 8, 2);     // category
    record[12] = 1;           // currency
    PutInt(record, 16, 880);  // price
    std::memcpy(record.data() + 20, "coat", 4);
    std::memcpy(record.data() + 70, "sub", 3);
    PutInt(record, 120, 65535);  // level, zero-extended
    PutInt(record, 124, -1);     // days
    PutInt(record, 128, -1);     // pack count
    for (int i = 0; i < 8; ++i) {
        // The flags alternate between 0 and 1, so a reader that is one byte off gets each of them
        // wrong.
        record[132 + i] = static_cast<char>(i % 2);  // hot, upgrade, tag, newest, ...
    }
    record[140] = 1;  // gender
    std::memcpy(record.data() + 141, "12", 2);
    record[151] = 1;  // for sale
    record[152] = 1;  // dollar
    // The record is transformed after its last field is set. The head in front of it is written
    // plain.
    CItemInfoMgr::EncodeItemRecord(reinterpret_cast<uint8_t*>(record.data()));
    WriteWholeFile(ItemPath(), Sealed(Header(2, 5, 1) + record));

    CapturedLinks links;
    const auto    mgr = Check();
    ASSERT_EQ(mgr->GetAllItems().size(), 1u);
    const CItemInfo& r = *mgr->GetAllItems()[0];
    EXPECT_EQ(r.recordId, 31);
    EXPECT_EQ(r.code, 2201);
    EXPECT_EQ(r.category, 2);
    EXPECT_EQ(r.currency, 1);
    EXPECT_EQ(r.price, 880);
    EXPECT_STREQ(r.name, "coat");
    EXPECT_STREQ(r.subCategory, "sub");
    EXPECT_EQ(r.levelLimit, 65535);
    EXPECT_EQ(r.days, -1);
    EXPECT_EQ(r.packCount, -1);
    EXPECT_EQ(r.isHot, 0);
    EXPECT_EQ(r.isUpgrade, 1);
    EXPECT_EQ(r.hasTagText, 0);
    EXPECT_EQ(r.isNewest, 1);
    EXPECT_EQ(r.isBrandB, 1);
    EXPECT_EQ(r.gender, 1);
    EXPECT_STREQ(r.tagText, "12");
    EXPECT_EQ(r.forSale, 1);
    EXPECT_EQ(r.hasDollarTag, 1);
    // No step above writes this value, so the 100 is what the loader gives a record without a
    // discount.
    EXPECT_EQ(r.pricePercent, 100);
    EXPECT_EQ(mgr->GetForSaleItems().size(), 1u);

    // Our writer makes the same bytes from the record.
    EXPECT_EQ(mgr->MakeItemCache(), ReadWholeFile(ItemPath()));
}

TEST_F(ItemCache, TheTransformIsItsOwnInverse) {
    uint8_t record[CItemInfoMgr::SET_RECORD_SIZE];
    for (size_t i = 0; i < sizeof record; ++i) {
        // Multiplying by 7 and keeping the low byte spreads the values: index 37 gives 259, stored
        // as 3.
        record[i] = static_cast<uint8_t>(i * 7);
    }
    uint8_t copy[sizeof record];
    std::memcpy(copy, record, sizeof record);
    CItemInfoMgr::EncodeSetRecord(record);
    // Without this check a transform that changes nothing would pass the comparison at the end.
    EXPECT_NE(std::memcmp(copy, record, sizeof record), 0);
    CItemInfoMgr::DecodeSetRecord(record);
    EXPECT_EQ(std::memcmp(copy, record, sizeof record), 0);
}

// A small catalogue of two items, a set offer and two sets' contents, downloaded and cached.
class SmallCache : public ItemCache {
protected:
    SmallCache() {
        LoadDressTableText("2201 jacket_man_coat22.x\n");
        CapturedLinks links;
        CItemInfoMgr  mgr;
        // The folder has to be known before the messages arrive, because handling them writes the
        // two files read at the end.
        mgr.SetCacheDir(dir.Path());
        mgr.OnMsg(CatalogueStamp(66, 1).Get());
        // The part of the name before the percent sign turns into the newest flag, and the part
        // after it is the name that the tests expect. The second entry, 545001, is the offer whose
        // contents the set page lists.
        mgr.OnMsg(
            CataloguePage({{1, 2201, Gbk("最新") + "%" + Gbk("外套"), 0, 500, 1, -1, -1, 65535},
                           {2, 545001, "set", 1, 900}},
                          0)
                .Get());
        mgr.OnMsg(SetPage(0, {{545001, {2201, 7, 0, 0, 0, 0}}}, 0).Get());
        itemBytes = ReadWholeFile(ItemPath());
        setBytes  = ReadWholeFile(SetPath());
    }
    ~SmallCache() override { ClearDressTables(); }

    std::string itemBytes, setBytes;
};

TEST_F(SmallCache, BothCachesComeBackWhole) {
    // Two item records of 156 bytes follow the 13 bytes, 325 in all. The set cache has a four-byte
    // count and a CRC, then one record of 364 bytes, 369 in all.
    ASSERT_EQ(itemBytes.size(), 13u + 156u * 2);
    ASSERT_EQ(setBytes.size(), 5u + 364u);
    CapturedLinks links;
    const auto    mgr = Check();
    EXPECT_EQ(Requests(links), (std::vector<std::string>{"5012:66"}));
    // The file holds two records, but 545001 is a set and is found among the sets for sale
    // instead.
    ASSERT_EQ(mgr->GetAllItems().size(), 1u);
    const CItemInfo& coat = *mgr->GetAllItems()[0];
    EXPECT_EQ(coat.levelLimit, 65535);
    EXPECT_EQ(coat.days, -1);
    EXPECT_EQ(coat.isNewest, 1);
    EXPECT_EQ(std::string(coat.name), Gbk("外套"));
    ASSERT_EQ(mgr->GetForSaleSets().size(), 1u);
    const CSetInfo& offer = *mgr->GetForSaleSets()[0];
    EXPECT_EQ(offer.price, 900);
    EXPECT_EQ(offer.slots[0].code, 2201);
    EXPECT_EQ(offer.slots[0].packCount, 1);
    // The first slot's name is that of item 2201, so the sets are joined with the items again
    // after loading. Code 7 has no item in this catalogue and still keeps its slot.
    EXPECT_EQ(std::string(offer.slots[0].name), Gbk("外套"));
    EXPECT_EQ(offer.slots[1].code, 7);
    ASSERT_EQ(mgr->GetSetContents().size(), 1u);
    EXPECT_EQ(mgr->MakeItemCache(), itemBytes);
    EXPECT_EQ(mgr->MakeSetCache(), setBytes);
}

// Tries 325 flipped bytes, 325 shorter lengths and one byte too many. The good set cache stays in
// the folder throughout, yet its contents must not be used without a valid item cache. The request
// then carries stamp 0, and no separate request for the sets is sent.
TEST_F(SmallCache, EveryFlippedByteOrCutOfTheItemCacheCostsADownload) {
    std::vector<std::pair<std::string, std::string>> bad;
    for (size_t i = 0; i < itemBytes.size(); ++i) {
        std::string flipped = itemBytes;
        flipped[i]          = static_cast<char>(flipped[i] ^ 0x10);
        bad.emplace_back("flip " + std::to_string(i), flipped);
    }
    for (size_t size = 0; size < itemBytes.size(); ++size) {
        bad.emplace_back("cut to " + std::to_string(size), itemBytes.substr(0, size));
    }
    bad.emplace_back("one byte more", itemBytes + "x");
    for (const auto& [what, bytes] : bad) {
        SCOPED_TRACE(what);
        WriteWholeFile(ItemPath(), bytes);
        CapturedLinks links;
        const auto    mgr = Check();
        EXPECT_EQ(Requests(links), (std::vector<std::string>{"5012:0"}));
        EXPECT_TRUE(mgr->GetAllItems().empty());
        EXPECT_TRUE(mgr->GetSetContents().empty());
        EXPECT_TRUE(std::filesystem::exists(ItemPath()));  // left for the next save
    }
}

TEST_F(SmallCache, EveryFlippedByteOrCutOfTheSetCacheFetchesTheSets) {
    std::vector<std::pair<std::string, std::string>> bad;
    for (size_t i = 0; i < setBytes.size(); ++i) {
        std::string flipped = setBytes;
        flipped[i]          = static_cast<char>(flipped[i] ^ 0x01);
        bad.emplace_back("flip " + std::to_string(i), flipped);
    }
    for (size_t size = 0; size < setBytes.size(); ++size) {
        bad.emplace_back("cut to " + std::to_string(size), setBytes.substr(0, size));
    }
    for (const auto& [what, bytes] : bad) {
        SCOPED_TRACE(what);
        // The item cache is put back in good form each time, so the stamp 66 is still sent and the
        // one item is still loaded. The damage to the sets costs no more than the extra request
        // 5010.
        WriteWholeFile(ItemPath(), itemBytes);
        WriteWholeFile(SetPath(), bytes);
        CapturedLinks links;
        const auto    mgr = Check();
        EXPECT_EQ(Requests(links), (std::vector<std::string>{"5010:0", "5012:66"}));
        EXPECT_EQ(mgr->GetAllItems().size(), 1u);
        EXPECT_TRUE(mgr->GetSetContents().empty());
        EXPECT_TRUE(std::filesystem::exists(SetPath()));  // left for the next save
    }
}

TEST_F(ItemCache, SealedFilesThatBreakTheFormatAreRefused) {
    // Every file in this test carries a correct CRC where one is due, so a refusal has to come
    // from the checks on version, count, size and text ends.
    std::string unterminated(156, 'a');  // no text ends inside its field
    CItemInfoMgr::EncodeItemRecord(reinterpret_cast<uint8_t*>(unterminated.data()));
    std::string setRecord(364, 'a');
    CItemInfoMgr::EncodeSetRecord(reinterpret_cast<uint8_t*>(setRecord.data()));
    std::string negative(4, '\0');
    PutInt(negative, 0, -1);
    // The second file promises one record, which would need 13 + 156 = 169 bytes, but it ends
    // after 13.
    const std::pair<const char*, std::string> items[] = {
        {"version 3", Sealed(Header(3, 1, 0))},
        {"a count past the size", Sealed(Header(2, 1, 1))},
        {"a negative count", Sealed(Header(2, 1, -1))},
        {"an unterminated text", Sealed(Header(2, 1, 1) + unterminated)},
    };
    for (const auto& [what, bytes] : items) {
        SCOPED_TRACE(what);
        WriteWholeFile(ItemPath(), bytes);
        CapturedLinks links;
        const auto    mgr = Check();
        EXPECT_EQ(Requests(links), (std::vector<std::string>{"5012:0"}));
        EXPECT_TRUE(std::filesystem::exists(ItemPath()));  // left for the next save
    }
    for (const std::string& sets :
         {Sealed(negative), Sealed(std::string("\1\0\0\0", 4) + setRecord)}) {
        // A valid empty item cache with stamp 1 comes first, so the request 5012:1 shows that the
        // set file alone was refused.
        WriteWholeFile(ItemPath(), Sealed(Header(2, 1, 0)));
        WriteWholeFile(SetPath(), sets);
        CapturedLinks links;
        const auto    mgr = Check();
        EXPECT_EQ(Requests(links), (std::vector<std::string>{"5010:0", "5012:1"}));
        EXPECT_TRUE(std::filesystem::exists(SetPath()));  // left for the next save
    }
}

}  // namespace
