// Any bytes as the family shop catalogue: the sections it keeps name their items by id.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gamedata/family/FamilyMgr.h"

namespace fuzz_family_shop_file {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FamilyShopSections sections;
    ReadFamilyShopFile(std::string_view(reinterpret_cast<const char*>(data), size), sections);
    for (size_t s = 0; s < sections.size(); ++s) {
        for (size_t i = 0; i < sections[s].size(); ++i) {
            // Every kept item has a name that fits its field and an id of its own section.
            if (sections[s][i].name.size() > 31 || sections[s][i].description.size() > 127 ||
                FamilyShopItemId(s + 1, i) <= 0) {
                __builtin_trap();
            }
        }
    }
    return 0;
}

}  // namespace fuzz_family_shop_file
