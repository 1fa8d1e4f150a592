// The match rooms' life: the loading picture, the picture folders, the entry that builds the
// stage, the screen, the tags and the seats' figures, the frame step, the sub-dialogs and the
// way out. The stage room differs in a handful of places, each behind `m_stage`.

#include "state/matchroom/StateMatchRoom.h"

#include <algorithm>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/ChatListView.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "dialog/room/MusicSelDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/ChatViews.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/CrtRand.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/IState.h"
#include "state/MusicTitle.h"
#include "state/matchroom/StateMatchRoom_local.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/GaussianBlur.h"
#include "system/InputMgrDInput.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

using namespace matchroom;

namespace {

// In load order; the arrows stay loaded from the play screen.
constexpr const char* MATCH_ROOM_PICTURES[] = {"room\\",         "roomdlg\\",     "Bubble2\\",
                                               "CheerbandDlg\\", "arrow\\",       "PlantTip\\",
                                               "AngelBadge\\",   "VevivCallDlg\\"};
// Named on its own because LoadPics and Exit both compare each folder with it, to skip the arrows
// when the play screen is on the other side of the change.
constexpr const char* ARROW_PICTURES        = "arrow\\";
// The state number that LoadPics compares with the previous state and Exit with the next one. Both
// tests have to agree, or the arrow folder's loads and unloads would no longer pair up.
constexpr int32_t     STATE_PLAY            = 10;
constexpr int32_t     ROOM_SCENE            = 52;
constexpr const char* OPEN_EFFECTS[]        = {"tranwin11", "tranwin21", "tranwin31"};
// Indexed by the room's m_matchGameMode and by the number in "matchmode0" to "matchmode3", so the
// order is fixed by those values.
constexpr const char* MATCH_MODES[]  = {"普通模式", "反键模式", "激战模式", "ShowTime"};
// Indexed by the stored note direction, 0 to 2. The list's items and the "CurChose" label both
// read this table, so a new order would change what an already stored choice means.
constexpr const char* DIRECTIONS[]   = {"向上", "倾斜", "向下"};
// The labels' edges: colour and style.
constexpr uint32_t    CAPTION_EDGE        = 0xFF1263A1;
constexpr uint32_t    MODE_EDGE           = 0xFFFFFEDA;
constexpr uint32_t    BANNER_EDGE         = 0xFF335400;
constexpr uint32_t    STAGE_ROOMNAME_EDGE = 0xFF920052;
constexpr uint32_t    STAGE_DIRECTION_EDGE = 0xFF593E0A;
constexpr uint32_t    TAG_EDGE            = 0xFF000000;
constexpr uint32_t    TAG_TITLE_EDGE      = 0xFF2B2B2B;
constexpr uint32_t    CHAT_EDGE           = 0xFF373737;
constexpr int32_t     EDGE_THIN           = 1;
constexpr int32_t     EDGE_OUTLINE        = 2;
constexpr int32_t     EDGE_SHADOW         = 3;

// The frame order of the sub-dialogs, and the order Escape closes them in.
constexpr MatchDialog ESCAPE_ORDER[] = {
    MatchDialog::Song, MatchDialog::PlayerInfo, MatchDialog::HouseInfo, MatchDialog::Option,
    MatchDialog::Item, MatchDialog::PetInfo,    MatchDialog::Adventure, MatchDialog::Refine};
// The dialogs that hear the room's messages, in order; the adventure result hears none.
constexpr MatchDialog FORWARD_ORDER[] = {MatchDialog::Song,      MatchDialog::PlayerInfo,
                                         MatchDialog::HouseInfo, MatchDialog::Item,
                                         MatchDialog::PetInfo,   MatchDialog::Option,
                                         MatchDialog::Refine};

}  // namespace

CStateMatchRoom::CStateMatchRoom() : CStateMatchRoom(false) {}

// Takes only what is needed before the pictures load: the focus, the partner flag and a loading
// picture. The screen, the camera and the stage wait for Initialize.
CStateMatchRoom::CStateMatchRoom(bool stage) : m_stage(stage) {
    m_focus         = MatchRoomSpectatorPoint(5);  // the table's row before the spectators
    m_previousFocus = m_focus;
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_partnerChannel = g_pRoomData->m_channelKind == CHANNEL_KIND_PARTNER ? 1 : 0;
    }
    ShowSmallLoadingPicture(static_cast<uint32_t>(CrtRand()));
}

// Works whether or not Exit ran before: the loops reset pointers that may already be null, and
// UnlinkStage tests what is left. The scene and the light are members that die after this body, so
// they have to be off the scene root by its end.
CStateMatchRoom::~CStateMatchRoom() {
    CloseDialogs();
    m_myAvatar = nullptr;
    for (auto& avatar : m_seatAvatars) {
        avatar.reset();
    }
    for (SeatTag& tag : m_tags) {
        tag.window.reset();
    }
    UnlinkStage();
    // The camera manager was given a plain pointer to m_camera, which dies with this object. It
    // goes back to the default only when ours is the current one, so a camera another state has
    // put in place stays.
    if (g_pCameraMgr != nullptr && m_camera != nullptr &&
        g_pCameraMgr->GetCurrentCamera() == m_camera.get()) {
        g_pCameraMgr->UseDefaultCamera();
    }
    m_chat.Unbind();
}

