// Expressions over the seats and the figures' poses: the server answers every client of the
// room, which shows the picture over each seat of that nickname or plays the pose on the seat's
// figure. Two pictures per seat, one for each expression set; each hides once it has played.

#include <cstdio>
#include <cstring>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/RoomAvatar.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/room/StateRoom.h"

namespace {

constexpr const char* EXPRESSION_FOLDER = "Expressions\\";
constexpr uint32_t    EXPRESSION_FRAME_MS = 120;  // a swell and a rest of about two seconds
// Above the name plate, one set beside the other.
constexpr DevRect EXPRESSION_RECTS[2] = {{-80, -132, -16, -68}, {16, -132, 80, -68}};

}  // namespace

std::string RoomExpressionFile(int32_t set, uint8_t first, uint8_t second) {
    char file[48];
    if (set == 0) {
        std::snprintf(file, sizeof file, "Monkey_Expression%u%u.an", unsigned{first}, unsigned{second});
    } else {
        std::snprintf(file, sizeof file, "ZazarEradu_Expression%u.an", unsigned{first});
    }
    return file;
}

void CStateRoom::CreateExpressionPictures() {
    const CPicFolderScope folder(EXPRESSION_FOLDER);
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        Ctl2D::CCtlStatic* const panel = m_overheads[seat].panel.get();
        for (int32_t set = 0; set < 2; ++set) {
            m_expressions[seat][set] = nullptr;
            if (panel == nullptr) {
                continue;
            }
            auto picture = std::make_unique<Ctl2D::CCtlStatic>();
            if (!picture->Create("empty.an", &EXPRESSION_RECTS[set], panel, 1)) {
                continue;
            }
            picture->SetAnimFrameTime(EXPRESSION_FRAME_MS);
            picture->Show(false);
            m_expressions[seat][set] = picture.release();  // the panel owns its children
        }
    }
}

Ctl2D::CCtlStatic* CStateRoom::GetExpressionPicture(int32_t seat, int32_t set) const {
    return IsSeat(seat) && (set == 0 || set == 1) ? m_expressions[seat][set] : nullptr;
}

void CStateRoom::OnExpression(CMsg& msg, int32_t set) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("expression (%u): no result; ignored", static_cast<unsigned>(msg.GetID()));
        return;
    }
    if (result != 0) {
        return;
    }
    std::string nickname;
    uint8_t     first = 0, second = 0;
    msg >> nickname;
    MsgReadByte(msg, first);
    if (set == 0) {
        MsgReadByte(msg, second);
    }
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("expression (%u): too short; ignored", static_cast<unsigned>(msg.GetID()));
        return;
    }
    const std::string file = RoomExpressionFile(set, first, second);
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        Ctl2D::CCtlStatic* const picture = m_expressions[seat][set];
        if (player == nullptr || picture == nullptr || GetSeatAvatar(seat) == nullptr ||
            nickname != std::string(player->nickname, strnlen(player->nickname, sizeof player->nickname))) {
            continue;
        }
        {
            // The set's animations, loaded with the room's pictures.
            const CPicFolderScope folder(EXPRESSION_FOLDER);
            if (Ctl2D::CEftAnimation* const animation = picture->GetBackground()) {
                animation->SetAnimation(file);
                animation->SetRepeatTimes(1);
                animation->Stop();  // from the first frame, its one cycle not yet played
            }
        }
        picture->Show(true);
    }
}

void CStateRoom::HideEndedExpressions() {
    for (auto& seat : m_expressions) {
        for (Ctl2D::CCtlStatic* const picture : seat) {
            Ctl2D::CEftAnimation* const animation = picture != nullptr ? picture->GetBackground() : nullptr;
            if (animation != nullptr && picture->IsShownFlag() && animation->GetCount() >= 1) {
                picture->Show(false);
                animation->Stop();  // rewound for the next expression
            }
        }
    }
}

void CStateRoom::HideSeatExpressions(int32_t seat) {
    if (!IsSeat(seat)) {
        return;
    }
    for (Ctl2D::CCtlStatic* const picture : m_expressions[seat]) {
        if (picture != nullptr) {
            picture->Show(false);
        }
    }
}

void CStateRoom::OnOwnPose(CMsg& msg) {
    int32_t result = 0;
    uint8_t pose   = 0;
    msg.ReadData(&result, 4);
    if (result == 0) {
        MsgReadByte(msg, pose);
    }
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("own pose (3035): too short; ignored");
        return;
    }
    if (result != 0) {
        return;  // the next request is not held back
    }
    CRoomAvatar* const       avatar = GetSeatAvatar(g_pRoomData->m_ownSeat);
    const CPlayerInfo* const own    = OwnPlayer();
    if (avatar == nullptr || own == nullptr) {
        return;
    }
    avatar->PlayPose(pose, own->gender);
    const INormalTimer* const timer =
        g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetNormalTimer() : nullptr;
    avatar->SetLastInteractionTime(timer != nullptr ? timer->GetTime() : Now());
}

void CStateRoom::OnSeatPose(CMsg& msg) {
    uint8_t seat = 0, pose = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, pose);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("seat pose (3036): too short; ignored");
        return;
    }
    const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);  // null past the seats
    CRoomAvatar* const       avatar = GetSeatAvatar(seat);
    if (player != nullptr && avatar != nullptr) {
        avatar->PlayPose(pose, player->gender);
    }
}
