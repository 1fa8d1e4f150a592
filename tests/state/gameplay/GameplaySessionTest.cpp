// The play state's messages and events headless: the start of the dance, the note block,
// players leaving, the leave acknowledgement, the server's small messages, the bonus marks and
// the bubble field, with short messages changing nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MrvUIMgr.h"
#include "MsgWriter.h"
#include "TestSupport.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/MissionText.h"
#include "state/gameplay/StateGameplay_Session.h"

namespace {

// One message as the send service saw it. The body is copied byte by byte, so a test can still
// read it after the message itself is gone.
struct Out {
    uint16_t             id;
    int32_t              flag;
    std::vector<uint8_t> body;
};

// Runs a play session without graphics, sound or network: messages go in through Receive, and
// whatever the session does in answer comes out through callbacks that append to the vectors or
// raise the counters below. Tests also set and read the session's public fields directly to reach
// a phase without playing up to it.
class PlaySessionTest : public ::testing::Test {
protected:
    PlaySessionTest() { Make(PlayRoom{}); }

    // Replaces the session with one for the given room. Only the sent messages are cleared;
    // sounds, states, cameras, prizes and the counters carry over, so a test that calls this twice
    // must count from what the first session left.
    void Make(PlayRoom room) {
        PlayServices svc;
        // The clock is read through the fixture at each call, so a test can move the time of a
        // session that already exists.
        svc.now  = [this] { return clock; };
        svc.send = [this](CMsg& msg, int32_t flag) {
            sent.push_back({msg.GetID(), flag, {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        };
        svc.playSound = [this](int32_t index) { sounds.push_back(index); };
        svc.milestone = [this](uint8_t slot, uint8_t index) { shown.push_back({slot, index}); };
        PlayHooks hooks;
        hooks.requestState      = [this](uint8_t state) { states.push_back(state); };
        hooks.refreshSpectators = [this] { ++spectatorRefreshes; };
        hooks.refreshRankPanel  = [this] { ++rankRefreshes; };
        // Calls are appended, so a comparison with the whole list also shows that no earlier step
        // loaded a camera.
        hooks.loadCameras       = [this](const PlayCameraCalls& calls) {
            cameras.insert(cameras.end(), calls.begin(), calls.end());
        };
        hooks.resumeSong        = [this] { ++resumes; };
        hooks.startFade         = [this] { ++fades; };
        sent.clear();
        session =
            std::make_unique<CPlaySession>(std::move(svc), room, PlayPlayer{}, std::move(hooks));
        session->actPrizes = &prizes;
    }

    // Slots are filled in the order of the list, not by seat number: seats 0, 1 and 3 take slots
    // 0, 1 and 2. The session takes ownership of each dancer.
    void SeatPlayers(std::initializer_list<uint8_t> seats) {
        for (uint8_t seat : seats) {
            auto dancer  = std::make_unique<CDancer>(0, nullptr);
            dancer->life = 500 + seat;  // tells the dancers apart
            session->Seat(seat, std::move(dancer));
        }
    }

    // The C++ type of each argument sets how many bytes it adds, which is why callers spell out
    // uint8_t(1) or uint32_t(1). The fold over the comma writes the fields from left to right.
    template <typename... T>
    static CMsg Message(uint16_t id, T... fields) {
        MsgWriter msg(id);
        (msg.put(fields), ...);
        return msg.Get();
    }
    // Takes the message by value and rewinds it, so that the session reads from the first field;
    // the body itself stays as it was written.
    void Receive(CMsg msg) {
        msg.Clear();
        session->OnMessage(msg);
    }

    // The session holds a pointer to this manager. It is declared first and therefore destroyed
    // after the session.
    CActPrizeMgr                     prizes;
    std::unique_ptr<CPlaySession>    session;
    std::vector<Out>                 sent;
    std::vector<int32_t>             sounds;
    std::vector<std::pair<int, int>> shown;
    std::vector<uint8_t>             states;
    PlayCameraCalls                  cameras;
    int      spectatorRefreshes = 0, rankRefreshes = 0, resumes = 0, fades = 0;
    uint32_t clock = 5000;
};

TEST_F(PlaySessionTest, CameraSetsFollowTheSceneAndThePlayers) {
    struct Case {
        uint16_t scene;
        uint32_t players;
        uint8_t  set;
    };
    // The player count matters as much as the scene: scene 11 gives set 1 for two players, set 6
    // for one and 0 for five.
    const Case cases[] = {{11, 2, 1},  {11, 1, 6},  {11, 5, 0},  {3, 3, 10},   {10, 4, 25},
                          {12, 1, 26}, {31, 6, 63}, {34, 2, 68}, {257, 4, 73}, {5, 7, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(PlayCameraSet(c.scene, c.players), c.set) << c.scene << "/" << c.players;
    }
}

// The start loads the scene's set, the show-time cut and the variant's set, then starts the
// main list; an item battle has its opening where the openings reach, and its own second set.
TEST_F(PlaySessionTest, TheStartLoadsTheScenesCamerasThenStartsTheMainList) {
    using Op = PlayCameraOp;
    struct Case {
        uint8_t         kind;
        uint16_t        scene;
        uint32_t        players, variant;
        PlayCameraCalls calls;
    };
    // Outside kind 5 the third load is 76 plus the variant, so variant 2 gives 78. In kind 5 the
    // second load is 74 whatever the variant, and the opening can depend on the player count:
    // scene 28 loads plainly with three players and with its opening with four.
    const Case cases[] = {
        {0, 4, 1, 0, {{Op::Load, 12}, {Op::Load, 9}, {Op::Load, 76}, {Op::StartMain}}},
        {11, 4, 6, 2, {{Op::Load, 13}, {Op::Load, 9}, {Op::Load, 78}, {Op::StartMain}}},
        // A variant past the three names a hall walk's set: none is loaded.
        {0, 4, 2, 3, {{Op::Load, 12}, {Op::Load, 9}, {Op::StartMain}}},
        {5, 28, 3, 0, {{Op::Load, 56}, {Op::Load, 74}, {Op::StartMain}}},
        {5, 28, 4, 0, {{Op::LoadWithOpening, 57}, {Op::Load, 74}, {Op::StartMain}}},
        {5, 27, 2, 1, {{Op::LoadWithOpening, 54}, {Op::Load, 74}, {Op::StartMain}}},
        {5, 11, 1, 0, {{Op::LoadWithOpening, 6}, {Op::Load, 74}, {Op::StartMain}}},
        {5, 32, 5, 0, {{Op::Load, 65}, {Op::Load, 74}, {Op::StartMain}}},
    };
    for (const Case& c : cases) {
        // The kind is cast to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(PlayStartCameras(c.kind, c.scene, c.players, c.variant), c.calls)
            << int(c.kind) << "/" << c.scene << "/" << c.players << "/" << c.variant;
    }
}

TEST_F(PlaySessionTest, AStartWithNobodyLeftEndsTheDanceWithThePerfectRate) {
    // The first count is the perfects: 30 of 30 + 10 + 5 + 5 = 50 steps make 60 percent, the last
    // byte of the message expected below.
    session->rules.counts = {30, 10, 5, 5};
    Receive(Message(MSG_PLAY_START, uint32_t(777)));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_PLAY_DANCE_END);
    EXPECT_EQ(sent[0].flag, 1);
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{1, 0, 60}));
    EXPECT_EQ(session->phase, PLAY_PHASE_LEAVING);
    EXPECT_EQ(states, (std::vector<uint8_t>{PLAY_STATE_ROOM}));
    EXPECT_EQ(session->startMoment, 777u);

    // Kind 6 ends the same way, but the last byte is the session's petEndByte instead of the rate.
    // Make has cleared the sent list, so sent[0] belongs to the new session.
    PlayRoom pet;
    pet.gameKind = 6;
    Make(pet);
    session->petEndByte = 9;
    Receive(Message(MSG_PLAY_START, uint32_t(1)));
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{1, 0, 9}));
}

