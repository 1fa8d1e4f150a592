/*
 * Runs the lobby screen: it binds the named controls, keeps a page of room rows in step with the
 * room list, and carries the player into a room or on to another screen. Server messages enter
 * through OnMessage, which updates m_rooms and redraws, and then offers the same message to the
 * open dialogs. Clicks open dialogs, whose results RunDialogs collects once they close. Joining
 * goes through SendJoin and waits for OnJoinReply, with m_joinPending holding back further
 * attempts. Leaving is in two steps: Leave marks m_leave and starts the fade, and MainStep asks
 * for the next state when the transition and the fade are over.
 */
#include "state/lobby/StateLobby.h"

#include <algorithm>
#include <string_view>
#include <iterator>
#include <utility>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "2DControl/WebRadio.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/activity/ActDlg.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/lobby/AddFriendDlg.h"
#include "dialog/lobby/FriendNoticeDlg.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/lobby/QuickEnterDlg.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/lobby/RoomInFormationDlg.h"
#include "dialog/lobby/RoomPasswordDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/ChatViews.h"
#include "gamedata/GameConfig.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "gamedata/social/MailCache.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr int32_t LOBBY_STATE_SHOP      = 14;
constexpr int32_t LOBBY_STATE_OWN_HOUSE = 15;
constexpr int32_t LOBBY_BOX_WAIT = 0;
constexpr int32_t LOBBY_BOX_OK   = 1;
// Indexed by a room's difficulty in DrawRow, so the order matters: 0 gives Lobby126, 1 gives
// Lobby125 and 2 gives Lobby124. A difficulty past the end shows no level picture.
constexpr const char* LOBBY_LEVEL_ANIMS[] = {"Lobby\\Lobby126.an", "Lobby\\Lobby125.an",
                                             "Lobby\\Lobby124.an"};
constexpr const char* DIALOG_PICTURES[] = {"lobbydlg\\RoomCreateDlg\\", "StateCommunityHall\\",
                                            "OptionDlg\\"};
constexpr const char* LOBBY_BLANK_LEVEL = "Lobby\\Lobby123.an";

// Without a network handler the message is dropped silently, so callers need no check of their
// own.
void LobbySend(const CMsg& msg) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, 1);
    }
}

// The text is written in UTF-8 here and turned into GBK for the interface. A waiting box passes 1
// as the second argument where other kinds pass 0.
void LobbyBox(int32_t kind, const char* utf8) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(kind, kind == LOBBY_BOX_WAIT ? 1 : 0, 0, 0);
        CDialogBase::UI()->SetMessageString(Gbk(utf8));
    }
}

// Gives 0 when there is no clock, so a caller cannot tell a missing clock from a time of zero.
uint32_t LobbyNow() {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

void LobbySound(int32_t id) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(id, 1, 0);
    }
}

void ShowControl(Ctl2D::CCtlEventSink* control, bool shown) {
    if (control != nullptr) {
        control->Show(shown);
    }
}

// The names start at the picture root, whatever folder the last layout left.
void SetPicture(Ctl2D::CCtlEventSink* control, const char* picture) {
    // A null control or one that is not a CCtlStatic fails the cast and is left alone.
    if (auto* const shown = dynamic_cast<Ctl2D::CCtlStatic*>(control)) {
        // The scope object has to stay a named local: it holds the root folder until SetBackground
        // has returned, and its destructor ends the scope.
        const CPicFolderScope root("");
        shown->SetBackground(picture, nullptr);
    }
}

template <class T>
T* RowControl(const std::string& name, bool required) {
    // A control of another type than T counts as missing, as does a missing interface. With
    // `required` set that throws and names the control; without it the caller gets null.
    auto* const control =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControlAs<T>(name) : nullptr;
    if (control == nullptr && required) {
        MRV_THROW("Can't find control: Name=%s", name.c_str());
    }
    return control;
}

// A row control's name: its pattern with the row, then the seat, in place of each "%d".
std::string RowName(std::string_view pattern, int32_t row, int32_t seat = 0) {
    std::string name(pattern);
    // The search starts again from the front for the second value, and works because the first
    // "%d" is gone by then. "roomplayer%d_%d" with row 3 and seat 5 becomes "roomplayer3_5"; a
    // pattern with one "%d", such as "roomchk%d", takes the row and ignores the seat.
    for (const int32_t value : {row, seat}) {
        const size_t at = name.find("%d");
        if (at != std::string::npos) {
            name.replace(at, 2, std::to_string(value));
        }
    }
    return name;
}

}  // namespace

CStateLobby::CStateLobby() {
    // The notice flag is copied here because Initialize clears the one in the configuration before
    // SendEntryRequests runs. The copy still tells that method whether this is the first entry.
    if (g_pGameConfig != nullptr) {
        m_firstEntryNotice = g_pGameConfig->m_firstEntryNotice;
    }
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr) {
        m_lastMailRequest = g_pInstanceMgr->GetLocalTime()->GetTime();
    }
}

// Exit closes the dialogs too; a second pass over empty pointers does nothing.
CStateLobby::~CStateLobby() {
    CloseDialogs();
}

// Works as a pair with Exit, which leaves PICTURES loaded when the next state is STATE_LOBBY_SEL.
// Coming from that state the load is therefore skipped. The dialog folders are asked for on every
// entry, whatever state came before.
void CStateLobby::LoadPics() {
    const int32_t previous = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    if (previous != STATE_LOBBY_SEL) {
        g_pUIPicMgr->LoadPics(PICTURES);
    }
    // The create, password and quick-enter dialogs draw from these.
    for (const char* folder : DIALOG_PICTURES) {
        g_pUIPicMgr->LoadPics(folder);
    }
}

