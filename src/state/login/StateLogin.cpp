#include "state/login/StateLogin.h"

#include <fstream>
#include <system_error>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/JuZhenKaDlg.h"
#include "dialog/notice/LingPaiDlg.h"
#include "dialog/notice/VirusDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/house/PostCache.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Cipher.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/UserDirs.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"

namespace {

// The stars draw in the effects' own front pass, over the screen, before its fixed camera.
constexpr int32_t LOGIN_EFFECT_PASS     = 2;
constexpr size_t  LOGIN_NICKNAME_MAX    = 16;
constexpr int32_t LOGIN_BOX_WAIT        = 0;
constexpr int32_t LOGIN_BOX_OK          = 2;
constexpr uint16_t LOGIN_MINOR_ALSO_OK  = 212;

INetHandler* LoginNet() {
    return g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetNetHandler() : nullptr;
}

uint32_t LoginNow() {
    return g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetLocalTime()->GetTime() : 0;
}

// A message that ended before its fields is logged and left alone.
bool LoginMessageIsShort(const CMsg& msg, const char* what) {
    if (!msg.IsBad()) {
        return false;
    }
    MRV_LOG_WARNING("%s %u is short; ignored", what, msg.GetID());
    return true;
}

}  // namespace

CStateLogin::CStateLogin() {
    if (IState::States() != nullptr) {
        IState::States()->m_partnerChallenge = 0;  // a new login forgets the match to return to
    }
    IStateHost::SetPlayTimeStart(0);
    if (g_pFriendAddedQueue != nullptr) {
        g_pFriendAddedQueue->Clear();  // names of an earlier login are not shown
    }
}

CStateLogin::~CStateLogin() {
    // The server selection offers to switch the security password on after every login.
    CSecurityPassword::GetInstance().m_askPending = 1;
    m_tokenDlg.reset();
    m_cardDlg.reset();
    WipeString(m_passwordText);
    m_effect.Reset();
}

std::filesystem::path CStateLogin::AccountFilePath() {
    return UserDirPath(UserDir::Config) / ACCOUNT_FILE;
}

const char* CStateLogin::ResultText(int32_t result) {
    switch (result) {
        case -2:
            return "帐号密码错误 请重新输入!";
        case -3:
            return "令牌错误或者令牌验证失败";
        case -4:
            return "此帐号已被封!";
        case -5:
            return "版本错误 请下载最新客户端!";
        case -11:
            return "令牌服务器错误";
        case -12:
            return "矩阵卡服务器错误";
        case -13:
            return "获取矩阵卡密码对应编号失败";
        case -14:
            return "矩阵卡密码错误或者验证失败";
        default:
            return "无法登录!";
    }
}

bool CStateLogin::IsAcceptedVersion(uint16_t major, uint16_t minor) {
    return major == VERSION_MAJOR && (minor == VERSION_MINOR || minor == LOGIN_MINOR_ALSO_OK);
}

LoginPhase CStateLogin::GetPhase() const {
    if (m_loginSent != 0) {
        return LoginPhase::Sent;
    }
    return m_attempt != 0 ? LoginPhase::Connecting : LoginPhase::Idle;
}

CDialogBase* CStateLogin::GetOpenDialog() const {
    if (m_tokenDlg != nullptr) {
        return m_tokenDlg.get();
    }
    return m_cardDlg.get();
}

void CStateLogin::LoadPics() {
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->LoadPics(PICTURES);
    }
    if (g_pResourceMgr != nullptr) {
        Ctl2D::CCtlAvtShow::CreateHierarchy();  // the shop's previews dress these skeletons
    }
}

