// The dancers on the stage: which slot each seat dances in, where it stands in the formations,
// zones, hunt stands and round sides, what it wears, trails and walks with, the places and
// pairs of the gift reveal, and the main step's choices. Room bytes come from the server, so
// each table is also fed the numbers past its end.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ExpectAt.h"
#include "avatar/Dancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Dancers.h"

namespace {

PlaySeatPlanInput Seats(std::initializer_list<uint8_t> seats, PlayStage stage = PlayStage::Solo) {
    PlaySeatPlanInput in;
    in.stage = stage;
    for (const uint8_t seat : seats) {
        in.seated[seat] = true;
    }
    return in;
}

// --- slots and placement ---------------------------------------------------------------------

TEST(PlayDancers, SeatsDanceInSlotsInSeatOrder) {
    const PlaySeatPlan plan = PlanSeatDancers(Seats({0, 2, 5}));
    EXPECT_EQ(plan.dancers, 3u);
    const uint8_t want[PLAY_SEATS] = {0, PLAY_NO_SLOT, 1, PLAY_NO_SLOT, PLAY_NO_SLOT, 2};
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        SCOPED_TRACE(seat);
        EXPECT_EQ(plan.seats[seat].slot, want[seat]);
    }
}

TEST(PlayDancers, SoloFormationsPutTheMasterInFrontAndTheOthersInSeatOrder) {
    struct Case {
        const char*                  name;
        std::vector<uint8_t>         seats;
        uint8_t                      master;
        uint32_t                     formation;
        std::vector<Vec3>            want;  // by seat in `seats`
    };
    const Case cases[] = {
        {"master in seat 1", {0, 1, 2}, 1, 0, {{-50, 0, 50}, {0, 0, 0}, {50, 0, 50}}},
        {"formation 2 of two", {3, 4}, 4, 2, {{-75, 0, 50}, {-5, 0, 15}}},
        // A formation past the three the room knows stands as formation 0.
        {"formation 7", {0, 1}, 0, 7, {{-25, 0, 0}, {-50, 0, 50}}},
        // Six dancers without the master: places 0..5 in seat order, none at the origin twice.
        {"master not dancing", {0, 1, 2, 3, 4, 5}, 255, 1,
         {{-15, 0, -25}, {-55, 0, 15}, {35, 0, 15}, {5, 0, 50}, {-90, 0, 50}, {85, 0, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaySeatPlanInput in;
        for (const uint8_t seat : c.seats) {
            in.seated[seat] = true;
        }
        in.masterSeat = c.master;
        in.formation  = c.formation;
        const PlaySeatPlan plan = PlanSeatDancers(in);
        for (size_t i = 0; i < c.seats.size(); ++i) {
            ExpectAt(plan.seats[c.seats[i]].position, c.want[i]);
            EXPECT_FALSE(plan.seats[c.seats[i]].zone);
        }
    }
}

TEST(PlayDancers, TeamsTakeZonesInTheOrderTheyArrive) {
    struct Case {
        const char*          name;
        uint8_t              arrangement;
        std::array<uint8_t, PLAY_SEATS> teams;
        std::array<int, PLAY_SEATS>     zones;  // -1 none
        std::array<Vec3, PLAY_SEATS>    places;
        std::array<uint8_t, 3>          leaders;
    };
    const Case cases[] = {
        {"teams 2 then 1", 1, {2, 1, 2, 1, 0, 0}, {0, 1, 0, 1, -1, -1},
         {Vec3{-25, 0, 0}, {25, 0, 0}, {-75, 0, 50}, {75, 0, 50}, {}, {}}, {1, 0, 255}},
        // A third dancer of a team in a zone of two rows keeps the origin; a team byte past 3
        // places nothing.
        {"three of a team in two rows", 3, {1, 1, 1, 7, 0, 0}, {0, 0, 0, -1, -1, -1},
         {Vec3{-45, 0, 0}, {-75, 0, 50}, {}, {}, {}, {}}, {0, 255, 255}},
        // Two zones for three teams: the third finds none free.
        {"two teams of three", 2, {1, 2, 3, 1, 2, 1}, {0, 1, -1, 0, 1, 0},
         {Vec3{-60, 0, 0}, {60, 0, 0}, {}, {-90, 0, 50}, {30, 0, 50}, {-30, 0, 50}},
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaySeatPlanInput in = Seats({0, 1, 2, 3, 4, 5}, PlayStage::Teams);
        in.arrangement       = c.arrangement;
        in.teams             = c.teams;
        const PlaySeatPlan plan = PlanSeatDancers(in);
        for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
            SCOPED_TRACE(seat);
            const auto& p = plan.seats[seat];
            EXPECT_EQ(p.zone ? int(*p.zone) : -1, c.zones[seat]);
            ExpectAt(p.position, c.places[seat]);
        }
        EXPECT_EQ(plan.leaderSeats, c.leaders);
    }
}

TEST(PlayDancers, HuntAndRoundStandsFaceTheirSides) {
    {
        SCOPED_TRACE("rounds of four");
        const PlaySeatPlan plan = PlanSeatDancers(Seats({0, 1, 2, 3}, PlayStage::Round));
        ExpectAt(plan.seats[2].position, {30, 0, -20});
        ExpectAt(plan.seats[3].position, {50, 0, 60});
        EXPECT_EQ(plan.seats[2].facing, 90.0f);
        EXPECT_EQ(plan.seats[3].facing, 30.0f);
    }
    {
        SCOPED_TRACE("rounds of six");
        const PlaySeatPlan plan = PlanSeatDancers(Seats({0, 1, 2, 3, 4, 5}, PlayStage::Round));
        ExpectAt(plan.seats[2].position, {-90, 0, 20});
        EXPECT_EQ(plan.seats[5].facing, 55.0f);
    }
    {
        SCOPED_TRACE("hunt");
        PlaySeatPlanInput in = Seats({1, 4}, PlayStage::Hunt);
        in.flying[4]         = true;
        const PlaySeatPlan plan = PlanSeatDancers(in);
        ExpectAt(plan.seats[1].position, {-45, 0, 165});
        ExpectAt(plan.seats[4].position, {45, 15, 165});  // slot 1, raised while flying
        EXPECT_EQ(plan.seats[1].facing, 270.0f);
        EXPECT_EQ(plan.seats[4].facing, 90.0f);
    }
}

// --- what each dancer wears, trails and walks with -------------------------------------------

TEST(PlayDancers, HiddenCodesBecomeTheBaseCodesAndTheRoundsKeepTheirWings) {
    struct Case {
        const char* name;
        int32_t     hand, upperArm, wings;
        bool        round;
        int32_t     wantHand, wantUpperArm, wantWings;
    };
    constexpr int32_t E = ITEM_CODE_EMPTY;
    const Case cases[] = {
        {"wings 26393", E, 0, 26393, false, E, 0, 108},
        {"wings 26393 in a round", E, 0, 26393, true, E, 0, 26393},
        {"wings 28955, not hidden", E, 0, 28955, false, E, 0, 28955},
        {"hand 16570 and an upper arm", 16570, 4711, 910101, true, 104, 118, 108},
        {"hand 16571", 16571, 0, E, false, 16571, 0, E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerInfo player;
        player.baseParts[WORN_HAND_PROP] = 104;
        player.baseParts[WORN_UPPER_ARM] = 118;
        player.baseParts[WORN_WINGS]     = 108;
        player.worn[WORN_HAND_PROP]      = c.hand;
        player.worn[WORN_UPPER_ARM]      = c.upperArm;
        player.worn[WORN_WINGS]          = c.wings;
        PlayRewriteWorn(player, c.round);
        EXPECT_EQ(player.worn[WORN_HAND_PROP], c.wantHand);
        EXPECT_EQ(player.worn[WORN_UPPER_ARM], c.wantUpperArm);
        EXPECT_EQ(player.worn[WORN_WINGS], c.wantWings);
    }
}

TEST(PlayDancers, CompanionsTrailsWeaponsAndColours) {
    struct Companion {
        bool pet, baby, hunt;
        PlayCompanion want;
    };
    for (const Companion c : {Companion{true, true, false, PlayCompanion::Baby},
                              Companion{true, true, true, PlayCompanion::Pet},
                              Companion{false, true, true, PlayCompanion::None},
                              Companion{true, false, false, PlayCompanion::Pet}}) {
        SCOPED_TRACE(std::to_string(c.pet) + std::to_string(c.baby) + std::to_string(c.hunt));
        EXPECT_EQ(PlayCompanionOf(c.pet, c.baby, c.hunt), c.want);
    }

    const auto b = PlayTrailOf(100955);
    ASSERT_TRUE(b);
    EXPECT_STREQ(b->picture, "locus\\locus_b.png");
    EXPECT_EQ(b->kind, 2);
    ASSERT_TRUE(PlayTrailOf(ITEM_CODE_EMPTY));
    EXPECT_STREQ(PlayTrailOf(ITEM_CODE_EMPTY)->picture, "locus\\locus.png");
    EXPECT_EQ(PlayTrailOf(101224)->kind, 4);
    EXPECT_FALSE(PlayTrailOf(0));

    EXPECT_EQ(PlayHunterWeapon(101033, true), 16148);
    EXPECT_EQ(PlayHunterWeapon(101033, false), 16145);
    EXPECT_EQ(PlayHunterWeapon(101035, true), 0);
    EXPECT_EQ(PlayHunterWeapon(101031, false), 0);
    // The record's equipped ball first; the ball chosen in the room for a record without one.
    struct Weapon {
        int32_t equipped, chosen, want;
    };
    for (const Weapon w :
         {Weapon{101034, 0, 101034}, Weapon{ITEM_CODE_EMPTY, 1, 101033}, Weapon{0, 2, 101032},
          Weapon{ITEM_CODE_EMPTY, -1, 0}, Weapon{101035, 3, 0}}) {
        SCOPED_TRACE(std::to_string(w.equipped) + " " + std::to_string(w.chosen));
        EXPECT_EQ(PlayHuntWeaponKind(w.equipped, w.chosen), w.want);
    }

    EXPECT_EQ(PlayTeamColour(2), 0xFF4FE400u);
    EXPECT_EQ(PlayTeamColour(4), PlayTeamColour(0));  // past the table: team 0's
}

// The state's part: the record copies dress both dancers of every seat, the slot map follows
// the seats, and the room record keeps the rewritten codes.
TEST(PlayDancers, EverySeatGetsASlotDancerAndAReplayDancerOfItsRecord) {
    CRoomData     record;
    CPlayerInfo   seatPlayers[PLAY_SEATS];
    PlayStateRoom room;
    room.noteSettings.assign(84, 0);
    for (const uint8_t seat : {0, 2, 5}) {
        CPlayerInfo& p = seatPlayers[seat];
        SetText(p.nickname, seat == 2 ? "50%d" : "P" + std::to_string(seat));
        p.baseParts[WORN_WINGS] = 108;
        p.worn[WORN_WINGS]      = 26393;
        p.teamByte              = 1;
        record.m_seatPlayers[seat] = &p;
        room.seated[seat]  = true;
        room.names[seat]   = std::string(TextOf(p.nickname));
        room.players[seat] = std::make_shared<CPlayerInfo>(p);
    }
    room.ownSeat = 2;
    CStateGameplay play(room);
    play.CreateSeatDancers();
    CPlaySession& s = play.GetSession();
    EXPECT_EQ(s.dancerCount, 3u);
    const uint8_t want[PLAY_SEATS] = {0, PLAY_NO_SLOT, 1, PLAY_NO_SLOT, PLAY_NO_SLOT, 2};
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        SCOPED_TRACE(seat);
        EXPECT_EQ(s.seatSlot[seat], want[seat]);
        EXPECT_EQ(s.replays[seat] != nullptr, want[seat] != PLAY_NO_SLOT);
    }
    EXPECT_EQ(s.seatSlot[PLAY_SEATS], 1);  // the own seat's slot
    const CDancer& replay = *s.replays[2];
    // Marked as the replay's, which leaves its walk style (carried, skating) alone.
    EXPECT_EQ(replay.startFlags, (std::array<uint8_t, 2>{1, 1}));
    EXPECT_EQ(replay.flagB, 0);
    EXPECT_EQ(replay.flagC, 0);
    EXPECT_STREQ(replay.playerName, "50%d");
    EXPECT_STREQ(s.slots[1]->playerName, "50%d");
    EXPECT_EQ(s.slots[1]->lifeMax, 1000);
    EXPECT_EQ(s.slots[1]->meterMax, 400);
    EXPECT_EQ(seatPlayers[5].worn[WORN_WINGS], 108);
    EXPECT_EQ(play.GetRoom().players[5]->worn[WORN_WINGS], 108);
    play.Exit();
}

// Seats 0.. one player each, named `prefix` and the seat, wearing wings 26393 over base 108.
template <size_t N>
void SeatWingedPlayers(CRoomData& record, CPlayerInfo (&seatPlayers)[N], PlayStateRoom& room,
                       const std::string& prefix) {
    for (uint8_t seat = 0; seat < N; ++seat) {
        CPlayerInfo& p = seatPlayers[seat];
        SetText(p.nickname, prefix + std::to_string(seat));
        p.baseParts[WORN_WINGS]    = 108;
        p.worn[WORN_WINGS]         = 26393;
        record.m_seatPlayers[seat] = &p;
        room.seated[seat]          = true;
        room.names[seat]           = std::string(TextOf(p.nickname));
        room.players[seat]         = std::make_shared<CPlayerInfo>(p);
    }
}

// The couples dress as the rounds do: the wings the ordinary kinds hide stay on, and the replay
// dancer carries no companion fields of its own.
TEST(PlayDancers, LoverCouplesKeepTheirWings) {
    CRoomData     record;
    CPlayerInfo   seatPlayers[2];
    PlayStateRoom room;
    room.noteSettings.assign(84, 0);
    room.bytes.gameKind = 2;
    SeatWingedPlayers(record, seatPlayers, room, "L");
    room.genders[1] = 1;
    CStateGameplay play(room);
    play.CreateSeatDancers();
    EXPECT_EQ(seatPlayers[0].worn[WORN_WINGS], 26393);
    EXPECT_EQ(play.GetRoom().players[1]->worn[WORN_WINGS], 26393);
    EXPECT_EQ(play.GetSession().replays[1]->companionKind, 0);
    play.Exit();
}

// The rounds keep the wings the ordinary kinds hide, stand on the two sides of the round stage
// facing their own way, and hand the recorder the players and the replay dancers' places.
TEST(PlayDancers, RoundsSetUpTheirOwnDancersAndTheirGameInfo) {
    CRoomData     record;
    CPlayerInfo   seatPlayers[4];
    PlayStateRoom room;
    room.noteSettings.assign(84, 0);
    room.bytes.gameKind = 1;
    room.scene          = 7;
    room.song           = 3021;
    room.ownSeat        = 3;
    room.difficulty     = 2;
    room.speedIndex     = 4;
    room.roomName       = "round room";
    SeatWingedPlayers(record, seatPlayers, room, "R");
    CStateGameplay play(room);
    play.SetRandom([] { return 0x01020304u; });
    play.SetupRoundPlay();
    CPlaySession& s = play.GetSession();
    ASSERT_EQ(s.dancerCount, 4u);
    ExpectAt(s.DancerAtSeat(2)->basePosition, {30, 0, -20});
    ExpectAt(s.DancerAtSeat(3)->basePosition, {50, 0, 60});
    EXPECT_EQ(s.DancerAtSeat(2)->yaw, 90.0f);
    EXPECT_EQ(s.DancerAtSeat(3)->yaw, 30.0f);
    ExpectAt(s.replays[3]->basePosition, {50, 0, 60});
    EXPECT_EQ(seatPlayers[1].worn[WORN_WINGS], 26393);

    const CReplayRecorder* const recorder = play.GetRecorder();
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(recorder->GetPlayer(2), nullptr);
    EXPECT_EQ(TextOf(recorder->GetPlayer(2)->nickname), "R2");
    const size_t seat3 = REPLAY_AT_POSITIONS + 12 * 3;
    EXPECT_EQ(ReplayGetFloat(recorder->GetHeader().data(), seat3), 50.0f);
    EXPECT_EQ(ReplayGetFloat(recorder->GetHeader().data(), seat3 + 8), 60.0f);
    const auto& info = play.GetGameInfo();
    EXPECT_EQ(info[0], 188);
    EXPECT_EQ(info[12], 0x04);
    EXPECT_EQ(info[16], 7);
    EXPECT_EQ(info[20], 4);
    EXPECT_EQ(info[28], 3);
    EXPECT_EQ(info[40], 2);
    EXPECT_EQ(info[42], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&info[44])), "round room");
    EXPECT_EQ(info[108], 4);
    play.Exit();
}

// The worn items the room record flags give the dancers their walk styles, on the slot dancer
// and the replay dancer alike; the replay dancer's marks are its start flags. Skates, the second
// style and running walk their own walk in the rounds only; the hand prop's in every kind.
TEST(PlayDancers, WornItemsGiveBothDancersTheirWalkStyle) {
    struct Style {
        uint8_t raised, carried, skating, second, handProp, running;
    };
    const struct {
        std::vector<size_t> flags;
        Style               round, ordinary;
    } seats[] = {
        {{PLAYER_FLAG_FLYING}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}},
        {{PLAYER_FLAG_CARRIER}, {0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}},
        {{PLAYER_FLAG_FLYING, PLAYER_FLAG_CARRIER}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}},
        {{}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {{PLAYER_FLAG_SKATING, PLAYER_FLAG_HAND_PROP}, {0, 0, 1, 0, 1, 0}, {0, 0, 0, 0, 1, 0}},
        {{PLAYER_FLAG_SECOND, PLAYER_FLAG_RUNNING}, {0, 0, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0}},
    };
    for (const uint8_t kind : {1, 0}) {
        SCOPED_TRACE(int(kind));
        CRoomData   record;
        CPlayerInfo seatPlayers[6];
        for (uint8_t seat = 0; seat < 6; ++seat) {
            SetText(seatPlayers[seat].nickname, "W" + std::to_string(seat));
            record.m_seatPlayers[seat] = &seatPlayers[seat];
            for (const size_t flag : seats[seat].flags) {
                seatPlayers[seat].specialFlags[flag] = 1;
            }
        }
        PlayStateRoom room = PlayStateRoomOfRecord();
        room.noteSettings.assign(84, 0);
        room.bytes.gameKind = kind;
        CStateGameplay play(room);
        if (kind == 1) {
            play.SetupRoundPlay();
        } else {
            play.CreateSeatDancers();
        }
        const CPlaySession& s = play.GetSession();
        ASSERT_EQ(s.dancerCount, 6u);
        for (uint8_t seat = 0; seat < 6; ++seat) {
            SCOPED_TRACE(int(seat));
            const Style& want = kind == 1 ? seats[seat].round : seats[seat].ordinary;
            for (const CDancer* d : {s.DancerAtSeat(seat), s.replays[seat].get()}) {
                EXPECT_EQ(d->raisedFlag, want.raised);
                EXPECT_EQ(d->flagB, want.carried);
                EXPECT_EQ(d->flagC, want.skating);
                EXPECT_EQ(d->flagD, want.second);
                EXPECT_EQ(d->flagE, want.handProp);
                EXPECT_EQ(d->flagF, 0);
                EXPECT_EQ(d->flagG, want.running);
            }
            EXPECT_EQ(s.replays[seat]->startFlags, (std::array<uint8_t, 2>{1, 1}));
        }
        play.Exit();
    }
}

