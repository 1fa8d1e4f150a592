// The beat-battle play state over the wire against kx_play.lua: each start (4079) builds a
// state as the room would, with the start's seed; the state reports ready, takes the start
// time on the server's clock, lets an onlooker leave with Q and cashes a crazy move in. The
// mode thread's rules are not needed here: the frame runs without them.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "InstanceMgr.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/LocalTime.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"

namespace {

TEST(GamePlayKXScript, TwoGamesFromTheStartToTheLeave) {
    CTempDir     home;
    CScopedEnv   env("XDG_DATA_HOME", (home.Path() / "data").string());
    CInstanceMgr instance;
    CTestServer  server(
         TestServerScript::File(TestSourcePath("tools/testserver/scripts") / "kx_play.lua"));
    INetHandler* const client = instance.GetNetHandler();

    std::unique_ptr<CStateGamePlay_KX> state;
    std::vector<uint32_t>              seeds;
    std::vector<int32_t>               requests;
    std::vector<int32_t>               phasesAtQ;
    uint32_t                           now   = 1000;
    int                                games = 0;
    bool                               asked = false, cashed = false;
    const auto                         start = [&](CMsg& msg) {
        int32_t  result = -1;
        uint32_t seed   = 0;
        msg.ReadData(&result, sizeof(result));
        msg.ReadData(&seed, sizeof(seed));
        ASSERT_FALSE(msg.IsBad());
        ASSERT_EQ(result, 0);
        seeds.push_back(seed);
        ++games;
        KXPlayRoom room;
        room.ownSeat = games == 1 ? 6 : 0;  // an onlooker first, then a player
        room.subMode = games == 1 ? 0 : 7;  // the pet sub-mode starts a second after the time
        room.seed      = seed;
        state          = std::make_unique<CStateGamePlay_KX>(room);
        KXPlayHooks& h = state->Hooks();
        h.now          = [&now] { return now; };
        h.normalNow = [&instance] { return instance.GetNormalTimer()->GetTime(); };
        h.send = [client](const CMsg& m, int32_t flag) { client->Send(m, flag); };
        h.request = [&requests](int32_t id) { requests.push_back(id); };
        h.playSE  = [](int32_t) {};
        asked = cashed = false;
    };
    const auto* handler = client->AddHandler([&](CMsg& msg) {
        if (msg.GetID() == MSG_KEEP_ALIVE) {
            client->Send(CMsg(MSG_KEEP_ALIVE_ACK), 0);
            return;
        }
        msg.Clear();
        if (msg.GetID() == MSG_ROOM_START_BEAT_BATTLE_ACK) {
            start(msg);
        } else if (state) {
            state->OnMessage(msg);
        }
    });
    RunScriptSession(server, *client, {}, [&] {
        if (!state) {
            return;
        }
        ++now;
        state->MainStep();
        if (games == 1 && state->GetPlayPhase() == 3 && !asked) {
            asked = true;
            phasesAtQ.push_back(state->GetPlayPhase());
            state->OnKeyDown(KX_KEY_Q, KX_QUIT_FLAG, nullptr);
        }
        if (games == 2 && state->GetPlayPhase() == 5 && !cashed) {
            cashed = true;
            state->FeedCrazyGauge(0);
            state->FeedCrazyGauge(1);
            uint8_t flag  = 1;
            int32_t grade = 0;
            state->OnCrazyMove(&flag, &grade);
            requests.push_back(6);  // the song's end would come from the results
        }
        if (requests.size() == static_cast<size_t>(games)) {
            state->Exit();
            state.reset();
        }
    });
    client->RemoveHandler(handler);
    EXPECT_EQ(seeds, (std::vector<uint32_t>{4242, 77}));
    EXPECT_EQ(requests, (std::vector<int32_t>{16, 6}));
    EXPECT_EQ(phasesAtQ, (std::vector<int32_t>{3}));
}

}  // namespace
