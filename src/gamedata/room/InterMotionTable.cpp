// The interaction motion catalogue and the pet action tables.

#include "gamedata/room/InterMotionTable.h"

#include <cstring>
#include <iterator>

#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/Gbk.h"

namespace {

using P = InterMotionPair;
constexpr InterMotionRow MOTIONS[INTER_MOTION_KINDS] = {
    {"贴面舞步", 101181, 1, P::MixedOnly},   {"乖乖听话", 101181, 2, P::MixedOnly},
    {"激情拥抱", 101181, 3, P::MixedOnly},   {"嘻哈", 101182, 1, P::Any},
    {"友好拥抱", 101182, 2, P::Any},         {"双手击掌", 101182, 3, P::Any},
    {"顶牛牛", 101180, 1, P::Any},           {"扛起", 101180, 2, P::ManInvites},
    {"不倒翁", 101180, 3, P::Any},           {"性感双人舞1", 101190, 1, P::MixedOnly},
    {"性感双人舞2", 101191, 1, P::MixedOnly}, {"性感双人舞3", 101192, 1, P::MixedOnly},
    {"性感双人舞4", 101195, 1, P::MixedOnly}, {"性感双人舞5", 101196, 1, P::MixedOnly},
    {"性感双人舞6", 101197, 1, P::MixedOnly}, {"野蛮动作", 100894, 1, P::MixedOnly},
    {"甜蜜调皮", 100893, 1, P::MixedOnly},   {"打雪仗", 101255, 1, P::Any},
    {"就是欺负你", 101291, 1, P::MixedOnly}, {"你最漂亮", 101292, 1, P::MixedOnly},
};

constexpr const char* DOUBLE_DANCE = "男女玩家在等待房间内将展现一段令人赞叹的性感舞蹈";

// The item kinds that keep the two worn cards.
constexpr int32_t WORN_CARD_KINDS[2] = {52, 55};

constexpr PetActionRow PET_FIRST[PET_ACTIONS] = {
    {"高兴", true, false}, {"悲伤", true, false}, {"再见", true, false}, {"加油", true, false},
    {"示好", true, false}, {"抱", false, true},   {"不屑", true, false}, {"胜利", false, true},
    {"倒", true, false},   {"失败", false, true}, {"OTL", true, false},  {"欢庆", false, true},
};
constexpr PetActionRow PET_SECOND[PET_ACTIONS] = {
    {"高兴", true, false}, {"悲伤", true, false}, {"再见", true, false}, {"加油", true, false},
    {"求爱", true, false}, {"抱", false, true},   {"胜利", false, true}, {"怒", true, false},
    {"失败", false, true}, {"倒", true, false},   {"OTL", true, false},  {"欢庆", false, true},
};

}  // namespace

const InterMotionRow* FindInterMotion(int32_t kind) {
    return kind >= 0 && kind < INTER_MOTION_KINDS ? &MOTIONS[kind] : nullptr;
}

std::optional<int32_t> InterMotionKindOf(int32_t card, uint8_t variant) {
    for (int32_t kind = 0; kind < INTER_MOTION_KINDS; ++kind) {
        if (MOTIONS[kind].card == card && MOTIONS[kind].variant == variant) {
            return kind;
        }
    }
    return std::nullopt;
}

const char* InterMotionDescription(int32_t kind, bool localMale) {
    switch (kind) {
        case 0: return "男女互相搂着对方的腰部，女方头放在男方胸口。轻轻地慢摇";
        case 1:
            return localMale ? "女方微微低着头，男方在对方头上轻轻的摸2下，女方头部微微摇动"
                             : "男方微微低着头，女方在对方头上轻轻的摸2下，男方头部微微摇动";
        case 2:
            return localMale ? "男方冲过去抱起女方（面对面），女方双腿胯在男方腰部，男方双手托在臀部。旋转几圈"
                             : "女方跳起抱住男方（面对面），双脚跨在男方腰部，男方双手托在臀部。旋转几圈";
        case 3: return "两人上前一步握住对方的手，之后互相拉一下撞向对方，肩膀和肩膀相撞之后分开";
        case 4: return "两人上前一步走，互相搭肩拥抱，拥抱时拍拍对方";
        case 5: return "两人站立向前走一步，双手互相击掌，做出庆祝的动作";
        case 6: return "两人头顶着头，双手放在背上，在原地转2圈";
        case 7: return "将对方扛起来，旋转三圈后放下";
        case 8: return "站在对方面前，用手指一推，对方玩家脚钉在地上不动，上身象不倒翁一样摇来摇去";
        case 9: case 10: case 11: case 12: case 13: case 14: return DOUBLE_DANCE;
        case 15: return "男生和女生将会播放一段野蛮风格甜蜜的动作";
        case 16: return "男生和女生将会播放一段调皮风格的甜蜜动作";
        case 17: case 18: case 19: return MOTIONS[kind].name;
        default: return "";
    }
}

bool HasInterMotionCard(const CPlayerInfo& player, int32_t kind) {
    const InterMotionRow* const row = FindInterMotion(kind);
    if (row == nullptr) {
        return false;
    }
    if (kind >= 18) {
        return player.equippedByKind[WORN_CARD_KINDS[kind - 18]] == row->card;
    }
    for (const int32_t code : player.equippedByKind) {
        if (code == row->card) {
            return true;
        }
    }
    // Nothing fills the per-kind codes from the server yet: an owned card is worn.
    if (g_pMyItemList != nullptr) {
        for (const CMyItem& item : g_pMyItemList->items) {
            if (item.code == row->card) {
                return true;
            }
        }
    }
    return false;
}

bool HasPetActionMenu(int32_t petKind) {
    return petKind >= PET_KIND_FIRST && petKind <= PET_KIND_LAST;
}

const PetActionRow* PetActionTable(int32_t petKind) {
    return petKind == PET_KIND_FIRST ? PET_FIRST : PET_SECOND;
}

int32_t FindPetAction(int32_t petKind, const char* gbkName) {
    const PetActionRow* const table = PetActionTable(petKind);
    for (int32_t i = 0; i < PET_ACTIONS; ++i) {
        if (Gbk(table[i].name) == gbkName) {
            return i;
        }
    }
    return PET_ACTION_NONE;
}

const char* PetActionWord(int32_t petKind, int32_t index) {
    if (petKind < PET_KIND_FIRST || index < 0 || index >= PET_ACTIONS) {
        return nullptr;
    }
    return PetActionTable(petKind)[index].name;
}
