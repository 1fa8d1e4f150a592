// The match lobby's life: its pictures and screen, the entry requests by channel kind, the
// frame (dialogs, countdown, mail refresh, the stage channel's contest notice), Escape, the one
// message switch, and the ways out. Every way out starts the out-transition and the fade; the
// state is requested once they have run, at once in a partner challenge.

#include "state/matchlobby/StateMatchLobby.h"

#include <chrono>
#include <iterator>
#include <thread>
#include <utility>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlWindow.h"
#include "dialog/ChatListView.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/lobby/AddFriendDlg.h"
#include "dialog/lobby/FriendNoticeDlg.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/partner/PartnerInfoDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/ChatViews.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "gamedata/social/MailCache.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/IState.h"
#include "state/MusicTitle.h"
#include "state/matchlobby/StateMatchLobby_local.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "dialog/ExpressionPicker.h"

using namespace matchlobby;

namespace {

constexpr const char* MATCH_PICTURES         = "MatchLobby\\";
constexpr const char* PARTNER_PICTURES       = "Partner\\";
constexpr const char* BADGE_PICTURES         = "AngelBadge\\";
constexpr const char* CALL_PICTURES          = "VevivCallDlg\\";
constexpr const char* MATCH_OUT_EFFECTS[]    = {"tranwin12", "tranwin22", "tranwin32", "tranwin42"};
constexpr const char* MATCH_IN_EFFECTS[]     = {"tranwin11", "tranwin21", "tranwin31", "tranwin41"};
constexpr uint32_t    PARTNER_ENTRY_PAUSE_MS = 100;
constexpr uint8_t     WEB_PAGE_HELP          = 5;
constexpr uint8_t     WEB_PAGE_SITE          = 7;
// The chat's mode buttons stand as tabs over their lists: channel, friends, family.
constexpr const char* MATCH_CHAT_TABS[]      = {"chatmode", "friendchatmode", "Familychatmode"};
constexpr const char* MATCH_CHAT_LISTS[]     = {"AllChatList", "FriendChatList", "FamilyChatList"};

uint16_t MatchChannelKind() {
    return g_pRoomData != nullptr ? g_pRoomData->m_channelKind : 0;
}

void RestartEffect(const char* name) {
    Ctl2D::ICtlEffect* const effect =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindEffect(name) : nullptr;
    if (auto* const fade = dynamic_cast<Ctl2D::CEftAlphaBlend*>(effect)) {
        fade->Restart();
    } else if (auto* const point = dynamic_cast<Ctl2D::CEftPointBase*>(effect)) {
        point->Restart();
    }
}

template <class T>
bool RunAndEnded(std::unique_ptr<T>& dialog) {
    if (dialog == nullptr) {
        return false;
    }
    dialog->Run();
    return dialog->IsClosed();
}

}  // namespace

CStateMatchLobby::CStateMatchLobby() {
    m_lastMailRefresh = LocalNow();
    m_contestNotice   = m_lastMailRefresh;
}

CStateMatchLobby::~CStateMatchLobby() {
    CloseDialogs();
}

uint32_t CStateMatchLobby::LocalNow() const {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : ClockNowMs();
}

bool CStateMatchLobby::IsAnyDialogOpen() const {
    return m_infoDlg || m_houseDlg || m_optionDlg || m_mailDlg || m_friendNoticeDlg ||
           m_addFriendDlg || m_itemDlg || m_partnerDlg || m_adventureDlg || m_alchemyDlg ||
           m_queryDlg;
}

// --- loading
// ---------------------------------------------------------------------------------------

void CStateMatchLobby::LoadPics() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    // The server selection here does not hold the lobby's pictures for it: they load whatever
    // state came before.
    g_pUIPicMgr->LoadPics(MATCH_PICTURES);
    const uint16_t kind = MatchChannelKind();
    if (kind == CHANNEL_KIND_PARTNER) {
        g_pUIPicMgr->LoadPics(PARTNER_PICTURES);
    }
    if (kind >= CHANNEL_KIND_MATCH) {
        g_pUIPicMgr->LoadPics(BADGE_PICTURES);
    }
    g_pUIPicMgr->LoadPics(CALL_PICTURES);
}

