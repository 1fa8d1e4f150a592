// The waiting room's life: construction, the picture folders, the screen's controls, the frame
// step that carries out a leave and runs the open room dialog, Esc, and the message dispatch.
// Every handler the dispatch calls runs after the room record has applied the message.

#include "state/room/StateRoom.h"

#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlStatic.h"
#include "avatar/RoomAvatar.h"
#include "dialog/ChatListView.h"
#include "dialog/DialogBase.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/CallPopupMgr.h"
#include "dialog/notice/FangGuaJiDlg.h"
#include "dialog/room/MusicSelDlg.h"
#include "dialog/room/RoomNameEditDlg.h"
#include "dialog/room/TheBossDlg.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/MailCache.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/CrtRand.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/IState.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/GaussianBlur.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

// The room's own pictures and those of its dialogs; the common sets are loaded for the whole
// run. The mode help's stay loaded after the room, the arrows when a song follows.
constexpr const char* ROOM_PICTURES[]        = {"room\\",      "roomdlg\\",      "invitedlg\\",
                                                "Bubble2\\",   "myhousedlg\\",   "MoveUpHelp\\",
                                                "CheerbandDlg\\"};
constexpr const char* ROOM_ARROWS            = "arrow\\";
constexpr const char* ROOM_LATER_PICTURES[]  = {"FangGuaJiDlg\\", "VevivCallDlg\\"};
constexpr const char* ROOM_HOUSE_PICTURES[]       = {"Plant\\", "PlantExpr\\", "PlantTip\\"};
constexpr const char* PARTNER_PICTURES       = "AngelBadge\\";
constexpr float       ROOM_TAG_NEAREST       = 35.0f;  // depth in front of the eye
constexpr const char* ROOM_LAST_PICTURES[]   = {"InterMotion\\", "Baby\\"};
constexpr const char* ROOM_UNLOADED_FIRST[]  = {"room\\", "roomdlg\\", "invitedlg\\", "Bubble2\\",
                                                "CheerbandDlg\\"};
constexpr const char* ROOM_UNLOADED_LAST[]   = {"FangGuaJiDlg\\", "VevivCallDlg\\", "InterMotion\\",
                                                "Baby\\"};
constexpr const char* ROOM_LEAVE_EFFECTS[] = {"tranwin12", "tranwin22", "tranwin32"};
constexpr int32_t     ROOM_ENTRY_SOUND       = 3;  // "SE\SE_0004.wav", as the room is entered
constexpr const char* ROOM_ENTRY_EFFECTS[]   = {"tranwin11", "tranwin21", "tranwin31"};
constexpr int32_t     ROOM_FIRST_FRAME_SOUND = 231;  // with the panels coming in

}  // namespace

CStateRoom::CStateRoom() {
    m_draw = [](int32_t n) { return n > 0 ? CrtRand() % n : 0; };
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_roomStateBytes = {0, 0, 255, 255, 255};  // the play state reads them
        m_partnerChannel = g_pRoomData->m_channelKind == CHANNEL_KIND_PARTNER ? 1 : 0;
        g_pRoomData->m_partnerChannel = m_partnerChannel;
        m_masterSeatCopy             = g_pRoomData->m_masterSeat;
    }
    m_constructed = Now();
    ShowSmallLoadingPicture(static_cast<uint32_t>(CrtRand()));
    if (g_pRoomData != nullptr && g_pRoomData->m_houseRoom != 0 && IsOwnHouse()) {
        m_ownHouse = std::make_unique<OwnHouseRecord>();
    }
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(0, nullptr);
    }
}

CStateRoom::~CStateRoom() {
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_alchemyMaterial = ROOM_NONE;
    }
    m_chat.Unbind();  // the manager lets go of the figures before they go
    m_roomDialog.reset();
    for (auto& dialog : m_dialogs) {
        dialog.reset();
    }
    m_ownAvatar = nullptr;
    for (auto& avatar : m_seatAvatars) {
        avatar.reset();
    }
    for (SeatOverhead& overhead : m_overheads) {
        overhead.panel.reset();
    }
    UnlinkStage();
    if (g_pCameraMgr != nullptr && m_camera != nullptr &&
        g_pCameraMgr->GetCurrentCamera() == m_camera.get()) {
        g_pCameraMgr->UseDefaultCamera();
    }
}

uint32_t CStateRoom::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

CPlayerInfo* CStateRoom::OwnPlayer() const {
    return g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(g_pRoomData->m_ownSeat) : nullptr;
}

bool CStateRoom::IsMaster() const {
    return g_pRoomData != nullptr && g_pRoomData->m_ownSeat == g_pRoomData->m_masterSeat;
}

void CStateRoom::LoadPics() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    for (const char* folder : ROOM_PICTURES) {
        g_pUIPicMgr->LoadPics(folder);
    }
    // Back from a song the arrows are still loaded.
    if (IState::States() == nullptr || IState::States()->GetPreviousId() != ROOM_STATE_PLAY) {
        g_pUIPicMgr->LoadPics(ROOM_ARROWS);
    }
    for (const char* folder : ROOM_LATER_PICTURES) {
        g_pUIPicMgr->LoadPics(folder);
    }
    if (g_pRoomData != nullptr && g_pRoomData->m_houseRoom != 0) {
        for (const char* folder : ROOM_HOUSE_PICTURES) {
            g_pUIPicMgr->LoadPics(folder);
        }
    }
    if (g_pRoomData != nullptr && g_pRoomData->m_channelKind == CHANNEL_KIND_PARTNER) {
        g_pUIPicMgr->LoadPics(PARTNER_PICTURES);
    }
    for (const char* folder : ROOM_LAST_PICTURES) {
        g_pUIPicMgr->LoadPics(folder);
    }
}

