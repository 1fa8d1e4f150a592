// Alchemy's tables and rules. The rate keeps its mixed precision on purpose: the constants and
// the base rates are floats, the products doubles, and the stone step stores the product as a
// float first, so the numbers the player sees agree with the server's own.

#include "dialog/refine/RefineRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace refine {

namespace {

// One row per material kind. The kind number is the row's index, so the table, the RefineKind
// names and the kind numbers in server replies all depend on this order.
struct RefineKindRow {
    // UTF-8; CRefineMaterial stores the GBK conversion, while log lines and refusal texts use this
    // form directly.
    const char* name;
    uint8_t     grade;
    Page        page;
};
// Kind 26 has no grade of its own; it is listed and coloured beside the other rare materials.
constexpr RefineKindRow REFINE_KINDS[KIND_COUNT] = {
    {"小麦", 0, PAGE_SHICAI},
    {"玫瑰花蜜", 0, PAGE_SHICAI},
    {"菊花蜜", 0, PAGE_SHICAI},
    {"牛奶", 1, PAGE_SHICAI},
    {"黑松露", 1, PAGE_SHICAI},
    {"小牛皮", 2, PAGE_SHICAI},
    {"小羊皮", 2, PAGE_SHICAI},
    {"玻璃", 1, PAGE_PEIJIAN},
    {"铜片", 2, PAGE_PEIJIAN},
    {"卡纸", 1, PAGE_PEIJIAN},
    {"染色剂", 0, PAGE_PEIJIAN},
    {"万能火药", 0, PAGE_PEIJIAN},
    {"浮云碎片", 0, PAGE_PEIJIAN},
    {"质感绒布", 1, PAGE_PEIJIAN},
    {"粘稠药水", 2, PAGE_TESHU},
    {"神奇药水", 2, PAGE_TESHU},
    {"天使丝线", 1, PAGE_TESHU},
    {"黄金粉末", 0, PAGE_TESHU},
    {"轻便粉末", 0, PAGE_TESHU},
    {"幻影粉末", 0, PAGE_TESHU},
    {"初级炼金石", 0, PAGE_STONE},
    {"中级炼金石", GRADE_NONE, PAGE_STONE},
    {"高级炼金石", GRADE_NONE, PAGE_STONE},
    {"完璧石", GRADE_NONE, PAGE_STONE},
    {"保留石", GRADE_NONE, PAGE_STONE},
    {"好友徽章", 2, PAGE_TESHU},
    {"精灵之翼", 2, PAGE_TESHU},
};

// Material kinds by their short names in the recipe table.
enum RefineKind : uint8_t {
    // The values are row indices of REFINE_KINDS, counted from 0, so WHEAT is 0 and PHANTOM is 19.
    // Inserting a name in the middle would shift every later one away from its row.
    WHEAT,
    ROSE_HONEY,
    MUM_HONEY,
    MILK,
    TRUFFLE,
    CALFSKIN,
    LAMBSKIN,
    GLASS,
    COPPER,
    CARD,
    DYE,
    POWDER_ALL,
    CLOUD,
    VELVET,
    STICKY,
    MAGIC,
    THREAD,
    GOLD,
    LIGHT,
    PHANTOM,
    // The explicit value jumps over 20 to 24, the five stones, which no recipe lists as a
    // material. They are reached through FIRST_STONE_KIND instead.
    BADGE = 25,
    WING  = 26
};

// Shared by the first twenty recipes. Each row takes its own copy when the recipe table is built,
// so this vector has to be initialised before the first call of RefineRecipes.
const std::vector<RecipeNeed> SET_A = {{GLASS, 8}, {MUM_HONEY, 30}, {MAGIC, 15}, {WING, 3}};

// A recipe's number is its position here, and IsCountedRecipe names recipes by that number, so
// rows can't be inserted or reordered without changing it too. Each row gives name, male item,
// female item, base rate and needs; items usable by both genders repeat the same id.
const std::vector<RecipeRow>& RefineRecipes() {
    // Built once, on the first call, and kept for the life of the program, so references handed
    // out by RecipeRowOf stay valid.
    static const std::vector<RecipeRow> rows = {
        {"暗香发型", 23304, 23300, 0.1f, SET_A},
        {"暗香上装", 23305, 23301, 0.1f, SET_A},
        {"暗香下装", 23306, 23302, 0.1f, SET_A},
        {"暗香鞋子", 23307, 23303, 0.1f, SET_A},
        {"圣诞情缘发型", 22908, 22912, 0.1f, SET_A},
        {"圣诞情缘上装", 22909, 22913, 0.1f, SET_A},
        {"圣诞情缘下装", 22910, 22914, 0.1f, SET_A},
        {"圣诞情缘鞋子", 22911, 22915, 0.1f, SET_A},
        {"蜜蜂发型", 22644, 22648, 0.1f, SET_A},
        {"蜜蜂上装", 22645, 22649, 0.1f, SET_A},
        {"蜜蜂下装", 22646, 22650, 0.1f, SET_A},
        {"蜜蜂鞋子", 22647, 22651, 0.1f, SET_A},
        {"樱之花嫁发型", 22586, 22582, 0.1f, SET_A},
        {"樱之花嫁上装", 22587, 22583, 0.1f, SET_A},
        {"樱之花嫁下装", 22588, 22584, 0.1f, SET_A},
        {"樱之花嫁鞋子", 22589, 22585, 0.1f, SET_A},
        {"绮澜发型", 22419, 22415, 0.1f, SET_A},
        {"绮澜上装", 22420, 22416, 0.1f, SET_A},
        {"绮澜鞋子", 22422, 22417, 0.1f, SET_A},
        {"绮澜手套", 22423, 22418, 0.1f, SET_A},
        {"华之月发型",
         21939,
         21943,
         0.1f,
         {{ROSE_HONEY, 30}, {POWDER_ALL, 15}, {PHANTOM, 15}, {WING, 3}}},
        {"华之月上装", 21940, 21944, 0.1f, {{MUM_HONEY, 30}, {CARD, 15}, {THREAD, 15}, {WING, 3}}},
        {"华之月下装", 21941, 21945, 0.1f, {{WHEAT, 30}, {VELVET, 15}, {THREAD, 15}, {WING, 3}}},
        {"华之月鞋子", 21942, 21946, 0.1f, {{CALFSKIN, 7}, {MAGIC, 3}, {COPPER, 3}, {WING, 3}}},
        {"精灵上衣", 21736, 21739, 0.1f, {{MUM_HONEY, 30}, {GLASS, 8}, {MAGIC, 15}, {WING, 3}}},
        {"七彩筋斗云", 21744, 21743, 0.1f, {{CLOUD, 30}, {DYE, 15}, {LIGHT, 15}, {WING, 3}}},
        {"精灵手持", 21742, 21741, 0.15f, {{WHEAT, 20}, {CARD, 10}, {MAGIC, 5}, {WING, 2}}},
        {"精灵羽翼", 21768, 21770, 0.15f, {{TRUFFLE, 5}, {PHANTOM, 15}, {MAGIC, 10}, {WING, 2}}},
        {"世界放大镜",
         101145,
         101145,
         0.15f,
         {{LAMBSKIN, 5}, {GLASS, 8}, {COPPER, 3}, {STICKY, 1}}},
        {"神秘纸袋", 17593, 17591, 0.4f, {{WHEAT, 20}, {CALFSKIN, 5}, {CARD, 10}, {DYE, 15}}},
        {"勇气饭团", 101148, 101148, 0.5f, {{WHEAT, 20}, {MUM_HONEY, 20}, {PHANTOM, 20}}},
        {"帅气饭团", 101149, 101149, 0.5f, {{WHEAT, 20}, {ROSE_HONEY, 20}, {PHANTOM, 20}}},
        {"爱心弹头（红）",
         101150,
         101150,
         0.45f,
         {{ROSE_HONEY, 20}, {GLASS, 1}, {POWDER_ALL, 10}, {PHANTOM, 10}}},
        {"爱心弹头（黄）",
         101151,
         101151,
         0.45f,
         {{MUM_HONEY, 20}, {GLASS, 1}, {POWDER_ALL, 10}, {PHANTOM, 10}}},
        {"筋斗云（白）", 17379, 17537, 0.2f, {{CLOUD, 30}, {MILK, 15}, {LIGHT, 15}, {STICKY, 1}}},
        {"筋斗云（粉）",
         17380,
         17538,
         0.1f,
         {{CLOUD, 30}, {TRUFFLE, 15}, {LIGHT, 15}, {STICKY, 1}}},
        {"神行靴",
         17594,
         17592,
         0.25f,
         {{MUM_HONEY, 20}, {COPPER, 3}, {POWDER_ALL, 20}, {MAGIC, 10}}},
        {"拜金眼镜", 17363, 17366, 0.5f, {{ROSE_HONEY, 15}, {GLASS, 8}, {PHANTOM, 10}, {GOLD, 20}}},
        {"竹蜻蜓", 17365, 17368, 0.15f, {{MILK, 15}, {COPPER, 2}, {LIGHT, 10}, {STICKY, 1}}},
        {"等级隐藏卡", 101173, 101173, 0.45f, {{WHEAT, 15}, {CARD, 10}, {DYE, 15}, {MAGIC, 1}}},
        {"战绩隐藏卡", 101174, 101174, 0.45f, {{WHEAT, 15}, {CARD, 10}, {PHANTOM, 15}, {MAGIC, 1}}},
        {"炼金手杖", 17375, 17716, 0.45f, {{COPPER, 1}, {GOLD, 20}, {THREAD, 20}}},
        {"炼金帽", 17359, 17355, 0.25f, {{LAMBSKIN, 5}, {VELVET, 8}, {LIGHT, 20}, {MAGIC, 10}}},
        {"炼金上衣", 17360, 17356, 0.3f, {{CALFSKIN, 5}, {LAMBSKIN, 5}, {GOLD, 20}, {MAGIC, 10}}},
        {"炼金长裤", 17361, 17357, 0.3f, {{VELVET, 8}, {DYE, 15}, {THREAD, 20}, {MAGIC, 10}}},
        {"炼金靴", 17362, 17358, 0.35f, {{CALFSKIN, 10}, {VELVET, 8}, {GOLD, 20}, {MAGIC, 8}}},
        {"僵尸弹头",
         101198,
         101198,
         0.4f,
         {{TRUFFLE, 15}, {CALFSKIN, 6}, {GLASS, 1}, {POWDER_ALL, 10}}},
        {"梦幻魔镜", 18060, 18064, 0.4f, {{TRUFFLE, 15}, {MILK, 15}, {GLASS, 3}, {COPPER, 1}}},
        {"蘑菇滴滴", 1000203, 1000203, 1.0f, {{BADGE, 6}}},
    };
    return rows;
}

// Rows follow StoneIndex, and row i is material kind FIRST_STONE_KIND + i. The percentages in the
// first three texts, 20, 50 and 100, correspond to the factors 0.2, 0.5 and 1 in RefineProduct; a
// change to one needs a change to the other.
constexpr StoneRow REFINE_STONES[STONE_COUNT] = {
    {"初级炼金石", 101183, 100, "合成时放入低级炼金石可提高基础合成率20%%"},
    {"中级炼金石", 101184, 300, "合成时放入低级炼金石可提高基础合成率50%%"},
    {"高级炼金石", 101185, 500, "合成时放入低级炼金石可提高基础合成率100%%"},
    {"完璧石", 101186, 600, "装备完璧石后合成失败将不扣除相应等级的炼金石"},
    {"保留石", 101199, 600, "装备保留石后合成失败将不扣除相关素材"},
};

// The levels each slot steps through, from empty, for the right arrow; the left arrow walks it
// backwards.
const std::vector<uint8_t>& SlotCycle(int32_t slot) {
    // Slots 0 and 1 take any stone, 2 and 3 take middle or high, and 4 takes high only. Each cycle
    // has to contain 0, because StepSlot's search ends only when it finds a usable stone or
    // reaches 0.
    static const std::vector<uint8_t> any = {0, 1, 2, 3}, upper = {0, 2, 3}, top = {0, 3};
    return slot < 2 ? any : slot < 4 ? upper : top;
}

// One notice per slot, naming the lowest stone that slot accepts: low for slots 0 and 1, middle
// for 2 and 3, high for 4.
constexpr const char* SLOT_SHORT_NOTICES[] = {
    "您的低级炼金石不够，请到炼金手册购买", "您的低级炼金石不够，请到炼金手册购买",
    "您的中级炼金石不够，请到炼金手册购买", "您的中级炼金石不够，请到炼金手册购买",
    "您的高级炼金石不够，请到炼金手册购买"};

// Subtracts in int32_t before narrowing. Done directly in uint8_t, holding 2 and using 3 would
// wrap to 255 and show the player a large stock.
uint8_t LessClamped(uint8_t held, int32_t used, const char* what) {
    if (used <= held) {
        return static_cast<uint8_t>(held - used);
    }
    MRV_LOG_WARNING("alchemy: %s held %u, the result uses %d; the count stops at 0", what, held,
                    used);
    return 0;
}

// Indexes the held list without a check, so it relies on ApplyResult having confirmed that all 27
// records exist.
void UseStone(RefineHeld& held, int32_t stone, int32_t used) {
    CRefineMaterial& record = held[static_cast<size_t>(FIRST_STONE_KIND + stone)];
    record.count            = LessClamped(record.count, used, StoneRowOf(stone).name);
}

// p in the mixed precision the rate keeps: float constants and base, double arithmetic.
double RefineProduct(const Choice& choice, float base) {
    // Gives (1 + 0.2L + 0.5M + H) * base * (1 + 0.2k) as a fraction, not a percentage. With L=2,
    // M=1, H=1, base 0.1 and k=1 that is 2.9 * 0.1 * 1.2 = 0.348. Stones add to each other, while
    // the multiplier scales their sum.
    const double stones = static_cast<double>(0.5f) * choice.middle +
                          static_cast<double>(0.2f) * choice.low + choice.high +
                          static_cast<double>(1.0f);
    return stones * static_cast<double>(base) *
           (static_cast<double>(0.2f) * choice.k + static_cast<double>(1.0f));
}

// The bonus is added after truncation, so it is worth exactly 5 points: 34.8 becomes 34, then 39.
// The result isn't capped here; ShownRate does that for display.
int32_t WithBonus(double percent, bool bonus) {
    return static_cast<int32_t>(std::trunc(percent)) + (bonus ? RATE_BONUS : 0);
}

}  // namespace

