// The beat-battle rules' messages against the test server's kx_rules.lua: three short games
// played on a driven clock, and what the rules sent handed to the server in order on a real
// connection, where the script reads every field.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "KXModeFixture.h"
#include "MsgWriter.h"
#include "TestSupport.h"
#include "net/NetHandler.h"
#include "testserver/TestServerProcess.h"

namespace {

class KXRulesScript : public KXRulesTest {
protected:
    KXRulesScript() : m_env("XDG_DATA_HOME", (m_home.Path() / "data").string()) {
        SetSong(120.0f, 0.0f, 2, 60);
    }

    CTempDir   m_home;
    CScopedEnv m_env;
};

TEST_F(KXRulesScript, TheServerReadsEveryJudgementOfNormalSyncAndPetGames) {
    Start(0);
    RunTo(3 * 2000 + 500);
    Press(0x50);  // a 2
    PressInBar(4, 1840);

    Start(2);
    PressInBar(4, PERFECT);
    RunTo(5 * 2000 + 1000);
    PressInBar(6, PERFECT);

    Start<CKXModePet>(7);
    int32_t bar = 4;
    while (m_mode->GetLevel() < 6 && bar < 30) {
        PressInBar(bar++, PERFECT);
    }
    PressInBar(bar++, PERFECT);                           // the player
    PressInBar(bar++, PERFECT);                           // the pet
    RunTo(static_cast<uint32_t>(bar - 1) * 2000 + 1000);  // the player's bar passes
    PressInBar(bar + 1, PERFECT);                         // the pet's, skipped

    CTestServer server(
        TestServerScript::File(TestSourcePath("tools/testserver/scripts") / "kx_rules.lua"));
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    const std::unique_ptr<INetHandler> net = CreateWirelink();
    ASSERT_TRUE(net->Connect("127.0.0.1", server.GetPort()));
    for (const SSentMsg& sent : m_sent) {
        net->Send(MsgWriter(sent.id).bytes(sent.body).Get(), 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server.Wait(0) < 0 && std::chrono::steady_clock::now() < deadline) {
        net->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
}

}  // namespace