// The entry, in the order the server sees its requests: the random scene (4002) and song (4000),
// the angel-flower values (3063) once the item panels stand, the figures' go-ahead (4039), the
// mail list (6000), the chat's (2048), the master's key-music rings (3050), a partner channel's
// (4120), and last the entry's end (56004, 58003).
void CStateRoom::Initialize() {
    if (LeaveOnEntry()) {
        return;
    }
    DrawRandomScene();
    RequestEntrySong();
    if (UI() != nullptr) {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadScreen("Room\\MrvRoom.xml");
        BindControls();
    }
    hall::SendEmpty(MSG_ROOM_ANGEL_FLOWER_REQUEST);
    // The last game's drop outcome goes; the drop item chosen stays for the next game.
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_dropResult = 0;
        g_pRoomData->m_eventFlags = {};
    }
    if (UI() != nullptr) {
        BindEntryControls();
        // The lobby's entry notice ends here.
        UI()->CloseMessageBox();
        UI()->EnableScreen(true);
        UI()->FadeIn(FADE_MS);
    }
    if (g_pRoomData != nullptr) {
        m_sceneCopy = g_pRoomData->m_scene;
        if (g_pRoomData->m_roomKind == ROOM_KIND_TEAM_NINE) {
            m_countdownDeadline = Now() + ROOM_COUNTDOWN_MS;
            m_countdownShown    = 1;
        }
    }
    if (g_pSysMusic != nullptr) {
        // The music's title shows again over the new screen.
        g_pSysMusic->SetNowPlaying(g_pSysMusic->GetCurrentKind(), Now());
    }
    m_plateToggleTime = Now();
    m_freeModePanel.Init();
    BuildStage();
    PlayEntrySound();
    RenewOwnCamera();
    CreateOverheads();
    CreatePortraits();
    SetUpInteractions();
    ShowSeats();
    ShowEntryPanels();
    RefreshHuntPanel();
    BuildHonourPanel();
    hall::SendEmpty(MSG_ROOM_SEATS_BUILT);
    CMsg mail(MSG_MAIL_LIST_REQUEST);
    MsgWriteByte(mail, 0);
    hall::Send(mail);
    BindChat();
    hall::SendEmpty(MSG_ROOM_CHAT_READY);
    AnnounceOwnEntrance();
    ShowKeyMusicRings();
    LockEntryControls();
    ShowEntryNotices();
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PreloadEffects();  // the room's effects play without a load on first use
    }
    if (g_pAngelBadgeMgr != nullptr) {
        g_pAngelBadgeMgr->returned = g_pAngelBadgeMgr->passed = 0;
    }
    if (g_pMonsterHuntMgr != nullptr && g_pRoomData != nullptr &&
        g_pRoomData->m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        g_pMonsterHuntMgr->OnEnterHuntRoom();
    }
    m_entered = 1;
    hall::SendEmpty(MSG_ROOM_ENTRY_FINISHED);
    hall::SendEmpty(MSG_ROOM_ENTER_DONE);
}

// The room's music starts over unless the player comes back from the web pages, which keep it.
void CStateRoom::PlayEntrySound() {
    if (g_pSoundMgr == nullptr) {
        return;
    }
    const int32_t previous = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    if (previous != STATE_WEB) {
        g_pSoundMgr->SetChangeTrack(true);
        g_pSoundMgr->SetMusicStopped(false);
    }
    hall::PlaySE(ROOM_ENTRY_SOUND);
}

void CStateRoom::ShowSeats() {
    BuildSeatAvatars();
    ShowSeatButtons();
    ShowPlayPlates();
    ClearTeamButtons();
    SetTeam(OwnPlayer() != nullptr ? OwnPlayer()->teamByte : 0);
    if (g_pRoomData != nullptr) {
        SetScene(g_pRoomData->m_scene, g_pRoomData->m_randomScene != 0);
    }
    ShowSongInfo();
    // The title may have come with the entry, before this screen could show it.
    ShowRoomName();
    RefreshSeatView();
    RefreshFreeMode();
}

void CStateRoom::BuildStage() {
    if (g_pRoomData == nullptr) {
        return;
    }
    if (g_pRoomData->m_houseRoom != 0) {
        PrepareHouseScene();
        CreateHouseStage(g_pRoomData->m_houseRoomSet);
        CreateTaskBoard();
    } else if (const uint8_t scene = RoomWalkScene(g_pRoomData->m_roomSetKind, 0, 0);
               scene != 255) {
        m_stage = std::make_unique<CStageScene>(scene);
    }
    SetupCouplePhoto();  // every room hides the photo views; a house room with a photo poses them
    if (m_stage == nullptr) {
        return;
    }
    if (g_pSceneMgr != nullptr && m_stage->GetSceneModel() != nullptr) {
        // Unlinked again at exit: the stage owns its model, not the scene root.
        g_pSceneMgr->GetRoot()->AddChild(m_stage->GetSceneModel());
    }
    if (g_pSceneMgr != nullptr) {
        // A white light from above, over the left shoulder of the camera.
        m_light = std::make_unique<CLightNode>();
        m_light->SetDirection({-1, -1, 1});
        m_light->m_diffuse = {1, 1, 1, 1};
        g_pSceneMgr->GetRoot()->AddChild(m_light.get());
    }
}

