/*
 * Answers garden lookups from constant tables, with no state that changes. Seed slots count from 0
 * and index the seed and preview tables directly, while plant kinds and name kinds count from 1
 * and are shifted down by one. A plant kind is turned into a name kind for its growth need, but
 * into a mesh row by a different rule. Slots and kinds are range-checked before indexing, and a
 * bad one gives null, zero or an empty string.
 */
#include "gamedata/house/GardenTables.h"

#include <iterator>

namespace {

// The row position is the slot number, shared with kSeedPreviews, so both tables must keep the
// same order. The growth figures also match kGrowthNeeded: slots 0-10 agree with name kind slot +
// 1, and slots 11-16 with name kind slot + 2. Slot 11, for example, has 650, as does name kind 13.
constexpr SeedSlot kSeedSlots[SEED_SLOTS] = {
    {12839, 1500, 500, 250},   {12837, 3000, 1200, 600}, {101000, 800, 80, 40},
    {101001, 500, 80, 40},     {100140, 800, 120, 60},   {15320, 2500, 900, 450},
    {101003, 2000, 800, 400},  {101002, 800, 200, 100},  {0, 0, 0, -1},
    {101115, 300, 300, 300},   {0, 800, 200, 100},       {101202, 650, 10000, 400},
    {101203, 800, 10000, 450}, {202093, 100, 500, 0},    {202094, 200, 200, 0},
    {202095, 400, 500, 0},     {202096, 800, 900, 0},
};

// Indexed by name kind - 1, not by plant kind. Plant kind 21 becomes name kind 17 and so needs
// 400.
constexpr int32_t kGrowthNeeded[PLANT_NAME_KINDS] = {
    1500, 3000, 800, 500, 800, 2500, 2000, 800, 0, 300, 800, 800, 650, 800, 100, 200, 400, 800};

// One row per slot, with columns for grade 0, grade 1 and any other grade. Slots 0-9 show the
// mature meshes of kGrown rows 1-10, so a changed mesh there usually has to change in both tables.
constexpr const char* kSeedPreviews[SEED_SLOTS][3] = {
    {"101007_hua04.msh", "101058_hua04.msh", "101080_hua04.msh"},
    {"101020_hua17.msh", "101071_hua17.msh", "101093_hua17.msh"},
    {"101006_hua03.msh", "101057_hua03.msh", "101079_hua03.msh"},
    {"101012_hua09.msh", "101063_hua09.msh", "101085_hua09.msh"},
    {"101008_hua05.msh", "101059_hua05.msh", "101081_hua05.msh"},
    {"101011_hua08.msh", "101062_hua08.msh", "101084_hua08.msh"},
    {"101009_hua06.msh", "101060_hua06.msh", "101082_hua06.msh"},
    {"101010_hua07.msh", "101061_hua07.msh", "101083_hua07.msh"},
    {"101010_hua07.msh", "101061_hua07.msh", "101083_hua07.msh"},
    {"101101_hua03.msh", "101104_hua06.msh", "101107_hua09.msh"},
    {"101021_hua18.msh", "101072_hua18.msh", "101094_hua18.msh"},
    {"101207_hua02.msh", "101210_hua05.msh", "101209_hua04.msh"},
    {"101211_hua06.msh", "101211_hua06.msh", "101213_hua08.msh"},
    {"101229_hua02.msh", "101229_hua02.msh", "101229_hua02.msh"},
    {"101231_hua04.msh", "101231_hua04.msh", "101231_hua04.msh"},
    {"101233_hua06.msh", "101233_hua06.msh", "101233_hua06.msh"},
    {"101235_hua08.msh", "101235_hua08.msh", "101235_hua08.msh"},
};

// Sprouts: every kind but the mystery seed's (kind 10) looks alike.
constexpr const char* kSprouts[3] = {"101004_hua01.msh", "101055_hua01.msh", "101077_hua01.msh"};
constexpr const char* kMysterySprouts[3] = {"101099_hua01.msh", "101102_hua04.msh",
                                            "101105_hua07.msh"};

// Growing and mature meshes of the rows 1-18; kind 9 repeats 8, kinds 19-22 repeat 13-16.
// Columns: grade 0 stage 2, grade 0 stage 3, grade 1 stage 2, 3, grade 2 stage 2, 3.
constexpr const char* kGrown[18][6] = {
    {"101005_hua02.msh", "101007_hua04.msh", "101056_hua02.msh", "101058_hua04.msh",
     "101078_hua02.msh", "101080_hua04.msh"},
    {"101019_hua16.msh", "101020_hua17.msh", "101070_hua16.msh", "101071_hua17.msh",
     "101092_hua16.msh", "101093_hua17.msh"},
    {"101015_hua12.msh", "101006_hua03.msh", "101073_hua19.msh", "101057_hua03.msh",
     "101095_hua19.msh", "101079_hua03.msh"},
    {"101017_hua14.msh", "101012_hua09.msh", "101068_hua14.msh", "101063_hua09.msh",
     "101090_hua14.msh", "101085_hua09.msh"},
    {"101014_hua11.msh", "101008_hua05.msh", "101065_hua11.msh", "101059_hua05.msh",
     "101087_hua11.msh", "101081_hua05.msh"},
    {"101016_hua13.msh", "101011_hua08.msh", "101067_hua13.msh", "101062_hua08.msh",
     "101089_hua13.msh", "101084_hua08.msh"},
    {"101013_hua10.msh", "101009_hua06.msh", "101064_hua10.msh", "101060_hua06.msh",
     "101086_hua10.msh", "101082_hua06.msh"},
    {"101018_hua15.msh", "101010_hua07.msh", "101069_hua15.msh", "101061_hua07.msh",
     "101091_hua15.msh", "101083_hua07.msh"},
    {"101018_hua15.msh", "101010_hua07.msh", "101069_hua15.msh", "101061_hua07.msh",
     "101091_hua15.msh", "101083_hua07.msh"},
    {"101100_hua02.msh", "101101_hua03.msh", "101103_hua05.msh", "101104_hua06.msh",
     "101106_hua08.msh", "101107_hua09.msh"},
    {"101026_hua23.msh", "101027_hua24.msh", "101075_hua21.msh", "101076_hua22.msh",
     "101097_hua21.msh", "101098_hua22.msh"},
    {"101024_hua21.msh", "101025_hua22.msh", "101066_hua12.msh", "101074_hua20.msh",
     "101088_hua12.msh", "101096_hua20.msh"},
    {"101228_hua01.msh", "101229_hua02.msh", "101229_hua02.msh", "101229_hua02.msh",
     "101229_hua02.msh", "101229_hua02.msh"},
    {"101230_hua03.msh", "101231_hua04.msh", "101231_hua04.msh", "101231_hua04.msh",
     "101231_hua04.msh", "101231_hua04.msh"},
    {"101232_hua05.msh", "101233_hua06.msh", "101233_hua06.msh", "101233_hua06.msh",
     "101233_hua06.msh", "101233_hua06.msh"},
    {"101234_hua07.msh", "101235_hua08.msh", "101235_hua08.msh", "101235_hua08.msh",
     "101235_hua08.msh", "101235_hua08.msh"},
    {"101206_hua01.msh", "101207_hua02.msh", "101214_hua09.msh", "101215_hua10.msh",
     "101208_hua03.msh", "101209_hua04.msh"},
    {"101210_hua05.msh", "101211_hua06.msh", "101216_hua11.msh", "101217_hua12.msh",
     "101212_hua07.msh", "101213_hua08.msh"},
};

// Any grade besides 0 and 1, negative ones included, lands in the last column, so the result is
// always a valid index.
int32_t GradeColumn(int32_t grade) {
    return grade == 0 ? 0 : grade == 1 ? 1 : 2;
}

}  // namespace

