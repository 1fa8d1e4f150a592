/*
 * Runs the screen on which the player picks a server, a channel and an input device, then hands
 * over to the hall, the match lobby, the web page, the lessons or the login. Initialize sends the
 * requests; the replies come in through OnMessage and mark the lists for refilling, which MainStep
 * does on its next frame. The file-scope choice outlives the state object, so a later visit can
 * tick the same rows. Leaving takes two calls in order: Leave stores the target and StartClosing
 * plays the transition; MainStep requests the new state once m_leave is set and no fade is
 * running.
 */
#include "state/serversel/StateLobbySel.h"

#include <algorithm>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/lobby/LobbySelHelpDlg.h"
#include "dialog/lobby/NewPlayerDlg.h"
#include "dialog/teaching/TeachingDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/ChannelList.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/IState.h"
#include "state/MusicTitle.h"
#include "state/teaching/StateTeaching.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/InputMgrDInput.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

// The choice a later visit ticks again.
int32_t s_rememberedServer  = -1;
// Counted from 0 across the pages, as (page - 1) * CHANNEL_ROWS + row, with -1 for no choice yet.
// The row on the screen is the remainder by CHANNEL_ROWS.
int32_t s_rememberedChannel = -1;
// Counted from 1, unlike the two indices above. FillChannelPage writes it, so scrolling alone is
// enough to change it.
int32_t s_rememberedPage    = 1;

constexpr size_t  SERVER_NAME_BYTES = 260;
constexpr int32_t SELECTION_BOX_OK  = 2;
constexpr uint16_t MATCH_SERVER     = 5;
constexpr uint16_t STAGE_MATCH_SERVER = 6;
constexpr uint8_t MATCH_RANKING_PAGE  = 10;
constexpr uint16_t NEW_SERVER         = 8;  // marked "new" where a page shows it

const char* const SELECTION_PICTURES[] = {"TeachingDlg\\", "NewPlayerDlg\\", "LobbyselHelp\\"};
// What the hall and the screens after it draw from. The preloader brings these in during the
// login, but a quick login cuts its load short, so the selection loads what is still missing
// (a loaded set is not read twice). Coming back from the hall they are all there.
const char* const HALL_ROAD_PICTURES[] = {
    "MerryDlg\\", "IntimateFriend\\", "GamingDlg\\", "ActDlg\\", "ActiveDegree\\",
    "StateCommunityHall\\", "MiniGame\\", "Partner\\", "AngelBadge\\"};

constexpr const char* COHABIT_PICTURES = "CohabitDlg\\";  // stays loaded once in

struct AreaLabel {
    const char* area;  // UTF-8
    const char* label;
};
const AreaLabel AREA_LABELS[] = {
    {"华东一区", "ADhuadong_label"},
    {"华北一区", "ADhuabei_label"},
    {"华南一区", "ADhuanan_label"},
    {"黑龙江", "ADheilongjiang_label"},
};

// The states after which the server selection keeps the hall's 3D set as it is.
bool KeepsScene(int32_t previous) {
    return previous == 16 || previous == 23 || previous == 24 || previous == 25;
}

// Without an instance manager or a net handler the message is dropped silently, so callers need no
// check of their own but also get no sign that nothing went out.
void SelectionSend(const CMsg& msg) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, 1);
    }
}

// Takes UTF-8 text and converts it to GBK for the interface. Kind 0 is used here for the waiting
// texts, SELECTION_BOX_OK for refusals the player has to read.
void SelectionBox(int32_t kind, const char* utf8) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(kind, kind == 0 ? 1 : 0, 0, 0);
        CDialogBase::UI()->SetMessageString(Gbk(utf8));
    }
}

constexpr const char* OPENING_EFFECTS[] = {"tranwin11", "tranwin21", "tranwin31"};
constexpr const char* CLOSING_EFFECTS[] = {"tranwin12", "tranwin22", "tranwin32"};
// A transition is stepped only while its window is drawn: one that has not ended by then no
// longer holds the screen.
constexpr uint32_t TRANSITION_LIMIT_MS = 1000;

// The start of a transition and the check against its limit must both use this clock; mixing it
// with another would make the elapsed time meaningless.
uint32_t SelectionNow() {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : ClockNowMs();
}

// Gives null when there is no interface, when the name is unknown or when the effect is of another
// type. Callers treat null as "no transition" and go straight on.
Ctl2D::CEftAlphaBlend* SelectionEffect(const char* name) {
    return CDialogBase::UI() != nullptr
               ? dynamic_cast<Ctl2D::CEftAlphaBlend*>(CDialogBase::UI()->FindEffect(name))
               : nullptr;
}

void SelectionEnableScreen(bool enable) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->EnableScreen(enable);
    }
}

// Builds the control's name from prefix and row, so "Server" and 2 look up "Server2". A missing
// required control throws, which is why later code uses m_servers, m_channels and m_crowd without
// a null check; an optional one comes back null and has to be tested at each use.
template <class T>
T* FindRowControl(const char* prefix, int32_t row, bool required) {
    const std::string name = prefix + std::to_string(row);
    auto* const       control =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControlAs<T>(name) : nullptr;
    if (control == nullptr && required) {
        MRV_THROW("Can't find control: Name=%s", name.c_str());
    }
    return control;
}

