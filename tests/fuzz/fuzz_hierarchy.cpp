// The hierarchy reader: a parsed file is posed, searched and copied as the client would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "system/HierarchyResource.h"

namespace fuzz_hierarchy {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CHierarchyResource hierarchy;
    std::string        error;
    if (!hierarchy.LoadFromMemory(data, size, false, 0, &error)) {
        return 0;
    }
    hierarchy.UpdateWorld(MatrixIdentity());
    hierarchy.LatchPose();
    volatile bool found = hierarchy.FindBone("Bip01_Head") != nullptr;
    (void)found;
    IResource* const copy = hierarchy.Acquire();
    copy->Release();
    return 0;
}

}  // namespace fuzz_hierarchy
