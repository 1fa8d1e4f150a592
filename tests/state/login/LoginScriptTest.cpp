// The login and the server selection against the test server's script, over the real sealed
// connection: the screens as the player sees them, the messages as the server checks them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/login/StateLogin.h"
#include "state/serversel/StateLobbySel.h"
#include "testserver/TestServerProcess.h"

namespace {

// Passed to every RunUntil as its limit of 20 seconds, so it bounds one wait, not a whole test: a
// test with several waits can take several times as long.
constexpr uint32_t LOGIN_SCRIPT_WAIT_MS = 20000;

// Start launches a server for one named script case and submits the login form, ToSelection swaps
// the login state for the server selection, and ExpectPassed asks the server for its verdict. In
// between, RunUntil drives whichever state m_current points to.
class LoginScript : public CStateScreenFixture {
protected:
    LoginScript() {
        Install("Login/MrvLogin.xml");
        Install("LobbySel/MrvLobbySel.xml");
        Install("logindlg/LingPaiDlg.xml");
        Install("logindlg/JuZhenKaDlg.xml");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;  // the scripted connection is gone
        // The handler looks up m_current when a message arrives, so one registration serves both
        // the login and the selection.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();
            if (m_current != nullptr) {
                m_current->OnMessage(msg);
            }
        });
        CStateLobbySel::ForgetChoice();
    }
    // The link closes first and m_current is cleared before the states go, because the handler
    // would otherwise pass messages to a destroyed state.
    ~LoginScript() override {
        m_instance.GetNetHandler()->Close();
        m_current = nullptr;
        m_selection.reset();
        m_login.reset();
        m_server.reset();
    }

    // The password goes both to the script and into the form, so the two agree. A failed ASSERT
    // leaves only this function, and the calling test runs on.
    void Start(const std::string& scriptCase, const std::string& password = "secret") {
        // The last run's server may have gone before its close reached us: a new login must
        // not find that link still open.
        m_instance.GetNetHandler()->Close();
        m_server =
            StartScriptServer(m_dir, "login.lua", {{"case", scriptCase}, {"password", password}});
        ASSERT_NE(m_server->GetPort(), 0) << m_server->GetOutput();
        // The port is known only once the server is up, and it has to be in the configuration
        // before the login is submitted.
        m_config.ApplyCommandToken(1, std::to_string(m_server->GetPort()));
        m_login = std::make_unique<CStateLogin>();
        m_login->Load2DInterface();
        m_login->Initialize();
        m_current = m_login.get();
        Type("UserName", "player");
        Type("Password", password);
        Click("OK");
    }
    // Frames of the current state, the connection pumped, until `done` holds.
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, LOGIN_SCRIPT_WAIT_MS, done, [&] {
            Frame(5);
            m_ui.RenderFade();
            if (m_current != nullptr) {
                m_current->MainStep();
            }
        });
    }
    // The login hands over: the server selection takes the screen.
    void ToSelection() {
        // Waits for the login's own request to change state; on failure the message box text and
        // the server output show which side stopped.
        ASSERT_TRUE(RunUntil([&] { return m_states.GetRequestedId() == STATE_LOBBY_SEL; }))
            << BoxText() << "\n" << m_server->GetOutput();
        m_login->Exit();
        m_selection = std::make_unique<CStateLobbySel>();
        m_selection->Load2DInterface();
        m_selection->Initialize();
        m_current = m_selection.get();
    }
    // The script's end is awaited with frames still running, since the server may need the
    // client's replies to get there. Only then is the exit code read, where 0 means the script's
    // checks held.
    void ExpectPassed() {
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); })) << m_server->GetOutput();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }

    std::unique_ptr<CTestServer>    m_server;
    std::unique_ptr<CStateLogin>    m_login;
    std::unique_ptr<CStateLobbySel> m_selection;
    // Not owning: points into m_login or m_selection, or is null when no state should get frames
    // or messages.
    IState*                         m_current = nullptr;
};

TEST_F(LoginScript, AGoodLoginReachesTheChannelAndSwitchesThePasswordOn) {
    Start("good");
    ToSelection();
    ASSERT_TRUE(RunUntil([&] { return m_selection->IsListComplete() && m_selection->IsOpen(); }))
        << m_server->GetOutput();
    m_selection->EnterChannel();
    ExpectPassed();
    EXPECT_EQ(m_selection->GetNextState(), STATE_COMMUNITY_HALL);
    // The room keeps the name in GBK while the literal here is UTF-8, hence the conversion.
    EXPECT_EQ(GbkToUtf8(m_room.m_channelName), "新手频道");
}