void CStateLobby::Load2DInterface() {
    if (UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    UI()->LoadScreenById(STATE_LOBBY);
    // The screen is disabled before the controls are bound, and Initialize disables it again while
    // the server is being asked for its lists. BindControls uses UI() unchecked and relies on the
    // test above.
    UI()->EnableScreen(false);
    BindControls();
}

// Every control of a row is required, so a layout that lacks one throws here. DrawRow counts on
// this: it tests `check` alone and then uses the labels without a null test.
void CStateLobby::BindRow(int32_t row) {
    RoomRow& r = m_rows[row];
    r.check    = RowControl<Ctl2D::CCtl3StateButton>(RowName("roomchk%d", row), true);
    r.check->m_onCommand.Add(NewDelegate(this, &CStateLobby::OnRowClick));
    r.check->m_onDoubleClick.Add(NewDelegate(this, &CStateLobby::OnRowDoubleClick));
    // The right-click handler captures the row number by value, since it outlives this call. The
    // click and double-click handlers work the row out from the sender through RowOf.
    r.check->m_onRightDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
        [this, row](Ctl2D::CCtlEventSink*, int32_t) { ShowRoomInformation(row); }));
    r.picked        = RowControl<Ctl2D::CCtlEventSink>(RowName("room_chk%d", row), true);
    r.pickedLeft    = RowControl<Ctl2D::CCtlEventSink>(RowName("room_chk%d_l", row), true);
    r.plainLeft     = RowControl<Ctl2D::CCtlEventSink>(RowName("room%d_l", row), true);
    r.empty         = RowControl<Ctl2D::CCtlEventSink>(RowName("emptyroom%d", row), true);
    r.content       = RowControl<Ctl2D::CCtlEventSink>(RowName("notemptywin%d", row), true);
    r.name          = RowControl<Ctl2D::CCtlLabel>(RowName("roomname%d", row), true);
    r.mode          = RowControl<Ctl2D::CCtlLabel>(RowName("roommusic%d", row), true);
    r.level         = RowControl<Ctl2D::CCtlEventSink>(RowName("roommusiclevel%d", row), true);
    r.number        = RowControl<Ctl2D::CCtlLabel>(RowName("roomnum%d", row), true);
    r.playingNumber = RowControl<Ctl2D::CCtlLabel>(RowName("roomnum0_%d", row), true);
    r.waiting  = RowControl<Ctl2D::CCtlEventSink>(RowName("roomstate%d_waitting", row), true);
    r.playing  = RowControl<Ctl2D::CCtlEventSink>(RowName("roomstate%d_playing", row), true);
    r.users    = RowControl<Ctl2D::CCtlLabel>(RowName("roomuser%d", row), true);
    r.maxUsers = RowControl<Ctl2D::CCtlLabel>(RowName("roommaxuser%d", row), true);
    r.password = RowControl<Ctl2D::CCtlEventSink>(RowName("password%d", row), true);
    r.keyboard = RowControl<Ctl2D::CCtlEventSink>(RowName("jianpan%d", row), true);
    r.mat      = RowControl<Ctl2D::CCtlEventSink>(RowName("tiaowutan%d", row), true);
    // The order must match badgeOf in DrawRow, which pairs the two lists by index: Ring with
    // ROOM_BADGE_RING, Diamond with ROOM_BADGE_DIAMOND, MasterDouble with ROOM_BADGE_DOUBLE and
    // Cairen with ROOM_BADGE_TALENT.
    const char* const badges[] = {"Ring%d", "Diamond%d", "MasterDouble%d", "Cairen%d"};
    for (size_t i = 0; i < r.badges.size(); ++i) {
        r.badges[i] = RowControl<Ctl2D::CCtlEventSink>(RowName(badges[i], row), true);
    }
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        r.seats[seat] = RowControl<Ctl2D::CCtlEventSink>(RowName("roomplayer%d_%d", row, seat), true);
    }
}

void CStateLobby::BindControls() {
    IUIHost& ui = *UI();
    if (auto* const server = ui.FindControlAs<Ctl2D::CCtlLabel>("server")) {
        server->SetText(g_pRoomData != nullptr ? g_pRoomData->m_serverName : "");
    }
    if (auto* const channel = ui.FindControlAs<Ctl2D::CCtlLabel>("channel")) {
        channel->SetText(g_pRoomData != nullptr ? g_pRoomData->m_channelName : "");
    }
    // Hooks a member function to a control's command and hands the control back, or null when the
    // layout has none. The callers that keep the result use it in OnExitClick to tell which button
    // was pressed.
    const auto bind = [&ui, this](const char* name, auto handler) {
        Ctl2D::CCtlEventSink* const control = ui.FindControl(name);
        if (control != nullptr) {
            control->m_onCommand.Add(NewDelegate(this, handler));
        }
        return control;
    };
    bind("createroom", &CStateLobby::OnCreateClick);
    bind("qiuckintoroom", &CStateLobby::OnQuickJoinClick);
    if (Ctl2D::CCtlEventSink* const add = ui.FindControl("AddFriend")) {
        add->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { AddFriend(); }));
    }
    bind("returnlubbysel", &CStateLobby::OnReturnClick);
    // Adapts methods without parameters to the three-argument command delegate. The method pointer
    // is captured by value because the delegate is called long after this function has returned.
    const auto bindAction = [&ui, this](const char* name, void (CStateLobby::*action)()) {
        if (Ctl2D::CCtlEventSink* const control = ui.FindControl(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, action](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*action)(); }));
        }
    };
    bindAction("ListShow", &CStateLobby::ShowPlayersPanel);
    bindAction("AvtShow", &CStateLobby::ShowRoomList);
    bindAction("ItemsButton", &CStateLobby::OpenItems);
    bindAction("DetailButton", &CStateLobby::OpenOwnInformation);
    bindAction("actandprize", &CStateLobby::OpenActivities);
    // The up and down arrows walk the lines sent before.
    if (Ctl2D::CCtlEventSink* const shortcut = ui.FindControl("shortcut")) {
        shortcut->m_onKeyDown.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
            [](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) {
                if (g_pChatSysMgr != nullptr) {
                    g_pChatSysMgr->OnHistoryKey(static_cast<int>(key));
                }
            }));
    }
    bind("setting", &CStateLobby::OnSettingClick);
    bind("Pet", &CStateLobby::OnPetClick);
    m_shop  = bind("entershop", &CStateLobby::OnExitClick);
    m_house = bind("entermyhouse", &CStateLobby::OnExitClick);
    m_help  = bind("help", &CStateLobby::OnExitClick);
    m_site  = bind("web1", &CStateLobby::OnExitClick);
    // No state answers these two ids: the buttons stay out of sight.
    for (const char* hidden : {"community", "3dentermyhouse", "Xmas0", "xmas1", "web1"}) {
        ShowControl(ui.FindControl(hidden), false);
    }
    // The players' panel, the other user and chat lists, the mail flash and the radio's close
    // start hidden.
    for (const char* hidden :
         {"win3", "FriendChatList", "FamilyChatList", "FriendList", "FamilyList",
          "BlackList", "NotesButtonFlash", "Bubble", "charY"}) {
        if (Ctl2D::CCtlEventSink* const control = ui.FindControl(hidden)) {
            control->Show(false);
            control->Enable(false);
        }
    }
    // The web radio: one of its two buttons, by whether it plays.
    const auto showRadio = [&ui] {
        const bool playing = g_pWebRadio != nullptr && g_pWebRadio->IsRunning();
        ShowControl(ui.FindControl("BroadStation"), !playing);
        ShowControl(ui.FindControl("BroadStationClose"), playing);
    };
    for (const bool start : {true, false}) {
        if (Ctl2D::CCtlEventSink* const radio =
                ui.FindControl(start ? "BroadStation" : "BroadStationClose")) {
            radio->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [showRadio, start](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                    if (g_pWebRadio != nullptr) {
                        // Both branches of a conditional must agree in type, so the result of
                        // Start is cast to void to match Stop.
                        start ? static_cast<void>(g_pWebRadio->Start()) : g_pWebRadio->Stop();
                    }
                    showRadio();
                }));
        }
    }
    showRadio();
    SetUIControlTip("BroadStation", Gbk("打开电台"));
    if (auto* const all = ui.FindControlAs<Ctl2D::CCtl3StateButton>("AllUserButton")) {
        all->SetChecked(true);
    }
    m_showWaiting = ui.FindControlAs<Ctl2D::CCtl3StateButton>("showwaitroom");
    m_showAll     = ui.FindControlAs<Ctl2D::CCtl3StateButton>("showallroom");
    // The waiting-rooms view starts as the chosen one: its button is ticked and hidden, and the
    // button for the other view stays in reach. ShowWaitingRooms leaves the pair in the same
    // state.
    if (m_showWaiting != nullptr) {
        m_showWaiting->SetChecked(true);
        m_showWaiting->Show(false);
        m_showWaiting->m_onCommand.Add(NewDelegate(this, &CStateLobby::OnViewClick));
    }
    if (m_showAll != nullptr) {
        m_showAll->m_onCommand.Add(NewDelegate(this, &CStateLobby::OnViewClick));
    }
    m_scroll = ui.FindControlAs<Ctl2D::CCtlScrollBar>("roomscroll");
    if (m_scroll != nullptr) {
        // Scrolling stays off until the full room list arrives; OnMessage sets the range and
        // enables the bar then.
        m_scroll->Enable(false);
        m_scroll->m_onPosition.Add(NewDelegate(this, &CStateLobby::OnScroll));
    }
    for (int32_t row = 0; row < ROWS; ++row) {
        BindRow(row);
        // Each row is drawn as empty straight after binding, so no room details from the layout
        // show before the list comes in.
        DrawRow(row, nullptr);
    }
    BindNotices();
    BindUserLists();
    BindFrame();
}

