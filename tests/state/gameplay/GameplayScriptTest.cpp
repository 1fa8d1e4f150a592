// A song against the test server's play script over the real connection: the reports as the
// server checks them field by field, the start, the note block and the leaves as the client
// takes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "DanceWriter.h"
#include "MsgWriter.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "avatar/DanceSequence.h"
#include "dialog/gameplay/TurnPlateDlg.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Lover.h"
#include "state/gameplay/StateGameplay_Session.h"

namespace {

// The rules of other rooms, each with a dancer of its own: a move-up segment on a key-music
// channel, a bubble attack, an item reward with a pill report, and a revive.
void MoreRules(const PlayServices& services) {
    // OnJudgement takes the grade by pointer, so every round hands it a fresh copy, and a grade
    // rewritten in one call cannot carry over into the next.
    const auto judge = [](CPlayRules& rules, uint8_t grade, int times) {
        for (int i = 0; i < times; ++i) {
            uint8_t judged = grade;
            rules.OnJudgement(&judged);
        }
    };
    // Each rule set below borrows its dancer through a raw pointer. The dancers are declared
    // before the rules that point to them, so they are still alive when the rules are destroyed.
    PlayRoom moveUp;
    moveUp.keyMode     = 3;
    moveUp.channelMode = 2;
    CDancer    segmentDancer(0, nullptr);
    CPlayRules segments(services, moveUp, {});
    segments.dancer                 = &segmentDancer;
    segmentDancer.gaugeThreshold[0] = 50;
    segmentDancer.gaugeThreshold[1] = 150;
    segmentDancer.gaugeThreshold[2] = 250;
    // The counts are written in directly instead of being earned by judgements, so the segment
    // ends with exactly these numbers against the three thresholds 50, 150 and 250.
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
    // The life already lies below zero when the single judgement comes, so that one call meets a
    // knocked-out dancer who still holds one revive item.
    reviveDancer.life = -120;
    judge(revives, 1, 1);
}

// The drum keys' fiftieth combo in group 2 of groups of two beats of 2 s.
void DrumPower(const PlayServices& services) {
    PlayRoom drums;
    drums.keyMode = 4;
    CPlaySession song(services, drums, PlayPlayer{}, PlayHooks{});
    song.rules.dancer = song.Seat(0, std::make_unique<CDancer>(0, nullptr));
    PasRecord record;
    // Ten groups leave the group index 2 set below well inside the sequence.
    for (int g = 0; g < 10; ++g) {
        record.groups.push_back({0, 2, {PasStepRecord{"step.mot", 0, 10, 1.0f}}});
    }
    // The record is encoded to bytes and read back by the sequence's own loader, so the song gets
    // a sequence in the state a loaded one has. A failed ASSERT returns from this helper only; the
    // calling test goes on.
    const std::string bytes = EncodePas(record);
    CDanceSequence    sequence;
    ASSERT_TRUE(sequence.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "drums"));
    song.sequence        = &sequence;
    // The beat length is in milliseconds, so one group of two beats lasts 2 * 2000 = 4000 ms.
    song.beatLength      = 2000.0f;
    song.groupIndex      = 2;
    song.phase           = PLAY_PHASE_PLAYING;
    // The group, phase and combo are set by hand in place of fifty judged notes. All of them must
    // be in place before the one StepModes call, which is the only step this song takes.
    song.rules.noteCombo = 50;
    song.StepModes();
}

class GameplayScript : public testing::Test {
protected:
    GameplayScript() : m_env("XDG_DATA_HOME", (m_home / "data").string()) {}

    // Hands the server's messages to the song, then runs `after`; 10000 asks for the end.
    static const CDelegate<CMsg&>* HandTo(INetHandler* client, CPlaySession& song,
                                          std::function<void()> after = {}) {
        // The song is held by reference and `after` by copy. The song must therefore outlive the
        // handler, which is why callers keep the returned pointer and pass it to RemoveHandler
        // before their song goes out of scope. Message 10000 is answered with 10001 and reaches
        // neither the song nor `after`.
        return client->AddHandler([client, &song, after](CMsg& msg) {
            if (msg.GetID() == 10000) {
                client->Send(CMsg(10001), 0);
                return;
            }
            msg.Clear();
            song.OnMessage(msg);
            // An empty std::function is the default and throws when called, so it is tested first.
            // `after` runs once the song has taken the message and sees the state that message
            // left.
            if (after) {
                after();
            }
        });
    }
    // The instance's connection, connected to the server when it listens.
    INetHandler* ConnectSandbox(CTestServer& server) {
        INetHandler* const client = m_instance.GetNetHandler();
        // Port 0 means the server is not listening. The client then comes back unconnected, and
        // the caller's own ASSERT on IsConnected stops the test and prints the server's output.
        if (server.GetPort() != 0) {
            client->Connect("127.0.0.1", server.GetPort());
        }
        return client;
    }
    // Only the send service is filled in; the others keep their defaults. The lambda holds the
    // bare client pointer, so the client must live as long as the session that uses these
    // services.
    static PlayServices SendingOn(INetHandler* client) {
        PlayServices services;
        services.send = [client](CMsg& msg, int32_t flag) { client->Send(msg, flag); };
        return services;
    }

    // The order of these three members matters. The environment value is built from m_home, so the
    // directory must exist first, and the variable must be set before m_instance is constructed.
    // Destruction runs the other way round, with the instance going first.
    CTempDir     m_home;
    CScopedEnv   m_env;
    CInstanceMgr m_instance;
};