TEST_F(PlaySessionTest, TheStartWaitsForTheNoteBlockInPhaseOne) {
    SeatPlayers({0, 1});
    // In this phase a start makes the session send its own note block and stay where it is, rather
    // than begin the intro.
    session->phase        = PLAY_PHASE_NOTE_BLOCK;
    session->noteBlock[0] = 12;
    Receive(Message(MSG_PLAY_START, uint32_t(100)));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_PLAY_NOTE_BLOCK_SEND);
    // Sixty notes of two bytes each.
    EXPECT_EQ(sent[0].body.size(), 120u);
    EXPECT_EQ(session->phase, PLAY_PHASE_NOTE_BLOCK);

    MsgWriter block(MSG_PLAY_NOTE_BLOCK);
    for (uint16_t i = 0; i < 60; ++i) {
        block.u16(uint16_t(i * 3));
    }
    Receive(block.Get());
    EXPECT_TRUE(session->keyMusicReady);
    // The last of the sixty values is 59 * 3 = 177, so the whole block was taken and not just its
    // beginning.
    EXPECT_EQ(session->noteBlock[59], 177);

    // The test moves the phase on by hand. From here the same message starts the intro, and the
    // player count of 2 goes into the choice of the scene's camera set.
    session->phase             = PLAY_PHASE_WAIT_START;
    session->rules.playerCount = 2;
    Receive(Message(MSG_PLAY_START, uint32_t(200)));
    EXPECT_EQ(session->phase, PLAY_PHASE_INTRO);
    EXPECT_EQ(cameras, (PlayCameraCalls{{PlayCameraOp::Load, 1},
                                        {PlayCameraOp::Load, 9},
                                        {PlayCameraOp::Load, 76},
                                        {PlayCameraOp::StartMain}}));
}

