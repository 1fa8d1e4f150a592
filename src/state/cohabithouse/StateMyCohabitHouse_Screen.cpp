// The shared house's screen, built on the main thread once the pictures are loaded: the layout
// and its buttons, the house labels, the chat line and the residents' bubbles, the house scene
// of the house level with its light, camera and task mark, the residents' figures and head
// overlays, and the first requests.
//
// The one rule: the stages read the house data, so it is filled from the house record before the
// scene is built; a house level outside 1..3 builds no scene and the house runs without 3D.

#include <string>

#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/BillboardAnim.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "dialog/house/HouseTvDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/SeatBubbles.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

constexpr const char* HOUSE_LAYOUT = "My3dHouse\\MyCohabitHouseEx.xml";

// The row of house buttons: the first option byte set, the third cleared but for the exit's;
// then the menu buttons.
constexpr const char* HOUSE_BUTTONS[]     = {"houseexit",   "mail",         "yigui",      "daoju",
                                             "changpianji", "dianshi",      "chongwu",    "Visit",
                                             "xiaowu",      "uihide",       "uidisplay",  "houseangel",
                                             "houserank",   "housewedding", "housefamily"};
constexpr const char* HOUSE_AREA_LABELS[] = {"LabMoonCity", "LabAngelCounty", "LabStarLight",
                                             "LabRainBow"};
constexpr const char* TASK_MARK_FILES[3]  = {"My3dHouse\\task.an", "My3dHouse\\tasking.an",
                                             "My3dHouse\\tasked.an"};
constexpr float       TASK_MARK_SIZE[2]   = {13.0f, 13.0f};
// Over the task board of each house level.
constexpr Vec3 TASK_MARK_PLACES[3] = {
    {-343.22f, 72.0f, -73.0f}, {-331.59f, 72.38f, -33.3f}, {-318.237f, 82.33f, -80.68f}};
constexpr Vec3    HOUSE_EYE{0.0f, 65.0f, -240.0f};
constexpr Vec3    HOUSE_LOOK{0.0f, 20.0f, 200.0f};

uint8_t HouseLevel() {
    return g_pHouseRoomData != nullptr ? g_pHouseRoomData->m_sceneKind : 0;
}

std::vector<TexFrame> LoadFrames(const char* name) {
    std::vector<TexFrame> frames;
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetAnim(name, &frames);
    }
    return frames;
}

void SetLabelText(const char* name, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name))) {
        label->SetText(gbk);
    }
}

}  // namespace

// Entry, in the order the server sees the requests: the mail list (6000), the own record
// (2000), the item counters (7017); the item show (14007) goes from the first frame on.
void CStateMyCohabitHouse::Initialize() {
    if (g_pRoomData != nullptr && g_pHouseRoomData != nullptr) {
        g_pRoomData->m_houseId = g_pHouseRoomData->m_info.m_houseId;
    }
    if (UI() != nullptr) {
        UI()->HidePopMenu();
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadScreen(HOUSE_LAYOUT);
        UI()->CloseMessageBox();  // the hall's entry notice ends here
        UI()->EnableScreen(true);
    }
    CreateTaskMark();
    if (UI() != nullptr) {
        BindControls();
        ShowHouseLabels();
        hall::Enable("ChatEdit", true);
        CreateBubbles();
    }
    BuildScene();
    CreateOverlays();
    BuildResidents();
    BindChat();
    BindResidentInput();
    if (UI() != nullptr) {
        UI()->FadeIn(HOUSE_FADE_MS);
    }
    if (m_panelMark != 0) {
        hall::Restart(hall::FindEffect("tranwin11"));
        hall::Restart(hall::FindEffect("tranwin21"));
        m_panelMark = 0;
        hall::PlaySE(HOUSE_SOUND_HELP);
    }
    const int32_t previous = m_previousState;
    if ((previous == HOUSE_STATE_REPLAY || previous == HOUSE_STATE_MALL) &&
        g_pSoundMgr != nullptr) {
        g_pSoundMgr->SetChangeTrack(true);
        g_pSoundMgr->SetMusicStopped(false);
    }
    CMsg mail(MSG_MAIL_LIST_REQUEST);
    MsgWriteByte(mail, 1);
    SendHouse(mail);
    if (previous == HOUSE_STATE_REPLAY) {
        OpenDialog(HouseDialog::Tv, std::make_unique<CHouseTvDlg>());
    }
    SendHouseEmpty(MSG_PLAYER_INFO_REQUEST);
    SendHouseEmpty(MSG_ITEM_LIST_MORE);
    PickTaskState();
    m_taskAnimTime = Now();
    if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->m_houseTasksLocked != 0) {
        OpenTaskDlg();  // the guide chain greets the player
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PreloadEffects();
    }
}

