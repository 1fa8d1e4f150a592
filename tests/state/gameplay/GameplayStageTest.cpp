// The play state's stage headless: the ranking panel's order, the leaders at the front and
// their trades of place, the room's echoes applied to the dancers, and the dance group boundary
// that starts every dancer's next group from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "DanceWriter.h"
#include "MsgWriter.h"
#include "avatar/AvatarModel.h"
#include "avatar/DanceSequence.h"
#include "gamedata/room/ReplayRecorder.h"
#include "net/MsgIds.h"
#include "state/gameplay/StateGameplay_Session.h"
#include "system/HierarchyResource.h"

namespace {

class PlayStageTest : public ::testing::Test {
protected:
    PlayStageTest() { Make(PlayRoom{}); }

    void Make(PlayRoom room) {
        PlayServices svc;
        svc.now  = [this] { return clock; };
        svc.send = [this](CMsg& msg, int32_t) {
            sent.push_back({msg.GetBody(), msg.GetBody() + msg.GetBodySize()});
        };
        svc.playSound = [this](int32_t index) { sounds.push_back(index); };
        svc.milestone = [this](uint8_t slot, uint8_t index) { shown.push_back({slot, index}); };
        PlayHooks hooks;
        hooks.refreshRankPanel = [this] { ++rankRefreshes; };
        hooks.showOwnScore     = [this](uint32_t score) { ownScores.push_back(score); };
        hooks.showEnergy       = [this](uint32_t score, int32_t bonus) { energy = {score, bonus}; };
        hooks.refreshIdle      = [this](uint8_t seat, CDancer&) { idled.push_back(seat); };
        hooks.addBubbles       = [this](uint32_t strength) { attacks.push_back(strength); };
        hooks.bubbleLists = [this](const std::array<std::vector<uint8_t>, 4>& l) { lists = l; };
        session =
            std::make_unique<CPlaySession>(std::move(svc), room, PlayPlayer{}, std::move(hooks));
        session->recorder = &recorder;
        recorder.StartRecording();
        sent.clear();
        sounds.clear();
        ownScores.clear();
        idled.clear();
    }

    // Seats dancers with scores; a team number per seat when given.
    void Seat(std::initializer_list<uint8_t> seats, std::initializer_list<uint32_t> scores = {},
              std::initializer_list<uint8_t> teams = {}) {
        auto score = scores.begin();
        auto team  = teams.begin();
        for (uint8_t seat : seats) {
            auto dancer     = std::make_unique<CDancer>(0, nullptr);
            dancer->lifeMax = 1000;
            dancer->life    = 500;
            if (score != scores.end()) {
                dancer->score = *score++;
            }
            if (team != teams.end()) {
                dancer->team = *team++;
            }
            session->Seat(seat, std::move(dancer));
        }
    }
    CDancer& At(uint8_t seat) { return *session->DancerAtSeat(seat); }

    template <typename... T>
    void Receive(uint16_t id, T... fields) {
        MsgWriter msg(id);
        (msg.put(fields), ...);
        session->OnMessage(msg.Get());
    }
    std::vector<uint8_t> Ranks() const {
        const auto& r = session->ranking.slotRanks;
        return {r.begin(), r.begin() + session->dancerCount};
    }