TEST_F(PlaySessionTest, ShortMessagesChangeNothing) {
    SeatPlayers({0, 1});
    // A complete start in this phase would move on to the intro, so an unchanged phase shows that
    // the two-byte body was refused.
    session->phase = PLAY_PHASE_WAIT_START;
    Receive(Message(MSG_PLAY_START, uint16_t(1)));
    EXPECT_EQ(session->phase, PLAY_PHASE_WAIT_START);
    MsgWriter block(MSG_PLAY_NOTE_BLOCK);
    // One note where sixty are needed: the block must not be marked ready.
    block.u16(7);
    Receive(block.Get());
    EXPECT_FALSE(session->keyMusicReady);
    Receive(CMsg(MSG_ROOM_PLAYER_LEFT));
    EXPECT_EQ(session->dancerCount, 2u);
    Receive(Message(MSG_ACTIVITY_PRIZE, uint32_t(3), uint8_t(1)));
    EXPECT_TRUE(prizes.pending.empty());
    // These three ids arrive with empty bodies and must cause no answer; the check below covers
    // everything received in this test.
    for (uint16_t id : {MSG_PLAY_UNUSED_BYTE, MSG_PLAY_UNUSED_PAIR, MSG_MONSTER_UNUSED}) {
        Receive(CMsg(id));
    }
    EXPECT_TRUE(sent.empty());
}

// The panel is drawn as an echo arrives: the echoed score already stands in its rank.
TEST_F(PlaySessionTest, AnEchoedScoreShowsInItsRankAtOnce) {
    PlayRoom room;
    room.ownSeat = 0;
    Make(room);
    SeatPlayers({0, 1});
    session->slots[0]->score = 450;
    session->UpdateRanking();
    std::vector<uint8_t> firstRows;
    // The hook looks at the ranking at the moment it is called, which tests the order of steps: if
    // the panel were refreshed before the ranking was updated, seat 0 with its 450 would still be
    // first. It is set after the first UpdateRanking, and the single expected entry means the echo
    // refreshes the panel once.
    session->hooks.refreshRankPanel = [&] { firstRows.push_back(session->RankRows()[0].seat); };
    Receive(Message(MSG_PLAY_ECHO, uint8_t(1), uint32_t(0), 1.0f, uint32_t(500), int32_t(600),
                    uint16_t(1), uint16_t(0), uint16_t(0), uint16_t(0)));
    EXPECT_EQ(firstRows, std::vector<uint8_t>{1}) << "the 500 leads the 450 on the panel";
}