void CStateRoom::BindControls() {
    IUIHost& ui = *UI();
    const auto bind = [&ui, this](const char* name, void (CStateRoom::*handler)(Ctl2D::CCtlEventSink*)) {
        if (Ctl2D::CCtlEventSink* const control = ui.FindControl(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                    (this->*handler)(sender);
                }));
        }
    };
    bind("start", &CStateRoom::OnStartButtonClick);
    bind("ready", &CStateRoom::OnReadyButtonClick);
    bind("cancel_ready", &CStateRoom::OnReadyButtonClick);
    bind("look", &CStateRoom::OnSeatToggleButton);
    bind("play", &CStateRoom::OnSeatToggleButton);
    bind("leaveroom", &CStateRoom::OnLeaveButton);
    for (const char* team : {"teamA", "teamB", "teamC", "teamFreedom"}) {
        bind(team, &CStateRoom::OnTeamButton);
    }
    bind("chose", &CStateRoom::OnDirectionButton);
    bind("Lean", &CStateRoom::OnLeanButton);
    bind("Normal", &CStateRoom::OnLeanButton);
    bind("eftpre", &CStateRoom::OnSkinButton);
    bind("eftnext", &CStateRoom::OnSkinButton);
    bind("songselect", &CStateRoom::OnSongButton);
    bind("changeroomname", &CStateRoom::OnModeButton);
    bind("setting", &CStateRoom::OnSettingButton);
    bind("songpre", &CStateRoom::OnNoteSpeedButton);
    bind("songnext", &CStateRoom::OnNoteSpeedButton);
    if (auto* const leave = dynamic_cast<Ctl2D::CCtlEffect*>(ui.FindEffect(ROOM_LEAVE_EFFECTS[0]))) {
        leave->m_onEnd.Add(NewDelegate(this, &CStateRoom::OnLeaveEffectEnd));
    }
    m_seatBubbles.Create(ui.GetLayerRoot(UI_LAYER_SCREEN));
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        for (int32_t i = 0; i < 2; ++i) {
            m_bubbles[seat][i] = m_seatBubbles.Get(seat, i);
        }
    }
    // The room's keys reach it through the invisible "shortcut" control.
    if (Ctl2D::CCtlEventSink* const keys = ui.FindControl("shortcut")) {
        keys->m_onKeyDown.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
            [this](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) { OnKeyDown(static_cast<int32_t>(key)); }));
        keys->m_onKeyUp.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
            [this](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) { OnKeyUp(static_cast<int32_t>(key)); }));
    }
    BindDirectionList();
    hall::Show("uidisplay", false);  // the room's UI starts shown
    // The hunt cards and the angel panel share the plain panel's place; nothing fills them yet.
    hall::Show("HunterPanel", false);
    hall::Show("winAngelDA", false);
    // The row of buttons, the item, prize and ring panels.
    BindButtons();
    BindItemControls();
}

void CStateRoom::UnlinkStage() {
    if (m_stage != nullptr && m_stage->GetSceneModel() != nullptr &&
        m_stage->GetSceneModel()->GetParent() != nullptr) {
        m_stage->GetSceneModel()->GetParent()->RemoveChild(m_stage->GetSceneModel());
    }
    if (m_light != nullptr && m_light->GetParent() != nullptr) {
        m_light->GetParent()->RemoveChild(m_light.get());
    }
    UnlinkSeatAvatars();
}

void CStateRoom::Exit() {
    m_chat.Unbind();
    m_roomDialog.reset();
    for (auto& dialog : m_dialogs) {
        dialog.reset();
    }
    m_allChat.reset();
    for (SeatItemShow& show : m_itemShows) {
        show.view.reset();
    }
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        if (m_seatAvatars[seat] != nullptr) {
            m_seatAvatars[seat]->SetSeatLabel(nullptr);
        }
        m_overheads[seat].panel.reset();
    }
    m_honourAvatars = {};  // they went with the plates
    m_seatArrows    = {};
    m_overlayAnchors = {};
    m_portraitBadges = {};
    for (auto& overlays : m_seatOverlays) {
        overlays.clear();
    }
    m_honourViews.clear();
    if (g_pRoomData != nullptr &&
        !(m_nextState == ROOM_STATE_PLAY &&
          (g_pRoomData->m_playStyle == 0 || g_pRoomData->m_playStyle == 6))) {
        g_pRoomData->m_ring1 = 0;
        g_pRoomData->m_ring2 = 0;
    }
    UnlinkStage();
    // The hub, the anti-idle check and the call notice draw from the room's pictures, which
    // leave with it.
    if (IState::States() != nullptr) {
        for (const size_t slot : {size_t{0}, CFangGuaJiDlg::POPUP_SLOT, CCallPopupMgr::POPUP_SLOT}) {
            IState::States()->SetPopup(slot, nullptr);
        }
    }
    m_couplePhoto.Release();
    m_portraits.Release();
    m_stage.reset();
    if (g_pMailCache != nullptr) {
        g_pMailCache->Clear();
    }
    CUIPicMgr* const pics = g_pUIPicMgr;
    if (pics != nullptr) {
        pics->UnloadPics("myhousedlg\\");
    }
    if (g_pRoomData != nullptr && g_pRoomData->m_houseId != -1) {
        if (pics != nullptr) {
            for (const char* folder : ROOM_HOUSE_PICTURES) {
                pics->UnloadPics(folder);
            }
        }
        g_pRoomData->m_houseId = -1;
    }
    if (pics != nullptr && g_pRoomData != nullptr &&
        g_pRoomData->m_channelKind == CHANNEL_KIND_PARTNER) {
        pics->UnloadPics(PARTNER_PICTURES);
    }
    StageHouseData().inHouseState = false;  // the next stage is no house room's
    if (g_pGaussianBlur != nullptr) {
        g_pGaussianBlur->m_enabled = false;
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    if (UI() != nullptr) {
        UI()->HidePopMenu();
    }
    if (pics != nullptr) {
        for (const char* folder : ROOM_UNLOADED_FIRST) {
            pics->UnloadPics(folder);
        }
        // A song played next draws its notes from the arrows.
        if (m_nextState != ROOM_STATE_PLAY && m_nextState != ROOM_STATE_BEAT_BATTLE) {
            pics->UnloadPics(ROOM_ARROWS);
        }
        for (const char* folder : ROOM_UNLOADED_LAST) {
            pics->UnloadPics(folder);
        }
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->FreeEffects();
    }
}