// The client side of one whole song: the first callback of the session makes the song send its
// reports in a fixed order, and the handler then lets the server's messages drive it through the
// note block, the start and the leaves. The expectations at the end look only at what those
// messages left behind.
TEST_F(GameplayScript, ReportsTheSongAndFollowsTheServer) {
    CTestServer  server(ScriptFile("play.lua"));
    INetHandler* client = m_instance.GetNetHandler();

    // The clock stands still at 50000 through the whole test, so times taken from it do not depend
    // on how fast the connection answers.
    uint32_t     clock = 50000;
    PlayServices services;
    services.now       = [&clock] { return clock; };
    services.send      = [client](CMsg& msg, int32_t flag) { client->Send(msg, flag); };
    services.connected = [client] { return client->IsConnected(); };
    std::vector<uint8_t> states, cameras;  // the first set each start loads
    int                  spectatorRefreshes = 0;
    PlayHooks            hooks;
    hooks.requestState      = [&states](uint8_t state) { states.push_back(state); };
    hooks.loadCameras       = [&cameras](const PlayCameraCalls& calls) {
        // front() needs at least one camera call in the list, so an empty list must not reach this
        // hook.
        cameras.push_back(calls.front().set);
    };
    hooks.refreshSpectators = [&spectatorRefreshes] { ++spectatorRefreshes; };
    PlayRoom room;
    room.difficulty = 1;
    CPlaySession song(services, room, PlayPlayer{}, std::move(hooks));
    song.rules.SetLifeDeltas();
    for (uint8_t seat : {0, 1}) {
        auto dancer     = std::make_unique<CDancer>(0, nullptr);
        dancer->lifeMax = 1000;
        // The two judgements below move this life by the amounts noted there: 520 - 40 = 480, then
        // 480 + 4 = 484, far from both the maximum of 1000 and zero.
        dancer->life    = 520;
        song.Seat(seat, std::move(dancer));
    }
    song.phase        = PLAY_PHASE_NOTE_BLOCK;
    song.noteBlock[0] = 7;
    song.scene        = 11;
    song.rules.playerCount = 2;

    const auto* handler = HandTo(client, song, [&song] {
        // What the frame does once the block is in: wait for the start and say so again.
        if (song.phase == PLAY_PHASE_NOTE_BLOCK && song.keyMusicReady) {
            // Changing the phase makes the condition above false, so the second ready message goes
            // out once and not again after every later message.
            song.phase = PLAY_PHASE_WAIT_START;
            song.SendPlayReady();
        }
    });
    RunScriptSession(server, *client, [&] {
        CDancer& me = *song.slots[0];
        song.SendPlayReady();
        // The next miss has to be the tenth, so the count starts at 9. The steps in this callback
        // build on each other's state and cannot be reordered freely.
        me.miss       = 9;
        uint8_t grade = 0;
        song.rules.OnJudgement(&grade);  // the tenth miss, -40
        // The combo is set after the miss, not before it, so that the miss cannot disturb it. From
        // 99 the next perfect is the hundredth.
        song.rules.noteCombo = 99;
        me.peak              = 12;
        grade                = PLAY_GRADE_PERFECT;
        song.rules.OnJudgement(&grade);  // the hundredth combo, +4
        // The marks are sent while the dancer still has life. After the life of -150 set further
        // down they would stay unsent, because a knocked-out dancer sends none.
        for (uint16_t mark :
             {MSG_PLAY_BONUS_B, MSG_PLAY_BONUS_C, MSG_PLAY_BONUS_D, MSG_PLAY_BONUS_F}) {
            song.OnBonusMark(mark);
        }
        // This replaces the counts as a whole, so the two notes judged above do not show in the
        // report of group 3.
        song.rules.counts = {9, 0, 0, 1};
        song.rules.OnGroupEnd(3, 20, 2.0f);
        // These rule sets share this song's services, so their messages go over the same
        // connection, between the report of group 3 and the knock-out.
        MoreRules(services);
        // The knock-out report carries the song's group count as its group number, so the count is
        // set before the check. The sandbox test below sees the same values as "report 20: 1 2 3
        // 4, combo 0, life -150".
        song.rules.groupCount = 20;
        song.rules.counts     = {1, 2, 3, 4};
        me.life               = -150;
        song.rules.CheckKnockOut();
        song.bubbles[0] = {1, 2, 3, 4, 2};
        song.bubbles[2] = {9};
        song.OnBubble(5);
        DrumPower(services);
        // No call in this callback reports these counts. They stay in the rules for whatever the
        // song sends later, while the server's messages come in.
        song.rules.counts = {30, 10, 5, 5};
    });
    // The handler refers to the song and to local vectors, so it is taken off the client before
    // they are destroyed and before the results are read.
    client->RemoveHandler(handler);

    EXPECT_EQ(song.noteBlock[59], 120);
    // The room is the last state requested, as the list below shows, yet nextState is expected to
    // keep the hall.
    EXPECT_EQ(song.nextState, PLAY_STATE_HALL);
    EXPECT_EQ(cameras, (std::vector<uint8_t>{1}));
    EXPECT_EQ(states, (std::vector<uint8_t>{PLAY_STATE_HALL, PLAY_STATE_ROOM}));
    EXPECT_EQ(song.dancerCount, 0u);
    EXPECT_EQ(song.phase, PLAY_PHASE_LEAVING);
    EXPECT_EQ(spectatorRefreshes, 3);
}

}  // namespace