void CStateMatchLobby::Load2DInterface() {
    if (UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    // The stage match channel uses the same screen.
    UI()->LoadScreenById(STATE_MATCH_LOBBY);
    UI()->EnableScreen(false);
    BindControls();
}

void CStateMatchLobby::BindButton(const char* name, void (CStateMatchLobby::*click)()) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, click](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*click)(); }));
    }
}

void CStateMatchLobby::BindControls() {
    const uint16_t kind = MatchChannelKind();
    if (auto* const bonus = Find<Ctl2D::CCtlLabel>("bonus")) {
        bonus->SetText("0");
        bonus->Show(kind != CHANNEL_KIND_STAGE_MATCH);
    }
    if (Ctl2D::CCtlEventSink* const minutes = Find("time_minute")) {
        minutes->m_onKeyDown.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
            [](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) {
                if (g_pChatSysMgr != nullptr) {
                    g_pChatSysMgr->OnHistoryKey(static_cast<int>(key));
                }
            }));
    }
    Show("partnermode", false);
    ShowGameModeIcons();
    BindButton("web1", &CStateMatchLobby::OnWebButtonClick);
    Show("web1", false);
    BindButton("help", &CStateMatchLobby::OnHelpClick);
    const auto chat = [](const char* name) -> std::unique_ptr<IChatList> {
        auto* const list = Find<Ctl2D::CCtlTextList>(name);
        return list != nullptr ? std::make_unique<CChatTextList>(*list) : nullptr;
    };
    m_allChat    = chat("AllChatList");
    m_friendChat = chat("FriendChatList");
    m_familyChat = chat("FamilyChatList");
    if (auto* const edit = Find<Ctl2D::CCtlEdit>("ChatEdit")) {
        m_chatEdit = std::make_unique<CChatEditView>(*edit);
        edit->m_onEnter.Add(NewDelegateFn<Ctl2D::CCtlEventSink*>([this](Ctl2D::CCtlEventSink*) {
            if (m_chatAttached && g_pChatSysMgr != nullptr) {
                g_pChatSysMgr->OnEnterPressed();
            }
        }));
    }
    if (Ctl2D::CCtlEventSink* const speaker = Find("ChatSendButton")) {
        m_chatSpeaker = std::make_unique<CChatButtonView>(*speaker);
        speaker->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                if (code == Ctl2D::CTL_CODE_CLICK && m_chatAttached && g_pChatSysMgr != nullptr) {
                    g_pChatSysMgr->OnLoudspeakerButton();
                }
            }));
    }
    for (const char* name : MATCH_CHAT_LISTS) {
        if (auto* const list = Find<Ctl2D::CCtlTextList>(name)) {
            list->m_outlineColour = COLOUR_ROW_TEXT;
            list->m_textStyle     = 0;
        }
    }
    for (const char* name : {"FriendChatList", "FamilyChatList"}) {
        ShowEnable(name, false);
    }
    for (const char* name : {"AllChatList", "FriendChatList"}) {
        if (auto* const list = Find<Ctl2D::CCtlTextList>(name)) {
            list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this](Ctl2D::CCtlEventSink* sender, int32_t row) {
                    OnChatLineClick(sender, row);
                }));
        }
    }
    for (int32_t tab = 0; tab < static_cast<int32_t>(std::size(MATCH_CHAT_TABS)); ++tab) {
        if (Ctl2D::CCtlEventSink* const button = Find(MATCH_CHAT_TABS[tab])) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, tab](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnChatTabClick(tab); }));
        }
    }
    if (auto* const first = Find<Ctl2D::CCtl3StateButton>(MATCH_CHAT_TABS[0])) {
        first->SetChecked(true);
    }
    for (const char* name : {"win3", "win1"}) {
        if (Ctl2D::CCtlEventSink* const window = Find(name)) {
            window->m_onLButtonDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
                [this](Ctl2D::CCtlEventSink* sender, int32_t, int32_t) {
                    OnWindowMouseDown(sender);
                }));
        }
    }
    BindUserLists();
    ShowEnable("NotesButtonFlash", false);
    Show("PartnerButton", kind == CHANNEL_KIND_PARTNER);
    for (const char* name :
         {"charname", "charlevel", "charscore", "charM", "charG", "charP", "charY", "charrank",
          "charwinrate", "charduanwei", "charexprate", "KXcharperformance", "charperformance"}) {
        if (auto* const label = Find<Ctl2D::CCtlLabel>(name)) {
            label->SetText("");
        }
    }
    Show("charY", false);
    Show("KXcharperformance", false);
    CMsg grade(MSG_EVENT_REQUEST);
    grade << std::string();
    Send(grade, 0);
    ShowEnable("help", false);

    BindButton("PartnerButton", &CStateMatchLobby::OpenPartnerTeam);
    BindButton("DetailButton", &CStateMatchLobby::OpenOwnInformation);
    BindButton("AddFriend", &CStateMatchLobby::OpenAddFriend);
    BindButton("ItemsButton", &CStateMatchLobby::OpenItems);
    BindButton("setting", &CStateMatchLobby::OpenOptions);
    for (const char* notes : {"NotesButton", "NotesButtonFlash"}) {
        if (Ctl2D::CCtlEventSink* const control = Find(notes)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OpenMail(""); }));
        }
    }
    if (Ctl2D::CCtlEventSink* const back = Find("returnlubbysel")) {
        back->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnReturnButtonClick(1); }));
    }
    BindButton("SignUp", &CStateMatchLobby::OpenMatchQuery);
    const struct {
        const char* name;
        const char* label;
    } captions[] = {{"returnlubbysel", "返回"}, {"SignUp", "赛事查询"}, {"setting", "选项"}};
    for (const auto& caption : captions) {
        if (auto* const button = Find<Ctl2D::CCtlButton>(caption.name)) {
            button->SetText(Gbk(caption.label));
        }
    }
    Show("FriendNotice", FriendNamesWaiting() > 0);
    if (auto* const music = Find<Ctl2D::CCtlLabel>("MusicName")) {
        music->SetLayoutMode(5);
        music->m_textStyle = 1;
        music->SetTextColour(COLOUR_MUSIC_TITLE);
    }
    if (auto* const out =
            dynamic_cast<Ctl2D::CCtlEffect*>(UI()->FindEffect(MATCH_OUT_EFFECTS[0]))) {
        out->m_onEnd.Add(NewDelegate(this, &CStateMatchLobby::OnOutTransitionEnd));
    }
    BindRoomRows();
    // A first visit after the login asks the player to look at the options once.
    if (g_pGameConfig != nullptr && g_pGameConfig->m_firstEntryNotice != 0) {
        g_pGameConfig->m_firstEntryNotice = 0;
        OpenOptions();
    }
}

