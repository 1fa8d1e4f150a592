// A song against the test server's play script over the real connection: the reports as the
// server checks them field by field, the start, the note block and the leaves as the client
// takes them.

#include <gtest/gtest.h>

#include <filesystem>

#include "InstanceMgr.h"
#include "ScriptSessionSupport.h"
#include "TestSupport.h"
#include "net/MsgIds.h"
#include "state/StateGameplay_Session.h"

namespace {

// The rules of other rooms, each with a dancer of its own: a move-up segment on a key-music
// channel, a bubble attack, an item reward with a pill report, and a revive.
void MoreRules(const PlayServices& services) {
    // OnJudgement takes the grade by pointer and may change it, so each call gets a fresh copy of
    // the grade asked for.
    const auto judge = [](CPlayRules& rules, uint8_t grade, int times) {
        for (int i = 0; i < times; ++i) {
            uint8_t judged = grade;
            rules.OnJudgement(&judged);
        }
    };
    PlayRoom moveUp;
    moveUp.keyMode     = 3;
    moveUp.channelMode = 2;
    // In each of these rooms the dancer is declared before the rules that point to it, and so
    // outlives them.
    CDancer    segmentDancer(0, nullptr);
    CPlayRules segments(services, moveUp, {});
    segments.dancer                 = &segmentDancer;
    segmentDancer.gaugeThreshold[0] = 50;
    segmentDancer.gaugeThreshold[1] = 150;
    segmentDancer.gaugeThreshold[2] = 250;
    segments.counts                 = {9, 0, 1, 0};
    segments.OnSegmentEnd(7, 5);

    PlayRoom bubble;
    bubble.gameKind = 8;
    CDancer    bubbleDancer(0, nullptr);
    CPlayRules bubbles(services, bubble, {});
    bubbles.dancer = &bubbleDancer;
    judge(bubbles, PLAY_GRADE_PERFECT, 26);

    PlayRoom battle;
    battle.gameKind = 5;
    PlayPlayer pillReports;
    pillReports.pillMode = 2;
    CDancer    battleDancer(0, nullptr);
    CPlayRules items(services, battle, pillReports);
    items.dancer = &battleDancer;
    judge(items, PLAY_GRADE_COOL, 100);

    PlayPlayer reviver;
    reviver.reviveItem  = 100889;
    reviver.reviveCount = 1;
    CDancer    reviveDancer(0, nullptr);
    CPlayRules revives(services, PlayRoom{}, reviver);
    revives.SetLifeDeltas();
    revives.dancer    = &reviveDancer;
    // Life is already below zero when the single judgement below comes, which is the moment for
    // the revive item to be used.
    reviveDancer.life = -120;
    judge(revives, 1, 1);
}

class GameplayScript : public testing::Test {
protected:
    // The order of the members matters: the folder exists first, then the data path points to it,
    // and only then is the instance manager built, so it cannot pick up the user's own data.
    GameplayScript() : m_env("XDG_DATA_HOME", (m_home / "data").string()) {}