// Compares addresses after converting the button to the sink base class, the type in which the
// sender arrives. The -1 for a stranger is turned away by the range checks in ChooseServer and
// ChooseChannel.
template <size_t N>
int32_t RowOf(Ctl2D::CCtl3StateButton* const (&buttons)[N], const Ctl2D::CCtlEventSink* sender) {
    for (size_t i = 0; i < N; ++i) {
        if (buttons[i] != nullptr && static_cast<const Ctl2D::CCtlEventSink*>(buttons[i]) == sender) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

}  // namespace

// Turns a channel's capacity and user count into bar steps and a crowd mark. With 200 places, 50
// users give 50 * 10 / 200 + 1 = 3 steps and no mark; 160 users give 9 steps and reach the
// threshold of 160. An empty channel, or one without a capacity, shows no steps at all, while a
// single user already gives one.
ChannelLoad CStateLobbySel::LoadOf(int32_t capacity, int32_t users) {
    if (capacity <= 0 || users <= 0) {
        return {0, false};
    }
    // Widened to 64 bits so that the multiplication by 10 below cannot overflow for large counts.
    const int64_t cap   = capacity;
    const int64_t count = users;
    const int32_t steps = count >= cap ? LOAD_BAR_MAX
                                       : static_cast<int32_t>(count * 10 / cap + 1);
    // The crowd starts at 80 percent, the threshold truncated as the server counts it.
    const int64_t crowd = static_cast<int64_t>(static_cast<double>(cap) * 0.8);
    return {steps, count >= crowd};
}

// Puts the three values back to their starting state, so the next refresh picks the first server
// shown and the first open channel instead of an earlier choice.
void CStateLobbySel::ForgetChoice() {
    s_rememberedServer  = -1;
    s_rememberedChannel = -1;
    s_rememberedPage    = 1;
}

CStateLobbySel::CStateLobbySel() {
    // Back from the hall the hall's square still stands; from anywhere else a loading picture
    // covers the wait. The clock picks it: the shared random sequence belongs to the dances.
    const int32_t previous = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    if (previous != STATE_COMMUNITY_HALL) {
        ShowSmallLoadingPicture(SelectionNow());
    }
}

// UnlinkStage does nothing when Exit has already run it, so calling it again is harmless. The
// camera manager holds a plain pointer to m_camera, so it has to be moved to the default camera
// before the member is destroyed.
CStateLobbySel::~CStateLobbySel() {
    m_teachingDlg.reset();
    UnlinkStage();
    if (g_pCameraMgr != nullptr && m_camera != nullptr &&
        g_pCameraMgr->GetCurrentCamera() == m_camera.get()) {
        g_pCameraMgr->UseDefaultCamera();
    }
}

// Coming from the hall, the shared sets are still loaded because Exit keeps them on the way there;
// from elsewhere they are requested here. Exit has to mirror any change to these lists.
void CStateLobbySel::LoadPics() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    for (const char* folder : SELECTION_PICTURES) {
        g_pUIPicMgr->LoadPics(folder);
    }
    const int32_t previous = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    if (previous != STATE_COMMUNITY_HALL) {
        for (const char* folder : HALL_ROAD_PICTURES) {
            g_pUIPicMgr->LoadPics(folder);
        }
        g_pUIPicMgr->LoadPics(COHABIT_PICTURES);
    }
    // Its own, whatever the way back: a lobby between may have given them back.
    g_pUIPicMgr->LoadPics(PICTURES);
}

// The order matters: the pack is selected before the screen is loaded from it, and the controls
// can be bound only after the screen exists.
void CStateLobbySel::Load2DInterface() {
    if (UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    UI()->LoadScreenById(STATE_LOBBY_SEL);
    BindControls();
}

// Looks up the screen's controls once, keeps those needed later and attaches the handlers. It
// dereferences UI() unchecked, so it relies on Load2DInterface having tested it. Buttons without a
// stored pointer are skipped when the screen lacks them; server, channel and crowd rows are
// required and throw.
void CStateLobbySel::BindControls() {
    IUIHost& ui = *UI();
    if (Ctl2D::CCtlEventSink* const teach = ui.FindControl("NewerTeach")) {
        teach->m_onCommand.Add(NewDelegate(this, &CStateLobbySel::OnTeachClick));
    }
    if (Ctl2D::CCtlEventSink* const quit = ui.FindControl("Quit")) {
        quit->m_onCommand.Add(NewDelegate(this, &CStateLobbySel::OnQuitClick));
    }
    if (Ctl2D::CCtlEventSink* const enter = ui.FindControl("EnterRoom")) {
        enter->m_onCommand.Add(NewDelegate(this, &CStateLobbySel::OnEnterClick));
    }
    m_scroll = ui.FindControlAs<Ctl2D::CCtlScrollBar>("ServerScroll");
    if (m_scroll != nullptr) {
        // A provisional range until FillChannelPage knows the page count. The position is set
        // before the handler is attached, so this first setting does not reach OnScroll.
        m_scroll->SetRange(0, 10);
        m_scroll->SetPosition(0);
        m_scroll->m_onPosition.Add(NewDelegate(this, &CStateLobbySel::OnScroll));
    }
    for (int32_t row = 0; row < SERVER_ROWS; ++row) {
        m_servers[row] = FindRowControl<Ctl2D::CCtl3StateButton>("Server", row, true);
        m_servers[row]->Show(true);
        m_servers[row]->m_onCommand.Add(NewDelegate(this, &CStateLobbySel::OnServerClick));
    }
    // One server row has to be ticked before the first refresh, because FillChannelPage finds its
    // server through the ticked row. Without a remembered server that is row 0.
    const int32_t ticked = s_rememberedServer < 0 ? 0 : s_rememberedServer % SERVER_ROWS;
    m_servers[ticked]->SetChecked(true);
    for (int32_t row = 0; row < CHANNEL_ROWS; ++row) {
        m_channels[row] = FindRowControl<Ctl2D::CCtl3StateButton>("Channel", row, true);
        m_channels[row]->m_onCommand.Add(NewDelegate(this, &CStateLobbySel::OnChannelClick));
        m_channels[row]->m_onDoubleClick.Add(
            NewDelegate(this, &CStateLobbySel::OnChannelDoubleClick));
        m_crowd[row]    = FindRowControl<Ctl2D::CCtlEventSink>("ChannelState", row, true);
        m_loadBars[row] = FindRowControl<Ctl2D::CCtlProgressBar>("exp_progress", row, false);
        m_bonus[row]    = FindRowControl<Ctl2D::CCtlEventSink>("ExpDouble", row, false);
        m_crowd[row]->Show(false);
        if (m_bonus[row] != nullptr) {
            m_bonus[row]->Show(false);
        }
        if (m_loadBars[row] != nullptr) {
            m_loadBars[row]->SetRange(0, LOAD_BAR_MAX);
            m_loadBars[row]->SetText(" ");
        }
    }
    m_keyboardMode = ui.FindControlAs<Ctl2D::CCtl3StateButton>("keyboardmode");
    m_matMode      = ui.FindControlAs<Ctl2D::CCtl3StateButton>("blanketmode");
    // Without room data the keyboard is assumed. These ticks are only a first guess: OpenDone
    // reads the mat button and then confirms the device.
    const bool keyboard = g_pRoomData == nullptr || g_pRoomData->m_keyboard == 1;
    if (m_keyboardMode != nullptr) {
        m_keyboardMode->SetChecked(keyboard);
        m_keyboardMode->m_onCommand.Add(NewDelegate(this, &CStateLobbySel::OnKeyboardClick));
    }
    if (m_matMode != nullptr) {
        m_matMode->SetChecked(!keyboard);
        m_matMode->m_onCommand.Add(NewDelegate(this, &CStateLobbySel::OnMatClick));
    }
    // The "new" mark starts hidden here and is shown again by FillServerPage when the page holds
    // the server it belongs to.
    for (const char* hidden : {"keyboardselected", "blanketselected", "xmas", "normal", "new"}) {
        if (Ctl2D::CCtlEventSink* const control = ui.FindControl(hidden)) {
            control->Show(false);
        }
    }
    // The area labels share one place: the channel list's area shows its own.
    for (const AreaLabel& row : AREA_LABELS) {
        if (Ctl2D::CCtlEventSink* const label = ui.FindControl(row.label)) {
            label->Show(false);
        }
    }
    if (auto* const music = ui.FindControlAs<Ctl2D::CCtlLabel>("MusicName")) {
        music->SetLayoutMode(5);
        music->SetTextColour(0xFF335400);
    }
    // The first of each transition tells the state when it has run.
    if (Ctl2D::CEftAlphaBlend* const open = SelectionEffect(OPENING_EFFECTS[0])) {
        open->m_onEnd.Add(NewDelegate(this, &CStateLobbySel::OnOpenTransformEnd));
    }
    if (Ctl2D::CEftAlphaBlend* const close = SelectionEffect(CLOSING_EFFECTS[0])) {
        close->m_onEnd.Add(NewDelegate(this, &CStateLobbySel::OnCloseTransformEnd));
    }
    m_curPage = ui.FindControlAs<Ctl2D::CCtlNumLabel>("curServerpage");
    m_maxPage = ui.FindControlAs<Ctl2D::CCtlNumLabel>("maxServerpage");
}

// Prepares the 3D set, empties the old lists, sends the requests and opens the first dialog. The
// opening transition is not started here but in the first MainStep.
void CStateLobbySel::Initialize() {
    const int32_t previous = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    if (!KeepsScene(previous)) {
        if (g_pSceneMgr != nullptr) {
            g_pSceneMgr->ClearScene();
        }
        // A hall scene that still exists is reused; a second one would replace it. The states
        // object owns it, so that it can live on when the hall takes over.
        if (IState::States() != nullptr && IState::States()->GetHallScene() == nullptr) {
            IState::States()->SetHallScene(std::make_unique<CStageScene>(STAGE_SCENE_ID));
        }
        if (g_pCameraMgr != nullptr) {
            // The camera exists only on this path. After a kept scene m_camera stays null, which
            // the checks in Exit and the destructor allow for.
            m_camera = std::make_unique<CCamera>();
            m_camera->InitLookAt({-193, 508, -674}, {-84, 274, -184});
            g_pCameraMgr->m_fov               = STAGE_FOV;
            g_pCameraMgr->m_projectionDirty   = 1;
            g_pCameraMgr->m_uiProjectionDirty = 1;
            g_pCameraMgr->ChangeCamera(m_camera.get());
        }
        LinkStage();
    } else if (previous == STATE_COMMUNITY_HALL) {
        // The hall took its square out of the scene as it left; the screen stands in front of
        // it all the same, seen from where the hall's exit put the camera.
        LinkStage();
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->Clear();
    }
    // This box stays up until the last part of the channel list arrives and OnChannelList
    // dismisses it.
    SelectionBox(0, "与服务器连接中……");
    m_leave = 0;
    // The old channels are dropped before the new list is requested, so that the reply fills an
    // empty list.
    if (g_pChannelList != nullptr) {
        g_pChannelList->ClearChannels();
    }
    SendEntryRequests();

    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(SOUND_ENTER, 1, 0);
        if (previous == 4 || previous == 6 || previous == 9 || previous == 10 || previous == 14) {
            g_pSoundMgr->SetChangeTrack(true);
        }
    }
    if (UI() != nullptr) {
        UI()->FadeIn(FADE_MS);
    }
    // The track's title shows as the screen opens, as if the track had just begun.
    if (g_pSysMusic != nullptr) {
        g_pSysMusic->SetNowPlaying(g_pSysMusic->GetCurrentKind(), SelectionNow());
    }
    if (g_pGameConfig != nullptr && g_pGameConfig->m_showLobbySelectHelp != 0) {
        // Cleared as soon as the help opens, so it is shown once. RunFirstRunDialogs calls
        // OpenFirstRunDialog after the help closes, which is why the other branch does that
        // directly.
        g_pGameConfig->m_showLobbySelectHelp = 0;
        // The question about the security password waits for the help's close.
        CSecurityPassword::GetInstance().m_askPending = 0;
        m_helpDlg = std::make_unique<CLobbySelHelpDlg>();
    } else {
        OpenFirstRunDialog();
    }
}

