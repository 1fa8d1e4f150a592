#pragma once

// The partner-pet dialog's fixed tables: experience per level, evolution levels and costs, the
// price of keeping an expired pet, the twelve moves, the monster previews, the loot names and
// the texts of the replies' result codes. Texts are UTF-8; callers convert them once to GBK.

#include <cstdint>
#include <optional>

namespace pettables {

constexpr int32_t KIND_CAT_GIRL    = 1000122;  // "maonv" skeletons
constexpr int32_t KIND_GIRL        = 1000123;  // "girl" skeletons
constexpr int32_t KIND_FIRST_MOVES = 1000120;  // the four kinds with moves and evolution
constexpr int32_t KIND_LAST_MOVES  = 1000123;
constexpr int32_t MOVE_COUNT       = 12;
constexpr int32_t EXP_LEVELS       = 50;  // levels 0..49 have a row

// Experience that fills level `level`'s bar; 0 for a level without a row (the bar stays empty).
int32_t ExperienceForLevel(int32_t level);
// The bar's fill 0..100; a level without a row, or level 0, shows 0.
int32_t ExperiencePercent(int32_t level, int32_t experience);
// The level an evolution from `stage` needs, for the four evolving kinds; nullopt otherwise.
std::optional<int32_t> EvolutionLevel(int32_t kind, int32_t stage);
// M money of the next evolution from `stage` (0..2); 0 outside the table.
int32_t EvolutionCost(int32_t kind, int32_t stage);
// M money that keeps an expired pet for ever; 0 for a kind missing from the table.
int32_t RenewalPrice(int32_t kind);

struct PetMove {
    const char* name120;   // kind 1000120
    const char* name;      // kinds 1000121..1000123
    int32_t     level;     // pet level the move needs
    int32_t     group120;  // colour group of the label, kind 1000120
    int32_t     group;     // the others
    int32_t     action;    // pet action it plays
    int32_t     price122;  // M money, kind 1000122
    int32_t     price123;  // kind 1000123
};
// Move m of 0..11; null past the table.
const PetMove* MoveAt(int32_t m);
const char*    MoveName(const PetMove& move, int32_t kind);
bool           KindHasMoves(int32_t kind);
// The learning price; nullopt for the kinds whose moves carry no price (1000120, 1000121).
std::optional<int32_t> MovePrice(const PetMove& move, int32_t kind);

struct MonsterPreview {
    float scale;
    float offsetY;
};
std::optional<MonsterPreview> MonsterPreviewOf(int32_t kind);

// The loot's name under its picture; null for a code without one.
const char* LootName(int32_t code);

// The texts of a reply's result code; null for a code with none.
const char* ChargeText(int32_t code);     // 11001
const char* AbandonText(int32_t code);    // 11003
const char* UseItemText(int32_t code);    // 11005 (-11 has its own format)
const char* StateText(int32_t code);      // 11007
const char* RenewText(int32_t code);      // 11021
const char* EvolveText(int32_t code);     // 11025
const char* LearnText(int32_t code);      // 11027
const char* ItemRenewText(int32_t code);  // 7011

}  // namespace pettables