// The rounds' block, pinned byte by byte: the date goes month, day, year.
TEST(PlayDancers, TheRoundGameInfoLaysItsFieldsAtTheirOffsets) {
    PlayGameInfo in;
    in.random = 0xA1A2A3A4;
    in.scene = 5, in.players = 6, in.song = 0x0B0C, in.ownSeat = 2, in.songSeconds = 95;
    in.extra = 77, in.beatLength = 500, in.keyMusic = 2, in.subKind = 3;  // none of them kept
    in.difficulty = 1, in.listSelector = 9, in.gameKind = 7, in.teamLayout = 2;
    in.roomName   = std::string(80, 'r');
    in.speedIndex = 6;
    in.date       = {12, 15, 26, 23, 59, 58};
    const auto b  = PlayRoundGameInfo(in);
    const auto u32 = [&b](size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
               uint32_t(b[at + 3]) << 24;
    };
    EXPECT_EQ(u32(0), 188u);
    EXPECT_EQ(u32(12), 0xA1A2A3A4u);
    EXPECT_EQ(u32(16), 5u);
    EXPECT_EQ(u32(20), 6u);
    EXPECT_EQ(u32(24), 0x0B0Cu);
    EXPECT_EQ(b[28], 2);
    EXPECT_EQ(u32(32), 95u);
    EXPECT_EQ(u32(36), 0u);
    EXPECT_EQ(b[40], 1);
    EXPECT_EQ(b[41], 9);
    EXPECT_EQ(b[42], 7);
    EXPECT_EQ(b[43], 2);
    EXPECT_EQ(b[44], 'r');
    EXPECT_EQ(b[106], 'r');
    EXPECT_EQ(b[107], 0);  // the name always ends inside its field
    EXPECT_EQ(b[108], 6);
    const uint32_t date[6] = {12, 15, 26, 23, 59, 58};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(u32(112 + 4 * i), date[i]) << "at " << 112 + 4 * i;
    }
    for (size_t at = 136; at < PLAY_GAME_INFO_BYTES; ++at) {
        EXPECT_EQ(b[at], 0) << "at " << at;
    }
}

