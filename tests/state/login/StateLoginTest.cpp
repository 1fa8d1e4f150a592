#include "state/login/StateLogin.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EftCompiler.h"
#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "dialog/notice/JuZhenKaDlg.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "net/MsgIds.h"
#include "world/EffectMgr.h"

// While armed, every block the program frees is searched for a piece of the typed password
// first: a block that still holds it was freed without being wiped. new and delete both go to
// malloc here, so the pair stays matched under the sanitizers too.
namespace {
std::atomic<bool> g_scanFrees{false};
std::atomic<int>  g_secretFrees{0};
constexpr char    SECRET_PIECE[] = "Zq7-mark";
}  // namespace

void* operator new(size_t size) {
    if (void* const p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p != nullptr && g_scanFrees.load(std::memory_order_relaxed) &&
        memmem(p, malloc_usable_size(p), SECRET_PIECE, sizeof SECRET_PIECE - 1) != nullptr) {
        g_secretFrees.fetch_add(1);
    }
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}

namespace {

constexpr const char* MARKER_PASSWORD = "Zq7-marker-pw";

class StateLogin : public CStateScreenFixture {
protected:
    StateLogin() {
        Install("Login/MrvLogin.xml");
        Install("logindlg/LingPaiDlg.xml");
        Install("logindlg/JuZhenKaDlg.xml");
    }
    ~StateLogin() override { m_login.reset(); }

    void Enter() {
        m_login = std::make_unique<CStateLogin>();
        m_login->Load2DInterface();
        m_login->Initialize();
    }
    void Step(uint32_t ms = 20) {
        Frame(ms);
        m_ui.RenderFade();  // a fade ends in its drawing pass
        m_login->MainStep();
    }
    void LogIn(const std::string& account = "player", const std::string& password = "secret") {
        Type("UserName", account);
        Type("Password", password);
        Click("OK");
    }
    // Logs in and steps until the request is out.
    void Send() {
        LogIn();
        Step();
        ASSERT_EQ(m_login->GetPhase(), LoginPhase::Sent);
    }
    void Deliver(CMsg msg) {
        msg.Clear();
        m_login->OnMessage(msg);
    }
    static CMsg Reply(int32_t result) { return IntsMsg(MSG_LOGIN_REPLY, {result}); }
    static CMsg Accepted(uint16_t major, uint16_t minor, const std::string& nickname = "Nick") {
        return MsgWriter(MSG_LOGIN_REPLY)
            .i32(0)
            .u16(major)
            .u16(minor)
            .u8(1)  // first entry
            .u8(1)  // has a character
            .str(nickname)
            .u8(0)  // gender
            .u8(1)  // a security password exists
            .Get();
    }
    std::filesystem::path AccountFile() const { return CStateLogin::AccountFilePath(); }
    int Count(uint16_t id) const {
        int n = 0;
        for (const uint16_t sent : m_net->SentIds()) {
            n += sent == id ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<CStateLogin> m_login;
};

TEST_F(StateLogin, TheRequestCarriesAccountPasswordVersionAndAZeroOncePerConnection) {
    Enter();
    LogIn("player", "secret");
    EXPECT_EQ(BoxText(), "登录中……");
    EXPECT_EQ(BoxKind(), 0);
    EXPECT_EQ(m_net->lastHost, "127.0.0.1");
    EXPECT_EQ(m_net->lastPort, 9000);
    for (int frame = 0; frame < 5; ++frame) {
        Step();
    }
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_LOGIN_REQUEST});
    CMsg        request = m_net->sent[0];
    std::string account, password;
    uint16_t    major = 0, minor = 0;
    uint8_t     zero  = 1;
    request >> account >> password;
    MsgReadWord(request, major);
    MsgReadWord(request, minor);
    MsgReadByte(request, zero);
    EXPECT_EQ(account, "player");
    EXPECT_EQ(password, "secret");
    EXPECT_EQ(major, 10);
    EXPECT_EQ(minor, 211);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(request.GetRemaining(), 0u);
    EXPECT_EQ(m_config.m_accountName, "player");
    EXPECT_FALSE(m_net->IsLoginPhase());

