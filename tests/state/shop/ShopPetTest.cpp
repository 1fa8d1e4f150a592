// The mall's pet companion and price factor on the sample layout, with the client clock driven
// by hand: the card table and the pet discount (5022), its notice, the talk cycle's steps and
// its freeze off the pets' tab, the pet shown while the player data replaces its records, and
// the pets' garments and head wear that fit the pet on show.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "2DControl/CtlLabel.h"
#include "MsgWriter.h"
#include "ShopBuyFixture.h"
#include "ShopFixture.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/shop/StateShop.h"

namespace {

using shopbuy::PetDiscount;

class ShopPet : public CShopFixture {
protected:
    void GivePet(int32_t kind, int16_t satiety = 60, int16_t mood = 50, size_t index = 0) {
        auto pet    = std::make_unique<CAvatarInfo>();
        pet->petId  = static_cast<int32_t>(index) + 1;
        pet->kind   = kind;
        pet->hunger = satiety;
        pet->mood   = mood;
        Local().SetPet(index, std::move(pet));
        Local().SetCarriedPet(index);
    }
    // Frames of 100 ms until `ms` after opening.
    void RunTo(uint32_t ms) {
        while (m_elapsed + 100 <= ms) {
            Step(100);
            m_elapsed += 100;
        }
        if (m_elapsed < ms) {
            Step(ms - m_elapsed);
            m_elapsed = ms;
        }
    }
    std::string Talk() {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>("labeltext");
        return label != nullptr ? GbkToUtf8(label->GetText()) : "?";
    }
    // The catalogue's wait box closed: there is no catalogue here.
    void OpenShop() {
        Open();
        m_ui.CloseMessageBox();
    }
    void OpenOnPets() {
        OpenShop();
        ClickOn("Shop_5");
    }