// This and the two lookups below accept any byte, so a kind past the table yields an empty name,
// GRADE_NONE or the stone page instead of a read outside the array.
const char* MaterialName(uint8_t kind) {
    return kind < KIND_COUNT ? REFINE_KINDS[kind].name : "";
}

uint8_t MaterialGrade(uint8_t kind) {
    return kind < KIND_COUNT ? REFINE_KINDS[kind].grade : GRADE_NONE;
}

Page MaterialPage(uint8_t kind) {
    return kind < KIND_COUNT ? REFINE_KINDS[kind].page : PAGE_STONE;
}

// An index outside the table is clamped to the first or last recipe, so the reference is valid for
// any argument, but a wrong index shows up as a wrong recipe and not as an error.
const RecipeRow& RecipeRowOf(int32_t index) {
    const std::vector<RecipeRow>& rows = RefineRecipes();
    return rows[static_cast<size_t>(std::clamp(index, 0, RECIPE_COUNT - 1))];
}

// Positions in RefineRecipes: 30 to 33 are the two rice balls and the two heart warheads, 46 is
// the zombie warhead.
bool IsCountedRecipe(int32_t index) {
    return (index >= 30 && index <= 33) || index == 46;
}

const StoneRow& StoneRowOf(int32_t stone) {
    return REFINE_STONES[std::clamp(stone, 0, STONE_COUNT - 1)];
}