// One chat list shows at a time, the one of the checked tab.
void CStateMatchLobby::OnWindowMouseDown(Ctl2D::CCtlEventSink* sender) {
    // The pressed panel is the active one, the other gives the mark up.
    auto* const players = Find<Ctl2D::CCtlWindow>("win1");
    auto* const side    = Find<Ctl2D::CCtlWindow>("win3");
    if (sender == nullptr || (sender != players && sender != side)) {
        return;
    }
    if (players != nullptr) {
        players->SetActive(sender == players);
    }
    if (side != nullptr) {
        side->SetActive(sender == side);
    }
}

void CStateMatchLobby::OnChatTabClick(int32_t tab) {
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(MATCH_CHAT_TABS)); ++i) {
        if (auto* const button = Find<Ctl2D::CCtl3StateButton>(MATCH_CHAT_TABS[i])) {
            button->SetChecked(i == tab);
        }
        ShowEnable(MATCH_CHAT_LISTS[i], i == tab);
    }
}

// --- entering
// --------------------------------------------------------------------------------------

void CStateMatchLobby::SendEntryRequests() const {
    const bool partner = MatchChannelKind() == CHANNEL_KIND_PARTNER;
    Send(CMsg(MSG_PLAYER_INFO_REQUEST));
    if (partner) {
        // The partner channel's server wants a moment between the record and the lists.
        std::this_thread::sleep_for(std::chrono::milliseconds(PARTNER_ENTRY_PAUSE_MS));
    }
    Send(CMsg(MSG_CHANNEL_USERS_REQUEST));
    Send(CMsg(MSG_FRIEND_LIST_REQUEST));
    if (!partner && g_pSongListMgr != nullptr) {
        g_pSongListMgr->SendConfigRequest();
    }
    CMsg mail(MSG_MAIL_LIST_REQUEST);
    MsgWriteByte(mail, 0);
    Send(mail);
    if (!partner) {
        Send(CMsg(MSG_MATCH_BONUS_REQUEST));
    }
}

