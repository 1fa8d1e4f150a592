// Seats: moving between a play seat and a spectator seat, seat moves and swaps, the master's
// opening, closing and removing of seats, house furniture, others' walks, the spectator's
// camera, and leaving the room (by the button, the server's reply or a removal).

#include <algorithm>
#include <cstring>
#include <utility>

#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlStatic.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "gamedata/CodeText.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"

namespace {

// Seat messages and button clicks become changes to the room's figures, plates, buttons and
// camera. A button handler sends a request, and the later reply or broadcast does the rest. A seat
// move or swap takes the old figures down, lets BuildSeatAvatars and RefreshSeatView renew the
// room, and then calls PlaceSeat, which needs the built figure. Sitting down and rising share
// m_savedFlags, so a seat's flags must be saved before they are restored. Leaving sets m_nextState
// and m_backgroundRequest, then runs the closing effects or sets m_leaveNow. The spectator's
// camera follows m_follow, which panning moves by elapsed time.
constexpr int32_t SOUND_LEAVE = 230;
// Works out at 0.06 units for each millisecond, so a 50 ms gap between two pans moves the focus 3
// units whatever the frame rate.
constexpr float   PAN_UNITS_PER_MS = 0.02f * 3.0f;
constexpr float   CAMERA_MIN_X = -340.0f, CAMERA_MIN_Z = -50.0f;
constexpr float   CAMERA_MAX_X = 150.0f, CAMERA_MAX_Z = 230.0f;
constexpr Vec3    ROOM_EYE{0.0f, 65.0f, -240.0f};
constexpr Vec3    ROOM_LOOK{0.0f, 20.0f, 200.0f};

// A code without a row here makes TextForCode return null, and OnSeatToggleRefused then shows no
// box.
constexpr CodeText TOGGLE_REFUSALS[] = {
    {-1, "旁观位置已满，无法旁观"},
    {-2, "玩家栏的位置已满，无法进入"},
    {-3, "您的同屋伙伴不在房间中，您无法旁观"},
};

// The ten companion flags the room saves while a figure lies or sits on furniture.

void SaveFlags(CRoomAvatar& avatar, std::array<std::array<uint8_t, 16>, 10>& saved, int32_t seat,
               int32_t clearCount) {
    // The table is indexed by flag first and seat second. Every flag is copied before it may be
    // cleared, and clearCount limits the clearing to the first entries: with 2, flags 0 and 1 go
    // to zero while the other eight stay in force on the figure.
    for (int32_t i = 0; i < 10; ++i) {
        saved[i][seat] = avatar.modeFlags[ROOM_SAVED_FLAGS[i]];
        if (i < clearCount) {
            avatar.modeFlags[ROOM_SAVED_FLAGS[i]] = 0;
        }
    }
}

// Writes back all ten flags however few SaveFlags cleared, so any change made to them while the
// figure was on the furniture is lost. It relies on an earlier save for the same seat.
void RestoreFlags(CRoomAvatar& avatar, const std::array<std::array<uint8_t, 16>, 10>& saved,
                  int32_t seat) {
    for (int32_t i = 0; i < 10; ++i) {
        avatar.modeFlags[ROOM_SAVED_FLAGS[i]] = saved[i][seat];
    }
}

}  // namespace

// Height is left alone; only the floor position is bounded. A focus at x 200, z -80 comes back as
// x 150, z -50.
void CStateRoom::ClampSpectatorFocus(Vec3* point) {
    point->x = std::clamp(point->x, CAMERA_MIN_X, CAMERA_MAX_X);
    point->z = std::clamp(point->z, CAMERA_MIN_Z, CAMERA_MAX_Z);
}

void CStateRoom::StartPanning(int32_t direction) {
    m_panDirection = direction;
    // The clock is stamped only when panning begins. Stamping it on a repeated call would throw
    // away the time since the last step and make the camera stall while the call repeats.
    if (m_panning != 1) {
        m_lastPanTime = Now();
    }
    m_panning = 1;
}