// Callers need to test for -1 before using the result as a stone, since StoneRowOf would clamp it
// to 0 and return the low stone's row.
int32_t StoneOfShopItem(uint32_t item) {
    for (int32_t stone = 0; stone < STONE_COUNT; ++stone) {
        if (REFINE_STONES[stone].shopItem == item) {
            return stone;
        }
    }
    return -1;
}

std::string StoneDescriptionShown(int32_t stone) {
    std::string shown;
    for (const char* c = StoneRowOf(stone).description; *c != '\0'; ++c) {
        shown += *c;
        // Skips the second of two percent signs, so "20%%" comes out as "20%". Looking at c[1]
        // stays inside the string because c[0] isn't the terminator, and comparing bytes is sound
        // because a UTF-8 multibyte character never contains '%'.
        if (c[0] == '%' && c[1] == '%') {
            ++c;
        }
    }
    return shown;
}

}  // namespace refine

// The count starts at 0; whoever creates the record fills it in, with held units in HeldFromInfo
// or required units in CRefineRecipe.
CRefineMaterial::CRefineMaterial(uint8_t kind_)
    : kind(kind_), name(Gbk(refine::MaterialName(kind_))), grade(refine::MaterialGrade(kind_)) {}

// Adds the kinds in ascending order, which establishes the rule that record k describes kind k.
// HeldCount, UseStone and ApplyResult index by kind and depend on it.
RefineHeld MakeRefineHeld() {
    RefineHeld held;
    held.reserve(refine::KIND_COUNT);
    for (int32_t kind = 0; kind < refine::KIND_COUNT; ++kind) {
        held.emplace_back(static_cast<uint8_t>(kind));
    }
    return held;
}

