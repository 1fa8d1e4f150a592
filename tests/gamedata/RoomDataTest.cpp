// The current-room record: its start values and counts, and every room message applied the way
// the server sends it, including cut messages and seats that do not exist.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CapturedLinks.h"
#include "MsgWriter.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"

namespace {

struct BlockFields {
    uint8_t  room      = 7;
    uint8_t  ownSeat   = 0;
    uint8_t  ownTeam   = 2;
    std::string name   = "dance";
    int32_t  song      = 12;
    int32_t  scene     = 4;
    uint32_t formation = 2;  // formation 1, not random
    uint8_t  rawKind   = 0;
    uint8_t  teamMode  = 0;
    uint8_t  playStyle = 0;
    uint8_t  master    = 0;
    uint8_t  range     = 255;
};

// The room block from its own seat on (the room number is written by the caller).
void WriteBlockRest(MsgWriter& w, const BlockFields& b) {
    w.u8(b.ownSeat).u8(b.ownTeam).str(b.name).u8(0);
    w.i32(b.song).i32(0).i32(0).i32(0).i32(b.scene).i32(static_cast<int32_t>(b.formation));
    w.u8(b.rawKind).u8(0).u8(b.teamMode).u8(0).u8(b.playStyle).u8(1).u8(b.master);
    w.u8(b.range).u8(255).u8(255);
}

void WritePosition(MsgWriter& w, float x) {
    const float xyz[3] = {x, 0.0f, 2.0f};
    w.u8(1).u8(0);
    for (const float v : xyz) {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        w.i32(bits);
    }
}

struct SeatFields {
    SeatFields(const char* name) : nickname(name) {}  // NOLINT: reads as the nickname

    std::string          nickname;
    uint8_t              team = 1;
    std::vector<int32_t> worn;
    int32_t              petId  = -1;
    int32_t              babyId = -1;
};

void WriteSeatRecord(MsgWriter& w, const SeatFields& s, bool snapshot) {
    w.str(s.nickname).i16(30).u8(0).u8(1).u8(1).u8(s.team).u8(0).u8(0).u8(1).u8(255);
    WritePosition(w, 1.0f);
    w.u8(0).str("").i16(-1).u8(0).i32(0).i32(0).i32(0).u8(255).i32(500).i32(9).i32(0).i32(0);
    w.u8(0).u8(255);
    w.i32(900002).i32(900003).i32(900004).i32(900006);
    w.i32(static_cast<int32_t>(s.worn.size()));
    for (const int32_t code : s.worn) {
        w.i32(code);
    }
    w.i32(s.petId);
    if (s.petId != -1) {
        w.str("Mimi").i32(1000).str("").u8(1).u8(0).i32(0).i16(50).i16(60).i16(0).u8(0);
        for (int i = 0; i < 13; ++i) {
            w.i32(ITEM_CODE_EMPTY);
        }
    }
    w.i32(s.babyId);
    if (s.babyId != -1) {
        w.str("Bao").i32(1100000).u8(0).i16(0).u8(0).u8(0);
    }
    w.u8(0).u8(3).u8(1).u8(2);  // angel, play items C, A, B
    w.i32(1).i32(77).u8(2);     // six-slot list: slot 2 holds 77
    if (snapshot) {
        w.i32(5);
    }
    w.i32(0).i32(0).i32(0);
}

// 16 seat entries: the seats given hold players, the others are open.
void WriteSeatEntries(MsgWriter& w, const std::vector<std::pair<int, SeatFields>>& seated,
                      bool snapshot, int closedSeat = -1) {
    for (int seat = 0; seat < ROOM_SEATS; ++seat) {
        const SeatFields* fields = nullptr;
        for (const auto& [at, f] : seated) {
            if (at == seat) {
                fields = &f;
            }
        }
        w.u8(static_cast<uint8_t>(seat));
        if (fields != nullptr) {
            w.i32(SEAT_OCCUPIED);
            WriteSeatRecord(w, *fields, snapshot);
        } else {
            w.i32(seat == closedSeat ? SEAT_CLOSED : SEAT_OPEN);
        }
    }
}

MsgWriter CreateReply(const BlockFields& b) {
    MsgWriter w(MSG_ROOM_CREATE_REPLY);
    w.i32(0).u8(b.room);
    WriteBlockRest(w, b);
    WritePosition(w, 3.0f);
    w.u8(0);              // not a house room
    w.i32(0);             // empty six-slot list
    w.i32(1).i32(2).i32(3).i32(40).u8(4).u8(5).u8(6);
    return w;
}

MsgWriter EntryReply(const BlockFields& b, const std::vector<std::pair<int, SeatFields>>& seated,
                     int closedSeat = -1) {
    MsgWriter w(MSG_ROOM_ENTER_REPLY);
    w.i32(0).u8(b.room);
    WriteBlockRest(w, b);
    w.u8(1).i32(100980).i32(100983).i32(42);  // random scene, rings, ring seed
    w.u8(0);
    WriteSeatEntries(w, seated, false, closedSeat);
    return w;
}

MsgWriter Snapshot(const BlockFields& b, const std::vector<std::pair<int, SeatFields>>& seated) {
    MsgWriter w(MSG_ROOM_SNAPSHOT);
    w.u8(b.room);
    WriteBlockRest(w, b);
    w.u8(0).u8(0);
    WriteSeatEntries(w, seated, true);
    w.u8(0).u8(3).u8(1);  // reward flag 0, alchemy material 3, baby gift
    return w;
}

class RoomDataTest : public ::testing::Test {
protected:
    RoomDataTest() {
        CPlayerInfo local;
        SetText(local.nickname, "Me");
        m_players.AddPlayer(local, true, true);
        LoadDressTableText(
            "16569 a_man_hand.x\n"
            "17379 b_man_hand.x\n"
            "15001 c_woman_one.x\n"
            "15002 d_man_starface.x\n"
            "15003 e_man_knee.x\n"
            "15004 f_man_shoes.x\n"
            "26393 g_man_waist.x\n"
            "27737 h_man_waist.x\n");
    }
    ~RoomDataTest() override { ClearDressTables(); }

