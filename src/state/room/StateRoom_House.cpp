// A shared house's waiting room: the house stage of the room's house set, the click on its
// objects (pots go to the garden, then the sofa, the bed, the baby and the task board), the
// sofa and bed request, the baby's and the fairy's news, and the task board over the own house.
//
// The one rule: a sofa or bed request marks the own figure busy (its pair-motion mark) before it
// is sent, so a second click, a walk or a pose waits for the reply (4124), which frees it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "avatar/AvatarModel.h"
#include "avatar/BillboardAnim.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "dialog/cohabit/CohabitTaskDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

// The kind serves twice: it is written into the request as it stands, and it picks the sofa or the
// bed text of a refusal row. Changing either number changes what is sent.
constexpr int32_t  HOUSE_SOFA            = 1;
constexpr int32_t  HOUSE_BED             = 0;
constexpr size_t   HOUSE_WORN_MOUNT_SLOT = 8;
constexpr uint32_t TASK_BOARD_FRAME_MS   = 150;
// A state that TaskFrameSet maps to no frame set, so AnimateTaskBoard leaves the board alone while
// it holds.
constexpr uint8_t  TASK_BOARD_NONE       = 2;
// The limit is inclusive: a baby with 39 stamina plays the motion in OnBabyStatus, one with 40
// does not.
constexpr uint8_t  BABY_TIRED_STAMINA    = 39;
// Applied only to the value handed to the figure; the player's record keeps the number the message
// brought.
constexpr uint8_t  BABY_STAMINA_CAP      = 100;

// The refusals by the item worn in slot 8, the sofa's and the bed's; a null bed text lets the
// figure lie down.
struct FurnitureRefusalRow {
    // Both ends belong to the range, so a single item is written with the same code twice, as
    // 28480 is.
    int32_t     first, last;
    const char* sofa;
    const char* bed;
};
constexpr const char*         CLOUD_SOFA           = "请先卸下筋斗云，再坐沙发吧";
constexpr const char*         CLOUD_BED            = "请先卸下筋斗云，再躺上床吧";
constexpr const char*         BROOM_SOFA           = "请先卸下飞行扫把，再坐沙发吧";
constexpr const char*         BROOM_BED            = "请先卸下飞行扫把，再躺上床吧";
constexpr const char*         SEESAW_SOFA          = "请先卸下跷跷板，再坐沙发吧";
constexpr const char*         SEESAW_BED           = "请先卸下跷跷板，再躺上床吧";
constexpr const char*         BALLOON_SOFA         = "请先卸下气球，再坐沙发吧";
constexpr const char*         BALLOON_BED          = "请先卸下气球，再躺上床吧";
constexpr const char*         TAIL_SOFA            = "请先卸下尾巴，再坐沙发吧";
constexpr const char*         TAIL_BED             = "请先卸下尾巴，再躺上床吧";
constexpr const char*         MOUNT_SOFA           = "请先卸下坐骑，再坐沙发吧";
constexpr const char*         MOUNT_BED            = "请先卸下坐骑，再躺上床吧";
// The ranges do not overlap, so the order of the rows does not matter. A new range that overlapped
// an old one would be decided by whichever row stands first.
constexpr FurnitureRefusalRow FURNITURE_REFUSALS[] = {
    {17379, 17380, CLOUD_SOFA, CLOUD_BED},   {17537, 17538, CLOUD_SOFA, CLOUD_BED},
    {21743, 21744, CLOUD_SOFA, CLOUD_BED},   {17697, 17698, BROOM_SOFA, BROOM_BED},
    {21141, 21142, BROOM_SOFA, BROOM_BED},   {27683, 27684, BROOM_SOFA, BROOM_BED},
    {23268, 23269, SEESAW_SOFA, SEESAW_BED}, {23314, 23315, BALLOON_SOFA, BALLOON_BED},
    {910100, 910101, TAIL_SOFA, TAIL_BED},   {25247, 25250, MOUNT_SOFA, MOUNT_BED},
    {25347, 25348, MOUNT_SOFA, MOUNT_BED},   {26843, 26844, MOUNT_SOFA, MOUNT_BED},
    {27030, 27031, MOUNT_SOFA, MOUNT_BED},   {29973, 29974, MOUNT_SOFA, MOUNT_BED},
    {27737, 27738, MOUNT_SOFA, nullptr},     {27910, 27911, MOUNT_SOFA, nullptr},
    {28196, 28199, MOUNT_SOFA, nullptr},     {28349, 28358, MOUNT_SOFA, nullptr},
    {28463, 28466, MOUNT_SOFA, nullptr},     {28473, 28478, MOUNT_SOFA, nullptr},
    {28480, 28480, MOUNT_SOFA, nullptr},     {28497, 28497, MOUNT_SOFA, nullptr},
    {28932, 28949, MOUNT_SOFA, nullptr},     {29630, 29633, MOUNT_SOFA, nullptr},
};