namespace {

// The same kinds of report as in the scripted song go to the sandbox, which prints what it
// understood. The test reads that text instead of waiting for checked answers: it searches for the
// two report lines and for the absence of "FAIL".
TEST_F(GameplayScript, TheSandboxTakesEveryReportOfASong) {
    CTestServer        server(TestServerScript::Sandbox());
    INetHandler* const client = ConnectSandbox(server);
    ASSERT_TRUE(client->IsConnected()) << server.GetOutput();
    CPlaySession song(SendingOn(client), PlayRoom{}, PlayPlayer{}, PlayHooks{});
    song.Seat(0, std::make_unique<CDancer>(0, nullptr));
    song.SendPlayReady();
    // The dancer is fresh and no life was set, so this group arrives as "report 3: 9 0 0 1, combo
    // 0, life 0", the first line looked for below.
    song.rules.counts = {9, 0, 0, 1};
    song.rules.OnGroupEnd(3, 20, 2.0f);
    song.slots[0]->life   = -150;
    song.rules.groupCount = 20;
    song.rules.counts     = {1, 2, 3, 4};
    song.rules.CheckKnockOut();
    song.bubbles[1] = {2, 3};
    song.OnBubble(2);
    song.OnBonusMark(MSG_PLAY_BONUS_F);  // a knocked-out dancer sends none
    // A life of 0 does not count as knocked out, so the next mark goes out although the previous
    // one did not.
    song.slots[0]->life = 0;
    song.OnBonusMark(MSG_PLAY_BONUS_D);
    song.rules.counts = {30, 10, 5, 5};
    // The seat is emptied by hand, so the dancer count has to be lowered with it. The start
    // message is then built here and given straight to the song without passing through the
    // server.
    song.slots[0].reset();
    song.dancerCount = 0;
    song.OnMessage(MsgWriter(MSG_PLAY_START).u32(1).Get());

    bool        answered = false;
    // The options request works as a marker. It is sent last on an ordered connection, so its
    // answer shows that the server has already read every report before it. The flag only ever
    // goes from false to true, so a later message cannot clear it.
    const auto* handler =
        client->AddHandler([&](CMsg& msg) { answered = answered || msg.GetID() == MSG_OPTIONS; });
    client->Send(CMsg(MSG_OPTIONS_REQUEST), 0);
    PumpClientUntil(*client, [&] { return answered; });
    client->RemoveHandler(handler);
    // The server is stopped before its output is read, so the text searched below no longer grows.
    server.Stop();
    const std::string output = server.GetOutput();
    EXPECT_TRUE(answered) << output;
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
    EXPECT_NE(output.find("report 3: 9 0 0 1, combo 0, life 0"), std::string::npos) << output;
    EXPECT_NE(output.find("report 20: 1 2 3 4, combo 0, life -150"), std::string::npos) << output;
}

}  // namespace

namespace {

// Six players against the room script: every seat's echo reaches its dancer, the own echo sets
// the score shown, a leave closes the gap and the next echo still finds its seat's dancer.
TEST_F(GameplayScript, EchoesOfSixPlayersReachTheirDancers) {
    CTestServer  server(ScriptFile("play_room.lua"));
    INetHandler* client = m_instance.GetNetHandler();
    PlayServices services;
    services.send = [client](CMsg& msg, int32_t flag) { client->Send(msg, flag); };
    // Both numbers of a pair come from the milestone service: the first is a slot, not a seat, and
    // the two can differ once a leave has closed a gap.
    std::vector<std::pair<int, int>> pictures;
    services.milestone = [&pictures](uint8_t slot, uint8_t index) {
        pictures.push_back({slot, index});
    };
    std::vector<uint32_t> shown;
    PlayHooks             hooks;
    hooks.showOwnScore = [&shown](uint32_t score) { shown.push_back(score); };
    PlayRoom room;
    room.ownSeat = 2;
    CPlaySession song(services, room, PlayPlayer{}, std::move(hooks));
    CDancer*     dancers[6] = {};
    for (uint8_t seat = 0; seat < 6; ++seat) {
        auto dancer     = std::make_unique<CDancer>(0, nullptr);
        dancer->lifeMax = 1000;
        dancer->life    = 1000;
        // Seat takes ownership and returns the bare pointer. These pointers let the checks follow
        // a dancer even after it has moved to another slot. The dancer of seat 1, the one missing
        // from the ranking below, must not be read through this array after the leave.
        dancers[seat]   = song.Seat(seat, std::move(dancer));
    }
    PasRecord record;
    // The echoes queue steps up to group 3, so the sequence has to be longer than that; eight
    // groups leave room.
    for (int g = 0; g < 8; ++g) {
        record.groups.push_back({0, 4, {PasStepRecord{"step.mot", 0, 10, 2.0f}}});
    }
    const std::string bytes = EncodePas(record);
    CDanceSequence    sequence;
    ASSERT_TRUE(sequence.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "room"));
    song.sequence   = &sequence;
    song.groupIndex = 1;

    const auto* handler = HandTo(client, song);
    RunScriptSession(server, *client, [&] {
        song.SendPlayReady();
        // The strikes run on a rule set of their own with its own dancer and monster. Only the
        // services are shared, so their messages join the same connection without touching the
        // six-player song.
        PlayRoom hunt;
        hunt.subKind = 2;
        CMonsterHuntMgr hunter;
        hunter.wornHuntItems = {101028, 101029, 0};  // the cards of both strikes
        CDancer    me(0, nullptr);
        CPlayRules strikes(services, hunt, {});
        strikes.dancer      = &me;
        strikes.hunt        = &hunter;
        strikes.monsterLife = 500;
        me.life             = 500;
        // Each count starts one short of 30 and of 50, so a single perfect is enough for each
        // strike. The grade is declared inside the loop because the call takes it by pointer.
        for (uint32_t combo : {29u, 49u}) {
            me.count      = combo;
            uint8_t grade = PLAY_GRADE_PERFECT;
            strikes.OnJudgement(&grade);
        }
    });
    client->RemoveHandler(handler);

    // A single entry shows that only the own seat's echo reaches this hook; the echoes of the
    // other five change their dancers' scores but not the score shown.
    EXPECT_EQ(shown, (std::vector<uint32_t>{4100}));
    EXPECT_EQ(song.shownScore, 4100u);
    EXPECT_EQ(song.confirmedTotals, (std::array<uint32_t, 4>{12, 0, 0, 0}));
    EXPECT_EQ(dancers[0]->score, 3000u);
    EXPECT_EQ(dancers[0]->life, 700);
    EXPECT_EQ(dancers[0]->perfect, 10u);
    EXPECT_EQ(dancers[2]->life, 1000) << "the own life stays the client's";
    EXPECT_EQ(dancers[5]->life, -150);
    EXPECT_EQ(dancers[5]->miss, 0u) << "a knocked-out echo adds no counts";
    EXPECT_EQ(dancers[3]->score, 1500u) << "seat 3 moved into the gap and kept its echoes";
    EXPECT_EQ(dancers[3]->life, 160);
    ASSERT_EQ(song.dancerCount, 5u);
    EXPECT_EQ(song.DancerAtSeat(3), dancers[3]);
    // After the leave a seat number is no longer a slot index. The dance queues are kept by slot,
    // so the seat has to be translated through seatSlot first.
    const uint8_t slot3 = song.seatSlot[3];
    ASSERT_EQ(song.danceQueues[slot3].size(), 2u);
    EXPECT_EQ(song.danceQueues[slot3].back().group, 3u);
    EXPECT_EQ(pictures, (std::vector<std::pair<int, int>>{{4, 4}}));

