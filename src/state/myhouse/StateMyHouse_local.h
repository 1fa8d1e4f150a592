#pragma once

// Shared by the own house's topic files.

#include <cstdint>

#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/NetHandler.h"
#include "platform/LogMgr.h"

constexpr int32_t  MY_HOUSE_TO_ROOM      = 6;
constexpr int32_t  MY_HOUSE_TO_MALL      = 14;
constexpr int32_t  MY_HOUSE_TO_HALL      = 16;
constexpr int32_t  MY_HOUSE_TO_REPLAY    = 18;
constexpr int32_t  MY_HOUSE_TO_REPLAY_KX = 19;
constexpr int32_t  MY_HOUSE_TO_FAMILY    = 23;
constexpr int32_t  MY_HOUSE_TO_SHARED    = 26;
constexpr int32_t  MY_HOUSE_HALL_BACK    = 12;  // the exit's hall entry code
constexpr int32_t  MY_HOUSE_HALL_SHOP    = 21;
constexpr int32_t  MY_HOUSE_HALL_FAMILY  = 23;
constexpr uint32_t MY_HOUSE_FADE_MS      = 1000;
constexpr int32_t  MY_HOUSE_SOUND_HIDE   = 230;
constexpr int32_t  MY_HOUSE_SOUND_SHOW   = 231;
constexpr uint8_t  MY_HOUSE_POT          = 1;  // the own garden has one pot

inline void SendMyHouse(const CMsg& msg, int32_t flag = 1) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

template <class T>
T MyHouseRead(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

// A reply that came short is logged and changes nothing.
inline bool MyHouseWhole(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the house's %s (%u) came short; ignored", what, msg.GetID());
        return false;
    }
    return true;
}
