// The own house's life: construction (the loading picture), the picture folders, the screen
// with its buttons and the interface toggle, the house scene with its one pot, the entry
// requests, the exit that frees every dialog, the avatar and the scene, and the destructor.
// Exit and the destructor clear what they free, so a destructor after Exit frees nothing twice.

#include "state/myhouse/StateMyHouse.h"

#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/bangle/BangleSystemDlg.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/house/HousePlayerDlg.h"
#include "dialog/house/HouseTvDlg.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/wings/ChinbangDlg.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/IState.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/myhouse/StateMyHouse_local.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

// Builds the house screen, keeps it bound to its controls and takes it down again. Initialize
// loads the layout before BindControls looks controls up by name, and BuildScene fills the shared
// stage data before the scene is constructed. Clicks then run through the handlers bound here,
// which mostly put a fresh dialog into its slot of m_dialogs. Exit undoes the setup: it unlinks
// models, light and camera before freeing them, and lowers the in-house flags that LoadPics,
// Initialize and FillStagePot raised. m_exited makes Exit run once, whether it is called as a step
// or from the destructor.
constexpr const char* MY_HOUSE_LAYOUT = "My3dHouse\\MyHouseEx.xml";
constexpr int32_t     MY_HOUSE_SCENE  = 50;
// The camera stands at z -240 and looks at z 200: 440 units ahead and 45 lower, with x 0 in both
// points, so the view tilts slightly and does not turn sideways.
constexpr Vec3        MY_HOUSE_EYE{0.0f, 65.0f, -240.0f};
constexpr Vec3        MY_HOUSE_LOOK{0.0f, 20.0f, 200.0f};

// Loaded in this order; "MyHousePlant\" twice, as the garden data's flag goes up between.
constexpr const char* MY_HOUSE_PICTURES[]      = {"My3dHouse\\", "room\\",        "myhousedlg\\",
                                                  "arrow\\",     "PlantTip\\",    "VevivCallDlg\\",
                                                  "PlantExpr\\", "MyHousePlant\\"};
constexpr const char* MY_HOUSE_LATE_PICTURES[] = {"ChibangDlg\\", "MyHousePlant\\"};
// The exit unloads these; "arrow\" and "ChibangDlg\" stay.
constexpr const char* MY_HOUSE_UNLOADED[] = {"My3dHouse\\",   "room\\",         "myhousedlg\\",
                                             "PlantTip\\",    "VevivCallDlg\\", "PlantExpr\\",
                                             "MyHousePlant\\"};

// The buttons the open and close buttons show and hide.
constexpr const char* MY_HOUSE_PANEL_BUTTONS[] = {
    "wing", "plant", "mail", "yigui", "daoju", "changpianji", "dianshi", "chongwu", "Bangle"};

// Whether the UI pack holds a picture folder: a folder that comes with another screen must not
// stop the house from loading.
bool HasMyHousePictureFolder(const char* folder) {
    // The current pack is global state, so it is set just for this lookup and put back before the
    // result is returned. A folder counts as present when its ani.dat opens; "room\" is tested as
    // "room\ani.dat".
    SetCurrentPack(UI_PICTURE_PACK);
    CPackFile  file;
    const bool found = file.Open(std::string(folder) + "ani.dat");
    file.Close();
    ResetCurrentPack();
    return found;
}

// A folder the pack lacks is skipped without a message, and so is every folder when there is no
// picture manager.
void LoadFolder(const char* folder) {
    if (g_pUIPicMgr != nullptr && HasMyHousePictureFolder(folder)) {
        g_pUIPicMgr->LoadPics(folder);
    }
}

// Gives null both for a missing control and for one that is not a button, so callers need a single
// check.
Ctl2D::CCtlButton* Button(const char* name) {
    return dynamic_cast<Ctl2D::CCtlButton*>(hall::Find(name));
}

// A button the layout lacks is logged and skipped, so the rest of the screen still gets bound. A
// null tip leaves the button's tip untouched instead of emptying it.
void SetUpButton(const char* name, const char* tip, bool pressSound, bool hoverSound) {
    Ctl2D::CCtlButton* const button = Button(name);
    if (button == nullptr) {
        MRV_LOG_WARNING("the house's layout lacks \"%s\"", name);
        return;
    }
    if (tip != nullptr) {
        button->SetTipText(Gbk(tip));
    }
    button->SetClickSoundOn(pressSound);
    button->SetHoverSoundOn(hoverSound);
}

