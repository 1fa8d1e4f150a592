#pragma once

// Shared by the render device's topic files: a state block's record, which the state file fills
// and the device's destructor frees.

#include "platform/RenderDevice.h"

struct CRenderDevice::StateBlock {
    DeviceState           values;
    std::vector<uint32_t> keys;  // sorted, unique
};