void CStateMyCohabitHouse::BindControls() {
    IUIHost& ui = *UI();
    for (const char* name : HOUSE_BUTTONS) {
        Ctl2D::CCtlEventSink* const button = ui.FindControl(name);
        if (button == nullptr) {
            MRV_LOG_WARNING("the shared house's layout lacks \"%s\"", name);
            continue;
        }
        button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, which = std::string(name)](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                if (code == Ctl2D::CTL_CODE_CLICK) {
                    OnHouseButton(which);
                }
            }));
    }
    const struct {
        const char* name;
        const char* tip;
    } tips[] = {{"houseexit", "返回"},
                {"housefamily", "消息盒子"},
                {"houseangel", "信息咨询"},
                {"houserank", "赛事查询"},
                {"housewedding", "娱乐场所"}};
    for (const auto& t : tips) {
        if (Ctl2D::CCtlEventSink* const button = ui.FindControl(t.name)) {
            button->SetTipText(Gbk(t.tip));
        }
    }
    hall::Show("uidisplay", false);
    hall::Enable("uidisplay", false);
    hall::Show("houserank", false);
    hall::Show("houseangel", true);
    // The help window follows the settings' help option.
    const bool help =
        g_pGameConfig != nullptr && g_pGameConfig->GetHelpFlag(CGameConfig::HelpFlag::Hall) != 0;
    hall::Show("Win_help", help);
    for (const char* name : {"helpOk", "helpColse"}) {
        if (Ctl2D::CCtlEventSink* const button = ui.FindControl(name)) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, which = std::string(name)](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                    if (code == Ctl2D::CTL_CODE_CLICK) {
                        OnHelpButton(which);
                    }
                }));
        }
    }
}

void CStateMyCohabitHouse::ShowHouseLabels() {
    const uint8_t area = g_pHouseRoomData != nullptr ? g_pHouseRoomData->m_info.m_district : 0;
    for (size_t i = 0; i < std::size(HOUSE_AREA_LABELS); ++i) {
        hall::Show(HOUSE_AREA_LABELS[i], area == i + 1);
    }
    if (g_pRoomData != nullptr) {
        SetLabelText("servername", g_pRoomData->m_serverName);
        SetLabelText("channelnum", g_pRoomData->m_channelName);
    }
    if (g_pHouseRoomData != nullptr) {
        SetLabelText("housename", g_pHouseRoomData->m_roomName);
    }
}

// Two bubbles per resident, the first in the man's colour and the second in the woman's, four
// lines each, on the layer of the resident's index.
void CStateMyCohabitHouse::CreateBubbles() {
    m_bubbleHolder = std::make_unique<Ctl2D::CCtlStatic>();
    m_bubbleHolder->SetOwnedElsewhere(true);
    const DevRect origin{0, 0, 1, 1};
    m_bubbleHolder->Create(nullptr, &origin, UI()->GetLayerRoot(UI_LAYER_SCREEN));
    for (int32_t i = 0; i < RESIDENTS; ++i) {
        for (int32_t which = 0; which < 2; ++which) {
            auto* const bubble = new Ctl2D::CCtlChatBubble();  // the holder's tree owns it
            bubble->SetPictureFolder("Bubble2\\");
            bubble->SetTextColor(which == 0 ? CSeatBubbles::MALE_COLOUR
                                            : CSeatBubbles::FEMALE_COLOUR);
            bubble->SetMaximum(CSeatBubbles::MAX_ENTRIES);
            if (Ctl2D::CCtlEdit* const edit = bubble->GetEdit()) {
                edit->SetTextLimit(CSeatBubbles::TEXT_LIMIT);
            }
            const DevRect rect{-20, -220, 151, -109};
            if (!bubble->Setup(&rect, m_bubbleHolder.get(), false)) {
                MRV_LOG_WARNING("resident %d's chat bubble cannot be made", i);
                if (bubble->GetParent() == nullptr) {
                    delete bubble;
                }
                continue;
            }
            bubble->SetMode(true);
            bubble->Show(false);
            (which == 0 ? m_bubbles : m_bubbles2)[static_cast<size_t>(i)] = bubble;
        }
    }
}

