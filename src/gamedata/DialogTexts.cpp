/*
 * Holds the fixed texts of several dialogs and hands them out as whole lists or by row. The
 * sources are UTF-8 constants; the first call of any getter converts all of them to GBK in one go,
 * and later calls reuse the result. Rows are found by position alone, so the order of each table
 * is part of its meaning.
 */
#include "DialogTexts.h"

#include <string_view>
#include <vector>

#include "TextTable_local.h"
#include "platform/Gbk.h"

namespace {

// Row 0 is 喇叭 and row 37 is 背景卡. A new kind belongs at the end, since one put in between would
// shift the names of all later rows.
constexpr std::string_view kItemKinds[] = {
    "喇叭",           "雷达",       "消费卡",     "体型药丸",   "彩色铅笔",   "双倍积分卡",
    "肤色药丸",       "特效",       "双倍热量卡", "房主卡",     "隐身药水",   "信纸",
    "大头贴",         "保命卡",     "防踢卡",     "情侣动作卡", "彩虹卡",     "房间道具",
    "称号卡",         "活动道具",   "特效卡",     "攻击加成卡", "额外攻击卡", "防御道具卡",
    "同居房间改名卡", "花盆",       "化肥",       "等级隐藏卡", "战绩隐藏卡", "世界放大镜",
    "精灵翻倍卡",     "心想事成卡", "普通寻宝袋", "搭档道具卡", "恭贺新春",   "脚底光环",
    "心情卡",         "背景卡",
};
// Stops the build when a row is lost or added by accident, which would otherwise show up as wrong
// names; the counts below do the same.
static_assert(std::size(kItemKinds) == 38);

// The twelve constellation medals, then four character medals whose names are our own.
constexpr std::string_view kMedals[] = {
    "白羊座", "金牛座", "双子座", "巨蟹座", "狮子座",   "处女座",   "天秤座",   "天蝎座",
    "射手座", "摩羯座", "水瓶座", "双鱼座", "舞神勋章", "魅力勋章", "人气勋章", "财富勋章",
};
static_assert(std::size(kMedals) == 16);

// The columns are unnamed and copied in order into GradeExchangeRow, so they must follow the order
// of its fields.
struct GradeSource {
    std::string_view columns[6];
};
// The last column names the grade one step below in the same colour, as 双绿钻 names 绿钻; it is empty
// where a colour starts.
constexpr GradeSource kGrades[] = {
    {{"天使", "30天", "700", "X200", "X200", ""}},
    {{"绿钻", "30天", "0", "X20", "X0", ""}},
    {{"双绿钻", "30天", "100", "X20", "X0", "绿钻"}},
    {{"超绿钻", "30天", "200", "X20", "X0", "双绿钻"}},
    {{"红钻", "30天", "250", "X40", "X0", ""}},
    {{"双红钻", "30天", "300", "X40", "X0", "红钻"}},
    {{"超红钻", "30天", "350", "X40", "X0", "双红钻"}},
    {{"银钻", "30天", "400", "X60", "X10", ""}},
    {{"双银钻", "30天", "450", "X60", "X10", "银钻"}},
    {{"超银钻", "30天", "500", "X60", "X10", "双银钻"}},
    {{"金钻", "30天", "550", "X100", "X30", ""}},
    {{"双金钻", "30天", "600", "X100", "X30", "金钻"}},
    {{"超金钻", "30天", "650", "X100", "X30", "双金钻"}},
};
static_assert(std::size(kGrades) == 13);

constexpr std::string_view kActivityHubPlaces[] = {
    "玩家列表", "活动界面", "储物柜", "道具包", "伙伴信息", "玛利沃社区", "炼金手册", "培育种植",
};
static_assert(std::size(kActivityHubPlaces) == 8);

// Rows 0 and 1 both open at level 0; from there row n needs level (n - 1) * 5, so row 9 needs 40.
constexpr std::string_view kStarAgencyUnlockHints[] = {
    "经济公司0级即可开启",  "经济公司0级即可开启",  "经济公司5级即可开启",  "经济公司10级即可开启",
    "经济公司15级即可开启", "经济公司20级即可开启", "经济公司25级即可开启", "经济公司30级即可开启",
    "经济公司35级即可开启", "经济公司40级即可开启",
};
static_assert(std::size(kStarAgencyUnlockHints) == 10);

// The prefix is plain ASCII and copied as it is; the hint is converted.
struct AttributeSource {
    std::string_view controlPrefix;
    std::string_view hint;
};
constexpr AttributeSource kStarAgencyAttributes[] = {
    {"GeYi_", "影响唱片的成本与销售价格"},
    {"YanJi_", "影响电影的成本与销售价格"},
    {"WuDao_", "影响杂志的成本与销售价格"},
    {"ChengZhang_", "每次升级艺人所增加的属性总和"},
};

// Steps 0 and 1 share one name, so a step indexes the table directly, without subtracting one;
// step 10 is the last.
constexpr std::string_view kAngelBadgeSteps[] = {
    "见习天使", "见习天使", "天使",   "大天使", "律天使", "节天使",
    "德天使",   "御天使",   "皇天使", "灵天使", "光天使",
};
static_assert(std::size(kAngelBadgeSteps) == 11);

// Indexed by the difficulty byte: 0 is EASY, 2 is HARD. Being ASCII, the names need no conversion.
constexpr std::string_view kDifficulties[] = {"EASY", "NORMAL", "HARD"};

struct DialogTables {
    std::vector<std::string>             itemKinds;
    std::vector<std::string>             medals;
    std::vector<GradeExchangeRow>        grades;
    std::vector<std::string>             places;
    std::vector<std::string>             unlockHints;
    std::vector<StarAgencyAttributeHint> attributes;
    std::vector<std::string>             angelSteps;
    std::vector<std::string>             difficulties;
};

// The static is built once, even if threads race for the first call, and is never changed
// afterwards. The spans and references handed out below therefore stay valid until the program's
// static objects are destroyed.
const DialogTables& GetDialogTables() {
    static const DialogTables tables = [] {
        DialogTables built;
        built.itemKinds = GbkList(kItemKinds);
        built.medals    = GbkList(kMedals);
        for (const GradeSource& row : kGrades) {
            built.grades.push_back({Gbk(row.columns[0]), Gbk(row.columns[1]), Gbk(row.columns[2]),
                                    Gbk(row.columns[3]), Gbk(row.columns[4]), Gbk(row.columns[5])});
        }
        built.places      = GbkList(kActivityHubPlaces);
        built.unlockHints = GbkList(kStarAgencyUnlockHints);
        for (const AttributeSource& row : kStarAgencyAttributes) {
            built.attributes.push_back({std::string(row.controlPrefix), Gbk(row.hint)});
        }
        built.angelSteps   = GbkList(kAngelBadgeSteps);
        built.difficulties = PlainList(kDifficulties);
        return built;
    }();
    return tables;
}

}  // namespace

