// Players taking and leaving the room's seats (3004, 3007), the whole room again (3014) and a
// ready mark (4009). The room record has applied each message before these run; every entry
// and every leave asks for the room's friend intimacies once (58003), whose answer the seat
// plates show.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "2DControl/CtlTextList.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/ChatListView.h"
#include "dialog/IUIHost.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/PlayerTexts.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "state/room/StateRoom_local.h"

namespace {

// The fame tiers of a player taking a seat. Fame above 46107 enters silently: the table ends
// there, unlike the hall's.
constexpr EntranceTier STAGE_ENTRANCE_TIERS[] = {
    {312, 1295, "玩家", ")闪亮登场", 0xFFFFA500, false, false},
    {1296, 2951, "玩家", ")粉墨登场", 0xFFFFA500, false, false},
    {2952, 5279, "玛利沃红人", ")大驾光临", 0xFFFFFFFF, true, false},
    {5280, 21311, "大明星", ")华丽现身", 0xFFFFFFFF, true, false},
    {21312, 46106, "无人不知的", ")缤纷登场", 0xFFFFFFFF, true, false},
    {46107, 46107, "天空一声巨响！", ")闪亮登场", 0xFFFFFFFF, true, true},
};

constexpr int32_t  STAGE_ENTRANCE_SOUND = 251;
constexpr int32_t  STAGE_READY_SOUND    = 240;
constexpr uint32_t STAGE_LINE_COLOUR    = 0xFF72C2FF;
constexpr int32_t  STAGE_HUNT_SCENE     = 38;  // room kind 2 always dances here
constexpr int32_t  BABY_CHEER_MOTION    = 3;  // baby actions of the motion library
constexpr int32_t  BABY_SAD_MOTION      = 4;
constexpr int32_t  STAGE_NEW_LEAN_SCENE = 37;  // room kind 4
// Candidates from which a countdown room asks for no scene.
constexpr int32_t STAGE_TEAM_NINE_SCENES = 7;

std::string StageNickname(const CPlayerInfo& player) {
    return std::string(TextOf(player.nickname));
}

}  // namespace

std::optional<EntranceLine> RoomEntranceLineOf(int32_t fame, const std::string& nickname) {
    return MakeEntranceLine(STAGE_ENTRANCE_TIERS, fame, nickname);
}

void CStateRoom::AddStageLine(const std::string& text, uint32_t colour, bool bold) {
    if (m_chat.GetLineList() != nullptr) {
        m_chat.AddLine(text, colour, bold);
        return;
    }
    if (m_allChat == nullptr && UI() != nullptr) {
        if (auto* const list = UI()->FindControlAs<Ctl2D::CCtlTextList>("AllChatList")) {
            m_allChat = std::make_unique<CChatTextList>(*list);
        }
    }
    if (m_allChat != nullptr && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->AppendLine(m_allChat.get(), text, colour, nullptr, bold);
    }
}

void CStateRoom::AnnounceEntrance(const CPlayerInfo& player) {
    if (g_pPlayerInfoMgr == nullptr || g_pPlayerInfoMgr->m_announceAllowed == 0) {
        return;
    }
    const std::optional<EntranceLine> line =
        RoomEntranceLineOf(player.level80Points, StageNickname(player));
    if (!line) {
        return;
    }
    hall::PlaySE(STAGE_ENTRANCE_SOUND);
    // The room's line list is the chat manager's main list.
    AddStageLine(line->text, line->colour, line->bold);
}

void CStateRoom::RefreshFreeMode() {
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_freeMode.Update(*g_pRoomData);
    }
    m_freeModePanel.Refresh();
}

// --- 3004 ----------------------------------------------------------------------------------------

void CStateRoom::OnEnterStage(CMsg& msg) {
    uint8_t master = 0, seat = 0;
    MsgReadByte(msg, master);
    MsgReadByte(msg, seat);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("player entered (3004) is short; ignored");
        return;
    }
    CPlayerInfo* const player =
        g_pRoomData != nullptr && IsSeat(seat) ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
    if (player != nullptr) {
        // A figure left over on the seat belongs to whoever sat there before.
        TakeDownSeat(seat);
        AnnounceEntrance(*player);
    }
    BuildSeatAvatars();
    RefreshSeatView();
    if (player != nullptr) {
        AddStageLine(
            m_seatNicknames[seat] + Gbk(seat < PLAY_SEATS ? " 进入舞台游戏" : " 进入舞台旁观"),
            STAGE_LINE_COLOUR, false);
    }
    RefreshFreeMode();
    hall::SendEmpty(MSG_ROOM_ENTER_DONE);
}

