// The beat-battle dancers: where every seat stands by team layout and formation, which dancer is
// the local player's, and the small tables of the dancers' trails and rings.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "avatar/KXDancer.h"
#include "gamedata/room/DomTable.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"

namespace {

KXPlaceInput Seated(std::initializer_list<uint8_t> seats) {
    KXPlaceInput in;
    for (const uint8_t seat : seats) {
        in.seated[seat] = true;
    }
    return in;
}

void ExpectAt(const KXPlacement& plan, uint8_t seat, Vec3 at) {
    SCOPED_TRACE("seat " + std::to_string(seat));
    const uint8_t k = plan.seatPositions[seat];
    ASSERT_LT(k, plan.dancers.size());
    const KXPlacedDancer& d = plan.dancers[k];
    EXPECT_EQ(d.seat, seat);
    ASSERT_TRUE(d.placed);
    EXPECT_FLOAT_EQ(d.position.x, at.x);
    EXPECT_FLOAT_EQ(d.position.y, at.y);
    EXPECT_FLOAT_EQ(d.position.z, at.z);
}

}  // namespace

TEST(KXPlacement, TheMasterStandsInFrontAndTheOthersFollowInSeatOrder) {
    KXPlaceInput in        = Seated({0, 1, 2, 3});
    in.masterSeat          = 3;
    const KXPlacement plan = KXPlaceDancers(in);
    ExpectAt(plan, 3, {-25, 0, 0});
    ExpectAt(plan, 0, {-50, 0, 50});
    ExpectAt(plan, 1, {50, 0, 50});
    ExpectAt(plan, 2, {0, 0, 50});
    EXPECT_EQ(plan.leadSeats[0], 3);
    EXPECT_EQ(plan.leadSeats[1], -1);
}

TEST(KXPlacement, PositionsFillWithoutGapsAndTheOwnSeatFindsItsDancer) {
    KXPlaceInput in        = Seated({1, 2, 5});
    in.masterSeat          = 1;
    in.ownSeat             = 5;
    const KXPlacement plan = KXPlaceDancers(in);
    ASSERT_EQ(plan.dancers.size(), 3u);
    EXPECT_EQ(plan.seatPositions[1], 0);
    EXPECT_EQ(plan.seatPositions[2], 1);
    EXPECT_EQ(plan.seatPositions[5], 2);
    EXPECT_EQ(plan.seatPositions[0], KX_NO_POSITION);
    EXPECT_EQ(plan.ownPosition, 2);
    EXPECT_FALSE(plan.spectator);

    in.ownSeat                = 6;
    const KXPlacement watched = KXPlaceDancers(in);
    EXPECT_TRUE(watched.spectator);
    EXPECT_EQ(watched.ownPosition, 6);
}

TEST(KXPlacement, TeamsTakeTheSidesInOrderOfFirstSeat) {
    KXPlaceInput in        = Seated({0, 1, 2, 3});
    in.teamLayout          = 1;
    in.teams               = {2, 1, 2, 1, 0, 0};
    const KXPlacement plan = KXPlaceDancers(in);
    ExpectAt(plan, 0, {-25, 0, 0});
    ExpectAt(plan, 2, {-75, 0, 50});
    ExpectAt(plan, 1, {25, 0, 0});
    ExpectAt(plan, 3, {75, 0, 50});
    EXPECT_EQ(plan.leadSeats, (std::array<int32_t, 3>{1, 0, -1}));
    EXPECT_EQ(plan.dancers[plan.seatPositions[0]].side, 0);
    EXPECT_EQ(plan.dancers[plan.seatPositions[1]].side, 1);
}

