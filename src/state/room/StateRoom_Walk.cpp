// The local figure's walk on a play seat: an arrow key held down walks the figure one way, its
// release stops it. Every start and every stop is reported (4033) with the figure's position so
// the other clients replay it; they see it as a walk broadcast (4034).
//
// The one rule: a start is only ever sent from a standing figure, so a held key gives one start
// and one stop, and a change of arrow gives a stop at the point of the change and a new start.

#include "avatar/RoomAvatar.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/RoomWalk.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"

void CStateRoom::SendOwnWalk(int32_t direction, uint8_t kind, const Vec3& at) {
    SendRoomWalk(direction, kind, at, RoomWalkSend::AtOnce);
}

void CStateRoom::StopOwnWalk() {
    if (g_pRoomData == nullptr || g_pRoomData->m_ownSeat >= PLAY_SEATS || m_ownAvatar == nullptr) {
        return;
    }
    CRoomAvatar& own = *m_ownAvatar;
    if (own.walkState != 1 && own.walkStartPending == 0) {
        return;
    }
    g_pRoomData->m_ownWalkSeat = g_pRoomData->m_ownSeat;
    StopOwnRoomWalk(own, RoomWalkSend::AtOnce);
}

void CStateRoom::StartOwnWalk(int32_t direction) {
    if (g_pRoomData == nullptr || g_pRoomData->m_ownSeat >= PLAY_SEATS || m_ownAvatar == nullptr) {
        return;
    }
    StartOwnRoomWalk(*m_ownAvatar, direction, RoomWalkSend::AtOnce);
}

void CStateRoom::UpdateOwnWalk() {
    if (m_ownAvatar == nullptr) {
        return;
    }
    if (m_ownWalkDirection == -1) {
        StopOwnWalk();
        return;
    }
    CRoomAvatar& own = *m_ownAvatar;
    if (own.interaction != 0 || own.oneShotBusy != 0) {
        return;  // a pair motion or a cheer plays out first
    }
    if (m_ownFurniturePlace <= 7 && !IsModeDialogOpen()) {
        // The figure gets up from its furniture first; it walks in a later frame.
        RiseFromFurniture();
        return;
    }
    if (own.walkState == 1 && own.walkStartPending != 0) {
        return;  // a walk is under way
    }
    if (m_walkRequest == 0) {
        return;
    }
    const Vec3 at = own.position;
    own.StopWalkAt(&at);
    SendOwnWalk(own.direction, 1, own.position);
    m_walkRequest = 0;
    StopOwnWalk();
    StartOwnWalk(m_ownWalkDirection);
}