// --- 3007 ----------------------------------------------------------------------------------------

void CStateRoom::OnLeaveStage(CMsg& msg) {
    uint8_t seat = 0;
    MsgReadByte(msg, seat);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("player left (3007) is short; ignored");
        return;
    }
    if (g_pRoomData != nullptr && g_pRoomData->m_masterSeat < PLAY_SEATS) {
        m_masterSeatCopy = g_pRoomData->m_masterSeat;
    }
    // The record has emptied the seat; its figure goes with it. A seat past the tables only
    // refreshes the panels.
    if (IsSeat(seat) && m_seatAvatars[seat] != nullptr &&
        (g_pRoomData == nullptr || g_pRoomData->GetSeatPlayer(seat) == nullptr)) {
        if (!m_seatNicknames[seat].empty()) {
            AddStageLine(m_seatNicknames[seat] + Gbk(" 离开舞台"), STAGE_LINE_COLOUR, false);
        }
        m_seatNicknames[seat].clear();
        TakeDownSeat(seat);
    }
    ShowSeatButtons();
    ShowPlayPlates();
    RefreshSeatView();
    RefreshFreeMode();
    hall::SendEmpty(MSG_ROOM_ENTER_DONE);
}

// --- 3014 ----------------------------------------------------------------------------------------

void CStateRoom::OnStageInfo(CMsg& /*msg*/) {
    if (m_entryAborted != 0) {
        return;  // the room is on its way out
    }
    // The whole room again, after a song above all: every figure is built anew.
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        TakeDownSeat(seat);
    }
    ShowSeats();
    DrawRandomScene();
    if (g_pRoomData != nullptr) {
        const bool locked = g_pRoomData->m_teamMode4 == 1;
        for (const char* team : {"teamA", "teamB", "teamC", "teamFreedom"}) {
            hall::Enable(team, !locked);
        }
    }
    RedrawRandomSong();
    PlaySnapshotBabyMotions();
    RefreshFreeMode();
}

// The snapshot's value tells how each dancer's song went: a baby beside an odd one cheers, beside
// an even one other than 0 it hangs its head.
void CStateRoom::PlaySnapshotBabyMotions() {
    if (g_pRoomData == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        CRoomAvatar* const       avatar = GetSeatAvatar(seat);
        if (player == nullptr || player->seatValueI == 0 || player->GetBaby() == nullptr ||
            avatar == nullptr || avatar->GetBabyModel() == nullptr) {
            continue;
        }
        const int32_t action = player->seatValueI % 2 == 0 ? BABY_SAD_MOTION : BABY_CHEER_MOTION;
        avatar->GetBabyModel()->PlayMotion(
            g_pMotionLib->GetRandomBabyMotion(action, player->GetBaby()->kind), 1, 1, 0, 0, -1, -1);
    }
}

void CStateRoom::DrawRandomScene() {
    if (g_pRoomData == nullptr || g_pRoomData->m_randomScene == 0 || !IsMaster() ||
        m_partnerChannel != 0) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    if (room.m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        room.m_scene = STAGE_HUNT_SCENE;
        return;
    }
    if (room.m_roomKind == ROOM_KIND_NEW_LEAN) {
        room.m_scene = STAGE_NEW_LEAN_SCENE;
        return;
    }
    const std::vector<int32_t>* const scenes =
        g_pSongListMgr != nullptr ? &g_pSongListMgr->GetRandomScenes() : nullptr;
    if (scenes == nullptr || scenes->empty()) {
        // Nothing to draw from: the server keeps the stage it has.
        MRV_LOG_WARNING("the random scene list is empty; no scene asked for");
        return;
    }
    const auto    count = static_cast<int32_t>(scenes->size());
    const int32_t draw  = m_draw(count);
    const int32_t scene = (*scenes)[static_cast<size_t>(((draw % count) + count) % count)];
    if (room.m_roomKind == ROOM_KIND_TEAM_NINE && count >= STAGE_TEAM_NINE_SCENES) {
        // The countdown room keeps the stage the server gave it: with the full list drawn from,
        // the request it would make ({7, 0}) is never sent.
        return;
    }
    CMsg          request(MSG_ROOM_SCENE_REQUEST);
    request.WriteData(&scene, 4);
    MsgWriteByte(request, room.m_randomScene);
    hall::Send(request);
}

// --- 4009 ----------------------------------------------------------------------------------------

void CStateRoom::OnReadyNotice() {
    hall::PlaySE(STAGE_READY_SOUND);
    ShowSeatButtons();
    RefreshSeatView();
}