void CStateLobby::Initialize() {
    // The lobby's chat row goes to the chat manager; the lines of every kind land in the
    // all-players list.
    CRoomChatLink::Layout chat;
    chat.screen   = ChatScreen::Plain;
    chat.lineList = "AllChatList";
    m_chat.Bind(chat, {});
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_stateBytes[2] = 255;  // the tutorial is not offered again from here
        // Clearing the shared flag makes the notice a matter of one entry. The member
        // m_firstEntryNotice keeps the old value, which SendEntryRequests still needs further
        // down.
        if (g_pGameConfig->m_firstEntryNotice != 0) {
            // The first entry after the login shows the options once.
            g_pGameConfig->m_firstEntryNotice = 0;
            m_optionDlg = std::make_unique<COptionDlg>();
        }
    }
    // The room, the players and the scene are cleared before the entry requests go out, so the
    // clearing cannot wipe anything that the answers bring.
    if (g_pRoomData != nullptr) {
        g_pRoomData->ResetRoom();
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->Clear();
    }
    if (g_pSceneMgr != nullptr) {
        g_pSceneMgr->ClearScene();
    }
    if (g_pItemInfoMgr != nullptr) {
        g_pItemInfoMgr->CheckItemCacheOnce();  // the item names the lobby shows
    }
    SendEntryRequests();
    LobbyBox(LOBBY_BOX_WAIT, "与服务器连接中……");
    if (UI() != nullptr) {
        UI()->FadeIn(FADE_MS);
        UI()->EnableScreen(false);
    }
    LobbySound(SOUND_ENTER);
    const int32_t previous = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    // Coming from one of these three states, the sound manager is told to change track and that
    // the music is not stopped. State 14 is the one OnExitClick enters for m_shop.
    if (g_pSoundMgr != nullptr && (previous == 6 || previous == 10 || previous == 14)) {
        g_pSoundMgr->SetChangeTrack(true);
        g_pSoundMgr->SetMusicStopped(false);
    }
}

void CStateLobby::SendEntryRequests() const {
    LobbySend(CMsg(MSG_PLAYER_INFO_REQUEST));
    // The reward check is left out on the first entry after the login, the same entry on which
    // Initialize opens the options.
    if (m_firstEntryNotice == 0) {
        LobbySend(CMsg(MSG_REWARD_CHECK));
    }
    LobbySend(CMsg(MSG_CHANNEL_USERS_REQUEST));
    LobbySend(CMsg(MSG_ROOM_LIST_REQUEST));
    LobbySend(CMsg(MSG_FRIEND_LIST_REQUEST));
    // The stored configuration's tag and number; a newer one comes back in 2072.
    if (g_pSongListMgr != nullptr) {
        g_pSongListMgr->SendConfigRequest(1);
    } else {
        // Without the song list manager the request still goes out in the same shape, with an
        // empty tag followed by the four bytes of the number 0.
        CMsg config(MSG_SERVER_CONFIG_REQUEST);
        config << std::string();
        const int32_t none = 0;
        config.WriteData(&none, 4);
        LobbySend(config);
    }
    // The cached list's version; the server sends the whole list (2089) when it differs.
    LobbySend(MakeActPrizeRequest());
    LobbySend(CMsg(MSG_ACTIVITY_FLAG_REQUEST));
    LobbySend(CMsg(MSG_ACT_PROGRESS_REQUEST));
    LobbySend(CMsg(MSG_BLACKLIST_REQUEST));
    CMsg mail(MSG_MAIL_LIST_REQUEST);
    MsgWriteByte(mail, 0);
    LobbySend(mail);
}

// The dialogs go first because they draw from pictures that may be unloaded below. The next state
// is read from the state machine: PICTURES stays loaded if that is STATE_LOBBY_SEL, which matches
// the skipped load in LoadPics.
void CStateLobby::Exit() {
    CloseDialogs();
    if (g_pMailCache != nullptr) {
        g_pMailCache->Clear();
    }
    m_chat.Unbind();
    const int32_t next = IState::States() != nullptr ? IState::States()->GetRequestedId() : 0;
    if (g_pUIPicMgr != nullptr && next != STATE_LOBBY_SEL) {
        g_pUIPicMgr->UnloadPics(PICTURES);
        // The server selection loads its own again on every visit.
        g_pUIPicMgr->UnloadPics(SERVER_SELECTION_PICTURES);
    }
}

