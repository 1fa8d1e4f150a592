#pragma once

// The growing system's data: where the garden is asked from, the pot level and the two care
// bytes sent with a care action. Only what the house room's garden uses is here yet; the
// garden dialogs that fill the rest come with the house subsystem.

#include <cstdint>

class CGrowSysData;
inline CGrowSysData* g_pGrowSysData = nullptr;

class CGrowSysData {
public:
    CGrowSysData() { g_pGrowSysData = this; }
    ~CGrowSysData() {
        if (g_pGrowSysData == this) {
            g_pGrowSysData = nullptr;
        }
    }
    CGrowSysData(const CGrowSysData&)            = delete;
    CGrowSysData& operator=(const CGrowSysData&) = delete;

    int32_t m_gardenPlace = 0;  // 1 while the own-house state is open, else 0
    uint8_t m_potLevel    = 0;  // 0-2
    uint8_t m_careByte1   = 0;
    uint8_t m_careByte2   = 0;
};
