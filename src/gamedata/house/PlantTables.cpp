#include "PlantTables.h"

#include <string_view>
#include <vector>

#include "gamedata/TextTable_local.h"
#include "platform/Gbk.h"

namespace {

constexpr std::string_view kHousePlantNames[] = {
    "红玫瑰",   "蓝色妖姬", "苹果树", "橘子树", "喇叭花树", "爱心树", "摇钱树",   "桃子树",
    "新手桃树", "富贵树",   "香蕉树", "樱桃树", "许愿树",   "星缘树", "树树树树",
};
constexpr std::string_view kPlantDialogPlantNames[] = {
    "红玫瑰", "蓝色妖姬", "苹果树", "橘子树", "喇叭花树", "爱心树", "摇钱树", "桃子树", "新手桃树",
    "富贵树", "香蕉树",   "樱桃树", "许愿树", "星缘树",   "一品梅", "三色堇", "五色菊", "七色花",
};
constexpr std::string_view kRoomPlantNames[] = {
    "红玫瑰", "蓝色妖姬", "苹果树", "橘子树", "喇叭花树", "爱心树", "摇钱树",
    "桃子树", "新手桃树", "富贵树", "香蕉树", "樱桃树",   "许愿树", "星缘树",
};

static_assert(std::size(kHousePlantNames) == 15);
static_assert(std::size(kPlantDialogPlantNames) == 18);
static_assert(std::size(kRoomPlantNames) == 14);

constexpr std::string_view kHousePlantProducts[] = {
    "玫瑰花束(手持道具)",
    "蓝色妖姬花束(手持道具)",
    "苹果汁(增加经验值)或苹果标识",
    "橘子汁(增加经验值)",
    "大喇叭",
    "爱心棒槌(手持道具)",
    "金元宝(购物打折)",
    "蜜桃汁(增加魅力值)或桃子标识",
    "100游戏经验值",
    "福袋",
    "香蕉标识",
    "樱桃标识",
    "心想事成卡",
    "万能聚精卡",
    "种子种子种子",
};
static_assert(std::size(kHousePlantProducts) == 15);

constexpr std::string_view kPeachDescription =
    "馋涎欲滴的桃子树，养育成熟后可获得蜜桃汁一个；\n"
    "而由神秘果树变化的桃子树更可获得可爱的桃子徽章标识";

constexpr std::string_view kHousePlantDescriptions[] = {
    "人见人爱的红玫瑰，养育成熟后可获得亮红玫瑰花束一个",
    "神秘高贵的蓝色妖姬，养育成熟后可获得蓝色妖姬花束一个",
    "香气宜人的苹果树，养育成熟后可获得苹果汁一个；\n"
    "而由神秘果树变化的苹果树更可获得可爱的苹果徽章标识",
    "讨人喜欢的橘子树，养育成熟后可获得橘子汁一个",
    "憨态可掬的喇叭树，养育成熟后可获得大喇叭一个",
    "可爱迷人的爱心树，养育成熟后可获得爱心法杖一个",
    "富贵大气的摇钱树，养育成熟后可获得金元宝一个",
    kPeachDescription,
    kPeachDescription,
    "金光闪耀的富贵树，养育成熟后可获得黄金叶及福袋一个",
    "由神秘果树变化而来，\n养育成熟后可获得可爱的香蕉徽章标识",
    "由神秘果树变化而来，\n养育成熟后可获得可爱的樱桃徽章标识",
    "传说中受祝福的神树，只要诚心祷告\n，即可得到天使的庇护。",
    "联系万千繁星的神树，是众多星座精\n灵在凡间的栖息地。种子种子种子",
};
static_assert(std::size(kHousePlantDescriptions) == 14);

constexpr std::string_view kGrowthStageNames[] = {"萌芽期", "成长期", "成熟期"};

constexpr std::string_view kSeedKindNames[] = {
    "红玫瑰", "蓝色妖姬", "苹果树", "橘子树", "喇叭花树", "爱心树", "摇钱树", "桃子树", "新手桃树",
    "富贵树", "神秘果树", "许愿树", "星缘树", "一品梅",   "三色堇", "五色菊", "七色花",
};
constexpr std::string_view kSeedProducts[] = {
    "红玫瑰花束", "蓝玫瑰花束", "苹果汁",        "橘子汁",     "大喇叭",     "心形法杖",
    "金元宝",     "蜜桃汁",     "100游戏经验值", "福袋",       "水果标识",   "心想事成卡",
    "万能聚精卡", "一品梅果实", "三色堇果实",    "五色菊果实", "七色花果实",
};
static_assert(std::size(kSeedKindNames) == 17 && std::size(kSeedProducts) == 17);

struct HarvestSource {
    int32_t          code;  // kNoCode for none
    std::string_view text;
};
constexpr int32_t kNoCode = -1;

constexpr HarvestSource kHarvestRewards[] = {
    {12839, "玫瑰花束手（7天）"}, {12837, "蓝色妖姬束手（7天）"},
    {101000, "苹果汁（1个）"},    {101001, "橘子汁（1个）"},
    {100140, "大喇叭（1个）"},    {15320, "爱心棒槌（7天)"},  // the ASCII ")" is the game's own
    {101003, "金元宝（1次）"},    {101002, "水蜜桃汁（1个）"},
    {kNoCode, "100经验值"},       {101115, "福袋"},
    {1, "苹果头顶标识"},          {2, "桃子头顶标识"},
    {3, "香蕉头顶标识"},          {4, "樱桃头顶标识"},
    {101202, "心想事成卡"},       {101203, "万能聚精卡"},
    {202093, "一品梅果实"},       {202094, "三色堇果实"},
    {202095, "五色菊果实"},       {202096, "七色花果实"},
};
static_assert(std::size(kHarvestRewards) == 20);

struct PlantTableSet {
    std::vector<std::string>   houseNames;
    std::vector<std::string>   dialogNames;
    std::vector<std::string>   roomNames;
    std::vector<std::string>   products;
    std::vector<std::string>   descriptions;
    std::vector<std::string>   stages;
    std::vector<std::string>   seedKinds;
    std::vector<std::string>   seedProducts;
    std::vector<HarvestReward> harvest;
};

const PlantTableSet& GetPlantTableSet() {
    static const PlantTableSet tables = [] {
        PlantTableSet built;
        built.houseNames   = GbkList(kHousePlantNames);
        built.dialogNames  = GbkList(kPlantDialogPlantNames);
        built.roomNames    = GbkList(kRoomPlantNames);
        built.products     = GbkList(kHousePlantProducts);
        built.descriptions = GbkList(kHousePlantDescriptions);
        built.stages       = GbkList(kGrowthStageNames);
        built.seedKinds    = GbkList(kSeedKindNames);
        built.seedProducts = GbkList(kSeedProducts);
        for (const HarvestSource& row : kHarvestRewards) {
            built.harvest.push_back(
                {row.code == kNoCode ? std::nullopt : std::optional<int32_t>(row.code),
                 Gbk(row.text)});
        }
        return built;
    }();
    return tables;
}

const std::string& ByPlantType(std::span<const std::string> list, int plantType) {
    const std::optional<size_t> row = PlantRowOfType(plantType);
    return row ? TextAt(list, *row) : TableEmptyText();
}

}  // namespace