// An injected clock comes first, then the instance manager's local timer, then the platform clock.
// The music title and the pet poll take their time from here, so one injected clock drives both.
uint32_t CStateMatchRoom::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : ClockNowMs();
}

// Chooses like Now, but from the normal timer, and with an injected clock of its own. The two
// times come from different timers, so a stamp from one should not be compared with a stamp from
// the other.
uint32_t CStateMatchRoom::ServerNow() const {
    if (m_serverClock) {
        return m_serverClock();
    }
    const INormalTimer* const timer =
        g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetNormalTimer() : nullptr;
    return timer != nullptr ? timer->GetTime() : ClockNowMs();
}

// A sink replaces the real sound instead of adding to it: with one set, nothing is played.
void CStateMatchRoom::PlaySound(int32_t index) const {
    if (m_soundSink) {
        m_soundSink(index);
    } else {
        PlaySE(index);
    }
}

// Seats 0 to PLAY_SEATS - 1 are players' and those from PLAY_SEATS to SEATS - 1 spectators'. An
// own seat outside both ranges, or no room data, counts as no spectator, and MainStep then takes
// the walking branch.
bool CStateMatchRoom::IsOwnSpectator() const {
    return g_pRoomData != nullptr && g_pRoomData->m_ownSeat >= PLAY_SEATS &&
           g_pRoomData->m_ownSeat < SEATS;
}

// An empty seat and a number out of range both give null, so callers need one test. The seat keeps
// ownership of the figure.
CRoomAvatar* CStateMatchRoom::GetSeatAvatar(int32_t seat) const {
    return seat >= 0 && seat < SEATS ? m_seatAvatars[seat].get() : nullptr;
}

void CStateMatchRoom::LoadPics() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    // Without a state host the previous state counts as 0, which is not the play state, so the
    // whole table is loaded.
    const int32_t previous = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    for (const char* folder : MATCH_ROOM_PICTURES) {
        // The comparison goes through std::string because both sides are character pointers, and
        // == on those would compare addresses instead of text.
        if (previous == STATE_PLAY && std::string(folder) == ARROW_PICTURES) {
            continue;
        }
        // The try block stands inside the loop so that one missing folder costs only its own
        // pictures and the folders after it still load.
        try {
            g_pUIPicMgr->LoadPics(folder);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the match room's pictures %s are missing: %s", folder, e.what());
        }
    }
}

// --- entering ----------------------------------------------------------------------------------

void CStateMatchRoom::Initialize() {
    // A player put out before the room was built only leaves, as a closed room does.
    if (g_pRoomData != nullptr && g_pRoomData->m_ownSeat != ROOM_NONE &&
        g_pRoomData->GetSeatState(g_pRoomData->m_ownSeat) == SEAT_REMOVED) {
        OnRoomClosedAck();
        // Returning here leaves m_built at 0, and MainStep then does nothing but carry out the
        // leave. No control, figure or stage exists on this path.
        return;
    }
    if (g_pSceneMgr != nullptr) {
        // Has to come before BuildStage, which hangs this room's scene model and light on the same
        // scene manager's root.
        g_pSceneMgr->ClearScene();
    }
    RenewCamera();
    if (g_pRoomData != nullptr) {
        m_masterSeat = g_pRoomData->m_masterSeat;
    }
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadScreen(LAYOUT);
        // The binders look the controls up by name, so they can only run once LoadScreen has made
        // them.
        BindControls();
        ShowEntryLabels();
        BindStartControls();
        BindSocialControls();
    }
    // The background music's title shows again over the room, as if its track had just begun.
    if (g_pSysMusic != nullptr) {
        g_pSysMusic->SetNowPlaying(g_pSysMusic->GetCurrentKind(), Now());
    }
    // From here on MainStep runs its whole frame instead of only the leave.
    m_built = 1;
    CSeatPortraits::Views views{};
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        // The views count from 1 and the seats from 0, so seat 0 draws into "AvatarView1". A
        // missing view, or one that is not a static, leaves null in its place.
        views[seat] = dynamic_cast<Ctl2D::CCtlStatic*>(Find(Named("AvatarView%d", seat + 1)));
    }
    m_portraits.Create(views);
    RefreshSeatMarks();
    CreateTags();
    BuildStage();
    if (m_stage && g_pRoomData != nullptr && g_pMotionLib != nullptr) {
        // Seat 0 of a stage room may hold a doll, whose motions come with its costume's name.
        if (const CPlayerInfo* const doll = g_pRoomData->GetSeatPlayer(0)) {
            g_pMotionLib->LoadDollMotions(std::string(TextOf(doll->nickname)));
        }
    }
    RefreshSeats();
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        PlaceAtRecord(seat);
    }
    const int32_t previous = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    // Coming back from the web state is not treated as a new entry, so the entering sound is left
    // out.
    if (previous != STATE_WEB) {
        PlaySound(SOUND_ENTER);
    }
    if (UI() != nullptr) {
        UI()->EnableScreen(true);
        UI()->FadeIn(FADE_MS);
    }
    if (!m_stage) {
        SendEmpty(MSG_ROOM_CHAT_READY);
    }
    SendEmpty(MSG_ROOM_SEATS_BUILT);
    SendEmpty(MSG_MATCH_COUNTDOWN_REQUEST);
    // Comes after the seats are refreshed because BindChat copies the figures' pointers as they
    // stand at the moment of the call.
    BindChat();
    m_enterServerTime = ServerNow();
}