// The judge script is requested only when the song list does not hold it yet. Server names and
// channel list may be answered in either order: each reply marks a refresh once the list is
// complete.
void CStateLobbySel::SendEntryRequests() const {
    SelectionSend(CMsg(MSG_SERVER_NAMES_REQUEST));
    if (g_pSongListMgr == nullptr || !g_pSongListMgr->HasJudgeScript()) {
        SelectionSend(CMsg(MSG_JUDGE_SCRIPT_REQUEST));
    }
    SelectionSend(CMsg(MSG_CHANNEL_LIST_REQUEST));
    SelectionSend(CMsg(MSG_OPTIONS_REQUEST));
}

// Closes the dialogs, gives back pictures and takes the stage out of the scene. What is kept
// depends on the next state: the hall goes on using the shared pictures, this screen's own set and
// the square.
void CStateLobbySel::Exit() {
    m_teachingDlg.reset();
    m_helpDlg.reset();
    m_newPlayerDlg.reset();
    if (g_pUIPicMgr != nullptr) {
        // By the time Exit runs, the current id is that of the state being entered, so it tells
        // where the player is going.
        const int32_t next   = IState::States() != nullptr ? IState::States()->GetCurrentId() : 0;
        // Each folder is unloaded in its own try block, so a failure in one does not keep the
        // following ones loaded.
        const auto    unload = [](const char* folder) {
            try {
                g_pUIPicMgr->UnloadPics(folder);
            } catch (const CMrvException&) {
                // Already in the log; leaving must not stop the switch or the shutdown.
            }
        };
        for (const char* folder : SELECTION_PICTURES) {
            unload(folder);
        }
        if (next != STATE_COMMUNITY_HALL) {
            for (const char* folder : HALL_ROAD_PICTURES) {
                unload(folder);
            }
            unload(PICTURES);
        }
    }
    // The model must leave the scene before SetHallScene(nullptr) below destroys the stage that
    // owns it, or the scene root would be left pointing at a dead child.
    UnlinkStage();
    const int32_t next = IState::States() != nullptr ? IState::States()->GetCurrentId() : 0;
    if (next != STATE_COMMUNITY_HALL) {
        // Only the hall goes on with the square; every other way out ends it and its camera.
        if (IState::States() != nullptr) {
            IState::States()->SetHallScene(nullptr);
        }
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->UseDefaultCamera();
        }
    } else if (g_pCameraMgr != nullptr && m_camera != nullptr &&
               g_pCameraMgr->GetCurrentCamera() == m_camera.get()) {
        g_pCameraMgr->UseDefaultCamera();
    }
}

