// Any bytes as the item cache or the set cache, read by a fresh catalogue that can write
// nowhere, so a bad file costs nothing but its check.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gamedata/item/ItemInfoMgr.h"

namespace fuzz_item_cache {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CItemInfoMgr      mgr;
    mgr.SetCacheDir("/nonexistent/marivo-fuzz");
    if ((data[0] & 1) != 0) {
        mgr.LoadSetCache(bytes);
    } else if (mgr.LoadItemCache(bytes)) {
        mgr.BuildItemLists();
    }
    return 0;
}

}  // namespace fuzz_item_cache