void CStateMatchLobby::Initialize() {
    if (g_pChatSysMgr != nullptr && (m_allChat || m_friendChat || m_familyChat)) {
        ChatBinding binding;
        binding.edit        = m_chatEdit.get();
        binding.mainList    = m_allChat.get();
        binding.friendList  = m_friendChat.get();
        binding.familyList  = m_familyChat.get();
        binding.loudspeaker = m_chatSpeaker.get();
        g_pChatSysMgr->Attach(binding);
        m_chatAttached = true;
        BindChatExpressionButton({"expression"});
        BindChatModeButtons({"chatmode", "friendchatmode", "Familychatmode"});
    }
    if (g_pRoomData != nullptr) {
        g_pRoomData->ResetRoom();
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->Clear();
    }
    if (g_pSceneMgr != nullptr) {
        g_pSceneMgr->ClearScene();
    }
    SendEntryRequests();
    Box(BOX_WAIT, "与服务器连接中……");
    if (UI() != nullptr) {
        UI()->StopFade();
        UI()->EnableScreen(false);
    }
    PlaySE(SOUND_ENTER);
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGM(1, 1);
    }
    // The music's title shows again over the lobby, as if its track had just begun; here on the
    // main thread, where the music lives, rather than while the screen loads.
    if (g_pSysMusic != nullptr) {
        g_pSysMusic->SetNowPlaying(g_pSysMusic->GetCurrentKind(), LocalNow());
    }
    const bool partner = MatchChannelKind() == CHANNEL_KIND_PARTNER;
    if (!partner) {
        Send(CMsg(MSG_MATCH_COUNTDOWN_REQUEST));
    }
    if (UI() != nullptr) {
        UI()->EnableScreen(true);
    }
    if (partner) {
        Send(CMsg(MSG_PARTNER_LOBBY_ENTER));
        m_partnerMode = 1;
        if (g_pPartnerMgr != nullptr) {
            const int32_t signedUp = 1;
            g_pPartnerMgr->SetSignUpState(&signedUp);
        }
        Show("partnermode", true);
    }
    if (IState::States() != nullptr) {
        IState::States()->m_partnerChallenge = 0;
    }
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
    }
}

void CStateMatchLobby::Exit() {
    if (g_pMailCache != nullptr) {
        g_pMailCache->Clear();
    }
    m_queryDlg.reset();
    if (m_chatAttached && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->Detach();
        m_chatAttached = false;
    }
    if (g_pUIPicMgr != nullptr) {
        const uint16_t kind = MatchChannelKind();
        g_pUIPicMgr->UnloadPics(MATCH_PICTURES);
        if (kind == CHANNEL_KIND_PARTNER) {
            g_pUIPicMgr->UnloadPics(PARTNER_PICTURES);
        }
        if (kind >= CHANNEL_KIND_MATCH) {
            g_pUIPicMgr->UnloadPics(BADGE_PICTURES);
        }
        g_pUIPicMgr->UnloadPics(CALL_PICTURES);
    }
    if (UI() != nullptr) {
        UI()->CreatePopMenu(nullptr);
    }
    // The call pop-up goes with its pictures.
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(IStateMgrHost::POPUP_SLOTS - 1, nullptr);
    }
}

// --- the frame
// -------------------------------------------------------------------------------------