void CStateLogin::Load2DInterface() {
    if (UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    UI()->LoadScreenById(STATE_LOGIN);
}

void CStateLogin::Initialize() {
    if (g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->ClearStores();
    }
    if (g_pPostCache != nullptr) {
        g_pPostCache->Clear();
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_announceAllowed = 1;
    }
    // The catalogue of one login is not the next one's: it is made anew and asked for again.
    if (IState::States() != nullptr) {
        IState::States()->RebuildItemCatalogue();
    }
    if (g_pSceneMgr != nullptr) {
        g_pSceneMgr->ClearScene();
    }
    if (UI() != nullptr) {
        UI()->CreatePopMenu(nullptr);
        UI()->DismissMessageBox();
    }
    if (INetHandler* const net = LoginNet()) {
        net->Close();
        net->SetLoginPhase(false);
    }
    m_effect.Create(EFFECT_NUMBER, EFFECT_KIND, LOGIN_EFFECT_PASS, 0, nullptr, nullptr);
    m_leave = 0;

    StartAnimation();
    BindControls();

    const bool fromServerSelection =
        IState::States() != nullptr && IState::States()->GetPreviousId() == STATE_LOBBY_SEL;
    if (!fromServerSelection && g_pSoundMgr != nullptr) {
        g_pSoundMgr->SetMusicStopped(false);
        g_pSoundMgr->SetChangeTrack(true);
    }
    if (UI() != nullptr && UI()->IsFading()) {
        UI()->FadeIn(FADE_MS);
    }
    ReadAccountFile();
    if (UI() != nullptr) {
        UI()->EnableScreen(false);
    }
    m_enableAfterFade = 1;
    if (m_userName != nullptr) {
        SetEditFocus(*m_userName);
    }
    if (g_pSongListMgr != nullptr) {
        g_pSongListMgr->LoadServerConfig();
    }
    m_entryTime = LoginNow();
}

void CStateLogin::BindControls() {
    if (UI() == nullptr) {
        return;
    }
    m_userName = UI()->FindControlAs<Ctl2D::CCtlEdit>("UserName");
    m_password = UI()->FindControlAs<Ctl2D::CCtlEdit>("Password");
    m_saveId   = UI()->FindControlAs<Ctl2D::CCtl3StateButton>("SaveID");
    for (Ctl2D::CCtlEdit* const edit : {m_userName, m_password}) {
        if (edit != nullptr) {
            edit->SetTextColor(EDIT_COLOUR);
            edit->m_onEnter.Add(NewDelegate(this, &CStateLogin::OnEditEnter));
        }
    }
    if (m_password != nullptr) {
        m_password->AddStyle(Ctl2D::CCtlEdit::STYLE_PASSWORD);
    }
    if (Ctl2D::CCtlEventSink* const ok = UI()->FindControl("OK")) {
        ok->m_onCommand.Add(NewDelegate(this, &CStateLogin::OnOkClick));
    }
    if (Ctl2D::CCtlEventSink* const quit = UI()->FindControl("Quit")) {
        quit->m_onCommand.Add(NewDelegate(this, &CStateLogin::OnQuitClick));
    }
    if (Ctl2D::CCtlEventSink* const reg = UI()->FindControl("register")) {
        reg->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnRegister(); }));
    }
    // The trojan scan stays out of sight, as the login has always kept it.
    if (Ctl2D::CCtlEventSink* const virus = UI()->FindControl("virus")) {
        virus->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnVirusScan(); }));
        virus->Show(false);
    }
    if (auto* const version = UI()->FindControlAs<Ctl2D::CCtlLabel>("ver")) {
        version->SetText("MARIVO");
    }
}

void CStateLogin::StartAnimation() {
    auto* const strip = UI() != nullptr
                            ? UI()->FindControlAs<Ctl2D::CCtlStatic>("Animation")
                            : nullptr;
    if (strip == nullptr || strip->GetBackground() == nullptr || g_pUIPicMgr == nullptr) {
        return;
    }
    std::vector<TexFrame> frames;
    {
        const CScopedPack pack("Datas\\UI.bin");
        for (int32_t n = 1; n <= ANIMATION_FRAMES; ++n) {
            frames.push_back(g_pUIPicMgr->GetAnim("Login\\animaton" + std::to_string(n) + ".an"));
        }
    }
    strip->GetBackground()->SetFrames(frames);
    strip->SetAnimFrameTime(ANIMATION_FRAME_MS);
}