// The house objects the scene's pick gives, by scene 39-41 (the pots come first).
struct HouseObjectRow {
    // The same index means different things from scene to scene: 4 is the bed in scene 39 but the
    // task board in scene 40.
    int32_t taskBoard, bed, sofa, baby;
};
constexpr HouseObjectRow HOUSE_OBJECTS[3] = {{3, 4, 8, 7}, {4, 5, 7, 6}, {6, 8, 9, 10}};

// The order must match the numbers TaskFrameSet returns, since CreateTaskBoard loads file i into
// frame set i.
constexpr const char* TASK_BOARD_FILES[3] = {"Room\\task.an", "Room\\tasking.an",
                                             "Room\\tasked.an"};
constexpr float       TASK_BOARD_SIZE[2]  = {13.0f, 13.0f};
// Over each house set's task board (its computer), at the figures' scale.
constexpr Vec3 TASK_BOARD_PLACES[3] = {
    {-150.0f, 70.0f, 150.0f}, {-150.0f, 70.0f, 150.0f}, {-170.0f, 70.0f, 160.0f}};

// The frame set of a task state: 255 the offered tasks, 0 under way, 1 done; -1 for none.
int32_t TaskFrameSet(uint8_t state) {
    switch (state) {
        case 255:
            return 0;
        case 0:
            return 1;
        case 1:
            return 2;
        default:
            return -1;
    }
}

// The sofa and bed request goes with the frame's other sends.
void SendFurnitureRequest(int32_t kind) {
    // The kind goes out as four raw bytes, so the parameter has to stay a 32-bit integer.
    CMsg ask(MSG_ROOM_FURNITURE_SIT);
    ask.WriteData(&kind, 4);
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(ask, 0);
    }
}

// Called once after all fields of a message are read, so a handler must not act on any of them
// before this returns true.
bool HouseMsgWhole(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("house room message %u came short; ignored", msg.GetID());
        return false;
    }
    return true;
}

}  // namespace

// Null means the furniture may be used, and it comes about in two ways: no range holds the item,
// or the row has no bed text. Item 28197 lies in 28196 to 28199, so the sofa gives the mount text
// and the bed gives null. Any kind other than the sofa reads the bed column.
const char* RoomFurnitureRefusal(int32_t kind, int32_t wornItem) {
    for (const FurnitureRefusalRow& row : FURNITURE_REFUSALS) {
        if (wornItem >= row.first && wornItem <= row.last) {
            return kind == HOUSE_SOFA ? row.sofa : row.bed;
        }
    }
    return nullptr;
}

// Sets 1, 2 and 3 become scenes 39, 40 and 41, the same three that OnHouseObjectPicked accepts;
// any other set gives 0, which callers take as no scene.
uint8_t RoomHouseScene(uint8_t houseSet) {
    return houseSet >= 1 && houseSet <= 3 ? static_cast<uint8_t>(38 + houseSet) : 0;
}

// The test against -1 keeps a room without a house from matching a player whose own house id is
// also -1.
bool CStateRoom::IsOwnHouse() const {
    return g_pRoomData != nullptr && g_pHouseRoomData != nullptr && g_pRoomData->m_houseId != -1 &&
           g_pRoomData->m_houseId == g_pHouseRoomData->m_info.m_houseId;
}

// --- the stage -----------------------------------------------------------------------------------

void CStateRoom::CreateHouseStage(uint8_t houseSet) {
    // An unknown set returns before m_stage is touched, so the users of m_stage here test it for
    // null.
    const uint8_t scene = RoomHouseScene(houseSet);
    if (scene == 0) {
        MRV_LOG_WARNING("house room set %u names no house scene; the room stands bare", houseSet);
        return;
    }
    m_stage = std::make_unique<CStageScene>(scene);
}