// The action is stored inside the delegate, so whatever it captures must stay valid as long as the
// control can still send commands. Command codes other than a click are ignored, and a missing
// control is passed over silently.
template <class F>
void OnClick(const char* name, F&& action) {
    if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [action = std::forward<F>(action)](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                if (code == Ctl2D::CTL_CODE_CLICK) {
                    action();
                }
            }));
    }
}

}  // namespace

int32_t MyHouseReplayState(const std::string& name) {
    return IsBeatBattleReplay(name, REPLAY_TAGS_BEAT_BATTLE) ? MY_HOUSE_TO_REPLAY_KX
                                                             : MY_HOUSE_TO_REPLAY;
}

CStateMyHouse::CStateMyHouse() {
    // Initialize reads this to tell a return from a replay or the mall from other entries; without
    // a state host it stays 0.
    if (IState::States() != nullptr) {
        m_previousState = IState::States()->GetPreviousId();
    }
    // The cast to unsigned comes before the remainder, so the result cannot be negative. The range
    // is 1 to 4: a random value of 7 gives 7 % 4 = 3, plus 1, hence LoadingS_4.png.
    const int32_t picture = static_cast<int32_t>(static_cast<uint32_t>(CrtRand()) % 4u) + 1;
    SetCurrentPack("Datas\\Loading.bin");
    if (AddLoadingPicture("LoadingS_" + std::to_string(picture) + ".png")) {
        DrawLoadingPicture(0, LOADING_ALIGN_RIGHT, LOADING_ALIGN_BOTTOM);
    }
    ResetCurrentPack();
}

// The Exit called here is this class's own, as virtual calls in a destructor do not reach a
// derived class. The head panel is freed after it because Exit leaves that panel alone.
CStateMyHouse::~CStateMyHouse() {
    if (UI() != nullptr) {
        UI()->HidePopMenu();
    }
    if (m_exited == 0) {
        Exit();  // a state dropped before its exit step still lets go of the scene
    }
    m_headPanel.reset();
}

// A clock set through SetClock wins over the instance manager's local time; with neither, the time
// is 0.
uint32_t CStateMyHouse::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

// The caller has already constructed the new dialog, so its constructor ran while the old one
// still lived. Only the slot is handed over in order: the old dialog's destructor finishes before
// GetDialog can return the new one.
void CStateMyHouse::OpenDialog(MyHouseDialog slot, std::unique_ptr<CDialogBase> dialog) {
    std::unique_ptr<CDialogBase>& held = m_dialogs[static_cast<size_t>(slot)];
    held.reset();  // the old one goes before the new one takes the slot
    held = std::move(dialog);
}

void CStateMyHouse::LoadPics() {
    for (const char* folder : MY_HOUSE_PICTURES) {
        LoadFolder(folder);
    }
    if (g_pGrowSysData != nullptr) {
        g_pGrowSysData->m_inHouse = 1;
    }
    for (const char* folder : MY_HOUSE_LATE_PICTURES) {
        LoadFolder(folder);
    }
}

void CStateMyHouse::Initialize() {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_afterLogin = 0;
    }
    if (g_pGrowSysData != nullptr) {
        g_pGrowSysData->m_inHouse = 1;  // also when the pictures were loaded elsewhere (tests)
    }
    // Leftover menus and boxes are closed before the new screen loads. Binding must follow
    // LoadScreen, since the handlers are attached to controls found by name.
    if (UI() != nullptr) {
        UI()->HidePopMenu();
        UI()->CloseMessageBox();
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadScreen(MY_HOUSE_LAYOUT);
        ResetCurrentPack();
        UI()->EnableScreen(true);
        BindControls();
        BindGarden();
    }
    if (g_pSysMusic != nullptr) {
        g_pSysMusic->SetNowPlaying(g_pSysMusic->GetCurrentKind(), Now());
    }
    BuildScene();
    CreateHeadPanel();
    BuildAvatar();
    if (UI() != nullptr) {
        UI()->FadeIn(MY_HOUSE_FADE_MS);
    }
    // The flag starts at 1, so the first Initialize plays the opening transitions and clears it,
    // and the first ToggleInterface then takes the hiding branch. The two toggle buttons need no
    // change here, as BindControls has already hidden "uidisplay".
    if (m_interfaceHidden != 0) {
        hall::Restart(hall::FindEffect("tranwin11"));
        hall::Restart(hall::FindEffect("tranwin21"));
        m_interfaceHidden = 0;
        hall::PlaySE(MY_HOUSE_SOUND_SHOW);
    }
    // Coming back from a replay or the mall, the music stop is lifted and a track change is asked
    // for; other ways in leave the sound manager as it is.
    if ((m_previousState == MY_HOUSE_TO_REPLAY || m_previousState == MY_HOUSE_TO_MALL) &&
        g_pSoundMgr != nullptr) {
        g_pSoundMgr->SetMusicStopped(false);
        g_pSoundMgr->SetChangeTrack(true);
    }
    CMsg mail(MSG_MAIL_LIST_REQUEST);
    MsgWriteByte(mail, 1);
    SendMyHouse(mail);
    // A replay is started from the television, so returning from one opens that dialog again. A
    // return from the mall does not.
    if (m_previousState == MY_HOUSE_TO_REPLAY) {
        OpenDialog(MyHouseDialog::Tv, std::make_unique<CHouseTvDlg>());
    }
    SendMyHouse(CMsg(MSG_PLAYER_INFO_REQUEST));
    SendMyHouse(CMsg(MSG_ITEM_LIST_MORE));
    CMsg garden(MSG_GARDEN_REQUEST);
    MsgWriteByte(garden, 1);
    SendMyHouse(garden, 0);
}