// One step of the lobby. Chat, pet and adventure come first, then the dialogs, and the leaving
// check is last, so a Leave started by a dialog in this step is already seen by it.
void CStateLobby::MainStep() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGMIfIdle(0);
    }
    m_chat.Update();
    StepPetMood();
    PollPetStatus();
    // A result that arrives at a bad moment stays pending and is tried again on the next step,
    // until IsAdventureHeldBack lets it through.
    if (m_adventurePending != 0 && !IsAdventureHeldBack()) {
        ShowAdventureResult();
    }
    RunDialogs();
    PollMailList();
    // The opening runs from the first step and not from Initialize; the flag keeps it from
    // starting again on later steps.
    if (m_openStarted == 0) {
        m_openStarted = 1;
        StartOpening();
    }
    if (m_leave != 0 && m_leaveTransitionDone == 0 &&
        ClockElapsed(m_closingStart, LobbyNow()) > TRANSITION_LIMIT_MS) {
        m_leaveTransitionDone = 1;  // a transition that never ends does not hold the player
    }
    // The state changes when the closing transition is done and the fade has finished or no fade
    // is running. The second case matters when a fade is absent, as waiting for IsFadeDone alone
    // could then hold the player here.
    if (m_leave != 0 && m_leaveTransitionDone != 0 && UI() != nullptr &&
        (UI()->IsFadeDone() || !UI()->IsFading())) {
        // The dialogs are destroyed before the next state is requested, and whatever they still
        // held is dropped unread.
        CloseDialogs();
        if (IState::States() != nullptr) {
            IState::States()->RequestBackground(m_nextState);
            IState::States()->RequestState(m_nextState);
        }
    }
}

// Each dialog is run and then tested for being closed. Its results are copied out before the
// pointer is reset, as they die with the dialog, and follow-up actions come after the reset so
// that a new dialog or box does not meet the old one.
void CStateLobby::RunDialogs() {
    if (m_quickDlg != nullptr) {
        m_quickDlg->Run();
        if (m_quickDlg->IsClosed()) {
            const bool ok = m_quickDlg->IsOk();
            // Any kind other than 0 and 1 is folded into 2, so 1 stays 1 and 5 becomes 2. The
            // filter is stored even when the dialog was cancelled; `ok` alone decides whether a
            // search starts.
            m_quickFilter.kind      = m_quickDlg->GetKind() == 0 ? 0 : m_quickDlg->GetKind() == 1 ? 1 : 2;
            m_quickFilter.teamMode  = m_quickDlg->GetTeam();
            m_quickFilter.playStyle = m_quickDlg->GetNote();
            m_quickDlg.reset();
            if (ok) {
                // A new search forgets the rooms that refused the last one, so they may be tried
                // again.
                m_quickRefused.clear();
                RunQuickJoin();
            }
        }
    }
    if (m_createDlg != nullptr) {
        m_createDlg->Run();
        if (m_createDlg->IsClosed()) {
            m_createDlg.reset();
        }
    }
    if (m_optionDlg != nullptr) {
        m_optionDlg->Run();
        if (m_optionDlg->IsClosed()) {
            m_optionDlg.reset();
        }
    }
    if (m_infoDlg != nullptr) {
        m_infoDlg->Run();
        std::string text;
        // Whisper requests are taken on every step, while the dialog is still open. Mail,
        // information and enter requests are looked at when it closes.
        if (m_infoDlg->TakeWhisperRequest(text)) {
            Whisper(text);
        }
        if (m_infoDlg->IsClosed()) {
            const bool    enter = m_infoDlg->IsEnterRequested();
            const uint8_t room  = m_infoDlg->GetRoomNumber();
            // One follow-up at most is carried out, in the order mail, player information,
            // entering the room. With a mail request present, TakeInfoRequest is not called at
            // all.
            const bool    mail  = m_infoDlg->TakeMailRequest(text) && !text.empty();
            std::string   shown;
            const bool    info = !mail && m_infoDlg->TakeInfoRequest(shown) && !shown.empty();
            m_infoDlg.reset();
            if (mail) {
                OpenMail(text);
            } else if (info) {
                const CPlayerInfo* const player =
                    g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(shown) : nullptr;
                // The gender comes from the player's record; a player who has none is opened with
                // gender 1.
                OpenPlayerInformation(shown, player != nullptr ? player->gender : 1);
            } else if (enter && m_joinPending == 0 && m_leave == 0) {
                // JoinRoom does not test these two flags itself, so they are tested here: no
                // second request while one is unanswered, and none once the player is leaving.
                JoinRoom(room);
            }
        }
    }
    if (m_petDlg != nullptr) {
        m_petDlg->Run();
        if (m_petDlg->IsClosed()) {
            m_petDlg.reset();
        }
    }
    RunPlayerDialog();
    if (m_actDlg != nullptr) {
        m_actDlg->Run();
        if (m_actDlg->IsClosed()) {
            m_actDlg.reset();
        }
    }
    if (m_itemDlg != nullptr) {
        m_itemDlg->Run();
        if (m_itemDlg->IsClosed()) {
            m_itemDlg.reset();
        }
    }
    if (m_adventureDlg != nullptr) {
        m_adventureDlg->Run();
        if (m_adventureDlg->IsClosed()) {
            m_adventureDlg.reset();
        }
    }
    if (m_addFriendDlg != nullptr) {
        m_addFriendDlg->Run();
        if (m_addFriendDlg->IsClosed()) {
            m_addFriendDlg.reset();
        }
    }
    if (m_friendNoticeDlg != nullptr) {
        m_friendNoticeDlg->Run();
        if (m_friendNoticeDlg->IsClosed()) {
            m_friendNoticeDlg.reset();
            // The notice button goes away only when no names are left in the queue; otherwise it
            // stays so the rest can be opened.
            if (FriendNamesWaiting() == 0) {
                ShowControl(UI() != nullptr ? UI()->FindControl("FriendNotice") : nullptr, false);
            }
        }
    }
    if (m_mailDlg != nullptr) {
        m_mailDlg->Run();
        if (m_mailDlg->IsClosed()) {
            m_mailDlg.reset();
            OnMailClosed();
        }
    }
    if (m_passwordDlg != nullptr) {
        m_passwordDlg->Run();
        if (m_passwordDlg->IsClosed()) {
            const std::string password = m_passwordDlg->GetPassword();
            m_passwordDlg.reset();
            // An empty password means no request is sent, whether the dialog was cancelled or
            // nothing was typed. The room number is the one JoinRoom stored in m_selected when it
            // opened the dialog.
            if (!password.empty()) {
                SendJoin(m_selected, password);
            }
        }
    }
}