// All three frame sets are loaded at once, so a later change of state only picks another set. The
// board starts with the offered tasks' first set whatever m_taskState says; AnimateTaskBoard
// brings the right pictures at its next step.
void CStateRoom::CreateTaskBoard() {
    if (!IsOwnHouse() || g_pRoomData == nullptr) {
        return;
    }
    for (size_t i = 0; i < m_taskFrames.size(); ++i) {
        m_taskFrames[i] = LoadUiAnimFrames(TASK_BOARD_FILES[i]);
    }
    const uint8_t set = g_pRoomData->m_houseRoomSet;
    // Set numbers start at 1 and the table at 0, so set 3 reads the third place; a number outside
    // 1 to 3 falls back to the first place instead of reading past the table.
    const Vec3    at  = TASK_BOARD_PLACES[set >= 1 && set <= 3 ? set - 1 : 0];
    m_taskBoard       = std::make_unique<CBillboardAnim>();
    m_taskBoard->CreateFromFrames(m_taskFrames[0], TASK_BOARD_SIZE, at.x, at.y, at.z, 1.0f,
                                  nullptr);
    m_taskBoard->SetVisible(true);
    // Starting the clock here gives the first picture its full 150 ms.
    m_taskFrameTime = Now();
}

// Can be called as often as wanted: it changes the picture only once 150 ms have passed since the
// last change, and does nothing without a board or for a state that has no frames.
void CStateRoom::AnimateTaskBoard(uint8_t taskState) {
    const int32_t set = TaskFrameSet(taskState);
    if (m_taskBoard == nullptr || set < 0) {
        return;
    }
    const uint32_t now = Now();
    if (now - m_taskFrameTime < TASK_BOARD_FRAME_MS) {
        return;
    }
    m_taskFrameTime                     = now;
    const std::vector<TexFrame>& frames = m_taskFrames[static_cast<size_t>(set)];
    // The counter runs 0, 1, 2 whatever the set's length, and the remainder below fits it to
    // shorter sets. A set of two shows frames 0, 1, 0 and then starts over at 0; a set longer than
    // three shows only its first three.
    m_taskFrame                         = (m_taskFrame + 1) % 3;
    if (!frames.empty()) {
        m_taskBoard->SetFrame(frames[static_cast<size_t>(m_taskFrame) % frames.size()]);
    }
}

void CStateRoom::OnCohabitTaskState() {
    // The player manager has stored the states.
    uint8_t state = TASK_BOARD_NONE;
    // Many tasks come down to one state, with done before offered before running. Tasks in states
    // 0 and 255 give 255; one more in state 1 turns the result to 1. Without a manager, or with
    // other states only, the result is none.
    if (g_pPlayerInfoMgr != nullptr) {
        bool done = false, offered = false, running = false;
        for (const auto& [code, task] : g_pPlayerInfoMgr->GetHouseTasks()) {
            done    = done || task->state == 1;
            offered = offered || task->state == 255;
            running = running || task->state == 0;
        }
        state = done ? 1 : offered ? 255 : running ? 0 : TASK_BOARD_NONE;
    }
    m_taskState = state;
    // The board is hidden before it is released, and AnimateTaskBoard then returns early because
    // the pointer is null.
    if (state == TASK_BOARD_NONE && m_taskBoard != nullptr) {
        m_taskBoard->SetVisible(false);
        m_taskBoard.reset();
    }
}

// --- the house objects ---------------------------------------------------------------------------

void CStateRoom::OnHouseObjectClick(int32_t x, int32_t y) {
    int32_t index = -1;
    if (m_stage != nullptr && m_stage->PickHouseObject(x, y, &index, true)) {
        OnHouseObjectPicked(index);
    }
}