TEST_F(PlaySessionTest, ALeaveClosesTheGapWithTheLastSlot) {
    PlayRoom room;
    room.ownSeat = 3;
    Make(room);
    SeatPlayers({0, 1, 3});  // slots 0, 1, 2; own slot 2
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(0)));
    EXPECT_EQ(session->dancerCount, 2u);
    EXPECT_EQ(session->seatSlot[0], PLAY_NO_SLOT);
    // Seat 3 was in the last slot, 2, and now fills slot 0. Its life of 503 proves below that the
    // dancer itself moved and not only the index.
    EXPECT_EQ(session->seatSlot[3], 0) << "the last slot moved into the gap";
    // The entry past the last seat holds the own dancer's slot. It must follow the move as well,
    // from 2 to 0.
    EXPECT_EQ(session->seatSlot[PLAY_SEATS], 0);
    EXPECT_EQ(session->slots[0]->life, 503);
    // The rules keep a plain pointer to the own dancer, which has to agree with the slot after the
    // move.
    EXPECT_EQ(session->rules.dancer, session->slots[0].get());
    EXPECT_EQ(session->rules.dancers.size(), 2u);
    EXPECT_EQ(rankRefreshes, 1);

    // The last slot leaves: nothing moves.
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(1)));
    EXPECT_EQ(session->dancerCount, 1u);
    EXPECT_EQ(session->slots[1], nullptr);

    // A spectator's seat only refreshes the spectators.
    const int before = spectatorRefreshes;
    // Seat 8 holds no dancer. The refresh is checked as a difference because the earlier leaves
    // may have raised the counter too.
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(8)));
    EXPECT_EQ(session->dancerCount, 1u);
    EXPECT_EQ(spectatorRefreshes, before + 1);

    // The own seat: to the community hall.
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(3)));
    EXPECT_EQ(states, (std::vector<uint8_t>{PLAY_STATE_HALL}));
    // The slot owned the dancer, so the rules' pointer is cleared along with it and cannot dangle.
    EXPECT_EQ(session->rules.dancer, nullptr);
}

TEST_F(PlaySessionTest, RoundsKeepTheirSlotsAndIgnoreLeavesAfterTheResult) {
    PlayRoom room;
    // In this kind a leave empties the slot without moving the last dancer into it: seat 2 stays
    // in slot 2 and slot 0 is left null. Code that walks the slots must therefore expect gaps
    // below the highest one in use.
    room.gameKind = 1;
    Make(room);
    SeatPlayers({0, 1, 2});
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(0)));
    EXPECT_EQ(session->seatSlot[2], 2);
    EXPECT_EQ(session->slots[0], nullptr);
    // Once the result is open a leave is ignored, so the count stays at the 2 left by the first
    // one.
    session->rules.resultOpen = true;
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(1)));
    EXPECT_EQ(session->dancerCount, 2u);
}

TEST_F(PlaySessionTest, TheLeaveAcknowledgementGoesToTheHall) {
    // A reply other than 0 sets no next state and starts no fade; the single fade counted at the
    // end belongs to the second reply.
    Receive(Message(MSG_ROOM_LEAVE_REPLY, int32_t(-1)));
    EXPECT_EQ(session->nextState, 0);
    Receive(Message(MSG_ROOM_LEAVE_REPLY, int32_t(0)));
    EXPECT_EQ(session->nextState, PLAY_STATE_HALL);
    EXPECT_EQ(fades, 1);
}

TEST_F(PlaySessionTest, SeatMilestonesShowOnlyTheNinePictures) {
    // Seat 2 sits in slot 1, and the milestone service is given the slot. Picture 8 is the last of
    // the nine, so 9 is dropped.
    SeatPlayers({0, 2});
    Receive(Message(MSG_PLAY_SEAT_MILESTONE, uint8_t(2), uint16_t(8)));
    Receive(Message(MSG_PLAY_SEAT_MILESTONE, uint8_t(2), uint16_t(9)));
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 8}}));
}

