// Walking in the match rooms: a player's arrows walk the own figure (each start and stop is
// reported), the others' walks come back as broadcasts, a spectator's arrows move the camera
// over the room; standing figures play idle motions, and the name tags are drawn far to near.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlStatic.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "state/RoomWalk.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/matchroom/StateMatchRoom_local.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"

using namespace matchroom;

namespace {

constexpr float CAMERA_PAN_PER_MS = 0.02f * 3.0f;
constexpr float PAN_MIN_X = -300.0f, PAN_MAX_X = 258.0f;
constexpr float PAN_MIN_Z = -70.0f, PAN_MAX_Z = 70.0f;
constexpr float TARGET_RAISE = 50.0f;

bool ChatTyping() {
    return g_pKeyboardFocusSink != nullptr && g_pKeyboardFocusSink == Find("ChatEdit");
}

bool MotionStopped(CAvatarModel* model) {
    CHierarchyResource* const  skeleton = model->GetHierarchy();
    const CMotionPlayer* const player = skeleton != nullptr ? skeleton->GetMotionPlayer() : nullptr;
    return player != nullptr && !player->IsPlaying();
}

}  // namespace

bool MatchRoomFigureShown(float figureZ, float eyeZ) {
    return figureZ - eyeZ >= CStateMatchRoom::NEAR_HIDE;
}

Vec3 MatchRoomPanFocus(Vec3 focus, int32_t direction, uint32_t dt) {
    const float step = static_cast<float>(dt) * CAMERA_PAN_PER_MS;
    switch (direction) {
        case 0:
            focus.z += step;
            break;
        case 1:
            focus.x -= step;
            break;
        case 2:
            focus.z -= step;
            break;
        case 3:
            focus.x += step;
            break;
        default:
            return focus;
    }
    return MatchRoomClampFocus(focus);
}

Vec3 MatchRoomClampFocus(Vec3 focus) {
    focus.x = std::clamp(focus.x, PAN_MIN_X, PAN_MAX_X);
    focus.z = std::clamp(focus.z, PAN_MIN_Z, PAN_MAX_Z);
    return focus;
}

// --- the arrows ---------------------------------------------------------------------------------

void CStateMatchRoom::OnArrowKeyDown(int32_t key) {
    if (ModalOpen() || g_pRoomData == nullptr) {
        return;
    }
    const int32_t direction = RoomArrowDirection(key);
    // While the chat is typed in, the arrows are its history's alone.
    if (!ChatTyping() && direction >= 0) {
        if (g_pRoomData->m_ownSeat < PLAY_SEATS) {
            m_walkDir = direction;
            // A press that stopped a walk has reported its stop; one from standing does so when
            // the walk starts.
            m_walkKeyHeld = StopWalk() ? WALK_PRESS_STOPPED : WALK_PRESS_STANDING;
        } else if (g_pRoomData->m_ownSeat < SEATS) {
            m_camDir = direction;
            if (m_camMoving == 0) {
                m_camLastTime = Now();
            }
            m_camMoving = 1;
        }
    }
    if (g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->OnHistoryKey(key);
    }
}

void CStateMatchRoom::OnArrowKeyUp(int32_t key) {
    if (ModalOpen() || g_pRoomData == nullptr) {
        return;
    }
    if (g_pRoomData->m_ownSeat < PLAY_SEATS) {
        if (RoomArrowDirection(key) >= 0 && RoomArrowDirection(key) == m_walkDir) {
            m_walkDir = -1;
            StopWalk();
        }
    } else {
        m_camMoving = 0;
    }
}

// --- the own walk -------------------------------------------------------------------------------

void CStateMatchRoom::StartWalk(int32_t direction) {
    if (g_pRoomData == nullptr || g_pRoomData->m_ownSeat >= PLAY_SEATS || m_myAvatar == nullptr) {
        return;
    }
    StartOwnRoomWalk(*m_myAvatar, direction, RoomWalkSend::WithFrame);
}

bool CStateMatchRoom::StopWalk() {
    if (g_pRoomData == nullptr || g_pRoomData->m_ownSeat >= PLAY_SEATS || m_myAvatar == nullptr) {
        return false;
    }
    return StopOwnRoomWalk(*m_myAvatar, RoomWalkSend::WithFrame);
}

// A new press becomes a walk in the next frame: the figure stops where it is (reported once a
// press) and starts the new way.
void CStateMatchRoom::UpdateWalk() {
    if (m_myAvatar == nullptr) {
        return;
    }
    if (m_walkDir == -1) {
        StopWalk();
        return;
    }
    if (m_myAvatar->walkState == 1 && m_myAvatar->walkStartPending != 0) {
        return;
    }
    if (m_walkKeyHeld == 0) {
        return;
    }
    // Every press is a stop with the old direction, then a start the new way: the others replay
    // the turn from the point where it was made.
    if (m_walkKeyHeld == WALK_PRESS_STANDING && g_pRoomData != nullptr &&
        g_pRoomData->m_ownSeat < PLAY_SEATS) {
        const Vec3 at = m_myAvatar->position;
        m_myAvatar->StopWalkAt(&at);
        SendRoomWalk(m_myAvatar->direction, 1, m_myAvatar->position, RoomWalkSend::WithFrame);
    }
    m_walkKeyHeld = 0;
    StopWalk();
    StartWalk(m_walkDir);
}