void CStateRoom::MainStep() {
    if (m_entered == 0) {
        CarryOutLeave();  // an entry without a seat built nothing and only leaves
        return;
    }
    m_chat.Update();
    SendPeriodicRequests();
    CarryOutLeave();
    StepOwnPet();
    RunRoomDialog();
    RunDialogSlots();
    RunGardenDialogs();
    ServePopupRequests();  // what it opens runs from the next frame
    if (m_adventurePending != 0 && !IsAdventureResultHeld()) {
        ShowAdventureResult();
    }
    if (m_dropAnswerPending != 0) {
        if (IsMaster()) {
            OnStartButtonClick(nullptr);
        } else {
            OnReadyButtonClick(nullptr);
        }
    }
    // The countdown runs in a partner channel once announced, and always in a team-nine room.
    if ((m_partnerChannel != 0 && m_countdownShown != 0) ||
        (g_pRoomData != nullptr && g_pRoomData->m_roomKind == ROOM_KIND_TEAM_NINE)) {
        UpdateStartCountdown();
    }
    if (g_pRoomData != nullptr && g_pRoomData->m_ownSeat < PLAY_SEATS) {
        UpdateOwnWalk();
    } else if (g_pRoomData != nullptr && IsSeat(g_pRoomData->m_ownSeat)) {
        PanSpectatorCamera();
    }
    FlipNamePlates();
    StepSeatHonours();
    StepRoomControls();
    StepRoomSounds();
    StepTransformation();
    StepSeatSizes();
    UpdateMusicTitle();
    // The buttons' and items' frame: the options' window mode, the slide buttons, the letter
    // and the item shows, the rings.
    PollOptionsWindowMode();
    ShowUiSlideButtons();
    UpdateItemShows();
    ShowRingNames();
    if (m_stage != nullptr) {
        m_stage->Update();
    }
    StepInteractions();
    const Vec3 eye = g_pCameraMgr != nullptr ? g_pCameraMgr->GetActiveCamera()->GetEye() : Vec3{};
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        CRoomAvatar* const avatar = m_seatAvatars[seat].get();
        if (avatar != nullptr) {
            avatar->UpdateStatusEffects();
            avatar->UpdateWalk();
            avatar->Update();
            // A room being left starts no new motion: the figures hold as the screen fades.
            if (m_nextState == -1) {
                avatar->UpdateMotion();
            }
            if (avatar->IsInInteraction()) {
                // A held figure's companions still go back to their idles.
                avatar->UpdateBabyMotion();
                avatar->UpdateFairy();
            }
            if (GetGardenDialog(GardenSlot::Worm) == nullptr &&
                GetGardenDialog(GardenSlot::FlowerPot) == nullptr) {
                avatar->UpdatePetExpression();
                avatar->UpdateBabyExpression();
            }
            if (g_pCameraMgr != nullptr) {
                ShowNearTags(seat, eye);
            }
        }
    }
    StepSeatHelpers();
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        for (Ctl2D::CCtlChatBubble* const bubble : m_bubbles[seat]) {
            CSeatBubbles::ShowWhileSaying(bubble, m_seatAvatars[seat] != nullptr);
        }
    }
    // A requested next state leaves the seat marks as they stand.
    if (m_nextState == -1) {
        ShowSeatIcons();
    }
    m_portraits.CheckDevice();
}

// A figure almost at the camera would have its plate and tags fill the screen: they show only
// from 35 units in front of the eye.
void CStateRoom::ShowNearTags(int32_t seat, const Vec3& eye) {
    CRoomAvatar* const avatar = m_seatAvatars[seat].get();
    m_nameTagFlags[seat]      = avatar->position.z - eye.z >= ROOM_TAG_NEAREST ? 1 : 0;
    avatar->SetNameTagVisible(&m_nameTagFlags[seat]);
    // A plate without a model stays hidden: it would sit in the corner.
    if (m_overheads[seat].panel != nullptr && avatar->GetModel() != nullptr) {
        m_overheads[seat].panel->Show(m_nameTagFlags[seat] != 0);
    }
}