    // OK again closes the first connection; the second carries its own one request.
    LogIn("player", "secret");
    EXPECT_EQ(m_net->connects, 2);
    Step();
    Step();
    EXPECT_EQ(Count(MSG_LOGIN_REQUEST), 2);
}

// A password typed key by key to the box's limit, sent, and the login screen gone: no block the
// client frees on the way (the box's text and its copies, the state's copy, the login request
// as it grew) still holds it.
// The stars over the title: effect 488 of the sample archive from the screen's entry whatever
// the effect options, drawn in the effects' front pass and placed every frame; the login takes
// them as it leaves and makes them anew on its next visit.
TEST_F(StateLogin, TheStarsOverTheTitleShineUntilTheLoginLeaves) {
    const std::string source = ReadWholeFile(TestSourcePath("content/effects/loginstar.eft.txt"));
    std::string       eft, error;
    ASSERT_TRUE(CompileEffect(source, &eft, &error)) << error;
    CEffectMgr effects;
    ASSERT_TRUE(effects.LoadEftImage({reinterpret_cast<const uint8_t*>(eft.data()), eft.size()},
                                     CStateLogin::EFFECT_NUMBER, "loginstar.eft"));
    effects.SetKindFilter([](int32_t) { return false; });  // both effect options off
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        Enter();
        const CEffectEmitter& stars = m_login->GetEffect();
        ASSERT_EQ(stars.GetEffectNumber(), CStateLogin::EFFECT_NUMBER);
        EXPECT_EQ(CStateLogin::EFFECT_NUMBER, 488);
        for (int frame = 0; frame < 3; ++frame) {
            Step();
            effects.StepParticles();
            const EffectInstance& made = effects.GetInstance(stars.GetInstanceId());
            EXPECT_EQ(made.emitter, &stars);
            EXPECT_EQ(made.pass, 2);
            EXPECT_EQ(made.ownCamera, 0);
            EXPECT_FLOAT_EQ(made.position.x, -2.5f);
            EXPECT_FLOAT_EQ(made.position.y, 101.0f);
            EXPECT_FLOAT_EQ(made.position.z, 0.0f);
            EXPECT_FLOAT_EQ(made.rotation.x, 180.0f);
            EXPECT_FLOAT_EQ(made.rotation.y, 0.0f);
            EXPECT_FLOAT_EQ(made.rotation.z, 0.0f);
            EXPECT_FLOAT_EQ(made.scale.x, -1.0f);
            EXPECT_FLOAT_EQ(made.scale.y, -1.0f);
            EXPECT_FLOAT_EQ(made.scale.z, 0.5f);
        }
        EXPECT_GT(effects.GetLiveCount(), 0) << "the stars loop while the login stands";
        EXPECT_EQ(effects.GetUsedIdCount(), 1u);
        m_login->Exit();
        EXPECT_EQ(stars.GetEffectNumber(), -1);
        EXPECT_EQ(effects.GetLiveCount(), 0);
        EXPECT_EQ(effects.GetUsedIdCount(), 0u);
        m_login.reset();
    }
}

TEST_F(StateLogin, ANewLoginStartsWithNoFriendAddedNames) {
    CFriendAddedQueue queue;
    queue.OnMsg(&MsgWriter(MSG_FRIEND_ADDED_BY).str("Amy").Get());
    ASSERT_EQ(queue.Count(), 1u);
    Enter();
    EXPECT_EQ(queue.Count(), 0u);
}