    std::unique_ptr<CPlaySession>       session;
    CReplayRecorder                     recorder;
    std::vector<std::vector<uint8_t>>   sent;
    std::vector<int32_t>                sounds;
    std::vector<std::pair<int, int>>    shown;
    std::vector<uint32_t>               ownScores, attacks;
    std::vector<uint8_t>                idled;
    std::pair<uint32_t, int32_t>        energy{};
    std::array<std::vector<uint8_t>, 4> lists;
    int                                 rankRefreshes = 0;
    uint32_t                            clock         = 10000;
};

// --- ranking ---------------------------------------------------------------------------

TEST_F(PlayStageTest, SoloRanksGoByScoreThenBySlot) {
    struct Case {
        std::vector<uint32_t> scores;
        std::vector<uint8_t>  ranks;
    };
    const Case cases[] = {
        {{300, 500, 500}, {2, 0, 1}},
        {{0, 0, 0, 0}, {0, 1, 2, 3}},
        {{1, 0xFFFFFFFF, 7}, {2, 0, 1}},  // compared unsigned
        {{9}, {0}},
        {{10, 110, 210, 310, 410, 510}, {5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        Make(PlayRoom{});
        for (size_t i = 0; i < c.scores.size(); ++i) {
            Seat({uint8_t(i)}, {c.scores[i]});
        }
        session->UpdateRanking();
        EXPECT_EQ(Ranks(), c.ranks);
    }
    // The rows show the seats by rank, the own seat marked.
    Make(PlayRoom{});
    Seat({0, 3, 5}, {300, 500, 500});
    session->UpdateRanking();
    const auto rows = session->RankRows();
    EXPECT_EQ(rows[0].seat, 3);
    EXPECT_EQ(rows[1].seat, 5);
    EXPECT_EQ(rows[2].seat, 0);
    EXPECT_TRUE(rows[2].own);
    EXPECT_EQ(rows[2].score, 300u);
    EXPECT_EQ(rows[3].seat, PLAY_NO_SLOT);
    const auto own = session->OwnRank();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->rank, 3u);
    EXPECT_EQ(own->count, 3u);
}

TEST_F(PlayStageTest, TeamsRankByTheirSumsTheFirstLeaderTakingTies) {
    struct Case {
        const char*           what;
        uint8_t               mode, kind;
        std::vector<uint32_t> scores;
        std::vector<uint8_t>  teams;
        std::vector<int32_t>  featured;
        std::vector<uint8_t>  ranks;
        uint8_t               modeAfter;
    };
    const Case cases[] = {
        {"pairs, equal sums", 1, 0, {100, 300, 300, 100}, {1, 2, 1, 2}, {0, 1}, {0, 2, 1, 3}, 1},
        {"pairs, second better", 1, 0, {100, 300, 200, 201}, {1, 2, 1, 2}, {0, 1}, {2, 0, 3, 1}, 1},
        {"pairs, one leader", 1, 0, {100, 300}, {1, 1}, {1}, {1, 0}, 1},
        {"threes", 2, 0, {50, 10, 40, 40, 5, 5}, {1, 2, 1, 1, 2, 2}, {0, 1}, {0, 3, 1, 2, 4, 5}, 2},
        {"three pairs",
         3,
         0,
         {10, 20, 30, 40, 50, 60},
         {1, 2, 3, 1, 2, 3},
         {0, 1, 2},
         {4, 2, 0, 5, 3, 1},
         3},
        {"three pairs by leaders in bubbles",
         3,
         8,
         {10, 20, 30, 90, 50, 0},
         {1, 2, 3, 1, 2, 3},
         {0, 1, 2},
         {4, 2, 0, 5, 3, 1},
         3},
        {"three pairs, a leader missing",
         3,
         0,
         {10, 20, 30, 40},
         {1, 2, 1, 2},
         {0, 1, -1},
         {2, 0, 3, 1},
         1},
    };
    for (const Case& c : cases) {
        PlayRoom room;
        room.gameKind   = c.kind;
        room.teamLayout = c.mode;
        Make(room);
        for (size_t i = 0; i < c.scores.size(); ++i) {
            Seat({uint8_t(i)}, {c.scores[i]}, {c.teams[i]});
        }
        session->ranking.teamMode = c.mode;
        for (size_t k = 0; k < c.featured.size(); ++k) {
            session->leaders.featured[k] = c.featured[k];
        }
        session->UpdateRanking();
        EXPECT_EQ(Ranks(), c.ranks) << c.what;
        EXPECT_EQ(session->ranking.teamMode, c.modeAfter) << c.what;
    }
    // The pair room of the first case: the own team's rank among two teams.
    PlayRoom room;
    room.teamLayout = 1;
    Make(room);
    Seat({0, 1, 2, 3}, {100, 300, 200, 201}, {1, 2, 1, 2});
    session->ranking.teamMode = 1;
    session->leaders.featured = {0, 1, PLAY_NO_SEAT};
    session->UpdateRanking();
    const auto own = session->OwnRank();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->rank, 2u);
    EXPECT_EQ(own->count, 2u);
}

TEST_F(PlayStageTest, NoOwnRankForSpectatorsAndTheSpecialModes) {
    Seat({0, 1}, {1, 2});
    session->UpdateRanking();
    EXPECT_TRUE(session->OwnRank());
    session->rules.spectator = true;
    EXPECT_FALSE(session->OwnRank());
    const auto rows = session->RankRows();
    EXPECT_EQ(rows[0].seat, 1) << "the rows still show";
    for (auto change : {+[](PlayRoom& r) { r.gameKind = 1; }, +[](PlayRoom& r) { r.showTime = 1; },
                        +[](PlayRoom& r) { r.keyMode = 6; }, +[](PlayRoom& r) { r.subKind = 2; }}) {
        PlayRoom room;
        change(room);
        Make(room);
        Seat({0});
        session->UpdateRanking();
        EXPECT_FALSE(session->OwnRank());
    }
    // A gift reveal holds the panel.
    Make(PlayRoom{});
    Seat({0, 1}, {1, 2});
    session->giftRevealA = true;
    session->UpdateRanking();
    EXPECT_EQ(Ranks(), (std::vector<uint8_t>{0, 0}));
}

// --- leaders ---------------------------------------------------------------------------

TEST_F(PlayStageTest, TheBestScoreLeadsAndATieKeepsTheLeader) {
    Seat({0, 1, 2}, {500, 500, 100});
    session->UpdateSoloStage();
    EXPECT_EQ(session->leaders.seats[0], 0) << "neither led: the lower seat";
    clock += PLAY_TRADE_MS;
    session->UpdateSoloStage();  // the trade ends
    At(0).score = 400;
    At(1).score = 400;
    session->UpdateSoloStage();
    EXPECT_EQ(session->leaders.seats[0], 0) << "a tie keeps the leader";
    EXPECT_EQ(session->leaders.featured, (std::array<int32_t, 3>{0, -1, -1}));
    At(0).status = 3;
    session->UpdateSoloStage();
    EXPECT_EQ(session->leaders.seats[0], 1) << "a knocked-out leader loses the front";
    EXPECT_EQ(idled.size(), 12u) << "every seated dancer every frame";
}

TEST_F(PlayStageTest, ATradeOfPlacesTakesASecond) {
    PlayRoom room;
    room.stageLayout = 1;
    Make(room);
    Seat({0, 4}, {100, 200});
    session->leaders.seats[0] = 0;
    At(0).basePosition        = {-15, 0, -25};
    At(4).basePosition        = {40, 0, 10};
    session->playStart        = 4000;
    session->UpdateSoloStage();
    ASSERT_TRUE(session->leaders.trading[0]);
    const auto& events = recorder.GetEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].seat, 4) << "the new leader first";
    EXPECT_EQ(events[0].kind, REPLAY_EVENT_PLACE);
    EXPECT_EQ(events[0].time, 6000u);
    const auto place = [](const ReplayEvent& e) {
        return std::array<float, 3>{ReplayBitsFloat(e.p1), ReplayBitsFloat(e.p2),
                                    ReplayBitsFloat(e.p3)};
    };
    EXPECT_EQ(place(events[0]), (std::array<float, 3>{-15, 0, -25}));
    EXPECT_EQ(events[0].p4, -1);
    EXPECT_EQ(events[1].seat, 0);
    EXPECT_EQ(place(events[1]), (std::array<float, 3>{40, 0, 10}));

    clock += 10;
    session->UpdateSoloStage();
    EXPECT_FLOAT_EQ(At(4).basePosition.x, 0.9f * 40 + 0.1f * -15) << "a tenth of the way";
    At(0).score = 900;  // a change waits for the trade
    clock += PLAY_TRADE_MS - 11;
    session->UpdateSoloStage();
    EXPECT_TRUE(session->leaders.trading[0]);
    EXPECT_NE(At(4).basePosition.x, -15.0f);
    EXPECT_EQ(session->leaders.seats[0], 4);
    clock += 1;
    session->UpdateSoloStage();
    EXPECT_FALSE(session->leaders.trading[0]);
    EXPECT_EQ(At(4).basePosition.x, -15.0f);
    EXPECT_EQ(At(4).basePosition.z, -25.0f);
    EXPECT_EQ(At(0).basePosition.x, 40.0f);
    session->UpdateSoloStage();
    EXPECT_EQ(session->leaders.seats[0], 0) << "the next choice after the trade";
}