void CStateMyHouse::BindControls() {
    // One control takes all keyboard and scene mouse input. Moves and left presses share
    // OnSceneMouse and differ only in its last argument: false for a move, true for a press.
    if (Ctl2D::CCtlEventSink* const keys = hall::Find("shortcut")) {
        keys->m_onKeyDown.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
            [this](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) {
                OnKeyDown(static_cast<int32_t>(key));
            }));
        keys->m_onKeyUp.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
            [this](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) {
                OnKeyUp(static_cast<int32_t>(key));
            }));
        keys->m_onMouseMove.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t x, int32_t y) { OnSceneMouse(x, y, false); }));
        keys->m_onLButtonDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t x, int32_t y) { OnSceneMouse(x, y, true); }));
    }
    hall::Show("Win_help", true);
    OnClick("helpOk", [] { hall::Show("Win_help", false); });
    OnClick("helpColse", [] { hall::Show("Win_help", false); });
    // The panel starts folded, with its buttons and "OnClose" hidden. The two handlers below swap
    // "OnOpen" and "OnClose" and show or hide the same list, so a button added to
    // MY_HOUSE_PANEL_BUTTONS follows along by itself.
    hall::Show("OnClose", false);
    for (const char* name : MY_HOUSE_PANEL_BUTTONS) {
        hall::Show(name, false);
    }
    OnClick("OnOpen", [] {
        hall::Show("OnOpen", false);
        hall::Show("OnClose", true);
        for (const char* name : MY_HOUSE_PANEL_BUTTONS) {
            hall::Show(name, true);
        }
    });
    OnClick("OnClose", [] {
        hall::Show("OnOpen", true);
        hall::Show("OnClose", false);
        for (const char* name : MY_HOUSE_PANEL_BUTTONS) {
            hall::Show(name, false);
        }
    });
    OnClick("plant", [this] { OpenPlantPopMenu(); });
    OnClick("wing", [this] { OpenDialog(MyHouseDialog::Wings, std::make_unique<CChinbangDlg>()); });
    OnClick("Bangle",
            [this] { OpenDialog(MyHouseDialog::Bangle, std::make_unique<CBangleSystemDlg>()); });

    SetUpButton("houseexit", "返回", true, true);
    OnClick("houseexit", [this] { LeaveForHall(MY_HOUSE_HALL_BACK); });
    SetUpButton("housefamily", "消息盒子", true, false);
    OnClick("housefamily", [] { OpenActivityHub(); });
    SetUpButton("houseangel", "信息咨询", true, false);
    hall::Show("houseangel", true);
    OnClick("houseangel", [this] { m_social.OpenFormalPopMenu(); });
    SetUpButton("houserank", "赛事查询", true, false);
    hall::Show("houserank", false);
    OnClick("houserank",
            [this] { OpenDialog(MyHouseDialog::Event, std::make_unique<CEventInquiresDlg>()); });
    SetUpButton("housewedding", "娱乐场所", true, false);
    OnClick("housewedding", [this] { m_social.OpenApplyPopMenu(); });
    // Both toggle buttons have their own sounds off because ToggleInterface plays one for each
    // direction; with them on, a click would sound twice.
    SetUpButton("uihide", nullptr, false, false);
    SetUpButton("uidisplay", nullptr, false, false);
    // Must agree with the shown state: only one of "uihide" and "uidisplay" is visible and enabled
    // at a time, and ToggleInterface swaps them.
    hall::Show("uidisplay", false);
    hall::Enable("uidisplay", false);
    OnClick("uihide", [this] { ToggleInterface(); });
    OnClick("uidisplay", [this] { ToggleInterface(); });

    for (const char* name : {"mail", "yigui", "daoju", "changpianji", "dianshi", "chongwu"}) {
        SetUpButton(name, nullptr, true, false);
    }
    // Each click builds a new dialog, even when the slot already holds one; OpenDialog then frees
    // the old one, so a repeated click starts that dialog afresh.
    OnClick("mail", [this] { OpenDialog(MyHouseDialog::Mail, std::make_unique<CMailDlg>()); });
    OnClick("yigui",
            [this] { OpenDialog(MyHouseDialog::Cabinet, std::make_unique<CHouseCabinetDlg>()); });
    OnClick("daoju", [this] { OpenDialog(MyHouseDialog::Item, std::make_unique<CItemDlg>()); });
    OnClick("changpianji",
            [this] { OpenDialog(MyHouseDialog::Player, std::make_unique<CHousePlayerDlg>()); });
    OnClick("dianshi", [this] { OpenDialog(MyHouseDialog::Tv, std::make_unique<CHouseTvDlg>()); });
    OnClick("chongwu",
            [this] { OpenDialog(MyHouseDialog::PetInfo, std::make_unique<CPetInfoDlg>()); });
    SetUpButton("Visit", nullptr, true, false);
    OnClick("Visit", [] { hall::Box(1, "拜访功能尚未开放"); });

    // These are local copies because the table below holds references to them; they have to
    // outlive the loop. Without room data both texts are empty.
    const std::string server  = g_pRoomData != nullptr ? g_pRoomData->m_serverName : "";
    const std::string channel = g_pRoomData != nullptr ? g_pRoomData->m_channelName : "";
    const struct {
        const char*        name;
        const std::string& text;
    } places[] = {{"servername", server}, {"channelnum", channel}};
    for (const auto& place : places) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(place.name))) {
            label->SetTextColour(0xFF1263A1);
            label->SetText(place.text);
        }
    }
    // Only the suffix is converted to GBK; the nickname is joined as stored, so both halves must
    // already share that encoding. The nickname Ann gives "Ann的小屋". Without a local record the
    // label keeps the text it had.
    if (const CPlayerInfo* const local = LocalPlayerRecord()) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("housename"))) {
            label->SetText(std::string(TextOf(local->nickname)) + Gbk("的小屋"));
        }
    }
    if (auto* const music = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("MusicName"))) {
        music->SetLayoutMode(5);
        music->SetOutlineColour(0xFF335400);
    }
}

