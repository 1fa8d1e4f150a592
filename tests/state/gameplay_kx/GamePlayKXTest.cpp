// The beat-battle play state's rules and phases, without a screen: the seats and cameras, the
// count-in on the server's clock, the game-info block as bytes, the local feedback and the crazy
// gauge, the keys of its key window and the song record the mode thread refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "SentMessage.h"
#include "avatar/KXDancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/MrvException.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"

namespace {

// A state on a room of its own, its clocks and sends driven by the test.
struct KXStateRig {
    explicit KXStateRig(KXPlayRoom room = KXPlayRoom{}) : state(room) {
        KXPlayHooks& h = state.Hooks();
        h.now          = [this] { return now; };
        h.normalNow    = [this] { return normal; };
        h.send         = [this](const CMsg& msg, int32_t flag) {
            sent.push_back(
                        {msg.GetID(), flag,
                 std::vector<uint8_t>(msg.GetBody(), msg.GetBody() + msg.GetBodySize())});
        };
        h.request = [this](int32_t id) { requested.push_back(id); };
        h.playSE  = [this](int32_t index) { sounds.push_back(index); };
        h.random  = [] { return 0x12345678u; };
    }
    std::vector<uint16_t> Ids() const {
        std::vector<uint16_t> ids;
        for (const Sent& s : sent) {
            ids.push_back(s.id);
        }
        return ids;
    }
    void Start(uint32_t at) { state.OnMessage(MsgWriter(MSG_PLAY_START).u32(at).Get()); }

    uint32_t             now = 1000, normal = 50000;
    std::vector<Sent>    sent;
    std::vector<int32_t> requested;
    std::vector<int32_t> sounds;
    CStateGamePlay_KX    state;
};

template <typename T>
T At(const std::array<uint8_t, KX_GAME_INFO_BYTES>& block, size_t offset) {
    T value{};
    std::memcpy(&value, block.data() + offset, sizeof(value));
    return value;
}

// --- seats and cameras -------------------------------------------------------------------------

TEST(KXSeats, OnlookersAndTheEmptySeatHaveNoPosition) {
    std::array<uint8_t, KX_PLAYER_SEATS_N> table{2, 0, 1, 255, 3, 4};
    EXPECT_EQ(KXSeatToPosition(table, 0), 2);
    EXPECT_EQ(KXSeatToPosition(table, 5), 4);
    EXPECT_EQ(KXSeatToPosition(table, 6), KX_NO_POSITION);
    EXPECT_EQ(KXSeatToPosition(table, 255), KX_NO_POSITION);
}

TEST(KXCameras, TheSceneAndThePlayerCountChooseTheSet) {
    struct Case {
        int32_t scene, players, set;
    } const cases[] = {
        {3, 1, 10},  {3, 4, 11},  {10, 3, 24}, {12, 2, 26},  {13, 6, 27},  {14, 1, 28},
        {31, 4, 63}, {33, 1, 64}, {34, 5, 69}, {256, 1, 70}, {257, 6, 73}, {1, 1, 6},
        {1, 2, 1},   {1, 3, 1},   {1, 5, 0},   {99, 4, 0},   {3, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.scene) + ", " + std::to_string(c.players) +
                     " players");
        EXPECT_EQ(KXCameraSet(c.scene, c.players), c.set);
    }
}

TEST(KXCameras, F2WalksTheSixFixedCamerasAndBackToTheLists) {
    KXStateRig           rig;
    std::vector<int32_t> walked;
    for (int i = 0; i < 7; ++i) {
        rig.state.OnKeyDown(KX_KEY_F2, 0, nullptr);
        walked.push_back(rig.state.GetFixedCameraIndex());
    }
    EXPECT_EQ(walked, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, -1}));
}