TEST_F(PlayStageTest, ShowTimeAndTeamsChooseTheirOwnLeaders) {
    Seat({0, 2}, {10, 900});
    session->leaders.seats[0] = 0;
    session->showTimePeriod   = true;
    session->UpdateSoloStage();
    EXPECT_EQ(session->leaders.seats[0], 0) << "the local dancer keeps the front in its show time";

    PlayRoom room;
    room.teamLayout = 3;
    Make(room);
    Seat({0, 1, 2, 3, 4, 5}, {10, 20, 30, 40, 50, 60}, {1, 2, 3, 1, 2, 3});
    for (uint8_t seat = 0; seat < 6; ++seat) {
        At(seat).teamIndex = uint8_t(seat % 3);
    }
    At(3).status = 3;  // the team step does not look at the status
    session->UpdateStage();
    EXPECT_EQ(session->leaders.seats, (std::array<int32_t, 3>{3, 4, 5}));
    EXPECT_EQ(session->leaders.tradeTargets[2][0].x, 75.0f);
    EXPECT_EQ(session->leaders.featured, (std::array<int32_t, 3>{3, 4, 5}));
    EXPECT_TRUE(idled.empty()) << "the team step gives no idles";
}

// --- echoes ----------------------------------------------------------------------------

// A sequence of `count` groups of two beats, group g lasting g + 1 seconds.
CDanceSequence& Sequence(uint32_t count, int which = 0) {
    static CDanceSequence sequences[2];
    CDanceSequence&       sequence = sequences[which];
    sequence                       = CDanceSequence();
    PasRecord record;
    for (uint32_t g = 0; g < count; ++g) {
        PasStepRecord step;
        step.motion   = "step.mot";
        step.duration = float(g + 1);
        record.groups.push_back({0, 2, {step}});
    }
    const std::string bytes = EncodePas(record);
    EXPECT_TRUE(sequence.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "test"));
    return sequence;
}

TEST_F(PlayStageTest, EchoesMoveTheOtherDancersAndTheOwnSetsTheShownScore) {
    Seat({0, 1});
    session->sequence   = &Sequence(10);
    session->groupIndex = 1;
    At(1).miss          = 9;
    Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(0), 3.0f, uint32_t(4400), int32_t(420), uint16_t(5),
            uint16_t(2), uint16_t(1), uint16_t(1));
    EXPECT_EQ(At(1).score, 4400u);
    EXPECT_EQ(At(1).life, 420);
    EXPECT_EQ(At(1).perfect, 5u);
    EXPECT_EQ(At(1).cool, 2u);
    EXPECT_EQ(At(1).bad, 1u);
    EXPECT_EQ(At(1).miss, 10u);
    EXPECT_EQ(session->danceStates[1], PLAY_DANCE_QUEUED);
    ASSERT_EQ(session->danceQueues[1].size(), 1u);
    EXPECT_EQ(session->danceQueues[1].front().group, 2u);
    EXPECT_EQ(session->danceQueues[1].front().duration, 3.0f);
    const auto& steps = recorder.GetSteps(0, 1);
    ASSERT_EQ(steps.size(), 2u) << "the first echo records steps 1 and 2";
    EXPECT_EQ(steps[0].group, 1u);
    EXPECT_EQ(steps[0].duration, 2.0f);
    EXPECT_EQ(steps[1].group, 2u);
    EXPECT_EQ(steps[1].param1, 4400);
    EXPECT_EQ(steps[1].param2, 420);
    EXPECT_TRUE(ownScores.empty());

    // The own echo: the score the screen shows, the counts the server took; no dancer change.
    Receive(MSG_PLAY_ECHO_KEYMUSIC, uint8_t(0), uint32_t(1), 2.5f, uint32_t(5100), int32_t(-7),
            uint16_t(9), uint16_t(0), uint16_t(0), uint16_t(1));
    EXPECT_EQ(ownScores, (std::vector<uint32_t>{5100}));
    EXPECT_EQ(session->shownScore, 5100u);
    EXPECT_EQ(At(0).score, 5100u);
    EXPECT_EQ(At(0).life, 500);
    EXPECT_EQ(At(0).perfect, 0u);
    EXPECT_EQ(session->confirmedTotals, (std::array<uint32_t, 4>{9, 0, 0, 1}));
    EXPECT_EQ(rankRefreshes, 2);

    // Knocked out: its counts stay out and the hunt forgets it; no step past the last two.
    session->huntFlags[1] = 1;
    Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(8), 0.0f, uint32_t(4500), int32_t(-150),
            uint16_t(1), uint16_t(1), uint16_t(1), uint16_t(1));
    EXPECT_EQ(At(1).perfect, 5u);
    EXPECT_EQ(At(1).life, -150);
    EXPECT_EQ(session->huntFlags[1], 0);
    EXPECT_EQ(recorder.GetSteps(0, 0).size() + recorder.GetSteps(0, 1).size(), 3u)
        << "group 8 of 10 records nothing";
}

