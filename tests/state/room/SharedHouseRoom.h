#pragma once

// The shared house room the house and garden tests stand in: Ann, the master, at seat 0 and the
// local player at seat 1, in house room set 2 (scene 40, four pots) of house 77.

#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "platform/Gbk.h"

inline void SeatSharedHouseRoom(CRoomData& room, CPlayerInfo& ann, CPlayerInfo* local) {
    SetText(ann.nickname, "Ann");
    room.m_seatPlayers[0] = &ann;
    room.m_seatStates[0]  = SEAT_OCCUPIED;
    room.m_seatPlayers[1] = local;
    room.m_seatStates[1]  = SEAT_OCCUPIED;
    room.m_ownSeat        = 1;
    room.m_masterSeat     = 0;
    room.m_houseRoom      = 1;
    room.m_houseRoomSet   = 2;
    room.m_houseId        = 77;
}