void CStateMatchRoom::RenewCamera() {
    if (g_pCameraMgr == nullptr) {
        return;
    }
    // The assignment below destroys the old camera, so the manager has to let go of it first or it
    // would keep a pointer to freed memory.
    if (m_camera != nullptr && g_pCameraMgr->GetCurrentCamera() == m_camera.get()) {
        g_pCameraMgr->UseDefaultCamera();
    }
    m_camera = std::make_unique<CCamera>();
    m_camera->InitLookAt(ROOM_CAMERA_EYE, ROOM_CAMERA_TARGET);
    g_pCameraMgr->ChangeCamera(m_camera.get());
}

// Uses UI() without a test, so the caller has to know that the host exists and the layout is
// loaded, as Initialize does.
void CStateMatchRoom::BindControls() {
    IUIHost& ui = *UI();
    m_seatBubbles.Create(ui.GetLayerRoot(UI_LAYER_SCREEN));
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        for (int32_t i = 0; i < 2; ++i) {
            m_bubbles[seat][i] = m_seatBubbles.Get(seat, i);
        }
    }
    if (Ctl2D::CCtlEventSink* const keys = Find("shortcut")) {
        // The key handlers hold a weak pointer to the room's life token, not the room itself. Once
        // the token is gone the lock fails, and a late key event does nothing.
        const std::weak_ptr<CStateMatchRoom* const> alive = m_alive;
        keys->m_onKeyDown.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
            [alive](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) {
                if (const auto room = alive.lock()) {
                    (*room)->OnArrowKeyDown(static_cast<int32_t>(key));
                }
            }));
        keys->m_onKeyUp.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
            [alive](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) {
                if (const auto room = alive.lock()) {
                    (*room)->OnArrowKeyUp(static_cast<int32_t>(key));
                }
            }));
    }
    if (Ctl2D::CCtlEventSink* const leave = Find("leaveroom")) {
        leave->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnLeaveButton(); }));
    }
    if (auto* const closing = dynamic_cast<Ctl2D::CCtlEffect*>(FindEffect("tranwin12"))) {
        closing->m_onEnd.Add(NewDelegate(this, &CStateMatchRoom::OnTransitionEnd));
    }
    for (const char* name :
         {"look", "play", "start", "ready", "chose_list", "songlevel", "disabble", "revdis", "Lean",
          "Normal", "tools", "randomscene", "FriendChatList", "FamilyChatList"}) {
        Show(name, false);
    }
    // Disabling "leaveroom" here matters beyond its look: OnLeaveButton, which Escape also
    // reaches, returns at once while the button is disabled.
    for (const char* name :
         {"leaveroom", "songselect", "tools", "roomangel", "invite", "changeroomname", "teamA",
          "teamB", "teamC", "teamFreedom", "FriendChatList", "FamilyChatList"}) {
        Enable(name, false);
    }
    for (int32_t i = 0; i < PLAY_SEATS; ++i) {
        Show(Named("AvatarDatoutie%d", i + 1), false);  // the stickers count from 1
        // These marks count from 0, unlike the stickers above: for i = 2 the sticker is
        // "AvatarDatoutie3" but the pet mark is "havepet2".
        for (const char* mark :
             {"havepet%d", "Cheerband%d", "master%d", "charready%d", "close%d"}) {
            Show(Named(mark, i), false);
        }
    }
    Show("Cairen", false);  // the stage room's, and hidden there too
    for (const char* list : {"ChatList", "FriendChatList", "FamilyChatList"}) {
        SetLabelEdge(list, CHAT_EDGE, EDGE_THIN);
    }
    BindDirectionList();
}

