// Any bytes as the family shop catalogue: the sections it keeps name their items by id.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gamedata/FamilyMgr.h"

namespace fuzz_family_shop_file {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FamilyShopSections sections;
    ReadFamilyShopFile(std::string_view(reinterpret_cast<const char*>(data), size), sections);
    static volatile size_t sink  = 0;
    size_t                 bytes = 0;
    for (size_t s = 0; s < sections.size(); ++s) {
        for (size_t i = 0; i < sections[s].size(); ++i) {
            bytes += sections[s][i].name.size() + sections[s][i].description.size() +
                     static_cast<size_t>(FamilyShopItemId(s + 1, i) & 1);
        }
    }
    sink = bytes;
    return 0;
}

}  // namespace fuzz_family_shop_file
