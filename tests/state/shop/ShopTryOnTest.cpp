// The mall's try-on on the sample layout: what each preview wears after the one-piece and
// full-head rules, what the buy-all dialog is offered, the recent lists, action items, pet
// goods, the home page's featured goods, undo, and a player record arriving while a tried pet
// stands.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "MsgWriter.h"
#include "ShopFixture.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/MsgIds.h"
#include "state/shop/StateShop.h"

namespace {

// Marks a part left bare because a worn item covers it. It differs from the 0 that GetTriedOn()
// gives when nothing was tried.
constexpr uint32_t EMPTY = CStateShop::EMPTY_CODE;

// Codes of the test's dress table, by their dress kind.
constexpr int32_t ONE_PIECE = 20001;   // kind 50
constexpr int32_t PANTS     = 20002;   // 3
constexpr int32_t FULL_HEAD = 20003;   // 51
constexpr int32_t COAT      = 20004;   // 2
constexpr int32_t FACE      = 20006;   // 0
constexpr int32_t ACTION    = 100895;  // the catalogue's action 0
constexpr int32_t PET       = 1000006;
constexpr int32_t PET_COAT  = 1040001;  // for every pet

class ShopTryOn : public CShopFixture {
protected:
    ShopTryOn() {
        LoadDressTableText(
            "20001 a_man_one.x\n20002 b_man_pant.x\n20003 c_man_starface.x\n"
            "20004 d_man_coat.x\n20006 f_man_face.x\n29838 g_woman_hair.x\n");
        LoadPetDressTableText("1040001 coat_all.x\n");
        std::vector<PageRecord> records = {
            {1, ONE_PIECE}, {2, PANTS}, {3, FULL_HEAD}, {4, COAT},  {5, FACE},
            {6, ACTION},    {7, PET},   {8, PET_COAT},  {9, 29838},
        };
        // Twenty-one records, 40000 to 40020, are one more than a recent list keeps, so trying
        // them all must push the first one out.
        for (int32_t i = 0; i < 21; ++i) {
            records.push_back({100 + i, 40000 + i});
        }
        BuildCatalogue(records);
    }
    // Returns the catalogue's own record, so its address can be compared with the pointers the
    // shop holds. An unknown code fails the test but still returns the first record to keep the
    // reference valid, which needs a catalogue that is not empty.
    const CItemInfo& Item(int32_t code) {
        for (const auto& record : m_catalogue.GetAllItems()) {
            if (record->code == code) {
                return *record;
            }
        }
        ADD_FAILURE() << code;
        return *m_catalogue.GetAllItems().front();
    }
    void             Try(int32_t code) { m_shop->TryOnItem(Item(code)); }
    uint32_t         Look(size_t slot, uint8_t gender = 1) { return m_shop->GetWorn(gender, slot); }
    // The player's record keeps signed codes and the preview unsigned ones; the cast lets the two
    // be compared.
    uint32_t         Own(size_t slot) { return static_cast<uint32_t>(Local().worn[slot]); }
    // The item the buy-all dialog would be offered for this slot, or null when there is none.
    const CItemInfo* Tried(size_t slot) { return m_shop->GetTriedItems()[slot]; }
    // The player record takes ownership of the pet in place 0 and carries it. A second call
    // replaces that pet, so a pointer to the earlier one must not be used afterwards.
    void             GivePet(int32_t kind) {
                    auto pet  = std::make_unique<CAvatarInfo>();
                    pet->kind = kind;
                    Local().SetPet(0, std::move(pet));
                    Local().SetCarriedPet(0);
    }
};

TEST_F(ShopTryOn, OnePieceAndFullHeadItemsTakeTheirPartsAndGiveThemBack) {
    Open();
    Try(ONE_PIECE);
    EXPECT_EQ(Look(2), static_cast<uint32_t>(ONE_PIECE));
    // The one-piece sits in slot 2 and covers the trousers' slot 3, which therefore shows as empty
    // rather than with the player's own trousers.
    EXPECT_EQ(Look(3), EMPTY);
    EXPECT_TRUE(m_shop->IsOnePieceWorn(1));
    EXPECT_EQ(Tried(2), &Item(ONE_PIECE));

    // Trousers: the one-piece goes, part 2 is the player's own again.
    Try(PANTS);
    EXPECT_EQ(Look(3), static_cast<uint32_t>(PANTS));
    EXPECT_EQ(Look(2), Own(2));
    EXPECT_FALSE(m_shop->IsOnePieceWorn(1));
    EXPECT_EQ(Tried(2), nullptr);
    EXPECT_EQ(Tried(3), &Item(PANTS));

    Try(FULL_HEAD);
    EXPECT_EQ(Look(1), static_cast<uint32_t>(FULL_HEAD));
    // The full-head item is worn in the hair's slot 1 and empties both slot 0 and slot 6.
    EXPECT_EQ(Look(0), EMPTY);
    EXPECT_EQ(Look(6), EMPTY);
    EXPECT_TRUE(m_shop->IsFullHeadWorn(1));

    // A face: the full-head item leaves, the own hair returns.
    Try(FACE);
    EXPECT_EQ(Look(0), static_cast<uint32_t>(FACE));
    EXPECT_EQ(Look(1), Own(1));
    EXPECT_FALSE(m_shop->IsFullHeadWorn(1));
    // An item pushed off the preview must also leave the buy-all list, or the player would be
    // offered something no longer shown.
    EXPECT_EQ(Tried(1), nullptr);
    EXPECT_EQ(m_shop->GetTriedOn(1, 0), static_cast<uint32_t>(FACE));
}

TEST_F(ShopTryOn, ActionsAndTheOtherGenderLeaveTheBuyAllItemsAlone) {
    Open();
    Try(COAT);
    Try(ACTION);
    EXPECT_EQ(m_shop->GetLastActionMotion(), 0);
    EXPECT_EQ(Look(2), static_cast<uint32_t>(COAT)) << "an action changes no part";

    ClickOn("female");
    Try(ONE_PIECE);
    EXPECT_EQ(Look(2, 0), static_cast<uint32_t>(ONE_PIECE));
    EXPECT_EQ(m_shop->GetTriedOn(0, 2), static_cast<uint32_t>(ONE_PIECE));
    // Both genders' looks are kept side by side, but only the man's preview, the player's own
    // gender, feeds the buy-all items: the coat tried before the switch stays in slot 2.
    EXPECT_EQ(Tried(2), &Item(COAT)) << "the other gender's preview is not for buying";
    EXPECT_EQ(Look(2, 1), static_cast<uint32_t>(COAT));

    // Undo puts the own look back, faces the preview forward and forgets what was tried.
    ClickOn("male");
    // Turns the preview away from its starting yaw, so the -30 checked below can only come from
    // the undo.
    m_shop->GetCurrentPreview()->yaw = 40;
    ClickOn("undochange");
    EXPECT_EQ(Look(2), Own(2));
    // Undo clicked on the man's side resets the woman's preview too, back to the default in slot
    // 2.
    EXPECT_EQ(Look(2, 0), 900009u) << "the default body";
    EXPECT_EQ(Tried(2), nullptr);
    EXPECT_EQ(m_shop->GetTriedOn(1, 2), 0u);
    EXPECT_FLOAT_EQ(m_shop->GetCurrentPreview()->yaw, -30);
    EXPECT_FLOAT_EQ(m_shop->GetCurrentPreview()->pitch, -10);
}

TEST_F(ShopTryOn, TheRecentListKeepsTwentyNewestFirstAndOneSlotTheLastTried) {
    Open();
    // All these items share slot 1, so each replaces the one before and only 40020 is left to buy,
    // while the recent list keeps 40020 down to 40001.
    for (int32_t i = 0; i < 21; ++i) {
        Try(40000 + i);
    }
    EXPECT_EQ(Tried(1), &Item(40020));
    // Men's hair (category 1) in the M list mode.
    const ItemList* const recent = m_catalogue.FindItemList(CStateShop::LIST_MODE_M + 33001);
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->size(), 20u);
    EXPECT_EQ(recent->front()->code, 40020);
    EXPECT_EQ(recent->back()->code, 40001);