// --- the gift reveal ---------------------------------------------------------------------

TEST(PlayReveal, SidesStandInTheirArrangement) {
    const auto left  = PlayArrangementPlace(1, 0);
    const auto right = PlayArrangementPlace(1, 1);
    ASSERT_TRUE(left && right);
    ExpectAt(left->position, {-55, 0, 55});
    EXPECT_EQ(left->yaw, 335.0f);
    ExpectAt(right->position, {55, 0, 55});
    EXPECT_EQ(right->yaw, 25.0f);
    ExpectAt(PlayArrangementPlace(0, 3)->position, {});  // an empty cell
    EXPECT_FALSE(PlayArrangementPlace(6, 0));
    EXPECT_FALSE(PlayArrangementPlace(2, 6));
    EXPECT_EQ(PlayCeremonyMotion(29), 83);
    EXPECT_FALSE(PlayCeremonyMotion(30));  // a pose index of 10 or more asks for entry 30+
}

TEST(PlayReveal, ASecondWalkerMovesTheFirstAside) {
    CPlayRevealWalks walks;
    walks.SetPlace(4, 1);  // the receiver stands at place 1 of its side
    // Male pair arrangement 1: row 1 + the receiver's place = row 2.
    auto first = walks.Walk(0, 4, true, 1, 10);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].slot, 0);
    ExpectAt(first[0].place.position, {38, 0, 17});
    EXPECT_EQ(first[0].place.yaw, 205.0f);
    auto second = walks.Walk(3, 4, true, 1, 10);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].slot, 0);
    ExpectAt(second[0].place.position, {50, 0, 20});
    EXPECT_EQ(second[1].slot, 3);
    ExpectAt(second[1].place.position, {75, 0, 20});
    // A receiver who left (slot 6): the walker stays where it was placed.
    EXPECT_TRUE(walks.Walk(2, 6, false, 1, 10).empty());
    EXPECT_EQ(walks.Target(2), -1);
}