TEST_F(StateLogin, NoFreedBufferKeepsTheTypedPassword) {
    const std::string password = "Zq7-marker-pw-twenty";  // the box's limit, 20
    Enter();
    Type("UserName", "player");
    auto* const box = m_ui.FindControlAs<Ctl2D::CCtlEdit>("Password");
    ASSERT_NE(box, nullptr);
    g_secretFrees = 0;
    g_scanFrees   = true;
    for (const char c : password) {
        box->GetTextEngine()->HandleChar(static_cast<uint8_t>(c));
        box->GetTextEngine()->BuildDrawPlan(0);  // the frame drawn after each key
    }
    ASSERT_EQ(box->GetTextEngine()->GetDisplayText(), password);  // read in place, not copied
    Click("OK");
    for (int frame = 0; frame < 5; ++frame) {
        Step();
    }
    EXPECT_EQ(m_login->GetPhase(), LoginPhase::Sent);
    m_login.reset();
    m_ui.LoadScreen("Login\\MrvLogin.xml");  // the boxes go with their screen
    g_scanFrees = false;
    EXPECT_EQ(g_secretFrees.load(), 0) << "blocks freed with the password in them";
}

TEST_F(StateLogin, AnEmptyAccountOrPasswordNeverConnects) {
    Enter();
    for (const auto& [account, password] :
         std::vector<std::pair<std::string, std::string>>{{"", "pw"}, {"player", ""}}) {
        LogIn(account, password);
        EXPECT_EQ(BoxText(), "帐号密码为空,请重新输入");
    }
    EXPECT_EQ(m_net->connects, 0);
}

TEST_F(StateLogin, RefusalsShowTheirTextAndCloseTheConnection) {
    const std::pair<int32_t, const char*> CASES[] = {
        {-2, "帐号密码错误 请重新输入!"},   {-3, "令牌错误或者令牌验证失败"},
        {-4, "此帐号已被封!"},             {-5, "版本错误 请下载最新客户端!"},
        {-11, "令牌服务器错误"},           {-12, "矩阵卡服务器错误"},
        {-13, "获取矩阵卡密码对应编号失败"}, {-14, "矩阵卡密码错误或者验证失败"},
        {-1, "无法登录!"},                 {7, "无法登录!"},
    };
    Enter();
    std::filesystem::create_directories(AccountFile().parent_path());
    std::ofstream(AccountFile()) << "kept";
    for (const auto& [result, text] : CASES) {
        SCOPED_TRACE(result);
        Send();
        Deliver(Reply(result));
        EXPECT_EQ(BoxText(), text);
        EXPECT_FALSE(m_net->IsConnected());
        EXPECT_EQ(m_login->GetPhase(), LoginPhase::Idle);
        Step();
        EXPECT_EQ(BoxText(), text) << "a refusal is no dropped link";
    }
    EXPECT_EQ(ReadWholeFile(AccountFile()), "kept");
    EXPECT_EQ(Count(MSG_LOGIN_ENTERED), 0);
}

TEST_F(StateLogin, Version10Minor211And212PassAnd213DoesNot) {
    struct Case {
        uint16_t major, minor;
        bool     accepted;
    };
    for (const Case c : {Case{10, 211, true}, Case{10, 212, true}, Case{10, 213, false},
                         Case{11, 211, false}}) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        IStateHost::PlayTimeStage() = 5;
        IStateHost::SetPlayTimeStart(123);
        Enter();
        EXPECT_EQ(IStateHost::GetPlayTimeStart(), 0u) << "a new login state forgets the count";
        Send();
        Deliver(Accepted(c.major, c.minor));
        EXPECT_EQ(Count(MSG_LOGIN_ENTERED), c.accepted ? 1 : 0);
        EXPECT_EQ(m_ui.IsFading(), c.accepted);
        EXPECT_TRUE(m_net->IsConnected());
        if (!c.accepted) {
            EXPECT_EQ(BoxText(), "服务器与客户端版本不匹配!");
        }
        EXPECT_EQ(m_config.m_nickname, "Nick");
        EXPECT_EQ(m_config.m_hasCharacter, 1);
        EXPECT_EQ(CSecurityPassword::GetInstance().m_hasPassword, 1);
        // The play-time reminder counts from an accepted login only.
        EXPECT_EQ(IStateHost::PlayTimeStage(), c.accepted ? 0 : 5);
        EXPECT_EQ(IStateHost::GetPlayTimeStart(),
                  c.accepted ? m_instance.GetLocalTime()->GetTime() : 0u);
        IStateHost::PlayTimeStage() = 5;
        m_ui.StopFade();
        m_net->sent.clear();
    }
}