void CStateMatchRoom::OnWalkAck(CMsg& msg) {
    uint8_t seat = 0, direction = 0, state = 0;
    float   xyz[3] = {};
    MsgReadByte(msg, seat);
    MsgReadByte(msg, direction);
    MsgReadByte(msg, state);
    msg.ReadData(xyz, sizeof xyz);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("a walk (4034) is short; ignored");
        return;
    }
    if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) {
        MRV_LOG_WARNING("a walk of seat %u names no place on the stage; ignored", seat);
        return;
    }
    g_pRoomData->m_ownWalkSeat = seat;
    if (seat >= PLAY_SEATS || seat == g_pRoomData->m_ownSeat) {
        return;
    }
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    if (player == nullptr) {
        return;
    }
    player->facingByte = direction;
    player->moveState  = state;
    std::memcpy(player->position, xyz, sizeof xyz);
    ApplyWalk(seat);
}

void CStateMatchRoom::ApplyWalk(int32_t seat) {
    if (g_pRoomData == nullptr || seat < 0 || seat >= PLAY_SEATS ||
        seat == g_pRoomData->m_ownSeat) {
        return;
    }
    const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    CRoomAvatar* const       avatar = m_seatAvatars[seat].get();
    if (player == nullptr || avatar == nullptr) {
        return;
    }
    const Vec3 at{player->position[0], player->position[1], player->position[2]};
    if (player->moveState == 0) {
        avatar->SetPosition(at.x, at.y, at.z);
        avatar->StartWalk(player->facingByte);
    } else if (player->moveState == 1) {
        avatar->SetFacing(player->facingByte);
        avatar->StopWalkAt(&at);
    }
}

// --- the spectator's camera ---------------------------------------------------------------------

void CStateMatchRoom::UpdateSpectatorCamera() {
    if (m_camMoving != 1) {
        return;
    }
    const uint32_t now = Now();
    const uint32_t dt  = now - m_camLastTime;
    m_camLastTime      = now;
    m_previousFocus    = m_focus;
    if (m_camDir < 0 || m_camDir > 3) {
        ApplySpectatorCamera();
        return;
    }
    m_focus = MatchRoomPanFocus(m_focus, m_camDir, dt);
    ApplySpectatorCamera();
}

void CStateMatchRoom::ApplySpectatorCamera() {
    if (g_pCameraMgr == nullptr) {
        return;
    }
    CCamera* const camera = g_pCameraMgr->GetActiveCamera();
    const Vec3     eye    = camera->GetEye();
    camera->InitLookAt(
        {m_focus.x, eye.y + m_focus.y - m_previousFocus.y, eye.z + m_focus.z - m_previousFocus.z},
        {m_focus.x, m_focus.y + TARGET_RAISE, m_focus.z});
}

// --- idle motions and the tags' order -----------------------------------------------------------

void CStateMatchRoom::RefreshIdleMotions() {
    if (g_pRoomData == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        CRoomAvatar* const       avatar = m_seatAvatars[seat].get();
        CAvatarModel* const      model  = avatar != nullptr ? avatar->GetModel() : nullptr;
        if (player == nullptr || model == nullptr || !MotionStopped(model)) {
            continue;
        }
        CMotionResource* motion = nullptr;
        if (m_stage && seat == 0) {
            motion = g_pMotionLib->GetRandomDollMotion();  // the stage's host is a doll
        } else {
            motion = g_pMotionLib->GetRandomMotion(MatchRoomIdleCategory(player->idleKind),
                                                   player->gender != 0);
        }
        model->PlayMotion(motion, 0, 1, 0, 0, -1, -1);
    }
}

void CStateMatchRoom::SortSeatOverlays() {
    // Stable insertion sort from last frame's order: seats without a figure first, then the
    // deepest figure to the nearest, so near tags are drawn over far ones.
    const auto before = [this](int32_t a, int32_t b) {
        const CRoomAvatar* const fa = m_seatAvatars[a].get();
        const CRoomAvatar* const fb = m_seatAvatars[b].get();
        if (fa == nullptr || fb == nullptr) {
            return fa == nullptr && fb != nullptr;
        }
        return fa->avatarDepth > fb->avatarDepth;
    };
    for (int32_t i = 1; i < SEATS; ++i) {
        const int32_t seat = m_overlayOrder[i];
        int32_t       j    = i - 1;
        while (j >= 0 && before(seat, m_overlayOrder[j])) {
            m_overlayOrder[j + 1] = m_overlayOrder[j];
            --j;
        }
        m_overlayOrder[j + 1] = seat;
    }
    if (m_orderLinked && m_linkedOrder == m_overlayOrder) {
        return;
    }
    // Re-linked at the head of their parent, the first of the order drawn first.
    for (int32_t i = SEATS - 1; i >= 0; --i) {
        Ctl2D::CCtlWindow* const tag    = m_tags[m_overlayOrder[i]].window.get();
        Ctl2D::CCtlWindow* const parent = tag != nullptr ? tag->GetParent() : nullptr;
        if (parent != nullptr) {
            tag->RemoveFromParent();
            parent->AddChild(tag);
        }
    }
    m_linkedOrder = m_overlayOrder;
    m_orderLinked = true;
}