    CTempDir     m_home;
    CScopedEnv   m_env;
    CInstanceMgr m_instance;
};

TEST_F(GameplayScript, ReportsTheSongAndFollowsTheServer) {
    CTestServer server(
        TestServerScript::File(std::filesystem::path(MRV_TESTSERVER_SCRIPTS) / "play.lua"));
    INetHandler* client = m_instance.GetNetHandler();

    // The services read this variable by reference. It is not moved during the test, so times
    // taken from it do not depend on the speed of the run.
    uint32_t     clock = 50000;
    PlayServices services;
    services.now       = [&clock] { return clock; };
    services.send      = [client](CMsg& msg, int32_t flag) { client->Send(msg, flag); };
    services.connected = [client] { return client->IsConnected(); };
    // The hooks only record what the session asks for. The lists are compared after the run, order
    // included.
    std::vector<uint8_t> states, cameras;
    int                  spectatorRefreshes = 0;
    PlayHooks            hooks;
    hooks.requestState      = [&states](uint8_t state) { states.push_back(state); };
    hooks.loadCameras       = [&cameras](uint8_t set) { cameras.push_back(set); };
    hooks.refreshSpectators = [&spectatorRefreshes] { ++spectatorRefreshes; };
    PlayRoom room;
    room.difficulty = 1;
    CPlaySession song(services, room, PlayPlayer{}, std::move(hooks));
    // Sets the life changes that the judgements below rely on, so it has to come before the first
    // of them.
    song.rules.SetLifeDeltas();
    for (uint8_t seat : {0, 1}) {
        auto dancer     = std::make_unique<CDancer>(0, nullptr);
        dancer->lifeMax = 1000;
        dancer->life    = 520;
        song.Seat(seat, std::move(dancer));
    }
    // Puts the session straight into the wait for the note block, which the server's script then
    // sends.
    song.phase        = PLAY_PHASE_NOTE_BLOCK;
    song.noteBlock[0] = 7;
    song.scene        = 11;

    const auto* handler = client->AddHandler([&](CMsg& msg) {
        // This request is answered here and never reaches the song.
        if (msg.GetID() == 10000) {
            client->Send(CMsg(10001), 0);
            return;
        }
        // Clear does not drop the payload: the note block checked at the end still arrives through
        // messages treated this way.
        msg.Clear();
        song.OnMessage(msg);
        // What the frame does once the block is in: wait for the start and say so again.
        if (song.phase == PLAY_PHASE_NOTE_BLOCK && song.keyMusicReady) {
            // The phase changes before the report goes out, and it also keeps this branch from
            // running again on the next message.
            song.phase = PLAY_PHASE_WAIT_START;
            song.SendPlayReady();
        }
    });
    RunScriptSession(server, *client, [&] {
        // Valid only while seat 0 is taken. The slots are empty by the end of the run, so the
        // reference stays inside this function.
        CDancer& me = *song.slots[0];
        song.SendPlayReady();
        // Nine misses are set by hand so that a single judgement makes the tenth.
        me.miss       = 9;
        uint8_t grade = 0;
        song.rules.OnJudgement(&grade);  // the tenth miss, -40
        // Set after the miss, not before it, so that the run of 99 is whole when the next
        // judgement makes it 100.
        song.rules.noteCombo = 99;
        me.peak              = 12;
        grade                = PLAY_GRADE_PERFECT;
        song.rules.OnJudgement(&grade);  // the hundredth combo, +4
        for (uint16_t mark :
             {MSG_PLAY_BONUS_B, MSG_PLAY_BONUS_C, MSG_PLAY_BONUS_D, MSG_PLAY_BONUS_F}) {
            song.OnBonusMark(mark);
        }
        song.rules.counts = {9, 0, 0, 1};
        song.rules.OnGroupEnd(3, 20, 2.0f);
        // These rules send through the same connection, so their reports take their place between
        // the song's own. Moving this call would change the order in which the server receives
        // them.
        MoreRules(services);
        song.rules.groupCount = 20;
        song.rules.counts     = {1, 2, 3, 4};
        // The knock-out report carries the group count as its number, together with the counts and
        // the life, so all three are set before the check.
        me.life               = -150;
        song.rules.CheckKnockOut();
        song.bubbles[0] = {1, 2, 3, 4, 2};
        song.bubbles[2] = {9};
        song.OnBubble(5);
        song.rules.counts = {30, 10, 5, 5};
    });
    // The handler holds references to locals of this test and has to go before they do.
    client->RemoveHandler(handler);

    // The last field checked was not set by the test, so its value can only come from the server's
    // note block.
    EXPECT_EQ(song.noteBlock[59], 120);
    EXPECT_EQ(song.nextState, PLAY_STATE_HALL);
    EXPECT_EQ(cameras, (std::vector<uint8_t>{1}));
    // Two requests in this order: the hall first, then the room.
    EXPECT_EQ(states, (std::vector<uint8_t>{PLAY_STATE_HALL, PLAY_STATE_ROOM}));
    EXPECT_EQ(song.dancerCount, 0u);
    EXPECT_EQ(song.phase, PLAY_PHASE_LEAVING);
    EXPECT_EQ(spectatorRefreshes, 3);
}

}  // namespace

namespace {

TEST_F(GameplayScript, TheSandboxTakesEveryReportOfASong) {
    CTestServer server(TestServerScript::Sandbox());
    // Port 0 means that the server did not come up, and its output then says why.
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    INetHandler* const client = m_instance.GetNetHandler();
    ASSERT_TRUE(client->Connect("127.0.0.1", server.GetPort()));
    PlayServices services;
    services.send = [client](CMsg& msg, int32_t flag) { client->Send(msg, flag); };
    CPlaySession song(std::move(services), PlayRoom{}, PlayPlayer{}, PlayHooks{});
    song.Seat(0, std::make_unique<CDancer>(0, nullptr));
    song.SendPlayReady();
    song.rules.counts = {9, 0, 0, 1};
    song.rules.OnGroupEnd(3, 20, 2.0f);
    // The same knock-out as in the scripted test: below zero life, with 20 as the number of the
    // report.
    song.slots[0]->life   = -150;
    song.rules.groupCount = 20;
    song.rules.counts     = {1, 2, 3, 4};
    song.rules.CheckKnockOut();
    song.bubbles[1] = {2, 3};
    song.OnBubble(2);
    song.OnBonusMark(MSG_PLAY_BONUS_F);  // a knocked-out dancer sends none
    // Back to zero, the dancer no longer counts as knocked out, so this mark is sent.
    song.slots[0]->life = 0;
    song.OnBonusMark(MSG_PLAY_BONUS_D);
    song.rules.counts = {30, 10, 5, 5};
    // The slot and the count are separate records, so both are emptied by hand to leave no dancer
    // for the start message.
    song.slots[0].reset();
    song.dancerCount = 0;
    CMsg start(MSG_PLAY_START);
    PlayWrite<uint32_t>(start, 1);
    start.Clear();
    song.OnMessage(start);

    // The options request serves as a marker: the connection keeps its order, so once the answer
    // is here the server has taken the reports sent before it.
    bool        answered = false;
    const auto* handler =
        client->AddHandler([&](CMsg& msg) { answered = answered || msg.GetID() == MSG_OPTIONS; });
    client->Send(CMsg(MSG_OPTIONS_REQUEST), 0);
    PumpClientUntil(*client, [&] { return answered; });
    client->RemoveHandler(handler);
    // Stopped before the output is read, so that the last lines are in it.
    server.Stop();
    const std::string output = server.GetOutput();
    EXPECT_TRUE(answered) << output;
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
    // The sandbox prints each report it takes. Life is 0 here because the dancer was seated
    // without one being set.
    EXPECT_NE(output.find("report 3: 9 0 0 1, life 0"), std::string::npos) << output;
    EXPECT_NE(output.find("report 20: 1 2 3 4, life -150"), std::string::npos) << output;
}

}  // namespace
