// The beat-battle play state over the wire against kx_play.lua: each start (4079) builds a
// state as the room would, with the start's seed; the state reports ready, takes the start
// time on the server's clock, lets an onlooker leave with Q and cashes a crazy move in. The
// mode thread's rules are not needed here: the frame runs without them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ScriptSessionSupport.h"
#include "TestSupport.h"
#include "avatar/KXDancer.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/LocalTime.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"

namespace {

// A beat-battle play session against a script: each start (4079) builds a state on the room
// `roomFor` makes of it, its hooks on the test's clock and connection; keep-alives are answered.
class GamePlayKXScript : public testing::Test {
protected:
    GamePlayKXScript() : m_env("XDG_DATA_HOME", (m_home.Path() / "data").string()) {}

    // Runs `script` to its end; `eachPump` runs after every pump while a state stands.
    void Run(const char* script, const std::function<std::optional<KXPlayRoom>(CMsg&)>& roomFor,
             const std::function<void()>& eachPump) {
        CTestServer        server(ScriptFile(script));
        INetHandler* const client  = m_instance.GetNetHandler();
        const auto*        handler = client->AddHandler([&](CMsg& msg) {
            if (msg.GetID() == MSG_KEEP_ALIVE) {
                client->Send(CMsg(MSG_KEEP_ALIVE_ACK), 0);
                return;
            }
            msg.Clear();
            if (msg.GetID() == MSG_ROOM_START_BEAT_BATTLE_ACK) {
                ++m_games;
                if (const std::optional<KXPlayRoom> room = roomFor(msg)) {
                    Start(*room);
                }
            } else if (m_state) {
                m_state->OnMessage(msg);
            }
        });
        RunScriptSession(server, *client, {}, [&] {
            if (m_state) {
                eachPump();
            }
        });
        client->RemoveHandler(handler);
    }
    // The game over: the state leaves as the room would take it back.
    void EndGame() {
        m_state->Exit();
        m_state.reset();
    }

    CTempDir                           m_home;
    CScopedEnv                         m_env;
    CInstanceMgr                       m_instance;
    std::unique_ptr<CStateGamePlay_KX> m_state;
    std::vector<int32_t>               m_requests;
    uint32_t                           m_now   = 1000;
    int                                m_games = 0;

private:
    void Start(const KXPlayRoom& room) {
        m_state                   = std::make_unique<CStateGamePlay_KX>(room);
        KXPlayHooks&       h      = m_state->Hooks();
        INetHandler* const client = m_instance.GetNetHandler();
        h.now                     = [this] { return m_now; };
        h.normalNow               = [this] { return m_instance.GetNormalTimer()->GetTime(); };
        h.send    = [client](const CMsg& m, int32_t flag) { client->Send(m, flag); };
        h.request = [this](int32_t id) { m_requests.push_back(id); };
        h.playSE  = [](int32_t) {};
    }
};

TEST_F(GamePlayKXScript, TwoGamesFromTheStartToTheLeave) {
    std::vector<uint32_t> seeds;
    std::vector<int32_t>  phasesAtQ;
    bool                  asked = false, cashed = false;
    Run(
        "kx_play.lua",
        [&](CMsg& msg) -> std::optional<KXPlayRoom> {
            int32_t  result = -1;
            uint32_t seed   = 0;
            msg.ReadData(&result, sizeof(result));
            msg.ReadData(&seed, sizeof(seed));
            EXPECT_FALSE(msg.IsBad());
            EXPECT_EQ(result, 0);
            if (msg.IsBad() || result != 0) {
                return std::nullopt;
            }
            seeds.push_back(seed);
            KXPlayRoom room;
            room.ownSeat = m_games == 1 ? 6 : 0;  // an onlooker first, then a player
            room.subMode = m_games == 1 ? 0 : 7;  // the pet sub-mode starts a second after the time
            room.seed    = seed;
            asked = cashed = false;
            return room;
        },
        [&] {
            ++m_now;
            m_state->MainStep();
            if (m_games == 1 && m_state->GetPlayPhase() == 3 && !asked) {
                asked = true;
                phasesAtQ.push_back(m_state->GetPlayPhase());
                m_state->OnKeyDown(KX_KEY_Q, KX_QUIT_FLAG, nullptr);
            }
            if (m_games == 2 && m_state->GetPlayPhase() == 5 && !cashed) {
                cashed = true;
                m_state->FeedCrazyGauge(0);
                m_state->FeedCrazyGauge(1);
                uint8_t flag  = 1;
                int32_t grade = 0;
                m_state->OnCrazyMove(&flag, &grade);
                m_requests.push_back(6);  // the song's end would come from the results
            }
            if (m_requests.size() == static_cast<size_t>(m_games)) {
                EndGame();
            }
        });
    EXPECT_EQ(seeds, (std::vector<uint32_t>{4242, 77}));
    EXPECT_EQ(m_requests, (std::vector<int32_t>{16, 6}));
    EXPECT_EQ(phasesAtQ, (std::vector<int32_t>{3}));
}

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
TEST_F(GamePlayKXScript, EchoesBonusesPrizesResultsAndBothWaysOut) {
    std::vector<KXGameSeen> seen;
    Run(
        "kx_results.lua",
        [&](CMsg&) -> std::optional<KXPlayRoom> {
            KXPlayRoom room;
            room.ownSeat = 0;
            room.subMode = m_games == 1 ? 0 : 7;
            room.seated  = {true, true, m_games == 1, false, false, false};
            room.names   = {"own", "other", "third", "", "", ""};
            room.players = m_games == 1 ? 3 : 2;
            return room;
        },
        [&] {
            m_now += 20;
            m_state->MainStep();
            if (m_requests.size() == static_cast<size_t>(m_games)) {
                KXGameSeen s;
                if (const CKXDancer* const other = m_state->GetDancer(m_state->SeatToPosition(1))) {
                    s.otherScore    = other->totalScore;
                    s.otherPetScore = other->kxPetScore;
                }
                s.queued = m_state->GetPendingDances().size();
                s.judged = m_state->GetJudgedGrades().size();
                for (const ActPendingAward& p : m_state->GetActPrizes().pending) {
                    s.prizes.push_back(p.key);
                }
                for (const KXResultEntry& e : m_state->GetResultRows()) {
                    s.rowSeats.push_back(e.seat);
                }
                s.leftSeatPosition = m_state->SeatToPosition(2);
                seen.push_back(s);
                EndGame();
            }
        });
    EXPECT_EQ(m_requests, (std::vector<int32_t>{16, 16}));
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
