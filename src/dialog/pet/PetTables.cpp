/*
 * Answers lookups about partner pets from constant tables and small formulas, holding no changing
 * state. Kinds are matched against inclusive id ranges and result codes against code/text rows,
 * both by a linear search that takes the first match. Most misses come back as zero, null or
 * nullopt for the caller to handle, while two of the text lookups fall back to a general error
 * text. The returned pointers refer to static data, so they stay valid and must not be freed.
 */
#include "dialog/pet/PetTables.h"

#include <algorithm>
#include <iterator>

namespace pettables {

namespace {

// Both ends are inclusive; a single kind is written with first equal to last.
struct KindRange {
    int32_t first, last, value;
};

// The rows are not sorted by kind, so they can't be searched by bisection. The ranges don't
// overlap; keep it so, since the first match wins. Kinds in a gap, such as 1000009, have no price.
constexpr KindRange kRenewalPrices[] = {
    {1000000, 1000001, 6300}, {1000002, 1000002, 5100},  {1000005, 1000005, 5100},
    {1000008, 1000008, 5100}, {1000003, 1000003, 5300},  {1000004, 1000004, 4900},
    {1000006, 1000007, 8800}, {1000011, 1000013, 5200},  {1000016, 1000016, 5200},
    {1000018, 1000018, 5200}, {1000207, 1000209, 5200},  {1000229, 1000230, 5200},
    {1000014, 1000014, 5800}, {1000017, 1000017, 5800},  {1000124, 1000124, 5800},
    {1000127, 1000127, 5800}, {1000015, 1000015, 8500},  {1000123, 1000123, 8500},
    {1000135, 1000136, 8500}, {1000122, 1000122, 7600},  {1000134, 1000134, 7600},
    {1000125, 1000126, 6700}, {1000128, 1000131, 7180},  {1000173, 1000173, 7180},
    {1000202, 1000202, 7180}, {1000206, 1000206, 7180},  {1000213, 1000214, 7180},
    {1000223, 1000223, 7180}, {1000231, 1000238, 7180},  {1000132, 1000132, 9800},
    {1000133, 1000133, 7000}, {1000137, 1000137, 5380},  {1000140, 1000140, 5380},
    {1000138, 1000139, 5980}, {1000200, 1000201, 5980},  {1000204, 1000205, 5980},
    {1000224, 1000225, 5980}, {1000168, 1000168, 1},     {1000172, 1000172, 1},
    {1000169, 1000171, 4180}, {1000210, 1000212, 4180},  {1000216, 1000216, 5280},
    {1000222, 1000222, 5280}, {1000310, 1000310, 18000},
};

// A move is identified by its row index, so reordering rows changes which move an index means.
// Columns follow PetMove: the row with level 30 and action 13 shows its first name and group 1 for
// kind 1000120, its second name and group 2 for the others, and costs 120 for kind 1000122 or 150
// for 1000123. A row fewer than MOVE_COUNT would compile and leave null names.
constexpr PetMove kMoves[MOVE_COUNT] = {
    {"高兴", "高兴", 1, 1, 1, 19, 0, 0},      {"悲伤", "悲伤", 1, 1, 1, 6, 0, 0},
    {"再见", "再见", 5, 1, 1, 3, 20, 20},     {"加油", "加油", 5, 1, 1, 7, 20, 20},
    {"示好", "求爱", 21, 1, 1, 2, 50, 50},    {"抱", "抱", 25, 2, 2, 8, 100, 100},
    {"不屑", "胜利", 30, 1, 2, 13, 120, 150}, {"胜利", "怒", 30, 2, 1, 20, 80, 80},
    {"倒", "失败", 35, 1, 2, 14, 150, 180},   {"失败", "倒", 35, 2, 1, 15, 120, 120},
    {"OTL", "OTL", 41, 1, 1, 9, 250, 250},    {"欢庆", "欢庆", 45, 2, 2, 10, 500, 500},
};

struct MonsterRow {
    int32_t        first, last;
    MonsterPreview preview;
};
// Together the ranges cover 1000145 to 1000167 without a gap or overlap, though not in order. Each
// row gives scale, then vertical offset.
constexpr MonsterRow kMonsters[] = {
    {1000145, 1000150, {5.2f, 80}}, {1000154, 1000154, {5.2f, 80}}, {1000156, 1000156, {5.2f, 80}},
    {1000160, 1000161, {5.2f, 80}}, {1000151, 1000152, {4.6f, 60}}, {1000153, 1000153, {5.2f, 70}},
    {1000162, 1000162, {5.2f, 70}}, {1000155, 1000155, {5.2f, 60}}, {1000157, 1000157, {4.3f, 70}},
    {1000158, 1000159, {2.3f, 0}},  {1000167, 1000167, {2.3f, 0}},  {1000163, 1000164, {4.3f, 50}},
    {1000165, 1000166, {3.6f, 30}},
};

struct CodeText {
    int32_t     code;
    const char* text;
};
constexpr CodeText kLootNames[] = {
    {101127, "浮云碎片"}, {101133, "质感绒布"},   {101136, "神奇药水"},   {101139, "轻便粉末"},
    {101142, "幻影粉末"}, {1090000, "普通饼干!"}, {1090001, "高级饼干!"}, {1090002, "营养饼干!"},
    {1090004, "奶酪"},    {1090900, "小钱袋!"},   {1090901, "大钱夹!"},   {1090902, "宝盒!"},
};

// The array reference lets the compiler deduce N, so a table can grow without a length being kept
// elsewhere. An unknown code gives null, and of two rows with the same code the first would win.
template <size_t N>
const char* TextOf(const CodeText (&table)[N], int32_t code) {
    const auto at = std::find_if(std::begin(table), std::end(table),
                                 [code](const CodeText& row) { return row.code == code; });
    return at != std::end(table) ? at->text : nullptr;
}

constexpr CodeText kChargeTexts[] = {
    {-1, "M币不够"}, {-2, "没有这样的伙伴"}, {-3, "伙伴状态不对"}, {-4, "数据库错误"}};
constexpr CodeText kAbandonTexts[] = {
    {-1, "没有这样的伙伴"}, {-2, "伙伴状态不对"}, {-3, "数据库错误"}};
// Codes -4 and -13 share one text. There is no row for -11, so UseItemText gives null for it and
// the caller has to build that message.
constexpr CodeText kUseItemTexts[] = {
    {-1, "数据库错误"},
    {-2, "没有道具"},
    {-3, "道具数据错误 "},
    {-4, "伙伴无法穿着该服饰，请查看种类限制"},
    {-13, "伙伴无法穿着该服饰，请查看种类限制"},
    {-5, "没有这个伙伴"},
    {-6, "您没有携带伙伴"},
    {-7, "您的伙伴已经饱了"},
    {-8, "伙伴已经过期"},
    {-9, "您的伙伴暂时不需要糖果了"},
    {-10, "您的伙伴暂时不需要吃粽子了"},
    {-12, "伙伴尚未进化，无法继续获得经验值"},
    {-14, "伙伴正在探险，无法使用"},
    {-15, "伙伴名不合法"},
    {-16, "伙伴重名"},
    {-17, "没有携带怪兽宠物或者怪兽宠物等级过高，无法使用延时卡！"},
};
constexpr CodeText kStateTexts[] = {
    {-1, "状态切换错误"},
    {-2, "已有伙伴在探险，不能再携带其他伙伴"},
    {-3, "已有伙伴在探险，不能再探险"},
    {-4, "未满足探险条件"},
    {-5, "没有这样的伙伴"},
    {-6, "伙伴过期"},
    {-7, "只有携带状态的伙伴才能探险"},
    {-8, "行动力全满时才可探险"},
    {-9, "处于饥饿的伙伴不能探险"},
};
// These codes are positive, unlike those of the charge, abandon, item and state tables; passing a
// code to the wrong lookup finds nothing or an unrelated text.
constexpr CodeText kRenewTexts[] = {{1, "续费失败!"}, {2, "没有这个伙伴"}, {3, "没有过期!"},
                                    {4, "钱不够! "},  {5, "没有这种伙伴"}, {6, "币种不对"}};
constexpr CodeText kEvolveTexts[]    = {{1, "没有这个伙伴"},
                                        {2, "伙伴已过期，请续费后再进化"},
                                        {3, "未满足进化条件"},
                                        {4, "您的余额不足"}};
// Code 5 has no row and yields null.
constexpr CodeText kLearnTexts[]     = {{1, "没有这个伙伴"},
                                        {2, "您的伙伴已过期，请续费"},
                                        {3, "您的伙伴等级不足，尚不能学习该动作"},
                                        {4, "您的余额不足，学习失败"},
                                        {6, "伙伴已学会该动作，动作可在等待舞台播放"}};
constexpr CodeText kItemRenewTexts[] = {{-1, "商城数据错误"},
                                        {-2, "没有该物品的信息"},
                                        {-3, "G币/M币不足，续费失败："},
                                        {-4, "该商品没有过期"}};

constexpr const char* kUnknown = "未知错误。";

}  // namespace

// Piecewise linear, with a steeper slope in each band: 18 a level up to 9, 30 up to 19, 48 up to
// 23, then 60. So level 1 needs 30, level 9 174, level 10 204, level 20 522, level 24 720 and
// level 49 2220. The result is the need of that one level, not a running total.
int32_t ExperienceForLevel(int32_t level) {
    if (level <= 0 || level >= EXP_LEVELS) {
        return 0;
    }
    if (level <= 9) {
        return 30 + 18 * (level - 1);
    }
    if (level <= 19) {
        return 204 + 30 * (level - 10);
    }
    if (level <= 23) {
        return 522 + 48 * (level - 20);
    }
    return 720 + 60 * (level - 24);
}

int32_t ExperiencePercent(int32_t level, int32_t experience) {
    const int32_t needed = ExperienceForLevel(level);
    // Also keeps the division below from dividing by zero for levels outside the table.
    if (needed <= 0) {
        return 0;
    }
    // Computed in double so that experience times 100 can't overflow an int32_t.
    const double percent = static_cast<double>(experience) * 100.0 / needed;
    // Clamped first, then truncated: 29 of the 30 for level 1 is 96.67 and shows 96, so 100
    // appears only when the bar is really full. Negative experience shows 0.
    return static_cast<int32_t>(std::clamp(percent, 0.0, 100.0));
}

std::optional<int32_t> EvolutionLevel(int32_t kind, int32_t stage) {
    if (kind < KIND_FIRST_MOVES || kind > KIND_LAST_MOVES || stage < 0 || stage > 2) {
        return std::nullopt;
    }
    // Stages 0, 1 and 2 need levels 0, 20 and 40. Level 0 is a real answer here, which is why a
    // miss is nullopt.
    return stage * 20;
}

// Stage 0 costs nothing, and an unknown kind or stage gives 0 as well, so a zero does not tell a
// free evolution from an impossible one; EvolutionLevel does.
int32_t EvolutionCost(int32_t kind, int32_t stage) {
    // Must precede the lookups, as stage indexes three-element arrays directly.
    if (stage < 0 || stage > 2) {
        return 0;
    }
    static constexpr int32_t kSmall[] = {0, 100, 100};
    static constexpr int32_t kLarge[] = {0, 500, 1000};
    if (kind == 1000120 || kind == 1000121) {
        return kSmall[stage];
    }
    if (kind == KIND_CAT_GIRL || kind == KIND_GIRL) {
        return kLarge[stage];
    }
    return 0;
}

// Zero means the kind has no row, not that renewal is free; the lowest listed price is 1.
int32_t RenewalPrice(int32_t kind) {
    const auto at =
        std::find_if(std::begin(kRenewalPrices), std::end(kRenewalPrices),
                     [kind](const KindRange& r) { return kind >= r.first && kind <= r.last; });
    return at != std::end(kRenewalPrices) ? at->value : 0;
}

// The pointer is into the static table, so callers may keep it.
const PetMove* MoveAt(int32_t m) {
    return m >= 0 && m < MOVE_COUNT ? &kMoves[m] : nullptr;
}

// Any kind but 1000120 gets the common name, even one without moves; check KindHasMoves first
// where that matters.
const char* MoveName(const PetMove& move, int32_t kind) {
    return kind == KIND_FIRST_MOVES ? move.name120 : move.name;
}

bool KindHasMoves(int32_t kind) {
    return kind >= KIND_FIRST_MOVES && kind <= KIND_LAST_MOVES;
}

// An empty result differs from a price of 0: the first two moves cost 0 for both priced kinds and
// are offered at that price, while other kinds have no price at all.
std::optional<int32_t> MovePrice(const PetMove& move, int32_t kind) {
    if (kind == KIND_CAT_GIRL) {
        return move.price122;
    }
    if (kind == KIND_GIRL) {
        return move.price123;
    }
    return std::nullopt;
}

std::optional<MonsterPreview> MonsterPreviewOf(int32_t kind) {
    const auto at =
        std::find_if(std::begin(kMonsters), std::end(kMonsters),
                     [kind](const MonsterRow& r) { return kind >= r.first && kind <= r.last; });
    // The explicit std::optional gives both branches a common type; a bare preview and nullopt
    // would not compile together.
    return at != std::end(kMonsters) ? std::optional(at->preview) : std::nullopt;
}

const char* LootName(int32_t code) {
    return TextOf(kLootNames, code);
}

const char* ChargeText(int32_t code) {
    return TextOf(kChargeTexts, code);
}
// Unlike most of its siblings this never returns null, so the result can be shown directly.
const char* AbandonText(int32_t code) {
    const char* const text = TextOf(kAbandonTexts, code);
    return text != nullptr ? text : kUnknown;
}
const char* UseItemText(int32_t code) {
    return TextOf(kUseItemTexts, code);
}
// Replaces a missing text with the general one, as AbandonText does.
const char* StateText(int32_t code) {
    const char* const text = TextOf(kStateTexts, code);
    return text != nullptr ? text : kUnknown;
}
const char* RenewText(int32_t code) {
    return TextOf(kRenewTexts, code);
}
const char* EvolveText(int32_t code) {
    return TextOf(kEvolveTexts, code);
}
const char* LearnText(int32_t code) {
    return TextOf(kLearnTexts, code);
}
const char* ItemRenewText(int32_t code) {
    return TextOf(kItemRenewTexts, code);
}

}  // namespace pettables