TEST_F(PlaySessionTest, ActivityPrizesAndReviveCounts) {
    // The kind decides what follows it: kind 1 carries one four-byte value, kind 2 two single
    // bytes.
    Receive(Message(MSG_ACTIVITY_PRIZE, uint32_t(1), uint32_t(400)));
    Receive(Message(MSG_ACTIVITY_PRIZE, uint32_t(2), uint8_t(5), uint8_t(6)));
    ASSERT_EQ(prizes.pending.size(), 2u);
    EXPECT_EQ(prizes.pending[0].value, 400);
    EXPECT_EQ(prizes.pending[1].first, 5);
    EXPECT_EQ(prizes.pending[1].second, 6);
    Receive(Message(MSG_PLAY_REVIVE_COUNT, int32_t(0), int16_t(3)));
    EXPECT_EQ(session->rules.player.reviveCount, 3);
    // The count is taken only when the leading code is 0; with code 1 the earlier 3 stays.
    Receive(Message(MSG_PLAY_REVIVE_COUNT, int32_t(1)));
    EXPECT_EQ(session->rules.player.reviveCount, 3);
}

// A server that sends prize after prize fills the list to its bound and no further; the log
// says so once. The results go to the result dialog without a word of "not handled".
TEST_F(PlaySessionTest, AFloodOfPrizesStopsAtTheBoundAndTheResultsAreHandled) {
    CTempDir dir;
    {
        // The log is not handed to the session: it collects the records for as long as it exists.
        // The inner block ends it before the file is read, while the temporary directory lives on.
        const CLogMgr log(dir / "log.xml", LOG_THRESHOLD_ALL);
        // Each prize carries its number as its value, so the last one kept shows which were
        // dropped: those that came after the list was full.
        for (size_t i = 0; i < ACT_PRIZE_PENDING_MAX + 100; ++i) {
            Receive(Message(MSG_ACTIVITY_PRIZE, uint32_t(1), uint32_t(i)));
        }
        Receive(Message(MSG_PLAY_RESULTS, int32_t(1)));
    }
    ASSERT_EQ(prizes.pending.size(), ACT_PRIZE_PENDING_MAX);
    EXPECT_EQ(prizes.pending.back().value, int32_t(ACT_PRIZE_PENDING_MAX - 1)) << "the first kept";
    const std::string text    = ReadWholeFile(dir / "log.xml");
    const size_t      dropped = text.find("activity prize (kind 1) dropped");
    EXPECT_NE(dropped, std::string::npos) << text;
    EXPECT_EQ(text.find("activity prize", dropped + 1), std::string::npos) << "logged once";
    EXPECT_EQ(text.find("not handled"), std::string::npos) << text;
}

TEST_F(PlaySessionTest, DialogsSeeTheMessageRewoundPartnerFirst) {
    std::vector<std::string> order;
    // Both hooks read the same first dword, so the session has to rewind the message between them;
    // otherwise the second would start reading behind the only field.
    session->hooks.partnerDialog = [&](CMsg& msg) {
        uint32_t moment = 0;
        MsgReadDword(msg, moment);
        order.push_back("partner " + std::to_string(moment));
    };
    session->hooks.resultDialog = [&](CMsg& msg) {
        uint32_t moment = 0;
        MsgReadDword(msg, moment);
        order.push_back("result " + std::to_string(moment));
    };
    // With a dancer seated the start does not take the path that ends an empty dance.
    SeatPlayers({0});
    Receive(Message(MSG_PLAY_START, uint32_t(42)));
    EXPECT_EQ(order, (std::vector<std::string>{"partner 42", "result 42"}));
}