TEST(PlayReveal, DancersWhoWalkedToEachOtherPairMaleFirst) {
    std::array<bool, PLAY_SEATS> present{true, true, true, true, false, false};
    std::array<bool, PLAY_SEATS> male{false, true, false, true, false, false};
    {
        SCOPED_TRACE("slot 0 is a target like any other");
        CPlayRevealWalks walks;
        walks.Walk(0, 1, false, 10, 10);
        walks.Walk(1, 0, true, 10, 10);
        walks.Walk(2, 1, false, 10, 10);  // a one-way walk pairs nobody
        EXPECT_EQ(walks.Pairs(present, male), (std::vector<uint8_t>{1, 0}));
    }
    {
        SCOPED_TRACE("two pairs");
        CPlayRevealWalks walks;
        walks.Walk(2, 3, false, 10, 10);
        walks.Walk(3, 2, true, 10, 10);
        walks.Walk(1, 0, true, 10, 10);
        walks.Walk(0, 1, false, 10, 10);
        EXPECT_EQ(walks.Pairs(present, male), (std::vector<uint8_t>{1, 0, 3, 2}));
        const auto second = PlayPairPositions(2, 1);
        ASSERT_TRUE(second);
        ExpectAt((*second)[0], {37, 0, -38});
    }
    {
        SCOPED_TRACE("nobody walked");
        CPlayRevealWalks walks;
        EXPECT_TRUE(walks.Pairs(present, male).empty());
    }
    EXPECT_FALSE(PlayPairPositions(4, 0));
    EXPECT_FALSE(PlayPairPositions(1, 1));
}