// The requests the room repeats: the item show until answered (once a second at most), the
// pet's and baby's state each minute, the mail list every five minutes while no mail is open.
void CStateRoom::SendPeriodicRequests() {
    const uint32_t now = Now();
    if (m_firstFrameDone == 0) {
        m_firstFrameDone = 1;
        // The panels come in on the first frame the room runs, with its bell; a room already
        // being left lets its closing fade run alone.
        for (const char* name : ROOM_ENTRY_EFFECTS) {
            if (m_nextState == -1) {
                hall::Restart(hall::FindEffect(name));
            }
        }
        hall::PlaySE(ROOM_FIRST_FRAME_SOUND);
        m_mailStamp      = now;
        m_babyStamp      = now;
        m_greetingStamp  = now;
        // The entry built the own figure with the pet the player had then.
        const CPlayerInfo* const own = LocalPlayerRecord();
        m_ownPetShown                = own != nullptr && own->GetCarriedPet() != nullptr ? 1 : 0;
    }
    if (m_itemShowPending != 0 &&
        (m_itemShowAskedOnce == 0 || ClockElapsed(m_itemShowAsked, now) >= ROOM_ITEM_SHOW_ASK_MS)) {
        hall::SendEmpty(MSG_ITEM_SHOW_REQUEST);
        m_itemShowAsked     = now;
        m_itemShowAskedOnce = 1;
    }
    if (g_pPlayerInfoMgr != nullptr &&
        g_pPlayerInfoMgr->TakePetStatusTurn(now, ROOM_PET_REPORT_MS)) {
        hall::SendEmpty(MSG_PET_STATE_REQUEST);
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (ClockElapsed(m_babyStamp, now) >= ROOM_BABY_REPORT_MS) {
        m_babyStamp = now;
        if (local != nullptr && local->GetBaby() != nullptr) {
            hall::SendEmpty(MSG_BABY_STATE_REQUEST);
        }
    }
    // The countdown room does not run the mail dialog, so its poll goes on regardless.
    const bool countdownRoom =
        g_pRoomData != nullptr && g_pRoomData->m_roomKind == ROOM_KIND_TEAM_NINE;
    if ((GetDialog(RoomDialog::Mail) == nullptr || countdownRoom) &&
        ClockElapsed(m_mailStamp, now) > ROOM_MAIL_POLL_MS) {
        CMsg mail(MSG_MAIL_LIST_REQUEST);
        MsgWriteByte(mail, 0);
        hall::Send(mail);
        m_mailStamp = now;
        if (g_pMailCache != nullptr) {
            g_pMailCache->Clear();
        }
    }
}

CDialogBase* CStateRoom::GetDialog(RoomDialog slot) const {
    return m_dialogs[static_cast<size_t>(slot)].get();
}

void CStateRoom::OpenDialog(RoomDialog slot, std::unique_ptr<CDialogBase> dialog) {
    ReplaceDialog(m_dialogs[static_cast<size_t>(slot)], std::move(dialog));
}

void CStateRoom::RunDialogSlots() {
    // A dialog that another's closing opens runs from the next frame.
    std::array<const CDialogBase*, static_cast<size_t>(RoomDialog::Count)> open{};
    for (size_t i = 0; i < m_dialogs.size(); ++i) {
        open[i] = m_dialogs[i].get();
    }
    for (size_t i = 0; i < m_dialogs.size(); ++i) {
        std::unique_ptr<CDialogBase>& dialog = m_dialogs[i];
        if (dialog == nullptr || dialog.get() != open[i]) {
            continue;
        }
        dialog->Run();
        if (dialog != nullptr && dialog->IsClosed()) {
            // Out of its slot first: what its closing opens may use the slot again.
            OnDialogClosed(static_cast<RoomDialog>(i), std::move(dialog));
        }
    }
}

void CStateRoom::OnDialogClosed(RoomDialog slot, std::unique_ptr<CDialogBase> done) {
    switch (slot) {
        case RoomDialog::Mail:
            done.reset();
            ShowMailMark();  // what was read there may have been the last unread mail
            return;
        case RoomDialog::Carnie:
        case RoomDialog::AngelGift:
        case RoomDialog::Wish:
        case RoomDialog::Angel:
        case RoomDialog::WishList:
        case RoomDialog::WishGiftList:
            done.reset();
            OpenCarnivalFollowUp(slot);
            break;
        case RoomDialog::HouseCabinet:
        case RoomDialog::AvtDepart:
            StepWardrobeChain(slot, std::move(done));
            break;
        default:
            done.reset();
            break;
    }
    // A dialog over the panels may have changed what the seats show.
    RefreshSeatView();
}

bool CStateRoom::IsAnyOpen(std::initializer_list<RoomDialog> slots) const {
    for (const RoomDialog slot : slots) {
        if (GetDialog(slot) != nullptr) {
            return true;
        }
    }
    return false;
}

bool CStateRoom::AnyDialogOpen() const {
    if (m_roomDialog != nullptr) {
        return true;
    }
    for (const auto& dialog : m_dialogs) {
        if (dialog != nullptr) {
            return true;
        }
    }
    return false;
}

// The outing's result waits while a dialog of the panels, the mail or a carnival follow-up
// is open.
bool CStateRoom::IsAdventureResultHeld() const {
    return m_roomDialog != nullptr ||
           IsAnyOpen({RoomDialog::PetInfo, RoomDialog::RiskResult, RoomDialog::Options,
                      RoomDialog::Item, RoomDialog::Invite, RoomDialog::PlayerInformation,
                      RoomDialog::BabyInfo, RoomDialog::Cheerband, RoomDialog::MoveUpHelp,
                      RoomDialog::Mail, RoomDialog::HouseCabinet, RoomDialog::ExchangeAward,
                      RoomDialog::CohabitHouseInfo, RoomDialog::Refine, RoomDialog::TreasureHouse,
                      RoomDialog::RightsGame, RoomDialog::LoveTree, RoomDialog::Rainbow});
}

void CStateRoom::OnBossNotice(CMsg& msg) {
    int32_t values[3] = {};
    msg.ReadData(values, sizeof values);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("boss notice (2168) is short; ignored");
        return;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SetBossState(values[0], values[1], values[2], ClockNowMs());
    }
    OpenDialog(RoomDialog::TheBoss, std::make_unique<CTheBossDlg>());
}