// Q leaves only an onlooker's seat, and only with the key's flag; 3005 goes at once.
TEST(KXKeys, QSendsTheLeaveOnlyForAnOnlookerWithTheFlag) {
    struct Case {
        uint8_t  seat;
        uint32_t flags;
        bool     sends;
    } const cases[] = {{0, KX_QUIT_FLAG, false},
                       {5, KX_QUIT_FLAG, false},
                       {6, 0, false},
                       {6, KX_QUIT_FLAG, true},
                       {15, KX_QUIT_FLAG | 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seat " + std::to_string(c.seat));
        KXPlayRoom room;
        room.ownSeat = c.seat;
        KXStateRig rig(room);
        rig.state.OnKeyDown(KX_KEY_Q, c.flags, nullptr);
        if (c.sends) {
            ASSERT_EQ(rig.Ids(), (std::vector<uint16_t>{MSG_ROOM_LEAVE}));
            EXPECT_EQ(rig.sent[0].flag, 1);
        } else {
            EXPECT_TRUE(rig.sent.empty());
        }
    }
}

// The server's answer to Q takes the onlooker to the hall after the fade.
TEST(KXKeys, TheLeaveAnswerLeavesForTheHallAndAShortOneIsIgnored) {
    KXPlayRoom room;
    room.ownSeat = 7;
    KXStateRig rig(room);
    CMsg       shortAnswer(MSG_ROOM_LEAVE_REPLY);
    rig.state.OnMessage(shortAnswer);
    EXPECT_TRUE(rig.requested.empty());
    rig.state.OnMessage(MsgWriter(MSG_ROOM_LEAVE_REPLY).u32(0).Get());
    rig.now += 1000;
    rig.state.StepLeaveFade();
    EXPECT_EQ(rig.requested, (std::vector<int32_t>{16}));
}

// --- the count-in --------------------------------------------------------------------------------

TEST(KXCountIn, TheSongStartsTheDelayAfterTheStartTimeWhateverTheLogo) {
    EXPECT_EQ(KXStartDelay(7), 1000u);
    EXPECT_EQ(KXStartDelay(8), 1000u);
    for (const uint8_t mode : {0, 1, 2, 3, 4, 5, 6, 9, 12}) {
        EXPECT_EQ(KXStartDelay(mode), 5000u) << int(mode);
    }
    struct Case {
        uint32_t  now, start;
        bool      logo;
        KXCountIn step;
    } const cases[] = {
        {100, 200, false, KXCountIn::Wait},
        {200, 200, false, KXCountIn::Wait},
        {201, 200, false, KXCountIn::ShowLogo},
        {4000, 200, true, KXCountIn::Hold},
        {5200, 200, true, KXCountIn::StartSong},
        {0xFFFFFF00u, 0x10, false, KXCountIn::Wait},
        {0x20, 0xFFFFFF00u, false, KXCountIn::ShowLogo},
        {0x2000, 0xFFFFFF00u, true, KXCountIn::StartSong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.now) + " at start " + std::to_string(c.start));
        EXPECT_EQ(KXCountInStep(c.now, c.start, 5000, c.logo), c.step);
    }
}

// A start already past shows the logo on the next frame, and the song starts at start + W, not
// W after the logo. Until 4028 the state waits in phase 2 having sent 4027 once.
TEST(KXCountIn, AStartAlreadyPastShowsTheLogoAtOnceAndStartsTheSongOnTime) {
    for (const uint8_t mode : {0, 7}) {
        SCOPED_TRACE("sub-mode " + std::to_string(mode));
        KXPlayRoom room;
        room.subMode = mode;
        KXStateRig     rig(room);
        const uint32_t delay = KXStartDelay(mode);
        rig.state.MainStep();
        EXPECT_EQ(rig.state.GetPlayPhase(), 2);
        rig.state.MainStep();
        EXPECT_EQ(rig.Ids(), (std::vector<uint16_t>{MSG_PLAY_READY}));
        EXPECT_EQ(rig.sent[0].flag, 0);

        rig.Start(rig.normal - 800);  // already 800 ms past
        EXPECT_EQ(rig.state.GetPlayPhase(), 3);
        rig.state.MainStep();  // the logo
        EXPECT_EQ(rig.state.GetPlayPhase(), 3);
        rig.normal += delay - 800 - 1;
        rig.state.MainStep();
        EXPECT_EQ(rig.state.GetPlayPhase(), 3);
        rig.normal += 1;
        rig.state.MainStep();
        EXPECT_EQ(rig.state.GetPlayPhase(), 4);
        rig.state.MainStep();
        EXPECT_EQ(rig.state.GetPlayPhase(), 5);
    }
}