TEST_F(StateLogin, AnAcceptedLoginWritesOrDeletesTheAccountFileAndTheGoAheadLeavesForTheServerList) {
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save);
        Enter();
        Check("SaveID")->SetChecked(save);
        Send();
        Deliver(Accepted(10, 211));
        EXPECT_EQ(std::filesystem::exists(AccountFile()), save);
        if (save) {
            EXPECT_EQ(ReadWholeFile(AccountFile()), "player");
        }
        Deliver(MsgWriter(MSG_LOGIN_GO_AHEAD).u8(3).Get());
        EXPECT_EQ(m_room.m_stageVariant, 3);
        EXPECT_EQ(m_login->GetNextState(), STATE_LOBBY_SEL);
        for (int frame = 0; frame < 80 && m_login->IsLeaving(); ++frame) {
            Step(50);
        }
        EXPECT_FALSE(m_login->IsLeaving());
        EXPECT_EQ(m_states.GetRequestedId(), STATE_LOBBY_SEL);
        EXPECT_EQ(m_background.GetRequestedId(), STATE_LOBBY_SEL);
        EXPECT_NE(CStateMgr::GetHeartbeatStamp(), 0u);
        CStateMgr::SetHeartbeatStamp(0);
        m_ui.StopFade();
    }
}

TEST_F(StateLogin, TheAccountFileFillsTheNameWithAtMostTwentyBytesOnAWholeCharacter) {
    struct Case {
        std::string file;
        std::string shown;
        bool        ticked;
    };
    const std::string name19 = "abcdefghijklmnopqrs";
    const Case        CASES[] = {
        {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst", true},
        {name19 + Gbk("张"), name19, true},  // the character's second byte is past 20
        {"", "", false},
    };
    std::filesystem::create_directories(AccountFile().parent_path());
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.file);
        WriteWholeFile(AccountFile(), c.file);
        Enter();
        EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlEdit>("UserName")->GetTextEngine()->GetText(),
                  c.shown);
        EXPECT_EQ(Check("SaveID")->IsChecked(), c.ticked);
    }
}

TEST_F(StateLogin, APendingConnectTimesOutAfterThirtySeconds) {
    m_net->course = CFakeNetHandler::Course::Hangs;
    Enter();
    LogIn();
    Step(0);  // the timer starts
    Frame(30000);
    m_login->MainStep();
    EXPECT_EQ(BoxText(), "登录中……");
    Step(1);
    EXPECT_EQ(BoxText(), "连接超时……");
    EXPECT_FALSE(m_net->IsConnectPending());
    EXPECT_EQ(m_login->GetPhase(), LoginPhase::Idle);
}

TEST_F(StateLogin, AnAttemptThatEndsUnconnectedSaysSoAtOnce) {
    m_net->course = CFakeNetHandler::Course::Refuses;
    Enter();
    LogIn();
    Step();
    EXPECT_EQ(BoxText(), "无法连接服务器");
    EXPECT_EQ(m_login->GetPhase(), LoginPhase::Idle);
    EXPECT_TRUE(m_net->sent.empty());
}

TEST_F(StateLogin, ALinkDroppedAfterTheRequestSaysTheLoginFailed) {
    Enter();
    Send();
    m_net->Drop();
    Step();
    EXPECT_EQ(BoxText(), "无法登录服务器");
    EXPECT_EQ(m_login->GetPhase(), LoginPhase::Idle);
}