// Shown: the closing transitions run and the display button takes the place of the hide one;
// hidden: the opening transitions run from their start.
void CStateMyHouse::ToggleInterface() {
    if (m_interfaceHidden == 0) {
        hall::Restart(hall::FindEffect("tranwin12"));
        hall::Restart(hall::FindEffect("tranwin22"));
        hall::PlaySE(MY_HOUSE_SOUND_HIDE);
        hall::Show("uidisplay", true);
        hall::Enable("uidisplay", true);
        hall::Show("uihide", false);
        hall::Enable("uihide", false);
        m_interfaceHidden = 1;
        return;
    }
    // The closing pair is reset before the opening pair restarts. Showing and enabling are changed
    // together for both buttons, so neither is left visible but disabled.
    hall::Reset(hall::FindEffect("tranwin12"));
    hall::Reset(hall::FindEffect("tranwin22"));
    hall::Restart(hall::FindEffect("tranwin11"));
    hall::Restart(hall::FindEffect("tranwin21"));
    hall::PlaySE(MY_HOUSE_SOUND_SHOW);
    hall::Show("uidisplay", false);
    hall::Enable("uidisplay", false);
    hall::Show("uihide", true);
    hall::Enable("uihide", true);
    m_interfaceHidden = 0;
}

// The pot is the garden data's before the scene reads it.
void CStateMyHouse::FillStagePot() {
    // This is a reference to data the scene also reads, not a copy. All pots are emptied first and
    // just index 0 is filled, so no plant from an earlier fill remains. Without garden data the
    // pots stay empty and potLevel keeps its former value.
    StageHouseInfo& stage = StageHouseData();
    stage.plants          = {};
    if (g_pGrowSysData != nullptr) {
        const GrowPlantRecord& plant = g_pGrowSysData->GetPlant();
        stage.plants[0].type         = plant.kind;
        stage.plants[0].stage        = plant.stage;
        stage.potLevel               = g_pGrowSysData->m_potLevel;
    }
    // Raised even without garden data; Exit lowers it once the scene is gone.
    stage.inHouseState = true;
}