// The row lookup clamps the index but the stored index is the plain argument, so callers should
// pass 0 to 48 to keep the two in agreement. Started and ready stay 0 until UpdateRecipeStatus
// runs.
CRefineRecipe::CRefineRecipe(int32_t index_, bool male) : index(static_cast<uint8_t>(index_)) {
    const refine::RecipeRow& row = refine::RecipeRowOf(index_);
    item                         = male ? row.male : row.female;
    name                         = Gbk(row.name);
    for (const refine::RecipeNeed& need : row.needs) {
        CRefineMaterial& material = materials.emplace_back(need.kind);
        material.count            = need.count;
    }
}

namespace refine {

// An empty list, as before the first material reply, reads as zero of everything, so the checks
// built on this work without a separate test.
uint8_t HeldCount(const RefineHeld& held, uint8_t kind) {
    return kind < held.size() ? held[kind].count : 0;
}

// The stone isn't range checked: 5 would read kind 25, which is a badge and not a stone.
uint8_t StoneCount(const RefineHeld& held, int32_t stone) {
    return HeldCount(held, static_cast<uint8_t>(FIRST_STONE_KIND + stone));
}

// Ready is worked out afresh on each call and can fall back to 0 when stock is used up. A single
// unit of any needed material is enough for started.
void UpdateRecipeStatus(CRefineRecipe& recipe, const RefineHeld& held) {
    size_t met = 0;
    for (const CRefineMaterial& need : recipe.materials) {
        const uint8_t have = HeldCount(held, need.kind);
        if (have > 0) {
            recipe.started = 1;
        }
        // Compares with the single requirement; the double and triple multipliers play no part in
        // ready and are checked by HasMaterialsFor.
        if (have >= need.count) {
            ++met;
        }
    }
    recipe.ready = met >= recipe.materials.size() ? 1 : 0;
}

bool HasMaterialsFor(const CRefineRecipe& recipe, const RefineHeld& held, int32_t factor) {
    return std::all_of(recipe.materials.begin(), recipe.materials.end(),
                       [&](const CRefineMaterial& need) {
                           // The product is computed as int32_t, so it can't wrap in a byte. A
                           // need of 30 at factor 3 asks for 90 held units.
                           return int32_t{HeldCount(held, need.kind)} >= need.count * factor;
                       });
}

// Derives the three counts from the slots. Call it after any slot change, because the rate,
// CheckBeforeRequest and ApplyResult read the counts and not the slots.
void RecountStones(Choice& choice) {
    choice.low = choice.middle = choice.high = 0;
    for (const uint8_t level : choice.slots) {
        choice.low += level == 1;
        choice.middle += level == 2;
        choice.high += level == 3;
    }
}

// Walks the slot's cycle from its current level in the arrow's direction and takes the first stone
// the player can still spare. It only reports the step; the caller stores the level in the choice
// and recounts.
SlotStep StepSlot(const Choice& choice, int32_t slot, Arrow arrow, const RefineHeld& held) {
    SlotStep step;
    if (slot < 0 || slot >= SLOT_COUNT) {
        return step;
    }
    const std::vector<uint8_t>& cycle   = SlotCycle(slot);
    const uint8_t               current = choice.slots[static_cast<size_t>(slot)];
    const auto                  at      = std::find(cycle.begin(), cycle.end(), current);
    const size_t                n       = cycle.size();
    // A level that isn't in this slot's cycle is treated as empty, so the walk starts from
    // position 0.
    size_t pos = at != cycle.end() ? static_cast<size_t>(at - cycle.begin()) : 0;
    for (;;) {
        // Adding n before subtracting 1 keeps the unsigned position from underflowing: from 0 in a
        // cycle of 4, the left arrow gives 3.
        pos                 = arrow == ARROW_RIGHT ? (pos + 1) % n : (pos + n - 1) % n;
        const uint8_t level = cycle[pos];
        // Reaching empty ends the walk. An empty slot has by then tried every level it accepts; a
        // filled one has tried those between its stone and empty in that direction.
        if (level == 0) {
            break;
        }
        const int32_t placed =
            static_cast<int32_t>(std::count(choice.slots.begin(), choice.slots.end(), level));
        // Stones already placed in other slots are still in the held count, so one more than those
        // must be held. With one middle stone held and already placed in slot 2, slot 0 passes
        // over middle and tries the next level. Levels are one higher than stone indices, hence
        // level - 1.
        if (StoneCount(held, level - 1) >= placed + 1) {
            step.taken = true;
            step.level = level;
            return step;
        }
    }
    if (current != 0) {
        step.taken = true;  // the slot gives its stone back
        step.level = 0;
    } else {
        // Reached only from an empty slot with no stone to offer; taken stays false, so the slot
        // is left as it was.
        step.notice = SLOT_SHORT_NOTICES[slot];
    }
    return step;
}

ProtectStep StepProtection(uint8_t mode, Arrow arrow, const RefineHeld& held) {
    // Adding 2 modulo 3 is a step back without negative numbers: from none (0), the left arrow
    // gives keep (2).
    const uint8_t next =
        static_cast<uint8_t>(arrow == ARROW_RIGHT ? (mode + 1) % 3 : (mode + 2) % 3);
    ProtectStep step;
    step.mode = mode;
    // Unlike the stone slots, a missing stone refuses the click instead of being skipped. A player
    // without the perfect stone can't go right from none, but can still reach keep with the left
    // arrow.
    if (next == PROTECT_PERFECT && StoneCount(held, STONE_PERFECT) < 1) {
        step.notice = "您没有完璧石，请到炼金手册购买";
        return step;
    }
    if (next == PROTECT_KEEP && StoneCount(held, STONE_KEEP) < 1) {
        step.notice = "您没有保留石，请到炼金手册购买";
        return step;
    }
    // Switching to none needs no stone, so it always succeeds and carries no notice.
    step.mode   = next;
    step.taken  = true;
    step.notice = next == PROTECT_PERFECT ? "装备完璧石后，您的所有炼金石在炼金失败后都将被保留"
                  : next == PROTECT_KEEP ? "装备保留石后，合成失败将不扣除相关素材"
                                         : nullptr;
    return step;
}

// Triple wins when both boxes are ticked. The result is one less than the factor: 0, 1 or 2 stands
// for one, two or three times the materials.
uint8_t MultiplierOf(bool doubleTicked, bool tripleTicked) {
    return tripleTicked ? 2 : doubleTicked ? 1 : 0;
}

std::string MultiplierNotice(uint8_t k) {
    return "您将使用" + std::to_string(k + 1) + "倍素材来提高合成成功率";
}

bool WearsRateBonus(int32_t wornSlot4) {
    return std::find(std::begin(BONUS_ITEMS), std::end(BONUS_ITEMS), wornSlot4) !=
           std::end(BONUS_ITEMS);
}

// The 0.1 makes up for base rates whose float lies just under the decimal value. 0.35f times 100
// is about 34.999999, which would truncate to 34; with the addition it gives 35.
int32_t RateOnOpen(float base, bool bonus) {
    return WithBonus(static_cast<double>(100.0f) * static_cast<double>(base) + 0.1, bonus);
}

int32_t RateAfterStones(const Choice& choice, float base, bool bonus) {
    // The rounding to float can change the percentage. With base 0.1, one low and one high stone,
    // the double product is just above 0.22, but the nearest float is just below it, so this gives
    // 21 where RateAfterMultiplier gives 22.
    const float stored = static_cast<float>(RefineProduct(choice, base));
    return WithBonus(static_cast<double>(stored) * static_cast<double>(100.0f), bonus);
}

// Truncates the double product directly, without the float step of RateAfterStones or the 0.1 of
// RateOnOpen. Merging the three functions would change the numbers shown.
int32_t RateAfterMultiplier(const Choice& choice, float base, bool bonus) {
    return WithBonus(RefineProduct(choice, base) * static_cast<double>(100.0f), bonus);
}

ConfirmRates TakeConfirmRates(int32_t& rate) {
    // The long rate is a fifth of the rate before capping, so this has to come before the
    // assignment below. A rate of 120 gives 99 and 24, and leaves 99 behind; a second call without
    // a recalculation would give 99 and 19.
    const ConfirmRates rates{ShownRate(rate), rate / 5};
    rate = ShownRate(rate);
    return rates;
}

// The short rate goes with 5 pieces or 7 days, the long rate with 10 pieces or 30 days. Both
// format strings go through snprintf, which turns "%%" into a single percent sign.
std::string ConfirmText(int32_t recipe, const ConfirmRates& rates) {
    const bool  counted = IsCountedRecipe(recipe);
    char        line[160];
    std::string text;
    std::snprintf(line, sizeof line,
                  counted ? "该道具您拥有5个的成功率为%d%%,\n" : "该道具您拥有7天的成功率为%d%%,\n",
                  rates.shortRate);
    text += line;
    std::snprintf(
        line, sizeof line,
        counted ? "该道具您拥有10个的成功率为%d%%,\n" : "该道具您拥有30天的成功率为%d%%,\n",
        rates.longRate);
    text += line;
    return text + "您确定合成吗？";
}

std::optional<std::string> CheckBeforeRequest(const Choice& choice, const CRefineRecipe& recipe,
                                              const RefineHeld& held) {
    // Ordered low, middle, high so that StoneIndex can index it in the loop below.
    const uint8_t placed[] = {choice.low, choice.middle, choice.high};
    for (int32_t stone = STONE_LOW; stone <= STONE_HIGH; ++stone) {
        if (StoneCount(held, stone) < placed[stone]) {
            return std::string("你的") + StoneRowOf(stone).name + "不够";
        }
    }
    if (choice.protection == PROTECT_PERFECT && StoneCount(held, STONE_PERFECT) < 1) {
        return std::string("你的") + StoneRowOf(STONE_PERFECT).name + "不够";
    }
    // k + 1 is the same factor ApplyResult deducts with, so a request that passes here has enough
    // held for the later countdown.
    if (!HasMaterialsFor(recipe, held, choice.k + 1)) {
        return std::string(SHORT_MATERIALS);
    }
    return std::nullopt;
}

// Changes the held list only. The choice and recipe must still be those the request was sent with,
// since the amounts are taken from them; recipe status has to be refreshed separately.
bool ApplyResult(int32_t result, const Choice& choice, const CRefineRecipe& recipe,
                 RefineHeld& held) {
    if (result != RESULT_SUCCESS && result != RESULT_FAILURE) {
        return false;
    }
    if (held.size() < static_cast<size_t>(KIND_COUNT)) {
        return false;  // no material reply yet: nothing to count down
    }
    const bool failure = result == RESULT_FAILURE;
    // The perfect stone spares the low, middle and high stones on failure only; on success they
    // are used up as usual.
    if (!(failure && choice.protection == PROTECT_PERFECT)) {
        UseStone(held, STONE_LOW, choice.low);
        UseStone(held, STONE_MIDDLE, choice.middle);
        UseStone(held, STONE_HIGH, choice.high);
    }
    // The protection stone itself is spent on success and on failure alike.
    if (choice.protection == PROTECT_PERFECT) {
        UseStone(held, STONE_PERFECT, 1);
    } else if (choice.protection == PROTECT_KEEP) {
        UseStone(held, STONE_KEEP, 1);
    }
    // The keep stone spares materials, not stones. A failure with two low stones, double materials
    // and keep costs two low stones and one keep stone, and leaves the materials untouched.
    if (!(failure && choice.protection == PROTECT_KEEP)) {
        for (const CRefineMaterial& need : recipe.materials) {
            CRefineMaterial& record = held[need.kind];
            record.count =
                LessClamped(record.count, need.count * (choice.k + 1), MaterialName(need.kind));
        }
    }
    return true;
}

int32_t ProgressPosition(uint8_t count) {
    // Truncates to a whole percentage: 24 of 49 is about 48.98 and gives 48. The clamp holds
    // counts above 49 at 100; 50 would otherwise give 102.
    const double position = static_cast<double>(count) * static_cast<double>(1.0f / 49.0f) *
                            static_cast<double>(100.0f);
    return std::clamp(static_cast<int32_t>(position), 0, 100);
}

std::optional<InfoReply> ReadInfoReply(CMsg& msg) {
    InfoReply reply;
    uint8_t   n = 0;
    MsgReadByte(msg, reply.progress);
    MsgReadByte(msg, n);
    // The entry count is a single byte, so a message can make this allocate at most 255 entries.
    reply.entries.resize(n);
    for (InfoEntry& entry : reply.entries) {
        MsgReadByte(msg, entry.kind);
        MsgReadByte(msg, entry.count);
    }
    // One test after all the reads covers the whole message, so a short one gives nullopt and
    // never a partly filled list.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("alchemy materials %u end early (%u entries promised); ignored",
                        msg.GetID(), n);
        return std::nullopt;
    }
    return reply;
}