// Can be called repeatedly: the model and the light are added only while they have no parent, and
// the light is created once and then reused. The scene root gets plain pointers; ownership stays
// with the stage and with m_light.
void CStateLobbySel::LinkStage() {
    if (g_pSceneMgr == nullptr) {
        return;
    }
    CStageScene* const stage =
        IState::States() != nullptr ? IState::States()->GetHallScene() : nullptr;
    if (stage != nullptr && stage->GetSceneModel() != nullptr &&
        stage->GetSceneModel()->GetParent() == nullptr) {
        g_pSceneMgr->GetRoot()->AddChild(stage->GetSceneModel());
    }
    if (m_light == nullptr) {
        m_light = std::make_unique<CLightNode>();
        m_light->SetDirection({-1, -1, 1});
        m_light->m_diffuse = {1, 1, 1, 1};  // a light node starts black and adds nothing
    }
    if (m_light->GetParent() == nullptr) {
        g_pSceneMgr->GetRoot()->AddChild(m_light.get());
    }
}

// The counterpart of LinkStage. It detaches the model and the light without destroying them, and
// does nothing for a part that is not linked.
void CStateLobbySel::UnlinkStage() {
    CStageScene* const stage =
        IState::States() != nullptr ? IState::States()->GetHallScene() : nullptr;
    if (stage != nullptr && stage->GetSceneModel() != nullptr &&
        stage->GetSceneModel()->GetParent() != nullptr) {
        stage->GetSceneModel()->GetParent()->RemoveChild(stage->GetSceneModel());
    }
    if (m_light != nullptr && m_light->GetParent() != nullptr) {
        m_light->GetParent()->RemoveChild(m_light.get());
    }
}

// --- messages ---------------------------------------------------------------------------------

void CStateLobbySel::OnMessage(CMsg& msg) {
    HandleMessage(msg);
    for (CDialogBase* const dialog :
         {static_cast<CDialogBase*>(m_teachingDlg.get()), static_cast<CDialogBase*>(m_newPlayerDlg.get()),
          static_cast<CDialogBase*>(m_helpDlg.get())}) {
        if (dialog != nullptr) {
            // Resets the message before handing it on, since HandleMessage or the dialog before
            // may already have read from it.
            msg.Clear();
            dialog->OnMsg(&msg);
        }
    }
}

// Routes a message by its id; unknown ids are ignored. Replies with a body of their own are read
// into locals first and stored only when the message was long enough.
void CStateLobbySel::HandleMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_CHANNEL_LIST:
            OnChannelList(msg);
            break;
        case MSG_SERVER_NAMES:
            OnServerNames(msg);
            break;
        case MSG_CHANNEL_ENTER_REPLY:
            OnEntryReply(msg);
            break;
        case MSG_TUTORIAL_PROGRESS: {
            uint8_t progress = 0;
            MsgReadByte(msg, progress);
            if (msg.IsBad()) {
                MRV_LOG_WARNING("tutorial progress %u is short; ignored", msg.GetID());
            } else if (g_pGameConfig != nullptr) {
                // The furthest lesson: only compared with lesson numbers.
                g_pGameConfig->m_stateBytes[2] = progress;
                OpenTutorialDialog();
            }
            break;
        }
        case MSG_OPTIONS:
            if (g_pGameConfig != nullptr) {
                g_pGameConfig->OnServerOptions(msg);
            }
            break;
        case MSG_LOGIN_GO_AHEAD: {
            uint8_t variant = 0;
            MsgReadByte(msg, variant);
            if (!msg.IsBad() && g_pRoomData != nullptr) {
                g_pRoomData->m_stageVariant = variant;
            }
            break;
        }
        case MSG_JUDGE_SCRIPT_CHUNK:
            if (g_pSongListMgr != nullptr) {
                g_pSongListMgr->OnJudgeScriptChunk(msg);
            }
            break;
        case MSG_SECURITY_PASSWORD_RESULT:
            // Here the password is only asked after "关闭" at the login's question: right
            // means off for this login.
            CSecurityPassword::GetInstance().OnOffReply(msg);
            break;
        default:
            break;
    }
}

// Takes one part of the channel list: a 4-byte count, then a byte that is 1 while further parts
// follow. The last part removes the waiting box and, for a partner challenge, asks for entry to
// the chosen channel at once, without the player's click.
void CStateLobbySel::OnChannelList(CMsg& msg) {
    int32_t count = 0;
    uint8_t more  = 0;
    msg.ReadData(&count, 4);
    MsgReadByte(msg, more);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("channel list %u is short; ignored", msg.GetID());
        return;
    }
    if (more == 0) {
        if (UI() != nullptr) {
            UI()->DismissMessageBox();
        }
        if (IState::States() != nullptr && IState::States()->m_partnerChallenge != 0 &&
            g_pRoomData != nullptr) {
            CMsg enter(MSG_CHANNEL_ENTER);
            enter.WriteData(&g_pRoomData->m_chosenArea, 2).WriteData(&g_pRoomData->m_chosenChannel, 2);
            SelectionSend(enter);
            // Marks the request as under way, so that EnterChannel does not send a second one
            // before the reply.
            m_entryPending = 1;
            SelectionEnableScreen(false);
        } else if (g_pPartnerMgr != nullptr) {
            g_pPartnerMgr->SetPendingChannel(0);
        }
    }
    // While parts are outstanding m_listComplete is 0, and the server, channel and scroll handlers
    // refuse to act. The refill itself waits for MainStep, by which time the part below has been
    // stored.
    m_listComplete   = more != 1 ? 1 : 0;
    m_refreshPending = m_listComplete;
    // The header was read above only for this screen's own decisions. The channel list reads the
    // message again from its start.
    msg.Clear();
    if (g_pChannelList != nullptr) {
        g_pChannelList->OnChannelList(msg);
        ShowAreaLabel(g_pChannelList->GetAreaName());
    }
    // While the help is up its OK asks, so the question comes once, after the help.
    if (m_helpDlg == nullptr) {
        CSecurityPassword::GetInstance().MaybeAskEnable();
    }
}

// The table holds UTF-8 while the incoming name is GBK, so each entry is converted before
// comparing. With a match its label is shown and the others are hidden, found by comparing the
// entry's address.
void CStateLobbySel::ShowAreaLabel(const char* area) const {
    if (UI() == nullptr || area == nullptr) {
        return;
    }
    const AreaLabel* match = nullptr;
    for (const AreaLabel& row : AREA_LABELS) {
        if (Gbk(row.area) == area) {
            match = &row;
        }
    }
    if (match == nullptr) {
        return;  // another area changes none of them
    }
    for (const AreaLabel& row : AREA_LABELS) {
        if (Ctl2D::CCtlEventSink* const label = UI()->FindControl(row.label)) {
            label->Show(&row == match);
        }
    }
}