    // The P list mode, and the Recent tab without a search, record nothing.
    ClickOn("Shop_4");
    Try(ONE_PIECE);
    ClickOn("Shop_1");
    ClickOn("P");
    Try(PANTS);
    // The men's clothes list for M exists but is still empty, whereas the one for P was never
    // made, so its lookup gives null.
    EXPECT_EQ(m_catalogue.FindItemList(CStateShop::LIST_MODE_M + 32001)->size(), 0u);
    EXPECT_EQ(m_catalogue.FindItemList(CStateShop::LIST_MODE_P + 32001), nullptr);

    // A key is a group base, plus 1 for men's categories, plus the mode. Category 7 in mode 255
    // gives 33000 + 1 + 255 = 33256, and the women's category 100 gives 33000 + 255 = 33255. A
    // category that is not recorded gives -1.
    const struct {
        int32_t category, mode, key;
    } keys[] = {{0, 0, 33001},   {7, 255, 33256}, {51, 0, 33001},  {50, 0, 32001},
                {5, 0, 32001},   {65, 0, 34001},  {9, 0, 34001},   {100, 255, 33255},
                {150, 0, 32000}, {158, 0, 34000}, {200, 0, 31000}, {201, 255, 31256},
                {10, 0, -1},     {41000, 0, -1}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.category);
        EXPECT_EQ(CStateShop::RecentKeyOf(k.category, k.mode), k.key);
    }
}