// Builds a new list instead of updating the old one, so a kind the reply doesn't mention ends up
// at 0. If a kind appears twice, the later entry wins.
RefineHeld HeldFromInfo(const InfoReply& reply) {
    RefineHeld held = MakeRefineHeld();
    for (const InfoEntry& entry : reply.entries) {
        // Tested before the range check, since 255 is also past the last kind and would otherwise
        // log a warning for an ordinary filler entry.
        if (entry.kind == KIND_SKIP) {
            continue;
        }
        if (entry.kind >= KIND_COUNT) {
            MRV_LOG_WARNING("alchemy materials name kind %u, past the %d kinds; skipped",
                            entry.kind, KIND_COUNT);
            continue;
        }
        held[entry.kind].count = entry.count;
    }
    return held;
}

std::optional<RefineReply> ReadRefineReply(CMsg& msg) {
    RefineReply reply;
    // The reads follow the message layout: a four-byte result, then three single bytes. Their
    // order can't be changed on its own.
    msg.ReadData(&reply.result, sizeof reply.result);
    MsgReadByte(msg, reply.recipe);
    MsgReadByte(msg, reply.longTerm);
    MsgReadByte(msg, reply.progress);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("alchemy result %u ends early; ignored", msg.GetID());
        return std::nullopt;
    }
    return reply;
}