// The family's opening: at the start every member steps forward in its opening pose, the
// three pairs in turn, side A's before side B's, each recorded as a special moment (kind 13,
// category 58, the side) of its seat.
TEST(KXCountIn, TheFamilysOpeningIsRecordedPairByPair) {
    KXPlayRoom room;
    room.subMode     = 9;
    room.players     = 6;
    room.familySeats = {5, 3, 1, 4, 2, 0};
    room.seated.fill(true);
    KXStateRig rig(room);
    rig.state.MainStep();
    rig.state.MainStep();
    ASSERT_NE(rig.state.GetRecorder(), nullptr);
    rig.Start(rig.normal + 1000);
    std::vector<std::pair<uint8_t, uint8_t>> opened;  // seat, side
    for (const ReplayEvent& e : rig.state.GetRecorder()->GetEvents()) {
        if (e.kind == 13 && e.b2 == 58) {
            opened.emplace_back(e.seat, e.b3);
        }
    }
    EXPECT_EQ(opened, (std::vector<std::pair<uint8_t, uint8_t>>{
                          {5, 0}, {4, 1}, {3, 0}, {2, 1}, {1, 0}, {0, 1}}));
}

// As the song starts every dancer has its opening behind it: its two start flags are set,
// whatever the sub-mode (the pet sub-modes' dancers without a grown pet among them), and none
// opened the song with a pet.
TEST(KXCountIn, EveryDancersStartFlagsAreSetAsTheSongStarts) {
    using Flags = std::array<uint8_t, 2>;
    for (const uint8_t mode : {0, 5, 7, 9}) {
        SCOPED_TRACE("sub-mode " + std::to_string(mode));
        KXPlayRoom room;
        room.subMode     = mode;
        room.players     = 6;
        room.familySeats = {5, 3, 1, 4, 2, 0};
        room.seated.fill(true);
        KXStateRig rig(room);
        rig.state.MainStep();
        rig.state.MainStep();
        for (size_t k = 0; k < 6; ++k) {
            ASSERT_NE(rig.state.GetDancer(k), nullptr) << k;
            EXPECT_EQ(rig.state.GetDancer(k)->startFlags, (Flags{0, 0})) << k;
        }
        rig.Start(rig.normal + 1000);
        for (size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(rig.state.GetDancer(k)->startFlags, (Flags{1, 1})) << k;
            EXPECT_EQ(rig.state.GetDancer(k)->openingFlag, 0) << k;
        }
    }
}

// In the pet sub-modes an owner whose pet has grown opens the song with it (recorded as kind 36)
// and gets the opening flag in place of its start flags; the others' start flags are set.
TEST(KXCountIn, AGrownPetsOwnerOpensWithItsPetInPlaceOfTheStartFlags) {
    using Flags = std::array<uint8_t, 2>;
    CRoomData                  room;
    std::array<CPlayerInfo, 3> seats;
    const uint8_t              stages[] = {1, 0};  // seat 2 has no pet
    for (size_t seat = 0; seat < seats.size(); ++seat) {
        seats[seat].nickname[0] = static_cast<char>('a' + seat);
        if (seat < 2) {
            auto pet   = std::make_unique<CAvatarInfo>();
            pet->kind  = 1000121;
            pet->stage = stages[seat];
            seats[seat].SetPet(0, std::move(pet));
            seats[seat].SetCarriedPet(0);
        }
        room.m_seatPlayers[seat] = &seats[seat];
        room.m_seatStates[seat]  = SEAT_OCCUPIED;
    }
    g_pRoomData = &room;
    {
        KXPlayRoom kx;
        kx.subMode = 7;
        KXStateRig rig(kx);
        rig.state.MainStep();
        rig.state.MainStep();
        ASSERT_NE(rig.state.GetRecorder(), nullptr);
        rig.Start(rig.normal + 1000);
        const std::pair<Flags, uint8_t> expected[] = {{{0, 0}, 1}, {{1, 1}, 0}, {{1, 1}, 0}};
        for (uint8_t seat = 0; seat < 3; ++seat) {
            const CKXDancer* const dancer = rig.state.GetDancer(rig.state.SeatToPosition(seat));
            ASSERT_NE(dancer, nullptr) << int(seat);
            EXPECT_EQ(dancer->startFlags, expected[seat].first) << int(seat);
            EXPECT_EQ(dancer->openingFlag, expected[seat].second) << int(seat);
        }
        std::vector<uint8_t> opened;
        for (const ReplayEvent& e : rig.state.GetRecorder()->GetEvents()) {
            if (e.kind == 36) {
                opened.push_back(e.seat);
            }
        }
        EXPECT_EQ(opened, (std::vector<uint8_t>{0}));
    }
    g_pRoomData = nullptr;
}

