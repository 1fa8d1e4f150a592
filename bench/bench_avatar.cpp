// One frame of a dressed avatar's own work: its two attached models placed on its bones and
// all 32 item effect entries run through the placement rules (hand props, arrow-key rules and
// the hand trail among them). Target: under 10 µs a model, and nothing allocated.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "BenchAllocations.h"
#include "ModelWriter.h"
#include "TestPaths.h"
#include "avatar/AvatarModel.h"
#include "avatar/ItemEffectTables.h"
#include "system/HierarchyResource.h"

namespace {

// Returns the whole file as bytes, line ends untouched. A file that cannot be opened gives an
// empty text and no error here, so a wrong path shows up only in what the parser makes of it.
std::string ReadBenchTable(const char* name) {
    std::ifstream      in(TestSourcePath("content/avatar") / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds a skeleton in memory, so the benchmark needs no model file: the records are encoded to
// the file format and read back through the ordinary loader. The caller owns the returned
// reference and must release it.
CHierarchyResource* BenchSkeleton(const std::vector<std::pair<const char*, int>>& bones) {
    std::vector<HrcBoneRecord> records(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        records[i].name  = bones[i].first;
        // Every bone sits 3 above its parent, and bone 2, for example, is shifted by (1.0, 3.0,
        // 0.25). The height matters: the check after the loop takes an emitter at y = 0 as one
        // that was never placed.
        records[i].local = MatrixTranslation(0.5f * static_cast<float>(i), 3.0f, 0.25f);
        if (i + 1 < bones.size()) {
            records[i].firstChild = static_cast<uint32_t>(i + 1);  // a chain
        }
    }
    auto*             hierarchy = new CHierarchyResource;
    const std::string bytes     = EncodeHrc(records);
    std::string       error;
    hierarchy->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false,
                              0, &error);
    return hierarchy;
}

// Sets up one dressed model outside the clock, then times the two per-frame calls alone. The
// checks come after the loop, so they add nothing to the measured time.
void BM_AvatarAttachmentsAndItemEffects(benchmark::State& state) {
    std::string texts[4];
    for (int i = 0; i < 4; ++i) {
        texts[i] = ReadBenchTable(ITEM_EFFECT_TABLE_FILES[i]);
    }
    std::string error;
    auto        tables = CItemEffectTables::Parse(texts[0], texts[1], texts[2], texts[3], &error);
    if (tables == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The tables are installed for the whole program, not for this model, which is why the end of
    // the function takes them out again. The early return above comes before this step and has
    // nothing to undo.
    SetItemEffectTables(std::move(tables));

    CHierarchyResource* body = BenchSkeleton({{"Bip01", 0},
                                              {"Bip01_Pelvis", 0},
                                              {"Bip01_Spine", 0},
                                              {"Bip01_Spine1", 0},
                                              {"Bip01_Neck", 0},
                                              {"Bip01_Head", 0},
                                              {"Bip01_L_Hand", 0},
                                              {"Bip01_R_Hand", 0},
                                              {"Bip01_L_Foot", 0},
                                              {"Bip01_R_Foot", 0},
                                              {"Bip01_R_Thigh", 0},
                                              {"Bip01_L_Thigh", 0},
                                              {"Bip01_L_Calf", 0},
                                              {"Bip01_R_Calf", 0},
                                              {"Bip01_L_UpperArm", 0},
                                              {"Bip01_R_UpperArm", 0},
                                              {"Bip01_L_Clavicle", 0},
                                              {"Bip01_R_Clavicle", 0},
                                              {"Bip01_L_Forearm", 0},
                                              {"Bip01_R_Forearm", 0},
                                              {"Bip01_Ponytail1", 0}});
    CAvatarModel        model(body);
    // Drops only this function's reference. The model goes on using the skeleton, as do the two
    // attachments that share wingBones, so a release must not come before the constructors that
    // take the pointer.
    body->Release();
    CHierarchyResource* wingBones = BenchSkeleton({{"Bip01", 0}, {"Bone04", 0}, {"Bone08", 0}});
    auto*               wings     = new CAvatarModel(wingBones);
    auto*               tail      = new CAvatarModel(wingBones);
    wingBones->Release();
    wings->followSpine = 2;
    tail->followPelvis = 1;
    tail->followHead   = 1;
    model.AttachModelA(wings);
    model.AttachModelB(tail);
    // Gives the bones their world positions before the first placement reads them. The loop does
    // not repeat this step, so the body stands still and its cost is not part of the result.
    model.UpdateWorldTransform(true);

    // Every entry set, each to a code whose rule runs: the slot's own items, and for the
    // entries no item is worn in, codes whose rules place other emitters.
    const int32_t codes[ITEM_EFFECT_ENTRIES] = {
        7121,   20251, 25537, 20249, 24027, 27002, 23215, 23952, 21023,  20750, 102027,
        7002,   7067,  7113,  7089,  7083,  17279, 7238,  7302,  102005, 16424, 1000308,
        102035, 23216, 23689, 1424,  29040, 28319, 23849, 13765, 12826,  20239};
    for (int32_t k = 0; k < ITEM_EFFECT_ENTRIES; ++k) {
        model.itemEffectCode[k] = codes[k];
    }
    model.itemEffectCode[25] = 0;  // the suit goes to the partner manager, not timed here

    // Whatever the first placement sets up falls outside the clock and the allocation count, so
    // the loop measures a steady frame.
    model.PlaceItemEffects(&model.itemEffectMode);  // warm: first placements
    const Vec3 before = model.itemEffectEmitter[16].GetPosition();
    // Zeroed as the last step before the loop, because loading the tables and building the models
    // allocate. The counter covers the whole program, so an allocation from anywhere during the
    // loop fails the benchmark.
    g_benchAllocations = 0;
    for (auto _ : state) {
        model.UpdateAttachments();
        model.PlaceItemEffects(&model.itemEffectMode);
        benchmark::ClobberMemory();
    }
    if (g_benchAllocations != 0) {
        state.SkipWithError("the frame allocated");
    }
    // The body never moves, so the height must match the warm pass exactly, without a tolerance.
    // The second test is needed because an emitter left at the origin would also read the same
    // both times.
    if (model.itemEffectEmitter[16].GetPosition().y != before.y ||
        model.itemEffectEmitter[16].GetPosition().y == 0.0f) {
        state.SkipWithError("emitter 16 was not placed on its bone");
    }
    SetItemEffectTables(nullptr);
}
BENCHMARK(BM_AvatarAttachmentsAndItemEffects)->Unit(benchmark::kMicrosecond);

}  // namespace