// The note-direction list: one item a direction, in the order of the stored choice.
void CStateMatchRoom::BindDirectionList() {
    auto* const list = Find<Ctl2D::CCtlComboButton>("chose_list");
    if (list == nullptr) {
        return;
    }
    const std::vector<Ctl2D::CCtlButton*>& items = list->GetItems();
    // Stops at the shorter of the two, so a layout with fewer items than directions does not run
    // past its list, and one with more does not run past the table.
    for (size_t i = 0; i < items.size() && i < std::size(DIRECTIONS); ++i) {
        items[i]->SetText(Gbk(DIRECTIONS[i]));
        if (m_stage) {
            SetLabelEdge(items[i], STAGE_DIRECTION_EDGE, EDGE_OUTLINE);
        }
    }
    // Shows only items that have a text: five items in the layout give min(5, 3) = 3 shown, two
    // items give 2.
    list->ShowItems(static_cast<uint32_t>(std::min(items.size(), std::size(DIRECTIONS))));
    const std::weak_ptr<CStateMatchRoom* const> alive = m_alive;
    list->m_onMemberClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
        [alive](Ctl2D::CCtlEventSink*, int32_t index) {
            if (const auto room = alive.lock()) {
                (*room)->OnNoteDirectionChosen(index);
            }
        }));
}

// Without room data the labels keep whatever the layout gave them.
void CStateMatchRoom::ShowEntryLabels() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const CRoomData& room = *g_pRoomData;
    SetLabelText("servername", room.m_serverName);
    SetLabelText("channelnum", room.m_channelName);
    SetLabelText("roomid", std::to_string(room.m_roomNumber));
    SetLabelText("roomname", room.m_roomName);
    for (const char* caption : {"servername", "channelnum", "roomid"}) {
        SetLabelEdge(caption, CAPTION_EDGE, EDGE_OUTLINE);
    }
    if (m_stage) {
        SetLabelEdge("roomname", STAGE_ROOMNAME_EDGE, EDGE_THIN);
    }
    if (auto* const banner = Find<Ctl2D::CCtlLabel>("MusicName")) {
        banner->SetLayoutMode(Ctl2D::CCtlLabel::EFFECT_MARQUEE);
        SetLabelEdge(banner, BANNER_EDGE, EDGE_THIN);
    }
    for (int32_t i = 0; i < 4; ++i) {
        SetLabelText(Named("matchmode%d", i), Gbk(MATCH_MODES[i]));
        SetLabelEdge(Named("matchmode%d", i), MODE_EDGE, EDGE_OUTLINE);
        // The stage room has no mode labels; a mode past the four shows none.
        Show(Named("matchmode%d", i), !m_stage && room.m_matchGameMode == i);
    }
    // The stored choice comes from the configuration and may be out of range. The test below
    // guards the table's index, and a bad value leaves the label as it was.
    const int32_t direction = g_pGameConfig != nullptr ? g_pGameConfig->GetNoteDirection() : 0;
    if (direction >= 0 && direction < 3) {
        SetLabelText("CurChose", Gbk(DIRECTIONS[direction]));
    }
    // Shows at most one of "scene0" to "scene36": with m_scene at 12 only "scene12" appears, and a
    // number outside 0 to 36 hides them all.
    for (int32_t scene = 0; scene <= 36; ++scene) {
        Show(Named("scene%d", scene), scene == room.m_scene);
    }
}

// Gives each entry of m_tags a hidden window with its labels and pictures. The rectangles are laid
// out around the point (0, 0), the place the tag marks: the window runs from -50 to 50 across and
// from -50 to 0 down, so a tag moved to a head's screen position stands centred above it.
void CStateMatchRoom::CreateTags() {
    Ctl2D::CCtlWindow* const root =
        UI() != nullptr ? UI()->GetLayerRoot(UI_LAYER_SCREEN) : nullptr;
    if (root == nullptr) {
        return;
    }
    const auto label = [](Ctl2D::CCtlWindow* parent, const DevRect& rect) {
        auto* const made = new Ctl2D::CCtlLabel();  // the tag's tree owns it
        made->Create(nullptr, &rect, parent);
        made->SetAlign(Ctl2D::TEXT_CENTRE);
        made->SetTextColour(0xFFFFFFFF);
        return made;
    };
    // Makes a picture control even when its picture cannot be loaded: the failure is logged and
    // the control stays without a background, so the tag's pointers are set either way. The folder
    // scope lasts just for the lookup of the bare name.
    const auto picture = [](Ctl2D::CCtlWindow* parent, const DevRect& rect, const char* folder,
                            const char* name) {
        auto* const made = new Ctl2D::CCtlStatic();
        made->Create(nullptr, &rect, parent);
        if (name != nullptr) {
            const CPicFolderScope scope(folder);
            try {
                made->SetBackground(name, nullptr);
            } catch (const CMrvException& e) {
                MRV_LOG_WARNING("a name tag's picture %s is missing: %s", name, e.what());
            }
        }
        return made;
    };
    // Four squares of 26 by 26 side by side: the left edges are -50, -24, 2 and 28. The row ends
    // at 54, slightly past the tag's own right edge at 50.
    constexpr DevRect TIP_RECTS[4] = {
        {-50, -57, -24, -31}, {-24, -57, 2, -31}, {2, -57, 28, -31}, {28, -57, 54, -31}};
    for (SeatTag& tag : m_tags) {
        tag.window = std::make_unique<Ctl2D::CCtlStatic>();
        // The tag's unique_ptr owns this window although the screen root is its parent. The mark
        // keeps the root from deleting it as well.
        tag.window->SetOwnedElsewhere(true);
        const DevRect whole{-50, -50, 50, 0};
        tag.window->Create(nullptr, &whole, root);
        tag.name   = label(tag.window.get(), {-50, -50, 50, 0});
        tag.level  = label(tag.window.get(), {-50, -35, 50, 15});
        tag.title  = label(tag.window.get(), {-50, -65, 50, -15});
        SetLabelEdge(tag.name, TAG_EDGE, EDGE_SHADOW);
        SetLabelEdge(tag.level, TAG_EDGE, EDGE_SHADOW);
        SetLabelEdge(tag.title, TAG_TITLE_EDGE, EDGE_THIN);
        tag.emblem = picture(tag.window.get(), {-50, -20, -30, 0}, "Room\\", "empty.an");
        for (size_t tip = 0; tip < tag.tips.size(); ++tip) {
            tag.tips[tip] = picture(tag.window.get(), TIP_RECTS[tip], "Room\\", "empty.an");
        }
        tag.arrow = picture(tag.window.get(), {-10, -65, 10, -45}, "Arrow\\", "arrow.an");
        tag.arrow->Show(false);
        tag.window->Show(false);
    }
}

