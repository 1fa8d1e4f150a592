#include "gamedata/house/PlantTables.h"

#include <gtest/gtest.h>

#include <climits>

#include "GbkBytes.h"
#include "platform/Gbk.h"

namespace {

TEST(PlantTables, RowCounts) {
    EXPECT_EQ(HousePlantNames().size(), 15u);
    EXPECT_EQ(PlantDialogPlantNames().size(), 18u);
    EXPECT_EQ(RoomPlantNames().size(), 14u);
    EXPECT_EQ(HousePlantProducts().size(), 15u);
    EXPECT_EQ(HousePlantDescriptions().size(), 14u);
    EXPECT_EQ(GrowthStageNames().size(), 3u);
    EXPECT_EQ(SeedKindNames().size(), 17u);
    EXPECT_EQ(SeedProducts().size(), 17u);
    EXPECT_EQ(HarvestRewards().size(), 20u);
}

TEST(PlantTables, PlantTypeToRow) {
    struct Case {
        int type;
        int row;  // -1: none
    };
    const Case cases[] = {{1, 0},   {12, 11}, {13, -1}, {16, -1}, {17, 12}, {18, 13},
                          {19, 14}, {22, 17}, {23, 18}, {0, -1},  {-5, -1}, {INT_MIN, -1}};
    for (const Case& c : cases) {
        const auto row = PlantRowOfType(c.type);
        EXPECT_EQ(row ? static_cast<int>(*row) : -1, c.row) << c.type;
    }
}

TEST(PlantTables, NamesByPlantTypeInEachTable) {
    struct Case {
        int         type;
        const char* house;   // 15 rows
        const char* dialog;  // 18 rows
        const char* room;    // 14 rows
    };
    const Case cases[] = {
        {1, "红玫瑰", "红玫瑰", "红玫瑰"},
        {11, "香蕉树", "香蕉树", "香蕉树"},
        {12, "樱桃树", "樱桃树", "樱桃树"},
        {17, "许愿树", "许愿树", "许愿树"},
        {18, "星缘树", "星缘树", "星缘树"},
        {19, "树树树树", "一品梅", ""},
        {20, "", "三色堇", ""},
        {22, "", "七色花", ""},
        {23, "", "", ""},
        {13, "", "", ""},
        {16, "", "", ""},
        {0, "", "", ""},
        {-1, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(HousePlantName(c.type), Gbk(c.house));
        EXPECT_EQ(PlantDialogPlantName(c.type), Gbk(c.dialog));
        EXPECT_EQ(RoomPlantName(c.type), Gbk(c.room));
    }
    // The three tables agree on their common rows.
    for (size_t row = 0; row < RoomPlantNames().size(); ++row) {
        EXPECT_EQ(HousePlantNames()[row], RoomPlantNames()[row]);
        EXPECT_EQ(PlantDialogPlantNames()[row], RoomPlantNames()[row]);
    }
    EXPECT_EQ(PlantDialogPlantName(22), "\xC6\xDF\xC9\xAB\xBB\xA8");  // 七色花
}

TEST(PlantTables, ProductsAndDescriptions) {
    EXPECT_EQ(HousePlantProduct(1), Gbk("玫瑰花束(手持道具)"));
    EXPECT_EQ(HousePlantProduct(8), Gbk("蜜桃汁(增加魅力值)或桃子标识"));
    EXPECT_EQ(HousePlantProduct(19), Gbk("种子种子种子"));
    EXPECT_EQ(HousePlantProduct(20), "");

    EXPECT_EQ(HousePlantDescription(1), Gbk("人见人爱的红玫瑰，养育成熟后可获得亮红玫瑰花束一个"));
    // Rows 7 and 8 (types 8 and 9) carry the same text, with a line break inside.
    const std::string peach =
        "馋涎欲滴的桃子树，养育成熟后可获得蜜桃汁一个；\n"
        "而由神秘果树变化的桃子树更可获得可爱的桃子徽章标识";
    EXPECT_EQ(HousePlantDescriptions()[7], IconvGbk(peach));
    EXPECT_EQ(HousePlantDescriptions()[8], HousePlantDescriptions()[7]);
    EXPECT_EQ(HousePlantDescription(18),
              Gbk("联系万千繁星的神树，是众多星座精\n灵在凡间的栖息地。种子种子种子"));
    EXPECT_EQ(HousePlantDescription(19), "");  // the description table has no row for type 19
}

TEST(PlantTables, GrowthStagesAndSeeds) {
    struct Case {
        int         number;
        const char* stage;  // by stage number
        const char* seed;   // by seed choice
        const char* product;
    };
    const Case cases[] = {
        {-1, "", "", ""},
        {0, "", "红玫瑰", "红玫瑰花束"},
        {1, "萌芽期", "蓝色妖姬", "蓝玫瑰花束"},
        {3, "成熟期", "橘子树", "橘子汁"},
        {4, "", "喇叭花树", "大喇叭"},
        {10, "", "神秘果树", "水果标识"},
        {16, "", "七色花", "七色花果实"},
        {17, "", "", ""},
        {INT_MAX, "", "", ""},
        {INT_MIN, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(GrowthStageName(c.number), Gbk(c.stage));
        EXPECT_EQ(SeedKindName(c.number), Gbk(c.seed));
        EXPECT_EQ(SeedProduct(c.number), Gbk(c.product));
    }
}

TEST(PlantTables, HarvestRewardsByCode) {
    struct Case {
        int32_t     code;
        const char* text;
    };
    const Case cases[] = {
        {12839, "玫瑰花束手（7天）"},
        {15320, "爱心棒槌（7天)"},
        {101115, "福袋"},
        {1, "苹果头顶标识"},
        {4, "樱桃头顶标识"},
        {202096, "七色花果实"},
        {0, ""},
        {-1, ""},
        {5, ""},
        {999999, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HarvestRewardText(c.code), Gbk(c.text)) << c.code;
    }
    // Row 5 closes its full-width bracket with an ASCII one.
    EXPECT_EQ(HarvestRewardText(15320),
              "\xB0\xAE\xD0\xC4\xB0\xF4\xE9\xB3\xA3\xA8"
              "7\xCC\xEC)");
    EXPECT_EQ(HarvestRewardText(15320), IconvGbk("爱心棒槌（7天)"));

    const auto rewards = HarvestRewards();
    EXPECT_FALSE(rewards[8].code.has_value());
    EXPECT_EQ(rewards[8].text, Gbk("100经验值"));
    EXPECT_EQ(rewards.front().code, 12839);
    EXPECT_EQ(rewards.back().code, 202096);
}

}  // namespace
