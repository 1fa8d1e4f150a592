/*
 * Finds the sentence for a pet's skill from its kind and level. A kind with a fixed line is
 * answered first; otherwise the level is turned into a step and the group that lists the kind
 * supplies the text of that step. The lookup works in UTF-8 on constant tables, and the
 * PetSkillText overloads convert its result to GBK.
 */
#include "gamedata/pet/PetSkillTexts.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "gamedata/CodeText.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/Gbk.h"

namespace {

// Ten steps cover levels 0 to 49 and the eleventh belongs to level 50 alone.
constexpr int32_t STEPS           = 11;
constexpr int32_t LEVELS_PER_STEP = 5;
constexpr int32_t TOP_LEVEL       = 50;

// Every group needs a text for each step, since the lookup indexes texts without a further check.
struct SkillGroup {
    std::array<int32_t, 6>         kinds;  // 0 pads a shorter list
    std::array<const char*, STEPS> texts;
};

// Each line whole: the shop group's ninth step is "9折" (ten percent), not "90折".
constexpr SkillGroup GROUPS[] = {
    {{1000000, 1000001, 1000015, 1000305, 1000308, 1000310},
     {"增加百分之5的经验获取", "增加百分之7的经验获取", "增加百分之9的经验获取",
      "增加百分之11的经验获取", "增加百分之13的经验获取", "增加百分之15的经验获取",
      "增加百分之17的经验获取", "增加百分之19的经验获取", "增加百分之21的经验获取",
      "增加百分之23的经验获取", "增加百分之25的经验获取"}},
    {{1000002, 1000008, 1000017},
     {"Showtime蓄力所需notes减少5%", "Showtime蓄力所需notes减少6%", "Showtime蓄力所需notes减少7%",
      "Showtime蓄力所需notes减少8%", "Showtime蓄力所需notes减少9%", "Showtime蓄力所需notes减少10%",
      "Showtime蓄力所需notes减少12%", "Showtime蓄力所需notes减少14%",
      "Showtime蓄力所需notes减少16%", "Showtime蓄力所需notes减少18%",
      "Showtime蓄力所需notes减少20%"}},
    {{1000003, 1000009, 1000010, 1000307, 1000309},
     {"5%概率将Bad或Miss替换成Perfect。", "7%概率将Bad或Miss替换成Perfect。",
      "9%概率将Bad或Miss替换成Perfect。", "11%概率将Bad或Miss替换成Perfect。",
      "13%概率将Bad或Miss替换成Perfect。", "15%概率将Bad或Miss替换成Perfect。",
      "17%概率将Bad或Miss替换成Perfect。", "19%概率将Bad或Miss替换成Perfect。",
      "21%概率将Bad或Miss替换成Perfect。", "23%概率将Bad或Miss替换成Perfect。",
      "25%概率将Bad或Miss替换成Perfect。"}},
    {{1000004, 1000005, 1000016},
     {"5%机率抵挡道具攻击", "7%机率抵挡道具攻击", "9%机率抵挡道具攻击", "11%机率抵挡道具攻击",
      "13%机率抵挡道具攻击", "15%机率抵挡道具攻击", "17%机率抵挡道具攻击", "19%机率抵挡道具攻击",
      "21%机率抵挡道具攻击", "23%机率抵挡道具攻击", "25%机率抵挡道具攻击"}},
    {{1000006, 1000007},
     {"购物时享受99折。", "购物时享受98折。", "购物时享受97折。", "购物时享受96折。",
      "购物时享受95折。", "购物时享受94折。", "购物时享受93折。", "购物时享受92折。",
      "购物时享受91折。", "购物时享受9折。", "购物时享受88折。"}},
};

constexpr CodeText FIXED[] = {
    {1000011, "开朗活泼，心情值减少速度减半"},  {1000012, "开朗活泼，心情值减少速度减半"},
    {1000013, "开朗活泼，心情值减少速度减半"},  {1000014, "开朗活泼，心情值减少速度减半"},
    {1000018, "开朗活泼，心情值减少速度减半"},  {1000122, "性感妖娆的猫女，可以进化2次"},
    {1000123, "可爱无敌的小公主，可以进化2次"},
};

}  // namespace

const char* PetSkillTextUtf8(int32_t kind, int32_t level) {
    // This comes before the level check, so a fixed line is found even for a negative level or one
    // past 50.
    if (const char* const fixed = TextForCode(FIXED, kind)) {
        return fixed;
    }
    // Kind 0 has to stop here: the search below would find it among the zeros that pad the shorter
    // kind lists.
    if (kind == 0 || level < 0 || level > TOP_LEVEL) {
        return "";
    }
    // Level 7 gives step 1, 49 gives 9 and 50 gives 10, the last index of texts.
    const int32_t step = std::min(level / LEVELS_PER_STEP, STEPS - 1);
    for (const SkillGroup& group : GROUPS) {
        if (std::find(group.kinds.begin(), group.kinds.end(), kind) != group.kinds.end()) {
            return group.texts[static_cast<size_t>(step)];
        }
    }
    return "";
}

std::string PetSkillText(int32_t kind, int32_t level) {
    const char* const utf8 = PetSkillTextUtf8(kind, level);
    // The lookup returns an empty string and never null, so its first character can be read
    // directly; empty text skips the conversion.
    return *utf8 != '\0' ? Gbk(utf8) : std::string();
}

std::string PetSkillText(const CAvatarInfo& pet) {
    return PetSkillText(pet.kind, pet.level);
}