// The scene object is made even without a scene manager; only the linking and the light are left
// out. The root receives plain pointers, so UnlinkStage has to take them off before m_scene or
// m_light is destroyed.
void CStateMatchRoom::BuildStage() {
    m_scene = std::make_unique<CStageScene>(ROOM_SCENE);
    if (g_pSceneMgr == nullptr) {
        return;
    }
    // A model that already has a parent is left where it is, so it is not added a second time.
    if (m_scene->GetSceneModel() != nullptr && m_scene->GetSceneModel()->GetParent() == nullptr) {
        g_pSceneMgr->GetRoot()->AddChild(m_scene->GetSceneModel());
    }
    m_light = std::make_unique<CLightNode>();
    m_light->SetDirection({-1.0f, -1.0f, 1.0f});
    m_light->m_diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    g_pSceneMgr->GetRoot()->AddChild(m_light.get());
}

void CStateMatchRoom::UnlinkStage() {
    // The stage and the seats own their models, not the scene root.
    for (auto& avatar : m_seatAvatars) {
        if (avatar != nullptr) {
            avatar->LinkModels(nullptr);
        }
    }
    // The parent tests let this run twice, from Exit and again from the destructor: whatever is
    // gone or already unlinked is passed over.
    if (m_scene != nullptr && m_scene->GetSceneModel() != nullptr &&
        m_scene->GetSceneModel()->GetParent() != nullptr) {
        m_scene->GetSceneModel()->GetParent()->RemoveChild(m_scene->GetSceneModel());
    }
    if (m_light != nullptr && m_light->GetParent() != nullptr) {
        m_light->GetParent()->RemoveChild(m_light.get());
    }
}

void CStateMatchRoom::BindChat() {
    // Starts as all nulls and is filled for the play seats alone, so any places after them stay
    // null, as do play seats without a figure. The pointers are plain ones and the seats go on
    // owning the figures.
    std::array<IChatSeatAvatar*, CHAT_SEATS> figures{};
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        figures[static_cast<size_t>(seat)] = m_seatAvatars[seat].get();
    }
    CRoomChatLink::Layout layout;
    layout.screen   = ChatScreen::MatchRoom;
    layout.lineList = "ChatList";
    layout.role     = CRoomChatLink::ListRole::Room;
    m_chat.Bind(layout, figures);
}

void CStateMatchRoom::AddChatLine(const std::string& gbk) {
    m_chat.AddLine(gbk, CHAT_LINE_COLOUR, false);
}

// Draws the stage first and then the portraits of the play seats. An empty seat passes a null
// model, and spectators have no portrait.
void CStateMatchRoom::Render3D() {
    if (m_scene != nullptr) {
        m_scene->Render();
    }
    CSeatPortraits::Models models{};
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        models[seat] = m_seatAvatars[seat] != nullptr ? m_seatAvatars[seat]->GetModel() : nullptr;
    }
    m_portraits.Render(models);
}

// --- leaving -----------------------------------------------------------------------------------