// --- the main step's choices ---------------------------------------------------------------

TEST(PlayMainStep, MonsterGaugeAmbientAndRoutine) {
    EXPECT_TRUE(PlayMonsterWeak(120, 400));   // exactly 30 percent
    EXPECT_FALSE(PlayMonsterWeak(121, 400));
    EXPECT_TRUE(PlayMonsterWeak(0, 0));
    EXPECT_FALSE(PlayMonsterWeak(1, 0));

    EXPECT_EQ(PlayAmbientEffect(13, PLAY_PHASE_INTRO), 52);
    EXPECT_EQ(PlayAmbientEffect(4, PLAY_PHASE_INTRO), 30);
    EXPECT_FALSE(PlayAmbientEffect(4, PLAY_PHASE_WAIT_START));
    EXPECT_FALSE(PlayAmbientEffect(5, PLAY_PHASE_PLAYING));

    struct Kind {
        uint8_t     kind;
        PlayRoutine want;
    };
    for (const Kind k : {Kind{0, PlayRoutine::Ordinary}, Kind{11, PlayRoutine::Ordinary},
                         Kind{1, PlayRoutine::Round}, Kind{7, PlayRoutine::Round},
                         Kind{2, PlayRoutine::Lover}, Kind{10, PlayRoutine::None},
                         Kind{12, PlayRoutine::None}}) {
        SCOPED_TRACE(int(k.kind));
        EXPECT_EQ(PlayRoutineOf(k.kind), k.want);
    }
}

}  // namespace