// As the song starts, a player with a pet hears it change (142); an onlooker with one never
// does, and nor does anyone in the pet sub-modes, where the pet dances along.
TEST(KXCountIn, OnlyAPlayersPetAnnouncesItselfAsTheSongStarts) {
    CPlayerInfoMgr players;
    CPlayerInfo    local;
    std::snprintf(local.nickname, sizeof(local.nickname), "%s", "me");
    local.SetPet(0, std::make_unique<CAvatarInfo>());
    local.SetCarriedPet(0);
    players.AddPlayer(local, true, true);
    ASSERT_NE(players.GetLocalPlayer()->GetCarriedPet(), nullptr);
    struct Case {
        uint8_t seat, mode;
        bool    hears;
    } const cases[] = {{0, 0, true}, {6, 0, false}, {0, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seat " + std::to_string(c.seat) + ", sub-mode " + std::to_string(c.mode));
        KXPlayRoom room;
        room.ownSeat = c.seat;
        room.subMode = c.mode;
        KXStateRig rig(room);
        rig.state.MainStep();
        rig.Start(rig.normal - KXStartDelay(c.mode));
        rig.state.MainStep();  // the logo
        rig.state.MainStep();  // the song
        EXPECT_EQ(rig.state.GetPlayPhase(), 4);
        const bool heard = std::find(rig.sounds.begin(), rig.sounds.end(), 142) != rig.sounds.end();
        EXPECT_EQ(heard, c.hears);
    }
}

TEST(KXCountIn, AShortStartIsIgnored) {
    KXStateRig rig;
    rig.state.MainStep();
    rig.state.OnMessage(MsgWriter(MSG_PLAY_START).u16(7).Get());  // half a moment
    EXPECT_EQ(rig.state.GetPlayPhase(), 2);
}

// --- the game-info block ----------------------------------------------------------------------

TEST(KXGameInfo, TheBlockCarriesTheBeatBattleFields) {
    KXGameInfo info;
    info.random         = 0xA1B2C3D4;
    info.scene          = 17;
    info.players        = 4;
    info.music          = 501;
    info.ownSeat        = 3;
    info.subMode        = 6;
    info.teamLayout     = 2;
    info.date           = {26, 12, 15, 22, 30, 5};
    info.musicStartTime = 0x01020304;
    info.seed           = 0xCAFEBABE;
    info.familySeats    = {1, 2, 255, 3, 4, 5};
    const auto block    = BuildKXGameInfo(info);
    EXPECT_EQ(At<uint32_t>(block, 0), 188u);
    EXPECT_EQ(At<uint32_t>(block, 12), 0xA1B2C3D4u);
    EXPECT_EQ(At<uint32_t>(block, 16), 17u);
    EXPECT_EQ(At<uint32_t>(block, 20), 4u);
    EXPECT_EQ(At<uint32_t>(block, 24), 501u);
    EXPECT_EQ(block[28], 3);
    EXPECT_EQ(block[40], 0);
    EXPECT_EQ(block[41], 0);
    EXPECT_EQ(block[42], 6);
    EXPECT_EQ(block[43], 2);
    EXPECT_EQ(block[44], 0);  // no room name
    const int32_t date[6] = {26, 12, 15, 22, 30, 5};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(At<int32_t>(block, 112 + 4 * i), date[i]) << i;
    }
    EXPECT_EQ(At<uint32_t>(block, 140), 0x01020304u);
    EXPECT_EQ(block[144], 1);
    EXPECT_EQ(block[145], 0);
    EXPECT_EQ(At<uint32_t>(block, 152), 0xCAFEBABEu);
    const uint8_t seats[6] = {1, 2, 255, 3, 4, 5};
    EXPECT_EQ(std::memcmp(block.data() + 180, seats, 6), 0);
    EXPECT_EQ(block[186], 0);
}

