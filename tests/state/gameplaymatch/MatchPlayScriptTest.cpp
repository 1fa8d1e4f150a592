// A match against the test server's match script over the real connection: the five rounds
// asked for and loaded, the start on the server's clock, two dance groups reported a round as
// the server checks them field by field, the echoes of both seats, and the end of each song.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "DanceWriter.h"
#include "InstanceMgr.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "net/MsgIds.h"
#include "state/gameplaymatch/StateGameplayMatch.h"

namespace {

TEST(MatchPlayScript, FiveRoundsArePlayedAsTheServerLeads) {
    const CTempDir   home;
    const CScopedEnv env("XDG_DATA_HOME", (home.Path() / "data").string());
    CInstanceMgr     instance;
    CTestServer      server(
             TestServerScript::File(TestSourcePath("tools/testserver/scripts") / "match_play.lua"));
    INetHandler* const client = instance.GetNetHandler();

    // Six groups of two beats, 125 ms a beat: each round's chart ends once its two groups are
    // reported.
    PasRecord record;
    record.headerValue = 4;
    for (int g = 0; g < 6; ++g) {
        record.groups.push_back({0, 2, {PasStepRecord{"step.mot", 0, 10, 1.0f}}});
    }
    const std::string bytes = EncodePas(record);
    CDanceSequence    sequence;
    ASSERT_TRUE(sequence.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "match"));

    MatchPlayRoom room;
    room.playerCount = 2;
    CStateGameplayMatch           state(room, false);
    std::array<int, MATCH_ROUNDS> reports{}, roundsDone{};
    std::vector<uint32_t>         songIds;
    MatchServices                 svc;
    svc.serverNow = [&instance] { return instance.GetNormalTimer()->GetTime(); };
    svc.send      = [&](CMsg& msg, int32_t flag) {
        if (msg.GetID() == MSG_PLAY_REPORT) {
            ++reports[state.GetCurRound()];
        }
        if (msg.GetID() == MSG_PLAY_ROUND_DONE) {
            ++roundsDone[state.GetCurRound()];
        }
        client->Send(msg, flag);
    };
    svc.loadRound = [&](uint8_t, const MatchRoundData& data) -> std::optional<MatchRoundSong> {
        songIds.push_back(data.songId);
        MatchRoundSong song;
        song.chartSeconds = 1;
        song.measures     = 2;
        song.sequence     = &sequence;
        return song;
    };
    bool songStarted = false;
    svc.startChart   = [&](uint8_t, int32_t) { songStarted = true; };
    svc.stepChart    = [&](uint8_t round) { return reports[round] >= 2; };
    state.SetServices(std::move(svc));
    CDancer* const own   = state.GetSession().Seat(0, std::make_unique<CDancer>(0, nullptr));
    CDancer* const other = state.GetSession().Seat(1, std::make_unique<CDancer>(1, nullptr));
    own->life            = 1000;
    other->life          = 1000;

    const auto* handler = client->AddHandler([client, &state](CMsg& msg) {
        if (msg.GetID() == 10000) {
            client->Send(CMsg(10001), 0);
            return;
        }
        msg.Clear();
        state.OnMessage(msg);
    });
    RunScriptSession(server, *client, {}, [&] {
        if (songStarted) {
            state.OnSongStart();  // the chart's music starts at once
            songStarted = false;
        }
        state.MainStep();
    });
    client->RemoveHandler(handler);
    state.MainStep();

    EXPECT_EQ(songIds, (std::vector<uint32_t>{6, 11, 12, 13, 14}));
    EXPECT_EQ(reports, (std::array<int, MATCH_ROUNDS>{2, 2, 2, 2, 2}));
    EXPECT_EQ(roundsDone, (std::array<int, MATCH_ROUNDS>{1, 1, 1, 1, 0}));
    EXPECT_EQ(state.GetPhase(), MATCH_PHASE_OVER);
    EXPECT_EQ(own->life, 1000) << "the own echo leaves the own life";
    EXPECT_EQ(own->score, 401u);
    EXPECT_EQ(other->life, 596);
    EXPECT_EQ(other->score, 801u);
}