void CStateMatchRoom::Exit() {
    CloseDialogs();
    m_chat.Unbind();
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        if (m_seatAvatars[seat] != nullptr) {
            // The figures live on after Exit, until the destructor, while the tag windows go just
            // below. The figures therefore have to drop their label and chat panel first, or they
            // would be left with pointers to freed windows.
            m_seatAvatars[seat]->SetSeatLabel(nullptr);
            m_seatAvatars[seat]->BindChatPanel(nullptr);
        }
        m_tags[seat].window.reset();
    }
    // Has to come before m_scene is reset, since the model's parent would otherwise still list a
    // child that its owner is destroying.
    UnlinkStage();
    m_scene.reset();
    if (g_pGaussianBlur != nullptr) {
        // The blur object is shared by the whole program, so a blur left on would follow the
        // player into the next state.
        g_pGaussianBlur->m_enabled = false;
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    if (UI() != nullptr) {
        UI()->HidePopMenu();
    }
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(IStateMgrHost::POPUP_SLOTS - 1, nullptr);
    }
    m_portraits.Release();
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : MATCH_ROOM_PICTURES) {
            // The counterpart of the test in LoadPics: on the way to the play screen the arrows
            // stay loaded, and on any other way out they go with the rest.
            if (m_nextState == STATE_PLAY && std::string(folder) == ARROW_PICTURES) {
                continue;
            }
            g_pUIPicMgr->UnloadPics(folder);
        }
    }
}

// MainStep calls this every frame, so a leave needs only to set m_leave and m_nextState, where -1
// means that no state has been chosen. The request to the state host goes out in the first frame
// that passes both tests below.
void CStateMatchRoom::CarryOutLeave() {
    if (m_leave == 0 || m_nextState == -1) {
        return;
    }
    // A fade still under way puts the leave off to a later frame. With no fade running, or with no
    // UI, it goes ahead at once.
    if (UI() != nullptr && UI()->IsFading() && !UI()->IsFadeDone()) {
        return;
    }
    CloseDialogs();
    if (m_notifyBackground != 0 && IState::States() != nullptr) {
        IState::States()->RequestBackground(m_nextState);
    }
    if (IState::States() != nullptr) {
        IState::States()->RequestState(m_nextState);
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    m_nextRequested = 1;
}

// One press closes one dialog, the first open one in the order of the table, and only a press with
// none open reaches the leave button. Close does not empty the slot here; RunDialogs does that
// once the dialog reports itself closed.
void CStateMatchRoom::OnEscape() {
    for (const MatchDialog slot : ESCAPE_ORDER) {
        if (CDialogBase* const dialog = GetDialog(slot)) {
            dialog->Close();
            return;
        }
    }
    OnLeaveButton();
}

void CStateMatchRoom::OnLeaveButton() {
    const Ctl2D::CCtlEventSink* const button = Find("leaveroom");
    // Nothing in the match rooms enables the button: the server alone ends a stay.
    if (button == nullptr || button->IsDisabled() || g_pRoomData == nullptr) {
        return;
    }
    // A player who is ready may not leave, except the room's master, for whom the ready flag is
    // not counted. With no own record the request still goes out.
    const CPlayerInfo* const own = g_pRoomData->GetSeatPlayer(g_pRoomData->m_ownSeat);
    if (own != nullptr && own->readyByte != 0 && m_masterSeat != g_pRoomData->m_ownSeat) {
        return;
    }
    SendEmpty(MSG_ROOM_LEAVE);
    hall::Box(0, "退回大厅……");
}

// --- the frame ---------------------------------------------------------------------------------

void CStateMatchRoom::MainStep() {
    if (m_built == 0) {
        CarryOutLeave();  // an entry that only leaves built nothing
        return;
    }
    // The order of a frame: chat, the own pet, the stage, camera or walk, the figures, the
    // overlays and the dialogs, and near the end a pending leave. The leave comes after the
    // dialogs have run, so one asked for during this frame can be carried out in it.
    m_chat.Update();
    if (m_stage) {
        UpdateMusicTitle();  // the stage room's title comes before its pets
    }
    const CPlayerInfo* const local  = LocalPlayerRecord();
    const uint8_t            hasPet = local != nullptr && local->GetCarriedPet() != nullptr ? 1 : 0;
    // Only a change between having a pet and having none does any work. The flag is stored inside
    // this branch, so while the own figure is missing the change stays pending and is made once
    // the figure exists.
    if (hasPet != m_ownPetShown && m_myAvatar != nullptr) {
        // Runs in both directions, so an old pet is gone before a new one is set and created.
        m_myAvatar->DestroyPet();
        if (hasPet != 0) {
            m_myAvatar->SetPet(local->GetCarriedPet());
            m_myAvatar->CreatePet();
        }
        m_ownPetShown = hasPet;
    }
    PollPet();
    if (!m_stage) {
        UpdateMusicTitle();
    }
    if (m_scene != nullptr) {
        m_scene->Update();
    }
    if (IsOwnSpectator()) {
        UpdateSpectatorCamera();
    } else {
        UpdateWalk();
    }
    StepAvatars();
    StepPlayerActions();
    StepNoteDirection();
    SortSeatOverlays();
    if (m_countdown != 0) {
        UpdateCountdown();
    }
    RunDialogs();
    // A new display mode makes the screen's targets anew, as a lost device does.
    if (auto* const options = dynamic_cast<COptionDlg*>(GetDialog(MatchDialog::Option));
        options != nullptr && options->IsWindowModeChanged()) {
        options->ClearWindowModeChanged();
        m_portraits.MarkTargetsLost();
    }
    // Comes after the mark above, so targets marked as lost are seen by the check in the same
    // frame.
    m_portraits.CheckDevice();
    // True for the first full frame alone. The opening transition starts here and not in
    // Initialize, so it begins when the room is already being stepped.
    if (m_entered == 0) {
        m_entered = 1;
        // A leave that came before the first frame keeps its closing transition running.
        if (m_nextState == -1) {
            for (const char* name : OPEN_EFFECTS) {
                hall::Restart(FindEffect(name));
            }
        }
        PlaySound(m_stage ? SOUND_ENTER : SOUND_OPEN);
    }
    CarryOutLeave();
    // Once a next state is chosen the figures' idle motions are left alone while the room closes.
    if (m_nextState == -1) {
        RefreshIdleMotions();
    }
    if (g_pRoomData != nullptr) {
        for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
            const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
            // Worked out anew every frame, so no message has to switch the mark off. The seat must
            // be occupied, the player's location must be this room's number and a pet must be
            // carried; a record that fails one of these shows no mark.
            Show(Named("havepet%d", seat), player != nullptr &&
                                               g_pRoomData->GetSeatState(seat) == SEAT_OCCUPIED &&
                                               player->locationByte == g_pRoomData->m_roomNumber &&
                                               player->GetCarriedPet() != nullptr);
        }
    }
}