void CStateMyCohabitHouse::BindChat() {
    std::array<IChatSeatAvatar*, CHAT_SEATS> figures{};
    for (int32_t i = 0; i < RESIDENTS; ++i) {
        figures[static_cast<size_t>(i)] = m_avatars[static_cast<size_t>(i)].get();
    }
    CRoomChatLink::Layout layout;
    layout.screen      = ChatScreen::House;
    layout.banner      = "LoudSpeaker";
    m_chat.Bind(layout, figures);
}

// The house data first, so that the stage reads this house's pots, layout and look.
void CStateMyCohabitHouse::BuildScene() {
    if (g_pHouseRoomData != nullptr) {
        FillStageHouseData(StageHouseData(), *g_pHouseRoomData, nullptr);
    }
    const int32_t scene = HouseSceneOfLevel(HouseLevel());
    if (scene < 0) {
        MRV_LOG_WARNING("the shared house's level %u has no scene; the house runs without 3D",
                        static_cast<unsigned>(HouseLevel()));
        RemoveTaskMark();
        return;
    }
    m_scene = std::make_unique<CStageScene>(scene);
    if (g_pSceneMgr == nullptr) {
        return;
    }
    if (m_scene->GetSceneModel() != nullptr) {
        g_pSceneMgr->GetRoot()->AddChild(m_scene->GetSceneModel());  // unlinked again at exit
    }
    m_light = std::make_unique<CLightNode>();
    m_light->SetDirection({-1.0f, -1.0f, 1.0f});
    m_light->m_diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    g_pSceneMgr->GetRoot()->AddChild(m_light.get());
    m_camera = std::make_unique<CCamera>();
    m_camera->InitLookAt(HOUSE_EYE, HOUSE_LOOK);
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->ChangeCamera(m_camera.get());
        g_pCameraMgr->Update();
    }
}

void CStateMyCohabitHouse::CreateTaskMark() {
    for (size_t i = 0; i < m_taskFrames.size(); ++i) {
        m_taskFrames[i] = LoadFrames(TASK_MARK_FILES[i]);
    }
    const uint8_t level = HouseLevel();
    const Vec3    at    = level >= 1 && level <= 3 ? TASK_MARK_PLACES[level - 1] : Vec3{};
    m_taskMark          = std::make_unique<CBillboardAnim>();
    m_taskMark->CreateFromFrames(m_taskFrames[0], TASK_MARK_SIZE, at.x, at.y, at.z, 1.0f, nullptr);
    m_taskMark->SetVisible(true);
}

void CStateMyCohabitHouse::RemoveTaskMark() {
    if (m_taskMark != nullptr) {
        m_taskMark->SetVisible(false);
        m_taskMark.reset();
    }
}

// The first done task decides the mark, else the first offered, else the first accepted; with
// none the mark goes for good.
void CStateMyCohabitHouse::PickTaskState() {
    const HouseTaskPick pick = g_pPlayerInfoMgr != nullptr
                                   ? PickHouseTask(g_pPlayerInfoMgr->GetHouseTasks())
                                   : HouseTaskPick{};
    m_taskState              = pick.state;
    m_currentTask            = pick.task;
    if (m_taskState == 2) {
        RemoveTaskMark();
    }
}