// An item battle and a ShowTime match against their scripts, on a local clock that runs 25 ms a
// frame: the attacks cast at the client act, end and are reflected as the item script checks
// field by field; the client's show reaches the show script with its groups and level after
// the other seat's shows, good and bad, were read.
TEST(MatchPlayScript, ItemBattleAndShowTimeAnswerTheServer) {
    struct Case {
        const char* script;
        uint8_t     teamMode, showTime;
    } const cases[] = {{"match_items.lua", 5, 0}, {"match_showtime.lua", 0, 1}};
    PasRecord record;
    record.headerValue = 4;
    for (int g = 0; g < 20; ++g) {
        record.groups.push_back({0, 2, {PasStepRecord{"step.mot", 0, 10, 1.0f}}});
    }
    const std::string bytes = EncodePas(record);
    CDanceSequence    sequence;
    ASSERT_TRUE(sequence.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "match"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const CTempDir   home;
        const CScopedEnv env("XDG_DATA_HOME", (home.Path() / "data").string());
        CInstanceMgr     instance;
        CTestServer      server(
            TestServerScript::File(TestSourcePath("tools/testserver/scripts") / c.script));
        INetHandler* const client = instance.GetNetHandler();

        MatchPlayRoom room;
        room.playerCount = 2;
        room.teamMode    = c.teamMode;
        room.showTime    = c.showTime;
        CStateGameplayMatch    state(room, false);
        uint32_t               clock = 1000;
        std::array<uint8_t, 3> slots{};
        bool                   songStarted = false, pressed = false;
        MatchServices          svc;
        svc.now       = [&clock] { return clock; };
        svc.serverNow = [&instance] { return instance.GetNormalTimer()->GetTime(); };
        svc.send      = [client](CMsg& msg, int32_t flag) { client->Send(msg, flag); };
        svc.loadRound = [&](uint8_t, const MatchRoundData&) -> std::optional<MatchRoundSong> {
            MatchRoundSong song;
            song.chartSeconds = 1;
            song.measures     = 2;
            song.sequence     = &sequence;
            return song;
        };
        svc.startChart = [&](uint8_t, int32_t) { songStarted = true; };
        svc.stepChart  = [](uint8_t) { return false; };
        svc.takeItem   = [&slots](int32_t slot) {
            return std::exchange(slots[size_t(slot)], uint8_t{0});
        };
        state.SetServices(std::move(svc));
        CDancer* const own   = state.GetSession().Seat(0, std::make_unique<CDancer>(0, nullptr));
        CDancer* const other = state.GetSession().Seat(1, std::make_unique<CDancer>(1, nullptr));
        own->life            = 1000;
        other->life          = 1000;
        other->score         = 500;  // seat 1 leads

        const auto* handler = client->AddHandler([client, &state](CMsg& msg) {
            if (msg.GetID() == 10000) {
                client->Send(CMsg(10001), 0);
                return;
            }
            msg.Clear();
            state.OnMessage(msg);
        });
        RunScriptSession(server, *client, {}, [&] {
            clock += 25;
            if (songStarted) {
                state.OnSongStart();
                songStarted = false;
            }
            state.MainStep();
            if (pressed || state.GetPhase() != MATCH_PHASE_PLAYING) {
                return;
            }
            if (c.teamMode == 5 && state.GetItems().used == 6) {
                slots[1] = 14;  // the return item against the second attack
                pressed  = state.OnActionKey();
            }
            // The show once the first group is reported, as the script waits for it.
            if (c.showTime == 1 && state.GetSession().groupIndex >= 2) {
                own->gaugeThreshold[0] = 10;
                own->gaugeThreshold[1] = 20;
                own->gaugeThreshold[2] = 30;
                own->gauge             = 25;
                pressed = state.GetShow().level == 1 && state.OnActionKey();
            }
        });
        client->RemoveHandler(handler);
        EXPECT_TRUE(pressed);
    }
}

}  // namespace