TEST_F(LoginScript, RefusedLoginsShowTheirText) {
    for (const auto& refusal :
         {std::pair{"wrong", "帐号密码错误 请重新输入!"}, std::pair{"banned", "此帐号已被封!"}}) {
        const std::string scriptCase = refusal.first;
        const std::string text       = refusal.second;
        SCOPED_TRACE(scriptCase);
        Start(scriptCase);
        EXPECT_TRUE(RunUntil([&] { return BoxText() == text; })) << BoxText();
        ExpectPassed();
        // After a refusal the login must be back at rest, not stuck halfway through an attempt.
        EXPECT_EQ(m_login->GetPhase(), LoginPhase::Idle);
    }
}

TEST_F(LoginScript, AFullChannelSaysSoAndShowsItsCrowd) {
    Start("full");
    ToSelection();
    ASSERT_TRUE(RunUntil([&] { return m_selection->IsListComplete() && m_selection->IsOpen(); }));
    m_selection->ChooseChannel(1);
    m_selection->EnterChannel();
    EXPECT_TRUE(RunUntil([&] { return BoxText() == "频道已满,请尝试其他频道"; })) << BoxText();
    EXPECT_TRUE(m_ui.FindControl("ChannelState1")->IsShownFlag());
    ExpectPassed();
}

TEST_F(LoginScript, ALinkClosedAfterTheRequestOrTheListIsNoSuccess) {
    Start("close_login");
    EXPECT_TRUE(RunUntil([&] { return BoxText() == "无法登录服务器"; })) << BoxText();
    ExpectPassed();

    Start("close_list");
    ToSelection();
    ExpectPassed();
    // The result is ignored on purpose: the wait only gives the client time to notice the close,
    // and the checks below decide.
    RunUntil([&] { return !m_instance.GetNetHandler()->IsConnected(); });
    EXPECT_FALSE(m_selection->IsListComplete());
    m_selection->EnterChannel();  // nothing to enter, and nothing breaks
}

TEST_F(LoginScript, TheTokenAndTheMatrixCardAreAskedBeforeTheLogin) {
    Start("token");
    ASSERT_TRUE(RunUntil([&] { return m_ui.FindControl("EditLingPai") != nullptr; }));
    Type("EditLingPai", "998877");
    Click("LingPai-OK");
    // No frame runs between the click and this check, so the click itself has to put up the text.
    EXPECT_EQ(BoxText(), "登录中……");
    // The login's next state is enough here; the selection is never built, so m_current stays on
    // the login.
    EXPECT_TRUE(RunUntil([&] { return m_login->GetNextState() == STATE_LOBBY_SEL; }))
        << m_server->GetOutput();
    ExpectPassed();

    Start("card");
    ASSERT_TRUE(RunUntil([&] { return m_ui.FindControl("EditJuZhenKa2") != nullptr; }));
    Type("EditJuZhenKa0", "12");
    Type("EditJuZhenKa1", "34");
    Type("EditJuZhenKa2", "56");
    Click("JuZhenKa-OK");
    EXPECT_TRUE(RunUntil([&] { return m_login->GetNextState() == STATE_LOBBY_SEL; }))
        << m_server->GetOutput();
    ExpectPassed();
}

TEST_F(LoginScript, AMarkerPasswordIsInNoFileLogOrServerOutput) {
    const std::string marker = "Qx9-marker-secret";
    // Created before Start and inside m_dir, at the threshold that admits all levels, so the
    // login's log lines land where the scan below looks.
    const CLogMgr     log(m_dir.Path() / "state" / "login-log.xml", LOG_THRESHOLD_ALL);
    Start("good", marker);
    ToSelection();
    ASSERT_TRUE(RunUntil([&] { return m_selection->IsListComplete() && m_selection->IsOpen(); }));
    m_selection->EnterChannel();
    ExpectPassed();
    EXPECT_EQ(m_server->GetOutput().find(marker), std::string::npos);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(ReadWholeFile(entry.path()).find(marker), std::string::npos) << entry.path();
        }
    }
}

}  // namespace
