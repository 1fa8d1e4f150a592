// The beat-battle state's answers from the server, without a screen: echoes that score and queue
// dance moves, the result rows in the dialog's order and kept until the dialog exists, a seat
// leaving, the leave answer, the activity prizes' pair, the rank board and the end of the song.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "avatar/KXDancer.h"
#include "dialog/statis/StatisticDlg_KX.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"

namespace {

struct Echo {
    uint8_t seat = 0, finishReady = 0, level = 6, grade = 0, streak = 1;
    int16_t move = 3, halfBar = 8;
    int32_t score = 100;
};

CMsg EchoMsg(const Echo& e) {
    MsgWriter b;
    b.put<uint8_t>(e.seat).put<uint8_t>(0).put<uint8_t>(0).put<uint8_t>(e.finishReady);
    b.put<uint8_t>(0).put<uint8_t>(0).put<uint8_t>(0).put<uint16_t>(0);
    b.put<int16_t>(e.move).put<int32_t>(e.score).put<uint8_t>(e.level).put<uint8_t>(e.grade);
    b.put<int16_t>(e.halfBar).put<uint8_t>(e.streak).put<uint8_t>(0).put<uint8_t>(0);
    b.put<float>(0.05f);
    EXPECT_EQ(b.Body().size(), 26u);
    return b.As(MSG_KX_JUDGEMENT_ECHO);
}

KXPlayRoom EchoRoom(std::initializer_list<uint8_t> seats, uint8_t own = 0) {
    KXPlayRoom room;
    for (const uint8_t s : seats) {
        room.seated[s] = true;
        room.names[s]  = "p" + std::to_string(s);
    }
    room.ownSeat = own;
    room.players = static_cast<int32_t>(seats.size());
    return room;
}

struct Rig {
    explicit Rig(const KXPlayRoom& room) : state(room) {
        state.Hooks().now     = [this] { return now; };
        state.Hooks().request = [this](int32_t id) { requested.push_back(id); };
        state.Hooks().send    = [](const CMsg&, int32_t) {};
        state.Hooks().playSE  = [this](int32_t i) { sounds.push_back(i); };
        state.LoadAvatars();
    }
    ~Rig() { state.Exit(); }
    void Feed(CMsg msg) { state.OnMessage(msg); }

    uint32_t             now = 5000;
    std::vector<int32_t> requested;
    std::vector<int32_t> sounds;
    CStateGamePlay_KX    state;
};

// One result entry of the non-pet layout.
void PutEntry(MsgWriter& b, uint8_t seat, int32_t score, uint8_t rank, uint8_t levels = 0) {
    b.put<uint8_t>(seat);
    for (int32_t c = 1; c <= 6; ++c) {
        b.put<int32_t>(c);
    }
    b.put<int32_t>(score).put<uint8_t>(rank).put<uint16_t>(0).put<uint16_t>(0);
    b.put<int32_t>(50).put<int32_t>(0).put<uint8_t>(levels).put<int32_t>(0);
    b.put<uint8_t>(0).put<uint8_t>(0).put<int32_t>(0).put<int32_t>(0).put<int32_t>(0);
    b.put<uint8_t>(0);
}

}  // namespace

TEST(KXEchoes, EchoesScoreByModeAndQueueEveryJudgedMoveButAMiss) {
    struct Case {
        const char* name;
        uint8_t     subMode, teamLayout, grade;
        int32_t     scoreAfter;
        size_t      queued, judged;
    };
    const Case cases[] = {
        {"Normal scores and dances", 0, 0, 1, 100, 1, 1},
        {"a MISS scores but queues nothing", 0, 0, 4, 100, 0, 0},
        {"Sync solo adds no score", 2, 0, 0, 0, 1, 1},
        {"Sync in teams does", 2, 1, 0, 100, 1, 1},
        {"Crazy8 solo adds no score", 6, 0, 2, 0, 1, 1},
        {"the pet sub-mode scores", 7, 0, 0, 100, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXPlayRoom room = EchoRoom({0, 1});
        room.subMode    = c.subMode;
        room.teamLayout = c.teamLayout;
        Rig  rig(room);
        Echo e;
        e.seat  = 1;
        e.grade = c.grade;
        rig.Feed(EchoMsg(e));
        const CKXDancer* const d = rig.state.GetDancer(rig.state.SeatToPosition(1));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->totalScore, c.scoreAfter);
        EXPECT_EQ(d->lastJudgeScore, 100);
        EXPECT_EQ(rig.state.GetPendingDances().size(), c.queued);
        EXPECT_EQ(rig.state.GetJudgedGrades().size(), c.judged);
    }
}