// The state's own block: the room's fields when ready, the music start time when the song starts.
TEST(KXGameInfo, TheStateFillsTheBlockAtReadyAndTheMusicStartAtTheSong) {
    KXPlayRoom room;
    room.subMode = 2;
    room.scene   = 9;
    room.players = 3;
    room.music   = 501;
    room.ownSeat = 1;
    room.seed    = 77;
    KXStateRig rig(room);
    rig.state.MainStep();
    const auto& block = rig.state.GetGameInfo();
    EXPECT_EQ(At<uint32_t>(block, 12), 0x12345678u);
    EXPECT_EQ(At<uint32_t>(block, 16), 9u);
    EXPECT_EQ(At<uint32_t>(block, 20), 3u);
    EXPECT_EQ(At<uint32_t>(block, 24), 501u);
    EXPECT_EQ(block[28], 1);
    EXPECT_EQ(block[42], 2);
    EXPECT_EQ(block[144], 1);
    EXPECT_EQ(At<uint32_t>(block, 152), 77u);
}

// --- local feedback ---------------------------------------------------------------------------

TEST(KXFeedback, ThePerfectRunShowsTheComboAndItsSounds) {
    const KXCombo one = KXComboOf(1);
    EXPECT_FALSE(one.shown);
    EXPECT_EQ(KXGradeSounds(0, 1), (std::vector<int32_t>{220}));
    const KXCombo two = KXComboOf(2);
    EXPECT_TRUE(two.shown);
    EXPECT_EQ(two.digits, 1);
    EXPECT_EQ(two.first, 1);
    EXPECT_EQ(KXGradeSounds(0, 2), (std::vector<int32_t>{223, 222}));
    const KXCombo eleven = KXComboOf(11);
    EXPECT_EQ(eleven.digits, 2);
    EXPECT_EQ(eleven.first, 1);
    EXPECT_EQ(eleven.second, 0);
    const KXCombo hundred = KXComboOf(100);
    EXPECT_EQ(hundred.first, 9);
    EXPECT_EQ(hundred.second, 9);
    EXPECT_FALSE(KXComboOf(101).change);
    EXPECT_EQ(KXGradeSounds(1, 0), (std::vector<int32_t>{219}));
    EXPECT_EQ(KXGradeSounds(2, 0), (std::vector<int32_t>{218}));
    EXPECT_EQ(KXGradeSounds(3, 0), (std::vector<int32_t>{217}));
    EXPECT_EQ(KXGradeSounds(4, 0), (std::vector<int32_t>{216}));
}

TEST(KXFeedback, SparklesStandOverTheTypedKeys) {
    const auto miss = KXSparkles(4, 5, 2);
    ASSERT_EQ(miss.size(), 1u);
    EXPECT_EQ(miss[0].x, -128.0f);
    EXPECT_EQ(miss[0].y, -152.0f);
    const auto three = KXSparkles(0, 3, 1);
    ASSERT_EQ(three.size(), 3u);
    const float xs[3] = {-30, 4, 38};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(three[k].x, xs[k]);
        EXPECT_EQ(three[k].y, -204.0f);
    }
    EXPECT_TRUE(KXSparkles(1, 0, 0).empty());
    EXPECT_EQ(KXSparkles(2, 20, 0).size(), 11u);  // eleven emitters
}

// An onlooker's client shows and sends nothing for a judgement.
TEST(KXFeedback, AnOnlookerHearsNothing) {
    KXPlayRoom room;
    room.ownSeat = 6;
    KXStateRig rig(room);
    int32_t    grade = 0, move = 0x0301;
    uint8_t    run = 3;
    rig.state.OnLocalJudgement(&grade, &run, &move);
    EXPECT_TRUE(rig.sounds.empty());
}

TEST(KXFeedback, ALocalGradePlaysItsSounds) {
    KXStateRig rig;
    int32_t    grade = 0, move = 0x0301;
    uint8_t    run = 2;
    rig.state.OnLocalJudgement(&grade, &run, &move);
    EXPECT_EQ(rig.sounds, (std::vector<int32_t>{223, 222}));
}

// --- the crazy gauge ----------------------------------------------------------------------------