// Expects exactly SERVER_NAMES names and collects them in a local list, so a short message leaves
// the earlier names untouched.
void CStateLobbySel::OnServerNames(CMsg& msg) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < SERVER_NAMES; ++i) {
        char name[SERVER_NAME_BYTES] = {};
        msg >> name;
        names.emplace_back(name);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("server names %u: fewer than %d names; ignored", msg.GetID(),
                        SERVER_NAMES);
        return;
    }
    m_names = std::move(names);
    if (g_pChannelList != nullptr) {
        for (int32_t i = 0; i < g_pChannelList->GetServerCount() && i < SERVER_NAMES; ++i) {
            g_pChannelList->SetServerName(static_cast<unsigned>(i), m_names[static_cast<size_t>(i)].c_str());
        }
    }
    // If the channel list is still incomplete, no refresh is marked; its last part will do that
    // and find the names already stored.
    m_refreshPending = m_listComplete;
}

// A result of 0 means entry: the target is the hall, or the match lobby for a partner challenge.
// Otherwise a 4-byte reason follows, and the pending marks are cleared so the player can try
// another channel.
void CStateLobbySel::OnEntryReply(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("channel entry reply %u is short; ignored", msg.GetID());
        return;
    }
    if (result == 0) {
        CSecurityPassword::GetInstance().SendOnOff();
        int32_t next = STATE_COMMUNITY_HALL;
        if (IState::States() != nullptr && IState::States()->m_partnerChallenge != 0) {
            next = STATE_MATCH_LOBBY;
            if (g_pRoomData != nullptr) {
                g_pRoomData->m_channelKind    = g_pRoomData->m_chosenArea;
                g_pRoomData->m_enteredChannel = g_pRoomData->m_chosenChannel;
            }
        }
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(SOUND_CLOSE, 1, 0);
        }
        // Not armed yet: the closing transition sets m_leave when it ends. m_entryPending stays 1,
        // so no further entry request goes out meanwhile.
        Leave(next, false);
        StartClosing();
        return;
    }
    if (IState::States() != nullptr) {
        // Without this reset, the next successful entry, chosen by hand, would lead to the match
        // lobby instead of the hall.
        IState::States()->m_partnerChallenge = 0;
    }
    int32_t reason = 0;
    msg.ReadData(&reason, 4);
    if (g_pPartnerMgr != nullptr && g_pPartnerMgr->GetPendingChannel() != 0) {
        g_pPartnerMgr->SetPendingChannel(0);
    }
    m_entryPending = 0;
    switch (reason) {
        case -6:
            SelectionBox(SELECTION_BOX_OK, "等级超过30级，不能进入初级频道！");
            break;
        case -2:
            SelectionBox(SELECTION_BOX_OK, "频道不存在");
            break;
        case -1: {
            SelectionBox(SELECTION_BOX_OK, "频道已满,请尝试其他频道");
            const int32_t row = TickedChannelRow();
            // TickedChannelRow returns CHANNEL_ROWS when nothing is ticked, one past the end of
            // the array, so the index has to be checked.
            if (row < CHANNEL_ROWS && m_crowd[row] != nullptr) {
                m_crowd[row]->Show(true);
            }
            // Every crowded row blinks anew, the refused one with them.
            for (int32_t crowded = 0; crowded < CHANNEL_ROWS; ++crowded) {
                if (m_crowd[crowded] != nullptr && m_crowd[crowded]->IsShownFlag()) {
                    ShowCrowd(crowded, true);
                }
            }
            break;
        }
        default:
            SelectionEnableScreen(true);
            break;
    }
}

// --- the player's choices ---------------------------------------------------------------------

void CStateLobbySel::TickOnly(int32_t row, bool server) {
    Ctl2D::CCtl3StateButton* const* buttons = server ? m_servers : m_channels;
    const int32_t                   count   = server ? SERVER_ROWS : CHANNEL_ROWS;
    for (int32_t i = 0; i < count; ++i) {
        if (buttons[i] != nullptr) {
            buttons[i]->SetChecked(i == row);
        }
    }
}

// Returns SERVER_ROWS when no row is ticked, so callers must compare the result before using it as
// an index.
int32_t CStateLobbySel::TickedServerRow() const {
    for (int32_t row = 0; row < SERVER_ROWS; ++row) {
        if (m_servers[row] != nullptr && m_servers[row]->IsChecked()) {
            return row;
        }
    }
    return SERVER_ROWS;
}

int32_t CStateLobbySel::TickedChannelRow() const {
    for (int32_t row = 0; row < CHANNEL_ROWS; ++row) {
        if (m_channels[row] != nullptr && m_channels[row]->IsChecked()) {
            return row;
        }
    }
    return CHANNEL_ROWS;
}

// Changes the server and starts again at its first channel page. Clicks before the list is
// complete, and the -1 from RowOf, are ignored.
void CStateLobbySel::ChooseServer(int32_t row) {
    if (m_listComplete == 0 || row < 0 || row >= SERVER_ROWS) {
        return;
    }
    TickOnly(row, true);
    FillChannelPage(1);
    // FillChannelPage may just have ticked the row remembered from another server; this replaces
    // that tick with the first row.
    TickOnly(0, false);
    if (m_scroll != nullptr) {
        m_scroll->SetPosition(0);
    }
    m_selectedChannel = (m_channelPage - 1) * CHANNEL_ROWS + TickedChannelRow();
}

void CStateLobbySel::ChooseChannel(int32_t row) {
    if (m_listComplete == 0 || row < 0 || row >= CHANNEL_ROWS) {
        return;
    }
    TickOnly(row, false);
    // Turns the row into an index across pages: row 2 on page 3 gives 2 * CHANNEL_ROWS + 2.
    m_selectedChannel = (m_channelPage - 1) * CHANNEL_ROWS + row;
}