TEST_F(PlayStageTest, LateEchoesSeekAndPastOnesRestartTheirGroup) {
    Seat({0, 1});
    session->sequence   = &Sequence(10);
    session->groupIndex = 5;
    session->groupTimer = clock - 400;
    Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(3), 4.0f, uint32_t(1), int32_t(300), uint16_t(0),
            uint16_t(0), uint16_t(0), uint16_t(0));
    EXPECT_EQ(At(1).danceGroup, session->sequence->GetGroup(5)) << "the group the length is for";
    EXPECT_EQ(At(1).remaining, 4.0f);
    EXPECT_EQ(session->danceStates[1], PLAY_DANCE_SOUGHT);
    // Past its group: the dancer starts the group the seat reached, from its beginning.
    Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(1), 9.0f, uint32_t(1), int32_t(300), uint16_t(0),
            uint16_t(0), uint16_t(0), uint16_t(0));
    EXPECT_EQ(At(1).danceGroup, session->sequence->GetGroup(1));
    EXPECT_EQ(At(1).remaining, 9.0f);
    EXPECT_EQ(session->danceStates[1], PLAY_DANCE_STARTED);
    EXPECT_TRUE(session->danceQueues[1].empty());
}

TEST_F(PlayStageTest, EchoesAheadOfTheSongQueueNoMoreThanTheDanceHasGroups) {
    Seat({0, 1});
    session->sequence   = &Sequence(10);
    session->groupIndex = 0;
    for (int i = 0; i < 25; ++i) {
        Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(2), 1.0f, uint32_t(1), int32_t(300),
                uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0));
    }
    EXPECT_EQ(session->danceQueues[1].size(), 10u);
}

TEST_F(PlayStageTest, ShowTimeAndMoveUpEchoes) {
    PlayRoom room;
    room.showTime = 1;
    Make(room);
    Seat({0, 1});
    Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(0), 1.0f, uint32_t(70), int32_t(33), uint16_t(0),
            uint16_t(0), uint16_t(0), uint16_t(0), int32_t(5));
    EXPECT_EQ(At(1).energy, 33);
    EXPECT_EQ(At(1).life, 500);
    Receive(MSG_PLAY_ECHO, uint8_t(0), uint32_t(0), 1.0f, uint32_t(80), int32_t(40), uint16_t(0),
            uint16_t(0), uint16_t(0), uint16_t(0), int32_t(6));
    EXPECT_EQ(energy, (std::pair<uint32_t, int32_t>{80, 6}));

    room         = {};
    room.keyMode = 3;
    Make(room);
    Seat({0, 1});
    for (uint8_t grade : {3, 2}) {
        Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(4), uint32_t(1), uint32_t(600 + grade),
                uint32_t(0), uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0), grade);
        EXPECT_EQ(At(1).segmentPass, grade >= 3 ? 1 : 0);
        EXPECT_EQ(At(1).score, 600u + grade);
    }
    Receive(MSG_PLAY_ECHO, uint8_t(0), uint32_t(4), uint32_t(1), uint32_t(650), uint32_t(0),
            uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0), uint8_t(2));
    EXPECT_EQ(ownScores, (std::vector<uint32_t>{650}));
    EXPECT_EQ(At(0).segmentPass, 0);

    // The rounds: score and life, no counts, no dance change, no own label; nothing while the
    // round's result shows.
    room          = {};
    room.gameKind = 7;
    Make(room);
    Seat({0, 1});
    session->sequence = &Sequence(10);
    Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(3), 1.0f, uint32_t(70), int32_t(33), uint16_t(4),
            uint16_t(0), uint16_t(0), uint16_t(0));
    Receive(MSG_PLAY_ECHO, uint8_t(0), uint32_t(3), 1.0f, uint32_t(90), int32_t(20), uint16_t(4),
            uint16_t(0), uint16_t(0), uint16_t(0));
    EXPECT_EQ(At(1).score, 70u);
    EXPECT_EQ(At(1).life, 33);
    EXPECT_EQ(At(1).perfect, 0u);
    EXPECT_TRUE(session->danceQueues[1].empty());
    EXPECT_EQ(At(0).score, 90u);
    EXPECT_EQ(At(0).life, 500);
    EXPECT_TRUE(ownScores.empty());
    session->rules.resultOpen = true;
    Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(4), 1.0f, uint32_t(99), int32_t(1), uint16_t(0),
            uint16_t(0), uint16_t(0), uint16_t(0));
    EXPECT_EQ(At(1).score, 70u);

    // The kinds without dancers take no echo.
    room          = {};
    room.gameKind = 3;
    Make(room);
    Seat({0, 1});
    Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(0), 1.0f, uint32_t(70), int32_t(33), uint16_t(0),
            uint16_t(0), uint16_t(0), uint16_t(0));
    EXPECT_EQ(At(1).score, 0u);
}

TEST_F(PlayStageTest, AStreakShowsOnTheSeatsSlotOrOnTheSlotOfItsNumber) {
    for (const bool bySeat : {false, true}) {
        SCOPED_TRACE(bySeat);
        Make(PlayRoom{});
        Seat({0, 2, 1});  // seat 2 in slot 1, seat 1 in slot 2
        session->streaksBySeat = bySeat;
        Receive(MSG_PLAY_SEAT_RANK, uint8_t(1), uint16_t(3));
        Receive(MSG_PLAY_SEAT_RANK, uint8_t(0), uint16_t(2));  // the own seat: never
        EXPECT_EQ(At(1).GetShownRank(), bySeat ? -1 : 3);
        EXPECT_EQ(At(2).GetShownRank(), bySeat ? 3 : -1);
        EXPECT_EQ(At(0).GetShownRank(), -1);
    }
}

