// The catalogue arranged for the shop: keyed lists, merged prices, sets, sub-lists and the
// lookups, from records as the server pages them.

#include <gtest/gtest.h>

#include "CatalogueMsgs.h"
#include "TestSupport.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/Gbk.h"

namespace {

// Loads dress and pet tables that cover the codes used below, then lets each test page in its own
// records. Build hands over the items first and the sets second, because the last set page is what
// triggers the build. The tables are global and are cleared on both sides of a test.
class ItemLists : public testing::Test {
protected:
    ItemLists() {
        ClearDressTables();
        LoadDressTableText(
            "2201 jacket_man_coat22.x\n2202 vest_man_coat22.x\n1201 dress_woman_one12.x\n"
            "1202 skirt_woman_coat12.x\n");
        LoadPetDressTableText(
            "1045001 pet_xiaogou_coat01.x\n1045002 pet_all_shoes01.x\n1045003 "
            "pet_xiaomao_coat01.x\n1035001 pet_xiaogou_food01.x\n1051001 pet_xiaogou_coat_1.x\n"
            "1052001 pet_xiaogou_hand_1.x\n");
        mgr.SetCacheDir(dir.Path());
    }
    ~ItemLists() override { ClearDressTables(); }

    // Pages the records in and builds.
    void Build(const std::vector<PageRecord>& records, const std::vector<WireSet>& sets = {}) {
        mgr.OnMsg(CataloguePage(records, 0).Get());
        mgr.OnMsg(SetPage(0, sets, 0).Get());
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // Build still run.
        ASSERT_TRUE(mgr.AreListsBuilt());
    }

    // A key without a list and a key with an empty list both give an empty vector; a check against
    // {} does not tell them apart.
    std::vector<int32_t> Ids(int32_t key, bool sets = false) const {
        std::vector<int32_t>  ids;
        const ItemList* const list = sets ? mgr.FindSetList(key) : mgr.FindItemList(key);
        if (list != nullptr) {
            for (const CItemInfo* record : *list) {
                ids.push_back(record->recordId);
            }
        }
        return ids;
    }