void CStateRoom::PanSpectatorCamera() {
    if (m_panning != 1) {
        return;
    }
    const uint32_t now  = Now();
    const float    step = static_cast<float>(now - m_lastPanTime) * PAN_UNITS_PER_MS;
    m_lastPanTime       = now;
    // The old focus is kept before the step because PlaceSpectatorCamera adds the height
    // difference between the two to the eye. Panning changes x or z alone, so that difference is
    // zero here and the eye keeps its height.
    m_previousFollow    = m_follow;
    switch (m_panDirection) {
        case 0: m_follow.z += step; break;
        case 1: m_follow.x -= step; break;
        case 2: m_follow.z -= step; break;
        case 3: m_follow.x += step; break;
        // An unknown direction moves nothing, but the clock has already advanced, so the idle time
        // is not added to a later step.
        default: PlaceSpectatorCamera(); return;
    }
    ClampSpectatorFocus(&m_follow);
    PlaceSpectatorCamera();
}

void CStateRoom::PlaceSpectatorCamera() {
    if (g_pCameraMgr == nullptr) {
        return;
    }
    CCamera* const camera = g_pCameraMgr->GetActiveCamera();
    const Vec3     eye    = camera->GetEye();
    // The eye sits 280 units behind the focus and looks at a point 70 above it. Its height is
    // relative: an eye at 120 goes to 130 when the focus rises from 0 to 10. Calling this again
    // with m_previousFollow unchanged would add the same 10 once more.
    camera->InitLookAt({m_follow.x, eye.y + m_follow.y - m_previousFollow.y, m_follow.z - 280.0f},
                       {m_follow.x, m_follow.y + 70.0f, m_follow.z});
}

// --- seat toggle and refusals --------------------------------------------------------------------

void CStateRoom::OnSeatToggleButton(Ctl2D::CCtlEventSink* /*sender*/) {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomAvatar* const own = GetSeatAvatar(g_pRoomData->m_ownSeat);
    // In a house room a seated figure gives up its furniture before the seat request goes out, and
    // the flag is dropped at once without waiting for a reply.
    if (g_pRoomData->m_houseRoom != 0 && own != nullptr && own->modeFlags[ROOM_AVATAR_SEATED] != 0) {
        hall::SendEmpty(MSG_ROOM_FURNITURE_LEAVE);
        own->modeFlags[ROOM_AVATAR_SEATED] = 0;
    }
    // A local player who takes part sends no seat request, though the furniture message above may
    // already have gone.
    if (m_localTakesPart == 0) {
        g_pRoomData->m_interactInvite = 0;
        hall::SendEmpty(MSG_ROOM_SEAT_TOGGLE);
    }
}

void CStateRoom::OnSeatToggleRefused(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        return;
    }
    if (const char* const text = TextForCode(TOGGLE_REFUSALS, result)) {
        hall::Box(1, text);
    }
}

void CStateRoom::OnSeatStateChanged(CMsg& msg) {
    uint8_t seat = 0, state = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, state);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        return;
    }
    if (state == 255) {
        hall::Box(1, "该玩家装备防踢卡，无法踢出舞台");
    }
    // The seat byte of the message is not used to pick the seat. The loop goes by the room data's
    // seat states instead, so those must be up to date by now, and several removed seats are
    // cleared in one pass.
    for (int32_t k = 0; k < SEATS; ++k) {
        if (g_pRoomData->GetSeatState(k) == SEAT_REMOVED) {
            if (k < PLAY_SEATS) {
                m_masterSeatCopy = g_pRoomData->m_masterSeat;
            }
            TakeDownSeat(k);
            HideOverhead(k);
        }
    }
    ShowPlayPlates();
    RefreshSeatView();
}

// --- leaving -------------------------------------------------------------------------------------

void CStateRoom::OnLeaveButton(Ctl2D::CCtlEventSink* /*sender*/) {
    if (m_partnerChannel != 0 || g_pRoomData == nullptr) {
        return;
    }
    const CPlayerInfo* const own = OwnPlayer();
    // A dancer who is ready must cancel that before leaving; the master is exempt. The test uses
    // m_masterSeatCopy, which the seat handlers here renew from the room data.
    if (own != nullptr && own->readyByte != 0 && m_masterSeatCopy != g_pRoomData->m_ownSeat) {
        return;
    }
    hall::SendEmpty(MSG_ROOM_LEAVE);
    hall::Box(0, "退回大厅……");
}