TEST_F(StateLogin, ASecondCheckRequestReplacesTheHeldDialogAndShortMessagesAreIgnored) {
    Enter();
    Send();
    Deliver(CMsg(MSG_LOGIN_TOKEN_ASK));
    CDialogBase* const first = m_login->GetOpenDialog();
    ASSERT_NE(first, nullptr);
    Step();
    Deliver(CMsg(MSG_LOGIN_TOKEN_ASK));
    ASSERT_NE(m_login->GetOpenDialog(), nullptr);
    Step();
    EXPECT_EQ(m_ui.GetDialogCount(), 1u) << "the first dialog left the stack";

    Deliver(MsgWriter(MSG_LOGIN_CARD_ASK).str("A1B2C3D4").Get());
    Deliver(Reply(0));     // short: no version follows
    Deliver(CMsg(MSG_LOGIN_CARD_ASK));  // short: no cells
    Deliver(CMsg(MSG_LOGIN_GO_AHEAD));  // short: no byte
    EXPECT_FALSE(m_login->IsLeaving());
    EXPECT_EQ(Count(MSG_LOGIN_ENTERED), 0);
}

TEST_F(StateLogin, TheMatrixCardArrivesCutToSixBytes) {
    Enter();
    Send();
    Deliver(MsgWriter(MSG_LOGIN_CARD_ASK).str("A1B2C3D4").Get());
    Step();  // the token slot is empty: the card dialog runs
    auto* const dialog = dynamic_cast<CJuZhenKaDlg*>(m_login->GetOpenDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetCells(), "A1B2C3");
}

TEST_F(StateLogin, ThePasswordReachesNoFile) {
    Enter();
    Check("SaveID")->SetChecked(true);
    LogIn("player", MARKER_PASSWORD);
    Step();
    Deliver(Accepted(10, 211));
    m_login.reset();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(ReadWholeFile(entry.path()).find(MARKER_PASSWORD), std::string::npos)
                << entry.path();
        }
    }
}

}  // namespace

TEST_F(StateLogin, EveryLoginScreenBuildsTheCatalogueAnew) {
    std::unique_ptr<CItemInfoMgr> catalogue = std::make_unique<CItemInfoMgr>();
    // The new one is made before the old goes, so the two never share an address here.
    m_states.m_rebuildCatalogue = [&catalogue] { catalogue = std::make_unique<CItemInfoMgr>(); };
    for (int visit = 0; visit < 2; ++visit) {
        const CItemInfoMgr* const before = g_pItemInfoMgr;
        Enter();
        EXPECT_NE(g_pItemInfoMgr, nullptr);
        EXPECT_NE(g_pItemInfoMgr, before);
        EXPECT_FALSE(g_pItemInfoMgr->IsCheckStarted()) << "the new one asks for its lists again";
    }
    m_states.m_rebuildCatalogue = nullptr;
}

// Accepted or refused, the reply switches the pet-status refresh on with no last request, so
// the lobby or hall asks in its first frame whatever the clock says.
TEST_F(StateLogin, TheLoginReplyMakesThePetStatusRefreshDueAtOnce) {
    for (const int32_t result : {0, -2}) {
        SCOPED_TRACE(result);
        CPlayerInfoMgr players;
        CPlayerInfo    local;
        players.AddPlayer(local, true, true);
        auto pet   = std::make_unique<CAvatarInfo>();
        pet->petId = 5;
        players.GetLocalPlayer()->SetPet(0, std::move(pet));
        players.GetLocalPlayer()->SetCarriedPet(0);
        const uint32_t now               = m_instance.GetLocalTime()->GetTime();
        players.m_lastPetStatusRequestMs = now;
        EXPECT_FALSE(players.TakePetStatusTurn(now + 10));
        Enter();
        Send();
        Deliver(result == 0 ? Accepted(10, 211) : Reply(result));
        EXPECT_TRUE(players.IsPeriodicRefreshOn());
        EXPECT_TRUE(players.TakePetStatusTurn(now + 10));
        EXPECT_FALSE(players.TakePetStatusTurn(now + 20)) << "then every five minutes";
        m_ui.StopFade();
    }
}