// Handled like the information dialog: whispers are taken while it is open, and a mail request
// once it has closed. The mail opens after the reset, from the copied text.
void CStateLobby::RunPlayerDialog() {
    if (m_playerDlg == nullptr) {
        return;
    }
    m_playerDlg->Run();
    std::string text;
    if (m_playerDlg->TakeWhisperRequest(text)) {
        Whisper(text);
    }
    if (!m_playerDlg->IsClosed()) {
        return;
    }
    const bool mail = m_playerDlg->TakeMailRequest(text) && !text.empty();
    m_playerDlg.reset();
    if (mail) {
        OpenMail(text);
    }
}

// Puts the text into the chat line in place of whatever was typed there and moves the focus to it.
// Nothing is sent; the player finishes the line.
void CStateLobby::Whisper(const std::string& text) {
    auto* const edit =
        UI() != nullptr ? UI()->FindControlAs<Ctl2D::CCtlEdit>("ChatEdit") : nullptr;
    if (edit == nullptr || edit->GetTextEngine() == nullptr) {
        return;
    }
    edit->GetTextEngine()->SetText("");
    edit->GetTextEngine()->SetText(text.c_str());  // the name is text in the line, never a format
    SetEditFocus(*edit);
}

void CStateLobby::OpenPlayerInformation(const std::string& nickname, int32_t gender) {
    // Assigning the new dialog without this reset would construct it first and destroy the old one
    // afterwards, so both would exist for a moment.
    m_playerDlg.reset();  // the old one leaves the dialog layer before the new one loads
    m_playerDlg = std::make_unique<CPlayerInformationDlg>(nickname, gender);
}

// The players' panel and the room list share one place on the screen: one shows at a time.
void CStateLobby::ShowPanel(bool players) {
    if (UI() == nullptr) {
        return;
    }
    // Showing and enabling go together, so the hidden panel takes no input. With `players` true,
    // "win1" is turned off and "win3" on; with false it is the other way round.
    for (const auto& [name, shown] : {std::pair{"win1", !players}, std::pair{"win3", players}}) {
        if (Ctl2D::CCtlEventSink* const panel = UI()->FindControl(name)) {
            panel->Show(shown);
            panel->Enable(shown);
        }
    }
    LobbySound(players ? SOUND_OPEN : SOUND_CLOSE);
}

void CStateLobby::ShowPlayersPanel() {
    ShowPanel(true);
}

void CStateLobby::ShowRoomList() {
    ShowPanel(false);
}

void CStateLobby::OpenItems() {
    m_itemDlg.reset();
    m_itemDlg = std::make_unique<CItemDlg>();
}

void CStateLobby::OpenOwnInformation() {
    // Without a record of the local player there is no name to look up, and the click does
    // nothing.
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        OpenPlayerInformation(std::string(TextOf(local->nickname)), local->gender);
    }
}

void CStateLobby::OpenActivities() {
    if (m_activityActive == 0) {
        LobbyBox(LOBBY_BOX_OK, "此时段无活动或者活动未处于激活状态!");
        return;
    }
    // The progress is asked for again on each opening. The answer reaches the new dialog through
    // OnMessage, which hands messages on to m_actDlg.
    LobbySend(CMsg(MSG_ACT_PROGRESS_REQUEST));
    m_actDlg.reset();
    m_actDlg = std::make_unique<CActDlg>();
}

// Destroys the dialogs without reading their results, so no join, whisper or mail follows from one
// that was still open. It may be called repeatedly: MainStep, Exit and the destructor all use it.
void CStateLobby::CloseDialogs() {
    m_itemDlg.reset();
    m_playerDlg.reset();
    m_actDlg.reset();
    m_createDlg.reset();
    m_passwordDlg.reset();
    m_quickDlg.reset();
    m_optionDlg.reset();
    m_friendNoticeDlg.reset();
    m_addFriendDlg.reset();
    m_infoDlg.reset();
    m_mailDlg.reset();
    m_petDlg.reset();
    m_adventureDlg.reset();
}

void CStateLobby::OnSettingClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_optionDlg = std::make_unique<COptionDlg>();
}

void CStateLobby::OnPetClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_petDlg.reset();  // the old one leaves the dialog layer before the new one loads
    m_petDlg = std::make_unique<CPetInfoDlg>();
}

// One press closes one dialog, the first that is open in this order. The dialog is told to close
// and RunDialogs destroys it on a later step, where its results are still read. With none of these
// open, the press leaves the lobby.
void CStateLobby::OnEscape() {
    if (m_createDlg != nullptr) {
        m_createDlg->Close();
    } else if (m_passwordDlg != nullptr) {
        m_passwordDlg->Close();
    } else if (m_playerDlg != nullptr) {
        m_playerDlg->Close();
    } else if (m_petDlg != nullptr) {
        m_petDlg->Close();
    } else if (m_adventureDlg != nullptr) {
        m_adventureDlg->Close();
    } else if (m_optionDlg != nullptr) {
        m_optionDlg->Cancel();
    } else if (m_quickDlg != nullptr) {
        m_quickDlg->Close();
    } else if (m_friendNoticeDlg != nullptr) {
        m_friendNoticeDlg->Close();
    } else if (m_addFriendDlg != nullptr) {
        m_addFriendDlg->Close();
    } else if (m_infoDlg != nullptr) {
        m_infoDlg->Close();
    } else if (m_mailDlg != nullptr) {
        m_mailDlg->Cancel();
    } else if (m_itemDlg != nullptr) {
        m_itemDlg->Close();
    } else {
        ReturnToHall();
    }
}

// --- messages ------------------------------------------------------------------------------------

