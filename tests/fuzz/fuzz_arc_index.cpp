// The archive index comes from the installation folder: any bytes must fail cleanly or parse
// into tables every lookup can use. Inputs are taken as a plain index and scrambled first, so
// that mutations land on the fields themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/ArcFile.h"
#include "system/Descramble.h"

namespace fuzz_arc_index {

namespace {

uint32_t Le32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= ARC_HEADER_SIZE) {
        const uint64_t sections[] = {uint64_t{ARC_ENTRY_SIZE} * Le32(data + 4), Le32(data + 8),
                                     uint64_t{ARC_PATCH_ROW_SIZE} * Le32(data + 20)};
        uint64_t       at         = ARC_HEADER_SIZE;
        for (const uint64_t length : sections) {
            const uint64_t end = at + length < size ? at + length : size;
            ScrambleBytes(ARC_INDEX_KEY, bytes.data() + at, bytes.data() + end);
            at = end;
        }
    }
    CArcIndex   index;
    std::string error;
    if (!index.Parse(bytes.data(), bytes.size(), error)) {
        return 0;
    }
    // Whatever a lookup finds carries the name in the lookup form of the path asked for.
    std::string key;
    for (const ArcEntry& entry : index.GetEntries()) {
        const std::string_view name  = index.GetEntryName(entry);
        const ArcEntry*        found = index.FindEntry(name);
        if (found != nullptr &&
            (!CArcFile::MakeLookupKey(name, key) || index.GetEntryName(*found) != key)) {
            __builtin_trap();
        }
    }
    index.FindEntry("DATAS\\UI\\LOGIN.XML");
    return 0;
}

}  // namespace fuzz_arc_index