void CStateMatchLobby::MainStep() {
    if (m_chatAttached && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->Update();
    }
    if (m_countdown != 0) {
        UpdateCountdown();
    }
    if (m_adventurePending != 0 && !IsAnyDialogOpen()) {
        ShowAdventure();
    }
    if (m_leave != 0 && m_partnerMode != 0) {
        RequestNext();
        return;
    }
    RunDialogs();
    AskFriendListOnceAFrame();
    if (m_firstFrame == 0) {
        m_firstFrame = 1;
        for (const char* name : MATCH_IN_EFFECTS) {
            RestartEffect(name);
        }
        PlaySE(SOUND_OPEN);
    }
    if (m_leave != 0 && m_outDone == 0 && UI() != nullptr) {
        // The transition is shorter than the fade: a finished fade has seen it out too.
        const Ctl2D::ICtlEffect* const out = UI()->FindEffect(MATCH_OUT_EFFECTS[0]);
        m_outDone = out == nullptr || out->IsFinished() || UI()->IsFadeDone() ? 1 : 0;
    }
    if (m_outDone != 0 && UI() != nullptr &&
        (UI()->IsFadeDone() || !UI()->IsFading())) {
        CloseDialogs();
        if (m_nextState == STATE_LOBBY_SEL) {
            Send(CMsg(MSG_SERVER_LEAVE));
        }
        RequestNext();
        return;
    }
    const uint32_t now = LocalNow();
    if (MatchChannelKind() == CHANNEL_KIND_STAGE_MATCH &&
        ClockElapsed(m_contestNotice, now) >= CONTEST_NOTICE_MS) {
        m_contestNotice = now;
        if (g_pChatSysMgr != nullptr && m_allChat != nullptr) {
            g_pChatSysMgr->AppendLine(m_allChat.get(),
                                      Gbk("即将举行NPC闯关大赛，战胜他们即可领取丰富奖品，连过五关"
                                          "还能获得精美大奖，请舞者们做好准备~！"),
                                      COLOUR_CONTEST, "", false);
        }
    }
    UpdateMusicTitle(m_shownTrack, now);
}

void CStateMatchLobby::RequestNext() {
    if (m_nextState < 0) {
        return;
    }
    if (IState::States() != nullptr) {
        IState::States()->RequestBackground(m_nextState);
        IState::States()->RequestState(m_nextState);
    }
}

void CStateMatchLobby::RunDialogs() {
    RunInformationDlg();
    if (RunAndEnded(m_houseDlg)) {
        m_houseDlg.reset();
    }
    if (RunAndEnded(m_optionDlg)) {
        m_optionDlg.reset();
    }
    if (RunAndEnded(m_addFriendDlg)) {
        m_addFriendDlg.reset();
    }
    if (RunAndEnded(m_alchemyDlg)) {
        m_alchemyDlg.reset();
    }
    if (RunAndEnded(m_mailDlg)) {
        m_mailDlg.reset();
        const bool unread = HasUnreadMail();
        ShowEnable("NotesButtonFlash", unread);
        ShowEnable("NotesButton", !unread);
    }
    const uint32_t now = LocalNow();
    if (m_mailDlg == nullptr && ClockElapsed(m_lastMailRefresh, now) >= MAIL_REFRESH_MS) {
        CMsg mail(MSG_MAIL_LIST_REQUEST);
        MsgWriteByte(mail, 0);
        Send(mail);
        m_lastMailRefresh = now;
        if (g_pMailCache != nullptr) {
            g_pMailCache->Clear();
        }
    }
    if (RunAndEnded(m_friendNoticeDlg)) {
        m_friendNoticeDlg.reset();
        Show("FriendNotice", FriendNamesWaiting() > 0);
    }
    if (RunAndEnded(m_itemDlg)) {
        m_itemDlg.reset();
    }
    if (RunAndEnded(m_queryDlg)) {
        m_queryDlg.reset();
    }
    if (RunAndEnded(m_partnerDlg)) {
        m_partnerDlg.reset();
    }
    if (RunAndEnded(m_adventureDlg)) {
        m_adventureDlg.reset();
    }
}

void CStateMatchLobby::RunInformationDlg() {
    if (m_infoDlg == nullptr) {
        return;
    }
    m_infoDlg->Run();
    std::string whisper;
    if (m_infoDlg->TakeWhisperRequest(whisper)) {
        // The dialog hands the whole line, "[name] ", as the chat box is to show it.
        if (auto* const edit = Find<Ctl2D::CCtlEdit>("ChatEdit")) {
            edit->GetTextEngine()->SetText(whisper.c_str());
        }
    }
    if (!m_infoDlg->IsClosed()) {
        return;
    }
    if (m_infoDlg->IsAlchemyRequested()) {
        m_infoDlg->ClearAlchemyRequest();
        m_alchemyDlg.reset();
        m_alchemyDlg = std::make_unique<CRefineDlg>();
    }
    std::string       recipient;
    const bool        mail  = m_infoDlg->TakeMailRequest(recipient);
    const bool        house = m_infoDlg->IsHouseInfoRequested();
    const std::string shown = m_infoDlg->GetNickname();
    m_infoDlg.reset();
    if (mail) {
        OpenMail(recipient);
    } else if (house) {
        m_houseDlg = std::make_unique<CCohabitHouseInfoDlg>(shown);
    }
}