// One click goes through the pots first and then the scene's row of objects. The row is chosen by
// the stage's scene, not by the room's set number, so the indices fit the stage that was picked
// from.
void CStateRoom::OnHouseObjectPicked(int32_t index) {
    OnPotPicked(index);  // acts on pots only
    // Without a stage the scene counts as 0 and the range test below ends the call; that test also
    // keeps the table subscript within 0 to 2.
    const uint8_t scene = m_stage != nullptr ? static_cast<uint8_t>(m_stage->GetSceneId()) : 0;
    if (scene < 39 || scene > 41) {
        return;
    }
    const HouseObjectRow& row = HOUSE_OBJECTS[scene - 39];
    if (index == row.bed) {
        LieOnBed();
    } else if (index == row.sofa) {
        SitOnSofa();
    } else if (index == row.baby) {
        // In another player's house the baby answers with a message, while the task board there
        // does not react at all.
        if (IsOwnHouse()) {
            OpenDialog(RoomDialog::BabyInfo, std::make_unique<CBabyInfoDlg>());
        } else {
            hall::Box(2, "请到您自己的同居屋查看宝宝信息");
        }
    } else if (index == row.taskBoard && IsOwnHouse() &&
               GetDialog(RoomDialog::CohabitTask) == nullptr) {
        // Reached only while no task dialog is open, so a repeated click does not build a second
        // one over it.
        OpenDialog(RoomDialog::CohabitTask, std::make_unique<CCohabitTaskDlg>());
    }
}

// The worn item is checked first because it is the one refusal that tells the player why; the
// others return false silently. A true result also promises that the room data and the own figure
// exist, which SitOnSofa and LieOnBed rely on without testing again.
bool CStateRoom::CanUseFurniture(int32_t kind) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        if (const char* const refusal =
                RoomFurnitureRefusal(kind, local->worn[HOUSE_WORN_MOUNT_SLOT])) {
            hall::Box(2, refusal);
            return false;
        }
    }
    if (g_pRoomData == nullptr || g_pRoomData->m_ownSeat >= PLAY_SEATS) {
        return false;  // a spectator keeps to the spectators' places
    }
    // The seat was checked just above, but the seat may still have no figure, hence the null test
    // in the result.
    const CRoomAvatar* const own = GetSeatAvatar(g_pRoomData->m_ownSeat);
    // Busy, walking, already on the furniture or on its way there: the click waits.
    return own != nullptr && own->walkState != 1 && own->oneShotBusy == 0 &&
           own->interaction == 0 && m_ownFurniturePlace > 7 && m_ownWalkDirection == -1;
}

void CStateRoom::SitOnSofa() {
    if (!CanUseFurniture(HOUSE_SOFA)) {
        return;
    }
    // No null test is needed here, because CanUseFurniture has just found this figure. Keep that
    // call first.
    GetSeatAvatar(g_pRoomData->m_ownSeat)->interaction = 1;
    SendFurnitureRequest(HOUSE_SOFA);
}

void CStateRoom::LieOnBed() {
    if (!CanUseFurniture(HOUSE_BED)) {
        return;
    }
    GetSeatAvatar(g_pRoomData->m_ownSeat)->interaction = 1;
    SendFurnitureRequest(HOUSE_BED);
}

// --- the baby and the fairy ----------------------------------------------------------------------

bool CStateRoom::OnHouseMessage(CMsg& msg) {
    // True means the id belongs to the house, even when its handler drops a short message or finds
    // no figure; false leaves the message to the caller.
    switch (msg.GetID()) {
        case MSG_BABY_STATUS:
            OnBabyStatus(msg);
            return true;
        case MSG_SEAT_BABY_STATUS:
            OnSeatBabyStatus(msg);
            return true;
        case MSG_SEAT_FAIRY_STATE:
            OnFairyState(msg);
            return true;
        case MSG_HOUSE_TASK_STATES:
            OnCohabitTaskState();
            return true;
        default:
            return false;
    }
}

void CStateRoom::OnBabyStatus(CMsg& msg) {
    uint16_t experience = 0;
    uint8_t  stamina = 0, charm = 0, tired = 0;
    // The reads follow the message's layout: two bytes of experience, then stamina, charm and the
    // tired mark. Changing their order would mix up the values.
    msg.ReadData(&experience, 2);
    MsgReadByte(msg, stamina);
    MsgReadByte(msg, charm);
    MsgReadByte(msg, tired);
    CPlayerInfo* const local = LocalPlayerRecord();
    if (!HouseMsgWhole(msg) || local == nullptr || local->GetBaby() == nullptr) {
        return;
    }
    if (tired != 0) {
        hall::Box(2, "您的宝宝已经很疲劳了，赶快回复他(她)的体力吧！");
    }
    // The record is updated before the figure is looked up, so the new values are kept even when
    // the own seat has no figure.
    CAvatarLook& baby = *local->GetBaby();
    baby.value3       = static_cast<int16_t>(experience);
    baby.value4       = stamina;
    baby.value5       = charm;
    CRoomAvatar* const own =
        g_pRoomData != nullptr ? GetSeatAvatar(g_pRoomData->m_ownSeat) : nullptr;
    if (own == nullptr) {
        return;
    }
    // With a stamina of 120 the record holds 120 and the figure gets 100.
    own->babyValueA      = std::min(stamina, BABY_STAMINA_CAP);
    own->babyValueB      = charm;
    own->babyExprRequest = 1;
    // This goes by the stamina itself, not by the tired mark, which only raises the message box
    // above; either can happen without the other.
    if (stamina <= BABY_TIRED_STAMINA && own->GetBabyModel() != nullptr &&
        g_pMotionLib != nullptr) {
        own->GetBabyModel()->PlayMotion(g_pMotionLib->GetRandomBabyMotion(0, baby.kind), 1, 1, 0, 0,
                                        -1, -1);
    }
}