TEST(KXEchoes, TheQueuedMoveCarriesTheEchoAndItsKind) {
    Rig  rig(EchoRoom({0, 1}));
    Echo e;
    e.seat = 1, e.move = 17, e.halfBar = -2, e.level = 5;
    rig.Feed(EchoMsg(e));
    e.finishReady = 1, e.move = 2, e.level = 9;
    rig.Feed(EchoMsg(e));
    e.finishReady = 0;
    rig.Feed(EchoMsg(e));
    const auto& q = rig.state.GetPendingDances();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].shownMove, 17);
    EXPECT_EQ(q[0].halfBar, -2);  // sign-extended
    EXPECT_FLOAT_EQ(q[0].offset, 0.05f);
    EXPECT_EQ(q[0].kind, 2);  // below level 6 the companion dances along
    EXPECT_EQ(q[1].special, 1);
    EXPECT_EQ(q[1].kind, 2);
    EXPECT_EQ(q[2].kind, 0);
}

TEST(KXEchoes, ShortOrBadEchoesChangeNothing) {
    Rig  rig(EchoRoom({0, 1}));
    CMsg full = EchoMsg(Echo{.seat = 1});
    MsgWriter cut;
    cut.bytes({full.GetBody(), full.GetBody() + 25});
    rig.Feed(cut.As(MSG_KX_JUDGEMENT_ECHO));
    rig.Feed(EchoMsg(Echo{.seat = 1, .grade = 7}));
    rig.Feed(EchoMsg(Echo{.seat = 200}));  // no dancer: listed, nothing else
    rig.Feed(MsgWriter{}.put<uint8_t>(3).put<uint8_t>(1).As(MSG_KX_SCORE_BONUS));
    rig.Feed(MsgWriter{}.put<uint8_t>(1).As(MSG_KX_PET_JUDGEMENT_ECHO));
    EXPECT_EQ(rig.state.GetDancer(1)->totalScore, 0);
    EXPECT_EQ(rig.state.GetPendingDances().size(), 0u);
    EXPECT_EQ(rig.state.GetJudgedGrades().size(), 1u);
}

TEST(KXEchoes, PetEchoesAndBonusesScoreTheirDancer) {
    KXPlayRoom room = EchoRoom({0, 1});
    room.subMode    = 7;
    Rig  rig(room);
    MsgWriter pet;
    pet.put<uint8_t>(1).put<uint16_t>(4).put<uint8_t>(0).put<uint8_t>(1).put<uint16_t>(6);
    pet.put<uint8_t>(1).put<int32_t>(40).put<float>(0.0f);
    rig.Feed(pet.As(MSG_KX_PET_JUDGEMENT_ECHO));
    CKXDancer* const d = rig.state.GetDancer(1);
    EXPECT_EQ(d->kxPetScore, 40);
    EXPECT_EQ(d->kxPetTurnPending, 1);
    ASSERT_EQ(rig.state.GetPendingDances().size(), 1u);
    EXPECT_EQ(rig.state.GetPendingDances()[0].kind, 1);
    rig.Feed(EchoMsg(Echo{.seat = 1}));  // the player's turn again
    EXPECT_EQ(d->kxPetTurnPending, 0);
    EXPECT_EQ(d->playerTurnMark, 1);
    MsgWriter bonus;
    bonus.put<uint8_t>(2);
    bonus.put<uint8_t>(1).put<int32_t>(500).put<uint8_t>(2).put<uint8_t>(1);
    bonus.put<uint8_t>(9).put<int32_t>(500).put<uint8_t>(1).put<uint8_t>(0);  // no dancer
    rig.Feed(bonus.As(MSG_KX_SCORE_BONUS));
    EXPECT_EQ(d->totalScore, 40 + 100 + 500);
}

