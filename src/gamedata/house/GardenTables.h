#pragma once

// The garden's numbers: what each seed slot of the seed dialog costs and brings, the growth a
// plant needs to ripen, and the meshes of the seed previews and of the potted plants by pot
// grade, growth stage and plant kind. The texts are in PlantTables.h.
//
// Plant kinds run 1-22; the name kind is the plant kind up to 16 and the plant kind - 4 above
// it (1-18). Seed slots run 0-16; slot 8 (the beginner's peach) is never offered.

#include <cstddef>
#include <cstdint>

inline constexpr int32_t SEED_SLOTS           = 17;  // the own house offers all of them
inline constexpr int32_t SEED_SLOTS_ELSEWHERE = 13;
inline constexpr int32_t PLANT_NAME_KINDS     = 18;

struct SeedSlot {
    int32_t productCode;  // 0: none, or the server's pick
    int32_t growth;       // before the pot grade
    int32_t price;        // in the slot's currency, before the price percent
    int32_t goldLeaves;   // -1: not for sale in leaves
};

// Nothing for a slot outside 0-16.
const SeedSlot* SeedSlotOf(int32_t slot);
// Slots 11-13 are priced in G, the rest in M.
bool SeedPricedInG(int32_t slot);

// The name kind of a plant kind; 0 for a kind outside 1-22.
int32_t PlantNameKind(int32_t plantKind);
// The growth a name kind needs to ripen (kind 9 needs none); 0 outside 1-18.
int32_t GrowthNeeded(int32_t nameKind);
// A pot grade's share of that need in percent: 100, 75, 50; `other` for any other grade.
int32_t PotGradeRate(int32_t grade, int32_t other);

// The preview mesh of a seed slot in a pot of a grade (0, 1, anything else the best); empty
// outside 0-16.
const char* SeedPreviewMesh(int32_t grade, int32_t slot);
// The mesh of a potted plant by pot grade (0, 1, anything else the best), growth stage (1-3)
// and plant kind (1-22); empty for a stage or kind outside them.
const char* PotPlantMesh(int32_t grade, int32_t stage, int32_t plantKind);