// The leading :: in the body names the free function. Without it the member of the same name would
// hide that function and the call would not compile.
void CStateMatchRoom::UpdateMusicTitle() {
    ::UpdateMusicTitle(m_shownTrack, Now());
}

void CStateMatchRoom::PollPet() {
    // The stamp is the player manager's, so a state that polled a moment ago is not repeated.
    if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->TakePetStatusTurn(Now(), PET_POLL_MS)) {
        SendEmpty(MSG_PET_STATE_REQUEST);
    }
}

void CStateMatchRoom::StepAvatars() {
    // Without a camera manager the figures are judged from the eye point that RenewCamera gives
    // the room's camera.
    const Vec3 eye =
        g_pCameraMgr != nullptr ? g_pCameraMgr->GetActiveCamera()->GetEye() : ROOM_CAMERA_EYE;
    // While a modal box or dialog is open the figures take no mouse picks, though they go on
    // moving and animating.
    const bool picking = !ModalOpen();
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        CRoomAvatar* const avatar = m_seatAvatars[seat].get();
        if (avatar == nullptr) {
            continue;
        }
        avatar->UpdateStatusEffects();
        // Only the play seats walk, animate and have pets to update. A spectator's step here just
        // moves the name tag to the head's place on the screen.
        if (seat < PLAY_SEATS) {
            avatar->UpdateWalk();
            avatar->Update();
            avatar->UpdateMotion();
            avatar->UpdatePetExpression();
        } else if (m_tags[seat].window != nullptr) {
            float head[2];
            avatar->GetHeadScreenPos(head);
            m_tags[seat].window->m_x = head[0];
            m_tags[seat].window->m_y = head[1];
        }
        // A newly made figure has no listeners, so it is wired in its first step, whatever created
        // it. The test also keeps the listeners from being added again each frame.
        if (avatar->bothHitListeners.IsEmpty()) {
            ListenToPicks(*avatar);
        }
        if (picking && g_pInputMgr != nullptr) {
            avatar->UpdatePick(g_pInputMgr->GetEvents());
        }
        // The answer depends only on the depth of the figure and of the eye. The same flag goes to
        // the model and, for play seats, to the speech bubble, so a hidden figure leaves no bubble
        // hanging in the air.
        const bool shown = MatchRoomFigureShown(avatar->position.z, eye.z);
        if (CAvatarModel* const model = avatar->GetModel()) {
            model->GetRenderPart().m_visible = shown;
        }
        if (seat < PLAY_SEATS) {
            CSeatBubbles::ShowWhileSaying(m_seatBubble[seat], shown);
        }
    }
}

void CStateMatchRoom::StepNoteDirection() {
    if (g_pRoomData == nullptr) {
        return;
    }
    // Sorts the room into three cases, and the first match wins: style 3 with sub-kind 2 still
    // takes the fixed direction. Sub-kind 2 with another style falls through both branches,
    // leaving the control and the label as they are.
    const uint8_t style   = g_pRoomData->m_playStyle;
    const uint8_t subKind = g_pRoomData->m_subKind;
    if ((style >= 2 && style <= 4) || subKind == 1) {
        // These modes play with the default direction, and the stored choice goes back to it.
        Enable("chose", false);
        SetLabelText("CurChose", Gbk("默认"));
        if (g_pGameConfig != nullptr) {
            // Written every frame while such a mode lasts, so a direction stored in between does
            // not hold.
            g_pGameConfig->SetNoteDirection(0);
        }
    } else if (subKind != 2) {
        Enable("chose", true);
        const int32_t direction = g_pGameConfig != nullptr ? g_pGameConfig->GetNoteDirection() : 0;
        if (direction >= 0 && direction < 3) {
            SetLabelText("CurChose", Gbk(DIRECTIONS[direction]));
        }
    }
}