void CStateRoom::OnLeaveRoomAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        return;
    }
    // A refusal closes the box that OnLeaveButton put up and changes nothing else, so the player
    // stays in the room.
    if (result != 0) {
        if (UI() != nullptr) {
            UI()->CloseMessageBox();
        }
        return;
    }
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_songDlgRandomRow = 0;
    }
    // Three ways out: a partner channel leads to the match lobby, no direct destination leads to
    // the hall, and with a direct destination m_nextState keeps the value it already had.
    if (m_partnerChannel != 0) {
        m_nextState = ROOM_STATE_MATCH_LOBBY;
        hall::Box(0, "因双方人数不均等，无法开局");
    } else if (m_directDestination == 0) {
        m_nextState = ROOM_STATE_HALL;
    }
    m_backgroundRequest = 1;
    RestartLeaveEffects();
    hall::PlaySE(SOUND_LEAVE);
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
    Ctl2D::CCtlEventSink* const shown = hall::Find("uidisplay");
    // Without the tranwin12 effect, or with uidisplay on show, the room does not wait for the
    // closing effects and asks to leave at once.
    if ((shown != nullptr && shown->IsShownFlag()) || hall::FindEffect("tranwin12") == nullptr) {
        m_leaveNow = 1;
    }
}

// A removal goes to the hall regardless of m_partnerChannel or m_directDestination, unlike the
// answer to the player's own request. The effects and their sound run only when the whole set
// exists; otherwise m_leaveNow ends the state directly.
void CStateRoom::OnRemovedFromRoom() {
    m_nextState         = ROOM_STATE_HALL;
    m_backgroundRequest = 1;
    if (HasAllLeaveEffects()) {
        RestartLeaveEffects();
        hall::PlaySE(SOUND_LEAVE);
    } else {
        m_leaveNow = 1;
    }
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
}

// --- house furniture -----------------------------------------------------------------------------

void CStateRoom::OnFurnitureSeatAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    uint8_t place = 0;
    // The place byte is read for a granted request alone. Expecting it in a refusal as well could
    // turn the message bad and lose the box that gives the reason.
    if (result == 0) {
        MsgReadByte(msg, place);
    }
    if (msg.IsBad() || g_pRoomData == nullptr) {
        return;
    }
    if (result == -1) {
        hall::Box(1, "不在等待房间");
    } else if (result == -2) {
        hall::Box(1, "没有空位置");
    }
    // The sofa or bed request kept the figure busy until this reply, granted or refused.
    if (CRoomAvatar* const asked = GetSeatAvatar(g_pRoomData->m_ownSeat)) {
        asked->interaction = 0;
    }
    if (result != 0) {
        return;
    }
    // Kept for RiseFromFurniture, which needs to know which piece of furniture the figure gets up
    // from.
    m_ownFurniturePlace = place;
    CRoomAvatar* const own = GetSeatAvatar(g_pRoomData->m_ownSeat);
    if (OwnPlayer() == nullptr || own == nullptr) {
        return;
    }
    // The local figure has all ten flags cleared, while another player's figure loses just the
    // first two in OnPlayerSeatedOnFurniture.
    SaveFlags(*own, m_savedFlags, g_pRoomData->m_ownSeat, 10);
    PutOnFurniture(*own, *OwnPlayer(), g_pRoomData->m_ownSeat, place);
}

namespace {

// Looks through the six play seats and returns the first whose figure bears the name, or -1.
// Spectators are never found, so furniture messages about them have no effect on a figure.
int32_t FindPlaySeatByName(const std::array<std::unique_ptr<CRoomAvatar>, 16>& avatars,
                           const std::string& nickname) {
    for (int32_t seat = 0; seat < 6; ++seat) {
        if (avatars[seat] != nullptr && nickname == avatars[seat]->name) {
            return seat;
        }
    }
    return -1;
}

}  // namespace