void CStateMyHouse::BuildScene() {
    FillStagePot();
    m_scene = std::make_unique<CStageScene>(MY_HOUSE_SCENE);
    // Without a scene manager the scene exists unlinked, and light and camera stay null. Exit
    // therefore tests each of them, and each parent, before it unlinks anything.
    if (g_pSceneMgr == nullptr) {
        return;
    }
    if (m_scene->GetSceneModel() != nullptr) {
        g_pSceneMgr->GetRoot()->AddChild(m_scene->GetSceneModel());  // unlinked again at exit
    }
    m_light = std::make_unique<CLightNode>();
    m_light->SetDirection({-1.0f, -1.0f, 1.0f});
    m_light->m_diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    // The root gets a raw pointer while m_light keeps ownership, so the light has to be removed
    // from its parent before it is freed.
    g_pSceneMgr->GetRoot()->AddChild(m_light.get());
    m_camera = std::make_unique<CCamera>();
    m_camera->InitLookAt(MY_HOUSE_EYE, MY_HOUSE_LOOK);
    if (g_pCameraMgr != nullptr) {
        // The manager is given a raw pointer to a camera owned here; Exit must switch it away
        // before m_camera is reset.
        g_pCameraMgr->ChangeCamera(m_camera.get());
        g_pCameraMgr->Update();
    }
}

void CStateMyHouse::Exit() {
    if (m_exited != 0) {
        return;
    }
    // Set before any of the work, so a second call returns at once, even one made while this one
    // is still running.
    m_exited = 1;
    // The model has a parent only if BuildScene linked it. It is unlinked before m_scene is reset,
    // so the root keeps no pointer to a model whose scene is gone.
    if (m_scene != nullptr && m_scene->GetSceneModel() != nullptr &&
        m_scene->GetSceneModel()->GetParent() != nullptr) {
        m_scene->GetSceneModel()->GetParent()->RemoveChild(m_scene->GetSceneModel());
    }
    if (m_avatar != nullptr) {
        m_avatar->LinkModels(nullptr);  // the scene root does not own the figure
        m_avatar.reset();
    }
    m_scene.reset();
    if (m_light != nullptr && m_light->GetParent() != nullptr) {
        m_light->GetParent()->RemoveChild(m_light.get());
    }
    m_light.reset();
    // The default camera is restored only if the house's camera is still the current one; a camera
    // that someone else has set since is left in place.
    if (g_pCameraMgr != nullptr && m_camera != nullptr &&
        g_pCameraMgr->GetCurrentCamera() == m_camera.get()) {
        g_pCameraMgr->UseDefaultCamera();
    }
    m_camera.reset();
    // These six slots are emptied first, in this order, then the activity hub, then the remaining
    // slots. The later loop passes over all slots again, which does nothing for those already
    // empty.
    for (const MyHouseDialog slot :
         {MyHouseDialog::Mail, MyHouseDialog::Cabinet, MyHouseDialog::Item, MyHouseDialog::Player,
          MyHouseDialog::Tv, MyHouseDialog::PetInfo}) {
        OpenDialog(slot, nullptr);
    }
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(0, nullptr);  // the activity hub
    }
    for (auto& dialog : m_dialogs) {
        dialog.reset();
    }
    StageHouseData().inHouseState = false;
    // Pictures go after the dialogs, so no house dialog is left when its folders are unloaded. The
    // folder test matches the one in LoadFolder, so a folder that was skipped on loading is
    // skipped here too.
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : MY_HOUSE_UNLOADED) {
            if (HasMyHousePictureFolder(folder)) {
                g_pUIPicMgr->UnloadPics(folder);
            }
        }
    }
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(IStateMgrHost::POPUP_SLOTS - 1, nullptr);
    }
    if (g_pGrowSysData != nullptr) {
        g_pGrowSysData->m_inHouse = 0;
    }
}

// Escape closes the refine dialog first, then leaves as the exit button does.
void CStateMyHouse::OnEscape() {
    // Leaving goes ahead whether or not the refine dialog was open. Nothing here empties its slot;
    // Exit frees the dialog at the latest.
    if (CDialogBase* const refine = GetDialog(MyHouseDialog::Refine)) {
        refine->Close();
    }
    LeaveForHall(MY_HOUSE_HALL_BACK);
}