void CStateMatchLobby::CloseDialogs() {
    m_partnerDlg.reset();
    m_infoDlg.reset();
    m_houseDlg.reset();
    m_optionDlg.reset();
    m_mailDlg.reset();
    m_friendNoticeDlg.reset();
    m_addFriendDlg.reset();
    m_itemDlg.reset();
    m_adventureDlg.reset();
    m_alchemyDlg.reset();
    m_queryDlg.reset();
}

// --- the buttons
// -----------------------------------------------------------------------------------

// A dialog still open is deleted before its successor is made.
void CStateMatchLobby::OpenMail(const std::string& recipient) {
    auto mail = std::make_unique<CMailDlg>();
    mail->SetRecipient(recipient.c_str());  // an empty name leaves the address open
    OpenMailDialog(std::move(mail));
}

void CStateMatchLobby::OpenMailDialog(std::unique_ptr<CDialogBase> dialog) {
    m_mailDlg.reset();
    m_mailDlg = std::move(dialog);
}

void CStateMatchLobby::OpenMatchQuery() {
    m_queryDlg.reset();
    m_queryDlg = std::make_unique<CEventInquiresDlg>();
}

void CStateMatchLobby::OpenItems() {
    m_itemDlg.reset();
    m_itemDlg = std::make_unique<CItemDlg>();
}

void CStateMatchLobby::OpenOptions() {
    m_optionDlg.reset();
    m_optionDlg = std::make_unique<COptionDlg>();
}

void CStateMatchLobby::OpenAddFriend() {
    m_addFriendDlg.reset();
    m_addFriendDlg = std::make_unique<CAddFriendDlg>();
}

void CStateMatchLobby::OpenPartnerTeam() {
    m_partnerDlg.reset();
    m_partnerDlg = std::make_unique<CPartnerInfoDlg>();
}

void CStateMatchLobby::OpenOwnInformation() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    m_infoDlg.reset();
    m_infoDlg = std::make_unique<CPlayerInformationDlg>(std::string(TextOf(local->nickname)),
                                                        local->gender);
}

// --- leaving
// ---------------------------------------------------------------------------------------

void CStateMatchLobby::StartLeaving(int32_t next) {
    for (const char* name : MATCH_OUT_EFFECTS) {
        RestartEffect(name);
    }
    if (UI() == nullptr || UI()->FindEffect(MATCH_OUT_EFFECTS[0]) == nullptr) {
        m_outDone = 1;  // no transition to wait for
    }
    m_nextState = next;
    m_leave     = 1;
    PlaySE(SOUND_LEAVE);
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
}

void CStateMatchLobby::OnOutTransitionEnd(Ctl2D::ICtlEffect*) {
    if (m_leave != 0) {
        m_outDone = 1;
    }
}

void CStateMatchLobby::OnReturnButtonClick(int32_t kind) {
    if (m_leave != 0) {
        return;
    }
    if (g_pPartnerMgr != nullptr && g_pPartnerMgr->GetSignUpState() != 0) {
        Box(BOX_YES_NO, "您是否需要取消报名？");
        ListenToMessageBox(m_alive, [](CStateMatchLobby&, int32_t answer) {
            if (answer == NOTICE_OK) {
                CPartnerMgr::CancelSignUp();
            }
        });
        return;
    }
    if (kind != 1) {
        Box(BOX_WAIT, "退回服务器选择界面……");
    }
    m_infoDlg.reset();
    m_partnerDlg.reset();
    m_houseDlg.reset();
    StartLeaving(STATE_LOBBY_SEL);
}