void CStateRoom::OnPlayerSeatedOnFurniture(CMsg& msg) {
    std::string nickname;
    uint8_t     place = 0;
    msg >> nickname;
    MsgReadByte(msg, place);
    if (msg.IsBad()) {
        return;
    }
    // Stored before the name is looked up, so it changes even when no play seat matches.
    // OnPlayerRoseFromFurniture takes the standing point from it.
    m_lastFurniturePlace = place;
    const int32_t seat   = FindPlaySeatByName(m_seatAvatars, nickname);
    if (seat < 0) {
        return;
    }
    CRoomAvatar& avatar                  = *m_seatAvatars[seat];
    avatar.modeFlags[ROOM_AVATAR_SEATED] = 1;
    if (g_pPlayerInfoMgr == nullptr || g_pPlayerInfoMgr->FindPlayer(nickname) == nullptr) {
        return;
    }
    SaveFlags(avatar, m_savedFlags, seat, 2);
    PutOnFurniture(avatar, *g_pPlayerInfoMgr->FindPlayer(nickname), seat, place);
}

void CStateRoom::OnPlayerRoseFromFurniture(CMsg& msg) {
    std::string nickname;
    msg >> nickname;
    if (msg.IsBad()) {
        return;
    }
    const int32_t seat = FindPlaySeatByName(m_seatAvatars, nickname);
    if (seat < 0) {
        return;
    }
    CRoomAvatar& avatar                  = *m_seatAvatars[seat];
    avatar.modeFlags[ROOM_AVATAR_SEATED] = 0;
    RestoreFlags(avatar, m_savedFlags, seat);
    Vec3 at{};
    // If the scene has no such point, the call returns false and the figure stays where it is.
    if (RoomFurniturePoint(avatar.sceneId, m_lastFurniturePlace, true, &at)) {
        avatar.SetPosition(at.x, at.y, at.z);
    }
    const CPlayerInfo* const player =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(nickname) : nullptr;
    if (player != nullptr && player->GetCarriedPet() != nullptr) {
        RefreshSeatPet(seat, 1);
    }
}

void CStateRoom::RiseFromFurniture() {
    CPlayerInfo* const own    = OwnPlayer();
    CRoomAvatar* const avatar = m_ownAvatar;
    if (g_pRoomData == nullptr || own == nullptr || avatar == nullptr) {
        return;
    }
    // A place above 7 counts as unknown, and the player's record supplies it instead: 3 is used as
    // it is, but the 255 left by an earlier rise falls back to furnitureSeat. The value has to be
    // read before the next statement overwrites it.
    const uint8_t place = m_ownFurniturePlace > 7 ? own->furnitureSeat : m_ownFurniturePlace;
    m_ownFurniturePlace = 255;  // risen: the next frame walks
    RestoreFlags(*avatar, m_savedFlags, g_pRoomData->m_ownSeat);
    hall::SendEmpty(MSG_ROOM_FURNITURE_LEAVE);
    // A non-zero mark lets the figure rise on the spot, but only on walkable ground. Elsewhere the
    // mark is dropped, so the figure is moved to the furniture's standing point below and does not
    // end up where it cannot walk.
    if (!avatar->IsOnWalkable()) {
        m_pairMotionMark = 0;
    }
    Vec3 at{};
    if (m_pairMotionMark == 0 && RoomFurniturePoint(avatar->sceneId, place, true, &at)) {
        avatar->SetPosition(at.x, at.y, at.z);
    }
    m_pairMotionMark = 0;
    if (own->GetCarriedPet() != nullptr) {
        RefreshSeatPet(g_pRoomData->m_ownSeat, 1);
    }
    if (CAvatarModel* const model = avatar->GetModel(); model != nullptr && g_pMotionLib != nullptr) {
        model->PlayMotion(g_pMotionLib->GetRandomMotion(82, own->gender != 0), 1, 0, 0, 0, -1, -1);
    }
}

// --- seat moves, swaps and walks -------------------------------------------------------------------

void CStateRoom::TakeDownSeat(int32_t seat) {
    if (!IsSeat(seat)) {
        return;
    }
    // m_ownAvatar does not own the figure; m_seatAvatars does. It must be cleared before the reset
    // below, or it would point at a destroyed figure. BuildSeatAvatars has to run again before a
    // seat taken down here shows anyone.
    if (m_seatAvatars[seat].get() == m_ownAvatar) {
        m_ownAvatar = nullptr;
    }
    if (seat < PLAY_SEATS) {
        m_chat.SetSeatAvatar(static_cast<size_t>(seat), nullptr);  // before the figure goes
    }
    m_seatAvatars[seat].reset();
    if (seat < PLAY_SEATS) {
        m_seatBubbles.ClearSeat(seat);
    }
}