// The counterpart of OnBabyStatus for a given seat. It changes only the figure's values: the
// player's record stays as it is, and no motion or message box follows.
void CStateRoom::OnSeatBabyStatus(CMsg& msg) {
    uint8_t seat = 0, stamina = 0, charm = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, stamina);
    MsgReadByte(msg, charm);
    if (!HouseMsgWhole(msg) || g_pRoomData == nullptr || !IsSeat(seat)) {
        return;
    }
    CRoomAvatar* const       avatar = GetSeatAvatar(seat);
    const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    if (avatar == nullptr || player == nullptr || player->GetBaby() == nullptr) {
        return;
    }
    // The same cap as in OnBabyStatus, so a baby's figure gets the same range whichever message
    // brought the value.
    avatar->babyValueA      = std::min(stamina, BABY_STAMINA_CAP);
    avatar->babyValueB      = charm;
    avatar->babyExprRequest = 1;
}

void CStateRoom::OnFairyState(CMsg& msg) {
    uint8_t seat = 0, state = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, state);
    if (!HouseMsgWhole(msg) || g_pRoomData == nullptr || !IsSeat(seat)) {
        return;
    }
    CRoomAvatar* const avatar = GetSeatAvatar(seat);
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    if (avatar == nullptr || player == nullptr) {
        return;
    }
    // The state is stored on the player's record before the fairy is made, and it stays there even
    // if no model comes of it.
    player->constellationMark = state;
    avatar->CreateFairy();
    CAvatarModel* const fairy = avatar->GetFairyModel();
    if (fairy == nullptr || g_pSceneMgr == nullptr) {
        return;
    }
    // The angels (12, 13) fly in the scene; the other fairies are effects only.
    CSceneNode* const root = g_pSceneMgr->GetRoot();
    if (state == 12 || state == 13) {
        // The test keeps a repeated message from adding a fairy to the root that already hangs
        // there.
        if (fairy->GetParent() != root) {
            root->AddChild(fairy);
        }
    } else if (fairy->GetParent() != nullptr) {
        // Takes a model out of the scene when the state is neither 12 nor 13; one without a parent
        // needs nothing.
        fairy->GetParent()->RemoveChild(fairy);
    }
}

// --- the couple photo ----------------------------------------------------------------------------

void CStateRoom::SetupCouplePhoto() {
    hall::Show("winAvtPhoto", false);  // its views are drawn only into the photo
    // Wanted only in a house room whose house data reports a photo; this flag alone decides
    // whether StepCouplePhoto does anything.
    m_photoWanted = g_pRoomData != nullptr && g_pRoomData->m_houseRoom != 0 &&
                            g_pHouseRoomData != nullptr && g_pHouseRoomData->m_photo.present == 1
                        ? 1
                        : 0;
    if (m_photoWanted == 0 || UI() == nullptr) {
        return;
    }
    const std::array<Ctl2D::CCtlAvtShow*, 2> views = {
        UI()->FindControlAs<Ctl2D::CCtlAvtShow>("Avt_Host"),
        UI()->FindControlAs<Ctl2D::CCtlAvtShow>("Avt_Partner")};
    // The house data needs no test of its own here, since the flag can be 1 only when it exists.
    // The views go in as host first, partner second.
    m_couplePhoto.Setup(g_pHouseRoomData->m_photo, views);
}

void CStateRoom::StepCouplePhoto() {
    if (m_photoWanted != 0) {
        // The stage may be null here, as it is when the room's set named no house scene and none
        // was made before.
        m_couplePhoto.Step(m_stage.get());
    }
}