void CStateMatchLobby::OnServerMoved() {
    if (g_pPartnerMgr != nullptr) {
        const int32_t none = 0;
        g_pPartnerMgr->SetSignUpState(&none);
    }
    if (Ctl2D::CCtlEventSink* const back = Find("returnlubbysel")) {
        back->Enable(true);
    }
    OnReturnButtonClick(0);
}

void CStateMatchLobby::OnPartnerChallengeEnd() {
    if (g_pPartnerMgr == nullptr) {
        return;
    }
    if (g_pPartnerMgr->GetLastResult() != 0) {
        BoxGbk(BOX_OK, g_pPartnerMgr->GetMessageText());
        return;
    }
    if (m_leave != 0) {
        return;
    }
    Box(BOX_WAIT, "退回服务器选择界面……");
    m_partnerDlg.reset();
    StartLeaving(STATE_LOBBY_SEL);
}

void CStateMatchLobby::OnHelpClick() {
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_webPageKind = WEB_PAGE_HELP;
    }
    Box(BOX_WAIT, "");
    StartLeaving(STATE_WEB);
}

void CStateMatchLobby::OnWebButtonClick() {
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_webPageKind     = WEB_PAGE_SITE;
        g_pGameConfig->m_webPageArgument = "id=" + g_pGameConfig->m_accountName;
    }
    Box(BOX_WAIT, "");
    StartLeaving(STATE_WEB);
}

void CStateMatchLobby::OnPartnerLeft() {
    Box(BOX_OK, "您的搭档已经离开频道了！");
    ListenToMessageBox(m_alive, [](CStateMatchLobby&, int32_t) { CPartnerMgr::CancelSignUp(); });
}

void CStateMatchLobby::OnEscape() {
    if (m_infoDlg != nullptr) {
        m_infoDlg->Close();
    } else if (m_houseDlg != nullptr) {
        m_houseDlg->Close();
    } else if (m_optionDlg != nullptr) {
        m_optionDlg->CloseUnsaved();
    } else if (m_mailDlg != nullptr) {
        m_mailDlg->Close();
    } else if (m_alchemyDlg != nullptr) {
        m_alchemyDlg->Close();
    } else if (m_friendNoticeDlg != nullptr) {
        m_friendNoticeDlg->Close();
    } else if (m_addFriendDlg != nullptr) {
        m_addFriendDlg->Close();
    } else if (m_itemDlg != nullptr) {
        m_itemDlg->Close();
    } else if (m_partnerDlg != nullptr) {
        m_partnerDlg->Close();
    } else {
        const Ctl2D::CCtlEventSink* const back = Find("returnlubbysel");
        if (back == nullptr || !back->IsDisabled()) {
            OnReturnButtonClick(0);
        }
    }
}

// --- messages
// --------------------------------------------------------------------------------------

void CStateMatchLobby::OnMessage(CMsg& msg) {
    msg.Clear();
    switch (msg.GetID()) {
        case MSG_SERVER_MOVED:
            OnServerMoved();
            break;
        case MSG_PARTNER_CHALLENGE_END:
            OnPartnerChallengeEnd();
            break;
        case MSG_PARTNER_LEFT_CHANNEL:
            OnPartnerLeft();
            break;
        case MSG_ROOM_CREATE_REPLY:
            OnCreateRoomAck(msg);
            break;
        case MSG_ROOM_ENTER_REPLY:
            OnIntoRoomAck(msg);
            break;
        case MSG_CHANNEL_USER_ENTER:
            if (m_channelClosed == 0) {
                OnChannelEnterAck(msg);
            }
            break;
        default:
            if (!OnRoomMessage(msg) && !OnSocialMessage(msg)) {
                OnPanelMessage(msg);
            }
            break;
    }
    HandToDialogs(msg);
}

void CStateMatchLobby::HandToDialogs(CMsg& msg) {
    CDialogBase* const dialogs[] = {m_alchemyDlg.get(), m_queryDlg.get(),  m_mailDlg.get(),
                                    m_infoDlg.get(),    m_houseDlg.get(),  m_itemDlg.get(),
                                    m_optionDlg.get(),  m_partnerDlg.get()};
    for (CDialogBase* const dialog : dialogs) {
        if (dialog != nullptr) {
            msg.Clear();
            dialog->OnMsg(&msg);
        }
    }
}
