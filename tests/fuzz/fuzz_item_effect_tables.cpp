// Any text as each of the four item effect tables in turn; a table that is taken must be safe
// for the model's frame: every rule placed and every row created on a model without bones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ModelWriter.h"
#include "avatar/AvatarModel.h"
#include "avatar/ItemEffectTables.h"
#include "system/HierarchyResource.h"

namespace fuzz_item_effect_tables {

namespace {

CAvatarModel& FuzzModel() {
    static CAvatarModel* model = [] {
        auto* hierarchy = new CHierarchyResource;
        // One bone named Bip01: the rules' other bones are missing, as in a damaged skeleton.
        HrcBoneRecord root;
        root.name               = "Bip01";
        const std::string bytes = EncodeHrc({root});
        std::string       error;
        hierarchy->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  false, 0, &error);
        CAvatarModel* m = CreateAvatarModel(hierarchy);
        hierarchy->Release();
        return m;
    }();
    return *model;
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int table = 0; table < 4; ++table) {
        std::string_view texts[4] = {};
        texts[table]              = text;
        std::string error;
        auto tables = CItemEffectTables::Parse(texts[0], texts[1], texts[2], texts[3], &error);
        if (tables == nullptr) {
            continue;
        }
        CAvatarModel& model = FuzzModel();
        for (const PlaceStep& step : tables->GetPlaceSteps()) {
            model.itemEffectCode[static_cast<uint32_t>(step.code) % ITEM_EFFECT_ENTRIES] =
                step.code;
        }
        for (const CreateRow& row : tables->GetCreateRows()) {
            model.itemEffectCode[static_cast<uint32_t>(row.code) % ITEM_EFFECT_ENTRIES] = row.code;
        }
        SetItemEffectTables(std::move(tables));
        model.PlaceItemEffects(&model.itemEffectMode);
        for (int32_t k = 0; k < ITEM_EFFECT_ENTRIES; ++k) {
            model.CreateItemEffect(0, k, 1);
        }
        model.ClearItemEffects();
        SetItemEffectTables(nullptr);
    }
    return 0;
}

}  // namespace fuzz_item_effect_tables