TEST(KXPlacement, ADancerWithoutATeamOrASideKeepsItsDefaultPlace) {
    struct Case {
        const char*            name;
        uint8_t                layout;
        std::array<uint8_t, 6> teams;
        uint8_t                unplacedSeat;
    };
    const Case cases[] = {
        {"team byte 0 in a team layout", 1, {1, 0, 0, 0, 0, 0}, 1},
        {"team byte 4", 3, {1, 4, 0, 0, 0, 0}, 1},
        {"a third team on two sides", 2, {1, 2, 3, 0, 0, 0}, 2},
        {"a third member on a side of two", 1, {1, 1, 1, 0, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXPlaceInput in        = Seated({0, 1, 2});
        in.teamLayout          = c.layout;
        in.teams               = c.teams;
        const KXPlacement plan = KXPlaceDancers(in);
        ASSERT_EQ(plan.dancers.size(), 3u);
        EXPECT_FALSE(plan.dancers[plan.seatPositions[c.unplacedSeat]].placed);
        EXPECT_TRUE(plan.dancers[plan.seatPositions[0]].placed);
    }
}

TEST(KXPlacement, TheFamiliesFaceEachOtherFromTheirSides) {
    KXPlaceInput in        = Seated({0, 1, 2, 3, 4, 5});
    in.subMode             = 9;
    in.teamLayout          = 2;
    in.familySeats         = {5, 3, 1, 0, 2, 255};
    const KXPlacement plan = KXPlaceDancers(in);
    ExpectAt(plan, 5, {-70, 0, -25});
    ExpectAt(plan, 3, {-60, 0, 25});
    ExpectAt(plan, 1, {-50, 0, 75});
    ExpectAt(plan, 0, {70, 0, -25});
    ExpectAt(plan, 2, {60, 0, 25});
    EXPECT_FLOAT_EQ(plan.dancers[plan.seatPositions[5]].yaw, 65451);
    EXPECT_FLOAT_EQ(plan.dancers[plan.seatPositions[1]].yaw, 65461);
    EXPECT_FLOAT_EQ(plan.dancers[plan.seatPositions[2]].yaw, 65256);
    EXPECT_FALSE(plan.dancers[plan.seatPositions[4]].placed);  // listed nowhere
}

TEST(KXPlacement, TheFormationComesFromTheOptions) {
    EXPECT_EQ(KXFormation(0), 0u);
    EXPECT_EQ(KXFormation(2), 1u);
    EXPECT_EQ(KXFormation(5), 2u);
    EXPECT_EQ(KXFormation(6), 0u);
    KXPlaceInput in = Seated({0, 1});
    in.formation    = 2;
    ExpectAt(KXPlaceDancers(in), 1, {-75, 0, 50});
}

TEST(KXPlacement, TrailsAndRingsByTheirCodes) {
    EXPECT_EQ(KXTrailOf(0x7FFFFFFF)->picture, 0);
    EXPECT_EQ(KXTrailOf(100953)->picture, 6);
    EXPECT_EQ(KXTrailOf(100953)->kind, 3);
    EXPECT_FALSE(KXTrailOf(101224));  // the dance state's extra trail is not the stage's
    EXPECT_EQ(KXTeamRing(0), 0);
    EXPECT_EQ(KXTeamRing(3), 7);
    EXPECT_EQ(KXTeamRing(9), 0);
}

TEST(KXDancers, TheStateBuildsADancerPerSeatAndFindsTheOwn) {
    KXPlayRoom room;
    room.seated     = {false, true, true, false, false, true};
    room.names      = {"", "a%s%n", "b", "", "", "c"};
    room.ownSeat    = 5;
    room.masterSeat = 1;
    room.players    = 3;
    CStateGamePlay_KX state(room);
    state.LoadAvatars();
    ASSERT_NE(state.GetDancer(2), nullptr);
    EXPECT_EQ(state.GetOwnDancer(), state.GetDancer(2));
    EXPECT_EQ(state.SeatToPosition(5), 2);
    EXPECT_EQ(state.GetDancer(2)->seat, 5);
    EXPECT_STREQ(state.GetDancer(0)->playerName, "a%s%n");
    EXPECT_EQ(state.GetDancer(0)->lifeMax, 1000);
    EXPECT_EQ(state.GetDancer(0)->meterMax, 400);
    EXPECT_EQ(state.GetDancer(3), nullptr);
    state.Exit();
    EXPECT_EQ(state.GetOwnDancer(), nullptr);
    EXPECT_EQ(state.GetDancer(0), nullptr);
}

// --- the dance motions ---------------------------------------------------------------------

namespace {

// A step table of `keyCounts.size()` moves numbered from 1, named "m<id>", with the game names
// the table makes.
CDomTable& StepTable(CDomTable& table, const std::vector<int32_t>& keyCounts) {
    for (size_t i = 0; i < keyCounts.size(); ++i) {
        CDomRow    row(1208);
        const auto bytes = row.GetBytes();
        const auto id    = static_cast<int32_t>(i + 1);
        std::memcpy(bytes.data(), &id, 4);
        std::memcpy(bytes.data() + 4, &keyCounts[i], 4);
        const std::string name = "m" + std::to_string(id);
        std::memcpy(bytes.data() + 808, name.data(), name.size());
        table.rows.push_back(std::move(row));
    }
    for (size_t k = 0; k < table.gameMotionNames.size(); ++k) {
        for (int n = 1; n <= 102; ++n) {
            char name[64];
            std::snprintf(name, sizeof(name), "%03zu_2_Game_%3d.mot", k + 1, n);
            table.gameMotionNames[k].push_back(name);
        }
    }
    return table;
}

}  // namespace

TEST(KXMotions, AMoveStartsAtItsMomentCaughtUpByTheTimePast) {
    struct Case {
        const char*            name;
        float                  phase;
        bool                   onBarLine;
        float                  offset;
        std::optional<int32_t> start;
    };
    const Case cases[] = {
        {"u 0.75", 0.9f, false, 0.05f, 1500},
        {"on the bar line the phase turns", 0.1f, true, 0.05f, 1500},
        {"before its moment it waits", 0.1f, false, 0.05f, std::nullopt},
        {"an early press starts sooner", 0.5f, false, -0.15f, 1100},
        {"u 1 or more starts from the beginning", 0.0f, true, -0.15f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KXDanceStart(c.phase, c.onBarLine, c.offset, 2000), c.start);
    }
    EXPECT_NEAR(KXDanceSpeed(120) * 0.04f, 0.04f, 1e-6);
    EXPECT_NEAR(KXDanceSpeed(150) * 0.04f, 0.05f, 1e-6);
}

TEST(KXMotions, TheCompanionsNamesFollowThePetsLevelAndKind) {
    CDomTable            table;
    std::vector<int32_t> keys(21, 4);  // 21 short moves
    keys.push_back(4);                 // the 22nd short one
    keys.insert(keys.end(), {8, 3});   // a long one, a short one
    const KXStepMotionNames names = KXBuildStepMotionNames(StepTable(table, keys));
    EXPECT_EQ(names.own.at(3), "m3.mot");
    EXPECT_EQ(names.game[0].at(1), "001_2_Game_  1.mot");
    EXPECT_EQ(names.game[3].at(21), "004_2_Game_ 21.mot");
    EXPECT_EQ(names.game[0].at(22), "001_2_Game_  1.mot");  // the 22nd short move starts over
    EXPECT_EQ(names.game[1].at(23), "002_2_Game_  2.mot");  // a long one only wraps above 50
    struct Case {
        uint8_t     level;
        int32_t     kind;
        uint32_t    move;
        std::string name;
    };
    const Case cases[] = {
        {0, 1000125, 3, "000_Game_80_01.mot"},
        {0, 1000125, 23, "000_Game_160_03.mot"},
        {3, 1000125, 3, "m3.mot"},
        {2, 1000121, 3, "002_2_Game_  3.mot"},
        {2, 1000125, 3, ""},
        {1, 1000125, 3, "piyoz_80.mot"},
        {1, 1000130, 23, "pdance160_ddung.mot"},
        {1, 1000150, 3, "1000150_dance.mot"},
        {1, 1000199, 3, ""},
        {0, 1000125, 99, ""},  // a move the table lacks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.kind) + " " +
                     std::to_string(c.move));
        EXPECT_EQ(KXPetStepMotionName(names, c.level, c.kind, c.move), c.name);
    }
    EXPECT_EQ(KXPetFinishNames(2, 1000122)[1], "003_2_game_102.mot");
    EXPECT_EQ(KXPetFinishNames(1, 1000150)[2], "1000150_dance.mot");
    EXPECT_EQ(KXPetFinishNames(3, 1000150)[0], "w_001975.mot");
    EXPECT_EQ(KXPetFinishNames(2, 1000125)[0], "");
}

// The sample installation's beat-battle pack holds every motion the stage asks for: the three
// finishes, and the sample panda's (kind 1000121) move and finish at each of its levels.
TEST(KXMotions, TheSamplePackHoldsTheFinishesAndEveryGrowingPetsDancesAtEveryLevel) {
    const std::filesystem::path oldDir = std::filesystem::current_path();
    std::filesystem::current_path(TestGameDir());
    CaptureStartDirectory();
    CArcFile::StartArc("Datas");
    LoadDomTables();
    const CDomTable* const steps = GetDomTable(static_cast<int>(DomKind::Step));
    ASSERT_NE(steps, nullptr);
    const KXStepMotionNames names = KXBuildStepMotionNames(*steps);
    SetCurrentPack("Datas\\KXMotion.bin");
    const auto inPack = [](const std::string& name) {
        CPackFile file;
        return !name.empty() && file.Open(name);
    };
    for (const char* finish : KX_FINISH_MOTIONS) {
        EXPECT_TRUE(inPack(finish)) << finish;
    }
    // The growing sample pets: the angel bear, the panda, the cat girl and the little girl.
    for (const int32_t kind : {1000120, 1000121, 1000122, 1000123}) {
        for (const uint8_t level : {0, 1, 2, 3}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", level " + std::to_string(level));
            for (const auto& [move, own] : names.own) {
                const std::string name = KXPetStepMotionName(names, level, kind, move);
                EXPECT_TRUE(inPack(name)) << "move " << move << ": " << name;
            }
            for (const std::string& name : KXPetFinishNames(level, kind)) {
                EXPECT_TRUE(inPack(name)) << name;
            }
        }
    }
    ResetCurrentPack();
    ReleaseDomTables();
    CArcFile::EndArc();
    std::filesystem::current_path(oldDir);
}

