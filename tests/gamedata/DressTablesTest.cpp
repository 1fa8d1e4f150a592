#include "gamedata/item/DressTables.h"

#include <gtest/gtest.h>

namespace {

TEST(DressTables, AvatarItems) {
    struct Case {
        int32_t     code;
        const char* name;
        const char* picture;
        int32_t     kind;
        bool        five;
    };
    const Case cases[] = {
        {1421, "star_woman_ring14.x", "star_woman_ring14_.an", 163, false},
        {1421, "noext_woman_ring", ".an", 163, false},
        {26290, "anim_woman_waist.x", "anim_woman_waist_.an", 161, false},
        {26291, "still_woman_waist.x", "still_woman_waist.x", 161, false},
        {2201, "jacket_man_coat22.x", "jacket_man_coat22_.x", 2, false},
        {2202, "glow_man_coat_huan.x", "glow_man_coat_huan_.x", 2, true},
        {2401, "tone_man_face_huan.x", "tone_man_face_huan.x", 6, true},
        {2402, "plain_man_face.x", "plain_man_face.x", 0, false},
        {2403, "tone_woman_face_huan.x", "tone_woman_face_huan.x", 106, true},
        {2404, "plain_woman_face.x", "plain_woman_face.x", 100, false},
        {17380, "wing_woman_chibang01.x", "wing_woman_chibang01.x", 8, false},
        {17382, "wing_woman_chibang01.x", "wing_woman_chibang01.x", 108, false},
        {17379, "cape_man_coat.x", "cape_man_coat_.x", 2, false},  // a men's row comes first
        {2501, "a_man_uparm.x", "a_man_uparm.x", 65, false},
        {2502, "a_man_arm.x", "a_man_arm.x", 64, false},
        {2503, "a_woman_Bangle.x", "a_woman_Bangle.x", 166, false},
        {2504, "a_man_bangle.x", "a_man_bangle.x", -1, false},  // the suffix keeps its case
        {2505, "prop_man_daoju.x", "prop_man_daoju_.x", 4, false},
        {2506, "a.b_woman_one.x", "a_.b_woman_one.x", 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDressInfo info = MakeDressInfo(c.code, c.name);
        EXPECT_EQ(info.meshName, c.name);
        EXPECT_EQ(info.pictureName, c.picture);
        EXPECT_EQ(info.partKind, c.kind);
        EXPECT_EQ(info.fiveTextures, c.five);
    }
    const CDressInfo five = MakeDressInfo(2202, "glow_man_coat_huan.x");
    EXPECT_EQ(five.textures[0], "glow_man_coat_huan0.dds");
    EXPECT_EQ(five.textures[4], "glow_man_coat_huan4.dds");
}

TEST(DressTables, LinesAndLookups) {
    ClearDressTables();
    LoadDressTableText(
        "1421 first_woman_ring.x\n"
        "1421 later_woman_ring.x extra words\n"
        "1500\n"
        "name 1600 x_man_hair.x\n"
        "99999999999 big_man_hair.x\n"
        "  -7\tneg_man_hair.x\n");
    EXPECT_EQ(GetDressTable().size(), 2u);
    EXPECT_EQ(FindDressInfo(1421).meshName, "later_woman_ring.x");
    EXPECT_EQ(FindDressInfo(-7).partKind, 1);
    // A code the table lacks reads as the default record and is not added.
    const CDressInfo& missing = FindDressInfo(17380);
    EXPECT_EQ(missing.partKind, -1);
    EXPECT_TRUE(missing.meshName.empty());
    EXPECT_EQ(GetDressTable().size(), 2u);
    ClearDressTables();
}

TEST(DressTables, PetBabyAndAngelItems) {
    const CPetDressInfo pet = MakePetDressInfo("p_xiaogou_coat_1.x");
    EXPECT_EQ(pet.baseMesh, "");
    EXPECT_EQ(pet.levelMeshes[0], "p_xiaogou_coat_1.x");
    EXPECT_EQ(pet.levelMeshes[1], "p_xiaogou_coat_2.x");
    EXPECT_EQ(pet.levelMeshes[2], "p_xiaogou_coat_3.x");
    EXPECT_EQ(pet.pictureName, "p_xiaogou_coat_1_.x");
    EXPECT_EQ(pet.levelPictures[2], "p_xiaogou_coat_3_.x");
    EXPECT_EQ(pet.partKind, 1);
    EXPECT_EQ(pet.animalKind, 2);

    struct Case {
        const char* name;
        int32_t     part;
        int32_t     animal;
        const char* picture;
    };
    const Case cases[] = {
        {"p_xiaomao_headear.x", 0, 1, "p_xiaomao_headear_.x"},
        {"p_all_coat.x", 1, 100, "p_all_coat.x"},  // "all" keeps the coat's picture name
        {"p_wyouxihou_face.x", 9, 10, "p_wyouxihou_face.x"},
        {"p_3_zazareradu_chibang.x", 3, 32, "p_3_zazareradu_chibang.x"},
        {"plain.x", -1, -1, "plain.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CPetDressInfo info = MakePetDressInfo(c.name);
        EXPECT_EQ(info.partKind, c.part);
        EXPECT_EQ(info.animalKind, c.animal);
        EXPECT_EQ(info.pictureName, c.picture);
        EXPECT_EQ(info.baseMesh, c.name);
    }
    const CBabyDressInfo baby = MakeBabyDressInfo("b_shoes_1.x");
    EXPECT_EQ(baby.partKind, 5);
    EXPECT_EQ(baby.levelPictures[1], "b_shoes_2_.x");
    // A name that starts with its dot keeps its level names as they are.
    EXPECT_EQ(MakeBabyDressInfo("._1.x").levelMeshes[2], "._1.x");
    // Level 1 is the name itself, even when its first dot is not the one after "_1".
    const CBabyDressInfo dotted = MakeBabyDressInfo("b.v_1.x");
    EXPECT_EQ(dotted.levelMeshes[0], "b.v_1.x");
    EXPECT_EQ(dotted.levelMeshes[1], "2.v_1.x");

    BabyDressTable angels;
    ParseBabyDressTable("810001 angel_one_1.x\n", angels);
    EXPECT_EQ(angels.at(810001).levelMeshes[1], "angel_one_2.x");
}

TEST(DressTables, PetHeadEar) {
    PetHeadEarTable table;
    ParsePetHeadEarTable(
        "1 700002 3 0.1 0.2 0.3 90 0 180 1.5 2.5 3.5\n"
        "2 700003 3 0.1 0.2\n",
        table);
    ASSERT_EQ(table.size(), 1u);
    const CPetHeadEarInfo& info = table.at(1);
    EXPECT_EQ(info.petDressCode, 700002);
    EXPECT_EQ(info.third, 3);
    EXPECT_FLOAT_EQ(info.offset[0], 0.3f);
    EXPECT_FLOAT_EQ(info.offset[1], 0.1f);
    EXPECT_FLOAT_EQ(info.offset[2], 0.2f);
    EXPECT_FLOAT_EQ(info.rotation[0], 1.5707964f);
    EXPECT_FLOAT_EQ(info.rotation[1], -3.1415927f);
    EXPECT_FLOAT_EQ(info.rotation[2], 0.0f);
    EXPECT_FLOAT_EQ(info.scale[0], 1.5f);
    EXPECT_FLOAT_EQ(info.scale[1], 3.5f);
    EXPECT_FLOAT_EQ(info.scale[2], 2.5f);
}

TEST(DressTables, StarItems) {
    StarDressTable stars;
    StarCodeSet    male, female;
    ParseStarDressTable(
        "950001 s_manstar_hair01.x\n"
        "950002 s_womanstar_coat01.x\n"
        "950003 s_man_face.x\n"
        "950004 s_manstar_cape.x\n",
        stars, male, female);
    EXPECT_EQ(stars.at(950001).partKind, 1);
    EXPECT_EQ(stars.at(950002).partKind, 2);
    EXPECT_EQ(stars.at(950002).pictureName, "s_womanstar_coat01_.x");
    EXPECT_EQ(stars.at(950004).partKind, -1);
    EXPECT_EQ(male, (StarCodeSet{{950001, 0}, {950003, 4}}));
    EXPECT_EQ(female, (StarCodeSet{{950002, 1}}));
}

}  // namespace
