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
#include "avatar/KXDancer.h"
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
    CTestServer        server(ScriptFile("kx_play.lua"));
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

namespace {

// What a game left in the state just before it ended.
struct KXGameSeen {
    int32_t              otherScore = 0, otherPetScore = 0;
    size_t               queued = 0, judged = 0;
    std::vector<int32_t> prizes;
    std::vector<uint8_t> rowSeats;
    uint8_t              leftSeatPosition = 0;
};

// The server's echoes and results against kx_results.lua: a Normal game that ends with the own
// seat put out, a pet game that ends with a granted leave after its fade.
TEST(GamePlayKXScript, EchoesBonusesPrizesResultsAndBothWaysOut) {
    CTempDir     home;
    CScopedEnv   env("XDG_DATA_HOME", (home.Path() / "data").string());
    CInstanceMgr instance;
    CTestServer        server(ScriptFile("kx_results.lua"));
    INetHandler* const client = instance.GetNetHandler();

    std::unique_ptr<CStateGamePlay_KX> state;
    std::vector<int32_t>               requests;
    std::vector<KXGameSeen>            seen;
    uint32_t                           now   = 1000;
    int                                games = 0;
    const auto                         start = [&](CMsg&) {
        ++games;
        KXPlayRoom room;
        room.ownSeat   = 0;
        room.subMode   = games == 1 ? 0 : 7;
        room.seated    = {true, true, games == 1, false, false, false};
        room.names     = {"own", "other", "third", "", "", ""};
        room.players   = games == 1 ? 3 : 2;
        state          = std::make_unique<CStateGamePlay_KX>(room);
        KXPlayHooks& h = state->Hooks();
        h.now          = [&now] { return now; };
        h.normalNow = [&instance] { return instance.GetNormalTimer()->GetTime(); };
        h.send = [client](const CMsg& m, int32_t flag) { client->Send(m, flag); };
        h.request = [&requests](int32_t id) { requests.push_back(id); };
        h.playSE  = [](int32_t) {};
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
        now += 20;
        state->MainStep();
        if (requests.size() == static_cast<size_t>(games)) {
            KXGameSeen s;
            if (const CKXDancer* const other = state->GetDancer(state->SeatToPosition(1))) {
                s.otherScore    = other->totalScore;
                s.otherPetScore = other->kxPetScore;
            }
            s.queued = state->GetPendingDances().size();
            s.judged = state->GetJudgedGrades().size();
            for (const ActPendingAward& p : state->GetActPrizes().pending) {
                s.prizes.push_back(p.key);
            }
            for (const KXResultEntry& e : state->GetResultRows()) {
                s.rowSeats.push_back(e.seat);
            }
            s.leftSeatPosition = state->SeatToPosition(2);
            seen.push_back(s);
            state->Exit();
            state.reset();
        }
    });
    client->RemoveHandler(handler);
    EXPECT_EQ(requests, (std::vector<int32_t>{16, 16}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].otherScore, 300);
    EXPECT_EQ(seen[0].judged, 1u);  // the MISS is not listed
    EXPECT_EQ(seen[0].prizes, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(seen[0].rowSeats, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(seen[0].leftSeatPosition, KX_NO_POSITION);
    EXPECT_EQ(seen[1].otherScore, 250);
    EXPECT_EQ(seen[1].otherPetScore, 250);
    EXPECT_EQ(seen[1].rowSeats, (std::vector<uint8_t>{1}));
}

}  // namespace