    bool Apply(MsgWriter& w) { return m_room.OnMsg(w.Get()); }
    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }

    // Seats two players by an entry reply: the local player in 0 and "Ann" in 2.
    void SeatTwo() {
        MsgWriter w = EntryReply(BlockFields{}, {{0, {"Me"}}, {2, {"Ann"}}});
        Apply(w);
    }

    CapturedLinks  m_links;
    CPlayerInfoMgr m_players;
    CRoomData      m_room;
};

// The mission of a song shows on whatever screen is up, also while the room applies nothing.
TEST_F(RoomDataTest, EveryMissionMessageIsHandedOnToBeShown) {
    for (const uint8_t live : {1, 0}) {
        SCOPED_TRACE(int(live));
        m_links.missions.clear();
        m_room.m_live = live;
        MsgWriter mission(MSG_MISSION_TEXT);
        mission.u32(4);
        Apply(mission);
        EXPECT_EQ(m_links.missions, (std::vector<uint32_t>{4}));
    }
}

TEST_F(RoomDataTest, StartsEmptyWithItsStartValues) {
    EXPECT_EQ(m_room.GetPlayerCount(), 0);
    EXPECT_EQ(m_room.GetTeamCount(), 0u);
    EXPECT_EQ(m_room.GetGamePhase(), 3);
    EXPECT_EQ(m_room.m_teamMode, TEAM_MODE_NONE);
    EXPECT_EQ(m_room.m_noteSpeedIndex, 3);
    EXPECT_EQ(m_room.m_keyboard, 1);
    EXPECT_EQ(m_room.m_live, 1);
    EXPECT_EQ(m_room.m_roomNumber, ROOM_NONE);
    // Before a beat battle gives them, the six seat bytes name no seat.
    EXPECT_EQ(m_room.m_sixSeatBytes, (std::array<uint8_t, ROOM_PLAY_SEATS>{255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(g_pRoomData, &m_room);
}

TEST_F(RoomDataTest, CountsPlayersAndTeamsOnThePlaySeatsOnly) {
    CPlayerInfo a, b, c, d;
    a.teamByte = 0;
    b.teamByte = 3;
    c.teamByte = 3;
    d.teamByte = 7;  // no team
    m_room.m_seatPlayers = {&a, &b, nullptr, &c, &d, nullptr, &a};
    m_room.m_seatStates  = {SEAT_OCCUPIED, SEAT_OCCUPIED, SEAT_CLOSED, SEAT_REMOVED, SEAT_OCCUPIED,
                            SEAT_OPEN,     SEAT_OCCUPIED};
    EXPECT_EQ(m_room.GetPlayerCount(), 3);
    EXPECT_EQ(m_room.GetTeamCount(), 2u);
}

TEST_F(RoomDataTest, ResetKeepsTheTeamModeOutsideMatchChannels) {
    m_room.m_teamMode = 2;
    m_room.ResetRoom();
    EXPECT_EQ(m_room.m_teamMode, 2);
    m_room.m_channelKind = CHANNEL_KIND_MATCH;
    m_room.ResetRoom();
    EXPECT_EQ(m_room.m_teamMode, 0);
    EXPECT_EQ(m_room.m_songDlgModeIndex, 0);
}

TEST_F(RoomDataTest, RingsMapBothWays) {
    const struct {
        uint32_t bit;
        int32_t  code;
    } rings[] = {{1, 100981},         {16, 100980},        {256, 100979},
                 {0x10000, 100984},   {0x100000, 100982},  {0x1000000, 100983}};
    for (const auto& r : rings) {
        EXPECT_EQ(RingToItemCode(r.bit), r.code);
        EXPECT_EQ(ItemCodeToRing(r.code), r.bit);
    }
    EXPECT_EQ(RingToItemCode(2), 0);
    EXPECT_EQ(ItemCodeToRing(100000), 0u);
}

TEST_F(RoomDataTest, RoomBlockRulesTurnWireValuesIntoTheRecords) {
    struct Case {
        const char* name;
        BlockFields block;
        uint8_t     kind, raw, teamMode, teamMode4, randomScene;
        int32_t     scene, song, savedSong;
        uint32_t    formation;
        uint8_t     randomFormation;
    };
    const auto with = [](auto change) {
        BlockFields b;
        change(b);
        return b;
    };
    const Case cases[] = {
        {"plain", {}, ROOM_KIND_NORMAL, 0, 0, 0, 1, 4, 12, 12, 1, 0},
        {"team mode 9", with([](BlockFields& b) { b.teamMode = 9; }), ROOM_KIND_TEAM_NINE, 0, 9, 0,
         0, 7, 12, 12, 1, 0},
        {"monster hunt", with([](BlockFields& b) { b.rawKind = 2; }), ROOM_KIND_MONSTER_HUNT, 0, 0,
         0, 1, 38, 12, 12, 1, 0},
        {"raw kind 5 stays", with([](BlockFields& b) { b.rawKind = 5; }), ROOM_KIND_NORMAL, 5, 0, 0,
         1, 4, 12, 12, 1, 0},
        {"team mode 4", with([](BlockFields& b) { b.teamMode = 4; }), ROOM_KIND_NORMAL, 0, 0, 1, 1,
         4, 12, 12, 1, 0},
        {"formation 7", with([](BlockFields& b) { b.formation = 7; }), ROOM_KIND_NORMAL, 0, 0, 0, 1,
         4, 12, 12, 0, 1},
        {"formation 4", with([](BlockFields& b) { b.formation = 4; }), ROOM_KIND_NORMAL, 0, 0, 0, 1,
         4, 12, 12, 2, 0},
        {"marked song", with([](BlockFields& b) { b.song = 0x1000005; }), ROOM_KIND_NORMAL, 0, 0, 0,
         1, 4, 6, 0x1000005, 1, 0},
        {"marked scene", with([](BlockFields& b) { b.scene = 0x2000009; }), ROOM_KIND_NORMAL, 0, 0,
         0, 1, 9, 12, 12, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MsgWriter w = CreateReply(c.block);
        EXPECT_TRUE(Apply(w));
        EXPECT_EQ(m_room.m_roomKind, c.kind);
        EXPECT_EQ(m_room.m_rawRoomKind, c.raw);
        EXPECT_EQ(m_room.m_teamMode, c.teamMode);
        EXPECT_EQ(m_room.m_teamMode4, c.teamMode4);
        EXPECT_EQ(m_room.m_scene, c.scene);
        EXPECT_EQ(m_room.m_song, c.song);
        EXPECT_EQ(m_room.m_savedSong, c.savedSong);
        EXPECT_EQ(m_room.m_formation, c.formation);
        EXPECT_EQ(m_room.m_randomFormation, c.randomFormation);
        EXPECT_EQ(m_room.m_randomScene, c.randomScene);
        m_room.m_randomScene = 0;
    }
}

TEST_F(RoomDataTest, CreateReplySeatsTheCreatorAndAsksForTheRings) {
    m_room.m_ring1 = 16;
    BlockFields b;
    b.ownTeam  = 3;
    MsgWriter w = CreateReply(b);
    ASSERT_TRUE(Apply(w));
    EXPECT_EQ(m_room.GetSeatPlayer(0), &Local());
    EXPECT_EQ(m_room.GetSeatState(0), SEAT_OCCUPIED);
    EXPECT_EQ(m_room.m_roomNumber, 7);
    EXPECT_EQ(m_room.m_roomName, "dance");
    EXPECT_EQ(m_room.m_songDlgModeIndex, ROOM_NONE);
    EXPECT_EQ(Local().teamByte, 3);
    EXPECT_EQ(Local().readyByte, 0);
    EXPECT_EQ(Local().locationByte, 7);
    EXPECT_FLOAT_EQ(Local().position[0], 3.0f);
    EXPECT_EQ(Local().admiration, 40);
    EXPECT_EQ(Local().playItemC, 4);
    EXPECT_EQ(Local().statusItems[2], 3);
    ASSERT_EQ(m_links.SentIds(), std::vector<uint16_t>{MSG_ROOM_RINGS_REQUEST});
    const std::vector<uint8_t> rings = {0x74, 0x8A, 0x01, 0x00, 0, 0, 0, 0};  // 100980, none
    EXPECT_EQ(m_links.sent[0].body, rings);

    // A partner channel seats the creator ready; a refusal changes nothing.
    m_room.m_partnerChannel = 1;
    MsgWriter again         = CreateReply(b);
    Apply(again);
    EXPECT_EQ(Local().readyByte, 1);
    MsgWriter refused(MSG_ROOM_CREATE_REPLY);
    refused.i32(-2);
    m_room.m_roomNumber = 9;
    EXPECT_TRUE(Apply(refused));
    EXPECT_EQ(m_room.m_roomNumber, 9);
}

TEST_F(RoomDataTest, EntryReplyFillsTheSeatsAndAlwaysAnswers) {
    SeatFields ann{"Ann"};
    ann.worn  = {16569, 17379, 26393};
    ann.petId = 3;
    ann.babyId = 8;
    MsgWriter w = EntryReply(BlockFields{}, {{0, {"Me"}}, {2, ann}}, 4);
    ASSERT_TRUE(Apply(w));
    EXPECT_EQ(m_links.SentIds(), std::vector<uint16_t>{MSG_ROOM_ENTER_DONE});
    EXPECT_EQ(m_room.GetPlayerCount(), 2);
    EXPECT_EQ(m_room.GetSeatState(4), SEAT_CLOSED);
    EXPECT_EQ(m_room.m_ring1, 16u);
    EXPECT_EQ(m_room.m_ring2, 0x1000000u);
    EXPECT_EQ(Local().ringSeed, 42);
    EXPECT_EQ(m_room.GetSeatPlayer(0), &Local());

    CPlayerInfo* const seated = m_room.GetSeatPlayer(2);
    ASSERT_NE(seated, nullptr);
    EXPECT_EQ(seated, m_players.FindPlayer("Ann"));
    EXPECT_EQ(seated->locationByte, 7);
    EXPECT_EQ(seated->level80Points, 500);
    EXPECT_EQ(seated->baseParts[5], 900006);
    // The cloud puts the hand back to its base part and clears the prop flag; it is then worn.
    EXPECT_EQ(seated->specialFlags[7], 0);
    EXPECT_EQ(seated->specialFlags[9], 1);
    EXPECT_EQ(seated->worn[WORN_HAND_PROP], 17379);
    EXPECT_EQ(seated->specialFlags[22], 0);  // the entry reply's list leaves 26393 out
    ASSERT_NE(seated->GetCarriedPet(), nullptr);
    EXPECT_STREQ(seated->GetCarriedPet()->name, "Mimi");
    ASSERT_NE(seated->GetBaby(), nullptr);
    EXPECT_EQ(seated->GetBaby()->babyId, 8);
    EXPECT_EQ(seated->sixSlotFlag, 1);
    EXPECT_EQ(seated->sixSlots[1], 77);
    EXPECT_EQ(seated->sixSlots[0], -1);

    MsgWriter refused(MSG_ROOM_ENTER_REPLY);
    refused.i32(-3);
    Apply(refused);
    EXPECT_EQ(m_links.SentIds(), (std::vector<uint16_t>{MSG_ROOM_ENTER_DONE, MSG_ROOM_ENTER_DONE}));
    EXPECT_EQ(m_room.GetPlayerCount(), 2);
}

TEST_F(RoomDataTest, WornCodesGoToTheSlotOfTheirKind) {
    SeatFields ann{"Ann"};
    ann.worn = {15001, 15002, 15003, 15004, 99999, ITEM_CODE_EMPTY};
    MsgWriter w = Snapshot(BlockFields{}, {{1, ann}});
    ASSERT_TRUE(Apply(w));
    const CPlayerInfo& p = *m_room.GetSeatPlayer(1);
    EXPECT_EQ(p.worn[WORN_COAT], 15001);  // kind 150
    EXPECT_EQ(p.worn[WORN_HAIR], 15002);  // kind 51
    EXPECT_EQ(p.worn[WORN_KNEE], 15003);  // kind 62
    EXPECT_EQ(p.worn[WORN_SHOES], 15004);
    for (const int32_t code : p.worn) {
        EXPECT_NE(code, 99999);  // not in the dress table: no slot
    }
}

TEST_F(RoomDataTest, EachMessageKeepsItsOwnListOfSpecialItems) {
    SeatFields ann{"Ann"};
    ann.worn = {26393, 27737};
    MsgWriter entry = EntryReply(BlockFields{}, {{2, ann}});
    Apply(entry);
    EXPECT_EQ(m_room.GetSeatPlayer(2)->specialFlags[22], 0);
    EXPECT_EQ(m_room.GetSeatPlayer(2)->specialFlags[17], 1);

    MsgWriter snapshot = Snapshot(BlockFields{}, {{2, ann}});
    Apply(snapshot);
    EXPECT_EQ(m_room.GetSeatPlayer(2)->specialFlags[22], 1);
    EXPECT_EQ(m_room.GetSeatPlayer(2)->seatValueI, 5);
    EXPECT_EQ(m_room.m_alchemyMaterial, 3);
    EXPECT_EQ(m_room.m_babyGiftNotice, 1);

    MsgWriter entered(MSG_ROOM_PLAYER_ENTERED);
    entered.u8(0).u8(3);
    WriteSeatRecord(entered, ann, false);
    Apply(entered);
    const CPlayerInfo& p = *m_room.GetSeatPlayer(3);
    EXPECT_EQ(p.specialFlags[14], 1);
    EXPECT_EQ(p.specialFlags[17], 0);
}

TEST_F(RoomDataTest, NewcomerUpdatesAKnownRecordAndAsksForTheRest) {
    SeatTwo();
    m_links.sent.clear();
    const CPlayerInfo* const before = m_players.FindPlayer("Ann");
    SeatFields               ann{"Ann"};
    ann.team = 2;
    MsgWriter w(MSG_ROOM_PLAYER_ENTERED);
    w.u8(5).u8(4);
    WriteSeatRecord(w, ann, false);
    ASSERT_TRUE(Apply(w));
    EXPECT_EQ(m_players.FindPlayer("Ann"), before);
    EXPECT_EQ(m_room.GetSeatPlayer(4), before);
    EXPECT_EQ(m_room.GetSeatState(4), SEAT_OCCUPIED);
    EXPECT_EQ(m_room.m_masterSeat, 5);
    EXPECT_EQ(before->teamByte, 2);
    EXPECT_EQ(before->isPresent, 1);
    EXPECT_EQ(m_links.SentIds(), std::vector<uint16_t>{MSG_BADGE_REQUEST});
}

TEST_F(RoomDataTest, SeatEntriesOffTheirPositionChangeNothing) {
    MsgWriter w(MSG_ROOM_ENTER_REPLY);
    w.i32(0).u8(7);
    WriteBlockRest(w, BlockFields{});
    w.u8(1).i32(0).i32(0).i32(0).u8(0);
    for (int i = 0; i < ROOM_SEATS; ++i) {
        w.u8(i == 3 ? 200 : static_cast<uint8_t>(i)).i32(i == 3 ? SEAT_OCCUPIED : SEAT_CLOSED);
        if (i == 3) {
            WriteSeatRecord(w, {"Bob"}, false);
        }
    }
    ASSERT_TRUE(Apply(w));
    EXPECT_EQ(m_room.GetSeatState(3), SEAT_OPEN);
    EXPECT_EQ(m_room.GetSeatPlayer(3), nullptr);
    EXPECT_EQ(m_room.GetSeatState(4), SEAT_CLOSED);
}

TEST_F(RoomDataTest, SeatChangesFollowTheBroadcasts) {
    SeatTwo();
    CPlayerInfo& ann = *m_players.FindPlayer("Ann");
    ann.readyByte    = 1;

    // Ann moves to the master seat 1: her ready byte clears, the position comes along.
    MsgWriter move(MSG_ROOM_SEAT_MOVE);
    move.u8(2).u8(1).u8(1).u8(4);
    WritePosition(move, 8.0f);
    ASSERT_TRUE(Apply(move));
    EXPECT_EQ(m_room.GetSeatPlayer(1), &ann);
    EXPECT_EQ(m_room.GetSeatPlayer(2), nullptr);
    EXPECT_EQ(m_room.GetSeatState(2), SEAT_OPEN);
    EXPECT_EQ(ann.readyByte, 0);
    EXPECT_FLOAT_EQ(ann.position[0], 8.0f);
    EXPECT_EQ(m_room.m_roomSetKind, 4);

    // To a spectator seat: team and ready clear.
    ann.teamByte = 2;
    MsgWriter watch(MSG_ROOM_SEAT_MOVE);
    watch.u8(1).u8(7).u8(0).u8(0);
    WritePosition(watch, 0.0f);
    Apply(watch);
    EXPECT_EQ(m_room.GetSeatPlayer(7), &ann);
    EXPECT_EQ(ann.teamByte, 0);

    // Swap the local player (seat 0) with Ann (seat 7): the own seat follows.
    MsgWriter swap(MSG_ROOM_SEAT_SWAP);
    swap.u8(0).u8(7).u8(7).u8(0);
    WritePosition(swap, 1.0f);
    WritePosition(swap, 2.0f);
    Apply(swap);
    EXPECT_EQ(m_room.GetSeatPlayer(7), &Local());
    EXPECT_EQ(m_room.GetSeatPlayer(0), &ann);
    EXPECT_EQ(m_room.m_ownSeat, 7);
    EXPECT_FLOAT_EQ(Local().position[0], 1.0f);
    EXPECT_FLOAT_EQ(ann.position[0], 2.0f);

    // Team and ready bytes; the seat's state; a player leaving.
    MsgWriter team(MSG_ROOM_TEAM);
    team.u8(0).u8(3);
    MsgWriter ready(MSG_ROOM_READY);
    ready.u8(0).u8(1);
    MsgWriter closed(MSG_ROOM_SEAT_STATE);
    closed.u8(5).u8(SEAT_CLOSED);
    MsgWriter unknownState(MSG_ROOM_SEAT_STATE);
    unknownState.u8(5).u8(255);
    for (MsgWriter* m : {&team, &ready, &closed, &unknownState}) {
        Apply(*m);
    }
    EXPECT_EQ(ann.teamByte, 3);
    EXPECT_EQ(ann.readyByte, 1);
    EXPECT_EQ(m_room.GetSeatState(5), SEAT_CLOSED);
    MsgWriter left(MSG_ROOM_PLAYER_LEFT);
    left.u8(0).u8(7).u8(1);
    Apply(left);
    EXPECT_EQ(m_room.GetSeatPlayer(0), nullptr);
    EXPECT_EQ(m_room.m_masterSeat, 7);
    MsgWriter kicked(MSG_ROOM_SEAT_STATE);
    kicked.u8(7).u8(SEAT_REMOVED);
    Apply(kicked);
    EXPECT_EQ(m_room.GetSeatPlayer(7), nullptr);
    EXPECT_EQ(m_room.GetSeatState(7), SEAT_REMOVED);
}

TEST_F(RoomDataTest, PartnerChannelMoveOntoTheMasterSeatMakesReady) {
    SeatTwo();
    m_room.m_partnerChannel = 1;
    MsgWriter move(MSG_ROOM_SEAT_MOVE);
    move.u8(2).u8(1).u8(1).u8(0);
    WritePosition(move, 0.0f);
    Apply(move);
    EXPECT_EQ(m_room.GetSeatPlayer(1)->readyByte, 1);
}

TEST_F(RoomDataTest, SeatsPastTheLastOrWithoutAPlayerChangeNothing) {
    SeatTwo();
    const auto players = m_room.m_seatPlayers;
    const auto states  = m_room.m_seatStates;
    std::vector<MsgWriter> msgs;
    msgs.emplace_back(MSG_ROOM_PLAYER_LEFT).u8(16).u8(0).u8(0);
    msgs.emplace_back(MSG_ROOM_SEAT_STATE).u8(255).u8(SEAT_CLOSED);
    msgs.emplace_back(MSG_ROOM_SEAT_MOVE).u8(2).u8(40).u8(0).u8(0);
    msgs.emplace_back(MSG_ROOM_SEAT_MOVE).u8(5).u8(6).u8(0).u8(0);  // nobody in seat 5
    msgs.emplace_back(MSG_ROOM_SEAT_MOVE).u8(2).u8(0).u8(0).u8(0);  // seat 0 is taken
    msgs.emplace_back(MSG_ROOM_SEAT_SWAP).u8(0).u8(99).u8(0).u8(0);
    msgs.emplace_back(MSG_ROOM_TEAM).u8(16).u8(1);
    msgs.emplace_back(MSG_ROOM_READY).u8(200).u8(1);
    msgs.emplace_back(MSG_ROOM_PET).u8(30).i32(-1);
    msgs.emplace_back(MSG_ROOM_SEAT_VALUE).u8(16).i32(4);
    for (MsgWriter& m : msgs) {
        SCOPED_TRACE(m.Get().GetID());
        EXPECT_TRUE(Apply(m));
        EXPECT_EQ(m_room.m_seatPlayers, players);
        EXPECT_EQ(m_room.m_seatStates, states);
    }
}

TEST_F(RoomDataTest, SongSceneAndModeChanges) {
    SeatTwo();
    MsgWriter song(MSG_ROOM_SONG);
    song.i32(0x1000005).u8(2).u8(1);
    Apply(song);
    EXPECT_EQ(m_room.m_song, 6);
    EXPECT_EQ(m_room.m_savedSong, 0x1000005);
    EXPECT_EQ(m_room.m_savedDifficulty, 2);

    MsgWriter scene(MSG_ROOM_SCENE);
    scene.i32(0x2000010).u8(1);
    Apply(scene);
    EXPECT_EQ(m_room.m_scene, 16);
    EXPECT_EQ(m_room.m_randomScene, 1);

    MsgWriter mode(MSG_ROOM_MODE);
    mode.u8(3).u8(1).u8(0).u8(0);
    Apply(mode);
    EXPECT_EQ(m_room.m_roomKind, ROOM_KIND_NEW_LEAN);
    EXPECT_EQ(m_room.m_teamMode, 1);
    EXPECT_EQ(m_room.m_savedTeamMode, 1);
    MsgWriter hunt(MSG_ROOM_MODE);
    hunt.u8(2).u8(4);
    Apply(hunt);
    EXPECT_EQ(m_room.m_roomKind, ROOM_KIND_MONSTER_HUNT);
    EXPECT_EQ(m_room.m_huntSubMode, 4);
    EXPECT_EQ(m_room.m_scene, 38);

    MsgWriter title(MSG_ROOM_TITLE);
    title.str("Beat it").u8(1).str("home");
    Apply(title);
    EXPECT_EQ(m_room.m_roomKind, ROOM_KIND_BEAT_BATTLE);
    EXPECT_EQ(m_room.m_teamMode, 0);
    EXPECT_EQ(m_room.m_lastRawRoomKind, 1);
    EXPECT_EQ(m_room.m_roomName, "Beat it");
    EXPECT_EQ(m_room.m_houseTitle, "home");

    MsgWriter formation(MSG_ROOM_FORMATION);
    formation.i32(5);
    Apply(formation);
    EXPECT_EQ(m_room.m_formation, 2u);
    EXPECT_EQ(m_room.m_randomFormation, 1);
}

TEST_F(RoomDataTest, TheDancersModesFollowPlayStyleRoomKindAndScene) {
    const auto block = [](uint8_t rawKind, uint8_t teamMode, uint8_t style, int32_t scene) {
        BlockFields b;
        b.rawKind   = rawKind;
        b.teamMode  = teamMode;
        b.playStyle = style;
        b.scene     = scene;
        return b;
    };
    const auto mode = [](std::vector<uint8_t> bytes) {
        MsgWriter w(MSG_ROOM_MODE);
        for (const uint8_t b : bytes) {
            w.u8(b);
        }
        return w;
    };
    const auto scene = [](int32_t number) {
        MsgWriter w(MSG_ROOM_SCENE);
        w.i32(number).u8(0);
        return w;
    };
    const struct {
        const char* what;
        MsgWriter   msg;
        uint8_t     modeB, subKind;
        uint16_t    sceneId;
    } steps[] = {
        {"entry, move-up style", EntryReply(block(0, 0, 3, 12), {{0, {"Me"}}}), 3, 0, 12},
        {"snapshot, monster hunt", Snapshot(block(2, 0, 0, 5), {{0, {"Me"}}}), 0, 2, 38},
        {"mode: new lean, drum", mode({3, 0, 4, 0}), 4, 4, 38},
        {"mode: beat battle", mode({1, 0}), 4, 0, 38},
        {"mode: team nine", mode({0, 9, 5, 0}), 5, 0, 7},
        {"scene with its mark", scene(0x2000101), 5, 0, 257},
        {"scene past the id", scene(70000), 5, 0, 0xFFFF},
        {"create, plain", CreateReply(block(0, 0, 0, 21)), 0, 0, 21},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        MsgWriter msg = step.msg;
        Apply(msg);
        EXPECT_EQ(m_room.m_modeB, step.modeB);
        EXPECT_EQ(m_room.m_subKind, step.subKind);
        EXPECT_EQ(m_room.m_sceneId, step.sceneId);
    }

    // While room messages wait, nothing moves; a reset takes the style back to normal.
    m_room.m_live = 0;
    MsgWriter later = mode({2, 1});
    Apply(later);
    EXPECT_EQ(m_room.m_subKind, 0);
    m_room.m_live = 1;
    MsgWriter style = mode({0, 0, 6, 0});
    Apply(style);
    EXPECT_EQ(m_room.m_modeB, 6);
    m_room.ResetRoom();
    EXPECT_EQ(m_room.m_modeB, 0);
}

TEST_F(RoomDataTest, WhileNotLiveRoomUpdatesWaitAndLeavingClearsTheKeptFlag) {
    SeatTwo();
    m_room.m_live = 0;
    MsgWriter song(MSG_ROOM_SONG);
    song.i32(3).u8(0).u8(255);
    EXPECT_FALSE(Apply(song));
    EXPECT_EQ(m_room.m_song, 12);

    MsgWriter removed(MSG_ROOM_REMOVED);
    EXPECT_FALSE(Apply(removed));
    EXPECT_EQ(m_room.m_kept, 0);
    EXPECT_EQ(m_room.GetPlayerCount(), 2);

    MsgWriter rings(MSG_ROOM_RINGS);
    rings.i32(100982).i32(0).i32(9);
    Apply(rings);
    EXPECT_EQ(m_room.m_ring1, 0x100000u);
    EXPECT_EQ(Local().ringSeed, 9);

    MsgWriter notice(MSG_PLAY_RESULTS);
    EXPECT_TRUE(Apply(notice));
    EXPECT_EQ(m_room.m_itemUseNotice, 1);
    MsgWriter other(MSG_PLAYER_INFO);
    EXPECT_TRUE(Apply(other));

    m_room.m_live = 1;
    m_room.m_kept = 1;
    MsgWriter leave(MSG_ROOM_LEAVE_REPLY);
    leave.i32(0).u8(1);
    EXPECT_TRUE(Apply(leave));
    EXPECT_EQ(m_room.GetPlayerCount(), 0);
    EXPECT_EQ(m_room.m_houseClosedNotice, 1);
    EXPECT_EQ(m_room.m_kept, 1);

    SeatTwo();
    MsgWriter kicked(MSG_ROOM_REMOVED);
    Apply(kicked);
    EXPECT_EQ(m_room.GetSeatState(m_room.m_ownSeat), SEAT_REMOVED);
    EXPECT_EQ(m_room.GetSeatPlayer(2), nullptr);
}

TEST_F(RoomDataTest, FriendIntimacyKeepsSixteenAndClampsValues) {
    MsgWriter w(MSG_FRIEND_INTIMACY);
    w.u8(20);
    for (int i = 0; i < 20; ++i) {
        w.str("f" + std::to_string(i)).i32(i == 0 ? 4000 : i == 1 ? -5 : i);
    }
    Apply(w);
    EXPECT_EQ(m_room.m_friendIntimacy[0], ROOM_INTIMACY_MAX);
    EXPECT_EQ(m_room.m_friendIntimacy[1], 0);
    EXPECT_EQ(m_room.m_friendIntimacy[15], 15);
    EXPECT_EQ(m_room.m_friendNames[15], "f15");

    MsgWriter big(MSG_FRIEND_INTIMACY);
    big.u8(1).str("a-name-far-longer-than-sixteen").i32(1);
    Apply(big);
    EXPECT_EQ(m_room.m_friendNames[0], "a-name-far-longe");
    EXPECT_EQ(m_room.m_friendNames[1], "");
}

TEST_F(RoomDataTest, FriendshipEntriesKeepFiveAndAShortListChangesNothing) {
    MsgWriter seven(MSG_FRIENDSHIPS);
    seven.i32(7);
    for (int i = 0; i < 7; ++i) {
        seven.str("f" + std::to_string(i)).u8(static_cast<uint8_t>(i + 1));
    }
    Apply(seven);
    EXPECT_EQ(m_room.m_friendships[4].name, "f4");
    EXPECT_EQ(m_room.m_friendships[4].level, 5);

    MsgWriter two(MSG_FRIENDSHIPS);
    two.i32(2).str("Ann").u8(2).str("Bob").u8(255);
    Apply(two);
    EXPECT_EQ(m_room.m_friendships[1].name, "Bob");
    EXPECT_EQ(m_room.m_friendships[1].level, 255);
    for (size_t i = 2; i < ROOM_FRIENDSHIPS; ++i) {
        EXPECT_EQ(m_room.m_friendships[i].name, "") << i;
        EXPECT_EQ(m_room.m_friendships[i].level, 0) << i;
    }
    CMsg cut = two.Truncated(1);
    m_room.OnMsg(cut);
    EXPECT_EQ(m_room.m_friendships[1].level, 255) << "a short list is not read";
}

TEST_F(RoomDataTest, AntiIdleCheckTakesTheInjectedClock) {
    m_room.SetClock([] { return 123456u; });
    MsgWriter w(MSG_IDLE_CHECK);
    for (int i = 0; i < 20; ++i) {
        w.u8(static_cast<uint8_t>(i));
    }
    Apply(w);
    EXPECT_EQ(m_room.m_idleCheckTime, 123456u);
    EXPECT_EQ(m_room.m_idleTargets[3], 3);
    EXPECT_EQ(m_room.m_idleSources[3][3], 19);
    MsgWriter ok(MSG_IDLE_RESULT);
    ok.u8(1);
    Apply(ok);
    EXPECT_EQ(m_room.m_idleCheckFailed, 0);
    MsgWriter failed(MSG_IDLE_RESULT);
    failed.u8(0);
    Apply(failed);
    EXPECT_EQ(m_room.m_idleCheckFailed, 1);
}

TEST_F(RoomDataTest, ASnapshotOfNoRoomChangesNothing) {
    SeatTwo();
    MsgWriter w(MSG_ROOM_SNAPSHOT);
    w.u8(ROOM_NONE).u8(9);
    Apply(w);
    EXPECT_EQ(m_room.m_roomNumber, 7);
    EXPECT_EQ(m_room.GetPlayerCount(), 2);
}

// A message cut anywhere is logged and ignored: the record is as it was.
TEST_F(RoomDataTest, CutMessagesLeaveTheRecordAsItWas) {
    SeatTwo();
    const auto fingerprint = [this] {
        std::string f = m_room.m_roomName + "|" + std::to_string(m_room.m_song) + "|" +
                        std::to_string(m_room.m_scene) + "|" + std::to_string(m_room.m_masterSeat) +
                        "|" + std::to_string(m_room.m_formation) + "|" +
                        std::to_string(m_room.m_teamMode) + "|" + std::to_string(m_room.m_ring1) +
                        "|" + std::to_string(m_room.m_friendIntimacy[0]);
        for (int s = 0; s < ROOM_SEATS; ++s) {
            f += std::to_string(m_room.GetSeatState(s)) + (m_room.GetSeatPlayer(s) ? "p" : "-");
        }
        const CPlayerInfo& ann = *m_players.FindPlayer("Ann");
        f += std::to_string(ann.teamByte) + std::to_string(ann.worn[WORN_HAND_PROP]);
        return f;
    };
    SeatFields newcomer{"Cid"};
    newcomer.worn = {16569};
    newcomer.petId = 1;
    std::vector<MsgWriter> msgs;
    BlockFields            other;
    other.name = "other";
    other.song = 30;
    msgs.push_back(CreateReply(other));
    msgs.push_back(EntryReply(other, {{0, {"Me"}}, {3, newcomer}}));
    msgs.push_back(Snapshot(other, {{5, newcomer}}));
    msgs.emplace_back(MSG_ROOM_PLAYER_ENTERED).u8(0).u8(5);
    WriteSeatRecord(msgs.back(), newcomer, false);
    msgs.emplace_back(MSG_ROOM_TITLE).str("x").u8(1).str("y");
    msgs.emplace_back(MSG_ROOM_SONG).i32(40).u8(1).u8(1);
    msgs.emplace_back(MSG_ROOM_SCENE).i32(40).u8(1);
    msgs.emplace_back(MSG_ROOM_MODE).u8(0).u8(2).u8(0).u8(0);
    msgs.emplace_back(MSG_ROOM_FORMATION).i32(4);
    msgs.emplace_back(MSG_ROOM_PLAYER_LEFT).u8(2).u8(2).u8(0);
    msgs.emplace_back(MSG_ROOM_SEAT_STATE).u8(4).u8(2);
    msgs.emplace_back(MSG_ROOM_TEAM).u8(2).u8(3);
    msgs.emplace_back(MSG_ROOM_RINGS).i32(100981).i32(0).i32(1);
    msgs.emplace_back(MSG_FRIEND_INTIMACY).u8(1).str("z").i32(5);
    msgs.emplace_back(MSG_ROOM_LEAVE_REPLY).i32(0).u8(0);
    MsgWriter& move = msgs.emplace_back(MSG_ROOM_SEAT_MOVE);
    move.u8(2).u8(9).u8(0).u8(0);
    WritePosition(move, 1.0f);
    const std::string before = fingerprint();
    for (MsgWriter& m : msgs) {
        for (const size_t cut : {size_t{1}, size_t{3}, size_t{7}}) {
            CMsg shortMsg = m.Truncated(cut);
            SCOPED_TRACE(std::to_string(shortMsg.GetID()) + " cut by " + std::to_string(cut));
            m_room.OnMsg(shortMsg);
            EXPECT_EQ(fingerprint(), before);
        }
    }
}

TEST_F(RoomDataTest, ImpossibleCountsAreRefusedBeforeAnyRead) {
    SeatTwo();
    MsgWriter w(MSG_ROOM_PLAYER_ENTERED);
    w.u8(0).u8(4);
    SeatFields big{"Dee"};
    WriteSeatRecord(w, big, false);
    // Rewrite the worn count (after the fixed part of the record) as a huge value.
    CMsg& msg = w.Get();
    std::vector<uint8_t> body(msg.GetBody(), msg.GetBody() + msg.GetBodySize());
    // master and seat, nickname, level, eight bytes, position, family, codes, title, values,
    // two bytes, base parts
    const size_t countAt = 2 + 4 + 2 + 8 + 14 + 4 + 1 + 12 + 1 + 16 + 2 + 16;
    const int32_t huge = 0x7FFFFFF0;
    std::memcpy(body.data() + countAt, &huge, 4);
    m_room.OnMsg(MsgWriter(MSG_ROOM_PLAYER_ENTERED).bytes(body).Get());
    EXPECT_EQ(m_room.GetSeatPlayer(4), nullptr);
    EXPECT_EQ(m_players.FindPlayer("Dee"), nullptr);
}

}  // namespace

namespace {

TEST(RoomSongPick, LevelRangesByList) {
    using T = RoomSongTest;
    const struct {
        T        test;
        uint8_t  range, difficulty;
        uint16_t level;
        bool     passes;
    } cases[] = {
        {T::Normal, 0, 0, 5, true},          {T::Normal, 0, 0, 6, false},
        {T::Normal, 1, 0, 9, true},          {T::Normal, 2, 0, 4, false},
        {T::Normal, 3, 0, 0, false},         {T::Normal, 4, 0, 5, true},
        {T::Normal, 5, 0, 8, false},         {T::Normal, 6, 0, 12, false},
        {T::Normal, 6, 0, 13, true},         {T::GivenDifficulty, 6, 0, 1, true},
        {T::Normal, 255, 0, 0, true},        {T::Normal, 77, 0, 0, true},
        {T::KeyMusic, 0, 0, 7, false},       {T::KeyMusic, 0, 2, 7, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoomLevelPasses(c.test, c.range, c.difficulty, c.level), c.passes)
            << "range " << int(c.range) << " difficulty " << int(c.difficulty) << " level "
            << c.level;
    }
}

TEST(RoomSongPick, DrawsUntilALevelPassesAndAlwaysEnds) {
    const std::vector<RoomSongChoice> songs = {
        {101, {12, 12, 12}}, {102, {3, 7, 11}}, {103, {14, 14, 14}}};
    // A normal list redraws song and difficulty: the draws 0, then (1, difficulty 0).
    std::vector<int> draws = {0, 1, 0};
    size_t           next  = 0;
    const auto       draw  = [&] { return draws[next++ % draws.size()]; };
    auto             pick  = PickRoomSong(songs, RoomSongTest::Normal, 2, 0, draw);
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->number, 102);
    EXPECT_EQ(pick->difficulty, 0);

    // A draw that always lands on the same song cannot find the other: the sweep does.
    const auto stuck = [] { return 0; };
    pick = PickRoomSong(songs, RoomSongTest::GivenDifficulty, 1, 1, stuck);
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->number, 102);
    EXPECT_EQ(pick->difficulty, 1);

    // Nothing passes, or nothing to draw from: no pick, and no endless draw.
    EXPECT_FALSE(PickRoomSong(songs, RoomSongTest::FirstLevel, 0, 2, stuck).has_value());
    EXPECT_FALSE(PickRoomSong({}, RoomSongTest::Normal, 0, 255, stuck).has_value());
}

// The random beat-battle song comes from the room's tempo band: a band past the five, or one
// without songs, asks for nothing.
TEST(RoomSongPick, ARandomBeatBattleSongIsDrawnFromItsTempoBand) {
    CapturedLinks links;
    CSongListMgr  songs;
    CRoomData     room;
    KxRow         slow, fast;
    slow.Set<int32_t>(4, 11);
    fast.Set<int32_t>(4, 12);
    // The bands are built by the configuration; the test fills one by hand.
    auto& bands = const_cast<KxLists&>(songs.GetKx()).byBpm;
    bands[1]    = {&slow, &fast};
    for (const uint8_t band : {uint8_t{5}, uint8_t{255}, uint8_t{2}}) {
        SCOPED_TRACE(static_cast<int>(band));
        EXPECT_FALSE(room.RequestRandomKXSong(band));
    }
    EXPECT_TRUE(links.sent.empty());
    CrtSrand(1);  // the first draw is 41: the second song of two
    ASSERT_TRUE(room.RequestRandomKXSong(1));
    ASSERT_EQ(links.SentIds(), std::vector<uint16_t>{MSG_ROOM_SONG_REQUEST});
    EXPECT_EQ(links.sent[0].body, (std::vector<uint8_t>{1, 12, 0, 0, 0, 0, 1}));
    EXPECT_EQ(links.sent[0].flag, 1);
    EXPECT_EQ(room.m_kxRandomBand, 1);
}

TEST(RoomSongPick, AnEmptyListSendsNoRequest) {
    CapturedLinks links;
    CSongListMgr  songs;
    CRoomData     room;
    room.m_levelRange = 0;
    for (const int32_t list : {0, 3, 4, 5, 6}) {
        EXPECT_FALSE(room.RequestSong(list, 1)) << list;
    }
    EXPECT_TRUE(links.sent.empty());
}

}  // namespace