// Works from the ticked rows, not from the stored selection, and remembers them even if the entry
// is later refused. Match servers go to the web page without a request; for the others the
// server's reply decides, in OnEntryReply.
void CStateLobbySel::EnterChannel() {
    if (m_listComplete == 0 || g_pChannelList == nullptr) {
        return;
    }
    const int32_t serverRow  = TickedServerRow();
    const int32_t channelRow = TickedChannelRow();
    m_selectedServer         = serverRow + (m_serverPage - 1) * SERVER_ROWS;
    m_selectedChannel        = channelRow + (m_channelPage - 1) * CHANNEL_ROWS;
    s_rememberedServer       = m_selectedServer;
    s_rememberedChannel      = m_selectedChannel;
    if (channelRow == CHANNEL_ROWS) {
        return;
    }
    const CChannelList&  list    = *g_pChannelList;
    const ChannelRecord* channel = list.GetChannel(m_selectedServer, m_selectedChannel);
    // Placeholder channels have isReal 0 and cannot be entered, even when their row is ticked.
    if (channel == nullptr || channel->isReal == 0) {
        return;
    }
    const uint16_t serverId = static_cast<uint16_t>(list.GetServerId(m_selectedServer));
    if (g_pRoomData != nullptr) {
        char serverName[SERVER_NAME_BYTES] = {};  // whole, then cut on a character
        list.GetServerName(m_selectedServer, serverName, sizeof(serverName));
        g_pRoomData->m_channelKind    = serverId;
        g_pRoomData->m_enteredChannel = channel->channelIndex;
        g_pRoomData->m_serverName     = GbkTruncate(serverName, ROOM_DATA_NAME_MAX);
        g_pRoomData->m_channelName    = GbkTruncate(channel->name, ROOM_DATA_NAME_MAX);
    }
    if (serverId == MATCH_SERVER || serverId == STAGE_MATCH_SERVER) {
        // The match servers show their ranking page first; nothing is sent from here.
        if (g_pGameConfig != nullptr) {
            g_pGameConfig->m_webPageKind = MATCH_RANKING_PAGE;
        }
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(SOUND_CLOSE, 1, 0);
        }
        SelectionBox(0, "进入游戏大厅中……");
        Leave(STATE_WEB, true);
        StartClosing();
        if (UI() != nullptr) {
            UI()->FadeOut(FADE_MS);
        }
        return;
    }
    // A double click followed by the enter button would otherwise send two requests. The flag is
    // cleared again when the server refuses.
    if (m_entryPending != 0) {
        return;
    }
    CMsg           enter(MSG_CHANNEL_ENTER);
    const uint16_t number = channel->channelIndex;
    enter.WriteData(&serverId, 2).WriteData(&number, 2);
    SelectionSend(enter);
    // The family screens ask for their lists again when the channel changed.
    if (g_pFamilyMgr != nullptr) {
        CFamilyMgr& family          = *g_pFamilyMgr;
        // The comparison has to come before the two assignments below. If the last entry was
        // server 3, channel 1 and this one is server 3, channel 2, the flag becomes 1; entering
        // channel 2 again sets it to 0.
        family.m_lastChannelChanged =
            family.m_lastServer != serverId || family.m_lastChannel != number ? 1 : 0;
        family.m_lastServer  = serverId;
        family.m_lastChannel = number;
    }
    m_entryPending = 1;
    SelectionEnableScreen(false);
}

// The one place where the device changes, 1 for the keyboard and 0 for the mat. It keeps the
// server, the two buttons, the room data and the configuration in step, so callers should not set
// any of them separately.
void CStateLobbySel::SendDevice(uint8_t device) {
    CMsg msg(MSG_INPUT_DEVICE);
    MsgWriteByte(msg, device);
    SelectionSend(msg);
    m_keyboard = device;
    if (m_keyboardMode != nullptr) {
        m_keyboardMode->SetChecked(device == 1);
    }
    if (m_matMode != nullptr) {
        m_matMode->SetChecked(device == 0);
    }
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_keyboard = device;
    }
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->SetInputDevice(device);
    }
    for (const char* marker : {"keyboardselected", "blanketselected"}) {
        if (Ctl2D::CCtlEventSink* const control =
                UI() != nullptr ? UI()->FindControl(marker) : nullptr) {
            control->Show(false);
        }
    }
}

void CStateLobbySel::ChooseKeyboard() {
    SendDevice(1);
}

// The mat is initialised at each choice, so one plugged in meanwhile is found. On failure the tick
// moves to the keyboard button and nothing is sent.
void CStateLobbySel::ChooseDanceMat() {
    const bool mat = g_pInputMgr != nullptr && g_pInputMgr->InitDanceRug() == 1;
    if (!mat) {
        SelectionBox(SELECTION_BOX_OK, "请插入Orvane专用USB接口跳舞毯");
        if (m_matMode != nullptr) {
            m_matMode->SetChecked(false);
        }
        if (m_keyboardMode != nullptr) {
            m_keyboardMode->SetChecked(true);
        }
        return;
    }
    SendDevice(0);
}

// Arms the leave at once, so MainStep switches as soon as the fade started here is done, without
// waiting for the closing transition.
void CStateLobbySel::BackToLogin() {
    SelectionBox(0, "退回登录界面……");
    SelectionEnableScreen(false);
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(SOUND_CLOSE, 1, 0);
    }
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
    Leave(STATE_LOGIN, true);
    StartClosing();
}

// Stores the target only; MainStep does the switch. With armNow the end of the fade decides the
// moment, without it the end of the closing transition, so a caller passing false must also call
// StartClosing.
void CStateLobbySel::Leave(int32_t next, bool armNow) {
    m_nextState      = next;
    m_tellBackground = 1;
    if (armNow) {
        m_leave = 1;
    }
}

void CStateLobbySel::OnServerClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (code == Ctl2D::CTL_CODE_CLICK) {
        ChooseServer(RowOf(m_servers, sender));
    }
}

void CStateLobbySel::OnChannelClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    ChooseChannel(RowOf(m_channels, sender));
}

// Ticks the row first, because EnterChannel reads its channel from the ticked button.
void CStateLobbySel::OnChannelDoubleClick(Ctl2D::CCtlEventSink* sender, int32_t) {
    ChooseChannel(RowOf(m_channels, sender));
    EnterChannel();
}

void CStateLobbySel::OnEnterClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    EnterChannel();
}

void CStateLobbySel::OnQuitClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    BackToLogin();
}

// Opens nothing by itself: the dialog appears when the progress reply reaches HandleMessage.
void CStateLobbySel::OnTeachClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SelectionSend(CMsg(MSG_TUTORIAL_REQUEST));
}

void CStateLobbySel::OpenTutorialDialog() {
    // A second progress reply does not replace an open dialog, and none is opened once the leave
    // is armed.
    if (m_teachingDlg == nullptr && m_leave == 0) {
        m_teachingDlg = std::make_unique<CTeachingDlg>();
    }
}

// A player without a character makes one and starts the tutorial from its first lesson; one who
// has not passed the first lessons is offered them.
void CStateLobbySel::OpenFirstRunDialog() {
    if (g_pGameConfig == nullptr) {
        return;
    }
    if (g_pGameConfig->m_hasCharacter == 0) {
        if (m_newPlayerDlg == nullptr) {
            m_newPlayerDlg =
                std::make_unique<CNewPlayerDlg>(g_pGameConfig->m_nickname, g_pGameConfig->m_gender);
        }
        g_pGameConfig->m_stateBytes[2] = 0;
    } else if (g_pGameConfig->m_stateBytes[2] < TUTORIAL_FIRST_LESSONS) {
        OpenTutorialDialog();
    }
}

// Steps the dialogs in the order they follow each other: help, new character, tutorial. Because
// the checks run one after another, a dialog opened by the closing of the one before gets its
// first step in the same frame.
void CStateLobbySel::RunFirstRunDialogs() {
    if (m_helpDlg != nullptr) {
        m_helpDlg->Run();
        if (m_helpDlg->IsClosed()) {
            m_helpDlg.reset();
            OpenFirstRunDialog();
        }
    }
    if (m_newPlayerDlg != nullptr) {
        m_newPlayerDlg->Run();
        if (m_newPlayerDlg->IsClosed()) {
            m_newPlayerDlg.reset();
            OpenTutorialDialog();  // a new character's next step is the tutorial
        }
    }
}