    // The ranking is computed before its rows are read. With scores of 4100 for seats 2 and 4,
    // 3000 for seat 0 and 1500 for seat 3, the rows come out as 2, 4, 0, 3, and the knocked-out
    // seat 5 is last.
    song.UpdateRanking();
    const auto rows = song.RankRows();
    EXPECT_EQ(rows[0].seat, 2) << "4100 twice: the lower slot first";
    EXPECT_TRUE(rows[0].own);
    EXPECT_EQ(rows[1].seat, 4);
    EXPECT_EQ(rows[2].seat, 0);
    EXPECT_EQ(rows[3].seat, 3);
    EXPECT_EQ(rows[4].seat, 5);
}

}  // namespace

namespace {

// The song reports one group, the sandbox sends that report back as an echo with a score, and the
// song books it on the player's own dancer. The second dancer is there as a control and must stay
// at 0, which would fail if the echo went to the wrong seat.
TEST_F(GameplayScript, TheSandboxEchoesTheReportsWithItsScoresAtThePlayersSeat) {
    CTestServer        server(TestServerScript::Sandbox());
    INetHandler* const client = ConnectSandbox(server);
    ASSERT_TRUE(client->IsConnected()) << server.GetOutput();
    PlayRoom room;
    room.ownSeat = 0;  // the seat of a room the player made, where the sandbox echoes
    CPlaySession song(SendingOn(client), room, PlayPlayer{}, PlayHooks{});
    song.Seat(0, std::make_unique<CDancer>(0, nullptr));
    song.Seat(1, std::make_unique<CDancer>(0, nullptr));
    const auto* handler = client->AddHandler([&](CMsg& msg) {
        msg.Clear();
        song.OnMessage(msg);
    });
    song.rules.counts   = {9, 0, 0, 1};
    song.rules.OnGroupEnd(3, 20, 2.0f);
    // The shown score starts at 0 and changes with the own echo, so any other value ends the wait.
    // A missing echo leaves it at 0 and the checks below then fail with the server's output.
    PumpClientUntil(*client, [&] { return song.shownScore != 0; });
    client->RemoveHandler(handler);
    server.Stop();
    EXPECT_EQ(song.shownScore, 900u) << server.GetOutput();
    EXPECT_EQ(song.slots[0]->score, 900u) << "the player's own seat";
    EXPECT_EQ(song.slots[1]->score, 0u) << "no one sits beside the player";
    EXPECT_EQ(song.slots[0]->life, 0) << "the own life stays the client's";
}

// The play state itself over the wire: its loading and setup are stood in for (no sample data
// here), everything after them is the state's own frame.
TEST_F(GameplayScript, ThePlayStateFollowsTheServerFromTheNoteBlockToTheLeave) {
    CTestServer        server(ScriptFile("play_state.lua"));
    INetHandler* const client = m_instance.GetNetHandler();
    PlayStateRoom      room;
    room.bytes.keyMode = 2;
    room.seated[0] = room.seated[1] = true;
    room.noteSettings.assign(84, 0);
    CStateGameplay       play(room);
    uint32_t             now = 1000;
    std::vector<int32_t> requests;
    // The clock is a plain counter that the frame callback raises by one, so the state's time
    // moves with the frames and not with real time.
    play.SetClock([&now] { return now; });
    play.SetServerClock([this] { return m_instance.GetNormalTimer()->GetTime(); });
    play.SetSender([client](const CMsg& msg, int32_t flag) { client->Send(msg, flag); });
    play.SetStateRequest([&requests](int32_t id) { requests.push_back(id); });
    play.SetPlayLoad([] {});
    // This takes the place of the chart loading: it seats two dancers at full life and gives the
    // song a length of 17 groups, which the later frames need.
    play.SetChartSetup([&play] {
        CPlaySession& song = play.GetSession();
        song.rules.SetLifeDeltas();
        song.rules.groupCount = 17;
        for (uint8_t seat : {0, 1}) {
            auto dancer     = std::make_unique<CDancer>(0, nullptr);
            dancer->life    = 1000;
            dancer->lifeMax = 1000;
            song.Seat(seat, std::move(dancer));
        }
    });
    // This handler repeats the end handshake of HandTo, 10000 answered with 10001, because the
    // messages go to the play state here and not to a bare session.
    const auto* handler = client->AddHandler([client, &play](CMsg& msg) {
        if (msg.GetID() == 10000) {
            client->Send(CMsg(10001), 0);
            return;
        }
        msg.Clear();
        play.OnMessage(msg);
    });
    bool missed = false, exited = false;
    RunScriptSession(server, *client, [&play] { play.Initialize(); }, [&] {
        // The state manager steps a state no more once it has left.
        if (exited) {
            return;
        }
        ++now;
        play.StepNormalPlay();
        CPlaySession& song = play.GetSession();
        // No music plays in this test, so the start of the music is reported by hand as soon as
        // the state reaches the chart phase. Without it nothing here would announce it.
        if (song.phase == PLAY_PHASE_CHART) {
            song.OnMusicStart();
        }
        // Alone on the stage, the local player misses every note down to the floor.
        if (song.phase == PLAY_PHASE_PLAYING && song.dancerCount == 1 && !missed) {
            missed = true;
            // From 1000 down to the -150 that other tests use for a knocked-out dancer is 1150
            // points, so 23 misses get there if each costs 50 (23 * 50 = 1150). A change of the
            // miss penalty may need a new number here.
            for (int i = 0; i < 23; ++i) {
                uint8_t grade = 0;
                song.rules.OnJudgement(&grade);
            }
        }
        // The first state request stands for the state manager's switch: Exit runs once, and the
        // flag then stops all further frames.
        if (!requests.empty() && !exited) {
            exited = true;
            play.Exit();
        }
    });
    client->RemoveHandler(handler);
    EXPECT_EQ(requests, (std::vector<int32_t>{PLAY_STATE_HALL}));
    EXPECT_EQ(play.GetSession().rules.knockOutState, 3u);  // alone: every dancer is out
    EXPECT_NE(play.GetSession().rules.gameOverState, 0u);
    EXPECT_TRUE(exited);
}

// The gifts after a festive song over the wire: the turn plate, the friendship entries of the
// room record, an empty record message while the result screen is open, the first records that
// close it into reveal A, a choice that only waits and an empty message that leaves for the room.
TEST_F(GameplayScript, TheGiftRecordsEndTheResultScreenIntoARevealAndThenTheRoom) {
    CTestServer        server(ScriptFile("gifts.lua"));
    INetHandler* const client = m_instance.GetNetHandler();
    PlayStateRoom      room;
    room.festiveKind = 1;
    for (uint8_t seat = 0; seat < 3; ++seat) {
        room.seated[seat]  = true;
        room.names[seat]   = "P" + std::to_string(seat);
        // Each seat needs a player object of its own, because the turn plate's result is also
        // written into a player as the ceremony pose, checked below for seat 1.
        room.players[seat] = std::make_shared<CPlayerInfo>();
    }
    CStateGameplay play(room);
    CRoomData      record;
    uint32_t       now = 1000;
    play.SetClock([&now] { return now; });
    play.SetSender([client](const CMsg& msg, int32_t flag) { client->Send(msg, flag); });
    play.SetPlayLoad([] {});
    for (uint8_t seat = 0; seat < 3; ++seat) {
        play.GetSession().Seat(seat, std::make_unique<CDancer>(0, nullptr));
    }
    // The result screen has to be open before the session starts, since the gift messages are
    // judged by whether they leave it open or close it.
    play.OpenResultDialog();
    bool okWhileOpen = false;
    const auto* handler = client->AddHandler([&](CMsg& msg) {
        if (msg.GetID() == 10000) {
            client->Send(CMsg(10001), 0);
            return;
        }
        // Two receivers read the same message: first the room record, then the play state. Clear
        // stands between them, after the record has read and before the state does. It keeps the
        // id, which the next line still asks for.
        record.OnMsg(msg);
        msg.Clear();
        // Despite the name, this checks only the id and that the screen is open before the message
        // is handled, not the size of the body. The flag below is set only if the screen is still
        // open afterwards, so the records that close it do not count.
        const bool emptyWhileOpen = msg.GetID() == MSG_GIFT_RECORDS && play.GetResultDialog();
        play.OnMessage(msg);
        okWhileOpen = okWhileOpen || (emptyWhileOpen && play.GetResultDialog() != nullptr);
    });
    // There is nothing to send at the start, and the second callback only moves the clock. The
    // state is never stepped here, so everything checked below comes from messages.
    RunScriptSession(server, *client, {}, [&now] { ++now; });
    client->RemoveHandler(handler);

    ASSERT_NE(play.GetTurnPlate(), nullptr);
    EXPECT_EQ(play.GetTurnPlate()->GetResult(), 12);
    EXPECT_EQ(play.GetRoom().players[1]->ceremonyPose, 12);
    EXPECT_EQ(record.m_friendships[4].name, "F5");
    EXPECT_EQ(record.m_friendships[4].level, 5);
    EXPECT_TRUE(okWhileOpen) << "an empty message leaves the open screen to the player";
    EXPECT_EQ(play.GetResultDialog(), nullptr);
    EXPECT_TRUE(play.GetSession().giftRevealA);
    EXPECT_FALSE(play.GetSession().giftRevealB);
    EXPECT_EQ(play.GetSession().giftRecords.Pending().size(), 1u) << "the choice waits";
    EXPECT_EQ(play.GetSession().nextState, PLAY_STATE_ROOM);
    play.Exit();
}

}  // namespace

