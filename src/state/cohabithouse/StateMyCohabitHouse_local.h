#pragma once

// Shared by the shared house's topic files.

#include <cstdint>

#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/NetHandler.h"

constexpr int32_t  HOUSE_STATE_HALL      = 16;
constexpr int32_t  HOUSE_STATE_MALL      = 14;
constexpr int32_t  HOUSE_STATE_REPLAY    = 18;
constexpr int32_t  HOUSE_STATE_REPLAY_KX = 19;
constexpr int32_t  HOUSE_LEAVE_BACK      = 12;  // the exit button's and Escape's leave code
constexpr int32_t  HOUSE_LEAVE_SHOP      = 21;  // on through the hall to the shops
constexpr uint32_t HOUSE_FADE_MS         = 1000;
constexpr uint32_t HOUSE_PET_REPORT_MS   = 60000;  // 11018 at most this often with a pet out
constexpr uint32_t HOUSE_BABY_REPORT_MS  = 60000;  // 11506 with a baby
constexpr uint32_t HOUSE_TASK_FRAME_MS   = 150;
constexpr int32_t  HOUSE_SOUND_HELP      = 231;

// The record index of held-item flags 1..29: the record's flag array numbers the flags by the
// profile's groups, 1..25 in the idle table's order, then the four the table does not use in
// their record order (index 6 is no held item's).
constexpr int8_t HELD_FLAG_INDEX[30] = {-1, 0,  9,  10, 8,  11, 12, 13, 14, 15, 16, 18, 19, 20, 17,
                                        21, 22, 23, 24, 25, 26, 27, 28, 29, 3,  2,  1,  4,  5,  7};

inline void SendHouse(const CMsg& msg, int32_t flag = 1) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}
inline void SendHouseEmpty(uint16_t id, int32_t flag = 1) {
    SendHouse(CMsg(id), flag);
}
// A resident's record in the house data (seat 0 the host, 1 the partner); null for another seat.
inline CPlayerInfo* HouseResidentRecord(int32_t seat) {
    return g_pHouseRoomData != nullptr && seat >= 0 && seat < 2
               ? g_pHouseRoomData->GetResident(static_cast<size_t>(seat))
               : nullptr;
}