TEST_F(PlayStageTest, RankEffectsMilestonesAndBubblesOfOtherSeats) {
    Seat({0, 2});
    session->playStart = 9000;
    Receive(MSG_PLAY_SEAT_RANK, uint8_t(2), uint16_t(3));
    ASSERT_EQ(recorder.GetEvents().size(), 1u);
    EXPECT_EQ(recorder.GetEvents()[0].kind, REPLAY_EVENT_RANK);
    EXPECT_EQ(recorder.GetEvents()[0].time, 1000u);
    EXPECT_EQ(recorder.GetEvents()[0].p4, 3);
    Receive(MSG_PLAY_SEAT_MILESTONE, uint8_t(0), uint16_t(4));  // the own, shown when earned
    Receive(MSG_PLAY_SEAT_MILESTONE, uint8_t(2), uint16_t(5));
    Receive(MSG_PLAY_SEAT_MILESTONE, uint8_t(4), uint16_t(5));  // an empty seat
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 5}}));

    Receive(MSG_PLAY_BUBBLE_HIT, uint32_t(6));
    EXPECT_EQ(attacks, (std::vector<uint32_t>{6}));
    EXPECT_EQ(sounds, (std::vector<int32_t>{267}));
    ASSERT_EQ(sent.size(), 1u) << "the own field goes out after the attack";
    At(0).life = -150;
    Receive(MSG_PLAY_BUBBLE_HIT, uint32_t(7));
    EXPECT_EQ(attacks.size(), 1u);

    // Four lists of two-bit colours, the first in the lowest bits.
    Receive(MSG_PLAY_BUBBLE_LISTS, uint32_t(5), uint8_t(0xE4), uint8_t(0x03), uint32_t(0),
            uint32_t(1), uint8_t(0x01), uint32_t(0));
    EXPECT_EQ(lists[0], (std::vector<uint8_t>{1, 2, 3, 4, 4}));
    EXPECT_TRUE(lists[1].empty());
    EXPECT_EQ(lists[2], (std::vector<uint8_t>{2}));
    // A count past its bytes changes nothing.
    Receive(MSG_PLAY_BUBBLE_LISTS, uint32_t(0x40000000), uint8_t(1));
    Receive(MSG_PLAY_BUBBLE_LISTS, uint32_t(9), uint8_t(1), uint8_t(1));
    EXPECT_EQ(lists[0].size(), 5u);
}

TEST_F(PlayStageTest, ShortEchoesChangeNothing) {
    Seat({0, 1});
    session->sequence = &Sequence(6);
    struct Case {
        uint16_t             id;
        std::vector<uint8_t> body;
    };
    const Case cases[] = {
        {MSG_PLAY_ECHO, {1}},
        {MSG_PLAY_ECHO, {1, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 9, 9, 0, 0, 0x90, 1, 0, 0, 1, 0, 1}},
        {MSG_PLAY_SEAT_RANK, {1, 2}},
        {MSG_PLAY_BUBBLE_HIT, {1, 0, 0}},
        {MSG_PLAY_BUBBLE_LISTS, {1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        session->OnMessage(MsgWriter(c.id).bytes(c.body).Get());  // each ends inside a field
    }
    EXPECT_EQ(At(1).score, 0u);
    EXPECT_EQ(At(1).life, 500);
    EXPECT_TRUE(session->danceQueues[1].empty());
    EXPECT_TRUE(recorder.GetEvents().empty());
    for (int seat = 0; seat < 6; ++seat) {
        EXPECT_TRUE(recorder.GetSteps(0, seat).empty()) << seat;
    }
    EXPECT_TRUE(attacks.empty());
    EXPECT_TRUE(lists[0].empty());
    EXPECT_EQ(rankRefreshes, 0);
}

// --- the dance group boundary -------------------------------------------------------------

TEST_F(PlayStageTest, GroupBoundariesStartEveryDancersNextGroup) {
    Seat({0, 1, 2});
    const CDanceSequence& seq   = Sequence(10);
    session->sequence           = &seq;
    session->beatLength         = 500.0f;
    session->rules.dancer->peak = 0;

    session->OnGroupBoundary();  // 0 -> 1: everyone dances group 1 whole
    EXPECT_EQ(session->groupIndex, 1u);
    EXPECT_EQ(session->groupLength, 1000u);
    for (uint8_t seat : {0, 1, 2}) {
        EXPECT_EQ(At(seat).danceGroup, seq.GetGroup(1));
        EXPECT_EQ(At(seat).remaining, 2.0f);
    }
    // Seat 1's echo for group 0 carries the length of group 2; seat 2 has none queued.
    Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(0), 2.7f, uint32_t(1), int32_t(400), uint16_t(0),
            uint16_t(0), uint16_t(0), uint16_t(0));
    Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(1), 3.6f, uint32_t(1), int32_t(400), uint16_t(0),
            uint16_t(0), uint16_t(0), uint16_t(0));
    session->rules.counts = {9, 0, 0, 1};  // this group's ratio 0.9
    session->OnGroupBoundary();            // 1 -> 2
    EXPECT_EQ(At(1).danceGroup, seq.GetGroup(2));
    EXPECT_EQ(At(1).remaining, 2.7f);
    EXPECT_EQ(At(2).danceGroup, seq.GetGroup(1)) << "no change queued: it keeps its dance";
    EXPECT_EQ(At(0).danceGroup, seq.GetGroup(2));
    EXPECT_EQ(At(0).remaining, 3.0f) << "the group before was whole";
    ASSERT_EQ(sent.size(), 2u);
    float next = 0;
    std::memcpy(&next, sent[1].data() + 4, 4);
    EXPECT_FLOAT_EQ(next, 4.0f * 0.9f) << "group 3 two ahead at nine tenths";

    session->rules.counts = {8, 0, 0, 2};
    session->OnGroupBoundary();  // 2 -> 3: the local dancer by the 0.9 of the group before
    EXPECT_FLOAT_EQ(At(0).remaining, 4.0f * 0.9f);
    EXPECT_EQ(At(1).danceGroup, seq.GetGroup(3));
    EXPECT_EQ(At(1).remaining, 3.6f);
    EXPECT_TRUE(session->danceQueues[1].empty());
    session->OnGroupBoundary();  // 3 -> 4: 0.8 before, the local dancer stands
    EXPECT_EQ(At(0).remaining, 0.0f);
    while (session->groupIndex < 10) {
        session->OnGroupBoundary();
    }
    EXPECT_EQ(At(0).danceGroup, seq.GetGroup(9)) << "past the last group nothing changes";
    EXPECT_EQ(session->groupIndex, 10u);
}