TEST_F(ShopTryOn, PetKindsTakeTheirSlotsAndOthersKeepTheOldOne) {
    // The second argument, 7, is the slot in use, returned for a kind without one, as for 1000019
    // and 1000231. Slots do not simply follow the kinds: 1000144 has slot 43 but 1000145 has 76,
    // and 1000169 goes back to 30.
    const struct {
        int32_t kind, slot;
    } slots[] = {{1000000, 0},  {1000002, 3},  {1000006, 5},  {1000011, 11}, {1000017, 12},
                 {1000120, 19}, {1000144, 43}, {1000145, 76}, {1000167, 98}, {1000169, 30},
                 {1000173, 49}, {1000216, 66}, {1000230, 75}, {1000019, 7},  {1000231, 7}};
    for (const auto& s : slots) {
        SCOPED_TRACE(s.kind);
        EXPECT_EQ(CStateShop::PetKindToSlot(s.kind, 7), s.slot);
    }
}

TEST_F(ShopTryOn, PetClothesNeedAPetThatIsNoMount) {
    // Looks the control up on each call, because the shop is torn down and opened again between
    // the cases.
    const auto petView = [&] { return m_ui.FindControlAs<Ctl2D::CCtlAvtShow>("AvtPet"); };
    Open();
    Try(PET_COAT);
    EXPECT_EQ(petView()->lastItemCode, -1) << "no pet";
    // The shop goes before the player's pet changes, so the next Open() starts from the new
    // record.
    m_shop.reset();

    GivePet(1000122);  // a mount
    Open();
    Try(PET_COAT);
    EXPECT_EQ(petView()->lastItemCode, -1);
    m_shop.reset();

    GivePet(1000001);
    Open();
    EXPECT_EQ(m_shop->GetPetSlot(), 1);
    Try(PET_COAT);
    EXPECT_EQ(petView()->lastItemCode, PET_COAT);
}

TEST_F(ShopTryOn, ATriedPetOutlivesTheRecordsAPlayerRecordReplaces) {
    GivePet(1000001);
    Open();
    Try(PET);
    ASSERT_TRUE(m_shop->IsPetTriedOn());
    EXPECT_EQ(m_shop->GetPreviewPet()->kind, PET);
    EXPECT_EQ(m_shop->GetPetSlot(), 5);

    // The player data frees its pets and brings new ones.
    GivePet(1000003);
    // The message has no body: the pets were already exchanged above, and it only tells the shop
    // that the player's data is new.
    Deliver(CMsg(MSG_PLAYER_INFO));
    EXPECT_EQ(m_shop->GetPreviewPet()->kind, PET) << "the tried pet stays";
    // Compares addresses, so the view must show the very pet record the shop previews.
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlAvtShow>("AvtPet")->shownPet, m_shop->GetPreviewPet());
    // The discount applies to the carried pet and not to the tried one; the 70 sent reads back as
    // a factor of 7.0.
    Deliver(MsgWriter(MSG_PET_DISCOUNT).u8(0).i32(70).Get());
    EXPECT_FLOAT_EQ(m_shop->GetDiscountFactor(), 7.0f) << "the new record is the pet";
    // Runs a frame after the old pet is gone, when a pointer still kept to it would be used.
    Step();

    // Undo shows the player's own pet again.
    ClickOn("undochange");
    // The pet shown is the one that arrived meanwhile, 1000003, and not the 1000001 carried when
    // the shop opened.
    EXPECT_EQ(m_shop->GetPreviewPet()->kind, 1000003);
    EXPECT_FALSE(m_shop->IsPetTriedOn());
}

TEST_F(ShopTryOn, FeaturedGoodsChooseTheirGenderAndPart) {
    m_catalogue.PushRecent(63255, &Item(29838));  // the home page's item list
    Open();
    ClickOn("Elaborate0");
    EXPECT_EQ(m_shop->GetShownGender(), 0);
    EXPECT_EQ(Look(0, 0), 29838u);
    // The click also records the item under 31255, the women's base 31000 plus the mode 255.
    EXPECT_EQ(m_catalogue.FindSetList(31255)->front()->code, 29838);
    // The click chooses the entry the buy button then offers, and shows it selected.
    EXPECT_EQ(m_shop->GetFeaturedSelected(), 0);
    EXPECT_EQ(m_shop->FindFeatured(0).item, &Item(29838));
    EXPECT_TRUE(Shown("e0_selected_0"));
    EXPECT_TRUE(Shown("e1_normal_0"));
    // The second entry switches to the man's preview and takes the selection, so the first must go
    // back to its normal look.
    ClickOn("Elaborate1");
    EXPECT_EQ(m_shop->GetShownGender(), 1);
    EXPECT_EQ(m_shop->GetFeaturedSelected(), 1);
    EXPECT_TRUE(Shown("e0_normal_0"));
    EXPECT_FALSE(Shown("e0_selected_0"));

    // The slot comes from the code alone: 29838 goes to slot 0 although the dress table names its
    // file a hair, and hair is otherwise worn in slot 1.
    const struct {
        int32_t code, slot;
    } parts[] = {{17376, 4}, {17717, 4}, {17697, 8}, {27684, 8}, {29838, 0}};
    for (const auto& p : parts) {
        EXPECT_EQ(CStateShop::FeaturedSlotOf(p.code), p.slot) << p.code;
    }
}

}  // namespace