TEST(KXMotions, QueuedMovesWaitForTheirHalfBarAndTheConsumedOnesGo) {
    KXPlayRoom room;
    room.seated = {true, false, false, false, false, false};
    CStateGamePlay_KX state(room);
    state.LoadAvatars();
    // Without rules nothing is dispatched; the queue keeps at most 64 a seat.
    for (int i = 0; i < 70; ++i) {
        state.QueueDance(KXPendingDance{0, 1, i, 0.0f, 0, 0, 0});
    }
    state.QueueDance(KXPendingDance{1, 1, 0, 0.0f, 0, 0, 0});
    EXPECT_EQ(state.GetPendingDances().size(), KX_PENDING_PER_SEAT + 1);
    state.DispatchPendingDances();
    EXPECT_EQ(state.GetPendingDances().size(), KX_PENDING_PER_SEAT + 1);
    // A move on a position without a dancer, or a finish index out of range, plays nothing.
    state.PlayDanceMove(5, 1, 0, 0, 0);
    state.PlayDanceMove(KX_NO_POSITION, 1, 0, 0, 0);
    state.PlayDanceMove(0, 7, 1, 0, 0);
    state.Exit();
}

// --- the stage positions -------------------------------------------------------------------

namespace {

void ExpectStands(const CStateGamePlay_KX& state, uint8_t seat, Vec3 at) {
    SCOPED_TRACE("seat " + std::to_string(seat));
    const CKXDancer* const dancer = state.GetDancer(state.SeatToPosition(seat));
    ASSERT_NE(dancer, nullptr);
    EXPECT_NEAR(dancer->basePosition.x, at.x, 1e-4);
    EXPECT_NEAR(dancer->basePosition.y, at.y, 1e-4);
    EXPECT_NEAR(dancer->basePosition.z, at.z, 1e-4);
}

void Score(CStateGamePlay_KX& state, uint8_t seat, int32_t score) {
    state.GetDancer(state.SeatToPosition(seat))->totalScore = score;
}

}  // namespace