TEST_F(PlayStageTest, PetRoomCompanionsLoopAndTakeTheirQueuedChanges) {
    PlayRoom room;
    room.gameKind = 6;
    Make(room);
    Seat({0});
    // A companion without bones or motions: enough for the dance's groups and lengths.
    auto* skeleton = new CHierarchyResource();
    session->Seat(1, std::make_unique<CDancer>(0, nullptr, new CAvatarModel(skeleton)));
    skeleton->Release();
    const CDanceSequence& dance = Sequence(10);
    const CDanceSequence& pets  = Sequence(5, 1);
    session->sequence           = &dance;
    for (auto& pet : session->companions) {
        pet.sequence = &pets;
    }
    CDancer&   other = At(1);
    const auto echo  = [this](uint32_t group, float duration) {
        Receive(MSG_PLAY_ECHO, uint8_t(1), group, duration, uint32_t(1), int32_t(400), uint16_t(0),
                 uint16_t(0), uint16_t(0), uint16_t(0));
    };
    // The companion's first step (of group g, g + 1 s long) takes its time from the length.
    const auto left = [](float length, uint32_t g) {
        return std::max(length - float(g + 1), 0.0f);
    };

    session->OnGroupBoundary();  // 0 -> 1: the first companion groups whole
    EXPECT_EQ(other.companionGroup, pets.GetGroup(1));
    EXPECT_EQ(other.companionRemaining, left(2.0f, 1));
    EXPECT_EQ(At(0).companionGroup, pets.GetGroup(1)) << "the local companion too";
    echo(0, 3.5f);
    EXPECT_EQ(session->companions[1].state, PLAY_DANCE_QUEUED);
    session->OnGroupBoundary();  // 1 -> 2: the queued change
    EXPECT_EQ(other.companionGroup, pets.GetGroup(2));
    EXPECT_EQ(other.companionRemaining, left(3.5f, 2));
    echo(1, 7.25f);
    session->OnGroupBoundary();  // 2 -> 3
    EXPECT_EQ(other.companionGroup, pets.GetGroup(3));
    EXPECT_EQ(other.companionRemaining, left(7.25f, 3));
    echo(3, 4.0f);               // belongs to group 5 of this loop
    session->OnGroupBoundary();  // 3 -> 4: the companions' sequences loop
    EXPECT_EQ(session->companions[1].loops, 1u);
    EXPECT_EQ(session->companions[1].groupIndex, 1u);
    EXPECT_EQ(other.companionGroup, pets.GetGroup(1));
    EXPECT_EQ(other.companionRemaining, left(5.0f, 1)) << "the dance's group 4, 5 s";
    session->OnGroupBoundary();  // 4 -> 5: the change of the loop before is dropped
    EXPECT_TRUE(session->companions[1].queue.empty());
    EXPECT_FALSE(session->companions[1].wrapped);
    EXPECT_EQ(other.companionGroup, pets.GetGroup(1));

    // An echo that comes as the companion's last groups begin is sought into at once.
    session->groupTimer = clock - 100;
    echo(2, 6.0f);
    EXPECT_EQ(session->companions[1].state, PLAY_DANCE_SOUGHT);
    EXPECT_EQ(other.companionGroup, pets.GetGroup(2));

    // A sender repeating an echo cannot grow the companion's queue past its dance.
    for (int32_t i = 0; i < 1000; ++i) {
        echo(3, 4.0f);
    }
    EXPECT_EQ(session->companions[1].state, PLAY_DANCE_QUEUED);
    EXPECT_EQ(session->companions[1].queue.size(), pets.GetGroupCount());
}

// --- power dances of other seats ---------------------------------------------------------

TEST_F(PlayStageTest, PowerDancesLastWholeGroupsUpToTheThreshold) {
    struct Case {
        const char* what;
        uint8_t     level, seat, first;
        int32_t     result;
        uint32_t    duration;  // 0: nothing changes
    };
    const Case cases[] = {
        {"no level of its own: the first threshold", PLAY_NO_MOTION, 1, 2, 0, 8000},
        {"level 1", 1, 1, 2, 0, 12000},
        {"to the sequence's end", 0, 1, 15, 0, 4000},
        {"no beats after the first group", 0, 1, 19, 0, 0},
        {"the own seat", 0, 0, 2, 0, 0},
        {"refused", 0, 1, 2, -1, 0},
        {"an empty seat", 0, 4, 2, 0, 0},
    };
    for (const Case& c : cases) {
        PlayRoom room;
        room.showTime = 1;
        Make(room);
        Seat({0, 1});
        session->sequence   = &Sequence(20);
        session->beatLength = 500.0f;
        session->powerLevel = c.level;
        Receive(MSG_PLAY_SEAT_POWER, c.result, c.seat, c.first, uint8_t(3), uint8_t(1));
        const PlaySeatPower& power = session->powers[1];
        EXPECT_EQ(power.duration, c.duration) << c.what;
        EXPECT_EQ(power.motion, c.duration != 0 ? 1 : PLAY_NO_MOTION) << c.what;
        EXPECT_EQ(power.endGroup, c.duration != 0 ? c.first + 3 : 0) << c.what;
    }
    Receive(MSG_PLAY_SEAT_DRUM, int32_t(0), uint8_t(1), uint8_t(1), uint8_t(2));
    EXPECT_EQ(session->powers[1].drumDuration, PLAY_DRUM_POWER_MS);
    EXPECT_EQ(session->powers[1].drumEnd, 3u);
    EXPECT_TRUE(session->powers[1].drumActive);
}

