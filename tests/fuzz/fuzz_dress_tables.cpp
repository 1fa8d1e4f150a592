// Any text as one of the dress tables.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gamedata/item/DressTables.h"

namespace fuzz_dress_tables {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
        case 0: {
            DressTable table;
            ParseDressTable(text, table);
            break;
        }
        case 1: {
            PetDressTable table;
            ParsePetDressTable(text, table);
            break;
        }
        case 2: {
            BabyDressTable table;
            ParseBabyDressTable(text, table);
            break;
        }
        case 3: {
            StarDressTable table;
            StarCodeSet    male, female;
            ParseStarDressTable(text, table, male, female);
            break;
        }
        default: {
            PetHeadEarTable table;
            ParsePetHeadEarTable(text, table);
            break;
        }
    }
    return 0;
}

}  // namespace fuzz_dress_tables