std::span<const std::string> ItemKindNames() {
    return GetDialogTables().itemKinds;
}
const std::string& ItemKindName(int row) {
    return TextAtIndex(ItemKindNames(), row);
}

std::span<const std::string> MedalNames() {
    return GetDialogTables().medals;
}
const std::string& MedalName(int row) {
    return TextAtIndex(MedalNames(), row);
}

std::span<const GradeExchangeRow> GradeExchangeRows() {
    return GetDialogTables().grades;
}

// Returns null outside the table, so the caller must check: of 13 rows, 12 is the last that gives
// a pointer, while 13 and -1 give none. The row belongs to the table and must not be deleted.
const GradeExchangeRow* GradeExchangeRowAt(int row) {
    const std::span<const GradeExchangeRow> rows = GradeExchangeRows();
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) {
        return nullptr;
    }
    return &rows[static_cast<size_t>(row)];
}

std::span<const std::string> ActivityHubPlaceNames() {
    return GetDialogTables().places;
}
const std::string& ActivityHubPlaceName(int row) {
    return TextAtIndex(ActivityHubPlaceNames(), row);
}

std::span<const std::string> StarAgencyUnlockHints() {
    return GetDialogTables().unlockHints;
}
const std::string& StarAgencyUnlockHint(int row) {
    return TextAtIndex(StarAgencyUnlockHints(), row);
}

std::span<const StarAgencyAttributeHint> StarAgencyAttributeHints() {
    return GetDialogTables().attributes;
}

std::span<const std::string> AngelBadgeStepNames() {
    return GetDialogTables().angelSteps;
}
const std::string& AngelBadgeStepName(int step) {
    return TextAtIndex(AngelBadgeStepNames(), step);
}

std::span<const std::string> DifficultyNames() {
    return GetDialogTables().difficulties;
}
const std::string& DifficultyName(int difficultyByte) {
    return TextAtIndex(DifficultyNames(), difficultyByte);
}