void CStateRoom::HideOwnMarker(int32_t seat) {
    if (Ctl2D::CCtlStatic* const marker = GetOwnMarker(seat)) {
        marker->Show(false);
    }
}

void CStateRoom::RenewOwnCamera() {
    m_camera = std::make_unique<CCamera>();
    m_camera->InitLookAt(ROOM_EYE, ROOM_LOOK);
    if (g_pCameraMgr != nullptr) {
        // The manager receives a plain pointer while m_camera keeps ownership, so each newly made
        // camera has to be handed over before the manager is used again.
        g_pCameraMgr->ChangeCamera(m_camera.get());
        g_pCameraMgr->Update();
    }
}

void CStateRoom::ShowSeatButtons() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const uint8_t own = g_pRoomData->m_ownSeat;
    // The two buttons exclude each other, and an own seat outside the room's range shows neither.
    // Without a player record, start, ready and cancel_ready are hidden too.
    hall::Show("look", own < PLAY_SEATS);
    hall::Show("play", own >= PLAY_SEATS && own < SEATS);
    // The master starts, the other dancers get ready; spectators do neither.
    const CPlayerInfo* const player = OwnPlayer();
    const bool dancer = own < PLAY_SEATS && player != nullptr;
    const bool master = dancer && IsMaster();
    hall::Show("start", master);
    hall::Show("ready", dancer && !master && player->readyByte == 0);
    hall::Show("cancel_ready", dancer && !master && player->readyByte != 0);
}

void CStateRoom::ShowPlayPlates() {
    if (g_pRoomData == nullptr) {
        return;
    }
    for (int32_t k = 0; k < PLAY_SEATS; ++k) {
        // An empty seat hides both kinds of plate. For an occupied seat 2, m_plateToggle 0 shows
        // AvatarName2 and hides its three angel controls; any other value does the reverse.
        const bool occupied = g_pRoomData->GetSeatPlayer(k) != nullptr;
        const std::string n = std::to_string(k);
        hall::Show("AvatarName" + n, occupied && m_plateToggle == 0);
        for (const char* stem : {"AvatarAngelValue", "AvatarAngelXin", "AvatarAngel"}) {
            hall::Show(stem + n, occupied && m_plateToggle != 0);
        }
    }
}

void CStateRoom::PlaceSeat(int32_t seat) {
    if (g_pRoomData == nullptr || !IsSeat(seat)) {
        return;
    }
    const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    CRoomAvatar* const       avatar = GetSeatAvatar(seat);
    if (player == nullptr) {
        return;
    }
    // Dancers stand where their player record says, so a rebuilt figure returns to its last known
    // place. Spectators have no such walk and get a fixed point worked out from the seat, the
    // figure and the room's set.
    if (seat < PLAY_SEATS) {
        if (avatar != nullptr) {
            avatar->SetPosition(player->position[0], player->position[1] + 1.0f, player->position[2]);
        }
        MoveSeatAvatar(seat);
        return;
    }
    if (avatar == nullptr) {
        return;
    }
    const RoomSeatPoint point =
        RoomSeatStandPoint(seat, player->formByte, avatar->gender == 1, g_pRoomData->m_roomSetKind,
                           g_pRoomData->m_houseRoom, g_pRoomData->m_houseRoomSet);
    avatar->SetPosition(point.at.x, point.at.y, point.at.z);
    if (CAvatarModel* const model = avatar->GetModel()) {
        model->SetPosition(point.at);
        // The turn is in degrees and the model wants radians: 90 becomes about 1.571. A zero turn
        // leaves the model's rotation as it was, while yawDegrees is set either way.
        if (point.turn != 0.0f) {
            model->SetRotationPYR(0.0f, point.turn * 3.14159265f / 180.0f, 0.0f);
        }
    }
    avatar->yawDegrees = point.turn;
}