std::optional<BuyReply> ReadBuyReply(CMsg& msg) {
    BuyReply reply;
    msg.ReadData(&reply.result, sizeof reply.result);
    // Only a successful purchase carries an item. The four bytes before it aren't used but must be
    // read to reach it; for any other result the item stays 0.
    if (reply.result == 0) {
        uint32_t skipped = 0;
        msg.ReadData(&skipped, sizeof skipped);
        msg.ReadData(&reply.item, sizeof reply.item);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("stone purchase result %u ends early; ignored", msg.GetID());
        return std::nullopt;
    }
    return reply;
}

const char* RefineResultText(int32_t result) {
    switch (result) {
        case RESULT_NO_MATERIALS:
            return "材料不够";
        case RESULT_NO_STONES:
            return "所选石头不够";
        case RESULT_NO_MAGIC_STONE:
            return "神奇石头不够";
        default:
            // Success and failure land here as well as unknown codes; for a failure the text comes
            // from FailureText.
            return nullptr;
    }
}

// The wording mirrors what ApplyResult spares on a failure: stones under the perfect stone,
// materials under the keep stone.
const char* FailureText(uint8_t protection) {
    switch (protection) {
        case PROTECT_PERFECT:
            return "很抱歉您合成失败，但您装备了完璧石故不扣除您装备的炼金石";
        case PROTECT_KEEP:
            return "很抱歉您合成失败，但您装备了保留石故不扣除您的素材";
        default:
            return "很抱歉炼金失败了，请您继续努力哦";
    }
}