// --- the sub-dialogs ---------------------------------------------------------------------------

CDialogBase* CStateMatchRoom::GetDialog(MatchDialog slot) const {
    // The enum's value is the slot's index, so every MatchDialog value needs a place in the array.
    // The slot keeps ownership; null means that no such dialog is open.
    return m_dialogs[static_cast<size_t>(slot)].get();
}

void CStateMatchRoom::OpenDialog(MatchDialog slot, std::unique_ptr<CDialogBase> dialog) {
    auto& held = m_dialogs[static_cast<size_t>(slot)];
    held.reset();  // the old one goes first: two of a kind never share the screen
    held = std::move(dialog);
}

void CStateMatchRoom::CloseDialogs() {
    for (auto& dialog : m_dialogs) {
        dialog.reset();
    }
}

void CStateMatchRoom::RunDialogs() {
    for (const MatchDialog slot : {MatchDialog::Song, MatchDialog::PetInfo, MatchDialog::Adventure,
                                   MatchDialog::Option, MatchDialog::Item}) {
        // A reference to the slot itself, so the later tests see it change if something inside Run
        // empties or refills it.
        auto& dialog = m_dialogs[static_cast<size_t>(slot)];
        if (dialog == nullptr) {
            continue;
        }
        dialog->Run();
        // Null is tested again because what runs inside Run may have emptied the slot, for example
        // through CloseDialogs.
        if (dialog != nullptr && dialog->IsClosed()) {
            dialog.reset();
            // When the song dialog ends, the background music is let go on.
            if (slot == MatchDialog::Song && g_pSoundMgr != nullptr) {
                g_pSoundMgr->PauseBGM(false);
            }
        }
        RefreshSeatMarks();
    }
    // Stands apart from the loops because this dialog's requests can open others. It has to run
    // before the loop below, which then steps the house or refining dialog it has just opened.
    RunInformationDlg();
    // The house and the alchemy the information dialog asked for run in the frame it closed.
    for (const MatchDialog slot : {MatchDialog::HouseInfo, MatchDialog::Refine}) {
        auto& dialog = m_dialogs[static_cast<size_t>(slot)];
        if (dialog != nullptr) {
            dialog->Run();
            if (dialog != nullptr && dialog->IsClosed()) {
                dialog.reset();
            }
        }
    }
}

void CStateMatchRoom::RunInformationDlg() {
    auto&       held = m_dialogs[static_cast<size_t>(MatchDialog::PlayerInfo)];
    auto* const info = dynamic_cast<CPlayerInformationDlg*>(held.get());
    // The slot may hold a dialog of another class, for which the cast gives null. Such a dialog
    // has no requests to read and is simply run and dropped when closed.
    if (held != nullptr && info == nullptr) {
        held->Run();
        if (held->IsClosed()) {
            held.reset();
        }
        return;
    }
    if (info == nullptr) {
        return;
    }
    info->Run();
    std::string whisper;
    // Read every frame and not only at closing, so a whisper can be prepared while the dialog
    // stays open.
    if (info->TakeWhisperRequest(whisper)) {
        if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Find("ChatEdit"))) {
            edit->GetTextEngine()->SetText(whisper.c_str());
        }
    }
    // info points into the dialog that held owns, so each request has to be read before held is
    // reset.
    if (info->IsClosed()) {
        if (!m_stage && info->IsAlchemyRequested()) {
            info->ClearAlchemyRequest();
            // Goes into a slot of its own, so the closing dialog is still alive for the mail and
            // house requests below.
            OpenDialog(MatchDialog::Refine, std::make_unique<CRefineDlg>());
        }
        std::string recipient;
        // Mail is looked at first: if both a letter and the house were asked for, only the notice
        // appears and the house does not open.
        if (info->TakeMailRequest(recipient)) {
            held.reset();
            // Mail is not written from a match room.
            hall::Box(1, "游戏等待房间禁止发送短信");
        } else if (info->IsHouseInfoRequested()) {
            // The name is copied out first because the reset below destroys the dialog it comes
            // from.
            std::string name;
            info->GetHouseRequestName(name);
            held.reset();
            OpenDialog(MatchDialog::HouseInfo, std::make_unique<CCohabitHouseInfoDlg>(name));
        } else {
            held.reset();
        }
    }
    RefreshSeatMarks();
}

void CStateMatchRoom::ForwardToDialogs(CMsg& msg) {
    // Each open dialog in the table is handed the same message object in turn, and none of them
    // can stop it from reaching the next.
    for (const MatchDialog slot : FORWARD_ORDER) {
        if (CDialogBase* const dialog = GetDialog(slot)) {
            // Called before each dialog, so that what one dialog has read from the shared message
            // does not carry over to the next.
            msg.Clear();
            dialog->OnMsg(&msg);
        }
    }
}