void CStateLogin::OnRegister() {
    if (m_leave != 0) {
        return;
    }
    m_nextState = STATE_WEB;
    m_leave     = 1;
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_webPageKind = WEB_PAGE_REGISTER;
    }
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
        UI()->EnableScreen(false);
    }
    m_enableAfterFade = 1;
}

void CStateLogin::OnVirusScan() {
    m_virusDlg.reset();
    m_virusDlg = std::make_unique<CVirusDlg>();
}

void CStateLogin::Exit() {
    m_effect.Reset();  // the stars go with the screen, not with the fade of the next one
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->UnloadPics(PICTURES);
        } catch (const CMrvException&) {
            // Already in the log; leaving the screen must not stop the shutdown behind it.
        }
    }
}

// --- the login action ---------------------------------------------------------------------------

void CStateLogin::OnOkClick(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                            uint32_t /*point*/) {
    OnLogin();
}

void CStateLogin::OnEditEnter(Ctl2D::CCtlEventSink* /*sender*/) {
    OnLogin();
}

void CStateLogin::OnQuitClick(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                              uint32_t /*point*/) {
    // The same prompt as closing the window: OK ends the client, Cancel closes it.
    if (IState::States() != nullptr) {
        IState::States()->OpenQuitPrompt();
    }
}

void CStateLogin::ResetConnection() {
    m_loginTimer = TIMER_IDLE;
    m_loginSent  = 0;
    m_attempt    = 0;
    if (INetHandler* const net = LoginNet()) {
        net->Close();
        net->SetLoginPhase(false);
    }
}

void CStateLogin::WipePassword() {
    WipeString(m_passwordText);
    m_passwordText.clear();
}

void CStateLogin::OnLogin() {
    ResetConnection();
    WipePassword();
    m_account.clear();
    if (m_userName != nullptr && m_userName->GetTextEngine() != nullptr) {
        m_account = m_userName->GetTextEngine()->GetText();
    }
    if (m_password != nullptr && m_password->GetTextEngine() != nullptr) {
        m_passwordText = m_password->GetTextEngine()->GetText();
    }
    if (m_account.empty() || m_passwordText.empty()) {
        WipePassword();
        ShowBox(LOGIN_BOX_OK, "帐号密码为空,请重新输入");
        return;
    }
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_accountName = m_account;
    }
    INetHandler* const net     = LoginNet();
    bool               started = false;
    if (net != nullptr && g_pGameConfig != nullptr) {
        const int32_t port = g_pGameConfig->GetServerPort();
        net->SetLoginPhase(true);
        started = port > 0 && port <= 0xFFFF &&
                  net->ConnectAsync(g_pGameConfig->GetServerAddress(), static_cast<uint16_t>(port));
    }
    if (started) {
        m_attempt = 1;
        ShowBox(LOGIN_BOX_WAIT, "登录中……");
    } else {
        WipePassword();
        if (net != nullptr) {
            net->SetLoginPhase(false);
        }
        ShowBox(LOGIN_BOX_OK, "无法连接服务器");
    }
    if (UI() != nullptr) {
        UI()->EnableScreen(false);
    }
}

void CStateLogin::ShowBox(int32_t kind, const char* utf8) const {
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(kind, kind == LOGIN_BOX_WAIT ? 1 : 0, 0, 0);
    UI()->SetMessageString(Gbk(utf8));
}

void CStateLogin::Drop(const char* utf8) {
    ShowBox(LOGIN_BOX_OK, utf8);
    EndAttempt();
}

void CStateLogin::EndAttempt() {
    m_loginTimer = TIMER_IDLE;
    m_loginSent  = 0;
    m_attempt    = 0;
    WipePassword();
    if (INetHandler* const net = LoginNet()) {
        net->SetLoginPhase(false);
        net->Close();
    }
}

// --- every frame ------------------------------------------------------------------------------