const char* BuyResultText(int32_t result) {
    struct RefineBuyText {
        int32_t     code;
        const char* text;
    };
    static constexpr RefineBuyText TEXTS[] = {
        {-1, "商品信息错误,请检查"},
        {-2, "密码错误 请检查"},
        {-3, "G币/M币/积分不足 请检查"},
        {-4, "空间不足 请检查"},
        {-5, "未知错误"},
        {-8, "不能购买异性服装 请检查"},
        {-13, "已经有这样的物品"},
        {-14, "道具个数达到上限，不能再购买"},
        {-18, "您所购买的炼金石数量已达到上限,不能继续购买"},
        {-30, "魅力任务未完成"},
        {-31, "徽章已领过"},
        {-32, "有低级别的徽章未领"},
        {-33, "魅力等级不足"},
        {-34, "数据库错误"},
        {-35, "魅力等级不足不能买任务卡"},
        {-36, "任务卡对应的任务已接受或已完成"},
        {-37, "该变身卡只能女生买"},
        {-38, "该变身卡只能男生买"},
    };
    // The codes have gaps, so they are searched and not used as an index. Success isn't in the
    // table and gives null like any unlisted code, so callers must handle null.
    for (const RefineBuyText& row : TEXTS) {
        if (row.code == result) {
            return row.text;
        }
    }
    return nullptr;
}

}  // namespace refine