TEST_F(PlaySessionTest, BonusMarksAreSentOnlyByADancerStillIn) {
    SeatPlayers({0});
    session->OnBonusMark(MSG_PLAY_BONUS_C);
    session->OnBonusMarkG(3);
    // A life of -150 marks a dancer who is out. The two marks after it send nothing and leave the
    // counter at the 3 set by the G mark, which itself sends no message.
    session->slots[0]->life = -150;
    session->OnBonusMark(MSG_PLAY_BONUS_B);
    session->OnBonusMarkG(4);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_PLAY_BONUS_C);
    EXPECT_EQ(session->bonusCounter, 3);

    // The dancer is still out here, yet the marks count: the cookies do not depend on its life.
    for (int i = 0; i < 5; ++i) {
        session->OnCookieMark();
    }
    EXPECT_EQ(session->cookieNumber, 1);
    EXPECT_EQ(sounds, (std::vector<int32_t>{117}));

    session->OnMusicStart();
    session->OnMusicStart();
    EXPECT_EQ(resumes, 1);

    // With key mode 6 the music start is noted but the song is not resumed. The counter survives
    // Make, so it must still be 1.
    PlayRoom keyMusic;
    keyMusic.keyMode = 6;
    Make(keyMusic);
    session->OnMusicStart();
    EXPECT_EQ(resumes, 1) << "the key sounds carry the music";
    EXPECT_TRUE(session->musicStarted);
    // The song time is the clock less the start of play: 9000 - 4000 = 5000.
    clock              = 9000;
    session->playStart = 4000;
    EXPECT_EQ(session->GetSongTime(), 5000u);
}

// Five cookie marks fill the bar a fifth each; the fifth makes a cookie: the bar shows full, its
// effect runs and it starts again from empty, with one sound.
TEST_F(PlaySessionTest, FiveCookieMarksMakeACookie) {
    struct Shown {
        uint8_t bar, cookies;
        bool    made;
        bool    operator==(const Shown&) const = default;
    };
    // Hides the fixture's list of the same name, which holds milestones.
    std::vector<Shown> shown;
    session->hooks.cookies = [&shown](uint8_t bar, uint8_t cookies, bool made) {
        shown.push_back({bar, cookies, made});
    };
    SeatPlayers({0});
    for (int i = 0; i < 6; ++i) {
        session->OnCookieMark();
    }
    // Six marks give seven calls, because the fifth reports twice: first the emptied bar with the
    // new cookie count, then the same values with the flag that a cookie was made.
    const std::vector<Shown> expected = {{20, 0, false}, {40, 0, false}, {60, 0, false},
                                         {80, 0, false}, {0, 1, false},  {0, 1, true},
                                         {20, 1, false}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(sounds, (std::vector<int32_t>{117}));
}

TEST_F(PlaySessionTest, TheBubbleFieldPacksFourColoursToAByte) {
    SeatPlayers({0});
    // A colour is stored as itself less one in two bits, lowest bits first: 1, 2, 3, 4 become 0,
    // 1, 2, 3 and pack to 0xE4, and the fifth, a 2, opens the next byte as 0x01. The 9 becomes 8,
    // whose low two bits are 0.
    session->bubbles[0] = {1, 2, 3, 4, 2};
    session->bubbles[2] = {9};  // outside 1..4: masked to two bits
    session->OnBubble(5);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, MSG_PLAY_BUBBLE_COUNT);
    EXPECT_EQ(sent[1].id, MSG_PLAY_BUBBLE_FIELD);
    // Each of the four lists is a little-endian dword count followed by one byte for every four
    // colours begun: 5 colours take two bytes, 1 takes one, and an empty list has only its count.
    const std::vector<uint8_t> field = {5, 0, 0, 0, 0xE4, 0x01, 0, 0, 0, 0,
                                        1, 0, 0, 0, 0x00, 0,    0, 0, 0};
    EXPECT_EQ(sent[1].body, field);

    sent.clear();
    // Of the special values, -1 sends the field without a count, 0 sends nothing and -2 knocks the
    // dancer out.
    session->OnBubble(-1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_PLAY_BUBBLE_FIELD);
    session->OnBubble(0);
    EXPECT_EQ(sent.size(), 1u);

    session->OnBubble(-2);
    EXPECT_EQ(session->slots[0]->life, -150);
    EXPECT_EQ(session->slots[0]->status, 3) << "knocked out at once";
}

}  // namespace

