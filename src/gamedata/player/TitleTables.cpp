/*
 * Turns a player's one-byte title value into a title kind and row, and hands out the title and
 * unlock condition texts for each kind. Constant literal lists feed a table of sources that also
 * gives each kind its range of values. The first request for a text builds the GBK strings for all
 * kinds once, and later requests return views or references into that static store. Decoding reads
 * only the constant source table, so it needs no strings built. A row index is part of the stored
 * value, which ties the order of the lists to the player data.
 */
#include "TitleTables.h"

#include <array>
#include <string_view>
#include <vector>

#include "gamedata/TextTable_local.h"

namespace {

// Row order is part of the data: a title value is the kind's first value plus the row, so a row
// inserted in the middle would rename the titles players already hold.
constexpr std::string_view kLevelTitles[] = {
    "不显示",   "新新人类", "小试牛刀", "初露锋芒", "出人头地", "光芒四射",
    "威风八面", "登峰造极", "超越极限", "绝世舞神", "鬼舞圣人", "真*鬼舞圣人",
};
// Row 2 asks for level 10, and from row 3 on the level is (row - 2) * 20, so row 5 needs level 60.
constexpr std::string_view kLevelConditions[] = {
    "无",
    "默认",
    "人物等级达到10级",
    "人物等级达到20级",
    "人物等级达到40级",
    "人物等级达到60级",
    "人物等级达到80级",
    "人物等级达到100级",
    "人物等级达到120级",
    "人物等级达到140级",
    "人物等级达到160级",
    "人物等级达到180级",
};

constexpr std::string_view kPetTitles[] = {
    "不显示", "宠物主人", "宠物伙伴", "宠物朋友", "宠物知音", "爱宠达人", "宠爱一生",
};
constexpr std::string_view kPetConditions[] = {
    "无",
    "默认",
    "伙伴等级达到10级",
    "伙伴等级达到20级",
    "伙伴等级达到30级",
    "伙伴等级达到40级",
    "伙伴等级达到50级",
};

constexpr std::string_view kAngelTitles[] = {
    "不显示",   "小神降生", "精灵使者", "小天使",   "大天使",   "暗天使",   "六翼天使",
    "大地之神", "天空之神", "火焰之神", "海洋之神", "月亮之神", "太阳之神", "天神宙斯",
};
constexpr std::string_view kAngelConditions[] = {
    "无",
    "默认",
    "拥有MVP1颗钻石",
    "拥有MVP2颗钻石",
    "拥有MVP3颗钻石",
    "拥有MVP4颗钻石",
    "拥有MVP5颗钻石",
    "拥有MVP6颗钻石",
    "拥有MVP7颗钻石",
    "拥有MVP8颗钻石",
    "拥有MVP9颗钻石",
    "拥有MVP10颗钻石",
    "拥有MVP11颗钻石",
    "拥有MVP12颗钻石",
};

constexpr std::string_view kLoveTitles[] = {
    "不显示",     "寻找知己", "有一点动心", "心心相映",       "一吻定情", "情比金坚",   "恋爱达人",
    "爱你一万年", "无敌魅影", "亡命鸳鸯",   "月亮代表我的心", "情场杀手", "死了都要爱", "情圣",
};
constexpr std::string_view kLoveConditions[] = {
    "无",
    "默认",
    "拥有魅力值1颗爱心",
    "拥有魅力值2颗爱心",
    "拥有魅力值3颗爱心",
    "拥有魅力值4颗爱心",
    "拥有魅力值5颗爱心",
    "拥有魅力值6颗爱心",
    "拥有魅力值7颗爱心",
    "拥有魅力值8颗爱心",
    "拥有魅力值9颗爱心",
    "拥有魅力值10颗爱心",
    "拥有魅力值11颗爱心",
    "拥有魅力值12颗爱心",
};

constexpr std::string_view kDancerTitles[] = {
    "不显示",   "入门舞者",   "初段舞者",   "中段舞者",   "专业舞者",   "区级舞员",
    "市级舞员", "公开赛冠军", "全运会冠军", "亚运会冠军", "奥运会冠军", "国际巨星",
};
constexpr std::string_view kDancerConditions[] = {
    "无",           "默认",         "段位达到5级",  "段位达到10级", "段位达到20级", "段位达到30级",
    "段位达到40级", "段位达到50级", "段位达到60级", "段位达到70级", "段位达到80级", "段位达到90级",
};

constexpr std::string_view kFameTitles[] = {
    "不显示",   "默默无闻", "崭露头角",   "购物狂人", "潮流先锋",
    "大名鼎鼎", "名扬四海", "玛利沃巨星", "挥金似土", "腰缠万贯",
    "至尊富豪", "非诚勿扰", "天皇巨星",   "齐天大圣", "玛利沃国王",
};
// The step is 5 up to row 11 (level 50) and 10 after it, so the level can't be computed from the
// row with one formula.
constexpr std::string_view kFameConditions[] = {
    "无",
    "默认",
    "知名度达到5级",
    "知名度达到10级",
    "知名度达到15级",
    "知名度达到20级",
    "知名度达到25级",
    "知名度达到30级",
    "知名度达到35级",
    "知名度达到40级",
    "知名度达到45级",
    "知名度达到50级",
    "知名度达到60级",
    "知名度达到70级",
    "知名度达到80级",
};

constexpr std::string_view kNewYearTitles[] = {
    "不显示",
    "牛年吉祥",
    "红包大使",
    "财神降临",
};
// Unlike the kinds with a "默认" row, row 1 here already has a threshold; the Valentine list is
// built the same way.
constexpr std::string_view kNewYearConditions[] = {
    "无",
    "赠送200个红包即可开启",
    "赠送1000个红包即可开启",
    "赠送3000个红包即可开启",
};

constexpr std::string_view kValentineTitles[] = {
    "不显示",
    "人见人爱 ",  // the trailing space is the game's own
    "车见车载",
    "MVP情人",
};
constexpr std::string_view kValentineConditions[] = {
    "无",
    "获得99个巧克力/玫瑰即可开启",
    "获得520个巧克力/玫瑰即可开启",
    "获得1314个巧克力/玫瑰即可开启",
};

// The spans point at the constant arrays above, which live as long as the program.
struct KindSource {
    std::span<const std::string_view> titles;
    std::span<const std::string_view> conditions;
    // First values are 20 apart except after the love titles, where 60 is followed by 100.
    int                               firstValue;  // the title value of row 0
};

// In TitleKind order.
constexpr KindSource kKindSources[] = {
    {kLevelTitles, kLevelConditions, 0},       {kPetTitles, kPetConditions, 20},
    {kAngelTitles, kAngelConditions, 40},      {kLoveTitles, kLoveConditions, 60},
    {kDancerTitles, kDancerConditions, 100},   {kFameTitles, kFameConditions, 120},
    {kNewYearTitles, kNewYearConditions, 140}, {kValentineTitles, kValentineConditions, 160},
};
// The array is indexed by TitleKind and looped over up to kTitleKindCount, so a missing entry
// would be read past the end. This checks the count only; the order has to be kept by hand.
static_assert(std::size(kKindSources) == kTitleKindCount);

// Decoding checks a row against the titles alone, so each condition list must be equally long for
// its rows to match. A list may hold 20 rows at most, row 0 included, before it runs into the next
// kind's values.
static_assert(std::size(kLevelTitles) == 12 && std::size(kLevelConditions) == 12);
static_assert(std::size(kPetTitles) == 7 && std::size(kPetConditions) == 7);
static_assert(std::size(kAngelTitles) == 14 && std::size(kAngelConditions) == 14);
static_assert(std::size(kLoveTitles) == 14 && std::size(kLoveConditions) == 14);
static_assert(std::size(kDancerTitles) == 12 && std::size(kDancerConditions) == 12);
static_assert(std::size(kFameTitles) == 15 && std::size(kFameConditions) == 15);
static_assert(std::size(kNewYearTitles) == 4 && std::size(kNewYearConditions) == 4);
static_assert(std::size(kValentineTitles) == 4 && std::size(kValentineConditions) == 4);

struct TitleKindTables {
    std::vector<std::string> titles;
    std::vector<std::string> conditions;
};

const std::array<TitleKindTables, kTitleKindCount>& TitleTablesByKind() {
    // Built on the first call and never changed afterwards, so the spans and references given out
    // stay valid until the program ends.
    static const std::array<TitleKindTables, kTitleKindCount> tables = [] {
        std::array<TitleKindTables, kTitleKindCount> built;
        for (size_t i = 0; i < kTitleKindCount; ++i) {
            built[i].titles     = GbkList(kKindSources[i].titles);
            built[i].conditions = GbkList(kKindSources[i].conditions);
        }
        return built;
    }();
    return tables;
}

const TitleKindTables& TitleTablesOf(TitleKind kind) {
    // A kind outside the enum cannot come from a title value; treat it as the level titles.
    const size_t index = static_cast<size_t>(kind);
    return TitleTablesByKind()[index < kTitleKindCount ? index : 0];
}

}  // namespace