TEST(KXEchoes, TheFamilyTotalsFollowTheSides) {
    KXPlayRoom room  = EchoRoom({0, 1, 2, 3});
    room.subMode     = 9;
    room.familySeats = {0, 1, 255, 2, 3, 255};
    Rig rig(room);
    rig.Feed(EchoMsg(Echo{.seat = 1, .score = 300}));
    rig.Feed(EchoMsg(Echo{.seat = 3, .score = 200}));
    rig.Feed(EchoMsg(Echo{.seat = 0, .score = 50}));
    EXPECT_EQ(rig.state.GetTeamScoreA(), 350);
    EXPECT_EQ(rig.state.GetTeamScoreB(), 200);
}

TEST(KXEchoes, APairOfOneHalfBarIsComparedOnceItsDancesHaveStarted) {
    KXPlayRoom room  = EchoRoom({0, 1});
    room.subMode     = 9;
    room.familySeats = {0, 4, 255, 1, 5, 255};
    Rig rig(room);
    rig.Feed(EchoMsg(Echo{.seat = 0, .grade = 1, .halfBar = 4}));
    rig.Feed(EchoMsg(Echo{.seat = 1, .grade = 1, .halfBar = 5}));
    rig.state.CompareTeamBars();
    EXPECT_EQ(rig.state.GetJudgedGrades().size(), 2u);  // no pair yet
    rig.Feed(EchoMsg(Echo{.seat = 1, .grade = 1, .halfBar = 4}));
    rig.state.CompareTeamBars();
    EXPECT_EQ(rig.state.GetJudgedGrades().size(), 3u);  // its dances still wait
    // Seats without a dancer queue no dance: their pair is compared at once, equal or not.
    for (const uint8_t grade : {uint8_t{2}, uint8_t{0}}) {
        KXPlayRoom empty  = EchoRoom({});
        empty.subMode     = 9;
        empty.familySeats = {4, 255, 255, 5, 255, 255};
        Rig other(empty);
        other.Feed(EchoMsg(Echo{.seat = 4, .grade = 2, .halfBar = 7}));
        other.Feed(EchoMsg(Echo{.seat = 5, .grade = grade, .halfBar = 7}));
        other.state.CompareTeamBars();
        EXPECT_TRUE(other.state.GetJudgedGrades().empty());
    }
}

// A server sending judgements of ever new half bars would make every frame's search for a pair
// longer: the oldest go past the limit, and the newest still find their pair.
TEST(KXEchoes, JudgementsWithoutAPairStayWithinTheLimit) {
    KXPlayRoom room  = EchoRoom({});
    room.subMode     = 9;
    room.familySeats = {4, 255, 255, 5, 255, 255};
    Rig        rig(room);
    const auto flood = static_cast<int32_t>(KX_JUDGED_WAITING) + 500;
    for (int32_t bar = 0; bar < flood; ++bar) {
        rig.Feed(EchoMsg(Echo{.seat = 4, .grade = 1, .halfBar = static_cast<int16_t>(bar)}));
        rig.state.CompareTeamBars();
    }
    EXPECT_EQ(rig.state.GetJudgedGrades().size(), KX_JUDGED_WAITING);
    rig.Feed(EchoMsg(Echo{.seat = 5, .grade = 2, .halfBar = static_cast<int16_t>(flood - 1)}));
    rig.state.CompareTeamBars();
    EXPECT_TRUE(rig.state.GetJudgedGrades().empty()) << "the newest judgement found its pair";
}

