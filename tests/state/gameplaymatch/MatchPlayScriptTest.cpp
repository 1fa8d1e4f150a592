// A match against the test server's match script over the real connection: the five rounds
// asked for and loaded, the start on the server's clock, two dance groups reported a round as
// the server checks them field by field, the echoes of both seats, and the end of each song.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "DanceWriter.h"
#include "MatchWire.h"
#include "MsgWriter.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/MrvException.h"
#include "state/gameplaymatch/StateGameplayMatch.h"

namespace {

// A round's start this long gone is past the item battle's and ShowTime's intros.
constexpr uint32_t kPastIntrosMs = 7000;

// Groups of two beats of one step each.
void LoadTwoBeatGroups(CDanceSequence& sequence, int groups, const char* name) {
    PasRecord record;
    record.headerValue = 4;
    for (int g = 0; g < groups; ++g) {
        record.groups.push_back({0, 2, {PasStepRecord{"step.mot", 0, 10, 1.0f}}});
    }
    const std::string bytes = EncodePas(record);
    ASSERT_TRUE(sequence.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), name));
}

// Every round loads a one-second chart of two measures over the sequence.
auto OneSecondRounds(CDanceSequence& sequence) {
    return [&sequence](uint8_t, const MatchRoundData&) -> std::optional<MatchRoundSong> {
        MatchRoundSong song;
        song.chartSeconds = 1;
        song.measures     = 2;
        song.sequence     = &sequence;
        return song;
    };
}

// A client in a data folder of its own against one of the match scripts.
class MatchScriptClient {
public:
    explicit MatchScriptClient(const char* script, TestServerOptions options = {})
        : m_env("XDG_DATA_HOME", (m_home.Path() / "data").string()),
          client(instance.GetNetHandler()),
          server(ScriptFile(script), std::move(options)) {}

    // Runs the script to its end, each message handed to the state and `frame` run after every
    // pump; true when the state stopped the match with a fatal error.
    bool Run(CStateGameplayMatch& state, const std::function<void()>& frame) {
        bool        fatal   = false;
        const auto* handler = client->AddHandler([&](CMsg& msg) {
            if (msg.GetID() == 10000) {
                client->Send(CMsg(10001), 0);
                return;
            }
            msg.Clear();
            try {
                state.OnMessage(msg);
            } catch (const CMrvException&) {
                fatal = true;
            }
        });
        RunScriptSession(server, *client, {}, frame);
        client->RemoveHandler(handler);
        return fatal;
    }

private:
    const CTempDir   m_home;
    const CScopedEnv m_env;

public:
    CInstanceMgr       instance;
    INetHandler* const client;
    CTestServer        server;
};