TEST(KXCrazyGauge, LettersBarAndStagesFollowTheGauge) {
    struct Case {
        int32_t gauge, letters, bar;
    } const cases[] = {{0, 0, 0},      {2999, 0, 13},  {3000, 1, 13},  {6700, 2, 30},
                       {10600, 3, 48}, {14500, 4, 65}, {18099, 4, 82}, {18100, 5, 82},
                       {22200, 5, 99}, {22201, 5, 99}, {40000, 5, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gauge);
        EXPECT_EQ(CKXCrazyGauge::Letters(c.gauge), c.letters);
        EXPECT_EQ(CKXCrazyGauge::BarTarget(c.gauge), c.bar);
    }
    CKXCrazyGauge gauge;
    gauge.Add(0);
    gauge.Add(0);
    EXPECT_EQ(gauge.GetGauge(), 9000);
    EXPECT_EQ(gauge.GetStage(), 1);
    EXPECT_EQ(CKXCrazyGauge::Letters(gauge.GetGauge()), 2);
    gauge.Add(1);
    EXPECT_EQ(gauge.GetStage(), 2);
    gauge.Add(4);
    EXPECT_EQ(gauge.GetGauge(), 12000);
    for (int i = 0; i < 2; ++i) {
        gauge.Add(0);
    }
    EXPECT_EQ(gauge.GetStage(), 3);
    EXPECT_TRUE(gauge.full);
}

// The crazy move sends the gauge as it stood, then drains it; a MISS on the move sends nothing.
TEST(KXCrazyGauge, ACrazyMoveSendsTheGaugeBeforeItDrains) {
    KXStateRig rig;
    rig.state.FeedCrazyGauge(0);
    rig.state.FeedCrazyGauge(0);
    uint8_t flag  = 1;
    int32_t grade = 4;
    rig.state.OnCrazyMove(&flag, &grade);
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(rig.state.GetCrazyGauge().GetGauge(), 0);

    rig.state.FeedCrazyGauge(0);
    rig.state.FeedCrazyGauge(1);
    grade = 0;
    rig.state.OnCrazyMove(&flag, &grade);
    ASSERT_EQ(rig.Ids(), (std::vector<uint16_t>{MSG_KX_CRAZY_MOVE}));
    ASSERT_EQ(rig.sent[0].body.size(), 4u);
    uint32_t sentGauge = 0;
    std::memcpy(&sentGauge, rig.sent[0].body.data(), 4);
    EXPECT_EQ(sentGauge, 7500u);
    EXPECT_TRUE(rig.state.GetCrazyGauge().cashed);
    EXPECT_EQ(rig.sounds.back(), 226);
}

// --- the files of a sub-mode ---------------------------------------------------------------------

TEST(KXFiles, SyncEightSharesItsFilesAndAnUnknownModeShowsNormal) {
    const KXModeFiles three = KXFilesOf(3), four = KXFilesOf(4);
    EXPECT_STREQ(three.layout, four.layout);
    EXPECT_STREQ(three.logo, "WinLogoSync8");
    EXPECT_STREQ(four.logo, "WinLogoSync8");
    EXPECT_STREQ(KXFilesOf(7).layout, "GamePlay_KX\\KX_PET\\GamePlay_KX_Pet.xml");
    EXPECT_STREQ(KXFilesOf(9).layout, "GamePlay_KX\\KX_FAMILY\\GamePlay_KX_Family.xml");
    EXPECT_STREQ(KXFilesOf(10).layout, KXFilesOf(0).layout);
    EXPECT_STREQ(KXFilesOf(200).logo, "WinLogoNormal");
    EXPECT_EQ(KXSeatLayout(KXFilesOf(5), 4), "GamePlay_KX\\KX_Crazy4\\WinPlayer4.xml");
}

// --- the song record --------------------------------------------------------------------------

// A missing or damaged record is the mode thread's error, raised once on the main thread with
// the music number, never a null record read on the thread.
TEST(KXSongRecord, AMissingRecordIsALoaderErrorNamingTheMusic) {
    EXPECT_FALSE(KXSongRecordProblem(nullptr).empty());
    KxRow damaged{};
    EXPECT_FALSE(KXSongRecordProblem(&damaged).empty());

    KXPlayRoom room;
    room.music = 4242;
    KXStateRig rig(room);
    SetStateLoadError("");
    rig.state.CreateModeRules();
    EXPECT_NE(GetStateLoadError().find("4242"), std::string::npos) << GetStateLoadError();
    EXPECT_EQ(rig.state.GetRules(), nullptr);
    SetStateLoadError("");
}

}  // namespace