namespace {

// Two players of the item battle, each on its own connection: the server's answers to the
// first one's item reach both, and each sees its own dodge or reflect count.
TEST_F(GameplayScript, TwoPlayersOfTheItemBattleFollowTheServersItems) {
    CTestServer server(ScriptFile("play_items.lua"), {.clients = 2});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    INetHandler* const           first  = m_instance.GetNetHandler();
    std::unique_ptr<INetHandler> second = CreateWirelink();
    // The script numbers its clients by their connections: the first is seat 0.
    ASSERT_TRUE(first->Connect("127.0.0.1", server.GetPort()));
    ASSERT_TRUE(second->Connect("127.0.0.1", server.GetPort()));

    // The hooks and handlers below capture a reference to a Player. The std::array never moves its
    // elements, so these references stay valid as long as `players` lives.
    struct Player {
        std::unique_ptr<CPlaySession> song;
        std::vector<std::string>      shown;
    };
    std::array<Player, 2> players;
    for (uint8_t seat = 0; seat < 2; ++seat) {
        INetHandler* const link = seat == 0 ? first : second.get();
        PlayRoom           room;
        room.gameKind = 5;
        room.ownSeat  = seat;
        Player& p     = players[seat];
        p.song = std::make_unique<CPlaySession>(SendingOn(link), room, PlayPlayer{}, PlayHooks{});
        // Both sessions seat both dancers and differ only in their own seat, so the same server
        // message can be compared from the striker's side and from the target's.
        for (uint8_t s : {0, 1}) {
            p.song->Seat(s, std::make_unique<CDancer>(0, nullptr));
        }
        p.song->phase = PLAY_PHASE_PLAYING;
        PlayModeHooks& h = p.song->modeHooks;
        // The two players get different defence kinds, 2 and 3, so the entries "ready2" and
        // "ready3" tell which defence was offered.
        h.defenceKind    = [seat] { return uint8_t(seat == 0 ? 2 : 3); };
        h.defenceButton  = [&p](uint8_t kind, bool used) {
            p.shown.push_back((used ? "used" : "ready") + std::to_string(kind));
        };
        h.seatItemIcon = [&p](uint8_t s, std::optional<uint8_t> icon) {
            // An absent icon is written as 99, which keeps it apart from icon 0. The expected
            // "icon1=0" is therefore an icon value that was passed, not an empty one.
            p.shown.push_back("icon" + std::to_string(s) + "=" + std::to_string(icon.value_or(99)));
        };
        link->AddHandler([&p](CMsg& msg) {
            msg.Clear();
            p.song->OnMessage(msg);
        });
    }
    MsgWriter use(MSG_PLAY_ITEM_REWARD);
    // The bytes are striker, target and item, followed by a zero: seat 0 uses item 3 on seat 1.
    // That is why the second player is later found with item 3 pending from seat 0.
    for (const uint8_t field : {0, 1, 3, 0}) {
        use.put(field);
    }
    first->Send(use.Get(), 0);

    bool firstDone = false, secondDone = false;
    // PumpClientUntil serves only the first connection, so the second is pumped by hand in the
    // callback. The loop ends when the server process does.
    PumpClientUntil(*first, [&] { return server.Wait(0) >= 0; }, [&] {
        second->Pump();
        CPlaySession& a = *players[0].song;
        CPlaySession& b = *players[1].song;
        // Each player says ready once, the second when the item is pending, the first when four
        // entries have been shown. Both conditions can stay true over many pumps, so the flags are
        // what prevents repeats.
        if (!secondDone && b.rules.pendingItem == 3) {
            secondDone = true;
            b.SendPlayReady();
        }
        if (!firstDone && players[0].shown.size() >= 4) {
            firstDone = true;
            a.SendPlayReady();
        }
    });
    EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
    EXPECT_EQ(players[0].shown, (std::vector<std::string>{"ready2", "icon1=3", "icon1=0", "used2"}));
    EXPECT_EQ(players[1].shown, (std::vector<std::string>{"ready3", "ready3"}));
    EXPECT_EQ(players[1].song->rules.pendingSeat, 0);
    EXPECT_EQ(players[0].song->rules.pendingItem, PLAY_EMPTY_ITEM) << "the striker waits for nothing";
}

// The monster hunt's messages over the wire, with a short one and a seat past six among them.
TEST_F(GameplayScript, TheMonsterHuntFollowsTheServer) {
    CTestServer        server(ScriptFile("play_hunt.lua"));
    INetHandler* const client = m_instance.GetNetHandler();
    PlayRoom           room;
    room.subKind = 2;
    room.ownSeat = 1;
    CPlaySession song(SendingOn(client), room, PlayPlayer{}, PlayHooks{});
    CDancer*     own = song.Seat(1, std::make_unique<CDancer>(0, nullptr));
    song.Seat(2, std::make_unique<CDancer>(0, nullptr));
    song.rules.dancer = own;
    own->lifeMax      = 1000;
    own->life         = 400;
    std::vector<std::string> labels;
    std::vector<uint8_t>     motions, hits;
    song.modeHooks.ballLabel     = [&labels](const std::string& text) { labels.push_back(text); };
    song.modeHooks.monsterMotion = [&motions](uint8_t m) { motions.push_back(m); };
    song.modeHooks.seatHit       = [&hits](uint8_t seat) { hits.push_back(seat); };
    bool done = false;
    const auto* handler = client->AddHandler([&](CMsg& msg) {
        msg.Clear();
        song.OnMessage(msg);
        // The ready message goes out only when the monster's life has come down to 30, and only
        // once, even if the same life is reported again.
        if (msg.GetID() == MSG_MONSTER_LIFE && song.rules.monsterLife == 30 && !done) {
            done = true;
            song.SendPlayReady();
        }
    });
    RunScriptSession(server, *client, {});
    client->RemoveHandler(handler);
    EXPECT_EQ(own->life, 80) << "400, half of it, then 40 % of that";
    // The label text is held in GBK, so the infinity sign is converted before the comparison; the
    // others are plain ASCII and are the same in both encodings.
    EXPECT_EQ(labels, (std::vector<std::string>{"x2", Gbk("∞"), "x5", "x5"}));
    EXPECT_EQ(song.huntFlags[1], 1) << "the own seat caught";
    EXPECT_EQ(song.huntFlags[2], 7);
    EXPECT_EQ(hits, (std::vector<uint8_t>{2}));
    EXPECT_EQ(motions, (std::vector<uint8_t>{25, 26, 26, 27})) << "no hit after the defeat";
    EXPECT_EQ(song.huntState.state, 2);
}

// A lover song over the wire: the others' echoes light their couples' hearts and bring the
// overtaking couple to the front, and a leave, which moves a dancer between the session's
// slots, leaves every heart with its own couple.
TEST_F(GameplayScript, TheLoverCouplesFollowTheEchoes) {
    CTestServer        server(ScriptFile("play_lover.lua"));
    INetHandler* const client = m_instance.GetNetHandler();
    PlayRoom           room;
    room.gameKind = 2;
    CPlaySession song(SendingOn(client), room, PlayPlayer{}, PlayHooks{});
    std::array<PlayLoverSeat, PLAY_SEATS> seats{};
    for (uint8_t seat = 0; seat < 4; ++seat) {
        song.Seat(seat, std::make_unique<CDancer>(seat % 2, nullptr))->life = 500;
        // Seats are paired in order: seat / 2 gives seats 0 and 1 couple 1, seats 2 and 3 couple
        // 2. The last field is true for the odd seat of each pair.
        seats[seat] = {true, uint8_t(1 + seat / 2), seat % 2 == 1};
    }
    song.rules.dancer           = song.slots[0].get();
    const PlayLoverCouples plan = PlanLoverCouples(4, seats);
    CPlayLoverHearts       hearts;
    hearts.Reset(plan.SeatsOfEntries(), plan.couples);
    CPlayLoverHearts::Frame frame;
    uint32_t                now = 0;
    std::vector<int>        exchanges;
    const auto*             handler = HandTo(client, song, [&] {
        // Every message moves the clock on by a whole glide, so a glide begun at one message is
        // finished and closed at the next, before the hearts are updated again.
        now += PLAY_LOVER_GLIDE_MS;
        if (hearts.GlideDone(now)) {
            hearts.EndGlide();
        }
        // The partners are collected afresh by seat through DancerAtSeat and not by slot. That
        // keeps a leave, which shifts slots, from handing one couple the values of another. Seats
        // without a dancer keep the default entry.
        std::array<PlayLoverPartner, PLAY_SEATS> bySeat{};
        for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
            if (const CDancer* d = song.DancerAtSeat(seat)) {
                bySeat[seat] = {true, d->perfect, d->life, d->status != 0};
            }
        }
        hearts.Update(now, 100, bySeat, {true, true, false}, frame);
        if (frame.exchangedWith) {
            exchanges.push_back(*frame.exchangedWith);
        }
    });
    RunScriptSession(server, *client, [&] { song.SendPlayReady(); });
    client->RemoveHandler(handler);
    EXPECT_EQ(exchanges, (std::vector<int>{1}));
    // After the one exchange the front entries hold seats 2 and 3, the second couple. Entry 0,
    // side 1 is therefore seat 3 in the check below, and entry 1, side 1 is seat 1.
    EXPECT_EQ(hearts.Seats()[0], 2);
    EXPECT_EQ(hearts.Seats()[1], 3);
    EXPECT_EQ(hearts.Lit(0, 1), PlayLoverHeartCount(0.5f)) << "seat 3 lights its own side";
    EXPECT_EQ(hearts.Lit(1, 1), PlayLoverHeartCount(0.3f)) << "seat 1's hearts stay lit";
}