void CStateRoom::Render3D() {
    StepCouplePhoto();
    if (m_stage != nullptr) {
        m_stage->Render();
    }
    RenderPortraits();
}

void CStateRoom::RunRoomDialog() {
    if (m_roomDialog == nullptr) {
        return;
    }
    m_roomDialog->Run();
    if (m_roomDialog != nullptr && m_roomDialog->IsClosed()) {
        // Only the song dialog paused the music.
        if (g_pSoundMgr != nullptr && dynamic_cast<CMusicSelDlg*>(m_roomDialog.get()) != nullptr) {
            g_pSoundMgr->PauseBGM(false);
        }
        m_roomDialog.reset();
        RefreshSeatView();
    }
}

void CStateRoom::SetRoomDialog(std::unique_ptr<CDialogBase> dialog) {
    // A song dialog pushed aside gives the music back, as one that closes does.
    if (g_pSoundMgr != nullptr && dynamic_cast<CMusicSelDlg*>(m_roomDialog.get()) != nullptr) {
        g_pSoundMgr->PauseBGM(false);
    }
    m_roomDialog = std::move(dialog);
}

void CStateRoom::CarryOutLeave() {
    if (m_leaveNow == 0 || m_nextState == -1) {
        return;
    }
    if (UI() != nullptr && UI()->IsFading() && !UI()->IsFadeDone()) {
        return;
    }
    m_roomDialog.reset();
    // The boss notice, the puzzle pieces, the wings, the bangles, the carnival's hub, the
    // help, the interaction and the house's task board go with the room at its exit.
    for (const RoomDialog slot :
         {RoomDialog::Refine, RoomDialog::Rainbow, RoomDialog::Mail, RoomDialog::HouseCabinet,
          RoomDialog::AvtDepart, RoomDialog::CohabitHouseInfo, RoomDialog::Options,
          RoomDialog::PetInfo, RoomDialog::RiskResult, RoomDialog::BabyInfo, RoomDialog::Item,
          RoomDialog::PlayerInformation, RoomDialog::Invite, RoomDialog::Cheerband,
          RoomDialog::ExchangeAward}) {
        OpenDialog(slot, nullptr);
    }
    CloseGardenDialogs();
    if (m_backgroundRequest != 0 && IState::States() != nullptr) {
        IState::States()->RequestBackground(m_nextState);
    }
    if (IState::States() != nullptr) {
        IState::States()->RequestState(m_nextState);
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    m_leaveNow      = 0;
    m_nextRequested = 1;
}

void CStateRoom::RequestLeave(int32_t next, bool background) {
    m_nextState         = next;
    m_backgroundRequest = background ? 1 : 0;
}

bool CStateRoom::HasAllLeaveEffects() const {
    for (const char* name : ROOM_LEAVE_EFFECTS) {
        if (hall::FindEffect(name) == nullptr) {
            return false;
        }
    }
    return true;
}

void CStateRoom::RestartLeaveEffects() {
    // The panels' fade in would hold the closing fade off its end.
    for (const char* name : ROOM_ENTRY_EFFECTS) {
        hall::Reset(hall::FindEffect(name));
    }
    for (const char* name : ROOM_LEAVE_EFFECTS) {
        hall::Restart(hall::FindEffect(name));
    }
}

void CStateRoom::OnLeaveEffectEnd(Ctl2D::ICtlEffect* /*effect*/) {
    if (m_nextState != -1) {
        m_leaveNow = 1;
    }
}

// Esc closes the first open dialog of the room's order (the song or mode dialog first), else
// it is the leave button.
void CStateRoom::OnEscape() {
    if (m_roomDialog != nullptr) {
        m_roomDialog->Close();
        return;
    }
    for (const RoomDialog slot :
         {RoomDialog::PlayerInformation, RoomDialog::Mail, RoomDialog::Refine,
          RoomDialog::TreasureHouse, RoomDialog::RightsGame, RoomDialog::LoveTree,
          RoomDialog::Rainbow, RoomDialog::Certificate, RoomDialog::BangleShow, RoomDialog::PetInfo,
          RoomDialog::RiskResult, RoomDialog::BabyInfo, RoomDialog::Options, RoomDialog::Item,
          RoomDialog::Invite, RoomDialog::Cheerband, RoomDialog::MoveUpHelp,
          RoomDialog::ExchangeAward}) {
        CDialogBase* const dialog = GetDialog(slot);
        if (dialog == nullptr) {
            continue;
        }
        if (auto* const options = dynamic_cast<COptionDlg*>(dialog)) {
            options->CloseUnsaved();  // the volumes it found come back
        } else {
            dialog->Close();
        }
        return;
    }
    OnLeaveButton(hall::Find("leaveroom"));
}

void CStateRoom::OnSongButton(Ctl2D::CCtlEventSink* /*sender*/) {
    if (g_pRoomData == nullptr) {
        return;
    }
    // The button idles while a room dialog is open and for everyone but the master.
    std::string refusal;
    if (!CMusicSelDlg::CanOpen(*g_pRoomData, m_roomDialog != nullptr, &refusal)) {
        if (!refusal.empty()) {
            hall::Box(1, refusal.c_str());
        }
        return;
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PauseBGM(true);
    }
    m_roomDialog = std::make_unique<CMusicSelDlg>();
}

void CStateRoom::OnModeButton(Ctl2D::CCtlEventSink* /*sender*/) {
    if (!CRoomNameEditDlg::CanOpen(m_roomDialog != nullptr)) {
        return;
    }
    m_roomDialog = std::make_unique<CRoomNameEditDlg>();
}

void CStateRoom::OnSettingButton(Ctl2D::CCtlEventSink* /*sender*/) {
    // Open options stay as they are: a second press would lose what they hold.
    if (GetDialog(RoomDialog::Options) == nullptr) {
        OpenDialog(RoomDialog::Options, std::make_unique<COptionDlg>());
    }
}

bool CStateRoom::IsModeDialogOpen() const {
    return dynamic_cast<const CRoomNameEditDlg*>(m_roomDialog.get()) != nullptr;
}

void CStateRoom::RefreshSeatView() {
    RefreshSeatPanel();
}

// Every message the room sees goes first to its own handlers and then, rewound, to its open
// dialogs; the pet dialog alone has the pet change before the room.
void CStateRoom::OnMessage(CMsg& msg) {
    if (msg.GetID() == MSG_OWN_PET_CHANGED) {
        if (CDialogBase* const pets = GetDialog(RoomDialog::PetInfo)) {
            msg.Clear();
            pets->OnMsg(&msg);
            msg.Clear();
        }
    }
    RouteMessage(msg);
    ForwardToDialogs(msg);
}

void CStateRoom::ForwardToDialogs(CMsg& msg) {
    const auto pass = [&msg](CDialogBase* dialog) {
        if (dialog != nullptr) {
            msg.Clear();
            dialog->OnMsg(&msg);
        }
    };
    // While a dialog of the first group (or the state manager's pop-up) is open, the award
    // exchange hears nothing.
    const bool songs = dynamic_cast<const CMusicSelDlg*>(m_roomDialog.get()) != nullptr;
    const IStateMgrHost* const states = IState::States();
    const bool popup = states != nullptr && (states->GetPopup(0) != nullptr ||
                                             states->GetPopup(CFangGuaJiDlg::POPUP_SLOT) != nullptr);
    if (songs || popup ||
        IsAnyOpen({RoomDialog::PlayerInformation, RoomDialog::Invite, RoomDialog::Item,
                   RoomDialog::Cheerband, RoomDialog::PetInfo, RoomDialog::Mail,
                   RoomDialog::HouseCabinet, RoomDialog::Options, RoomDialog::CohabitHouseInfo,
                   RoomDialog::BabyInfo, RoomDialog::Refine, RoomDialog::TreasureHouse,
                   RoomDialog::RightsGame, RoomDialog::LoveTree, RoomDialog::Rainbow,
                   RoomDialog::Certificate, RoomDialog::BangleShow, RoomDialog::EventInquiry,
                   RoomDialog::Chinbang, RoomDialog::BangleSystem})) {
        for (const RoomDialog slot :
             {RoomDialog::Refine, RoomDialog::TreasureHouse, RoomDialog::RightsGame,
              RoomDialog::LoveTree, RoomDialog::Rainbow, RoomDialog::Certificate,
              RoomDialog::BangleShow, RoomDialog::Mail, RoomDialog::HouseCabinet,
              RoomDialog::CohabitHouseInfo, RoomDialog::EventInquiry}) {
            pass(GetDialog(slot));
        }
        pass(songs ? m_roomDialog.get() : nullptr);
        for (const RoomDialog slot : {RoomDialog::PlayerInformation, RoomDialog::Invite,
                                      RoomDialog::Item, RoomDialog::Cheerband}) {
            pass(GetDialog(slot));
        }
        if (msg.GetID() != MSG_OWN_PET_CHANGED) {  // the pet dialog had it first
            pass(GetDialog(RoomDialog::PetInfo));
        }
        pass(GetDialog(RoomDialog::BabyInfo));
        pass(GetDialog(RoomDialog::Options));
    } else {
        pass(GetDialog(RoomDialog::ExchangeAward));
    }
    // These hear every message.
    pass(GetDialog(RoomDialog::CohabitTask));
    pass(GetGardenDialog(GardenSlot::Plant));
    for (const RoomDialog slot :
         {RoomDialog::Carnie, RoomDialog::AngelGift, RoomDialog::Wish, RoomDialog::Angel,
          RoomDialog::WishList, RoomDialog::WishGiftList, RoomDialog::Pieces, RoomDialog::TheBoss,
          RoomDialog::AvtDepart, RoomDialog::Chinbang, RoomDialog::BangleSystem}) {
        pass(GetDialog(slot));
    }
    msg.Clear();
}

void CStateRoom::RouteMessage(CMsg& msg) {
    if (OnInteractMessage(msg)) {
        return;
    }
    switch (msg.GetID()) {
        // The frame's own answers, the seats coming and going, the notices read inline.
        case MSG_ITEM_SHOW:
            m_itemShowPending = 0;
            OnItemShow(msg);
            break;
        case MSG_BOSS_STATE:
            OnBossNotice(msg);
            break;
        case MSG_ROOM_PLAYER_ENTERED:
            OnEnterStage(msg);
            break;
        case MSG_ROOM_PLAYER_LEFT:
            OnLeaveStage(msg);
            break;
        case MSG_ROOM_SNAPSHOT:
            OnStageInfo(msg);
            break;
        case MSG_ROOM_READY:
            OnReadyNotice();
            break;
        case MSG_ROOM_IGNORED_VALUE:
            break;  // read by nobody
        case MSG_MONSTER_BOOK:
            if (m_monsterBookNoticeShown == 0) {
                m_monsterBookNoticeShown = 1;
                hall::Box(1, "您的怪兽大图鉴中有新的怪兽显示了，请赶快去查看一下吧！");
            }
            break;
        case MSG_HOUSE_TASK_DONE_B:
            // A task done in the own house turns the board to its done frames.
            if (IsOwnHouse()) {
                m_taskState = 1;
            }
            break;
        case MSG_ACTIVE_DEGREE_CLOSED:
            if (IState::States() != nullptr && IState::States()->GetPopup(0) != nullptr) {
                IState::States()->GetPopup(0)->MarkClosed();
            }
            break;
        case MSG_ROOM_START_ACK: OnStartGameAck(msg); break;
        case MSG_ROOM_START_TEAM_ACK: OnStartTeamGameAck(msg, false); break;
        case MSG_ROOM_START_HUNT_TEAM_ACK: OnStartTeamGameAck(msg, true); break;
        case MSG_ROOM_START_COUPLE_ACK: OnStartCoupleGameAck(msg, false); break;
        case MSG_ROOM_START_HUNT_COUPLE_ACK: OnStartCoupleGameAck(msg, true); break;
        case MSG_ROOM_START_BEAT_BATTLE_ACK: OnStartBeatBattleAck(msg); break;
        case MSG_ROOM_START_HUNT_ACK: OnStartHuntGameAck(msg); break;
        case MSG_ROOM_COUNTDOWN:
            m_countdownDeadline = Now() + ROOM_COUNTDOWN_MS;
            m_countdownShown    = 1;
            break;
        case MSG_ROOM_SEAT_TOGGLE_REFUSED: OnSeatToggleRefused(msg); break;
        case MSG_ROOM_SEAT_STATE: OnSeatStateChanged(msg); break;
        case MSG_ROOM_LEAVE_REPLY: OnLeaveRoomAck(msg); break;
        case MSG_ROOM_REMOVED: OnRemovedFromRoom(); break;
        case MSG_ROOM_FURNITURE_ACK: OnFurnitureSeatAck(msg); break;
        case MSG_ROOM_FURNITURE_SEATED: OnPlayerSeatedOnFurniture(msg); break;
        case MSG_ROOM_FURNITURE_ROSE: OnPlayerRoseFromFurniture(msg); break;
        case MSG_ROOM_SEAT_MOVE: OnSeatMove(msg); break;
        case MSG_ROOM_SEAT_SWAP: OnSeatSwap(msg); break;
        case MSG_ROOM_WALK: OnSeatWalk(msg); break;
        case MSG_ROOM_OUTFIT: OnSeatOutfitChanged(msg); break;
        case MSG_ROOM_PET: OnSeatPetChanged(msg); break;
        case MSG_OWN_PET_CHANGED: OnOwnPetChanged(); break;
        case MSG_ROOM_TEAM:
            OnTeamChanged(msg);
            RefreshSeatView();
            break;
        case MSG_ROOM_SCENE:
            if (g_pRoomData != nullptr) {
                SetScene(g_pRoomData->m_scene, g_pRoomData->m_randomScene != 0);
            }
            break;
        case MSG_ROOM_MODE:
            OnModeChanged();
            RefreshSeatView();
            RefreshFreeMode();
            break;
        case MSG_ROOM_SONG: ShowSongInfo(); break;
        // The hunting manager has read the ball reply: the panel shows the balls left.
        case MSG_HUNT_UPDATE:
            RefreshHuntPanel();
            break;
        case MSG_ROOM_TITLE: OnRoomInfoChanged(); break;
        case MSG_ROOM_MODE_REFUSED:
            OnModeChangeRefused(msg);
            break;
        // The room's items, battle panel and notices.
        case MSG_ROOM_ITEM_ACTION_ACK: OnItemActionAck(msg); break;
        case MSG_ROOM_ITEM_ACTION: OnItemActionBroadcast(msg); break;
        case MSG_ROOM_ITEM_USE_ACK: OnItemUseAck(msg); break;
        case MSG_ROOM_ITEM_USED: OnItemUseBroadcast(msg); break;
        case MSG_ROOM_TITLE_CHANGED: OnTitleChanged(msg); break;
        case MSG_ROOM_ACHIEVEMENTS: OnShownAchievements(msg); break;
        case MSG_IDLE_RESULT:
            OnAntiIdleReward(msg);
            break;
        case MSG_BATTLE_ATTACK_BOUGHT:
        case MSG_BATTLE_ATTACK_SOLD: OnBattleItemAck(msg, true); break;
        case MSG_BATTLE_DEFENCE_BOUGHT:
        case MSG_BATTLE_DEFENCE_SOLD: OnBattleItemAck(msg, false); break;
        case MSG_BATTLE_ROLE: OnBattleRoleChanged(msg); break;
        case MSG_SEAT_STATUS_ITEMS: OnSeatStatusItems(msg); break;
        case MSG_RAINBOW_TASK: OnRainbowState(msg); break;
        case MSG_ROOM_CHART_BYTE: OnChartByte(msg); break;
        // A house room's garden.
        case MSG_GARDEN:
        case MSG_GARDEN_PLANTED:
        case MSG_GARDEN_CARED:
        case MSG_GARDEN_CO_INVITED:
        case MSG_GARDEN_CO_INVITE:
        case MSG_GARDEN_CO_START:
        case MSG_GARDEN_CO_RESULT:
        case MSG_GARDEN_HARVESTED:
        case MSG_GARDEN_POT_CHANGED:
        case MSG_GARDEN_PLANT_REMOVED:
        case MSG_GARDEN_WATERED:
        case MSG_GARDEN_REWARD:
        case MSG_GARDEN_POT_LEVEL:
        case MSG_GARDEN_PLANT_STAGES: OnGardenMessage(msg); break;
        default:
            if (!OnSeatUpdateMessage(msg) && !OnHouseMessage(msg)) {
                OnNoticeMessage(msg);
            }
            break;
    }
}