TEST(KXStage, TheTopScorerGlidesToTheFrontAndTheLeaderIsNotJudgedAgainDuringTheMove) {
    KXPlayRoom room;
    room.seated           = {true, true, true, true, false, false};
    room.masterSeat       = 3;
    room.players          = 4;
    uint32_t          now = 1000;
    CStateGamePlay_KX state(room);
    state.Hooks().now = [&now] { return now; };
    state.LoadAvatars();
    state.UpdateStagePositions();  // all at 0: the master keeps the front
    EXPECT_EQ(state.GetLeadSeats()[0], 3);
    ExpectStands(state, 3, {-25, 0, 0});

    Score(state, 1, 100);
    Score(state, 2, 100);  // equal: the lower seat leads
    now = 2000;
    state.UpdateStagePositions();
    EXPECT_EQ(state.GetLeadSeats()[0], 1);
    now = 2016;
    state.UpdateStagePositions();
    ExpectStands(state, 1, {42.5f, 0, 45});  // a tenth of the way each frame
    ExpectStands(state, 3, {-17.5f, 0, 5});

    Score(state, 0, 200);  // overtakes while the move runs: it waits
    now = 2500;
    state.UpdateStagePositions();
    EXPECT_EQ(state.GetLeadSeats()[0], 1);
    now = 3000;  // the move ends with both on their targets
    state.UpdateStagePositions();
    ExpectStands(state, 1, {-25, 0, 0});
    ExpectStands(state, 3, {50, 0, 50});
    EXPECT_EQ(state.GetLeadSeats()[0], 1);
    now = 3016;
    state.UpdateStagePositions();
    EXPECT_EQ(state.GetLeadSeats()[0], 0);
    now = 4100;
    state.UpdateStagePositions();
    ExpectStands(state, 0, {-25, 0, 0});
    ExpectStands(state, 1, {-50, 0, 50});
    state.Exit();
}