// A PK in rounds over the wire: the client's knock-out, its round end, its pose and walk while
// it waits, the late next round and the master's punishment draw, with bad seats and short
// messages among the server's.
TEST_F(GameplayScript, TheRoundsFollowTheServer) {
    CTestServer        server(ScriptFile("play_rounds.lua"));
    INetHandler* const client = m_instance.GetNetHandler();
    PlayRoom           room;
    room.gameKind = 1;
    CPlaySession song(SendingOn(client), room, PlayPlayer{}, PlayHooks{});
    for (uint8_t seat = 0; seat < 4; ++seat) {
        song.Seat(seat, std::make_unique<CDancer>(0, nullptr));
        song.seatPlayers[seat] = true;
    }
    song.rules.dancer      = song.slots[0].get();
    song.rules.playerCount = 4;
    song.slots[2]->score   = 500;  // the right side wins
    PasRecord record;
    for (int g = 0; g < 6; ++g) {
        record.groups.push_back({0, 2, {PasStepRecord{"step.mot", 0, 10, 1.0f}}});
    }
    const std::string bytes = EncodePas(record);
    CDanceSequence    sequence;
    ASSERT_TRUE(sequence.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "rounds"));
    // The same sequence is given twice, which makes two rounds, numbered 0 and 1. The song borrows
    // the pointers, so the sequence has to live through the whole session.
    ASSERT_TRUE(song.BeginRounds({&sequence, &sequence}));
    std::vector<uint8_t> poses;
    const auto*          handler = client->AddHandler([&](CMsg& msg) {
        const uint16_t id = msg.GetID();
        msg.Clear();
        song.OnMessage(msg);
        PlayRounds& r = song.rounds;
        // The short message with no body serves as the cue for the client's knock-out. The check
        // runs twice on the same knocked-out dancer, so a knock-out reported twice would show in
        // what the server receives.
        if (id == MSG_PLAY_ROUND_FINISHED && msg.GetBodySize() == 0) {
            song.rules.dancer->life = -150;
            song.CheckRoundKnockOut();
            song.CheckRoundKnockOut();
        }
        // The index counts from 0 and the done counters from 1, so in round 0 both sides must
        // stand at 1, and in round 1 at 2. Only then is the round's result shown.
        if (!r.gameOver && r.leftDone == r.index + 1 && r.rightDone == r.index + 1) {
            song.ShowRoundResult();
        }
        if (!r.gameOver) {
            song.ReportRoundMotionsDone();
        }
        if (id == MSG_ROOM_WALK && song.rules.dancer->basePosition.x == -60.0f) {
            song.ReportWalkStop();
        }
        // A next-round message that comes after the game is over must not start another round.
        // Here it is the moment when the master sends the punishment draw.
        if (id == MSG_PLAY_NEXT_ROUND && r.gameOver) {
            // Only the four seated slots are filled; the last two stay empty in both arrays. The
            // draw gets a fixed number in place of a random one, so the punished seat is the same
            // on every run.
            std::array<std::optional<uint32_t>, 6> scores;
            std::array<bool, 6>                    seated{};
            for (uint8_t slot = 0; slot < 4; ++slot) {
                scores[slot] = song.slots[slot]->score;
                seated[slot] = true;
            }
            const PlayRoundFinale finale = PlayRoundFinaleOf(4, scores);
            MsgWriter             draw(MSG_PLAY_PUNISHMENT);
            for (uint8_t b :
                 PlayRoundPunishment(4, finale.winner, PlayRoundPunishmentDraw(3u << 17), seated)) {
                draw.u8(b);
            }
            client->Send(draw.Get(), 0);
        }
        if (id == MSG_PLAY_TURN_PLATE) {
            poses.assign({uint8_t(song.turnPlateResult)});
            song.SendPlayReady();
        }
    });
    RunScriptSession(server, *client, {});
    client->RemoveHandler(handler);
    EXPECT_EQ(song.rounds.index, 1u) << "the late next round keeps the last board";
    EXPECT_EQ(song.phase, PLAY_PHASE_OVER);
    EXPECT_EQ(song.rounds.leftDone, 2);
    EXPECT_EQ(song.rounds.rightDone, 2);
    EXPECT_EQ(poses, (std::vector<uint8_t>{2}));
}

}  // namespace