void CStateLobbySel::RunTutorialDialog() {
    if (m_teachingDlg == nullptr) {
        return;
    }
    m_teachingDlg->Run();
    if (!m_teachingDlg->IsClosed()) {
        return;
    }
    // The result is copied before the dialog is destroyed. A cancelled dialog just returns to the
    // selection; any other result goes on to the lessons.
    const uint8_t result = m_teachingDlg->GetResult();
    m_teachingDlg.reset();
    if (result == CTeachingDlg::RESULT_CANCELLED) {
        return;
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(SOUND_CLOSE, 1, 0);
    }
    // An empty wait box without its window holds the input while the screen fades.
    if (UI() != nullptr) {
        UI()->OpenMessageBox(0, 0, 0, 0);  // frame flag 0: the box draws no window
        UI()->SetMessageString("");
    }
    SelectionEnableScreen(false);
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopBGM();
    }
    Leave(STATE_TEACHING, false);
    StartClosing();
}

void CStateLobbySel::OnKeyboardClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    ChooseKeyboard();
}

void CStateLobbySel::OnMatClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    ChooseDanceMat();
}

void CStateLobbySel::OnScroll(Ctl2D::CCtlEventSink*, int32_t value) {
    // The bar's value is the page number itself. Its range begins at 0, which is not a page, so
    // that value, such as the one ChooseServer sets, is ignored.
    if (m_listComplete != 0 && value > 0 && value <= m_channelPages) {
        FillChannelPage(value);
    }
}

// --- every frame ------------------------------------------------------------------------------

void CStateLobbySel::MainStep() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGMIfIdle(0);
    }
    if (m_refreshPending != 0) {
        RefreshList();
    }
    RunFirstRunDialogs();
    RunTutorialDialog();
    // Runs in the first frame only. The time taken here is what the limit below is measured
    // against; StartClosing sets it anew.
    if (m_openStarted == 0) {
        m_openStarted = 1;
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(SOUND_OPEN, 1, 0);
        }
        for (const char* name : OPENING_EFFECTS) {
            if (Ctl2D::CEftAlphaBlend* const effect = SelectionEffect(name)) {
                effect->Restart();
            }
        }
        m_transitionStart = SelectionNow();
        if (SelectionEffect(OPENING_EFFECTS[0]) == nullptr) {
            OpenDone();  // a screen without its opening transition opens at once
        }
    }
    const uint32_t now     = SelectionNow();
    // A transition started at 5000 is overdue at 6001 but not yet at 6000. This keeps the player
    // from being stuck when an effect does not report its end.
    const bool     overdue = ClockElapsed(m_transitionStart, now) > TRANSITION_LIMIT_MS;
    if (overdue && m_closing != 0 && m_leave == 0) {
        OnCloseTransformEnd(nullptr);
    } else if (overdue && m_closing == 0 && m_openEnded == 0) {
        OpenDone();
    }
    UpdateMusicTitle(m_shownTrack, now);
    // Waits for a running fade; where none was started, as on the way to the hall, it passes at
    // once.
    if (m_leave != 0 && UI() != nullptr &&
        (UI()->IsFadeDone() || !UI()->IsFading())) {
        // Both flags are cleared before the requests, so the switch is asked for once and not
        // again in the following frame.
        m_leave   = 0;
        m_closing = 0;
        if (m_tellBackground != 0 && IState::States() != nullptr) {
            IState::States()->RequestBackground(m_nextState);
        }
        if (IState::States() != nullptr) {
            IState::States()->RequestState(m_nextState);
        }
    }
    if (m_openEnded == 0) {
        SelectionEnableScreen(false);
    }
}

void CStateLobbySel::OnOpenTransformEnd(Ctl2D::ICtlEffect*) {
    // The end may be reported after the time limit has already opened the screen, or after closing
    // has begun; in both cases it must not open it again.
    if (m_openEnded == 0 && m_closing == 0) {
        OpenDone();
    }
}

// Sets m_closing first, since OnCloseTransformEnd ignores calls without it. From here either the
// effect's end or the time limit in MainStep arms the leave.
void CStateLobbySel::StartClosing() {
    m_closing         = 1;
    m_transitionStart = SelectionNow();
    for (const char* name : CLOSING_EFFECTS) {
        if (Ctl2D::CEftAlphaBlend* const effect = SelectionEffect(name)) {
            effect->Restart();
        }
    }
    if (SelectionEffect(CLOSING_EFFECTS[0]) == nullptr) {
        m_leave = 1;  // nothing to wait for
    }
}

// Called by the effect and, with null, by the time limit, so the parameter must not be used. The
// windows are hidden so they do not reappear once the transition stops covering them.
void CStateLobbySel::OnCloseTransformEnd(Ctl2D::ICtlEffect*) {
    if (m_closing == 0) {
        return;
    }
    m_leave = 1;
    for (const char* name : {"win1", "win2", "win3"}) {
        if (UI() != nullptr) {
            if (Ctl2D::CCtlEventSink* const window = UI()->FindControl(name)) {
                window->Show(false);
            }
        }
    }
}

// Reached from the effect's end, the time limit or a screen without the effect. Besides freeing
// the screen it settles the input device, so the server is told of the keyboard or a working mat
// even if the player clicks neither.
void CStateLobbySel::OpenDone() {
    m_openEnded = 1;
    // A box still up (the wait for the channel list) keeps the screen until it goes; then the
    // screen takes input whether or not the first run's help stands over it.
    if (UI() != nullptr) {
        UI()->EnableScreenAfterBox();
    }
    if (m_matMode != nullptr && m_matMode->IsChecked()) {
        ChooseDanceMat();
    } else {
        ChooseKeyboard();
    }
}

// Rebuilds both lists and restores the remembered choice. Servers come first, because the channel
// page depends on which server row is ticked.
void CStateLobbySel::RefreshList() {
    FillServerPage();
    FillChannelPage(s_rememberedPage);
    const int32_t servers = g_pChannelList != nullptr ? g_pChannelList->GetServerCount() : 0;
    m_serverPages         = (servers - 1) / SERVER_ROWS + 1;
    const auto serverShown = [this](int32_t row) { return m_servers[row]->IsShownFlag(); };
    // No earlier choice: the first server shown is taken, which passes over rows hidden for having
    // no channels.
    if (s_rememberedServer < 0) {
        for (int32_t row = 0; row < SERVER_ROWS; ++row) {
            if (serverShown(row)) {
                s_rememberedServer = row;
                break;
            }
        }
    }
    if (s_rememberedServer >= 0 && serverShown(s_rememberedServer % SERVER_ROWS)) {
        TickOnly(s_rememberedServer % SERVER_ROWS, true);
    }
    // Filled a second time because the tick above may have moved to another server, whose channels
    // the first call did not show.
    FillChannelPage(s_rememberedPage);
    if (s_rememberedChannel < 0) {
        for (int32_t row = 0; row < CHANNEL_ROWS; ++row) {
            if (m_rowOpen[row]) {
                s_rememberedChannel = (m_channelPage - 1) * CHANNEL_ROWS + row;
                break;
            }
        }
    }
    // The remembered channel may have closed since; then its row is not ticked here and
    // m_selectedChannel stays as it was.
    if (s_rememberedChannel >= 0 && m_rowOpen[s_rememberedChannel % CHANNEL_ROWS]) {
        TickOnly(s_rememberedChannel % CHANNEL_ROWS, false);
        m_selectedChannel = s_rememberedChannel;
    }
    m_refreshPending = 0;
}