// --- the result -----------------------------------------------------------------------------

TEST(KXResult, RowsComeTeamZeroFirstElseByTheTeamsBestRank) {
    const auto entry = [](uint8_t seat, uint8_t team, uint8_t rank, int32_t score) {
        KXResultEntry e;
        e.seat = seat, e.team = team, e.rank = rank, e.score = score;
        return e;
    };
    struct Case {
        const char*                name;
        std::vector<KXResultEntry> in;
        std::vector<uint8_t>       seats;
    };
    const Case cases[] = {
        {"team 0 first, then the teams in order",
         {entry(0, 2, 1, 900), entry(1, 0, 3, 100), entry(2, 1, 2, 500), entry(3, 0, 2, 400)},
         {3, 1, 2, 0}},
        {"ranks 2 and 1: the first team follows the second",
         {entry(0, 1, 2, 500), entry(1, 2, 1, 900), entry(2, 1, 2, 600), entry(3, 2, 1, 800)},
         {1, 3, 2, 0}},
        {"equal ranks by score", {entry(0, 1, 1, 10), entry(1, 1, 1, 20)}, {1, 0}},
        {"a team past rank 2 comes last", {entry(0, 3, 3, 0), entry(1, 1, 2, 0)}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> seats;
        for (const KXResultEntry& e : KXOrderResultRows(c.in)) {
            seats.push_back(e.seat);
        }
        EXPECT_EQ(seats, c.seats);
    }
}

TEST(KXResult, AResultBeforeTheDialogWaitsForItAndBadEntriesAreSkipped) {
    KXPlayRoom room = EchoRoom({0, 1, 2});
    room.teams      = {0, 0, 4, 0, 0, 0};
    Rig  rig(room);
    MsgWriter b;
    b.put<uint32_t>(4);
    PutEntry(b, 1, 500, 1);
    PutEntry(b, 0, 300, 2, 1);
    PutEntry(b, 2, 100, 3);  // team 4
    PutEntry(b, 9, 100, 3);  // no such seat
    b.put<uint8_t>(1);
    rig.Feed(b.As(MSG_KX_GAME_RESULT));
    ASSERT_TRUE(rig.state.HasResult());
    ASSERT_EQ(rig.state.GetResultRows().size(), 2u);
    EXPECT_EQ(rig.state.GetResultRows()[0].nickname, "p1");
    EXPECT_EQ(rig.state.GetResultRows()[1].columns[5], 6);

    rig.state.OpenResultDialog();
    ASSERT_NE(rig.state.GetResultDialog(), nullptr);
    EXPECT_FALSE(rig.state.HasResult());  // handed over

    MsgWriter seven;
    seven.put<uint32_t>(7);
    rig.Feed(seven.As(MSG_KX_GAME_RESULT));
    MsgWriter cut;
    cut.put<uint32_t>(1);
    PutEntry(cut, 0, 1, 1);  // the trailing flag is missing
    rig.Feed(cut.As(MSG_KX_GAME_RESULT));
    EXPECT_FALSE(rig.state.HasResult());
}

TEST(KXResult, ThePetLayoutReadsThePetFields) {
    MsgWriter b;
    b.put<uint32_t>(1);
    CMsg plain = [] {
        MsgWriter p;
        p.put<uint32_t>(1);
        PutEntry(p, 0, 1, 1);
        p.put<uint8_t>(0);
        return p.As(MSG_KX_GAME_RESULT);
    }();
    EXPECT_TRUE(KXReadGameResult(plain, 0));
    plain.Clear();
    EXPECT_FALSE(KXReadGameResult(plain, 7));  // nine bytes short for a pet sub-mode
}

// --- seats, leaving and prizes ------------------------------------------------------------

TEST(KXSeatLeave, AnotherSeatLeavingTakesItsDancerAndTheOwnIsFoundAgain) {
    Rig rig(EchoRoom({0, 1, 2}, 2));
    rig.Feed(EchoMsg(Echo{.seat = 0}));
    rig.Feed(EchoMsg(Echo{.seat = 2}));
    rig.Feed(MsgWriter{}.put<uint8_t>(0).As(MSG_ROOM_PLAYER_LEFT));
    EXPECT_EQ(rig.state.SeatToPosition(0), KX_NO_POSITION);
    EXPECT_EQ(rig.state.SeatToPosition(2), 0);
    ASSERT_NE(rig.state.GetOwnDancer(), nullptr);
    EXPECT_EQ(rig.state.GetOwnDancer()->seat, 2);
    EXPECT_EQ(rig.state.GetDancer(2), nullptr);
    ASSERT_EQ(rig.state.GetPendingDances().size(), 1u);
    EXPECT_EQ(rig.state.GetPendingDances()[0].seat, 2);
    EXPECT_TRUE(rig.requested.empty());

    rig.Feed(MsgWriter{}.put<uint8_t>(2).As(MSG_ROOM_PLAYER_LEFT));
    EXPECT_EQ(rig.requested, std::vector<int32_t>{16});
    EXPECT_EQ(rig.state.GetOwnDancer(), nullptr);
}

TEST(KXLeaveAnswer, AGrantedLeaveFadesASecondFirstARefusedOneStays) {
    Rig rig(EchoRoom({0}));
    rig.Feed(MsgWriter{}.put<uint32_t>(1).As(MSG_ROOM_LEAVE_REPLY));
    rig.now += 5000;
    rig.state.StepLeaveFade();
    EXPECT_TRUE(rig.requested.empty());
    rig.Feed(MsgWriter{}.put<uint32_t>(0).As(MSG_ROOM_LEAVE_REPLY));
    rig.now += 999;
    rig.state.StepLeaveFade();
    EXPECT_TRUE(rig.requested.empty());
    rig.now += 1;
    rig.state.StepLeaveFade();
    rig.state.StepLeaveFade();
    EXPECT_EQ(rig.requested, std::vector<int32_t>{16});
}

TEST(KXActivityPrizes, AtMostAPairIsKept) {
    struct Case {
        const char*          name;
        std::vector<int32_t> kinds;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {
        {"an even kind starts over", {1, 3, 2}, {2}},
        {"odd after even joins", {2, 3}, {2, 3}},
        {"odd after odd replaces", {1, 3}, {3}},
        {"a third replaces the second", {2, 3, 5}, {2, 5}},
        {"a negative odd kind is dropped", {2, -3}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActPendingList prizes;
        for (const int32_t kind : c.kinds) {
            prizes.AddPendingPair(ActPendingAward{kind, 0, 0, 0});
        }
        std::vector<int32_t> kept;
        for (const ActPendingAward& p : prizes.pending) {
            kept.push_back(p.key);
        }
        EXPECT_EQ(kept, c.kept);
    }
    // The notice's two forms.
    Rig rig(EchoRoom({0}));
    rig.Feed(MsgWriter{}.put<int32_t>(1).put<int32_t>(77).As(MSG_ACTIVITY_PRIZE));
    rig.Feed(MsgWriter{}.put<int32_t>(5).put<uint8_t>(3).put<uint8_t>(4).As(MSG_ACTIVITY_PRIZE));
    rig.Feed(MsgWriter{}.put<int32_t>(4).put<uint8_t>(3).As(MSG_ACTIVITY_PRIZE));  // short
    ASSERT_EQ(rig.state.GetActPrizes().pending.size(), 1u);
    EXPECT_EQ(rig.state.GetActPrizes().pending[0].second, 4);
}

// --- the rank board -------------------------------------------------------------------------

// The rank board's rules by team layout: ties go to the lower position; two teams put the
// better leader first and its mates behind it; teams of three order each team's mates by score
// behind the team's place (the family by its totals); three teams order their leaders, and a
// team without its leader turns the board into two teams.
TEST(KXRankBoard, EachTeamLayoutRanksByItsRules) {
    constexpr uint8_t N = 255;
    struct Case {
        const char*                            name;
        uint8_t                                layout;
        int32_t                                count;
        std::array<int32_t, KX_PLAYER_SEATS_N> scores;
        std::array<uint8_t, KX_PLAYER_SEATS_N> group;
        std::array<int32_t, 3>                 leaders;
        std::array<uint8_t, KX_PLAYER_SEATS_N> shown;
        std::array<int32_t, 2>                 places;  // of teams 0 and 1
        uint8_t                                layoutAfter;
        bool                                   family = false;
        int32_t                                totalA = 0, totalB = 0;
    };
    // clang-format off
    const Case cases[] = {
        {"alone, a tie", 0, 3, {300, 500, 300}, {N, N, N, N, N, N}, {-1, -1, -1},
         {1, 0, 2, N, N, N}, {0, 1}, 0},
        {"two teams of two", 1, 4, {300, 500, 100, 200}, {0, 1, 0, 1, N, N}, {0, 1, -1},
         {2, 0, 3, 1, N, N}, {1, 0}, 1},
        {"two teams, one leader left", 1, 4, {300, 500, 100, 200}, {0, 1, 0, 1, N, N},
         {0, -1, -1}, {0, N, 1, N, N, N}, {0, 1}, 1},
        {"two teams of three", 2, 6, {300, 500, 400, 600, 200, 100}, {0, 0, 0, 1, 1, 1},
         {0, 3, -1}, {3, 4, 5, 0, 1, 2}, {1, 0}, 2},
        {"the family by its totals", 2, 6, {300, 500, 400, 600, 200, 100}, {0, 0, 0, 1, 1, 1},
         {0, 3, -1}, {0, 1, 2, 3, 4, 5}, {0, 1}, 2, true, 1000, 500},
        {"three teams of two", 3, 6, {100, 50, 300, 10, 200, 20}, {0, 0, 1, 1, 2, 2},
         {0, 2, 4}, {4, 5, 0, 1, 2, 3}, {2, 0}, 3},
        {"three teams, one leader left", 3, 4, {300, 500, 100, 200}, {0, 1, 0, 1, N, N},
         {0, 1, -1}, {2, 0, 3, 1, N, N}, {1, 0}, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXRankInput in;
        in.count             = c.count;
        in.scores            = c.scores;
        in.group             = c.group;
        in.leaders           = c.leaders;
        in.teamLayout        = c.layout;
        in.family            = c.family;
        in.teamScoreA        = c.totalA;
        in.teamScoreB        = c.totalB;
        const KXRankBoard rb = KXRankDancers(in);
        EXPECT_EQ(rb.shown, c.shown);
        EXPECT_EQ(rb.teamPlaces[0], c.places[0]);
        EXPECT_EQ(rb.teamPlaces[1], c.places[1]);
        EXPECT_EQ(rb.teamLayout, c.layoutAfter);
    }
}

// --- the end of the song --------------------------------------------------------------------

TEST(KXEnd, TheFamilyResultAndTheLevelFlag) {
    EXPECT_EQ(KXFamilyEndOf(12000, 8000).result, 2);
    EXPECT_EQ(KXFamilyEndOf(12000, 8000).emblem, 2);
    EXPECT_EQ(KXFamilyEndOf(9000, 8000).result, 2);
    EXPECT_EQ(KXFamilyEndOf(9000, 8000).emblem, 255);
    EXPECT_EQ(KXFamilyEndOf(10000, 10000).emblem, 1);
    EXPECT_FALSE(KXIsOrdinaryLevel(5));
    EXPECT_TRUE(KXIsOrdinaryLevel(6));
    EXPECT_TRUE(KXIsOrdinaryLevel(120));
}

TEST(KXEnd, DancersWithoutEndMotionsDoNotHoldTheResult) {
    Rig     rig(EchoRoom({0, 1}, 1));
    uint8_t over = 1;
    rig.state.OnSongOverEvent(&over);
    EXPECT_EQ(rig.state.GetEndPhase(), 1);
    rig.state.UpdateGameEnd();
    EXPECT_EQ(rig.state.GetEndPhase(), 4);
    rig.state.UpdateGameEnd();
    EXPECT_EQ(rig.state.GetEndPhase(), 5);
    rig.state.UpdateGameEnd();
    EXPECT_EQ(rig.state.GetEndPhase(), 6);
    rig.state.UpdateGameEnd();
    EXPECT_EQ(rig.state.GetEndPhase(), 0);
    ASSERT_NE(rig.state.GetResultDialog(), nullptr);
    rig.state.OnSongOverEvent(&over);  // once a game
    EXPECT_EQ(rig.state.GetEndPhase(), 0);
}

TEST(KXEnd, TheFinalesPartnerIsTheOneLowestScorerBelowTheLeader) {
    struct Case {
        const char*            name;
        std::vector<int32_t>   scores;
        uint8_t                leader;
        std::optional<uint8_t> partner;
    };
    const Case cases[] = {
        {"two share the lowest score", {900, 500, 300, 300}, 0, std::nullopt},
        {"one lowest", {900, 500, 300, 200}, 0, 3},
        {"the leader does not lead", {300, 900, 500}, 0, std::nullopt},
        {"alone", {900}, 0, std::nullopt},
        {"the leader left", {900, 100}, 255, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KXFinalePartner(c.scores, c.leader), c.partner);
    }
    const Vec3 spot = KXFinaleSpot({-25, 0, 0}, true, false, true);
    EXPECT_FLOAT_EQ(spot.x, -25 + 22.693f);
    EXPECT_FLOAT_EQ(spot.y, -15);
    EXPECT_FLOAT_EQ(spot.z, -19.140f);
}

// The partner walks a tenth of the way a frame toward the leader's side for a second after the
// song's end; only then do the end motions begin. Without a partner the finale is off but the
// second is still waited.
TEST(KXEnd, TheFinalePartnerWalksUpBeforeTheEndMotions) {
    for (const int32_t lowest : {200, 300}) {
        SCOPED_TRACE(lowest);
        KXPlayRoom room = EchoRoom({0, 1, 2, 3});
        room.finale     = true;
        Rig                          rig(room);
        uint8_t                      over = 1;
        const std::array<int32_t, 4> scores{900, 500, 300, lowest};
        for (size_t k = 0; k < scores.size(); ++k) {
            rig.state.GetDancer(k)->totalScore = scores[k];
        }
        rig.state.OnSongOverEvent(&over);
        rig.state.UpdateGameEnd();
        rig.now += 16;
        rig.state.UpdateGameEnd();
        EXPECT_EQ(rig.state.GetEndPhase(), 4);
        EXPECT_EQ(rig.state.IsFinalePlaying(), lowest == 200);
        if (lowest == 200) {
            EXPECT_EQ(rig.state.GetFinalePartner(), 3);
            const Vec3 at = rig.state.GetDancer(3)->basePosition;  // from (0, 0, 50)
            EXPECT_NEAR(at.x, 0.1f * (-25 + 23.695f), 1e-4);
            EXPECT_NEAR(at.z, 0.9f * 50 + 0.1f * -20.783f, 1e-4);
        } else {
            EXPECT_FLOAT_EQ(rig.state.GetDancer(3)->basePosition.z, 50);
        }
        rig.now += 983;
        rig.state.UpdateGameEnd();
        EXPECT_EQ(rig.state.GetEndPhase(), 4);
        rig.now += 1;
        rig.state.UpdateGameEnd();
        EXPECT_EQ(rig.state.GetEndPhase(), 5);
    }
}

TEST(KXEchoes, HugeScoresWrapInsteadOfOverflowing) {
    Rig rig(EchoRoom({0, 1}));
    rig.Feed(EchoMsg(Echo{.seat = 1, .score = 2147483647}));
    rig.Feed(EchoMsg(Echo{.seat = 1, .score = 2}));
    EXPECT_EQ(rig.state.GetDancer(1)->totalScore, -2147483647);
}

// --- the gifts ------------------------------------------------------------------------------

TEST(KXGifts, ListsAreReadWholeOrNotAtAll) {
    const std::string longName(20, 'x');
    MsgWriter         counted;
    counted.put<uint32_t>(2);
    counted.put<uint32_t>(100965).str("p0").str(longName).put<uint8_t>(3);
    counted.put<uint32_t>(100972).str("p1").str("p0").put<uint8_t>(1);
    CMsg       msg   = counted.As(MSG_GIFT_RECORDS);
    const auto gifts = KXReadGiftList(msg, true);
    ASSERT_TRUE(gifts);
    ASSERT_EQ(gifts->size(), 2u);
    EXPECT_EQ((*gifts)[0].receiver, std::string(16, 'x'));  // cut to the name field
    EXPECT_EQ((*gifts)[0].count, 3);
    EXPECT_EQ(KXGiftKindOf((*gifts)[1].item), KXGiftKind::B);

    struct Case {
        const char* name;
        MsgWriter   body;
        bool        counted;
    };
    const Case bad[] = {
        {"a count past the body", MsgWriter{}.put<uint32_t>(0x40000000), false},
        {"a record cut short", MsgWriter{}.put<uint32_t>(1).put<uint32_t>(100965).str("p0"), false},
        {"a missing count byte",
         MsgWriter{}.put<uint32_t>(1).put<uint32_t>(100965).str("p0").str("p1"), true},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        CMsg m = c.body.As(c.counted ? MSG_GIFT_RECORDS : MSG_GIFT_RECORDS_REPEATED);
        EXPECT_FALSE(KXReadGiftList(m, c.counted));
    }
    // The play state's list carries no count: the dance state's trailing value is not read.
    CMsg plain = MsgWriter{}.put<uint32_t>(1).put<uint32_t>(7).str("a").str("b").As(
        MSG_GIFT_RECORDS_REPEATED);
    EXPECT_EQ(KXReadGiftList(plain, false)->size(), 1u);
}

TEST(KXGifts, EachSeatKeepsWhatItGaveAndReceived) {
    const std::vector<KXGift> gifts = {
        {100965, "p0", "p1", 1},     {100966, "p0", "p2", 1}, {100971, "p2", "p1", 1},
        {100965, "nobody", "p1", 1},  // a giver not seated: only its receiver keeps it
        {100965, "p1", "gone", 1},    // a receiver who left gets nothing
    };
    const KXGiftSplit split = KXSplitGifts(gifts, {"p0", "p1", "p2", "", "", ""});
    EXPECT_EQ(split.given[0].size(), 2u);
    EXPECT_EQ(split.received[1].size(), 3u);
    EXPECT_EQ(split.received[0].size(), 0u);  // the first gave and received nothing
    EXPECT_EQ(split.mostGiven, 2);
    EXPECT_EQ(split.mostReceived, 3);
    EXPECT_EQ(KXSplitGifts({}, {"p0", "", "", "", "", ""}).mostReceived, 0);
}

TEST(KXGifts, WithoutGiftPanelsAListWithRecordsActsAsEmpty) {
    KXPlayRoom room = EchoRoom({0, 1});
    room.eventMode  = 1;
    Rig rig(room);
    rig.Feed(
        MsgWriter{}.put<uint32_t>(1).put<uint32_t>(100965).str("p0").str("p1").put<uint8_t>(1).As(
            MSG_GIFT_RECORDS));
    EXPECT_FALSE(rig.state.IsGiftDisplayRunning());
}