namespace {

// A room the player set to the item battle: a while after the song's first report another seat
// strikes the player, and the player's own item strikes its target and ends there.
TEST_F(GameplayScript, TheSandboxsItemBattleStrikesThePlayerAndAnswersItsItems) {
    // The parameter sets the sandbox's delay before the strike to 100 ms, so the test need not
    // wait long for it.
    CTestServer        server(TestServerScript::Sandbox(), {.params = {{"strike_ms", "100"}}});
    INetHandler* const client = ConnectSandbox(server);
    ASSERT_TRUE(client->IsConnected()) << server.GetOutput();
    std::vector<std::vector<uint8_t>> items;  // 4049, 4053 and 4051 bodies, with the id first
    const auto* handler = client->AddHandler([&items](CMsg& msg) {
        const uint16_t id = msg.GetID();
        if (id == MSG_PLAY_ITEM_USED || id == MSG_PLAY_ITEM_STRUCK || id == MSG_PLAY_ITEM_ENDED) {
            // Only the low byte of the id fits in the vector. For the three ids in the comment
            // above these are 209, 213 and 211, so the kinds stay distinct.
            std::vector<uint8_t> body{uint8_t(id & 0xFF)};
            body.insert(body.end(), msg.GetBody(), msg.GetBody() + msg.GetBodySize());
            items.push_back(body);
        }
    });
    client->Send(MsgWriter(MSG_ROOM_CREATE).str("items").str("").u8(0).u8(0).Get(), 0);
    // The 5 is the game kind of the item battle, the same value the other tests put into
    // PlayRoom::gameKind. Room, mode, ready and report are sent in this order because the strike
    // depends on the battle being set before the song's first report.
    client->Send(MsgWriter(MSG_ROOM_MODE_REQUEST).u8s({0, 5, 0, 0}).Get(), 0);
    client->Send(CMsg(MSG_PLAY_READY), 0);
    MsgWriter report(MSG_PLAY_REPORT);  // the song's first group report
    // This report is written out field by field without a session, so it has to be changed by hand
    // whenever the report's layout changes.
    report.u32(0).f32(1.0f).u16(4).u16(0).u16(0).u16(0).u32(4).i32(1000).i32(0);
    client->Send(report.Get(), 0);
    PumpClientUntil(*client, [&] { return !items.empty(); });
    // The player's item is sent only after the strike has arrived. That fixes the order of the
    // list: entry 0 is the strike, entry 1 the answer to this item.
    client->Send(MsgWriter(MSG_PLAY_ITEM_REWARD).u8s({0, 1, 7, 0}).Get(), 0);
    PumpClientUntil(*client, [&] { return items.size() >= 2; });
    client->RemoveHandler(handler);
    server.Stop();
    const std::string output = server.GetOutput();
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
    ASSERT_GE(items.size(), 2u) << output;
    EXPECT_EQ(items[0], (std::vector<uint8_t>{MSG_PLAY_ITEM_USED & 0xFF, 1, 0, 3, 0}))
        << "seat 1 strikes the master of the created room";
    EXPECT_EQ(items[1], (std::vector<uint8_t>{MSG_PLAY_ITEM_STRUCK & 0xFF, 0, 1, 7, 0}));
}

// The sandbox plays a PK's rounds against the player: each round result seen brings the next
// round on the server's clock, and the master's punishment draw comes back as the turn plate.
TEST_F(GameplayScript, TheSandboxsRoundsAnswerTheRoundResultAndThePunishment) {
    CTestServer        server(TestServerScript::Sandbox());
    INetHandler* const client = ConnectSandbox(server);
    ASSERT_TRUE(client->IsConnected()) << server.GetOutput();
    std::vector<std::vector<uint8_t>> answers;  // 4022 and 4026 bodies, with the id's low byte
    const auto* handler = client->AddHandler([&answers](CMsg& msg) {
        const uint16_t id = msg.GetID();
        if (id == MSG_PLAY_NEXT_ROUND || id == MSG_PLAY_TURN_PLATE) {
            std::vector<uint8_t> body{uint8_t(id & 0xFF)};
            body.insert(body.end(), msg.GetBody(), msg.GetBody() + msg.GetBodySize());
            answers.push_back(body);
        }
    });
    client->Send(CMsg(MSG_PLAY_ROUND_DONE), 0);
    // The draw waits for the answer to the round result, so the next round is entry 0 and the turn
    // plate entry 1.
    PumpClientUntil(*client, [&] { return !answers.empty(); });
    MsgWriter draw(MSG_PLAY_PUNISHMENT);
    for (const uint8_t b : {2, 2, 255, 255, 255, 255}) {
        draw.put(b);
    }
    client->Send(draw.Get(), 0);
    PumpClientUntil(*client, [&] { return answers.size() >= 2; });
    client->RemoveHandler(handler);
    server.Stop();
    const std::string output = server.GetOutput();
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
    ASSERT_EQ(answers.size(), 2u) << output;
    EXPECT_EQ(answers[0][0], MSG_PLAY_NEXT_ROUND & 0xFF);
    // One byte of the id and four bytes of body make the 5. The moment itself comes from the
    // server's clock and differs between runs, so only the size is checked.
    EXPECT_EQ(answers[0].size(), 5u) << "the next round's start moment";
    EXPECT_EQ(answers[1], (std::vector<uint8_t>{MSG_PLAY_TURN_PLATE & 0xFF, 2, 2, 255, 255, 255, 255}));
}

}  // namespace