void CStateLogin::MainStep() {
    m_effect.SetTransform(-2.5f, 101, 0, 180, 0, 0, -1, -1, 0.5f);
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGMIfIdle(0);
    }
    RunDialogs();
    WatchConnection();
    if (m_virusDlg != nullptr) {
        m_virusDlg->Run();
        if (m_virusDlg->IsClosed()) {
            m_virusDlg.reset();
        }
    }

    if (m_leave != 0 && UI() != nullptr &&
        (UI()->IsFadeDone() || !UI()->IsFading())) {
        m_leave = 0;
        if (IState::States() != nullptr) {
            IState::States()->RequestBackground(m_nextState);
            IState::States()->RequestState(m_nextState);
        }
        UI()->EnableScreen(false);
    }
    if (m_enableAfterFade != 0 && UI() != nullptr && !UI()->IsFading()) {
        UI()->EnableScreen(true);
        m_enableAfterFade = 0;
    }
}

void CStateLogin::RunDialogs() {
    // The first open one runs; a closed one is deleted.
    if (m_tokenDlg != nullptr) {
        m_tokenDlg->Run();
        if (m_tokenDlg->IsClosed()) {
            m_tokenDlg.reset();
        }
    } else if (m_cardDlg != nullptr) {
        m_cardDlg->Run();
        if (m_cardDlg->IsClosed()) {
            m_cardDlg.reset();
        }
    }
}

void CStateLogin::WatchConnection() {
    INetHandler* const net = LoginNet();
    if (net == nullptr) {
        return;
    }
    const bool connected = net->IsConnected();
    if (!connected && m_loginSent != 0) {
        Drop("无法登录服务器");  // the link dropped after the request went out
        return;
    }
    if (connected && net->IsReadyForLogin() && m_loginSent == 0) {
        if (m_attempt != 0) {
            SendLoginRequest();
        }
        return;
    }
    const bool pending = net->IsConnectPending();
    if (m_attempt != 0 && !pending && !connected) {
        // Refused, a failed handshake or a changed key: the attempt is over.
        MRV_LOG_WARNING("login: no connection: %s", GbkToUtf8(net->GetLastError()).c_str());
        Drop("无法连接服务器");
        return;
    }
    if (m_loginTimer != TIMER_STOPPED && pending) {
        const uint32_t now = LoginNow();
        if (m_loginTimer == TIMER_IDLE) {
            m_loginTimer = now == TIMER_IDLE ? 1 : now;
        } else if (now - m_loginTimer > CONNECT_WAIT_MS) {
            Drop("连接超时……");
        }
    }
}

void CStateLogin::SendLoginRequest() {
    CMsg msg(MSG_LOGIN_REQUEST);
    // The whole request fits the first buffer, so no outgrown one keeps the password.
    msg.Reserve(MSG_HEADER_SIZE + m_account.size() + 1 + m_passwordText.size() + 1 + 5);
    msg << m_account << m_passwordText;
    const uint16_t major = VERSION_MAJOR;
    const uint16_t minor = VERSION_MINOR;
    msg.WriteData(&major, 2).WriteData(&minor, 2);
    MsgWriteByte(msg, 0);
    INetHandler* const net = LoginNet();
    net->Send(msg, 1);
    msg.Wipe();
    WipePassword();
    m_loginSent  = 1;
    m_attempt    = 0;
    m_loginTimer = TIMER_STOPPED;
    net->SetLoginPhase(false);
    if (IState::States() != nullptr) {
        IState::States()->m_loginTime = LoginNow();
    }
}

// --- messages ---------------------------------------------------------------------------------

void CStateLogin::OnMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_LOGIN_REPLY:
            OnLoginReply(msg);
            break;
        case MSG_LOGIN_TOKEN_ASK:
            OnTokenAsk();
            break;
        case MSG_LOGIN_CARD_ASK:
            OnCardAsk(msg);
            break;
        case MSG_LOGIN_GO_AHEAD:
            OnGoAhead(msg);
            break;
        default:
            break;
    }
}

