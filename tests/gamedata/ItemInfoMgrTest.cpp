/*
 * Plays the server to CItemInfoMgr: catalogue messages go in through OnMsg, and the requests sent
 * back, the files in a temporary cache folder and the finished lists are checked. A login runs
 * from CheckItemCache, which sends the cached stamp, through the stamp answer and the item pages
 * to the set pages, and the lists are built once the sets are in. Logins that start from a cache
 * use a second manager on the same folder. The dress tables are shared by the whole process, so a
 * test loads them before it pages records in and clears them when it ends. Name markers and item
 * classification are tested without a manager.
 */
#include "gamedata/item/ItemInfoMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

#include "CatalogueMsgs.h"
#include "TestSupport.h"
#include "gamedata/item/DressTables.h"
#include "platform/Gbk.h"

namespace {

std::string S(const char* utf8) {
    return Gbk(utf8);
}

class CountingListener : public IItemListListener {
public:
    void OnItemListsBuilt() override { ++calls; }
    int  calls = 0;
};

// Every keyed list's record ids, for every key of the tables.
std::map<int32_t, std::vector<int32_t>> KeyedLists(const CItemInfoMgr& mgr) {
    std::map<int32_t, std::vector<int32_t>> lists;
    for (int32_t key = 0; key < 160000; ++key) {
        // A key can have an item list and a set list; the ids of both go into one vector, items
        // first. Keys without records get no entry, so an empty result means that nothing was
        // listed. Ids are compared instead of pointers because two managers own different record
        // objects.
        for (const ItemList* list : {mgr.FindItemList(key), mgr.FindSetList(key)}) {
            if (list != nullptr && !list->empty()) {
                for (const CItemInfo* record : *list) {
                    lists[key].push_back(record->recordId);
                }
            }
        }
    }
    return lists;
}

// Members are destroyed in reverse order, so the manager goes before the captured links and the
// cache folder it was set up with. Keep dir and links declared above mgr.
class Catalogue : public testing::Test {
protected:
    Catalogue() {
        // The tables may still hold entries from an earlier test, so they are emptied before
        // loading. With these two lines code 2201 classifies as a man's coat, category 2, and 1201
        // as a woman's dress, category 150.
        ClearDressTables();
        LoadDressTableText("2201 jacket_man_coat22.x\n1201 dress_woman_one12.x\n");
        mgr.SetCacheDir(dir.Path());
    }
    ~Catalogue() override { ClearDressTables(); }