void CStateRoom::OnSeatMove(CMsg& msg) {
    uint8_t from = 0, to = 0, master = 0;
    MsgReadByte(msg, from);
    MsgReadByte(msg, to);
    // Read so that a short message is rejected as bad; the master's seat itself is taken from the
    // room data below.
    MsgReadByte(msg, master);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        return;
    }
    if (!IsSeat(from) || !IsSeat(to)) {
        MRV_LOG_WARNING("a seat move from %u to %u names no seat; ignored", from, to);
        return;
    }
    HideSeatExpressions(from);
    HideSeatExpressions(to);
    const uint8_t own = g_pRoomData->m_ownSeat;
    // The room data may already name the new seat as the player's own, so both ends are compared.
    if (from == own || to == own) {
        RenewOwnCamera();
    }
    ShowSeatButtons();
    if (from < PLAY_SEATS && g_pRoomData->m_masterSeat != ROOM_NONE) {
        m_masterSeatCopy = g_pRoomData->m_masterSeat;
    }
    // The old figure goes before BuildSeatAvatars runs, and PlaceSeat follows the build because it
    // does nothing useful for a spectator seat without a figure.
    TakeDownSeat(from);
    if (to == own) {
        HideOwnMarker(from);  // the local player's mark goes with him
    }
    BuildSeatAvatars();
    RefreshSeatView();
    PlaceSeat(to);
    ShowPlayPlates();
    // The nickname follows the player. A moved-from string has no guaranteed content, hence the
    // explicit clear of the seat left behind.
    m_seatNicknames[to] = std::move(m_seatNicknames[from]);
    m_seatNicknames[from].clear();
    RefreshFreeMode();  // a guest who took a play seat gets the level chooser
}

void CStateRoom::OnSeatSwap(CMsg& msg) {
    uint8_t a = 0, b = 0, master = 0;
    MsgReadByte(msg, a);
    MsgReadByte(msg, b);
    MsgReadByte(msg, master);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        return;
    }
    if (!IsSeat(a) || !IsSeat(b)) {
        MRV_LOG_WARNING("a seat swap of %u and %u names no seat; ignored", a, b);
        return;
    }
    HideSeatExpressions(a);
    HideSeatExpressions(b);
    const uint8_t own = g_pRoomData->m_ownSeat;
    if (a == own || b == own) {
        RenewOwnCamera();
    }
    ShowSeatButtons();
    if ((a < PLAY_SEATS || b < PLAY_SEATS) && g_pRoomData->m_masterSeat != ROOM_NONE) {
        m_masterSeatCopy = g_pRoomData->m_masterSeat;
    }
    // Both figures go down before either is rebuilt, so that each seat gets a new figure for the
    // player it now holds.
    TakeDownSeat(a);
    TakeDownSeat(b);
    // The marker is hidden on the seat the local player has left. With seats 1 and 4 swapped and
    // the own seat now 4, seat 1 loses its marker.
    if (b == own) {
        HideOwnMarker(a);
    }
    if (a == own) {
        HideOwnMarker(b);
    }
    BuildSeatAvatars();
    RefreshSeatView();
    PlaceSeat(a);
    PlaceSeat(b);
    ShowPlayPlates();
}

void CStateRoom::OnSeatWalk(CMsg& msg) {
    uint8_t seat = 0, facing = 0, move = 0;
    float   target[3] = {};
    MsgReadByte(msg, seat);
    MsgReadByte(msg, facing);
    MsgReadByte(msg, move);
    msg.ReadData(target, sizeof target);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        return;
    }
    // Recorded before the checks below, so it also changes for spectators and for figures that are
    // busy.
    g_pRoomData->m_ownWalkSeat = seat;
    if (seat >= PLAY_SEATS) {
        return;
    }
    CRoomAvatar* const avatar = GetSeatAvatar(seat);
    if (avatar != nullptr && avatar->IsInInteraction()) {
        return;
    }
    if (avatar != nullptr && avatar->modeFlags[ROOM_AVATAR_SEATED] != 0) {
        // A pair motion held the figure and its partner; the walk releases both.
        ReleasePairLink(seat);
        avatar->modeFlags[ROOM_AVATAR_SEATED] = 0;
        avatar->SetPairState(0);
    }
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    // The local player's record is not overwritten by the echo of his own walk. The release of a
    // pair motion above still applies to him.
    if (player == nullptr || seat == g_pRoomData->m_ownSeat) {
        return;
    }
    player->facingByte = facing;
    player->moveState  = move;
    // The record is brought up to date before MoveSeatAvatar runs, and PlaceSeat later reads the
    // same position if the figure has to be rebuilt.
    std::memcpy(player->position, target, sizeof target);
    MoveSeatAvatar(seat);
}