std::optional<size_t> PlantRowOfType(int plantType) {
    if (plantType >= 1 && plantType <= 12) {
        return static_cast<size_t>(plantType - 1);
    }
    if (plantType >= 17) {
        return static_cast<size_t>(plantType - 5);
    }
    return std::nullopt;
}

std::span<const std::string> HousePlantNames() {
    return GetPlantTableSet().houseNames;
}
std::span<const std::string> PlantDialogPlantNames() {
    return GetPlantTableSet().dialogNames;
}
std::span<const std::string> RoomPlantNames() {
    return GetPlantTableSet().roomNames;
}
std::span<const std::string> HousePlantProducts() {
    return GetPlantTableSet().products;
}
std::span<const std::string> HousePlantDescriptions() {
    return GetPlantTableSet().descriptions;
}
std::span<const std::string> GrowthStageNames() {
    return GetPlantTableSet().stages;
}
std::span<const std::string> SeedKindNames() {
    return GetPlantTableSet().seedKinds;
}
std::span<const std::string> SeedProducts() {
    return GetPlantTableSet().seedProducts;
}

const std::string& HousePlantName(int plantType) {
    return ByPlantType(HousePlantNames(), plantType);
}

const std::string& PlantDialogPlantName(int plantType) {
    return ByPlantType(PlantDialogPlantNames(), plantType);
}

const std::string& RoomPlantName(int plantType) {
    return ByPlantType(RoomPlantNames(), plantType);
}

const std::string& HousePlantProduct(int plantType) {
    return ByPlantType(HousePlantProducts(), plantType);
}

const std::string& HousePlantDescription(int plantType) {
    return ByPlantType(HousePlantDescriptions(), plantType);
}

const std::string& GrowthStageName(int stage) {
    return TextAtIndex(GrowthStageNames(), static_cast<long long>(stage) - 1);
}

const std::string& SeedKindName(int seedChoice) {
    return TextAtIndex(SeedKindNames(), seedChoice);
}

const std::string& SeedProduct(int seedChoice) {
    return TextAtIndex(SeedProducts(), seedChoice);
}

std::span<const HarvestReward> HarvestRewards() {
    return GetPlantTableSet().harvest;
}

const std::string& HarvestRewardText(int32_t rewardCode) {
    for (const HarvestReward& row : HarvestRewards()) {
        if (row.code == rewardCode) {
            return row.text;
        }
    }
    return TableEmptyText();
}