namespace {

// Catches the texts in place of the real message box. ShowMissionText is given only the message,
// so it has to find this box by itself, and the box must exist before the first call.
class MissionBox : public CMrvUIMgr {
public:
    void SetMessageString(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

TEST(MissionText, OnlyTheFiveMissionsShowTheirText) {
    MissionBox box;
    // Only 4 lies within the missions 1 to 5; 0, 6 and -1 fall just outside or below and show
    // nothing.
    for (int32_t mission : {0, 4, 6, -1}) {
        ShowMissionText(MsgWriter(MSG_MISSION_TEXT).i32(mission).Get());
    }
    // A valid mission number, but in two bytes instead of four, so it is refused as short.
    ShowMissionText(MsgWriter(MSG_MISSION_TEXT).u16(4).Get());
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_EQ(box.texts[0], Gbk("BAD不少于50个 COOL不少100个 且不GAME OVER"));
    EXPECT_EQ(MissionText(0), nullptr);
    EXPECT_NE(MissionText(5), nullptr);
}

}  // namespace

namespace {

TEST(PlaySelectors, TheRoomAndTheChannelChooseKindAndKeys) {
    struct Case {
        PlayRoomBytes room;
        PlaySelectors chosen;
    };
    // The channel can override the room: with channel mode 2, code 3 turns kind 5 into 6, sets the
    // keys to 6 and drops the show time, while code 9 changes only the keys. Elsewhere key modes 4
    // and 7 pass through, 1 and 9 fall to 0 with the note directions given, and sub-kind 4 turns
    // key mode 0 into 7.
    const Case cases[] = {
        {{.gameKind = 5, .keyMode = 3, .showTime = 1, .channelMode = 2, .channelGameCode = 3},
         {6, 6, 0}},
        {{.gameKind = 5, .channelMode = 2, .channelGameCode = 9}, {5, 6, 0}},
        {{.keyMode = 1, .noteDirection = 0}, {0, 0, 0}},
        {{.keyMode = 7}, {0, 7, 0}},
        {{.keyMode = 9, .noteDirection = 2}, {0, 0, 0}},
        {{.keyMode = 0, .subKind = 4}, {0, 7, 0}},
        {{.gameKind = 1, .keyMode = 4, .showTime = 1}, {1, 4, 1}},
    };
    for (const Case& c : cases) {
        const PlaySelectors chosen = ChoosePlaySelectors(c.room);
        EXPECT_EQ(chosen.gameKind, c.chosen.gameKind);
        EXPECT_EQ(chosen.keyMode, c.chosen.keyMode);
        EXPECT_EQ(chosen.showTime, c.chosen.showTime);
    }
}

TEST(PlaySelectors, LoadingPictures) {
    // Without flags the picture comes from the upper bits of the first value: 0xFFFFFFFF >> 17 is
    // 32767, its remainder by 17 is 8, and adding 2 gives 10. The result therefore lies between 2
    // and 18.
    EXPECT_EQ(PlayLoadingPicture(0xFFFFFFFFu, 0, 0), (0xFFFFFFFFu >> 17) % 17 + 2);
    EXPECT_EQ(PlayLoadingPicture(0, 8, 0), 4u);
    EXPECT_EQ(PlayLoadingPicture(0, 8, 2), 16u) << "the monster hunt wins over the bubble kind";
    EXPECT_EQ(PlayLoadingPicture(0, 0, 1), 2u);
    EXPECT_EQ(PlayLoadingPicture(0, 0, 4), 17u);
}

TEST_F(PlaySessionTest, SeatOfDancer) {
    SeatPlayers({1, 4});
    EXPECT_EQ(session->SeatOfDancer(session->slots[1].get()), 4);
    // This dancer was never seated. It gets the same answer as a null pointer, so callers must
    // check for PLAY_NO_SLOT before using the result as an index.
    CDancer stranger(0, nullptr);
    EXPECT_EQ(session->SeatOfDancer(&stranger), PLAY_NO_SLOT);
    EXPECT_EQ(session->SeatOfDancer(nullptr), PLAY_NO_SLOT);
}

}  // namespace