    CTempDir      dir;
    CapturedLinks links;
    CItemInfoMgr  mgr;
};

TEST(CatalogueNames, MarkersAreTakenOnceEachAtTheirFirstPlace) {
    struct Case {
        std::string name;
        std::string tag, subCategory, finalName;
        uint8_t     hasTag, newest, hot, oneYuan, upgrade, festive, brandA, brandB, dollar;
    };
    // In the first case "7#" gives the tag and the first "%" takes its word as newest; the second
    // "%" is left in the name, since a marker counts once. In the second case the first "%" has no
    // word before it, so the name stays whole and the later hot word sets nothing. An unknown word
    // before "^" is cut off without setting a flag, and so is the "x" before "$", which does set
    // the dollar flag.
    const Case cases[] = {
        {"7#" + S("最新") + "%" + S("热销") + "%" + S("裙"), "7", "", S("热销") + "%" + S("裙"), 1,
         1, 0, 0, 0, 0, 0, 0, 0},
        {"%" + S("热销") + "%x", "", "", "%" + S("热销") + "%x", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {S("热销") + "%", "", "", "", 0, 0, 1, 0, 0, 0, 0, 0, 0},
        {S("一元") + "%a", "", "", "a", 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {S("升级") + "%a", "", "", "a", 0, 0, 0, 0, 1, 0, 0, 0, 0},
        {S("匡威") + "^" + S("喜庆") + "&b", "", "", "b", 0, 0, 0, 0, 0, 1, 1, 0, 0},
        {S("美年达") + "^b", "", "", "b", 0, 0, 0, 0, 0, 0, 0, 1, 0},
        {S("匡威x") + "^b", "", "", "b", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"x$" + S("时尚休闲") + "@" + S("外套"), "", S("时尚休闲"), S("外套"), 0, 0, 0, 0, 0, 0, 0,
         0, 1},
        // "^" and "@" as the second byte of a double-byte character are not markers.
        {"\x81^\x81@", "", "", "\x81^\x81@", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GbkToUtf8(c.name));
        // A fresh record for each case, so a flag set by one name cannot show up in the checks of
        // the next.
        CItemInfo r;
        ApplyNameMarkers(r, c.name);
        EXPECT_EQ(std::string(r.tagText), c.tag);
        EXPECT_EQ(std::string(r.subCategory), c.subCategory);
        EXPECT_EQ(std::string(r.name), c.finalName);
        EXPECT_EQ(r.hasTagText, c.hasTag);
        EXPECT_EQ(r.isNewest, c.newest);
        EXPECT_EQ(r.isHot, c.hot);
        EXPECT_EQ(r.isOneYuan, c.oneYuan);
        EXPECT_EQ(r.isUpgrade, c.upgrade);
        EXPECT_EQ(r.isFestive, c.festive);
        EXPECT_EQ(r.isBrandA, c.brandA);
        EXPECT_EQ(r.isBrandB, c.brandB);
        EXPECT_EQ(r.hasDollarTag, c.dollar);
    }
}

TEST(CatalogueNames, LongTextsAreCutOnAWholeCharacter) {
    CItemInfo         r;
    // The tag has room for 9 bytes and a Chinese character takes 2 in GBK. Eight digits and one
    // character make 10, so the whole character is dropped and 8 bytes remain.
    const std::string tag = "12345678" + S("热");  // 9 bytes would split the character
    const std::string sub(48, 'a');
    // The sub-category keeps its 48 letters and loses the character that would make 50 bytes. The
    // name keeps 47 letters and one character, 49 bytes, and loses the next, which would make 51.
    ApplyNameMarkers(r, tag + "#" + sub + S("长") + "@" + std::string(47, 'b') + S("名字"));
    EXPECT_EQ(std::string(r.tagText), "12345678");
    EXPECT_EQ(std::string(r.subCategory), sub);
    EXPECT_EQ(std::string(r.name), std::string(47, 'b') + S("名"));

    // Seven digits and one character are exactly 9 bytes, so nothing is cut. The record is used
    // again, which also shows that a new tag replaces the old one.
    ApplyNameMarkers(r, "1234567" + S("热") + "#x");
    EXPECT_EQ(std::string(r.tagText), "1234567" + S("热"));
}

TEST(CatalogueCodes, ClassifyItemByRangeAndDressTable) {
    ClearDressTables();
    LoadDressTableText("2201 jacket_man_coat22.x\n1201 dress_woman_one12.x\n");
    LoadPetDressTableText("1051001 pet_xiaogou_coat_1.x\n1051002 pet_xiaogou_headear01.x\n");
    // Ordinary clothes need their table entry: 2201 gives 2 by its file name, but 4444 is in no
    // table and gives -1. Pet code 1051001 becomes 43000 through its coat entry, while 1051003 has
    // no entry and still gets 42000, the same as the head wear 1051002. Codes outside the known
    // ranges, such as 1200000 and -5, give -1.
    const std::pair<int32_t, int32_t> cases[] = {
        {8365, 206},      {8366, 206},      {150000, 21000},  {1125000, 21000}, {250000, 24000},
        {300000, 201},    {545000, 203},    {560000, 200},    {595000, 203},    {600000, 14000},
        {1000000, 41000}, {1005000, 41000}, {1035000, 42000}, {1045000, 43000}, {1095000, 44000},
        {1051001, 43000}, {1051002, 42000}, {1051003, 42000}, {2201, 2},        {1201, 150},
        {4444, -1},       {1200000, -1},    {-5, -1},
    };
    for (const auto& [code, category] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CItemInfoMgr::ClassifyItem(code), category);
    }
    ClearDressTables();
}

TEST_F(Catalogue, ANewStampPagesBothCachesAndBuildsOnce) {
    CountingListener listener;
    mgr.AddListener(&listener);
    // The folder is still empty, so the stamp sent is 0.
    mgr.CheckItemCache();
    EXPECT_EQ(Requests(links), (std::vector<std::string>{"5012:0"}));

    // The stamp differs from the cached one and the second value allows a download, so item paging
    // starts with request 5014:0.
    mgr.OnMsg(CatalogueStamp(77, 1).Get());
    mgr.OnMsg(CataloguePage({{1, 2201, S("最新") + "%a", 0, 500}, {2, 1201}}, 1).Get());
    mgr.OnMsg(CataloguePage({{3, 2201, "b", 0, 300}, {4, 545001, "set", 1}}, 0).Get());
    // The item cache is written as soon as the last item page is in, but the lists wait for the
    // sets.
    EXPECT_TRUE(std::filesystem::exists(dir / CItemInfoMgr::ITEM_CACHE));
    EXPECT_FALSE(mgr.AreListsBuilt());
    // Page 0 announces more, so page 1 is requested; page 1 ends the paging, writes the set cache
    // and triggers the build.
    mgr.OnMsg(SetPage(0, {{545001, {2201, 1201, 0, 0, 0, 0}}}, 1).Get());
    mgr.OnMsg(SetPage(1, {{545002, {1201, 0, 0, 0, 0, 0}}}, 0).Get());
    EXPECT_EQ(Requests(links),
              (std::vector<std::string>{"5012:0", "5014:0", "5014:2", "5010:0", "5010:1"}));
    EXPECT_TRUE(std::filesystem::exists(dir / CItemInfoMgr::SET_CACHE));
    EXPECT_TRUE(mgr.AreListsBuilt());
    EXPECT_EQ(listener.calls, 1);
    // Contents arrived for sets 545001 and 545002, but a catalogue record for sale exists just for
    // the first, so one set is offered.
    ASSERT_EQ(mgr.GetForSaleSets().size(), 1u);
    EXPECT_EQ(mgr.GetForSaleSets()[0]->slots[0].code, 2201);
    EXPECT_STREQ(mgr.GetForSaleSets()[0]->slots[0].name, "b");  // the last for-sale record's
    const auto built = KeyedLists(mgr);
    ASSERT_FALSE(built.empty());

    // The next login starts from the caches and sends their stamp.
    CapturedLinks again;
    CItemInfoMgr  next;
    next.SetCacheDir(dir.Path());
    next.CheckItemCache();
    EXPECT_EQ(Requests(again), (std::vector<std::string>{"5012:77"}));
    // Four records were paged in, but 545001 is a set and is kept apart from the items.
    EXPECT_EQ(next.GetAllItems().size(), 3u);
    ASSERT_EQ(next.GetSetContents().size(), 2u);
    EXPECT_EQ(next.GetForSaleSets()[0]->slots[1].code, 1201);
    // The stamp equals the cached one, so no page is requested despite the download value of 1,
    // and the lists are built from the two caches.
    next.OnMsg(CatalogueStamp(77, 1).Get());
    EXPECT_EQ(Requests(again).size(), 1u);
    EXPECT_TRUE(next.AreListsBuilt());
    EXPECT_EQ(KeyedLists(next), built);
}

TEST_F(Catalogue, AResentRecordReplacesTheOldOneEverywhere) {
    mgr.OnMsg(CataloguePage({{1, 2201, "old", 0, 500}, {2, 2201, "b", 0, 700}}, 0).Get());
    mgr.OnMsg(SetPage(0, {}, 0).Get());
    ASSERT_TRUE(mgr.AreListsBuilt());
    // Both records have code 2201, so they share one entry, led by record 1.
    ASSERT_EQ(mgr.FindForSale(2201, 0)->recordId, 1);

    // After the build the lists drop the old record before it is freed.
    mgr.OnMsg(CataloguePage({{1, 2201, "new", 0, 400}, {5, 1201}}, 0).Get());
    // The resent record 1 is put at the end instead of in its old place: the order is now 2, 1, 5.
    ASSERT_EQ(mgr.GetAllItems().size(), 3u);
    EXPECT_EQ(mgr.GetAllItems()[0]->recordId, 2);
    EXPECT_STREQ(mgr.GetAllItems()[1]->name, "new");
    // The entry for 2201 was the old record 1. Neither its replacement nor record 2 takes over the
    // lookup, because the lists are not arranged again by this page.
    EXPECT_EQ(mgr.FindForSale(2201, 0), nullptr);
    for (const CItemInfo* record : *mgr.FindItemList(2)) {
        EXPECT_NE(record->recordId, 1);
    }
}

TEST_F(Catalogue, RecentListsKeepTwentyDistinctNewestFirstAndLoseResentRecords) {
    std::vector<PageRecord> records;
    for (int32_t i = 0; i < 22; ++i) {
        records.push_back({i + 1, 2201});
    }
    mgr.OnMsg(CataloguePage(records, 0).Get());
    mgr.OnMsg(SetPage(0, {}, 0).Get());
    ASSERT_TRUE(mgr.AreListsBuilt());
    const auto& all = mgr.GetAllItems();
    // Pushes 21 records into a list that holds 20, so all[0], the first one in, falls out. The
    // list then runs from all[20] down to all[1].
    for (size_t i = 0; i < 21; ++i) {
        mgr.PushRecent(32001, all[i].get());
    }
    mgr.PushRecent(32001, all[5].get());  // tried again: to the front, not twice
    mgr.PushRecent(99999, all[0].get());  // no such list
    // A reference, so the checks after the resent page below see the same list change.
    const ItemList& recent = *mgr.FindItemList(32001);
    ASSERT_EQ(recent.size(), CItemInfoMgr::RECENT_ENTRIES);
    EXPECT_EQ(recent[0], all[5].get());
    EXPECT_EQ(recent[1], all[20].get());
    EXPECT_EQ(std::count(recent.begin(), recent.end(), all[5].get()), 1);
    EXPECT_EQ(std::count(recent.begin(), recent.end(), all[0].get()), 0) << "the oldest left";
    mgr.PushRecent(31255, all[21].get());  // a featured item goes to a set key's list
    EXPECT_EQ(mgr.FindSetList(31255)->front(), all[21].get());

    // A record the server sends again leaves the recent lists before it is freed.
    mgr.OnMsg(CataloguePage({{21, 2201, "new"}}, 0).Get());
    EXPECT_EQ(recent.size(), CItemInfoMgr::RECENT_ENTRIES - 1);
    EXPECT_EQ(recent[0], all[5].get());
}

TEST_F(Catalogue, APageAnnouncingMoreWithoutRecordsEndsThePaging) {
    mgr.OnMsg(CatalogueStamp(5, 1).Get());
    // An empty page counts as the last one whatever it announces. The single 5014 request is the
    // one the stamp caused; after it the cache is written and the sets are asked for.
    mgr.OnMsg(CataloguePage({}, 1).Get());
    EXPECT_EQ(Requests(links), (std::vector<std::string>{"5014:0", "5010:0"}));
    EXPECT_TRUE(std::filesystem::exists(dir / CItemInfoMgr::ITEM_CACHE));
}

TEST_F(Catalogue, ANewStampWithoutDownloadRewritesTheCacheAndBuilds) {
    // The download value is 0, so nothing is requested and the lists are built at once from what
    // is held, here no records at all.
    mgr.OnMsg(CatalogueStamp(9, 0).Get());
    EXPECT_TRUE(mgr.AreListsBuilt());
    EXPECT_EQ(mgr.GetStamp(), 9);
    mgr.OnMsg(CatalogueStamp(10, 1).Get());  // ignored once built
    EXPECT_EQ(mgr.GetStamp(), 9);
    EXPECT_TRUE(links.sent.empty());

    // Stamp 9 must have reached the file, and a cache without records must load as an empty
    // catalogue.
    CItemInfoMgr next;
    next.SetCacheDir(dir.Path());
    next.CheckItemCache();
    EXPECT_EQ(next.GetStamp(), 9);
    EXPECT_TRUE(next.GetAllItems().empty());
}

TEST_F(Catalogue, AnUnchangedStampWaitsForARunningSetDownloadAndListsEachRecordOnce) {
    mgr.OnMsg(CataloguePage({{1, 2201}, {2, 1201}}, 0).Get());
    mgr.OnMsg(CatalogueStamp(3, 0).Get());  // writes the item cache only
    std::filesystem::remove(dir / CItemInfoMgr::SET_CACHE);

    CapturedLinks    again;
    CountingListener listener;
    CItemInfoMgr     next;
    next.SetCacheDir(dir.Path());
    next.AddListener(&listener);
    next.CheckItemCache();
    // Without a set cache the sets are requested first, then the stamp read from the item cache is
    // sent.
    EXPECT_EQ(Requests(again), (std::vector<std::string>{"5010:0", "5012:3"}));
    // The stamp matches the cache, yet the set download is still running, so the build waits for
    // the last set page.
    next.OnMsg(CatalogueStamp(3, 1).Get());
    EXPECT_FALSE(next.AreListsBuilt());
    next.OnMsg(SetPage(0, {}, 0).Get());
    EXPECT_TRUE(next.AreListsBuilt());
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(next.FindItemList(2)->size(), 1u);
    // A second build must start from empty lists; if it added to the old ones, record 1 would be
    // in list 2 twice.
    next.BuildItemLists();
    EXPECT_EQ(next.FindItemList(2)->size(), 1u);
}

TEST_F(Catalogue, ShortOrOverCountedPagesChangeNothing) {
    // Both pages announce more, so a damaged page that was accepted would show up as a request as
    // well as in the records.
    const MsgWriter page = CataloguePage({{1, 2201}, {2, 1201}}, 1);
    const MsgWriter sets = SetPage(0, {{545001, {1, 2, 3, 4, 5, 6}}}, 1);
    for (size_t cut = 1; cut < 30; ++cut) {
        SCOPED_TRACE(cut);
        CMsg shortPage = page.Truncated(cut);
        mgr.OnMsg(shortPage);
        CMsg shortSets = sets.Truncated(cut);
        mgr.OnMsg(shortSets);
    }
    MsgWriter huge(MSG_CATALOGUE_PAGE);
    // The count claims 1073741824 records and one byte follows. It has to be refused against the
    // bytes present before anything is reserved or read for it.
    huge.i32(1 << 30).u8(0);
    mgr.OnMsg(huge.Get());
    MsgWriter hugeSets(MSG_CATALOGUE_SETS);
    hugeSets.i32(0).i32(1 << 30).u8(0);
    mgr.OnMsg(hugeSets.Get());
    // The stamp alone, without the download value that belongs behind it.
    MsgWriter shortStamp(MSG_CATALOGUE_STAMP);
    shortStamp.i32(4);
    mgr.OnMsg(shortStamp.Get());

    EXPECT_TRUE(links.sent.empty());
    EXPECT_TRUE(mgr.GetAllItems().empty());
    EXPECT_TRUE(mgr.GetSetContents().empty());
    EXPECT_FALSE(mgr.AreListsBuilt());
}

// A server that pages without end: the check stops at its limit, the files on disk and the
// stamp that goes with them stay, the sets are still asked for and the lists are built.
TEST_F(Catalogue, EndlessPagesStopAtTheLimitAndKeepTheCacheOnDisk) {
    // Puts a known state on disk: one record under stamp 3 and one set. Both files are compared
    // byte for byte after the endless paging.
    mgr.OnMsg(CataloguePage({{1, 2201}}, 0).Get());
    mgr.OnMsg(CatalogueStamp(3, 0).Get());
    mgr.OnMsg(SetPage(0, {{545001, {2201, 0, 0, 0, 0, 0}}}, 0).Get());
    const std::string itemFile = ReadWholeFile(dir / CItemInfoMgr::ITEM_CACHE);
    const std::string setFile  = ReadWholeFile(dir / CItemInfoMgr::SET_CACHE);
    ASSERT_FALSE(itemFile.empty());
    ASSERT_FALSE(setFile.empty());

    const struct {
        const char* name;
        int32_t     perPage;
        int32_t     pages;  // what the client asks for before it stops
        bool        endlessSets;
    } cases[] = {
        {"one record a page, then endless set pages", 1, CItemInfoMgr::CATALOGUE_PAGE_LIMIT, true},
        {"full pages", 2500,
         static_cast<int32_t>((CItemInfoMgr::CATALOGUE_RECORD_LIMIT + 2499) / 2500), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLinks sent;
        CItemInfoMgr  next;
        next.SetCacheDir(dir.Path());
        next.CheckItemCache();
        next.OnMsg(CatalogueStamp(4, 1).Get());
        // The ids start at 10, so no served record replaces record 1 from the cache.
        int32_t served = 0, id = 10;
        // The loop may serve one page more than the limit. A client that fails to stop then shows
        // as a wrong count instead of a test that never ends.
        while (served <= CItemInfoMgr::CATALOGUE_PAGE_LIMIT && !sent.sent.empty() &&
               sent.sent.back().id == MSG_CATALOGUE_PAGE_REQUEST) {
            std::vector<PageRecord> records;
            for (int32_t i = 0; i < c.perPage; ++i) {
                records.push_back({id++, 2201});
            }
            // Cleared before the page is handed over, so that the loop condition sees just the
            // request this page caused.
            sent.sent.clear();
            next.OnMsg(CataloguePage(records, 1).Get());
            ++served;
        }
        EXPECT_EQ(served, c.pages);
        ASSERT_EQ(Requests(sent), (std::vector<std::string>{"5010:0"})) << "the sets come next";
        EXPECT_EQ(next.GetStamp(), 3) << "the stamp of the file kept";
        EXPECT_EQ(ReadWholeFile(dir / CItemInfoMgr::ITEM_CACHE), itemFile);
        if (!c.endlessSets) {
            continue;
        }
        served = 0;
        while (served <= CItemInfoMgr::CATALOGUE_PAGE_LIMIT && !sent.sent.empty() &&
               sent.sent.back().id == MSG_CATALOGUE_SETS_REQUEST) {
            sent.sent.clear();
            // Each page carries its own number and a new set code, so none repeats an earlier one.
            next.OnMsg(SetPage(served, {{546000 + served, {2201, 0, 0, 0, 0, 0}}}, 1).Get());
            ++served;
        }
        EXPECT_EQ(served, CItemInfoMgr::CATALOGUE_PAGE_LIMIT);
        EXPECT_EQ(ReadWholeFile(dir / CItemInfoMgr::SET_CACHE), setFile);
        EXPECT_TRUE(next.AreListsBuilt());
    }
}

// A set page numbered the last an int holds that announces more: no page follows it, so the
// paging ends there instead of asking for a page number that overflowed.
TEST_F(Catalogue, ASetPageWithTheLastNumberEndsThePaging) {
    mgr.OnMsg(SetPage(std::numeric_limits<int32_t>::max(), {{545001, {2201, 0, 0, 0, 0, 0}}}, 1)
                  .Get());
    EXPECT_TRUE(links.sent.empty());
    // Ending the paging does not discard the page: its set is kept.
    EXPECT_EQ(mgr.GetSetContents().size(), 1u);
}

TEST_F(Catalogue, PageRecordsTakeGenderCategoryAndPetGroups) {
    mgr.OnMsg(CataloguePage({{1, 2201},
                             {2, 1201},
                             {3, 150000},
                             {4, 100500, S("药丸") + "@pill"},
                             {5, 1000121},
                             {6, 1035000},
                             {7, 1052000},
                             {8, 545001, "unsold set", 0, 1, 0},
                             {9, 2201, "leaf", 6}},
                            0)
                  .Get());
    const auto& all = mgr.GetAllItems();
    // Nine records are sent and eight are held here, since 545001 is a set. As it is not for sale,
    // it is missing from the sets on offer too.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0]->gender, GENDER_MALE);
    EXPECT_EQ(all[1]->gender, GENDER_FEMALE);
    EXPECT_EQ(all[2]->gender, GENDER_BOTH);
    // The sub-category word for pills moves code 100500 to category 22000 and makes IsPill accept
    // it.
    EXPECT_EQ(all[3]->category, 22000);
    EXPECT_TRUE(mgr.IsPill(100500));
    EXPECT_EQ(std::string(all[4]->subCategory), S("进化型"));
    EXPECT_EQ(std::string(all[5]->subCategory), S("可爱型"));
    EXPECT_EQ(std::string(all[6]->subCategory), S("进化型"));
    EXPECT_TRUE(mgr.GetForSaleSets().empty());
    EXPECT_EQ(mgr.GetGoldLeafItems().size(), 1u);
    EXPECT_EQ(mgr.GetGoldLeafList(2).size(), 1u);  // a man's coat: list C
    EXPECT_EQ(all[0]->pricePercent, 90);
    EXPECT_EQ(all[0]->days, -1);
}

}  // namespace
