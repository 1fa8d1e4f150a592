// The garden data: the visit log's flower names, the friend list's flags and cut names, the
// bounds of both lists, and the plant record after a removal; and the garden's number tables:
// the plant meshes by pot grade, stage and kind, and the kinds and stages they lack.

#include <gtest/gtest.h>

#include <string>

#include "gamedata/house/GardenTables.h"
#include "gamedata/house/GrowSysData.h"
#include "platform/Gbk.h"

namespace {

TEST(GrowSysData, TheLogNamesOnlyTheFourFlowers) {
    CGrowSysData garden;
    EXPECT_EQ(g_pGrowSysData, &garden);
    garden.AddLogEntry("first", 19, 1, Gbk("小明"));
    garden.AddLogEntry("second", 5, 0, "Ann");
    garden.AddLogEntry("third", 22, 0, "Bo");

    const struct {
        size_t      index;
        std::string flower;  // UTF-8
        uint8_t     stolen;
    } cases[] = {{0, "一品梅", 1}, {1, "", 0}, {2, "七色花", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        std::string first, flower, visitor;
        uint8_t     stolen = 9;
        ASSERT_TRUE(garden.GetLogEntry(c.index, &first, &flower, &stolen, &visitor));
        EXPECT_EQ(GbkToUtf8(flower), c.flower);
        EXPECT_EQ(stolen, c.stolen);
    }
}

TEST(GrowSysData, ReadingAtTheCountFailsAndLeavesTheOutputs) {
    CGrowSysData garden;
    garden.AddLogEntry("first", 19, 1, "Ann");
    garden.AddFriend("Bo", 40, 1, 1);

    std::string first = "keep", flower = "keep", visitor = "keep";
    uint8_t     stolen = 7;
    EXPECT_FALSE(garden.GetLogEntry(1, &first, &flower, &stolen, &visitor));
    EXPECT_EQ(first + flower + visitor, "keepkeepkeep");
    EXPECT_EQ(stolen, 7);

    std::string name   = "keep";
    int32_t     growth = -5;
    uint8_t     water = 7, gain = 7;
    EXPECT_FALSE(garden.GetFriend(1, &name, &growth, &water, &gain));
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(growth, -5);
    EXPECT_EQ(water, 7);
    EXPECT_EQ(gain, 7);
}

TEST(GrowSysData, FriendFlagsAreOneOnlyForOneAndLongNamesAreCutOnAWholeCharacter) {
    CGrowSysData garden;
    const struct {
        std::string name;  // GBK in, GBK out
        uint8_t     water, gain;
        std::string kept;
        uint8_t     keptWater, keptGain;
    } cases[] = {
        {"Ann", 1, 2, "Ann", 1, 0},
        {"Bo", 2, 1, "Bo", 0, 1},
        {"Cy", 255, 0, "Cy", 0, 0},
        // Fifteen bytes fit; the sixteenth would split the eighth character.
        {Gbk("一二三四五六七八"), 1, 1, Gbk("一二三四五六七"), 1, 1},
        {"a" + Gbk("一二三四五六七八"), 1, 1, "a" + Gbk("一二三四五六七"), 1, 1},
        {std::string(20, 'x'), 0, 0, std::string(15, 'x'), 0, 0},
    };
    for (const auto& c : cases) {
        garden.AddFriend(c.name, 12, c.water, c.gain);
    }
    ASSERT_EQ(garden.GetFriendCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::string name;
        int32_t     growth = 0;
        uint8_t     water = 9, gain = 9;
        ASSERT_TRUE(garden.GetFriend(i, &name, &growth, &water, &gain));
        EXPECT_EQ(name, cases[i].kept);
        EXPECT_EQ(growth, 12);
        EXPECT_EQ(water, cases[i].keptWater);
        EXPECT_EQ(gain, cases[i].keptGain);
    }
}

TEST(GrowSysData, APlantStartsEmptyAndARemovalLeavesAllClearUnknown) {
    CGrowSysData     garden;
    GrowPlantRecord& plant = garden.GetPlant();
    EXPECT_EQ(plant.kind, 0);
    EXPECT_EQ(plant.careMarks[2], 255);
    EXPECT_EQ(plant.stage, 0);

    plant.kind   = 19;
    plant.growth = 70;
    plant.stage  = 2;
    plant.SetCareMarks({0, 0, 0, 0});
    EXPECT_EQ(plant.allClear, 1);
    plant.SetCareMarks({0, 1, 0, 0});
    EXPECT_EQ(plant.allClear, 0);

    plant.Remove();
    EXPECT_EQ(plant.allClear, 255) << "neither clear nor troubled";
    EXPECT_EQ(plant.kind, 0);
    EXPECT_EQ(plant.growth, 0);
    EXPECT_EQ(plant.stage, 0);
    EXPECT_EQ(plant.careMarks[1], 255);
}

TEST(GardenTables, PlantMeshesByGradeStageAndKind) {
    const struct {
        int32_t     grade, stage, kind;
        std::string mesh;
    } cases[] = {
        {0, 1, 3, "101004_hua01.msh"},
        {2, 1, 10, "101105_hua07.msh"},  // the mystery seed's sprout
        {0, 2, 19, "101228_hua01.msh"},  // a growing flower has its own mesh in a plain pot
        {1, 2, 19, "101229_hua02.msh"},  // and the mature one in a better pot
        {1, 3, 19, "101229_hua02.msh"},
        {0, 3, 9, "101010_hua07.msh"},   // the beginner's peach is the peach tree
        {7, 3, 18, "101213_hua08.msh"},  // any other grade is the best pot's
        {0, 2, 13, "101228_hua01.msh"},
        {0, 0, 3, ""},
        {0, 4, 3, ""},
        {0, 2, 0, ""},
        {0, 2, 23, ""},
        {0, 1, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.grade) + "/" + std::to_string(c.stage) + "/" +
                     std::to_string(c.kind));
        EXPECT_EQ(PotPlantMesh(c.grade, c.stage, c.kind), c.mesh);
    }
    EXPECT_STREQ(SeedPreviewMesh(2, 12), "101213_hua08.msh");
    EXPECT_STREQ(SeedPreviewMesh(0, 17), "");
}

TEST(GardenTables, NameKindsAndTheirGrowth) {
    EXPECT_EQ(PlantNameKind(16), 16);
    EXPECT_EQ(PlantNameKind(19), 15);
    EXPECT_EQ(PlantNameKind(0), 0);
    EXPECT_EQ(PlantNameKind(23), 0);
    EXPECT_EQ(GrowthNeeded(PlantNameKind(19)), 100);
    EXPECT_EQ(GrowthNeeded(9), 0);
    EXPECT_EQ(GrowthNeeded(19), 0);
    EXPECT_EQ(PotGradeRate(1, 80), 75);
    EXPECT_EQ(PotGradeRate(255, 80), 80);
}

}  // namespace