    uint32_t m_elapsed = 0;
};

TEST_F(ShopPet, TheFactorComesFromTheCardOrFromThePetDiscount) {
    GivePet(1000001);
    Open();
    EXPECT_EQ(m_shop->GetPetDiscountStatus(), CStateShop::NO_DISCOUNT_STATUS);
    EXPECT_FLOAT_EQ(m_shop->GetDiscountFactor(), 10.0f);

    Deliver(PetDiscount(0, 85));
    EXPECT_FLOAT_EQ(m_shop->GetDiscountFactor(), 8.5f);
    EXPECT_TRUE(m_shop->IsPetDiscountActive());

    // A later refusal without a card: full price, the flag as the last computation left it.
    Deliver(PetDiscount(1, 85));
    EXPECT_FLOAT_EQ(m_shop->GetDiscountFactor(), 10.0f);
    EXPECT_TRUE(m_shop->IsPetDiscountActive());

    const struct {
        int32_t card;
        float   factor;
    } cards[] = {{100783, 5.0f}, {100069, 0.0f}, {100065, 7.0f}, {101037, 8.0f}, {100781, 3.0f}};
    for (const auto& c : cards) {
        SCOPED_TRACE(c.card);
        Local().discountCardCode = c.card;
        Deliver(PetDiscount(0, 85));
        EXPECT_FLOAT_EQ(m_shop->GetDiscountFactor(), c.factor);
        EXPECT_FALSE(m_shop->IsPetDiscountActive()) << "a card clears the pet's flag";
    }

    // No pet: the discount the server grants is not the player's.
    Local().discountCardCode = 0;
    Local().ClearCarriedPet();
    Deliver(PetDiscount(0, 85));
    EXPECT_FLOAT_EQ(m_shop->GetDiscountFactor(), 10.0f);

    // A short message changes nothing.
    Deliver(MsgWriter(MSG_PET_DISCOUNT).u8(2).Get());
    EXPECT_EQ(m_shop->GetPetDiscountStatus(), 0);
}

TEST_F(ShopPet, TwoDiscountRepliesWithinSixSecondsShowOneNoticeForTheLast) {
    GivePet(1000001);
    OpenShop();
    Deliver(PetDiscount(1, 0));
    RunTo(3000);
    Deliver(PetDiscount(2, 0));
    RunTo(9000);  // 6000 ms after the second: not yet
    EXPECT_EQ(BoxText(), "");
    RunTo(9100);
    EXPECT_EQ(BoxText(), "您的伙伴行动力不高于50，无法再次打折 ");
    EXPECT_EQ(BoxKind(), 1);
    m_ui.CloseMessageBox();
    RunTo(20000);
    EXPECT_EQ(BoxText(), "") << "one notice only";

    Deliver(PetDiscount(0, 90));  // granted: no notice at all
    RunTo(30000);
    EXPECT_EQ(BoxText(), "");
}

TEST_F(ShopPet, AnEvenTemperedPetOnlyBargainsAndThatOnceAVisit) {
    const struct { int16_t satiety, mood; } calm[] = {{41, 30}, {90, 70}, {-1, 50}, {60, -1}};
    for (const auto& c : calm) {
        SCOPED_TRACE(testing::Message() << c.satiety << " " << c.mood);
        GivePet(1000006, c.satiety, c.mood);
        m_elapsed = 0;
        OpenOnPets();
        RunTo(5500);
        EXPECT_FALSE(Shown("Bubble")) << "5500 ms is not past the step";
        RunTo(5501);
        EXPECT_TRUE(Shown("Bubble"));
        RunTo(10100);
        EXPECT_EQ(Talk(), "买东西一定要带上我！砍价是我的强项哦！ ");
        RunTo(13100);
        EXPECT_FALSE(Shown("Bubble"));
        EXPECT_EQ(Talk(), "");
        // Two whole cycles: neither hunger nor mood speaks, and the bargaining never returns.
        for (uint32_t t = 13200; t < 13100 + 2 * 98000; t += 100) {
            RunTo(t);
            ASSERT_FALSE(Shown("Bubble")) << t;
            ASSERT_EQ(Talk(), "") << t;
        }
        m_shop.reset();
    }
}

TEST_F(ShopPet, HungerAndMoodSpeakOnTheirStepsAndLeavingTheTabFreezesThem) {
    GivePet(1000001, 20, 80);
    OpenOnPets();
    RunTo(5600);
    EXPECT_FALSE(Shown("Bubble")) << "not a bargaining kind";
    ClickOn("Shop_1");
    RunTo(70000);  // every hunger step due, none fired
    EXPECT_FALSE(Shown("Bubble"));
    EXPECT_EQ(Talk(), "");
    ClickOn("Shop_5");
    RunTo(70100);  // in one frame, in order: bubble, picture, text, then the quiet span
    EXPECT_EQ(Talk(), "");
    EXPECT_FALSE(Shown("Bubble"));

    RunTo(89600);
    EXPECT_TRUE(Shown("Bubble"));
    RunTo(90100);
    EXPECT_TRUE(Shown("expre"));
    RunTo(95100);
    EXPECT_FALSE(Shown("expre"));
    EXPECT_EQ(Talk(), "心情真好，\n亲爱的主人，么么~");
    RunTo(98100);
    EXPECT_FALSE(Shown("Bubble"));
    EXPECT_EQ(Talk(), "");
    // The next cycle starts where the last ended: hungry again at 98100 + 65000.
    RunTo(98100 + 65100);
    EXPECT_EQ(Talk(), "主人，我好饿啊!\n去商城给我买点吃的好吗~ ");
}

TEST_F(ShopPet, ThePlayerDataReplacingItsPetsLeavesTheShownPetTheShops) {
    GivePet(1000001);
    Open();
    ASSERT_NE(m_shop->GetPreviewPet(), nullptr);
    EXPECT_NE(m_shop->GetPreviewPet(), Local().GetCarriedPet()) << "a copy of its own";
    // The refresh frees the old records and brings new ones.
    GivePet(1000002);
    Deliver(CMsg(MSG_PLAYER_INFO));
    ASSERT_NE(m_shop->GetPreviewPet(), nullptr);
    EXPECT_EQ(m_shop->GetPreviewPet()->kind, 1000002);
    Deliver(PetDiscount(0, 80));
    EXPECT_FLOAT_EQ(m_shop->GetDiscountFactor(), 8.0f) << "the new record counts as the pet";
    Step();
}

// The pets' "当前" sub-type lists, in the catalogue's order, the garments or the head wear that
// fit the pet on show (the panda's, every pet's), for the currency in force; any other sub-type
// shows its own list again.
TEST_F(ShopPet, TheFourthSubTypeListsWhatFitsThePetOnShow) {
    LoadPetDressTableText(
        "1040001 pet_xiongmao_coat01.x\n1040002 pet_all_coat02.x\n1040003 pet_xiaogou_coat03.x\n"
        "1040004 pet_xiongmao_coat04.x\n1030001 pet_xiongmao_headear01.x\n"
        "1030002 pet_xiaogou_headear02.x\n1030003 pet_all_headear03.x\n");
    BuildCatalogue({
        {1, 1040001, "pandacoat", 1},  {2, 1040002, "anycoat", 1},
        {3, 1040003, "puppycoat", 1},  {4, 1040004, "pandagcoat", 0},
        {5, 1030001, "pandabow", 1},   {6, 1030002, "puppybow", 1},
        {7, 1030003, Utf8ToGbk("最新%anybow").value_or(""), 1},
    });
    GivePet(1000006);  // the panda
    Open();
    const auto shown = [this] {
        std::vector<int32_t> codes;
        if (const ItemList* const list = m_shop->GetShownList()) {
            for (const CItemInfo* const item : *list) {
                codes.push_back(item->code);
            }
        }
        return codes;
    };
    const auto namesOnThePage = [this] {
        for (int32_t pass = 0; pass < CStateShop::FILL_PASSES; ++pass) {
            Step(CStateShop::FILL_PASS_MS);
        }
        std::vector<std::string> names;
        for (int32_t cell = 1; cell <= 3; ++cell) {
            const auto* const label =
                m_ui.FindControlAs<Ctl2D::CCtlLabel>("namenormal_" + std::to_string(cell));
            names.push_back(label != nullptr ? GbkToUtf8(label->GetText()) : "?");
        }
        return names;
    };
    using Codes = std::vector<int32_t>;
    using Names = std::vector<std::string>;
    ClickOn("Shop_5");
    ClickOn("Petclo");
    EXPECT_EQ(shown(), (Codes{1040003, 1040002, 1040001})) << "every M-coin garment";
    ClickOn("SubItemType3");
    EXPECT_EQ(shown(), (Codes{1040002, 1040001}));
    EXPECT_EQ(namesOnThePage(), (Names{"anycoat", "pandacoat", ""}));
    ClickOn("SubItemType1");
    EXPECT_EQ(shown(), (Codes{1040003, 1040002, 1040001})) << "its own list: the small pets'";

    ClickOn("Pethead");
    ClickOn("SubItemType3");
    EXPECT_EQ(shown(), (Codes{1030003, 1030001})) << "the newest first";
    EXPECT_EQ(namesOnThePage(), (Names{"anybow", "pandabow", ""}));
    ClickOn("SubItemType0");
    EXPECT_EQ(shown(), (Codes{1030003, 1030002, 1030001}));

        // Another currency drops the list taken for the first; the fit is then taken for G coins.
    ClickOn("Petclo");
    ClickOn("SubItemType3");
    ClickOn("G");
    EXPECT_EQ(shown(), Codes{}) << "the fourth sub-type's own G list, empty here";
    ClickOn("Petclo");
    ClickOn("SubItemType3");
    EXPECT_EQ(shown(), (Codes{1040004}));
}

}  // namespace
