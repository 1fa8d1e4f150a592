#pragma once

// The local figure's keyboard walk in the waiting rooms: an arrow held down walks the figure one
// way, its release stops it. Every start and every stop is reported (4033) with the figure's
// position so the other clients replay it; they see it as a walk broadcast (4034).
//
// The one rule: a start is only ever sent from a standing figure, and a stop only from a walking
// one, so a held key gives one start and one stop.

#include <cstdint>

#include "platform/MrvMath.h"

class CRoomAvatar;

// The send flag of the reports: the waiting room sends them at once, the match rooms with the
// frame's other messages.
enum class RoomWalkSend : int32_t { WithFrame = 0, AtOnce = 1 };

// The floor direction of an arrow key (0 up, 1 left, 2 down, 3 right); -1 for another key.
int32_t RoomArrowDirection(int32_t key);
// Reports a start (kind 0) or a stop (kind 1) at a point.
void SendRoomWalk(int32_t direction, uint8_t kind, const Vec3& at, RoomWalkSend send);
// Stops a figure that walks, or whose keyboard walk began, where it stands, and reports the stop
// with its direction; false for a standing figure (nothing is sent).
bool StopOwnRoomWalk(CRoomAvatar& own, RoomWalkSend send);
// Starts a keyboard walk from a standing figure that is free to walk, and reports it; false when
// it walks already or is held by an action (nothing is sent).
bool StartOwnRoomWalk(CRoomAvatar& own, int32_t direction, RoomWalkSend send);