void CStateLobby::OnMessage(CMsg& msg) {
    // Clear puts the read position back to the start, which is why it is repeated wherever another
    // reader takes the same message. The room list's handlers return whether anything changed, and
    // the page is then redrawn once, after the switch.
    msg.Clear();
    bool redraw = false;
    switch (msg.GetID()) {
        case MSG_ROOM_LIST:
            redraw = m_rooms.OnRoomList(msg);
            if (redraw) {
                // The range is set before the redraw below, so the bar already fits the new list
                // when the page is drawn.
                SetScrollRange();
                if (m_scroll != nullptr) {
                    m_scroll->Enable(true);
                }
            }
            break;
        case MSG_ROOM_ADDED:
            redraw = m_rooms.OnRoomAdded(msg);
            break;
        case MSG_ROOM_REPLACED:
            redraw = m_rooms.OnRoomChanged(msg);
            break;
        case MSG_ROOM_GONE: {
            // The number is read here for the dialog check, and the message is rewound so
            // OnRoomRemoved can read it from the start. The dialog is closed only if the list
            // really changed.
            uint8_t gone = 255;
            MsgReadByte(msg, gone);
            msg.Clear();
            redraw = m_rooms.OnRoomRemoved(msg);
            // The information on a room that is no more closes with it.
            if (redraw && m_infoDlg != nullptr && m_infoDlg->GetRoomNumber() == gone) {
                m_infoDlg->Close();
            }
            break;
        }
        case MSG_ROOM_COUNTS:
            redraw = m_rooms.OnRoomCounts(msg);
            break;
        case MSG_ROOM_SONG_SHOWN:
            redraw = m_rooms.OnRoomSong(msg);
            break;
        case MSG_ROOM_SETTINGS_SHOWN:
            redraw = m_rooms.OnRoomSettings(msg);
            break;
        case MSG_ROOM_MODE_SHOWN:
            redraw = m_rooms.OnRoomMode(msg);
            break;
        case MSG_ROOM_BADGE_SHOWN:
            redraw = m_rooms.OnRoomBadge(msg);
            break;
        case MSG_ROOM_ENTER_REPLY:
            OnJoinReply(msg);
            break;
        case MSG_ROOM_CREATE_REPLY:
            OnCreateReply(msg);
            break;
        case MSG_COUPLE_APPLY_ASK:
            OnCoupleRequest(msg);
            break;
        case MSG_COUPLE_APPLY_RESULT:
            OnCoupleRequestAck(msg);
            break;
        case MSG_RING_CHANGE_ASK:
            OnRingChangeRequest(msg);
            break;
        case MSG_RING_CHANGE_RESULT:
            OnRingChangeAck(msg);
            break;
        case MSG_FRIEND_ADDED_BY:
            OnFriendAddedBy();
            break;
        default:
            // The player messages have the first claim; what they do not take goes on to the
            // notices.
            if (!OnPlayerMessage(msg)) {
                OnNoticeMessage(msg);
            }
            break;
    }
    if (redraw) {
        RefreshPage();
    }
    CMsg* const handed = &msg;
    // The dialogs get the message after the lobby has dealt with it, so they see the updated
    // lists. The pointers are read here and not earlier, so a dialog opened by a handler above
    // gets this message as well. The casts give the list one common type.
    for (CDialogBase* const dialog :
         {static_cast<CDialogBase*>(m_createDlg.get()), static_cast<CDialogBase*>(m_quickDlg.get()),
          static_cast<CDialogBase*>(m_optionDlg.get()), static_cast<CDialogBase*>(m_infoDlg.get()),
          static_cast<CDialogBase*>(m_mailDlg.get()), static_cast<CDialogBase*>(m_playerDlg.get()),
          static_cast<CDialogBase*>(m_itemDlg.get()), static_cast<CDialogBase*>(m_petDlg.get()),
          static_cast<CDialogBase*>(m_actDlg.get())}) {
        if (dialog != nullptr) {
            handed->Clear();
            dialog->OnMsg(handed);
        }
    }
}

void CStateLobby::EnterRoom() {
    Leave(STATE_ROOM, "进入舞台中……", SOUND_CLOSE);
}

void CStateLobby::OnJoinReply(CMsg& msg) {
    // The reason is in the message only when the result is not 0, so it is read only then. Reading
    // it after a success would make a complete message look short.
    int32_t result = 0;
    msg.ReadData(&result, 4);
    int32_t reason = 0;
    if (result != 0) {
        msg.ReadData(&reason, 4);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("join reply came short; ignored");
        return;
    }
    if (result == 0) {
        // m_joinPending stays set after a success, so no further join can start while the lobby
        // closes.
        m_quickJoin = 0;
        EnterRoom();
        return;
    }
    if (m_quickJoin != 0) {
        // The refused room would be picked again at once: the search goes on past it.
        m_quickRefused.insert(m_quickRoom);
        RunQuickJoin();
        return;
    }
    // A reason without a text shows no box, yet the pending flag is still cleared below, so the
    // player can try another room.
    if (const auto text = RoomJoinRefusalText(reason)) {
        LobbyBox(LOBBY_BOX_OK, *text);
    }
    m_joinPending = 0;
}

void CStateLobby::OnCreateReply(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("create reply came short; ignored");
        return;
    }
    // Results other than 0 and -1 do nothing here. The create dialog, if still open, gets the same
    // message from OnMessage afterwards.
    if (result == 0) {
        EnterRoom();
    } else if (result == -1) {
        LobbyBox(LOBBY_BOX_OK, "至少需要10级才可创建此房间，请继续加油吧");
    }
}

// --- the page ------------------------------------------------------------------------------------

void CStateLobby::SeatPictures(int32_t players, int32_t males,
                               std::array<const char*, SEATS>& out) {
    // RoomSeats decides what each seat holds from the two counts; this method only turns the kinds
    // into pictures. SEATS must not exceed ROOM_CARD_SEATS, or the loop would read past the end of
    // the array.
    const std::array<RoomSeat, ROOM_CARD_SEATS> seats = RoomSeats(players, males);
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        const RoomSeat kind = seats[static_cast<size_t>(seat)];
        out[seat] = kind == RoomSeat::Female ? SEAT_FEMALE : kind == RoomSeat::Male ? SEAT_MALE : SEAT_EMPTY;
    }
}

void CStateLobby::SetSeatPictures(int32_t row, int32_t players, int32_t males) {
    std::array<const char*, SEATS> pictures{};
    SeatPictures(players, males, pictures);
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        // The chosen picture is kept beside the control, so the row's state can be read without
        // asking the control.
        m_seatPics[row][seat] = pictures[seat];
        SetPicture(m_rows[row].seats[seat], pictures[seat]);
    }
}

void CStateLobby::SetScrollRange() {
    if (m_scroll == nullptr) {
        return;
    }
    m_scroll->SetPageSize(ROWS);
    // The last position is the index of the last room: 20 rooms give a range of 0 to 19. An empty
    // view would give -1, which the maximum raises to 0.
    m_scroll->SetRange(0, std::max(m_rooms.GetViewSize() - 1, 0));
}

void CStateLobby::RefreshPage() {
    // The first index is brought back into the view before drawing, since rooms may have gone or
    // the view may have changed since it was set. Rows beyond the last room get no entry and are
    // drawn empty.
    m_first = m_rooms.ClampFirst(m_first);
    for (int32_t row = 0; row < ROWS; ++row) {
        DrawRow(row, m_rooms.GetViewEntry(m_first + row));
    }
}