void CStateLogin::OnLoginReply(CMsg& msg) {
    // The lobby and the hall ask for the pet's state in their first frame after a login.
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->StartPeriodicRefresh();
    }
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (LoginMessageIsShort(msg, "login reply")) {
        return;
    }
    if (result != 0) {
        EndAttempt();
        MRV_LOG_INFO("login refused with %d", result);
        ShowBox(LOGIN_BOX_OK, ResultText(result));
        return;
    }
    uint16_t    major = 0, minor = 0;
    uint8_t     firstEntry = 0, hasCharacter = 0, gender = 0, hasPassword = 0;
    std::string nickname;
    MsgReadWord(msg, major);
    MsgReadWord(msg, minor);
    MsgReadByte(msg, firstEntry);
    MsgReadByte(msg, hasCharacter);
    msg >> nickname;
    MsgReadByte(msg, gender);
    MsgReadByte(msg, hasPassword);
    if (LoginMessageIsShort(msg, "login reply")) {
        return;
    }
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_firstEntryNotice = firstEntry;
        g_pGameConfig->m_hasCharacter     = hasCharacter;
        g_pGameConfig->m_nickname         = GbkTruncate(nickname, LOGIN_NICKNAME_MAX);
        g_pGameConfig->m_gender           = gender;
    }
    CSecurityPassword::GetInstance().m_hasPassword = hasPassword;
    if (!IsAcceptedVersion(major, minor)) {
        MRV_LOG_WARNING("login: the server speaks version %u.%u", major, minor);
        ShowBox(LOGIN_BOX_OK, "服务器与客户端版本不匹配!");
        return;
    }
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
    if (INetHandler* const net = LoginNet()) {
        net->Send(CMsg(MSG_LOGIN_ENTERED), 1);
    }
    WriteAccountFile();
    const uint32_t now = LoginNow();
    IStateMgrHost::SetHeartbeatStamp(now == 0 ? 1 : now);
    IStateHost::RestartPlayTimeReminder(now);
}

void CStateLogin::OnTokenAsk() {
    m_tokenDlg.reset();  // a held one goes first, its layer with it
    m_tokenDlg = std::make_unique<CLingPaiDlg>();
}

void CStateLogin::OnCardAsk(CMsg& msg) {
    char cells[CJuZhenKaDlg::CELL_BYTES + 1] = {};
    msg >> cells;
    if (LoginMessageIsShort(msg, "matrix card request")) {
        return;
    }
    m_cardDlg.reset();
    m_cardDlg = std::make_unique<CJuZhenKaDlg>(cells);
}

void CStateLogin::OnGoAhead(CMsg& msg) {
    uint8_t variant = 0;
    MsgReadByte(msg, variant);
    if (LoginMessageIsShort(msg, "login go-ahead")) {
        return;
    }
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_stageVariant = variant;
    }
    m_nextState = STATE_LOBBY_SEL;
    m_leave     = 1;
}

// --- "login.dat" ------------------------------------------------------------------------------

void CStateLogin::ReadAccountFile() {
    std::ifstream file(AccountFilePath(), std::ios::binary);
    if (!file) {
        return;
    }
    char         bytes[ACCOUNT_MAX] = {};
    file.read(bytes, sizeof(bytes));
    const size_t count = static_cast<size_t>(file.gcount());
    if (count == 0 || m_userName == nullptr || m_userName->GetTextEngine() == nullptr) {
        return;
    }
    const std::string name = GbkTruncate(std::string_view(bytes, count), ACCOUNT_MAX);
    m_userName->GetTextEngine()->SetText(name.c_str());
    if (m_saveId != nullptr) {
        m_saveId->SetChecked(true);
    }
}

void CStateLogin::WriteAccountFile() const {
    const std::filesystem::path path = AccountFilePath();
    if (m_saveId != nullptr && m_saveId->IsChecked()) {
        std::string error;
        if (!WriteFileAtomic(path, GbkTruncate(m_account, ACCOUNT_MAX), &error)) {
            MRV_LOG_WARNING("the account name is not kept: %s", error.c_str());
        }
        return;
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
}
