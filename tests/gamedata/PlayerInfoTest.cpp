/*
 * Checks how a CPlayerInfo record starts out, derives its levels from points, owns its pets and
 * baby, and places worn items and texts. Each test fills a fresh record, calls the method that
 * derives something from those fields, and compares the result with tables or fixed codes. The pet
 * tests follow ownership through copying, assigning, moving and replacing, where the carried pet
 * has to stay a pet of the same record. No state passes between tests.
 */
#include "gamedata/player/PlayerInfo.h"

#include <gtest/gtest.h>

#include <memory>

#include "GbkBytes.h"

namespace {

// "None" has several forms here: ITEM_CODE_EMPTY for item codes, -1 for ids and 255 for single
// bytes. A default of plain zero would fail these checks. For the longer arrays one index is
// sampled.
TEST(PlayerInfo, ResetRecordIsEmpty) {
    const CPlayerInfo record;
    EXPECT_EQ(record.level, 0);
    EXPECT_EQ(TextOf(record.nickname), "");
    for (const int32_t code : record.worn) {
        EXPECT_EQ(code, ITEM_CODE_EMPTY);
    }
    for (const int32_t code : record.baseParts) {
        EXPECT_EQ(code, ITEM_CODE_EMPTY);
    }
    EXPECT_EQ(record.babyId, -1);
    EXPECT_EQ(record.titleByte, 255);
    EXPECT_EQ(record.motionChoice, 255);
    EXPECT_FALSE(record.IsFlagClear());
    EXPECT_EQ(record.CountPets(), 0u);
    EXPECT_EQ(record.GetCarriedPet(), nullptr);
    EXPECT_EQ(record.GetBaby(), nullptr);
    EXPECT_EQ(record.familyRole, -1);
    EXPECT_EQ(record.inputDevice, INPUT_DEVICE_KEYBOARD);
    EXPECT_EQ(record.isRemote, 1);
    EXPECT_EQ(record.extraValues[5], -1);
    EXPECT_EQ(record.useSlots[3].position, -1);
    EXPECT_EQ(record.useSlots[3].code, ITEM_CODE_EMPTY);
    EXPECT_EQ(record.locationByte, 255);
    EXPECT_EQ(record.equippedByKind[73], ITEM_CODE_EMPTY);
    EXPECT_EQ(record.sceneItem100978, ITEM_CODE_EMPTY);
    EXPECT_EQ(record.badgeIds[5], -1);
}

// A nonzero gender draws its six default codes from 900001 to 900006, gender 0 from 900007 to
// 900012. Defaults go only into empty base parts, and worn slots then take the base part unless
// something is already worn.
TEST(PlayerInfo, DefaultPartsByGenderKeepWhatIsWorn) {
    for (const uint8_t gender : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(gender);
        CPlayerInfo record;
        record.gender                = gender;
        record.worn[WORN_COAT]       = 12345;
        record.baseParts[WORN_SHOES] = 900012;  // the other gender's shoes stay
        record.FillDefaultParts();
        const int32_t first = gender != 0 ? 900001 : 900007;
        for (int s = 0; s < 6; ++s) {
            const int32_t expectedBase = s == WORN_SHOES ? 900012 : first + s;
            EXPECT_EQ(record.baseParts[s], expectedBase) << s;
            EXPECT_EQ(record.worn[s], s == WORN_COAT ? 12345 : expectedBase) << s;
        }
        // Defaults cover the first six slots only, so neither the expression slot nor base part 6
        // may be filled.
        EXPECT_EQ(record.worn[WORN_EXPRESSION], ITEM_CODE_EMPTY);
        EXPECT_EQ(record.baseParts[6], ITEM_CODE_EMPTY);
    }
}

TEST(PlayerInfo, LevelThresholds) {
    struct Case {
        int32_t experience;
        int16_t level;
    };
    // Rows sit on both sides of a threshold: 199 is still level 1 and 200 is level 2. Level 198 is
    // the top, so INT32_MAX does not go past it. Exactly -1 marks a hidden level, while another
    // negative such as -5 gives level 1.
    const Case cases[] = {
        {-1, -1},    {0, 1},          {199, 1},        {200, 2},         {11000, 11},
        {19799, 11}, {59650599, 197}, {59650600, 198}, {INT32_MAX, 198}, {-5, 1},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(c.experience);
        CPlayerInfo record;
        record.experience = c.experience;
        record.UpdateLevel();
        EXPECT_EQ(record.level, c.level);
        EXPECT_EQ(record.IsLevelHidden(), c.level == -1);
    }
    // The bits a 16-bit "none" on the wire carries.
    CPlayerInfo hidden;
    hidden.level = static_cast<int16_t>(0xFFFF);
    EXPECT_TRUE(hidden.IsLevelHidden());
    // ExperienceOfLevel returns the lowest experience of a level, so it must agree with the table
    // above: 200 for level 2.
    EXPECT_EQ(ExperienceOfLevel(2), 200);
    EXPECT_EQ(ExperienceOfLevel(198), 59650600);
}

TEST(PlayerInfo, SecondAndThirdLevels) {
    struct Case {
        int32_t points;
        int16_t level80;
        int16_t level100;
    };
    // The same points feed both ladders to show that their thresholds are separate: 300 leaves
    // level80 at 4 but raises level100 to 2. Level80 stops at 80 from 729723 on, while level100
    // goes on to 100 at 990100.
    const Case cases[] = {
        {0, 1, 1},        {14, 1, 1},       {15, 2, 1},       {299, 4, 1},
        {300, 4, 2},      {38570, 43, 20},  {38571, 44, 20},  {46107, 48, 21},
        {729722, 79, 85}, {729723, 80, 85}, {990099, 80, 99}, {990100, 80, 100},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(c.points);
        CPlayerInfo record;
        record.level80Points  = c.points;
        record.level100Points = c.points;
        record.UpdateLevel80();
        record.UpdateLevel100();
        EXPECT_EQ(record.level80, c.level80);
        EXPECT_EQ(record.level100, c.level100);
    }
}

// The state byte carries the "current" flag that assignment reads to choose the carried pet. The
// caller gets sole ownership and hands it on to SetPet.
std::unique_ptr<CAvatarInfo> MakePet(int32_t id, uint8_t isCurrent) {
    auto pet       = std::make_unique<CAvatarInfo>();
    pet->petId     = id;
    pet->state     = isCurrent;
    SetText(pet->name, "pet");
    return pet;
}

TEST(PlayerInfo, CopyOfThreePetsSecondCurrent) {
    auto source = std::make_unique<CPlayerInfo>();
    SetText(source->nickname, "owner");
    source->SetPet(0, MakePet(10, 0));
    source->SetPet(1, MakePet(11, 1));
    source->SetPet(2, MakePet(12, 0));
    source->SetCarriedPet(1);
    auto baby    = std::make_unique<CAvatarLook>();
    baby->babyId = 77;
    source->SetBaby(std::move(baby));
    source->babyId = 77;

    auto copy = std::make_unique<CPlayerInfo>(*source);
    ASSERT_EQ(copy->CountPets(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(copy->GetPet(i), nullptr);
        // Different addresses with equal ids show a deep copy; each record must own its pets
        // alone.
        EXPECT_NE(copy->GetPet(i), source->GetPet(i));
        EXPECT_EQ(copy->GetPet(i)->petId, source->GetPet(i)->petId);
    }
    // The carried pet must point into the copy. A pointer taken over from the source would dangle
    // once the source is destroyed.
    EXPECT_EQ(copy->GetCarriedPet(), copy->GetPet(1));
    ASSERT_NE(copy->GetBaby(), nullptr);
    EXPECT_NE(copy->GetBaby(), source->GetBaby());
    EXPECT_EQ(copy->GetBaby()->babyId, 77);

    // Assignment marks the last pet flagged current, and releases what the target held.
    CPlayerInfo assigned;
    // Slot 5 is filled because the source has nothing there, so assignment must empty it and not
    // merely overwrite slots 0 to 2.
    assigned.SetPet(5, MakePet(99, 1));
    assigned = *source;
    EXPECT_EQ(assigned.GetPet(5), nullptr);
    EXPECT_EQ(assigned.GetCarriedPet(), assigned.GetPet(1));

    copy.reset();  // the source's pets live on
    EXPECT_EQ(source->GetPet(2)->petId, 12);
    EXPECT_EQ(source->GetCarriedPet(), source->GetPet(1));
    EXPECT_EQ(TextOf(source->GetPet(0)->name), "pet");

    // After the move the pets belong to the new record, so the old one must drop its carried mark
    // or it would point at a pet it no longer owns.
    CPlayerInfo moved(std::move(*source));
    EXPECT_EQ(moved.GetCarriedPet(), moved.GetPet(1));
    EXPECT_EQ(source->GetCarriedPet(), nullptr);
}

TEST(PlayerInfo, ReplacingTheCurrentPetClearsTheMark) {
    CPlayerInfo record;
    record.SetPet(0, MakePet(1, 1));
    record.SetPet(1, MakePet(2, 0));
    record.SetCarriedPet(0);
    // Releases from index 1 upward, so the carried pet at 0 and its mark survive.
    record.ReleasePetsFrom(1);
    EXPECT_EQ(record.GetCarriedPet(), record.GetPet(0));
    // Replacing pet 0 destroys the object the mark pointed at. The mark is cleared and does not
    // pass to the new pet.
    record.SetPet(0, MakePet(3, 0));
    EXPECT_EQ(record.GetCarriedPet(), nullptr);
    // An index with no pet yields no carried pet.
    record.SetCarriedPet(40);
    EXPECT_EQ(record.GetCarriedPet(), nullptr);
}

TEST(PlayerInfo, SlotRule) {
    struct Case {
        int32_t kind;
        int     slot;
    };
    // The slot is the kind's remainder by 100, with some remainders redirected: 50 to 2, 51 to 1,
    // 57 to 7, 58 to 11, 59 to 12 and 66 to 19. So 166 becomes 66 and then 19, while 52 stays 52.
    // Negative kinds give -1, meaning no slot.
    const Case cases[] = {
        {0, 0},   {102, 2}, {50, 2},  {150, 2}, {51, 1},   {151, 1}, {57, 7},
        {157, 7}, {58, 11}, {59, 12}, {66, 19}, {166, 19}, {52, 52}, {55, 55},
        {25, 25}, {67, 67}, {99, 99}, {201, 1}, {200, 0},  {-1, -1}, {-101, -1},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(WornSlotOfKind(c.kind), c.slot);
    }
}

TEST(PlayerInfo, WornCodesSetFlagsAndWingsPutTheHandPropDown) {
    CPlayerInfo record;
    // The base part is what the hand slot falls back to when the prop is put down.
    record.baseParts[WORN_HAND_PROP] = 900005;
    record.specialFlags[6]           = 1;
    record.ClearWorn();
    EXPECT_EQ(record.specialFlags[6], 1);  // no worn code sets it; a new list leaves it

    EXPECT_TRUE(record.WearItem(16569, 4));
    EXPECT_EQ(record.specialFlags[7], 1);
    EXPECT_EQ(record.worn[WORN_HAND_PROP], 16569);

    // Wearing the wings clears the prop's flag 7 along with the prop, and the slot returns to
    // 900005, not to empty.
    EXPECT_TRUE(record.WearItem(17379, 8));
    EXPECT_EQ(record.specialFlags[9], 1);
    EXPECT_EQ(record.specialFlags[7], 0);
    EXPECT_EQ(record.worn[WORN_HAND_PROP], 900005);
    EXPECT_EQ(record.worn[WORN_WINGS], 17379);

    // A code in two ranges of one group and a code in group 0.
    EXPECT_TRUE(record.WearItem(28940, 12));
    EXPECT_EQ(record.specialFlags[12], 1);
    EXPECT_TRUE(record.WearItem(8448, 2));
    EXPECT_EQ(record.specialFlags[0], 1);

    // Kinds read by their remainder keep codes past the named slots; a kind without a slot
    // leaves every slot alone.
    EXPECT_TRUE(record.WearItem(555, 152));
    EXPECT_EQ(record.worn[52], 555);
    EXPECT_FALSE(record.WearItem(556, -1));
    for (const int32_t code : record.worn) {
        EXPECT_NE(code, 556);
    }
}

TEST(PlayerInfo, TextsAreCutOnWholeCharacters) {
    CPlayerInfo record;
    // 15 ASCII bytes, then a two-byte character that would leave no room for the zero.
    const std::string nick = std::string(15, 'a') + IconvGbk("中");
    SetText(record.nickname, nick);
    EXPECT_EQ(TextOf(record.nickname), std::string(15, 'a'));
    // 14 bytes plus a two-byte character and the zero make 17, which just fits. One letter more
    // and the whole character goes, since half of it would be an invalid text.
    const std::string fits = std::string(14, 'a') + IconvGbk("中");
    SetText(record.nickname, fits);
    EXPECT_EQ(TextOf(record.nickname), fits);
    // The explicit length 5 keeps the inner zero in the string, so this shows that the stored text
    // ends at the first zero.
    SetText(record.familyName, std::string("ab\0cd", 5));
    EXPECT_EQ(TextOf(record.familyName), "ab");
}

}  // namespace