void CStateLobby::DrawRow(int32_t row, const CRoomListItem* room) {
    RoomRow& r = m_rows[row];
    if (r.check == nullptr) {
        return;
    }
    // The tick belongs to the row on the screen and not to the room. After scrolling, the same row
    // stays ticked with another room in it.
    const bool ticked = r.check->IsChecked();
    if (room == nullptr) {
        for (Ctl2D::CCtlEventSink* const shown : {r.empty, r.plainLeft}) {
            ShowControl(shown, true);
        }
        // An empty row has no number and no state: neither of each pair shows.
        ShowControl(r.number, false);
        ShowControl(r.playingNumber, false);
        for (Ctl2D::CCtlEventSink* const hidden :
             {r.content, r.keyboard, r.mat, r.picked, r.pickedLeft, r.waiting, r.playing}) {
            ShowControl(hidden, false);
        }
        for (Ctl2D::CCtlEventSink* const badge : r.badges) {
            ShowControl(badge, false);
        }
        SetPicture(r.level, LOBBY_BLANK_LEVEL);
        SetSeatPictures(row, 0, 0);
        // An empty row is disabled so it does not take clicks; the path for a filled row enables
        // it again.
        r.check->Enable(false);
        return;
    }
    // Hidden first and shown again at the end only for a known difficulty, so a picture from the
    // room drawn here before does not linger.
    ShowControl(r.level, false);
    ShowControl(r.password, room->password != 0);
    // Both number labels are hidden and one is shown again below, because the room may have
    // changed between waiting and playing since the last draw.
    ShowControl(r.number, false);
    ShowControl(r.playingNumber, false);
    r.users->SetText(std::to_string(room->players));
    r.maxUsers->SetText(std::to_string(room->maxPlayers));
    ShowControl(r.users, true);
    ShowControl(r.maxUsers, true);
    r.mode->SetText(CRoomData::GetModeName(room->rawKind, room->teamMode, room->playStyle,
                                           room->difficulty));
    r.mode->SetTextColour(room->rawKind != 0 ? COLOUR_MODE_SPECIAL : COLOUR_MODE_PLAIN);
    SetSeatPictures(row, room->players, room->males);
    // `empty` also serves as the background of an unticked row that has a room. `empty` and
    // `plainLeft` show without the tick, `picked` and `pickedLeft` with it, and TickRow swaps the
    // same two pairs.
    ShowControl(r.empty, !ticked);
    ShowControl(r.plainLeft, !ticked);
    ShowControl(r.picked, ticked);
    ShowControl(r.pickedLeft, ticked);

    // State 2 is playing; any other value is shown as waiting.
    const bool playing = room->state == 2;
    r.check->Enable(true);
    Ctl2D::CCtlLabel* const number = playing ? r.playingNumber : r.number;
    number->SetText(std::to_string(room->number));
    ShowControl(number, true);
    ShowControl(r.waiting, !playing);
    ShowControl(r.playing, playing);
    r.name->SetText(room->name);
    r.name->SetLayoutMode(room->badge);
    // The playing colour goes on after the layout mode, and only for a room without a badge.
    if (playing && room->badge == 0) {
        r.name->SetTextColour(COLOUR_PLAYING_NAME);
    }
    ShowControl(r.content, true);
    // One of the two signs always shows: the keyboard for the value 1, the mat for any other.
    ShowControl(r.keyboard, room->keyboard == 1);
    ShowControl(r.mat, room->keyboard != 1);
    const uint8_t badgeOf[] = {ROOM_BADGE_RING, ROOM_BADGE_DIAMOND, ROOM_BADGE_DOUBLE,
                               ROOM_BADGE_TALENT};
    for (size_t i = 0; i < r.badges.size(); ++i) {
        ShowControl(r.badges[i], room->badge == badgeOf[i]);
    }
    // The test keeps a value from the server inside the table: 2 picks the last picture, while 3
    // leaves the level hidden.
    if (room->difficulty < std::size(LOBBY_LEVEL_ANIMS)) {
        SetPicture(r.level, LOBBY_LEVEL_ANIMS[room->difficulty]);
        ShowControl(r.level, true);
    }
}

// Ticks one row and unticks the others; -1, which RowOf gives for an unknown sender, unticks them
// all. The tick is set outright, so clicking a ticked row again leaves it ticked.
void CStateLobby::TickRow(int32_t row) {
    for (int32_t i = 0; i < ROWS; ++i) {
        RoomRow& r     = m_rows[i];
        const bool hit = i == row;
        if (r.check == nullptr) {
            continue;
        }
        ShowControl(r.picked, hit);
        ShowControl(r.pickedLeft, hit);
        r.check->SetChecked(hit);
        ShowControl(r.plainLeft, !hit);
        ShowControl(r.empty, !hit);
    }
}

void CStateLobby::ScrollTo(int32_t first) {
    // The value is stored as it comes, since RefreshPage clamps it before use.
    m_first = first;
    RefreshPage();
}

void CStateLobby::ShowWaitingRooms() {
    // The view has to change first, because SetScrollRange takes its size from it. The button of
    // the current view is hidden and the other one shown, so the two act as a switch.
    m_rooms.ShowAll(false);
    if (m_showWaiting != nullptr) {
        m_showWaiting->SetChecked(true);
        m_showWaiting->Show(false);
    }
    if (m_showAll != nullptr) {
        m_showAll->SetChecked(false);
        m_showAll->Show(true);
    }
    SetScrollRange();
    if (m_scroll != nullptr) {
        m_scroll->SetPosition(0);
    }
    // Called directly so the page is redrawn from the top even when there is no scroll bar to
    // report the new position.
    ScrollTo(0);
}

void CStateLobby::ShowAllRooms() {
    m_rooms.ShowAll(true);
    if (m_showAll != nullptr) {
        m_showAll->SetChecked(true);
        m_showAll->Show(false);
    }
    if (m_showWaiting != nullptr) {
        m_showWaiting->SetChecked(false);
        m_showWaiting->Show(true);
    }
    SetScrollRange();
    if (m_scroll != nullptr) {
        m_scroll->SetPosition(0);
    }
    ScrollTo(0);
}

// --- joining and creating ------------------------------------------------------------------------

void CStateLobby::SendJoinRequest(uint8_t number, const std::string& password) const {
    // The order on the wire is the room number as one byte, the password, and a closing zero byte.
    // A room without a password gets an empty string in its place. m_joinPending is left alone
    // here; SendJoin sets it.
    CMsg join(MSG_ROOM_JOIN);
    MsgWriteByte(join, number);
    join << password;
    MsgWriteByte(join, 0);
    LobbySend(join);
}

void CStateLobby::SendJoin(uint8_t number, const std::string& password) {
    SendJoinRequest(number, password);
    // From here JoinRow, QuickJoin and the enter request of the information dialog are refused,
    // until OnJoinReply reports a refusal or a quick search runs out of rooms.
    m_joinPending = 1;
}

void CStateLobby::JoinRoom(uint8_t number) {
    const CRoomListItem* const room = m_rooms.FindRoom(number);
    // The room may have left the list since the row was drawn or the dialog opened; then nothing
    // is sent.
    if (room == nullptr) {
        return;
    }
    // Stored before the password dialog opens, as that dialog returns only the text and RunDialogs
    // needs the number to go with it.
    m_selected = number;
    if (room->password != 0) {
        m_passwordDlg.reset();  // a dialog still open goes before its successor is made
        m_passwordDlg = std::make_unique<CRoomPasswordDlg>();
    } else {
        SendJoin(number, "");
    }
}

