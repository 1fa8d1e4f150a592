// Alchemy's rules without a screen: recipe status and the multiplier check, the stone slots'
// cycles and their refusals, protection, the three rate paths with the numbers the player sees,
// the confirmation's two rates, the bookkeeping after a result (never wrapping a count below
// zero), the progress bar's position and the three replies' readers on short bodies.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MsgWriter.h"
#include "dialog/refine/RefineRules.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

// Inside the rules' namespace, which the tests name throughout.
namespace refine {
namespace {

RefineHeld RefineHeldOf(std::initializer_list<std::pair<uint8_t, uint8_t>> counts) {
    RefineHeld held = MakeRefineHeld();
    for (const auto& [kind, count] : counts) {
        held[kind].count = count;
    }
    return held;
}

constexpr uint8_t RT_BADGE = 25, RT_LOW = 20, RT_MIDDLE = 21, RT_HIGH = 22, RT_PERFECT = 23,
                  RT_KEEP = 24;

TEST(RefineRules, RecipeStatusAndTheMultiplierCheck) {
    CRefineRecipe mushroom(48, true);
    ASSERT_EQ(mushroom.materials.size(), 1u);
    EXPECT_EQ(mushroom.item, 1000203u);

    RefineHeld held = RefineHeldOf({{RT_BADGE, 6}});
    UpdateRecipeStatus(mushroom, held);
    EXPECT_TRUE(mushroom.ready);
    EXPECT_TRUE(HasMaterialsFor(mushroom, held, 1));
    EXPECT_FALSE(HasMaterialsFor(mushroom, RefineHeldOf({{RT_BADGE, 17}}), 3));
    EXPECT_TRUE(HasMaterialsFor(mushroom, RefineHeldOf({{RT_BADGE, 18}}), 3));

    // Short of one material: started, not ready; using up the last units keeps it started.
    CRefineRecipe card(39, false);  // wheat 15, card 10, dye 15, magic 1
    held = RefineHeldOf({{0, 15}, {9, 10}, {10, 3}, {15, 1}});
    UpdateRecipeStatus(card, held);
    EXPECT_TRUE(card.started);
    EXPECT_FALSE(card.ready);
    held[10].count = 15;
    UpdateRecipeStatus(card, held);
    ASSERT_TRUE(card.ready);
    Choice choice;
    choice.recipe = 39;
    ASSERT_TRUE(ApplyResult(RESULT_SUCCESS, choice, card, held));
    UpdateRecipeStatus(card, held);
    EXPECT_TRUE(card.started);
    EXPECT_FALSE(card.ready);
    EXPECT_EQ(held[0].count, 0);

    // Clothes carry a code per gender; props one code.
    EXPECT_EQ(CRefineRecipe(0, true).item, 23304u);
    EXPECT_EQ(CRefineRecipe(0, false).item, 23300u);
}

TEST(RefineRules, StoneSlotsStepThroughTheirCycles) {
    struct SlotCase {
        const char*                              name;
        std::array<uint8_t, 5>                   slots;
        int32_t                                  slot;
        Arrow                                    arrow;
        std::vector<std::pair<uint8_t, uint8_t>> held;
        bool                                     taken;
        uint8_t                                  level;
        const char*                              notice;
    };
    const SlotCase cases[] = {
        {"slot 3 skips middle to a second high",
         {0, 0, 0, 3, 0},
         2,
         ARROW_RIGHT,
         {{RT_HIGH, 2}},
         true,
         3,
         nullptr},
        {"slot 3 finds no second high",
         {0, 0, 0, 3, 0},
         2,
         ARROW_RIGHT,
         {{RT_HIGH, 1}},
         false,
         0,
         "您的中级炼金石不够，请到炼金手册购买"},
        {"empty slot 5 without high",
         {0, 0, 0, 0, 0},
         4,
         ARROW_LEFT,
         {{RT_LOW, 3}, {RT_MIDDLE, 3}},
         false,
         0,
         "您的高级炼金石不够，请到炼金手册购买"},
        {"slot 1 right from empty takes low",
         {0, 0, 0, 0, 0},
         0,
         ARROW_RIGHT,
         {{RT_LOW, 1}},
         true,
         1,
         nullptr},
        {"slot 1 left from empty takes high first",
         {0, 0, 0, 0, 0},
         0,
         ARROW_LEFT,
         {{RT_LOW, 1}, {RT_HIGH, 1}},
         true,
         3,
         nullptr},
        {"slot 1 with nothing held",
         {0, 0, 0, 0, 0},
         1,
         ARROW_RIGHT,
         {},
         false,
         0,
         "您的低级炼金石不够，请到炼金手册购买"},
        {"a held stone given back at the end of the cycle",
         {3, 0, 0, 0, 0},
         0,
         ARROW_RIGHT,
         {{RT_HIGH, 1}},
         true,
         0,
         nullptr},
        {"slot 5 from high back to empty",
         {0, 0, 0, 0, 3},
         4,
         ARROW_RIGHT,
         {{RT_HIGH, 5}},
         true,
         0,
         nullptr},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        Choice choice;
        choice.slots    = c.slots;
        RefineHeld held = MakeRefineHeld();
        for (const auto& [kind, count] : c.held) {
            held[kind].count = count;
        }
        const SlotStep step = StepSlot(choice, c.slot, c.arrow, held);
        EXPECT_EQ(step.taken, c.taken);
        EXPECT_EQ(step.level, c.level);
        EXPECT_STREQ(step.notice != nullptr ? step.notice : "",
                     c.notice != nullptr ? c.notice : "");
    }
}

TEST(RefineRules, ProtectionStepsOneModeAClick) {
    ProtectStep step = StepProtection(PROTECT_NONE, ARROW_LEFT, RefineHeldOf({{RT_PERFECT, 1}}));
    EXPECT_FALSE(step.taken);
    EXPECT_EQ(step.mode, PROTECT_NONE);
    EXPECT_STREQ(step.notice, "您没有保留石，请到炼金手册购买");

    step = StepProtection(PROTECT_NONE, ARROW_RIGHT, RefineHeldOf({{RT_PERFECT, 1}}));
    EXPECT_EQ(step.mode, PROTECT_PERFECT);
    EXPECT_STREQ(step.notice, "装备完璧石后，您的所有炼金石在炼金失败后都将被保留");
    step = StepProtection(PROTECT_PERFECT, ARROW_RIGHT, RefineHeldOf({{RT_KEEP, 1}}));
    EXPECT_EQ(step.mode, PROTECT_KEEP);
    step = StepProtection(PROTECT_KEEP, ARROW_RIGHT, RefineHeldOf({}));
    EXPECT_TRUE(step.taken);
    EXPECT_EQ(step.mode, PROTECT_NONE);
    EXPECT_EQ(step.notice, nullptr);
    EXPECT_STREQ(StepProtection(PROTECT_NONE, ARROW_RIGHT, RefineHeldOf({})).notice,
                 "您没有完璧石，请到炼金手册购买");
}

TEST(RefineRules, TheRatePathsKeepTheirRounding) {
    Choice choice;
    EXPECT_EQ(RateOnOpen(0.45f, false), 45);
    EXPECT_EQ(RateAfterStones(choice, 0.45f, false), 44);  // a stone placed and taken out

    choice.slots = {1, 0, 0, 0, 3};
    RecountStones(choice);
    EXPECT_EQ(choice.low, 1);
    EXPECT_EQ(choice.high, 1);
    EXPECT_EQ(RateAfterStones(choice, 0.1f, false), 21);
    EXPECT_EQ(RateAfterMultiplier(choice, 0.1f, false), 22);  // double ticked and unticked
    choice.k = 2;
    EXPECT_EQ(RateAfterMultiplier(choice, 0.1f, false), 30);

    EXPECT_EQ(RateOnOpen(0.45f, true), 50);
    EXPECT_TRUE(WearsRateBonus(17717));
    EXPECT_TRUE(WearsRateBonus(17376));
    EXPECT_FALSE(WearsRateBonus(17375));

    int32_t            rate  = 140;
    const ConfirmRates first = TakeConfirmRates(rate);
    EXPECT_EQ(first.shortRate, 99);
    EXPECT_EQ(first.longRate, 28);
    const ConfirmRates second = TakeConfirmRates(rate);
    EXPECT_EQ(second.shortRate, 99);
    EXPECT_EQ(second.longRate, 19);
    EXPECT_EQ(ConfirmText(30, first),
              "该道具您拥有5个的成功率为99%,\n该道具您拥有10个的成功率为28%,\n您确定合成吗？");
    EXPECT_EQ(ConfirmText(0, first),
              "该道具您拥有7天的成功率为99%,\n该道具您拥有30天的成功率为28%,\n您确定合成吗？");
}

TEST(RefineRules, ChecksBeforeTheRequestInOrder) {
    const CRefineRecipe mushroom(48, true);
    Choice              choice;
    choice.recipe     = 48;
    choice.middle     = 1;
    choice.k          = 1;
    choice.protection = PROTECT_PERFECT;
    EXPECT_EQ(CheckBeforeRequest(choice, mushroom, RefineHeldOf({{RT_BADGE, 12}})),
              "你的中级炼金石不够");
    EXPECT_EQ(CheckBeforeRequest(choice, mushroom, RefineHeldOf({{RT_BADGE, 12}, {RT_MIDDLE, 1}})),
              "你的完璧石不够");
    EXPECT_EQ(CheckBeforeRequest(choice, mushroom,
                                 RefineHeldOf({{RT_BADGE, 11}, {RT_MIDDLE, 1}, {RT_PERFECT, 1}})),
              SHORT_MATERIALS);
    EXPECT_EQ(CheckBeforeRequest(choice, mushroom,
                                 RefineHeldOf({{RT_BADGE, 12}, {RT_MIDDLE, 1}, {RT_PERFECT, 1}})),
              std::nullopt);
}

TEST(RefineRules, BookkeepingFollowsResultAndProtection) {
    const CRefineRecipe mushroom(48, true);
    Choice              choice;
    choice.recipe = 48;
    choice.low = 1, choice.high = 2;

    choice.protection = PROTECT_KEEP;
    choice.k          = 1;
    RefineHeld held   = RefineHeldOf({{RT_BADGE, 12}, {RT_LOW, 2}, {RT_HIGH, 2}, {RT_KEEP, 1}});
    EXPECT_TRUE(ApplyResult(RESULT_FAILURE, choice, mushroom, held));
    EXPECT_EQ(held[RT_BADGE].count, 12);
    EXPECT_EQ(held[RT_LOW].count, 1);
    EXPECT_EQ(held[RT_HIGH].count, 0);
    EXPECT_EQ(held[RT_KEEP].count, 0);

    choice.protection = PROTECT_PERFECT;
    choice.k          = 0;
    held              = RefineHeldOf({{RT_BADGE, 7}, {RT_LOW, 2}, {RT_HIGH, 2}, {RT_PERFECT, 2}});
    EXPECT_TRUE(ApplyResult(RESULT_SUCCESS, choice, mushroom, held));
    EXPECT_EQ(held[RT_BADGE].count, 1);
    EXPECT_EQ(held[RT_LOW].count, 1);
    EXPECT_EQ(held[RT_HIGH].count, 0);
    EXPECT_EQ(held[RT_PERFECT].count, 1);

    // A failure under the perfect stone keeps the alchemy stones and uses the materials.
    held = RefineHeldOf({{RT_BADGE, 6}, {RT_LOW, 1}, {RT_HIGH, 2}, {RT_PERFECT, 1}});
    EXPECT_TRUE(ApplyResult(RESULT_FAILURE, choice, mushroom, held));
    EXPECT_EQ(held[RT_LOW].count, 1);
    EXPECT_EQ(held[RT_BADGE].count, 0);
    EXPECT_EQ(held[RT_PERFECT].count, 0);

    // Counts the server disagrees with stop at zero instead of wrapping.
    held = RefineHeldOf({{RT_BADGE, 2}});
    EXPECT_TRUE(ApplyResult(RESULT_SUCCESS, choice, mushroom, held));
    EXPECT_EQ(held[RT_BADGE].count, 0);
    EXPECT_EQ(held[RT_LOW].count, 0);
    EXPECT_EQ(held[RT_PERFECT].count, 0);

    held = RefineHeldOf({{RT_BADGE, 6}, {RT_LOW, 1}});
    EXPECT_FALSE(ApplyResult(RESULT_NO_STONES, choice, mushroom, held));
    EXPECT_EQ(held[RT_BADGE].count, 6);
    EXPECT_EQ(held[RT_LOW].count, 1);
}

TEST(RefineRules, TablesAndTexts) {
    EXPECT_EQ(ProgressPosition(49), 99);
    EXPECT_EQ(ProgressPosition(0), 0);
    EXPECT_EQ(ProgressPosition(255), 100);
    EXPECT_EQ(StoneOfShopItem(101199), STONE_KEEP);
    EXPECT_EQ(StoneOfShopItem(101187), -1);
    EXPECT_EQ(StoneDescriptionShown(STONE_LOW), "合成时放入低级炼金石可提高基础合成率20%");
    EXPECT_EQ(MaterialGrade(26), 2);
    EXPECT_EQ(MaterialGrade(22), GRADE_NONE);
    EXPECT_EQ(MultiplierNotice(2), "您将使用3倍素材来提高合成成功率");
    EXPECT_STREQ(BuyResultText(-18), "您所购买的炼金石数量已达到上限,不能继续购买");
    EXPECT_EQ(BuyResultText(-99), nullptr);
    for (int32_t index = 0; index < RECIPE_COUNT; ++index) {
        const RecipeRow& row = RecipeRowOf(index);
        EXPECT_FALSE(row.needs.empty()) << index;
        EXPECT_LE(row.needs.size(), 4u) << index;
        EXPECT_EQ(row.male > 100000, row.male == row.female) << index;
    }
}

TEST(RefineRules, RepliesAreReadWholeOrNotAtAll) {
    // Progress, the count, then kind and count pairs.
    CMsg info = MsgWriter(MSG_REFINE_INFO).u8s({7, 3, 25, 6, 255, 9, 40, 1}).Get();
    const std::optional<InfoReply> reply = ReadInfoReply(info);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->progress, 7);
    const RefineHeld held = HeldFromInfo(*reply);
    ASSERT_EQ(held.size(), 27u);
    EXPECT_EQ(held[25].count, 6);
    int32_t total = 0;
    for (const CRefineMaterial& record : held) {
        total += record.count;
    }
    EXPECT_EQ(total, 6);  // kind 255 and kind 40 name no record