// The name tags' sub-layers: the farthest dancer's tag is drawn first, so a nearer one covers
// it; sub-layers without a dancer go first and the entries 0..9 never move.
TEST(PlayMainStep, NameTagsDrawFarthestFirst) {
    using Depths = std::array<std::optional<float>, PLAY_SEATS>;
    constexpr std::nullopt_t none = std::nullopt;
    const PlayTagOrder start = PlayTagOrderAtStart();
    EXPECT_EQ(start, (PlayTagOrder{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    struct Case {
        const char*                 name;
        Depths                      depth;
        std::array<int32_t, PLAY_SEATS> tail;  // entries 10..15 after the sort
    };
    const Case cases[] = {
        {"six at distinct depths", Depths{10.f, 60.f, 30.f, 50.f, 20.f, 40.f}, {1, 3, 5, 2, 4, 0}},
        {"three dancers, three empty", Depths{100.f, 300.f, 200.f, none, none, none},
         {5, 4, 3, 1, 2, 0}},
        {"equal depths keep their order", Depths{50.f, 50.f, 50.f, 50.f, 50.f, 50.f},
         {5, 4, 3, 2, 1, 0}},
        {"nobody", Depths{}, {5, 4, 3, 2, 1, 0}},
        {"one dancer behind the empty ones", Depths{none, none, none, none, none, -5.f},
         {4, 3, 2, 1, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayTagOrder order = start;
        PlaySortTagOrder(order, c.depth);
        EXPECT_TRUE(std::equal(order.begin(), order.begin() + 10, start.begin()));
        EXPECT_TRUE(std::equal(order.begin() + 10, order.end(), c.tail.begin()));
        PlayTagOrder again = order;
        PlaySortTagOrder(again, c.depth);
        EXPECT_EQ(again, order) << "a second frame at the same depths moves nothing";
    }
    {
        SCOPED_TRACE("a dancer walking nearer moves after the others");
        PlayTagOrder order = start;
        Depths       depth{10.f, 20.f, 30.f, none, none, none};
        PlaySortTagOrder(order, depth);
        depth[2] = 5.f;
        PlaySortTagOrder(order, depth);
        EXPECT_TRUE(std::equal(order.begin() + 13, order.end(), std::array{1, 0, 2}.begin()));
    }
}
