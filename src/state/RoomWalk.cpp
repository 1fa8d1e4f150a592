/*
 * Starts and stops the local figure's walk and reports both in one message layout. walkState and
 * walkStartPending together decide whether the figure counts as walking, and StartOwnRoomWalk and
 * StopOwnRoomWalk test them in opposite ways, so a repeated key sends no second start.
 */
#include "state/RoomWalk.h"

#include "avatar/RoomAvatar.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/InputKeys.h"
#include "state/hall/StateCommunityHall_local.h"

int32_t RoomArrowDirection(int32_t key) {
    // Callers must filter out -1, as StartOwnRoomWalk does not check its direction.
    switch (key) {
        case KC_UP:
            return 0;
        case KC_LEFT:
            return 1;
        case KC_DOWN:
            return 2;
        case KC_RIGHT:
            return 3;
        default:
            return -1;
    }
}

void SendRoomWalk(int32_t direction, uint8_t kind, const Vec3& at, RoomWalkSend send) {
    CMsg msg(MSG_ROOM_WALK_REQUEST);
    MsgWriteByte(msg, static_cast<uint32_t>(direction));
    MsgWriteByte(msg, kind);
    const float xyz[3] = {at.x, at.y, at.z};
    msg.WriteData(xyz, sizeof xyz);
    // Without a net handler the report is dropped, though the figure still starts or stops
    // locally.
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, static_cast<int>(send));
    }
}

bool StopOwnRoomWalk(CRoomAvatar& own, RoomWalkSend send) {
    if (own.walkState != 1 && own.walkStartPending == 0) {
        return false;
    }
    const Vec3 at = own.position;
    own.StopWalkAt(&at);
    SendRoomWalk(own.direction, 1, own.position, send);
    return true;
}

bool StartOwnRoomWalk(CRoomAvatar& own, int32_t direction, RoomWalkSend send) {
    if (own.walkState == 1 || own.walkStartPending != 0 || own.oneShotBusy != 0 ||
        own.couplePoseBusy != 0) {
        return false;
    }
    SendRoomWalk(direction, 0, own.position, send);
    own.StartWalk(static_cast<uint32_t>(direction));
    // Blocks a second start, and allows a stop, even before walkState reads 1.
    own.walkStartPending = 1;
    return true;
}