TEST_F(PlayStageTest, APowerDanceRunsFromItsFirstGroupToItsLast) {
    PlayRoom room;
    room.showTime = 1;
    Make(room);
    Seat({0, 1});
    session->sequence   = &Sequence(20);
    session->beatLength = 500.0f;
    session->groupIndex = 1;
    Receive(MSG_PLAY_SEAT_POWER, int32_t(0), uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(1));
    session->StepSeatPowerDances();
    EXPECT_FALSE(session->powers[1].running) << "group 2 has not come";
    Receive(MSG_PLAY_ECHO, uint8_t(1), uint32_t(1), 9.0f, uint32_t(1), int32_t(40), uint16_t(0),
            uint16_t(0), uint16_t(0), uint16_t(0), int32_t(0));
    const CDanceGroup* before = At(1).danceGroup;
    session->OnGroupBoundary();  // 1 -> 2
    session->StepSeatPowerDances();
    ASSERT_TRUE(session->powers[1].running);
    EXPECT_EQ(session->powers[1].motion, PLAY_NO_MOTION);
    ASSERT_EQ(recorder.GetEvents().size(), 1u);
    EXPECT_EQ(recorder.GetEvents()[0].kind, REPLAY_EVENT_POWER);
    EXPECT_EQ(recorder.GetEvents()[0].p4, 8000);
    session->OnGroupBoundary();  // 2 -> 3: its change is used up without a change
    EXPECT_EQ(At(1).danceGroup, before);
    EXPECT_TRUE(session->danceQueues[1].empty());
    session->groupIndex = 5;
    session->StepSeatPowerDances();
    EXPECT_FALSE(session->powers[1].running);
    ASSERT_EQ(recorder.GetEvents().size(), 2u);
    EXPECT_EQ(recorder.GetEvents()[1].kind, REPLAY_EVENT_POWER_END);
}

// The drum power dances the first group of each dancer's first random sequence: the local one
// for the power's length once its next group comes, another seat's for the length its echo
// gave; while the power runs their changes are used up without a change.
TEST_F(PlayStageTest, TheDrumPowerDancesFromItsStartGroupToItsEnd) {
    PlayRoom room;
    room.keyMode = 4;
    Make(room);
    Seat({0, 1});
    for (uint8_t seat : {0, 1}) {
        At(seat).LoadSequencesRandom();  // no dance pack here: empty sequences, no groups
    }
    const CDanceSequence& seq = Sequence(20);
    session->sequence         = &seq;
    session->beatLength       = 3000.0f;  // 6 s groups: a power spans two
    session->groupIndex       = 2;
    session->phase            = PLAY_PHASE_PLAYING;
    session->rules.noteCombo  = 50;
    session->StepModes();
    ASSERT_TRUE(session->drum.starting);
    EXPECT_EQ(session->drum.endGroup, 5u);
    Receive(MSG_PLAY_SEAT_DRUM, int32_t(0), uint8_t(1), uint8_t(2), uint8_t(2));
    session->StepModes();
    ASSERT_TRUE(session->powers[1].drumStarting);
    const auto echo = [this](uint32_t group, float duration) {
        Receive(MSG_PLAY_ECHO, uint8_t(1), group, duration, uint32_t(1), int32_t(400),
                uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0));
    };
    echo(1, 5.5f);
    sent.clear();
    session->rules.counts = {10, 0, 0, 0};
    session->OnGroupBoundary();  // 2 -> 3: both powers begin
    ASSERT_EQ(sent.size(), 1u);
    float next = 0;
    std::memcpy(&next, sent[0].data() + 4, 4);
    EXPECT_FLOAT_EQ(next, 12.0f) << "the others hear the power's length";
    for (uint8_t seat : {0, 1}) {
        EXPECT_EQ(At(seat).danceGroup, At(seat).GetSequence(0)->GetGroup(0)) << int(seat);
    }
    EXPECT_FLOAT_EQ(At(0).remaining, 12.0f);
    EXPECT_FLOAT_EQ(At(1).remaining, 5.5f);
    EXPECT_FALSE(session->drum.starting);
    EXPECT_FALSE(session->powers[1].drumStarting);
    ASSERT_EQ(recorder.GetEvents().size(), 2u);
    for (const auto& [event, seat, length] :
         {std::tuple{recorder.GetEvents()[0], 1, 5500}, std::tuple{recorder.GetEvents()[1], 0, 12000}}) {
        EXPECT_EQ(event.kind, REPLAY_EVENT_POWER);
        EXPECT_EQ(event.seat, seat);
        EXPECT_EQ(event.p4, length);
    }

    echo(2, 4.0f);
    session->rules.counts = {19, 0, 0, 1};  // 0.95: the power shortens at the next boundary
    session->OnGroupBoundary();             // 3 -> 4: both keep dancing the power
    EXPECT_FLOAT_EQ(At(0).remaining, 12.0f);
    EXPECT_FLOAT_EQ(At(1).remaining, 5.5f);
    EXPECT_TRUE(session->danceQueues[1].empty()) << "the change is used up";
    session->StepModes();
    EXPECT_FALSE(session->powers[1].drumActive) << "seat 1's power ends at its end group";
    EXPECT_EQ(recorder.GetEvents().back().kind, REPLAY_EVENT_POWER_END);
    session->OnGroupBoundary();  // 4 -> 5
    EXPECT_EQ(session->drum.length, 10800u);
    session->StepModes();
    EXPECT_FALSE(session->drum.active);
    session->OnGroupBoundary();  // 5 -> 6: the local dancer is back on the song's dance
    EXPECT_EQ(At(0).danceGroup, seq.GetGroup(6));
}