TEST(MatchPlayScript, FiveRoundsArePlayedAsTheServerLeads) {
    MatchScriptClient script("match_play.lua");
    // Six groups of two beats, 125 ms a beat: each round's chart ends once its two groups are
    // reported.
    CDanceSequence sequence;
    LoadTwoBeatGroups(sequence, 6, "match");

    MatchPlayRoom room;
    room.playerCount = 2;
    CStateGameplayMatch           state(room, false);
    std::array<int, MATCH_ROUNDS> reports{}, roundsDone{};
    std::vector<uint32_t>         songIds;
    MatchServices                 svc;
    svc.serverNow = [&script] { return script.instance.GetNormalTimer()->GetTime(); };
    svc.send      = [&](CMsg& msg, int32_t flag) {
        if (msg.GetID() == MSG_PLAY_REPORT) {
            ++reports[state.GetCurRound()];
        }
        if (msg.GetID() == MSG_PLAY_ROUND_DONE) {
            ++roundsDone[state.GetCurRound()];
        }
        script.client->Send(msg, flag);
    };
    svc.loadRound = [&, rounds = OneSecondRounds(sequence)](uint8_t               round,
                                                            const MatchRoundData& data) {
        songIds.push_back(data.songId);
        return rounds(round, data);
    };
    bool songStarted = false;
    svc.startChart   = [&](uint8_t, int32_t) { songStarted = true; };
    svc.stepChart    = [&](uint8_t round, bool) { return reports[round] >= 2; };
    state.SetServices(std::move(svc));
    CDancer* const own   = state.GetSession().Seat(0, std::make_unique<CDancer>(0, nullptr));
    CDancer* const other = state.GetSession().Seat(1, std::make_unique<CDancer>(1, nullptr));
    own->life            = 1000;
    other->life          = 1000;

    EXPECT_FALSE(script.Run(state, [&] {
        if (songStarted) {
            state.OnSongStart();  // the chart's music starts at once
            songStarted = false;
        }
        state.MainStep();
    }));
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

// A stage match led by its script: the stage's own start after the match's changes nothing,
// each round's two groups and end are reported, and the opponent knocked out takes the match to
// its next round.
TEST(MatchPlayScript, AStagesRoundsAreStartedAndEndedByTheServer) {
    MatchScriptClient script("match_play_stage.lua");
    CDanceSequence    sequence;
    LoadTwoBeatGroups(sequence, 6, "stage");

    MatchPlayRoom room;
    room.ownSeat     = 1;
    room.playerCount = 2;
    CStateGameplayMatch           state(room, true);
    std::array<int, MATCH_ROUNDS> reports{}, roundsDone{};
    int                           readies = 0;
    MatchServices                 svc;
    svc.serverNow = [&script] { return script.instance.GetNormalTimer()->GetTime(); };
    svc.send      = [&](CMsg& msg, int32_t flag) {
        reports[state.GetCurRound()] += msg.GetID() == MSG_PLAY_REPORT ? 1 : 0;
        roundsDone[state.GetCurRound()] += msg.GetID() == MSG_PLAY_ROUND_DONE ? 1 : 0;
        readies += msg.GetID() == MSG_PLAY_READY ? 1 : 0;
        script.client->Send(msg, flag);
    };
    svc.loadRound    = OneSecondRounds(sequence);
    bool songStarted = false;
    svc.startChart   = [&](uint8_t, int32_t) { songStarted = true; };
    svc.stepChart    = [&](uint8_t round, bool) { return reports[round] >= 2; };
    state.SetServices(std::move(svc));
    CDancer* const opponent = state.GetSession().Seat(0, std::make_unique<CDancer>(0, nullptr));
    CDancer* const own      = state.GetSession().Seat(1, std::make_unique<CDancer>(1, nullptr));
    opponent->life          = 1000;
    own->life               = 1000;

    EXPECT_FALSE(script.Run(state, [&] {
        if (songStarted) {
            state.OnSongStart();
            songStarted = false;
        }
        state.MainStep();
    }));

    EXPECT_EQ(readies, 1) << "the stage's own start after the match's is its echo";
    EXPECT_EQ(reports, (std::array<int, MATCH_ROUNDS>{2, 2, 0, 0, 0}));
    EXPECT_EQ(roundsDone, (std::array<int, MATCH_ROUNDS>{1, 1, 0, 0, 0}));
    EXPECT_EQ(state.GetCurRound(), 1);
    EXPECT_EQ(opponent->life, DANCER_LIFE_FLOOR);
    EXPECT_EQ(own->life, 1000);
}

// Key mode 2 tells the server's special notes back before the loaded report; a song the server
// cannot give stops the match at its first round.
TEST(MatchPlayScript, KeyModeTwoAndASongInErrorAnswerTheServer) {
    struct Case {
        const char* script;
        uint8_t     keyMode;
        bool        fatal;
    } const cases[] = {{"match_play_keymode2.lua", 2, false}, {"match_play_error.lua", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        MatchScriptClient script(c.script);
        MatchPlayRoom     room;
        room.keyMode = c.keyMode;
        CStateGameplayMatch state(room, false);
        MatchServices       svc;
        svc.send      = [&script](CMsg& msg, int32_t flag) { script.client->Send(msg, flag); };
        svc.loadRound = [](uint8_t, const MatchRoundData&) {
            return std::optional<MatchRoundSong>(MatchRoundSong{});
        };
        state.SetServices(std::move(svc));
        EXPECT_EQ(script.Run(state, [&] { state.MainStep(); }), c.fatal);
        if (!c.fatal) {
            EXPECT_EQ(state.GetSpecialNotes()[4][59], 5 * 256 + 59);
        }
    }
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
    CDanceSequence sequence;
    LoadTwoBeatGroups(sequence, 20, "match");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        MatchScriptClient script(c.script);
        MatchPlayRoom     room;
        room.playerCount = 2;
        room.teamMode    = c.teamMode;
        room.showTime    = c.showTime;
        CStateGameplayMatch    state(room, false);
        uint32_t               clock = 1000;
        std::array<uint8_t, 3> slots{};
        bool                   songStarted = false, pressed = false;
        MatchServices          svc;
        svc.now       = [&clock] { return clock; };
        // The server's clock seen past the round's intros, which these scripts do not wait for.
        svc.serverNow = [&script] {
            return script.instance.GetNormalTimer()->GetTime() + kPastIntrosMs;
        };
        svc.send       = [&script](CMsg& msg, int32_t flag) { script.client->Send(msg, flag); };
        svc.loadRound  = OneSecondRounds(sequence);
        svc.startChart = [&](uint8_t, int32_t) { songStarted = true; };
        svc.stepChart  = [](uint8_t, bool) { return false; };
        svc.takeItem   = [&slots](int32_t slot) {
            return std::exchange(slots[size_t(slot)], uint8_t{0});
        };
        state.SetServices(std::move(svc));
        CDancer* const own   = state.GetSession().Seat(0, std::make_unique<CDancer>(0, nullptr));
        CDancer* const other = state.GetSession().Seat(1, std::make_unique<CDancer>(1, nullptr));
        own->life            = 1000;
        other->life          = 1000;
        other->score         = 500;  // seat 1 leads

        EXPECT_FALSE(script.Run(state, [&] {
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
        }));
        EXPECT_TRUE(pressed);
    }
}

// A match of seated players run here, its rounds' messages fed by the test, while the server's
// script closes it: the state sends to the server only once connected.
class MatchEndScript {
public:
    MatchEndScript(const MatchPlayRoom& room, std::initializer_list<uint8_t> seats,
                   CInstanceMgr& instance, bool stage = false)
        : client(instance.GetNetHandler()) {
        LoadTwoBeatGroups(sequence, 6, "end");
        for (const uint8_t seat : seats) {
            CPlayerInfo& p = players[seat];
            SetText(p.nickname, "p" + std::to_string(seat));
            p.level                    = 10;
            p.teamByte                 = room.teamMode == 1 ? uint8_t(1 + seat % 2) : 0;
            p.inputDevice              = 1;
            record.m_seatPlayers[seat] = &p;
        }
        MatchPlayRoom r = room;
        r.playerCount   = uint32_t(seats.size());
        state           = std::make_unique<CStateGameplayMatch>(r, stage);
        MatchServices svc;
        svc.now       = [this] { return now; };
        svc.serverNow = [this] { return now; };
        svc.send      = [this](CMsg& msg, int32_t flag) {
            ids.push_back(msg.GetID());
            if (client->IsConnected()) {
                client->Send(msg, flag);
            }
        };
        svc.loadRound = [this](uint8_t, const MatchRoundData&) {
            MatchRoundSong song;
            song.chartSeconds = 8;
            song.measures     = 2;
            song.sequence     = &sequence;
            return std::optional<MatchRoundSong>(song);
        };
        svc.setup     = [this] { state->SetupMatch(); };
        svc.stepChart = [this](uint8_t, bool) { return chartDone; };
        svc.stopChart = [](uint8_t) { return 0; };
        svc.fadeOut   = [this](uint32_t ms) { fades.push_back(ms); };
        svc.fadedOut  = [this] { return dark; };
        svc.request   = [this](int32_t next) { requests.push_back(next); };
        state->SetServices(std::move(svc));
        GameLinks links;
        links.send = [this](const CMsg& msg, int flag) {
            ids.push_back(msg.GetID());
            if (client->IsConnected()) {
                CMsg copy = msg;
                client->Send(copy, flag);
            }
        };
        SetGameLinks(std::move(links));
    }
    ~MatchEndScript() { SetGameLinks({}); }

    void Receive(CMsg msg) {
        msg.Clear();
        state->OnMessage(msg);
    }
    // Round 0 loaded, started and playing.
    void PlayRoundZero() {
        state->MainStep();
        for (uint32_t r = 0; r < MATCH_ROUNDS; ++r) {
            Receive(MatchSongData(10 + r, 0));
        }
        state->MainStep();
        Receive(MatchReadyWithoutEvents());
        Receive(MatchStartAt(now - kPastIntrosMs));  // already reached, the intros over
        state->MainStep();
        state->OnSongStart();
        state->MainStep();
    }
    // The last song played out, the poses struck: the result screen opens.
    void PlayToTheEnd() {
        for (uint8_t round = 1; round < MATCH_ROUNDS; ++round) {
            Receive(MsgWriter(MSG_PLAY_NEXT_ROUND).u32(now - kPastIntrosMs).Get());
        }
        state->MainStep();
        state->OnSongStart();
        state->MainStep();
        chartDone = true;
        for (int frame = 0; frame < 8 && state->GetResultDialog() == nullptr; ++frame) {
            now += 500;  // ShowTime's poses wait a second
            state->MainStep();
        }
    }

    INetHandler*                         client;
    CRoomData                            record;
    CPlayerInfo                          players[PLAY_SEATS];
    CDanceSequence                       sequence;
    std::unique_ptr<CStateGameplayMatch> state;
    std::vector<uint16_t>                ids;
    std::vector<uint32_t>                fades;
    std::vector<int32_t>                 requests;
    uint32_t                             now       = 5000;
    bool                                 chartDone = false, dark = false;
};

// The server's results come before the result screen in each team mode's form and are handed
// over once it opens; a leaver's slot is taken by the last dancer; leave granted fades out to
// the hall.
TEST(MatchPlayScript, EarlyResultsOfEachFormReachTheResultScreen) {
    struct Case {
        uint8_t teamMode, showTime;
    };
    for (const Case c : {Case{0, 0}, Case{0, 1}, Case{1, 0}, Case{5, 0}}) {
        SCOPED_TRACE(int(c.teamMode) * 10 + c.showTime);
        TestServerOptions options;
        options.params = {{"team_mode", std::to_string(c.teamMode)},
                          {"show_time", std::to_string(c.showTime)}};
        MatchScriptClient script("match_results.lua", options);
        MatchPlayRoom     room;
        room.teamMode = c.teamMode;
        room.showTime = c.showTime;
        MatchEndScript match(room, {0, 1, 2}, script.instance);
        match.PlayRoundZero();
        EXPECT_FALSE(script.Run(*match.state, [&] { match.state->MainStep(); }));

        CPlaySession& s = match.state->GetSession();
        EXPECT_TRUE(match.state->HasEarlyResults());
        EXPECT_EQ(match.players[0].level, 10) << "kept for the screen";
        EXPECT_EQ(s.dancerCount, 2u);
        EXPECT_EQ(s.seatSlot[2], PLAY_NO_SLOT);
        EXPECT_EQ(match.state->GetNextState(), 16);
        EXPECT_EQ(match.fades, std::vector<uint32_t>{1000});

        match.PlayToTheEnd();
        ASSERT_NE(match.state->GetResultDialog(), nullptr);
        EXPECT_FALSE(match.state->HasEarlyResults());
        EXPECT_EQ(match.players[0].level, 12);
        EXPECT_EQ(match.players[2].level, 11);
    }
}

// A stage match closed by the server: the stage dialog opens on each stage's result, the first
// time the player goes on, the second gives up and leaves once the ranking is in.
TEST(MatchPlayScript, TheStageDialogGoesOnThenGivesUpAndLeaves) {
    MatchScriptClient script("match_stage_results.lua");
    MatchPlayRoom     room;
    room.ownSeat = 1;
    MatchEndScript match(room, {0, 1}, script.instance, true);
    match.PlayRoundZero();
    // Each dialog says it is shown (4016) as it is built: the count names the dialog up.
    long decidedFor = 0;
    bool answered   = false;
    EXPECT_FALSE(script.Run(*match.state, [&] {
        // The fade the leaving starts is dark at once.
        match.dark = match.dark ||
                     std::count(match.ids.begin(), match.ids.end(), uint16_t(MSG_ROOM_LEAVE)) > 0;
        match.state->MainStep();
        CStatisticStageDlg* const dlg = match.state->GetStageDialog();
        if (dlg == nullptr || !dlg->IsCreated()) {
            return;
        }
        const long dialogs =
            std::count(match.ids.begin(), match.ids.end(), uint16_t(MSG_PLAY_DANCE_END));
        if (dialogs != decidedFor) {
            decidedFor = dialogs;
            if (dialogs == 1) {
                dlg->OnContinue(0, nullptr, 0);
            } else {
                dlg->OnStageOver(0, nullptr, 0);
            }
        } else if (dialogs == 2 && !answered && dlg->GetRevealStep() >= 1) {
            answered = true;
            dlg->OnLeaveAnswer(3);
        }
    }));
    EXPECT_EQ(decidedFor, 2);
    EXPECT_TRUE(answered);
    EXPECT_EQ(match.requests, std::vector<int32_t>{17});
}

}  // namespace