// The pointer refers to constant data and stays valid for the whole run. Slot 8 has a row too, so
// a non-null result does not mean that the seed is on sale.
const SeedSlot* SeedSlotOf(int32_t slot) {
    return slot >= 0 && slot < SEED_SLOTS ? &kSeedSlots[slot] : nullptr;
}

bool SeedPricedInG(int32_t slot) {
    return slot >= 11 && slot <= 13;
}

int32_t PlantNameKind(int32_t plantKind) {
    if (plantKind < 1 || plantKind > 22) {
        return 0;
    }
    // Kinds 17-20 fold back onto 13-16, so 13 and 17 share a name and a growth need, while 21 and
    // 22 become 17 and 18. PotPlantMesh folds 19-22 instead, so a name kind must not be used to
    // pick a mesh.
    return plantKind <= 16 ? plantKind : plantKind - 4;
}

int32_t GrowthNeeded(int32_t nameKind) {
    return nameKind >= 1 && nameKind <= PLANT_NAME_KINDS ? kGrowthNeeded[nameKind - 1] : 0;
}

// Grade 1 lowers a need of 1500 to 75 percent, which is 1125. An unknown grade gets the caller's
// fallback here, whereas the mesh lookups treat it as the best pot.
int32_t PotGradeRate(int32_t grade, int32_t other) {
    switch (grade) {
        case 0:
            return 100;
        case 1:
            return 75;
        case 2:
            return 50;
        default:
            return other;
    }
}

const char* SeedPreviewMesh(int32_t grade, int32_t slot) {
    return slot >= 0 && slot < SEED_SLOTS ? kSeedPreviews[slot][GradeColumn(grade)] : "";
}

const char* PotPlantMesh(int32_t grade, int32_t stage, int32_t plantKind) {
    // Tested before the stage, so a kind outside the range has no sprout either.
    if (plantKind < 1 || plantKind > 22) {
        return "";
    }
    const int32_t column = GradeColumn(grade);
    if (stage == 1) {
        return plantKind == 10 ? kMysterySprouts[column] : kSprouts[column];
    }
    // Only 2 and 3 may pass, because stage - 2 picks one of the two columns that belong to a
    // grade.
    if (stage != 2 && stage != 3) {
        return "";
    }
    // Rows: 1-18 as they are, 19-22 the rows of 13-16.
    const int32_t row = plantKind >= 19 ? plantKind - 6 : plantKind;
    // Grade 1, stage 3, kind 20: the row is 14 and the column 1 * 2 + 1 = 3, so kGrown[13][3]
    // gives "101231_hua04.msh".
    return kGrown[row - 1][column * 2 + (stage - 2)];
}