    CTempDir      dir;
    CapturedLinks links;
    CItemInfoMgr  mgr;
};

TEST_F(ItemLists, OffersOfOneCodeMergeIntoTheFirstWithPricesInOrder) {
    // Records 1 to 3 are offers of one code in G coins and collapse into record 1, whose options
    // are sorted by price: 500, 300, 400 become 300, 400, 500. Record 4 costs M coins, so it is
    // listed apart, 255 keys higher. Records 5 and 6 are not for sale and merge in the same way
    // among the hidden ones.
    Build({{1, 2201, "a", 0, 500, 1, -1, 30},
           {2, 2201, "b", 0, 300, 1, -1, -1},
           {3, 2201, Gbk("最新") + "%c", 0, 400},
           {4, 2201, "m", 1, 50},
           {5, 2202, "hidden", 0, 10, 0},
           {6, 2202, "hidden2", 0, 5, 0}});
    EXPECT_EQ(Ids(2), (std::vector<int32_t>{1}));
    EXPECT_EQ(Ids(255 + 2), (std::vector<int32_t>{4}));
    const CItemInfo* const first = mgr.FindForSale(2201, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->recordId, 1);
    EXPECT_EQ(first->isNewest, 1);  // taken from a merged offer
    std::vector<int32_t> prices;
    for (const CItemPriceOption& option : first->optionsG) {
        prices.push_back(option.price);
    }
    EXPECT_EQ(prices, (std::vector<int32_t>{300, 400, 500}));
    // Each option keeps its own days through the sorting: 30 belongs to record 1, whose price of
    // 500 is now last.
    EXPECT_EQ(first->optionsG.back().days, 30);
    // The M offer of the same code stays with record 4 and is not merged into the G record.
    EXPECT_TRUE(first->optionsM.empty());

    const CItemInfo* const hidden = mgr.FindHidden(2202, 0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->recordId, 5);
    ASSERT_EQ(hidden->optionsG.size(), 2u);
    EXPECT_EQ(hidden->optionsG[0].price, 5);
    EXPECT_EQ(mgr.FindForSale(2202, 0), nullptr);
}

TEST_F(ItemLists, TagsDollarsToolsPointsAndGoldLeaves) {
    Build({{1, 2201, Gbk("热销") + "%x$a", 0},  // "$" in G: tag lists only
           {2, 1201, Gbk("热销") + "%x$b", 1},
           {3, 1202, "7#" + Gbk("喜庆") + "&c", 0},
           {4, 100895, "tool", 0},
           {5, 150000, "tool", 0},
           {6, 2202, "pts", 4},
           {7, 2201, "leaf", 6},
           {8, 1202, "leaf", 6}});
    // Of the tag lists checked here, the key ending in 1 holds men's items and the one ending in 0
    // women's: 12001 has the man's jacket, 12000 with 255 added the woman's dress in M coins. The
    // same split leaves 13001 and 1020 empty further down.
    EXPECT_EQ(Ids(12001), (std::vector<int32_t>{1}));
    EXPECT_EQ(Ids(2), (std::vector<int32_t>{}));
    EXPECT_EQ(mgr.FindForSale(2201, 0), nullptr);
    // In M coins the dollar marker does not keep a record out of its category: record 2 is in the
    // hot list, in 62255 and also in its own list, 150 + 255 = 405.
    EXPECT_EQ(Ids(255 + 12000), (std::vector<int32_t>{2}));
    EXPECT_EQ(Ids(62255), (std::vector<int32_t>{2}));
    EXPECT_EQ(Ids(255 + 150), (std::vector<int32_t>{2}));
    EXPECT_EQ(Ids(13000), (std::vector<int32_t>{3}));
    EXPECT_EQ(Ids(15000), (std::vector<int32_t>{3}));
    EXPECT_EQ(Ids(13001), (std::vector<int32_t>{}));
    EXPECT_EQ(mgr.FindForSale(1202, 0)->ownOption.tagNumber, 7);
    // Both records are tools, but code 100895 has a list of its own instead of the general one at
    // 21000.
    EXPECT_EQ(Ids(25000), (std::vector<int32_t>{4}));
    EXPECT_EQ(Ids(21000), (std::vector<int32_t>{5}));
    EXPECT_EQ(Ids(1021), (std::vector<int32_t>{6}));
    EXPECT_EQ(Ids(1020), (std::vector<int32_t>{}));

    // The first argument picks the gender, 0 for the man's leaf item and 1 for the woman's. The
    // second is the page, and one item leaves page 1 empty.
    mgr.SelectList(0, 0);
    ASSERT_EQ(mgr.GetCurrentList()->size(), 1u);
    EXPECT_EQ(mgr.GetCurrentList()->front()->recordId, 7);
    mgr.SelectList(1, 0);
    EXPECT_EQ(mgr.GetCurrentList()->front()->recordId, 8);
    mgr.SelectList(1, 1);
    EXPECT_TRUE(mgr.GetCurrentList()->empty());
}

TEST_F(ItemLists, SetsLandByTheirCodes) {
    Build({{1, 645001, "odd", 0},
           {2, 645002, "even", 0},
           {3, 610000, "both", 0},
           {4, 560000, "w", 0},
           {5, 560000, "w again", 0, 50},
           {6, 645003, "m", 1}},
          {{645001, {2201, 0, 0, 0, 0, 0}}});
    // In this range an odd code goes to the men's list 14001 and an even one to the women's list
    // 14000, while 610000 is in both. The M set 645003 is odd, so its key is 14001 + 255 = 14256.
    EXPECT_EQ(Ids(14001, true), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(Ids(14000, true), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Ids(200, true), (std::vector<int32_t>{4}));
    EXPECT_EQ(Ids(14256, true), (std::vector<int32_t>{6}));
    const CSetInfo* const merged = mgr.FindSet(560000, 0);
    ASSERT_NE(merged, nullptr);
    // Two records of set 560000 become one entry with two options, the cheaper offer of 50 in
    // front although it came second.
    ASSERT_EQ(merged->optionsG.size(), 2u);
    EXPECT_EQ(merged->optionsG[0].price, 50);
    // The slots come from the set page and are joined to the catalogue record by the set's code.
    EXPECT_EQ(mgr.FindSet(645001, 0)->slots[0].code, 2201);
}

TEST_F(ItemLists, SubListsFollowTheSubCategoryWords) {
    Build({{1, 2201, Gbk("时尚休闲") + "@a"}, {2, 2202, Gbk("性感") + "@b"}, {3, 2201, "x", 1}});
    const int32_t step = CItemInfoMgr::SUB_LIST_STEP;
    EXPECT_EQ(Ids(2), (std::vector<int32_t>{2, 1}));  // higher code first
    // One word can feed several sub-lists: the first record's word puts it in 6 and 7, while the
    // second record's word leads to 3. Record 3 costs M coins and so is absent from all of these
    // keys.
    EXPECT_EQ(Ids(2 + 6 * step), (std::vector<int32_t>{1}));
    EXPECT_EQ(Ids(2 + 7 * step), (std::vector<int32_t>{1}));
    EXPECT_EQ(Ids(2 + 3 * step), (std::vector<int32_t>{2}));
    EXPECT_EQ(Ids(50 + 3 * step), (std::vector<int32_t>{2}));  // 2 and 50 share their lists
    for (const int32_t sub : {1, 2, 4, 5}) {
        EXPECT_TRUE(Ids(2 + sub * step).empty()) << sub;
    }
    // A tab key can map to another list, as 2001 does to 2, or stand for itself, as 34001 does. A
    // key that is not known gives -1.
    EXPECT_EQ(mgr.GetTabKey(2001), 2);
    EXPECT_EQ(mgr.GetTabKey(85000), 163);
    EXPECT_EQ(mgr.GetTabKey(34001), 34001);
    EXPECT_EQ(mgr.GetTabKey(35000), -1);
}

TEST_F(ItemLists, NewestFirstThenHigherCodes) {
    // Adds to the tables from the fixture; 2201 and 2202 must keep their entries to land in the
    // same list.
    LoadDressTableText("2203 new_man_coat.x\n2200 old_man_coat.x\n");
    Build({{1, 2201, "a"}, {2, 2202, "b"}, {3, 2200, Gbk("最新") + "%c"}, {4, 2203, "d"}});
    // Record 3 has the lowest code, 2200, but its newest mark puts it first. The others follow by
    // code: 2203, 2202, 2201.
    EXPECT_EQ(Ids(2), (std::vector<int32_t>{3, 4, 2, 1}));
}

TEST_F(ItemLists, SearchByNameAndPetItems) {
    Build({{1, 2201, Gbk("红外套")},
           {2, 1202, Gbk("外套裙")},
           {3, 150000, Gbk("外套夹")},
           {4, 645001, Gbk("外套套装")},
           {5, 2202, Gbk("外套"), 1},
           {6, 1045001, "dog coat"},
           {7, 1045002, "any shoes"},
           {8, 1045003, "cat coat"},
           {9, 1035001, "dog food"},
           {10, 1051001, "grown coat", 1},
           {11, 1052001, "grown hand", 1},
           {12, 1045001, "dog coat M", 1}});
    // Searching for a man in G coins leaves out the woman's skirt, the set and the M coat, though
    // all their names match. The tool suits both genders and stays in.
    EXPECT_TRUE(mgr.SearchByName(Gbk("外套"), 1, 0));
    std::vector<int32_t> found;
    for (const CItemInfo* r : mgr.GetSearchResults()) {
        found.push_back(r->recordId);
    }
    EXPECT_EQ(found, (std::vector<int32_t>{3, 1}));  // in list order
    EXPECT_TRUE(mgr.SearchByName(Gbk("外套"), 1, 255));
    EXPECT_FALSE(mgr.SearchByName(Gbk("外套"), 1, 7));
    EXPECT_FALSE(mgr.SearchByName("nothing", 0, 0));

    // Sorted before comparing, so the pet checks below depend on which records were collected and
    // not on their order.
    const auto ids = [](const ItemList& list) {
        std::vector<int32_t> out;
        for (const CItemInfo* r : list) {
            out.push_back(r->recordId);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    // Kind 2 takes the dog's coat and the shoes made for all pets, but not the cat's coat. The dog
    // food is left to CollectPetItems2.
    mgr.CollectPetItems(2, 0, nullptr);
    EXPECT_EQ(ids(mgr.GetPetItems()), (std::vector<int32_t>{6, 7}));
    mgr.CollectPetItems2(2, 0, nullptr);
    EXPECT_EQ(ids(mgr.GetPetItems2()), (std::vector<int32_t>{9}));
    mgr.CollectPetItems(2, 255, nullptr);
    EXPECT_TRUE(mgr.GetPetItems().empty());  // M coins need the pet

    CAvatarInfo pet;
    pet.kind  = 1000003;
    pet.stage = 1;
    // With a pet given, its kind and stage decide: kind 1000003 gets the plain coat, record 12,
    // and kind 1000122 the grown coat, record 10. The grown hand item, record 11, is added at
    // stage 2.
    mgr.CollectPetItems(2, 255, &pet);
    EXPECT_EQ(ids(mgr.GetPetItems()), (std::vector<int32_t>{12}));
    pet.kind = 1000122;
    mgr.CollectPetItems(2, 255, &pet);
    EXPECT_EQ(ids(mgr.GetPetItems()), (std::vector<int32_t>{10}));
    pet.stage = 2;
    mgr.CollectPetItems(2, 255, &pet);
    EXPECT_EQ(ids(mgr.GetPetItems()), (std::vector<int32_t>{10, 11}));
}

TEST_F(ItemLists, PillsSpecialToolsAndStarItems) {
    Build({{1, 2201, "coat", 0, 777}});
    // The pill codes have gaps: 100039 and 100041 are pills, and 100040 between them is not.
    for (const int32_t code : {100002, 100039, 100041, 100089, 100751}) {
        EXPECT_TRUE(mgr.IsPill(code)) << code;
    }
    EXPECT_FALSE(mgr.IsPill(100040));
    // Starts at -1 so that the 129 checked below must have been written by the call.
    int32_t index = -1;
    EXPECT_TRUE(mgr.GetSpecialToolIndex(101292, index));
    EXPECT_EQ(index, 129);
    EXPECT_FALSE(mgr.GetSpecialToolIndex(100897, index));
    EXPECT_TRUE(mgr.IsSpecialTool(100895));

    CStarItem star;
    // Finds the item by its code and fills in name, price and record id. A code with no record,
    // such as 9, returns false.
    ASSERT_TRUE(mgr.FindStarItem(2201, star));
    EXPECT_STREQ(star.name, "coat");
    EXPECT_EQ(star.price, 777);
    EXPECT_EQ(star.recordId, 1);
    EXPECT_FALSE(mgr.FindStarItem(9, star));
}

}  // namespace