// A server without channels has its row hidden, and a row without a server record is left
// unchanged. Names from the names message take precedence over the one in the record, which serves
// until they arrive.
void CStateLobbySel::FillServerPage() {
    const CChannelList* const list = g_pChannelList;
    if (list == nullptr) {
        return;
    }
    for (int32_t row = 0; row < SERVER_ROWS; ++row) {
        const int32_t       index  = (m_serverPage - 1) * SERVER_ROWS + row;
        const ServerRecord* server = list->FindServer(index);
        if ((index >= list->GetServerCount() && index >= static_cast<int32_t>(m_names.size())) ||
            server == nullptr) {
            continue;
        }
        if (server->channels.empty()) {
            m_servers[row]->Show(false);
            continue;
        }
        m_servers[row]->Show(true);
        if (server->id == NEW_SERVER) {
            if (Ctl2D::CCtlEventSink* const mark = UI() != nullptr ? UI()->FindControl("new") : nullptr) {
                mark->Show(true);
            }
        }
        if (index < static_cast<int32_t>(m_names.size())) {
            m_servers[row]->SetText(m_names[static_cast<size_t>(index)]);
        } else {
            m_servers[row]->SetText(server->name);
        }
    }
    if (m_curPage != nullptr) {
        m_curPage->SetNumber(static_cast<uint32_t>(m_serverPage));
    }
    if (m_maxPage != nullptr) {
        // The page count is still 0 before the first refresh has computed it, so at least 1 is
        // shown.
        m_maxPage->SetNumber(static_cast<uint32_t>(std::max(m_serverPages, 1)));
    }
}

// Showing the mark also restarts its animation, which is what lets OnEntryReply bring the marks
// back into step. A control that is no static, or has no background, is just shown.
void CStateLobbySel::ShowCrowd(int32_t row, bool crowded) {
    if (m_crowd[row] == nullptr) {
        return;  // no screen yet
    }
    m_crowd[row]->Show(crowded);
    if (!crowded) {
        return;
    }
    auto* const indicator = dynamic_cast<Ctl2D::CCtlStatic*>(m_crowd[row]);
    if (indicator != nullptr && indicator->GetBackground() != nullptr) {
        indicator->GetBackground()->Restart();
    }
}

// Fills the channel rows for the ticked server and records the page, counted from 1. m_rowOpen
// notes which rows hold a real channel; RefreshList relies on it, so each path through here has to
// set it.
void CStateLobbySel::FillChannelPage(int32_t page) {
    TickOnly(-1, false);
    m_channelPage    = page;
    s_rememberedPage = page;
    const int32_t       serverRow = TickedServerRow();
    const ServerRecord* server =
        serverRow < SERVER_ROWS && g_pChannelList != nullptr
            ? g_pChannelList->FindServer((m_serverPage - 1) * SERVER_ROWS + serverRow)
            : nullptr;
    if (server == nullptr || server->channels.empty()) {
        // A ticked row without a server record has no pages, and with m_channelPages at 0 OnScroll
        // accepts no value. The rows are then closed as for a server without channels.
        if (serverRow < SERVER_ROWS && server == nullptr) {
            m_channelPages = 0;
            m_channelPage  = 0;
        }
        for (int32_t row = 0; row < CHANNEL_ROWS; ++row) {
            m_rowOpen[row] = false;
            m_channels[row]->Enable(false);
            m_crowd[row]->Show(false);
            if (m_loadBars[row] != nullptr) {
                m_loadBars[row]->Show(false);
            }
            if (m_bonus[row] != nullptr) {
                m_bonus[row]->Show(false);
            }
        }
        return;
    }
    const int32_t count = static_cast<int32_t>(server->channels.size());
    // Rounds up: exactly CHANNEL_ROWS channels make 1 page, one more makes 2. The count is at
    // least 1 here, since empty servers returned above.
    m_channelPages      = (count - 1) / CHANNEL_ROWS + 1;
    if (m_scroll != nullptr) {
        m_scroll->SetRange(0, m_channelPages);
    }
    for (int32_t row = 0; row < CHANNEL_ROWS; ++row) {
        const int32_t            number  = (page - 1) * CHANNEL_ROWS + row;
        Ctl2D::CCtl3StateButton* button  = m_channels[row];
        // The last page is usually only partly filled; rows past the end get null and are closed
        // like placeholder channels.
        const ChannelRecord*     channel = number >= 0 && number < count
                                               ? &server->channels[static_cast<size_t>(number)]
                                               : nullptr;
        button->Show(true);
        button->Enable(true);
        m_rowOpen[row] = channel != nullptr && channel->isReal != 0;
        if (m_rowOpen[row]) {
            button->SetText(std::string(" ") + channel->name);
            const ChannelLoad load = LoadOf(channel->value1, channel->value2);
            if (m_loadBars[row] != nullptr) {
                m_loadBars[row]->Show(true);
                m_loadBars[row]->SetRange(0, LOAD_BAR_MAX);
                m_loadBars[row]->SetPos(load.steps);
            }
            ShowCrowd(row, load.crowded);
            if (m_bonus[row] != nullptr) {
                m_bonus[row]->Show(channel->value3 > 1);
            }
        } else {
            // A closed row keeps its button but loses text and input, and its crowd mark, bar and
            // bonus are hidden so that nothing remains from the page shown before.
            button->SetText("");
            button->Enable(false);
            m_crowd[row]->Show(false);
            if (m_loadBars[row] != nullptr) {
                m_loadBars[row]->Show(false);
            }
            if (m_bonus[row] != nullptr) {
                m_bonus[row]->Show(false);
            }
        }
    }
    // The ticks were cleared at the start, so the remembered row is ticked again if it is open on
    // this page.
    if (s_rememberedChannel >= 0 && m_rowOpen[s_rememberedChannel % CHANNEL_ROWS]) {
        TickOnly(s_rememberedChannel % CHANNEL_ROWS, false);
    }
}