// A group danced below nine tenths takes the drum power's whole length, one above keeps
// nine tenths, a whole one keeps it all.
TEST_F(PlayStageTest, TheDrumPowerShortensByTheLastGroupsRatio) {
    struct Case {
        std::array<uint16_t, 4> counts;
        uint32_t                length;
    };
    for (const Case& c : {Case{{10, 0, 0, 0}, 12000}, Case{{19, 0, 0, 1}, 10800},
                          Case{{8, 0, 0, 2}, 0}}) {
        PlayRoom room;
        room.keyMode = 4;
        Make(room);
        Seat({0});
        session->sequence     = &Sequence(20);
        session->beatLength   = 3000.0f;
        session->groupIndex   = 2;
        session->drum.active  = true;
        session->drum.running = true;
        session->drum.length  = 12000;
        session->rules.counts = c.counts;
        session->OnGroupBoundary();  // the ratio becomes the last one
        EXPECT_EQ(session->drum.length, 12000u);
        session->OnGroupBoundary();
        EXPECT_EQ(session->drum.length, c.length) << c.counts[0];
    }
}

// The player's own show time dances from the next group boundary: its power dance once, for
// the period's length, recorded for the replay, and the groups no longer change its dance.
TEST_F(PlayStageTest, TheOwnShowTimeDancesItsPowerFromTheNextBoundary) {
    PlayRoom room;
    room.showTime = 1;
    Make(room);
    Seat({0, 1});
    session->sequence   = &Sequence(20);
    session->beatLength = 500.0f;
    session->groupIndex = 3;
    session->period.active = true;  // as the show-time key starts it
    session->period.level  = 1;
    session->period.length = 6500;
    session->OnGroupBoundary();
    EXPECT_TRUE(session->showTimePeriod);
    ASSERT_EQ(recorder.GetEvents().size(), 1u);
    const ReplayEvent& power = recorder.GetEvents()[0];
    EXPECT_EQ(power.kind, REPLAY_EVENT_POWER);
    EXPECT_EQ(power.seat, 0);
    EXPECT_EQ(power.p4, 6500) << "the period's length in ms";
    const CDanceGroup* const dancing = At(0).danceGroup;
    session->OnGroupBoundary();
    EXPECT_EQ(recorder.GetEvents().size(), 1u) << "one power dance a period";
    EXPECT_EQ(At(0).danceGroup, dancing) << "a group replaced the power dance";
}

TEST_F(PlayStageTest, MoveUpBeatsDanceOnFromTheBeat) {
    PlayRoom room;
    room.keyMode = 3;
    Make(room);
    Seat({0, 3});
    PasRecord record;
    record.groups           = {{0, 4, {PasStepRecord{"a.mot", 0, 10, 2.0f}}},
                               {0, 2, {PasStepRecord{"b.mot", 0, 10, 1.0f}}}};
    const std::string bytes = EncodePas(record);
    CDanceSequence    dance;
    ASSERT_TRUE(dance.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "beats"));
    session->sequence    = &dance;
    session->beatLength  = 500.0f;
    session->groupLength = 2000;
    session->groupTimer  = clock;
    session->playStart   = clock;

    struct Beat {
        uint32_t group;
        float    seek, duration;
    };
    const Beat beats[] = {
        {0, 0.5f, 1.1f},                   // inside the first group: up to the next beat
        {0, 1.0f, 1.6f}, {0, 1.5f, 2.1f},  // its last beat: the whole group
        {1, 0.0f, 0.6f},                   // the next group begins
        {1, 0.5f, 1.1f},
    };
    for (const Beat& b : beats) {
        const size_t from = recorder.GetEvents().size();
        clock += 500;
        session->OnMoveUpBeat();
        for (uint8_t seat : {0, 3}) {
            EXPECT_EQ(At(seat).danceGroup, dance.GetGroup(b.group)) << session->groupIndex;
            EXPECT_FLOAT_EQ(At(seat).remaining, b.duration) << session->groupIndex;
        }
        ASSERT_EQ(recorder.GetEvents().size() - from, 2u);
        const ReplayEvent& seek = recorder.GetEvents()[from + 1];
        EXPECT_EQ(seek.seat, 3);
        EXPECT_EQ(seek.kind, REPLAY_EVENT_GROUP);
        EXPECT_EQ(seek.p4, static_cast<int32_t>(b.group));
        EXPECT_EQ(seek.p1, std::lround(b.seek * 1000)) << "the seek in ms";
        EXPECT_EQ(seek.p2, std::lround(b.duration * 1000)) << "the length in ms";
    }
    EXPECT_EQ(recorder.GetTimeBase(), 2000u) << "the song time once the first group length has passed";
    const size_t last = recorder.GetEvents().size();
    session->OnMoveUpBeat();  // past the sequence: the dancers keep their dance
    EXPECT_EQ(recorder.GetEvents().size(), last);
    EXPECT_TRUE(sent.empty()) << "move-up sends no group report";
}

}  // namespace