    CMsg shortInfo = MsgWriter(MSG_REFINE_INFO).u8s({7, 3, 25, 6, 255}).Get();
    EXPECT_FALSE(ReadInfoReply(shortInfo));
    CMsg empty = MsgWriter(MSG_REFINE_INFO).u8s({0, 0}).Get();
    ASSERT_TRUE(ReadInfoReply(empty));

    // The result, the recipe, the long-term mark, the progress.
    CMsg                             ack = MsgWriter(MSG_REFINE_ACK).i32(5).u8s({48, 1, 255}).Get();
    const std::optional<RefineReply> result = ReadRefineReply(ack);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, 5);
    EXPECT_EQ(result->recipe, 48);
    EXPECT_EQ(result->longTerm, 1);
    EXPECT_EQ(result->progress, 255);
    CMsg shortAck = MsgWriter(MSG_REFINE_ACK).i32(0).u8s({48, 1}).Get();
    EXPECT_FALSE(ReadRefineReply(shortAck));

    // The result, a field the reader skips, the item.
    CMsg bought = MsgWriter(MSG_SHOP_BOUGHT).i32(0).u32(0x09090909).u32(101247).Get();
    const std::optional<BuyReply> buy = ReadBuyReply(bought);
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->item, 101247u);
    CMsg                          refused = IntsMsg(MSG_SHOP_BOUGHT, {-18});
    const std::optional<BuyReply> refusal = ReadBuyReply(refused);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->result, -18);
    CMsg shortBuy = CutShort(bought, 3);
    EXPECT_FALSE(ReadBuyReply(shortBuy));
}

}  // namespace
}  // namespace refine