TEST(KXStage, ATeamsTopScorerTakesItsSidesFrontPlace) {
    KXPlayRoom room;
    room.seated           = {true, true, true, true, false, false};
    room.teams            = {2, 1, 2, 1, 0, 0};
    room.teamLayout       = 1;
    room.players          = 4;
    uint32_t          now = 500;
    CStateGamePlay_KX state(room);
    state.Hooks().now = [&now] { return now; };
    state.LoadAvatars();
    Score(state, 3, 50);
    state.UpdateStagePositions();
    EXPECT_EQ(state.GetLeadSeats(), (std::array<int32_t, 3>{3, 0, -1}));
    now = 1600;
    state.UpdateStagePositions();
    ExpectStands(state, 3, {25, 0, 0});
    ExpectStands(state, 1, {75, 0, 50});
    ExpectStands(state, 0, {-25, 0, 0});  // the other team stays
    EXPECT_EQ(state.GetPresentLeaders(),
              (std::array<int32_t, 3>{state.SeatToPosition(3), state.SeatToPosition(0), -1}));
    state.Exit();
}

TEST(KXStage, TheFamilysDancingPairFollowsTheTurnAndTheJudgementCount) {
    struct Case {
        int32_t turn, judgeCount;
        bool    playing;
        uint8_t value, front, back;
    };
    const Case cases[] = {
        {-1, 0, false, 2, 2, 1},  // before the first turn nobody moves
        {0, 0, true, 2, 2, 1},
        {3, 1, true, 3, 0, 2},
        {3, 255, true, 1, 1, 0},  // the pair value is a byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.turn) + " " + std::to_string(c.judgeCount));
        const KXFamilyPairs pairs = KXFamilyPairsOf(c.turn, c.judgeCount);
        EXPECT_EQ(pairs.playing, c.playing);
        EXPECT_EQ(pairs.value, c.value);
        EXPECT_EQ(pairs.front, c.front);
        EXPECT_EQ(pairs.back, c.back);
    }
    EXPECT_FLOAT_EQ(KXFamilyFront(1).yaw, 65261);
    EXPECT_FLOAT_EQ(KXFamilyHome(1, 2).position.x, 50);
    EXPECT_FALSE(KXFrontPlace(2, 2));
    EXPECT_FLOAT_EQ(KXFrontPlace(3, 2)->x, 75);
}