void CStateLobby::JoinRow(int32_t row) {
    // A row of -1 from RowOf stops here, before it could be used as an offset into the list.
    if (m_joinPending != 0 || row < 0 || row >= ROWS || m_leave != 0) {
        return;
    }
    TickRow(row);
    // The row counts from the top of the page: with m_first at 20, row 3 is entry 23 of the
    // current view. A row without a room is ticked but joins nothing.
    if (const CRoomListItem* const room = m_rooms.GetViewEntry(m_first + row)) {
        JoinRoom(room->number);
    }
}

void CStateLobby::ShowRoomInformation(int32_t row) {
    if (row < 0 || row >= ROWS || m_leave != 0) {
        return;
    }
    if (const CRoomListItem* const room = m_rooms.GetViewEntry(m_first + row)) {
        m_infoDlg.reset();  // a dialog still open goes before its successor is made
        // The dialog is given the room's number and not the list entry, and OnMessage compares
        // that number when a room is removed.
        m_infoDlg = std::make_unique<CRoomInFormationDlg>(room->number);
    }
}

void CStateLobby::AddFriend() {
    if (m_leave != 0) {
        return;
    }
    m_addFriendDlg.reset();
    m_addFriendDlg = std::make_unique<CAddFriendDlg>();
}

void CStateLobby::CreateRoom() {
    // Creating waits until the room list is complete, and is refused once the player is leaving.
    if (!m_rooms.IsComplete() || m_leave != 0) {
        return;
    }
    m_createDlg.reset();
    m_createDlg = std::make_unique<CRoomCreateDlg>();
}

void CStateLobby::QuickJoin() {
    // This only opens the dialog. The search itself starts in RunDialogs when the dialog closes
    // with OK.
    if (m_joinPending != 0 || m_leave != 0) {
        return;
    }
    m_quickDlg.reset();
    m_quickDlg = std::make_unique<CQuickEnterDlg>();
}

void CStateLobby::RunQuickJoin() {
    const int32_t found = m_rooms.PickQuickJoin(m_quickFilter, m_quickRefused);
    // A negative result means no room is left. Both flags must be cleared here because a retry
    // from OnJoinReply arrives with them still set, and joining would otherwise stay blocked.
    if (found < 0) {
        m_quickJoin   = 0;
        m_joinPending = 0;
        m_quickRefused.clear();
        LobbyBox(LOBBY_BOX_OK, "没找到符合条件的舞台");
        return;
    }
    m_quickRoom = static_cast<uint8_t>(found);
    m_selected  = m_quickRoom;
    // Marks the coming reply as part of a search, so a refusal leads to the next room and not to a
    // message box.
    m_quickJoin = 1;
    SendJoin(m_quickRoom, "");
}

// --- leaving -------------------------------------------------------------------------------------

void CStateLobby::Leave(int32_t next, const char* waitText, int32_t sound) {
    // The first call wins: a second one, say from another button during the fade, cannot change
    // the target state. The switch itself is made by MainStep.
    if (m_leave != 0) {
        return;
    }
    m_nextState = next;
    m_leave     = 1;
    LobbyBox(LOBBY_BOX_WAIT, waitText);
    StartClosing();
    LobbySound(sound);
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
}

void CStateLobby::ReturnToHall() {
    // Leave has the same test, but the camera and m_hallAction are changed before it is reached,
    // so a departure already under way has to be caught here.
    if (m_leave != 0) {
        return;
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction = HALL_ARRIVAL_LOBBY;
    }
    Leave(STATE_COMMUNITY_HALL, "退回服务器选择界面……", SOUND_CLOSE);
}

// --- control delegates ---------------------------------------------------------------------------

int32_t CStateLobby::RowOf(const Ctl2D::CCtlEventSink* sender) const {
    // The check button is converted to the sender's base type so that both pointers compare as the
    // same kind of address. A sender that belongs to no row gives -1, which the callers pass on
    // and TickRow and JoinRow handle.
    for (int32_t row = 0; row < ROWS; ++row) {
        if (m_rows[row].check != nullptr &&
            static_cast<const Ctl2D::CCtlEventSink*>(m_rows[row].check) == sender) {
            return row;
        }
    }
    return -1;
}

void CStateLobby::OnRowClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    TickRow(RowOf(sender));
}

void CStateLobby::OnRowDoubleClick(Ctl2D::CCtlEventSink* sender, int32_t) {
    JoinRow(RowOf(sender));
}

void CStateLobby::OnCreateClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    CreateRoom();
}

void CStateLobby::OnQuickJoinClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    QuickJoin();
}

void CStateLobby::OnReturnClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    ReturnToHall();
}

void CStateLobby::OnExitClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (sender == m_shop) {
        Leave(LOBBY_STATE_SHOP, "", SOUND_CLOSE);
    } else if (sender == m_house) {
        Leave(LOBBY_STATE_OWN_HOUSE, "", SOUND_CLOSE);
    } else if (sender == m_help || sender == m_site) {
        // The shop and the house can rely on the test in Leave. This branch writes to the
        // configuration first, so it needs its own test to keep a late click from changing the
        // page of a departure under way.
        if (m_leave != 0) {
            return;
        }
        if (g_pGameConfig != nullptr) {
            g_pGameConfig->m_webPageKind = sender == m_help ? WEB_PAGE_HELP : WEB_PAGE_SITE;
            // The argument is set for the site alone: an account named abc gives "id=abc". The
            // help page leaves the stored argument as it was.
            if (sender == m_site) {
                g_pGameConfig->m_webPageArgument = "id=" + g_pGameConfig->m_accountName;
            }
        }
        Leave(STATE_WEB, "", SOUND_CLOSE);
    }
}

void CStateLobby::OnViewClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    // Any sender other than m_showAll selects the waiting rooms.
    if (sender == m_showAll) {
        ShowAllRooms();
    } else {
        ShowWaitingRooms();
    }
}

void CStateLobby::OnScroll(Ctl2D::CCtlEventSink*, int32_t value) {
    ScrollTo(value);
}

bool CStateLobby::IsPlayersPanelShown() const {
    // Reads the panel that ShowPanel switches, so no separate flag has to be kept in step. Without
    // an interface or without the panel the answer is false.
    const Ctl2D::CCtlEventSink* const panel =
        UI() != nullptr ? UI()->FindControl("win3") : nullptr;
    return panel != nullptr && panel->IsShownFlag();
}