std::span<const std::string> TitleTexts(TitleKind kind) {
    return TitleTablesOf(kind).titles;
}

std::span<const std::string> TitleConditions(TitleKind kind) {
    return TitleTablesOf(kind).conditions;
}

const std::string& TitleText(TitleKind kind, size_t row) {
    return TextAt(TitleTexts(kind), row);
}

const std::string& TitleCondition(TitleKind kind, size_t row) {
    return TextAt(TitleConditions(kind), row);
}

// 45 is above 40 and below 60, so it gives Angel, row 5, "暗天使".
std::optional<TitleRef> DecodeTitleValue(int value) {
    // Each kind owns the 19 values after its first value; the first value itself and 80 to 100
    // show nothing.
    for (size_t i = 0; i < kTitleKindCount; ++i) {
        const int first = kKindSources[i].firstValue;
        // The strict lower bound leaves out row 0: 20 is neither a level title (below 20) nor a
        // pet title (above 20), so it gives nothing.
        if (value > first && value < first + 20) {
            const size_t row = static_cast<size_t>(value - first);
            // A kind can own more values than it has rows: 28 falls to the pet titles as row 8,
            // but they end at row 6. No other kind can match, so the search stops here.
            if (row >= kKindSources[i].titles.size()) {
                return std::nullopt;
            }
            return TitleRef{static_cast<TitleKind>(i), row};
        }
    }
    return std::nullopt;
}

// Honour values give the empty text here too, since the last range ends at 179; a caller tells
// them apart with IsHonourTitleValue.
const std::string& TitleTextOfValue(int value) {
    const std::optional<TitleRef> ref = DecodeTitleValue(value);
    return ref ? TitleText(ref->kind, ref->row) : TableEmptyText();
}
