// The round kinds headless: which seats give rounds and who dances them, the server's round
// messages and the game's end, the round result and its report, the change of round with its
// swap walks, the contestants' group reports, the finale's sums and stands, the punishment, and
// the rank panels of the round and lover kinds.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DanceWriter.h"
#include "MsgWriter.h"
#include "SentMessage.h"
#include "avatar/DanceSequence.h"
#include "dialog/gameplay/TurnPlateDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "platform/MrvException.h"
#include "room/RoomDialogsFixture.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Intro.h"
#include "state/gameplay/StateGameplay_Session.h"

namespace rounds_test {

using Scores = std::array<std::optional<uint32_t>, PLAY_SEATS>;

// --- the pure parts ------------------------------------------------------------------------

TEST(PlayRoundsPure, OnlyPkAndFamilyBattlesAreRoundKinds) {
    for (uint32_t kind = 0; kind < 256; ++kind) {
        EXPECT_EQ(PlayRoundKind(static_cast<uint8_t>(kind)), kind == 1 || kind == 7) << kind;
    }
}

TEST(PlayRoundsPure, SeatsGiveRoundsOnlyForFourOrSixWithoutGaps) {
    struct Case {
        std::array<bool, 6>     seated;
        uint32_t                players;
        std::optional<uint32_t> rounds;
    };
    const Case cases[] = {
        {{true, true, true, true, false, false}, 4, 2},
        {{true, true, true, true, true, true}, 6, 3},
        {{true, true, true, true, true, false}, 5, std::nullopt},
        {{true, true, true, false, true, false}, 4, std::nullopt},  // seats 0, 1, 2, 4
        {{true, true, false, false, false, false}, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayRoundCount(c.seated, c.players), c.rounds) << c.players;
    }
}

TEST(PlayRoundsPure, EachRoundPairsASlotOfEachHalf) {
    using Pair = std::pair<uint8_t, uint8_t>;
    EXPECT_EQ(PlayRoundContestants(4, 0), (Pair{0, 2}));
    EXPECT_EQ(PlayRoundContestants(4, 1), (Pair{1, 3}));
    EXPECT_EQ(PlayRoundContestants(6, 0), (Pair{0, 3}));
    EXPECT_EQ(PlayRoundContestants(6, 1), (Pair{1, 4}));
    EXPECT_EQ(PlayRoundContestants(6, 2), (Pair{2, 5}));
}

TEST(PlayRoundsPure, GroupReportNamesTheGroupTwoAheadOrTheEnd) {
    struct Case {
        uint32_t group, count;
        float    twoAhead, ratio;
        uint32_t wantGroup;
        float    wantDuration;
    };
    const Case cases[] = {
        {1, 6, 2.0f, 0.95f, 1, 1.8f},  // 0.9 of the group two ahead
        {1, 6, 2.0f, 1.0f, 1, 2.0f},  {1, 6, 2.0f, 0.5f, 1, 0.0f},
        {4, 6, 2.0f, 1.0f, 6, 0.0f},  // from count - 2 on: the count, no duration
        {5, 6, 2.0f, 1.0f, 6, 0.0f},
    };
    for (const Case& c : cases) {
        const PlayRoundReport r = PlayRoundReportOf(c.group, c.count, c.twoAhead, c.ratio);
        EXPECT_EQ(r.group, c.wantGroup) << c.group;
        EXPECT_FLOAT_EQ(r.duration, c.wantDuration) << c.group;
    }
}

TEST(PlayRoundsPure, ResultMotionsLoseOnATieAndCountAKnockOutAsNothing) {
    using Pair = std::pair<uint8_t, uint8_t>;
    const PlayRoundSide high{true, 900, 100}, low{true, 400, 100}, down{true, 900, -150};
    EXPECT_EQ(PlayRoundResultMotions(high, low, 1), (Pair{8, 9}));
    EXPECT_EQ(PlayRoundResultMotions(low, high, 7), (Pair{9, 57}));
    EXPECT_EQ(PlayRoundResultMotions(high, high, 1), (Pair{9, 9}));
    EXPECT_EQ(PlayRoundResultMotions(down, low, 1), (Pair{9, 8}));
    EXPECT_EQ(PlayRoundResultMotions(PlayRoundSide{}, PlayRoundSide{}, 1), (Pair{9, 9}));
}

TEST(PlayRoundsPure, FinaleSumsTheSidesAndPutsTheMvpInFront) {
    struct Case {
        uint32_t               players;
        Scores                 scores;
        uint32_t               left, right;
        int32_t                winner;
        uint8_t                mvp;
        std::array<uint8_t, 6> stands;
        uint8_t                first, second;
    };
    const Case cases[] = {
        {4, {500u, 300u, 400u, 450u, {}, {}}, 800, 850, 1, 3, {0, 1, 3, 2, 4, 5}, 8, 7},
        {6, {300u, 500u, 400u, 300u, 300u, 300u}, 1200, 900, 0, 1, {1, 0, 2, 3, 4, 5}, 7, 8},
        {4, {400u, 400u, 500u, 300u, {}, {}}, 800, 800, -1, 255, {0, 1, 2, 3, 4, 5}, 0, 0},
        // A side's first best scorer; the leaver adds nothing.
        {4, {200u, {}, 100u, 50u, {}, {}}, 200, 150, 0, 0, {0, 1, 2, 3, 4, 5}, 7, 8},
    };
    for (const Case& c : cases) {
        const PlayRoundFinale f = PlayRoundFinaleOf(c.players, c.scores);
        EXPECT_EQ(f.left, c.left);
        EXPECT_EQ(f.right, c.right);
        EXPECT_EQ(f.winner, c.winner);
        EXPECT_EQ(f.mvp, c.mvp);
        EXPECT_EQ(f.stands, c.stands);
        EXPECT_EQ(f.firstCamera, c.first);
        EXPECT_EQ(f.secondCamera, c.second);
    }
    EXPECT_FLOAT_EQ(PlayRoundFinaleFacing(6, 2), 330.0f);
    EXPECT_FLOAT_EQ(PlayRoundFinaleFacing(4, 3), 30.0f);
    EXPECT_FLOAT_EQ(PlayRoundFinaleFacing(4, 9), 0.0f);
}

TEST(PlayRoundsPure, PunishmentGoesToTheLosersAndPastTheTablesToNothing) {
    const std::array<bool, 6> seated{true, true, true, false, false, false};
    using Bytes = std::array<uint8_t, 6>;
    EXPECT_EQ(PlayRoundPunishment(4, 0, 3, seated), (Bytes{255, 255, 3, 255, 255, 255}));
    EXPECT_EQ(PlayRoundPunishment(4, 1, 2, seated), (Bytes{2, 2, 255, 255, 255, 255}));
    EXPECT_EQ(PlayRoundPunishment(4, -1, 2, seated), (Bytes{255, 255, 255, 255, 255, 255}));
    // A draw of -1 is no punishment at all: 255 for the losers too.
    EXPECT_EQ(PlayRoundPunishmentDraw(0), 255);
    EXPECT_EQ(PlayRoundPunishmentDraw(1u << 17), 0);
    EXPECT_EQ(PlayRoundPunishmentDraw(5u << 17), 4);
    EXPECT_EQ(PlayPunishmentMotion(0), 20);
    EXPECT_EQ(PlayPunishmentMotion(4), 28);
    EXPECT_EQ(PlayPunishmentMotion(5), std::nullopt);
    EXPECT_EQ(PlayPunishmentMotion(-1), std::nullopt);
    EXPECT_EQ(PlayCeremonyPoseMotion(21), 83);
    EXPECT_EQ(PlayCeremonyPoseMotion(25), std::nullopt);
    EXPECT_EQ(PlayCeremonyPoseMotion(255), std::nullopt);
}

TEST(PlayRoundsPure, BloodBarsFollowTheTeams) {
    std::vector<TexFrame> frames(3);
    for (uint32_t i = 0; i < 3; ++i) {
        frames[i].texture = 10 + i;
    }
    EXPECT_EQ(PlayBloodFrame(frames, 1)->texture, 10u);
    EXPECT_EQ(PlayBloodFrame(frames, 3)->texture, 12u);
    for (const uint8_t team : {0, 4, 255}) {
        EXPECT_FALSE(PlayBloodFrame(frames, team).has_value()) << int(team);
    }
    EXPECT_FALSE(PlayBloodFrame({}, 1).has_value());  // a set without the pictures
}

// The 3D field shows the local player's own round, tilted notes from x 300; every direction but
// the tilt (2, and anything past it) places it as upward notes.
TEST(PlayRoundsPure, TheThreeDNoteFieldShowsTheLocalRoundInFourKeyPlayOnly) {
    struct Case {
        uint8_t                 keyMode, style, direction;
        uint32_t                players;
        uint8_t                 slot;
        std::optional<uint32_t> round;
        int32_t                 x;
    };
    const Case cases[] = {
        {0, 11, 0, 4, 0, 0u, 0},           {0, 11, 1, 4, 3, 1u, 300},
        {0, 11, 2, 6, 4, 1u, 0},           {0, 11, 9, 6, 5, 2u, 0},
        {0, 10, 0, 4, 0, std::nullopt, 0}, {5, 11, 0, 4, 0, std::nullopt, 0},
        {6, 11, 0, 4, 0, std::nullopt, 0}, {0, 11, 0, 5, 0, std::nullopt, 0},
        {0, 11, 0, 4, 6, std::nullopt, 0},  // a spectator's seat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key mode " << int(c.keyMode) << ", style "
                                        << int(c.style) << ", direction " << int(c.direction)
                                        << ", " << c.players << " players, slot " << int(c.slot));
        const auto place =
            PlayRoundNotesShowPlace(c.keyMode, c.style, c.direction, c.players, c.slot);
        ASSERT_EQ(place.has_value(), c.round.has_value());
        if (!place) {
            continue;
        }
        EXPECT_EQ(place->round, *c.round);
        EXPECT_EQ(place->rect.left, c.x);
        EXPECT_EQ(place->rect.top, 0);
        EXPECT_EQ(place->rect.right - place->rect.left, 800);
        EXPECT_EQ(place->rect.bottom, 600);
    }
}

TEST(PlayRoundsPure, OwnFamilyNeedsAWinnerOfTheFamilyStillStanding) {
    std::array<PlayFamilySeat, 6> seats;
    seats[0] = {true, "Rose", 100};
    seats[1] = {true, "Oak", 100};
    seats[2] = {true, "Rose", -150};
    seats[3] = {true, "Oak", 100};
    EXPECT_TRUE(PlayRoundOwnFamily(4, 0, true, "Rose", seats));
    EXPECT_FALSE(PlayRoundOwnFamily(4, 0, false, "Rose", seats));  // a spectator
    EXPECT_FALSE(PlayRoundOwnFamily(4, 1, true, "Rose", seats));   // knocked out on the right
    EXPECT_TRUE(PlayRoundOwnFamily(4, 1, true, "Oak", seats));
    EXPECT_FALSE(PlayRoundOwnFamily(4, -1, true, "Oak", seats));
}

TEST(PlayRoundsPure, RoundRanksGoByScoreAndEqualScoresBySlot) {
    std::array<int32_t, PLAY_SEATS> ranks{-1, -1, -1, 7, -1, -1};
    PlayScoreRanks({300u, 500u, 500u, {}, {}, {}}, ranks);
    EXPECT_EQ(ranks, (std::array<int32_t, PLAY_SEATS>{2, 0, 1, 7, -1, -1}));
}

TEST(PlayRoundsPure, LoverRanksPutTheMatsFirstAndTheCouplesByTheirSums) {
    PlayLoverRankInput in;
    in.scores        = {900u, 100u, 800u, 200u, {}, {}};
    in.inputs        = {1, 0, 1, 0, 0, 0};
    PlayLoverRanks r = PlayLoverRanking(in, {});
    EXPECT_EQ(r.mat, (std::array<int32_t, PLAY_SEATS>{-1, 1, -1, 0, -1, -1}));
    EXPECT_EQ(r.keyboard, (std::array<int32_t, PLAY_SEATS>{0, -1, 1, -1, -1, -1}));
    EXPECT_EQ(r.solo, (std::array<int32_t, PLAY_SEATS>{2, 1, 3, 0, -1, -1}));
    EXPECT_EQ(r.ranking.slotRanks[3], 0);

    // An input byte past 1 ranks as keyboard.
    in.inputs = {2, 0, 1, 0, 0, 0};
    EXPECT_EQ(PlayLoverRanking(in, {}).solo, r.solo);

    // Three couples, each led by its male partner (slots 1, 3, 5).
    PlayLoverRankInput three;
    three.scores   = {200u, 300u, 100u, 200u, 300u, 400u};
    three.inputs   = {0, 0, 0, 0, 0, 0};
    three.teams    = {1, 1, 2, 2, 3, 3};
    three.couples  = {0, 1, 2, 3, 4, 5};
    three.teamMode = 3;
    r              = PlayLoverRanking(three, {});
    ASSERT_FALSE(r.ordinary);
    EXPECT_EQ(r.featured, (std::array<uint8_t, PLAY_TEAMS>{1, 3, 5}));  // sums 500, 300, 700
    EXPECT_EQ(r.ranking.slotRanks[1], 2);
    EXPECT_EQ(r.ranking.slotRanks[3], 4);
    EXPECT_EQ(r.ranking.slotRanks[5], 0);
    EXPECT_EQ(r.ranking.teamRanks, (std::array<uint32_t, PLAY_TEAMS>{1, 2, 0}));
    EXPECT_EQ(r.ranking.slotRanks[0], 3);
    EXPECT_EQ(r.ranking.slotRanks[4], 1);

    // A couple without a partner who counts: pairs from now on, by the ordinary panel.
    three.couples = {0, 1, 2, 3, PLAY_NO_SLOT, PLAY_NO_SLOT};
    r             = PlayLoverRanking(three, {});
    EXPECT_TRUE(r.ordinary);
    EXPECT_EQ(r.ranking.teamMode, 1);
}

// --- the session's rounds ------------------------------------------------------------------

// Six groups of two beats, each two seconds long.
const CDanceSequence& SixGroups() {
    static CDanceSequence sequence;
    static bool           loaded = false;
    if (!loaded) {
        PasRecord record;
        for (int g = 0; g < 6; ++g) {
            PasStepRecord step;
            step.motion   = "step.mot";
            step.duration = 2.0f;
            record.groups.push_back({0, 2, {step}});
        }
        const std::string bytes = EncodePas(record);
        loaded                  = sequence.LoadFromMemory(
                             std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "rounds");
    }
    return sequence;
}

class PlayRoundsTest : public ::testing::Test {
protected:
    // `players` seated without gaps (or the seats given), the own seat among them.
    void Make(std::vector<uint8_t> seats, uint8_t ownSeat = 0, uint8_t kind = 1) {
        sent.clear();
        motions.clear();
        stopped.clear();
        PlayRoom room;
        room.gameKind = kind;
        room.ownSeat  = ownSeat;
        PlayServices svc;
        svc.now  = [this] { return clock; };
        svc.send = [this](CMsg& msg, int32_t flag) {
            sent.push_back({msg.GetID(), flag, {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        };
        session = std::make_unique<CPlaySession>(std::move(svc), room, PlayPlayer{}, PlayHooks{});
        for (uint8_t seat : seats) {
            auto dancer  = std::make_unique<CDancer>(0, nullptr);
            dancer->life = 100;
            session->Seat(seat, std::move(dancer));
            session->seatPlayers[seat] = true;
        }
        session->rules.playerCount    = uint32_t(seats.size());
        session->recorder             = &recorder;
        session->beatLength           = 500.0f;
        session->roundHooks.stopChart = [this](uint32_t r) { stopped.push_back(r); };
        session->roundHooks.motion    = [this](uint8_t slot, uint8_t category, bool loop) {
            motions.push_back({slot, category, loop});
        };
        session->roundHooks.motionPlaying = [this](const CDancer&) { return playing; };
        recorder.StartRecording();
    }
    bool Begin(std::vector<uint8_t> seats, uint8_t ownSeat = 0, uint8_t kind = 1) {
        Make(std::move(seats), ownSeat, kind);
        session->phase = PLAY_PHASE_WAIT_START;
        return session->BeginRounds({&SixGroups(), &SixGroups(), &SixGroups()});
    }
    template <typename... T>
    void Receive(uint16_t id, T... fields) {
        MsgWriter msg(id);
        (msg.put(fields), ...);
        session->OnMessage(msg.Get());
    }
    // Bytes cut short of a whole field.
    void ReceiveBytes(uint16_t id, std::initializer_list<uint8_t> bytes) {
        session->OnMessage(MsgWriter(id).u8s(bytes).Get());
    }
    size_t Count(uint16_t id) const {
        size_t n = 0;
        for (const Sent& s : sent) {
            n += s.id == id ? 1 : 0;
        }
        return n;
    }
    CDancer& At(uint8_t slot) { return *session->slots[slot]; }

    struct Motion {
        uint8_t slot, category;
        bool    loop;
    };
    std::unique_ptr<CPlaySession> session;
    CReplayRecorder               recorder;
    std::vector<Sent>             sent;
    std::vector<uint32_t>         stopped;
    std::vector<Motion>           motions;
    bool                          playing = false;
    uint32_t                      clock   = 10000;
};

TEST_F(PlayRoundsTest, SeatsWithoutRoundsEndTheDanceAtOnce) {
    for (const auto& seats :
         {std::vector<uint8_t>{0, 1, 2, 3, 4}, std::vector<uint8_t>{0, 1, 2, 4}}) {
        EXPECT_FALSE(Begin(seats));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, MSG_PLAY_DANCE_END);
        EXPECT_EQ(sent[0].flag, 1);
        EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{1, 0}));
        EXPECT_EQ(session->phase, PLAY_PHASE_LEAVING);
        EXPECT_TRUE(session->rounds.setupError);
    }
}

TEST_F(PlayRoundsTest, FinishedContestantsEndTheGameAtTheSidesLimit) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}));
    session->phase           = PLAY_PHASE_PLAYING;
    session->rounds.leftDone = 1;
    Receive<uint8_t>(MSG_PLAY_ROUND_FINISHED, 0);  // left: 2
    Receive<uint8_t>(MSG_PLAY_ROUND_FINISHED, 2);  // right: 1
    EXPECT_FALSE(session->rounds.gameOver);
    EXPECT_TRUE(session->rounds.knockedOut[0]);
    Receive<uint8_t>(MSG_PLAY_ROUND_FINISHED, 2);
    EXPECT_TRUE(session->rounds.gameOver);
    EXPECT_EQ(session->rounds.leftDone, 2);
    EXPECT_EQ(session->rounds.rightDone, 2);
    EXPECT_EQ(session->phase, PLAY_PHASE_OVER);
    EXPECT_EQ(stopped, (std::vector<uint32_t>{0, 1}));  // every round's chart

    ASSERT_TRUE(Begin({0, 1, 2, 3, 4, 5}));
    session->rounds.leftDone  = 3;
    session->rounds.rightDone = 2;
    Receive<uint8_t>(MSG_PLAY_ROUND_FINISHED, 3);
    EXPECT_TRUE(session->rounds.gameOver);
}

TEST_F(PlayRoundsTest, OtherCountsEndByTheRoundIndexAlone) {
    ASSERT_TRUE(Begin({0, 1, 2, 3, 4, 5}));
    session->rules.playerCount = 5;  // a player left after the start
    session->rounds.leftDone = session->rounds.rightDone = 3;
    session->CheckRoundGameOver();
    EXPECT_FALSE(session->rounds.gameOver);
    session->rounds.index = 3;
    session->CheckRoundGameOver();
    EXPECT_TRUE(session->rounds.gameOver);
    EXPECT_EQ(session->rounds.index, 2u);
    EXPECT_EQ(session->phase, PLAY_PHASE_OVER);
}

TEST_F(PlayRoundsTest, RoundEndMessagesForOtherSeatsCountForNoSide) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}));
    Receive<uint8_t>(MSG_PLAY_ROUND_FINISHED, 1);  // a waiting player
    Receive<uint8_t>(MSG_PLAY_ROUND_FINISHED, 6);  // past the seats
    Receive<uint8_t>(MSG_PLAY_ROUND_FINISHED, 5);  // a seat without a slot
    ReceiveBytes(MSG_PLAY_ROUND_FINISHED, {});     // short
    EXPECT_EQ(session->rounds.leftDone, 0);
    EXPECT_EQ(session->rounds.rightDone, 0);

    // The left contestant left: its empty slot still counts for the left.
    session->rounds.left = nullptr;
    session->slots[0].reset();
    Receive<uint8_t>(MSG_PLAY_ROUND_FINISHED, 0);
    EXPECT_EQ(session->rounds.leftDone, 1);
}

TEST_F(PlayRoundsTest, NextRoundRestartsTheIntroUntilTheGameIsOver) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}));
    session->phase = PLAY_PHASE_OVER;
    Receive<uint32_t>(MSG_PLAY_NEXT_ROUND, 777);
    EXPECT_EQ(session->rounds.index, 1u);
    EXPECT_EQ(session->phase, PLAY_PHASE_INTRO);
    EXPECT_EQ(session->startMoment, 777u);
    EXPECT_EQ(session->rounds.left, &At(1));
    EXPECT_EQ(session->rounds.right, &At(3));
    // The sides that had not finished round 0 count it now, their dancers out of it.
    EXPECT_EQ(session->rounds.leftDone, 1);
    EXPECT_TRUE(session->rounds.knockedOut[0]);

    Receive<uint32_t>(MSG_PLAY_NEXT_ROUND, 888);  // past the last round
    EXPECT_TRUE(session->rounds.gameOver);
    EXPECT_EQ(session->rounds.index, 1u);
    EXPECT_EQ(session->phase, PLAY_PHASE_OVER);

    // A late one keeps the game over and the index on the last board.
    Receive<uint32_t>(MSG_PLAY_NEXT_ROUND, 999);
    EXPECT_EQ(session->rounds.index, 1u);
    EXPECT_EQ(session->phase, PLAY_PHASE_OVER);
    EXPECT_EQ(session->startMoment, 999u);

    const uint32_t before = session->startMoment;
    ReceiveBytes(MSG_PLAY_NEXT_ROUND, {1, 2});  // short: nothing changes
    EXPECT_EQ(session->startMoment, before);
}

TEST_F(PlayRoundsTest, SwapWalksBringTheNextPairForwardInOneSecond) {
    ASSERT_TRUE(Begin({0, 1, 2, 3, 4, 5}));
    for (uint8_t slot = 0; slot < 6; ++slot) {
        At(slot).basePosition = PlayRoundStand(6, slot).value();
        At(slot).yaw          = PlayRoundFacing(6, slot).value();
    }
    Receive<uint32_t>(MSG_PLAY_NEXT_ROUND, 1);
    // The replay walks them to the same stands: the targets are recorded in float bits.
    const auto target = [this](int32_t seat) {
        for (const ReplayEvent& e : recorder.GetEvents()) {
            if (e.kind == 2 && e.seat == seat) {
                return Vec3{ReplayBitsFloat(e.p1), ReplayBitsFloat(e.p2), ReplayBitsFloat(e.p3)};
            }
        }
        return Vec3{-1, -1, -1};
    };
    EXPECT_FLOAT_EQ(target(0).x, -50.0f);
    EXPECT_FLOAT_EQ(target(0).z, 60.0f);
    EXPECT_FLOAT_EQ(target(4).x, 30.0f);
    EXPECT_FLOAT_EQ(target(4).z, -20.0f);
    clock += 500;
    session->StepSwapWalks();
    EXPECT_NE(At(0).basePosition.x, -30.0f);  // on its way
    EXPECT_NE(At(0).basePosition.x, -50.0f);
    clock += 500;
    session->StepSwapWalks();
    struct Want {
        uint8_t slot;
        float   x, z, facing;
    };
    for (const Want& w : {Want{0, -50, 60, 305}, Want{1, -30, -20, 270}, Want{3, 50, 60, 30},
                          Want{4, 30, -20, 90}}) {
        EXPECT_FLOAT_EQ(At(w.slot).basePosition.x, w.x) << int(w.slot);
        EXPECT_FLOAT_EQ(At(w.slot).basePosition.y, 0.0f) << int(w.slot);
        EXPECT_FLOAT_EQ(At(w.slot).basePosition.z, w.z) << int(w.slot);
        EXPECT_FLOAT_EQ(At(w.slot).yaw, w.facing) << int(w.slot);
    }
    EXPECT_FALSE(session->rounds.swaps[0].Active());
    EXPECT_FALSE(session->rounds.swaps[1].Active());
    // The outgoing pair idles, the incoming pair too.
    ASSERT_EQ(motions.size(), 4u);
    for (const Motion& m : motions) {
        EXPECT_EQ(m.category, 21);
        EXPECT_TRUE(m.loop);
    }
}

TEST_F(PlayRoundsTest, RoundResultPlaysOnceAndReportsOnceBothMotionsEnd) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}));
    At(0).score = 500;
    At(2).score = 500;
    playing     = true;
    session->ShowRoundResult();
    session->ShowRoundResult();
    ASSERT_EQ(motions.size(), 2u);
    EXPECT_EQ(motions[0].category, PLAY_ROUND_LOSE);
    EXPECT_EQ(motions[1].category, PLAY_ROUND_LOSE);
    EXPECT_EQ(stopped, (std::vector<uint32_t>{0}));
    session->ReportRoundMotionsDone();
    EXPECT_EQ(Count(MSG_PLAY_ROUND_DONE), 0u);
    playing = false;
    for (int frame = 0; frame < 5; ++frame) {
        session->ReportRoundMotionsDone();
    }
    EXPECT_EQ(Count(MSG_PLAY_ROUND_DONE), 1u);

    // A knocked-out contestant scores nothing.
    ASSERT_TRUE(Begin({0, 1, 2, 3}));
    At(0).score = 900;
    At(0).life  = -150;
    At(2).score = 100;
    session->ShowRoundResult();
    EXPECT_EQ(motions.back().category, PLAY_ROUND_WIN_PK);
    EXPECT_EQ(motions.back().slot, 2);
}

TEST_F(PlayRoundsTest, KnockOutIsReportedOnceByItsOwnClient) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}, 0));
    At(0).life = -150;
    At(2).life = -150;  // another client's contestant
    for (int frame = 0; frame < 3; ++frame) {
        session->CheckRoundKnockOut();
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, MSG_PLAY_REPORT);
    int32_t life = 0;
    std::memcpy(&life, sent[0].body.data() + 20, 4);
    EXPECT_EQ(life, -150);
    EXPECT_EQ(sent[1].id, MSG_PLAY_KNOCKED_OUT);
    EXPECT_TRUE(sent[1].body.empty());
    EXPECT_TRUE(session->rounds.knockedOut[2]);
}

TEST_F(PlayRoundsTest, ContestantReportsGroupsAndAWaitingPlayerReportsNothing) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}, 0));
    session->groupIndex   = 1;
    session->rules.counts = {19, 0, 0, 1};  // 0.95
    session->OnRoundGroupEnd();
    ASSERT_EQ(Count(MSG_PLAY_REPORT), 1u);
    uint32_t group    = 0;
    float    duration = 0.0f;
    std::memcpy(&group, sent[0].body.data(), 4);
    std::memcpy(&duration, sent[0].body.data() + 4, 4);
    EXPECT_EQ(group, 1u);
    EXPECT_FLOAT_EQ(duration, 0.9f * SixGroups().GetGroupDuration(3));
    EXPECT_EQ(session->rules.counts, (std::array<uint16_t, 4>{}));

    session->groupIndex = 4;
    session->OnRoundGroupEnd();
    std::memcpy(&group, sent[1].body.data(), 4);
    std::memcpy(&duration, sent[1].body.data() + 4, 4);
    EXPECT_EQ(group, 6u);
    EXPECT_EQ(duration, 0.0f);
    session->OnRoundGroupEnd();  // the last group: the round is over for the contestant
    EXPECT_EQ(session->phase, PLAY_PHASE_OVER);

    ASSERT_TRUE(Begin({0, 1, 2, 3}, 1));  // waits in round 0
    session->OnRoundGroupEnd();
    EXPECT_EQ(Count(MSG_PLAY_REPORT), 0u);
}

// The judgement rules score the local player in its own round only, as the rounds change.
TEST_F(PlayRoundsTest, JudgementsCountInTheLocalPlayersOwnRoundOnly) {
    const auto judge = [this] {
        uint8_t grade = PLAY_GRADE_PERFECT;
        session->rules.OnJudgement(&grade);
        return session->rules.counts[0];
    };
    ASSERT_TRUE(Begin({0, 1, 2, 3}, 0));
    EXPECT_EQ(judge(), 1u) << "the contestant of round 0";
    session->rules.counts = {};
    Receive<uint32_t>(MSG_PLAY_NEXT_ROUND, 500);
    ASSERT_EQ(session->rounds.index, 1u);
    EXPECT_EQ(judge(), 0u) << "aside in round 1";

    ASSERT_TRUE(Begin({0, 1, 2, 3}, 1));
    EXPECT_EQ(judge(), 0u) << "aside in round 0";
    Receive<uint32_t>(MSG_PLAY_NEXT_ROUND, 500);
    EXPECT_EQ(judge(), 1u) << "the contestant of round 1";
}

TEST_F(PlayRoundsTest, WaitingPlayersPoseAndWalk) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}, 1));
    session->phase = PLAY_PHASE_PLAYING;
    EXPECT_TRUE(session->IsWaitingPlayer(1));
    EXPECT_FALSE(session->IsWaitingPlayer(0));  // a contestant
    EXPECT_FALSE(session->IsWaitingPlayer(6));

    Receive<uint8_t, uint8_t>(MSG_PLAY_ROUND_POSE, 1, 3);
    ASSERT_EQ(recorder.GetEvents().size(), 1u);
    EXPECT_EQ(recorder.GetEvents()[0].kind, 5);
    EXPECT_EQ(At(1).posePlaying, 1);
    Receive<uint8_t, uint8_t>(MSG_PLAY_ROUND_POSE, 1, 4);  // still speaking: no second pose
    Receive<uint8_t, uint8_t>(MSG_PLAY_ROUND_POSE, 9, 4);
    EXPECT_EQ(recorder.GetEvents().size(), 1u);

    Receive<uint8_t, uint8_t, uint8_t, float, float, float>(MSG_ROOM_WALK, 1, 1, 0, 5.0f, 0.0f,
                                                            7.0f);
    EXPECT_FLOAT_EQ(At(1).basePosition.x, 5.0f);
    EXPECT_FLOAT_EQ(At(1).basePosition.z, 7.0f);
    EXPECT_EQ(At(1).walking, 1);
    // Recorded as the replay reads them: the direction in the byte, the point in float bits.
    const auto walked = [this](int32_t kind, uint8_t direction, Vec3 to) {
        const ReplayEvent& e = recorder.GetEvents().back();
        EXPECT_EQ(e.kind, kind);
        EXPECT_EQ(e.b1, direction);
        EXPECT_FLOAT_EQ(ReplayBitsFloat(e.p1), to.x);
        EXPECT_FLOAT_EQ(ReplayBitsFloat(e.p2), to.y);
        EXPECT_FLOAT_EQ(ReplayBitsFloat(e.p3), to.z);
    };
    walked(8, 1, {5.0f, 0.0f, 7.0f});
    Receive<uint8_t, uint8_t, uint8_t, float, float, float>(MSG_ROOM_WALK, 1, 3, 1, 9.5f, 0.0f,
                                                            7.0f);
    EXPECT_FLOAT_EQ(At(1).yaw, 270.0f);
    walked(9, 3, {9.5f, 0.0f, 7.0f});

    const Vec3   at   = At(1).basePosition;
    const size_t seen = recorder.GetEvents().size();
    const float  nan  = std::numeric_limits<float>::quiet_NaN();
    Receive<uint8_t, uint8_t, uint8_t, float, float, float>(MSG_ROOM_WALK, 1, 1, 0, 1.0f, -3e27f,
                                                            1.0f);  // off any stage
    Receive<uint8_t, uint8_t, uint8_t, float, float, float>(MSG_ROOM_WALK, 1, 1, 0, nan, 0.0f,
                                                            1.0f);
    Receive<uint8_t, uint8_t, uint8_t, float, float, float>(MSG_ROOM_WALK, 0, 1, 0, 1.0f, 0.0f,
                                                            1.0f);  // a contestant
    ReceiveBytes(MSG_ROOM_WALK, {1, 1, 0, 0, 0});                   // short
    EXPECT_FLOAT_EQ(At(1).basePosition.x, at.x);
    EXPECT_EQ(recorder.GetEvents().size(), seen);
}

// Every next-round message ends the round's music, the late one after the last round too.
TEST_F(PlayRoundsTest, EachRoundsEndStopsItsMusic) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}));
    int stops                    = 0;
    session->roundHooks.stopSong = [&stops] { ++stops; };
    Receive<uint32_t>(MSG_PLAY_NEXT_ROUND, 5);
    EXPECT_EQ(stops, 1);
    for (uint8_t seat : {1, 3}) {
        Receive<uint8_t>(MSG_PLAY_ROUND_FINISHED, seat);
    }
    ASSERT_TRUE(session->rounds.gameOver);
    Receive<uint32_t>(MSG_PLAY_NEXT_ROUND, 9);
    EXPECT_EQ(stops, 2);
}

// An arrow let go stops the local walk where the dancer stands and tells the server so: a walk
// under way or one just asked for; with neither nothing goes out.
TEST_F(PlayRoundsTest, LettingGoOfAnArrowStopsTheWalkWhereItStands) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}, 1));
    session->phase = PLAY_PHASE_PLAYING;
    At(1).basePosition = {12.0f, 0.0f, -4.0f};
    session->ReportWalkStop(false);
    EXPECT_EQ(Count(MSG_ROOM_WALK_REQUEST), 0u);
    At(1).StartWalk(3);
    ASSERT_EQ(At(1).walking, 1);
    session->ReportWalkStop(false);
    ASSERT_EQ(Count(MSG_ROOM_WALK_REQUEST), 1u);
    const std::vector<uint8_t> body =
        MsgWriter(MSG_ROOM_WALK_REQUEST).u8(3).u8(1).f32(12.0f).f32(0.0f).f32(-4.0f).Body();
    EXPECT_EQ(sent.back().body, body);
    EXPECT_EQ(At(1).walking, 0) << "the walk ends where the dancer stands";
    EXPECT_EQ(sent.back().flag, 0);
    session->ReportWalkStop(true);  // asked for, not yet under way
    EXPECT_EQ(Count(MSG_ROOM_WALK_REQUEST), 2u);
}

// A contestant whose player leaves mid-round: its side counts the round as done, nothing
// dances or walks through the dancer that went, and the next round starts without it.
TEST_F(PlayRoundsTest, AContestantWhoLeavesLeavesItsSideDone) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}, 1));
    session->groupIndex = 2;
    Receive<uint8_t>(MSG_ROOM_PLAYER_LEFT, 2);
    EXPECT_EQ(session->rounds.right, nullptr);
    EXPECT_EQ(session->rounds.rightDone, 1);
    session->OnRoundGroupEnd();
    session->ShowRoundResult();
    session->ReportRoundMotionsDone();
    Receive<uint32_t>(MSG_PLAY_NEXT_ROUND, 5);
    EXPECT_EQ(session->rounds.index, 1u);
    EXPECT_EQ(session->rounds.right, &At(3));
    EXPECT_TRUE(session->rounds.swaps[0].Active());
    EXPECT_FALSE(session->rounds.swaps[1].Active()) << "no one walks back on the right";
    clock += PLAY_ROUND_SWAP_MS;
    session->StepSwapWalks();
}

// The other contestant's echoes queue its groups two ahead in the round's sequence; a waiting
// player's echo moves no dance.
TEST_F(PlayRoundsTest, TheOtherContestantDancesWhatItsEchoesReport) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}, 0));
    for (uint8_t seat : {2, 1}) {
        Receive<uint8_t, uint32_t, float, uint32_t, int32_t, uint16_t, uint16_t, uint16_t,
                uint16_t>(MSG_PLAY_ECHO, seat, 0, 1.5f, 300, 600, 3, 0, 0, 0);
    }
    ASSERT_EQ(session->danceQueues[2].size(), 1u);
    EXPECT_EQ(session->danceQueues[2].front().group, 2u);
    EXPECT_FLOAT_EQ(session->danceQueues[2].front().duration, 1.5f);
    EXPECT_TRUE(session->danceQueues[1].empty());
    EXPECT_EQ(At(1).score, 300u);  // its score shows all the same
}

// Every echo of a group of the round shows each contestant's team total; a round without a
// right contestant empties that side instead.
TEST_F(PlayRoundsTest, EchoesShowTheContestantsTeamTotals) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}, 0));
    struct Shown {
        uint8_t  side, team;
        uint32_t total;
        bool     present;
    };
    std::vector<Shown> shown;
    session->hooks.teamScore = [&shown](uint8_t side, uint8_t team, uint32_t total, bool present) {
        shown.push_back({side, team, total, present});
    };
    const uint8_t teams[4] = {1, 1, 2, 2};
    for (uint8_t slot = 0; slot < 4; ++slot) {
        At(slot).team  = teams[slot];
        At(slot).score = 100u * (slot + 1);
    }
    ASSERT_NE(session->rounds.left, nullptr);
    ASSERT_NE(session->rounds.right, nullptr);
    const uint8_t leftTeam = session->rounds.left->team, rightTeam = session->rounds.right->team;
    const auto    teamSum  = [&](uint8_t team, uint8_t echoSlot, uint32_t echoScore) {
        uint32_t sum = 0;
        for (uint8_t slot = 0; slot < 4; ++slot) {
            sum += teams[slot] == team ? (slot == echoSlot ? echoScore : At(slot).score) : 0;
        }
        return sum;
    };
    const uint32_t leftTotal = teamSum(leftTeam, 3, 900), rightTotal = teamSum(rightTeam, 3, 900);
    Receive<uint8_t, uint32_t, float, uint32_t, int32_t, uint16_t, uint16_t, uint16_t, uint16_t>(
        MSG_PLAY_ECHO, uint8_t{3}, 0u, 1.5f, 900u, 600, 3, 0, 0, 0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].side, 0);
    EXPECT_EQ(shown[0].team, leftTeam);
    EXPECT_EQ(shown[0].total, leftTotal);
    EXPECT_EQ(shown[1].side, 1);
    EXPECT_EQ(shown[1].total, rightTotal);
    EXPECT_TRUE(shown[1].present);

    // Past the round's groups the labels stay; without a right contestant that side is empty.
    shown.clear();
    Receive<uint8_t, uint32_t, float, uint32_t, int32_t, uint16_t, uint16_t, uint16_t, uint16_t>(
        MSG_PLAY_ECHO, uint8_t{3}, 99u, 1.5f, 900u, 600, 3, 0, 0, 0);
    EXPECT_TRUE(shown.empty());
    session->rounds.right = nullptr;
    Receive<uint8_t, uint32_t, float, uint32_t, int32_t, uint16_t, uint16_t, uint16_t, uint16_t>(
        MSG_PLAY_ECHO, uint8_t{0}, 0u, 1.5f, 50u, 600, 3, 0, 0, 0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[1].present);
}

// An echo's score redraws the panel by slot scores alone: equal scores by slot, the rows past
// the four dancers emptied only where a name stands, and no own rank in the rounds.
TEST_F(PlayRoundsTest, AnEchoRedrawsTheRoundPanelByScoreAlone) {
    ASSERT_TRUE(Begin({0, 1, 2, 3}));
    std::vector<PlayRankPanel> panels;
    session->hooks.drawRankPanel = [&panels](const PlayRankPanel& p) { panels.push_back(p); };
    At(0).score = 300;
    At(2).score = 500;
    At(3).score = 100;
    Receive<uint8_t, uint32_t, float, uint32_t, int32_t, uint16_t, uint16_t, uint16_t,
            uint16_t>(MSG_PLAY_ECHO, 1, 0, 1.5f, 500, 600, 3, 0, 0, 0);
    ASSERT_EQ(panels.size(), 1u);
    const PlayRankPanel& p = panels[0];
    const std::array<uint8_t, 4> seats{1, 2, 0, 3};
    for (size_t row = 0; row < seats.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(p.draw[row], PlayRankRowDraw::Fill);
        EXPECT_EQ(p.rows[row].seat, seats[row]);
    }
    EXPECT_EQ(p.rows[0].score, 500u);
    EXPECT_TRUE(p.rows[2].own);
    EXPECT_EQ(p.draw[4], PlayRankRowDraw::EmptyIfNamed);
    EXPECT_EQ(p.draw[5], PlayRankRowDraw::EmptyIfNamed);
    EXPECT_FALSE(p.own.has_value());
    EXPECT_EQ(session->ranking.slotRanks[1], 0);

    // Before the rounds are set up there is no panel to refresh.
    session->phase = PLAY_PHASE_LOADING;
    session->RefreshRankPanel();
    EXPECT_EQ(panels.size(), 1u);
}

TEST(PlayRoundsPure, ASeatedPlayerWithoutASlotEndsTheRoundPanelsRefresh) {
    std::array<bool, PLAY_SEATS> seated{true, true, true, false, false, false};
    std::array<uint8_t, PLAY_SEATS + 1> slots{0, PLAY_NO_SLOT, 1, 255, 255, 255, 0};
    const std::array<std::optional<uint32_t>, PLAY_SEATS> scores{300u, 500u, {}, {}, {}, {}};
    const std::array<int32_t, PLAY_SEATS>                 ranks{1, 0, -1, -1, -1, -1};
    PlayRankPanel p = PlayRoundRankPanel(seated, slots, scores, ranks, 2, 0);
    EXPECT_EQ(p.draw[1], PlayRankRowDraw::Fill);  // seat 0, before the gap
    EXPECT_EQ(p.rows[1].seat, 0);
    for (size_t row : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(p.draw[row], PlayRankRowDraw::Keep) << row;
    }
    slots[1] = 2;  // now every seated player has a slot: seat 2 fills row 0
    slots[2] = 1;
    p        = PlayRoundRankPanel(seated, slots, scores, ranks, 2, 0);
    EXPECT_EQ(p.rows[0].seat, 2);
    EXPECT_EQ(p.draw[2], PlayRankRowDraw::EmptyIfNamed);
}

// --- the play state's round frame ----------------------------------------------------------

PlayStateRoom RoundRoom(uint32_t players, uint8_t kind = 1) {
    PlayStateRoom room;
    room.bytes.gameKind = kind;
    for (uint32_t seat = 0; seat < players; ++seat) {
        room.seated[seat] = true;
        room.names[seat]  = "P" + std::to_string(seat);
    }
    room.roundSongs = {77, 78, 79, 0, 0};
    room.genderPk   = 1;  // the start found each side of one gender
    return room;
}

TEST(PlayRoundFrame, ARoundSongInNoListIsALoaderErrorNamingIt) {
    CStateGameplay play(RoundRoom(4));
    play.Initialize();
    std::string error;
    const auto  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (error.empty() && std::chrono::steady_clock::now() < deadline) {
        try {
            if (play.PollPlayLoading() == 0) {
                break;
            }
        } catch (const CMrvException& e) {
            error = e.what();
        }
    }
    EXPECT_NE(error.find("song 77"), std::string::npos) << error;
}

class PlayRoundFrameTest : public ::testing::Test {
protected:
    void Make(PlayStateRoom room) {
        play = std::make_unique<CStateGameplay>(room);
        play->SetClock([this] { return now; });
        play->SetServerClock([this] { return server; });
        play->SetSender([this](const CMsg& msg, int32_t flag) {
            sent.push_back({msg.GetID(), flag, {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        });
        play->SetStateRequest([this](int32_t id) { requests.push_back(id); });
        play->SetVoicePlayer([this](const char* path) { voices.emplace_back(path); });
        play->SetCameraCalls([this](const PlayCameraCalls& calls) { cameras.push_back(calls); });
        play->SetPlayLoad([] {});
        play->SetChartSetup([this, room] {
            for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
                if (room.seated[seat]) {
                    play->GetSession().Seat(seat, std::make_unique<CDancer>(0, nullptr));
                }
            }
        });
        play->Initialize();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (play->GetPhase() == PLAY_PHASE_LOADING &&
               std::chrono::steady_clock::now() < deadline) {
            play->MainStep();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    size_t Count(uint16_t id) const {
        return size_t(
            std::count_if(sent.begin(), sent.end(), [id](const Sent& s) { return s.id == id; }));
    }
    void Deliver(CMsg msg) { play->OnMessage(msg); }

    // Both sides end round 0 and the server starts round 1.
    void EndRoundZero() {
        for (uint8_t seat : {0, 2}) {
            Deliver(MsgWriter(MSG_PLAY_ROUND_FINISHED).u8(seat).Get());
        }
        Deliver(MsgWriter(MSG_PLAY_NEXT_ROUND).u32(50016).Get());
    }
    void EndRoundOne() {
        for (uint8_t seat : {1, 3}) {
            Deliver(MsgWriter(MSG_PLAY_ROUND_FINISHED).u8(seat).Get());
        }
    }
    // Frames half a second apart until the master's punishment draw has gone out.
    void RunToThePunishment() {
        for (int frame = 0; frame < 40 && Count(MSG_PLAY_PUNISHMENT) == 0; ++frame) {
            play->MainStep();
            now += 500;
        }
    }
    // Frames half a second apart until the results open; a turn plate closes as it shows.
    void RunToTheResults() {
        for (int frame = 0; frame < 40 && play->GetResultDialog() == nullptr; ++frame) {
            play->MainStep();
            now += 500;
            if (CTurnPlateDlg* const plate = play->GetTurnPlate()) {
                plate->Close();
            }
        }
    }

    std::unique_ptr<CStateGameplay> play;
    std::vector<Sent>               sent;
    std::vector<int32_t>            requests;
    std::vector<std::string>        voices;
    std::vector<PlayCameraCalls>    cameras;
    uint32_t                        now = 1000, server = 50000;
};

TEST_F(PlayRoundFrameTest, SeatsWithoutRoundsEndTheDanceAndPlayStops) {
    PlayStateRoom room = RoundRoom(4);
    room.seated[3]     = false;
    room.seated[4]     = true;  // seats 0, 1, 2, 4
    Make(room);
    EXPECT_EQ(play->GetPhase(), PLAY_PHASE_LEAVING);
    ASSERT_EQ(Count(MSG_PLAY_DANCE_END), 1u);
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(sent[0].flag, 1);
    EXPECT_EQ(Count(MSG_PLAY_READY), 0u);
    play->MainStep();
    EXPECT_EQ(Count(MSG_PLAY_DANCE_END), 1u);
}

TEST_F(PlayRoundFrameTest, TheRoundsStartOnTheServersMomentAndEndAtTheLastRound) {
    Make(RoundRoom(4));
    ASSERT_EQ(play->GetPhase(), PLAY_PHASE_WAIT_START);
    EXPECT_EQ(Count(MSG_PLAY_READY), 1u);
    const PlayRounds& r = play->GetSession().rounds;
    EXPECT_EQ(r.count, 2u);
    EXPECT_EQ(r.left, play->GetSession().slots[0].get());
    EXPECT_EQ(r.right, play->GetSession().slots[2].get());
    EXPECT_TRUE(r.contestant);  // seat 0 dances round 0

    Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
    EXPECT_EQ(play->GetPhase(), PLAY_PHASE_INTRO);
    server = 49999;
    play->MainStep();
    EXPECT_EQ(play->GetPhase(), PLAY_PHASE_INTRO);
    server = 50001;
    play->MainStep();
    EXPECT_EQ(play->GetPhase(), PLAY_PHASE_CHART);

    // Both sides end round 0, the server starts round 1, both end it: the finale begins.
    EndRoundZero();
    EXPECT_EQ(r.index, 1u);
    EXPECT_EQ(play->GetPhase(), PLAY_PHASE_INTRO);
    EndRoundOne();
    EXPECT_TRUE(r.gameOver);
    EXPECT_EQ(play->GetPhase(), PLAY_PHASE_OVER);
    // One gender a side: the punishment's waits; equal totals (no scores) draw nothing, and
    // the draw's step goes straight on to the results.
    std::vector<uint8_t> steps;
    for (int frame = 0; frame < 40 && play->GetResultDialog() == nullptr; ++frame) {
        play->MainStep();
        now += 500;
        if (steps.empty() || steps.back() != play->GetRoundEndStep()) {
            steps.push_back(play->GetRoundEndStep());
        }
    }
    EXPECT_EQ(play->GetRoundFinale().winner, -1);
    const std::vector<uint8_t> drawToResults{2, 6};
    EXPECT_NE(std::search(steps.begin(), steps.end(), drawToResults.begin(), drawToResults.end()),
              steps.end());
    for (const uint8_t skipped : {3, 10, 11}) {
        EXPECT_EQ(std::count(steps.begin(), steps.end(), skipped), 0) << int(skipped);
    }
    EXPECT_NE(play->GetResultDialog(), nullptr);
    EXPECT_EQ(Count(MSG_PLAY_PUNISHMENT), 0u);
}

// The round's two contestants carry the hit effect and everyone aside goes without and sits on
// the bench; the next round hands the effect to the next two and takes them off the bench.
TEST_F(PlayRoundFrameTest, TheContestantsCarryTheHitEffect) {
    Make(RoundRoom(4));
    const CPlaySession& s = play->GetSession();
    Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
    play->MainStep();
    for (uint8_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(s.slots[slot]->IsHitEffectShown(), slot == 0 || slot == 2) << int(slot);
        EXPECT_EQ(s.slots[slot]->bench, slot == 0 || slot == 2 ? 0 : 1) << int(slot);
    }
    EndRoundZero();
    play->MainStep();
    for (uint8_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(s.slots[slot]->IsHitEffectShown(), slot == 1 || slot == 3) << int(slot);
        EXPECT_EQ(s.slots[slot]->bench, slot == 1 || slot == 3 ? 0 : 1) << int(slot);
    }
}

struct RoundReplaySongs : CRoomDialogsFixture {
    static std::vector<uint8_t> Body() { return ConfigBody(); }
};

// The rounds' songs 77 and 78 in a song list of their own, for as long as it lives.
class RoundSongList {
public:
    RoundSongList() {
        SetGameRoot(m_root.Path());
        std::string list, error;
        EXPECT_TRUE(BuildSongList("77 1 120 30/40/50 3/6/9 r77.vzm r77.png Round One\n"
                                  "78 1 120 30/40/50 3/6/9 r78.vzm r78.png Round Two\n",
                                  list, error))
            << error;
        std::filesystem::create_directories(m_root.Path() / "music");
        WriteWholeFile(m_root.Path() / "music" / "Songlist.dat", list);
        EXPECT_TRUE(m_songs.LoadConfigBody(RoundReplaySongs::Body()));
    }
    ~RoundSongList() { SetGameRoot(m_saved); }

private:
    CTempDir              m_root;
    std::filesystem::path m_saved = GetGameRoot();
    CSongListMgr          m_songs;
};

// A four-player round game played to its results, whose replay then plays a recording of
// the rounds' music `music` and the events `kinds` (all due at once), one a frame.
class PlayRoundReplayTest : public PlayRoundFrameTest {
protected:
    void Replay(std::initializer_list<int32_t> music, std::initializer_list<int32_t> kinds) {
        Make(RoundRoom(4));
        CPlaySession& s = play->GetSession();
        for (uint8_t seat = 0; seat < 4; ++seat) {
            s.replays[seat] = std::make_unique<CDancer>(0, nullptr);
        }
        Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
        EndRoundZero();
        EndRoundOne();
        RunToTheResults();
        ASSERT_NE(play->GetResultDialog(), nullptr);
        s.roundHooks.playSong = [this](const std::string& path) { played.push_back(path); };
        s.roundHooks.stopSong = [this] { ++stopped; };
        auto recorder = std::make_unique<CReplayRecorder>();
        recorder->SetClock([this] { return now; });
        recorder->Reset();
        std::array<uint8_t, REPLAY_GAME_INFO_BYTES> info{};
        info[REPLAY_INFO_PLAYERS] = 4;
        recorder->SetGameInfo(info.data(), info.size());
        int32_t round = 0;
        for (const int32_t id : music) {
            recorder->SetRoundMusic(round++, id);
        }
        recorder->StartRecording();
        for (const int32_t kind : kinds) {
            recorder->RecordEvent(0, -1, kind);
        }
        play->SetRecorder(std::move(recorder));
        play->StartReplayView();
        ASSERT_TRUE(s.replayPlaying);
    }
    void Frame() {
        now += 10;
        play->MainStep();
    }

    const RoundSongList      songs;
    std::vector<std::string> played;
    int                      stopped = 0;
};

// The replay behind the results puts the recording's first pair on the stage facing each other,
// carrying the hit effect the slot dancers gave up.
TEST_F(PlayRoundReplayTest, TheReplayViewDancesTheRecordedFirstPair) {
    Replay({}, {4});
    const CPlaySession& s = play->GetSession();
    play->MainStep();
    ASSERT_NE(play->GetResultDialog(), nullptr) << "the results still show";
    EXPECT_EQ(s.rounds.left, s.replays[0].get());
    EXPECT_EQ(s.rounds.right, s.replays[2].get());
    EXPECT_FLOAT_EQ(s.replays[0]->yaw, 270.0f);
    EXPECT_FLOAT_EQ(s.replays[2]->yaw, 90.0f);
    for (uint8_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(int(slot));
        EXPECT_FALSE(s.slots[slot]->IsHitEffectShown());
        EXPECT_EQ(s.replays[slot]->IsHitEffectShown(), slot == 0 || slot == 2);
    }
}

// The replay behind a round game's results plays each recorded round again: its start loads and
// plays the round's own song, its end stops it and brings the recording's next pair forward. A
// round the recording does not hold changes nothing.
TEST_F(PlayRoundReplayTest, TheReplayChangesSongAndPairAtEachRecordedRound) {
    Replay({77, 78}, {4, 10, 4, 10, 10, 4});
    const CPlaySession& s = play->GetSession();
    struct Want {
        std::vector<std::string> played;
        int                      stopped;
        uint8_t                  left, right;  // the replay seats of the pair
    };
    const Want after[] = {
        {{"music\\r77.ogg"}, 0, 0, 2},                   // round 0's song
        {{"music\\r77.ogg"}, 1, 1, 3},                   // its end: the next pair
        {{"music\\r77.ogg", "music\\r78.ogg"}, 1, 1, 3},  // round 1's own song
        {{"music\\r77.ogg", "music\\r78.ogg"}, 2, 1, 3},  // the last round's end: no pair left
        {{"music\\r77.ogg", "music\\r78.ogg"}, 3, 1, 3},  // the game-over mark
        {{"music\\r77.ogg", "music\\r78.ogg"}, 3, 1, 3},  // a round not recorded: refused
    };
    for (size_t frame = 0; frame < std::size(after); ++frame) {
        SCOPED_TRACE(frame);
        Frame();  // one event a frame
        EXPECT_EQ(played, after[frame].played);
        EXPECT_EQ(stopped, after[frame].stopped);
        EXPECT_EQ(s.rounds.left, s.replays[after[frame].left].get());
        EXPECT_EQ(s.rounds.right, s.replays[after[frame].right].get());
    }
}

// A recording whose round song is not the one this game played is refused, not played.
TEST_F(PlayRoundReplayTest, AReplayedRoundWithAnotherSongIsRefused) {
    Replay({99}, {4});  // not round 0's song 77
    Frame();
    EXPECT_TRUE(played.empty());
}

// While the first gift reveal stages the dancers the finale waits, and goes on once it is done.
TEST_F(PlayRoundFrameTest, TheFinaleWaitsOutTheFirstGiftReveal) {
    Make(RoundRoom(4));
    CPlaySession& s = play->GetSession();
    Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
    EndRoundZero();
    EndRoundOne();
    s.giftRevealA = true;
    for (int frame = 0; frame < 4; ++frame, now += 500) {
        play->MainStep();
    }
    EXPECT_EQ(play->GetRoundEndStep(), 1);
    s.giftRevealA = false;
    play->MainStep();
    EXPECT_EQ(play->GetRoundEndStep(), 4);
}

// The room master draws the losers' punishment once and tells the server; the turn plate's
// answer leads on to the result screen.
TEST_F(PlayRoundFrameTest, TheMasterDrawsThePunishmentOfTheLosingSide) {
    Make(RoundRoom(4));
    play->SetRandom([] { return 3u << 17; });  // punishment 2
    CPlaySession&                 s = play->GetSession();
    const std::array<uint32_t, 4> scores{500, 300, 400, 450};
    for (uint8_t slot = 0; slot < 4; ++slot) {
        s.slots[slot]->score = scores[slot];
    }
    Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
    EndRoundZero();
    EndRoundOne();
    ASSERT_TRUE(s.rounds.gameOver);
    RunToThePunishment();
    EXPECT_EQ(play->GetRoundFinale().winner, 1);
    EXPECT_EQ(play->GetRoundFinale().mvp, 3);
    ASSERT_EQ(Count(MSG_PLAY_PUNISHMENT), 1u);
    EXPECT_EQ(sent.back().body, (std::vector<uint8_t>{2, 2, 255, 255, 255, 255}));
    Deliver(MsgWriter(MSG_PLAY_TURN_PLATE).u8s({2, 2, 255, 255}).Get());
    RunToTheResults();
    EXPECT_NE(play->GetResultDialog(), nullptr);
    EXPECT_EQ(Count(MSG_PLAY_PUNISHMENT), 1u);
    // The rounds' set from the start; the right side won: its walk on set 8, its cheers on
    // set 7, and the rounds' set again under the results.
    const std::vector<PlayCameraCalls> expected = {
        {{PlayCameraOp::Load, 3}, {PlayCameraOp::StartMain}},
        PlaySwitchCameras(8),
        PlaySwitchCameras(7),
        PlaySwitchCameras(3),
    };
    EXPECT_EQ(cameras, expected);
    EXPECT_EQ(PlaySwitchCameras(8), (PlayCameraCalls{{PlayCameraOp::Clear},
                                                     {PlayCameraOp::Load, 8},
                                                     {PlayCameraOp::UseDefault},
                                                     {PlayCameraOp::StartMain}}));
}

// Without the start's single-gender flag a PK has no punishment: the winners stand forward and
// the results follow at once. The voices: round 0's start, then one of the finale's three.
TEST_F(PlayRoundFrameTest, APkOfMixedSidesEndsWithoutPunishment) {
    PlayStateRoom room = RoundRoom(4);
    room.genderPk      = 0;
    Make(room);
    play->SetRandom([] { return 2u << 17; });
    CPlaySession& s = play->GetSession();
    for (uint8_t slot = 0; slot < 4; ++slot) {
        s.slots[slot]->score = slot < 2 ? 500 : 100;
    }
    Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
    play->MainStep();  // the intro on the server's moment
    EndRoundZero();
    EndRoundOne();
    ASSERT_TRUE(s.rounds.gameOver);
    std::vector<uint8_t> steps;
    for (int frame = 0; frame < 10 && play->GetResultDialog() == nullptr; ++frame) {
        play->MainStep();
        steps.push_back(play->GetRoundEndStep());
    }
    EXPECT_NE(play->GetResultDialog(), nullptr);
    EXPECT_EQ(play->GetRoundFinale().winner, 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 7), 0) << "no punishment waits";
    EXPECT_EQ(Count(MSG_PLAY_PUNISHMENT), 0u);
    EXPECT_EQ(voices, (std::vector<std::string>{PLAY_ROUND_START_VOICE, "SE\\VOICE_0015.wav"}));
}

// Results that come while the rounds still run end the game early from round 1 on; in round 0
// they change nothing, and results for the open result screen are no early end.
TEST_F(PlayRoundFrameTest, EarlyResultsEndTheRoundsOnlyFromRoundOne) {
    CRoomData record;
    Make(RoundRoom(4));
    Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
    play->MainStep();
    record.m_itemUseNotice = 1;
    play->MainStep();
    EXPECT_TRUE(requests.empty()) << "round 0 plays on";

    EndRoundZero();
    ASSERT_EQ(play->GetSession().rounds.index, 1u);
    play->MainStep();
    play->MainStep();
    EXPECT_EQ(requests, (std::vector<int32_t>{PLAY_STATE_ROOM}));

    play->Exit();
    EXPECT_EQ(record.m_itemUseNotice, 0) << "the next game starts without it";
}

TEST_F(PlayRoundFrameTest, ResultsForTheOpenResultScreenAreNoEarlyEnd) {
    CRoomData record;
    Make(RoundRoom(4));
    Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
    EndRoundZero();
    EndRoundOne();
    RunToTheResults();
    ASSERT_NE(play->GetResultDialog(), nullptr);
    record.m_itemUseNotice = 1;  // as the room record takes the results
    Deliver(IntsMsg(MSG_PLAY_RESULTS, {0}));
    play->MainStep();
    EXPECT_EQ(record.m_itemUseNotice, 0);
    EXPECT_TRUE(requests.empty());
}

// The round screen's logos, cards and song card as they were shown and started; an effect
// finishes when the test says so.
struct RoundScreen {
    std::map<std::string, bool> shown;
    std::map<std::string, int>  starts;
    std::set<std::string>       finished;
    std::vector<int32_t>        sounds;  // the effects played, in order
};
class RoundScreenView final : public PlayIntroView {
public:
    explicit RoundScreenView(RoundScreen& r) : m_r(r) {}
    bool HasEffect(const std::string&) override { return true; }
    bool Shown(const std::string& c) override { return m_r.shown[c]; }
    void Show(const std::string& c, bool show) override { m_r.shown[c] = show; }
    void Move(const std::string&, float, float) override {}
    void Start(const std::string& e) override {
        ++m_r.starts[e];
        m_r.finished.erase(e);
    }
    bool Running(const std::string& e) override {
        return m_r.starts[e] > 0 && m_r.finished.count(e) == 0;
    }
    bool Finished(const std::string& e) override { return m_r.finished.count(e) != 0; }
    void Sound(int32_t index) override { m_r.sounds.push_back(index); }

private:
    RoundScreen& m_r;
};

// A single-gender PK opens round 0 with its four tiles and its voice; the song card waits for
// the last tile, comes once, and the next round brings the first start effect back but no tiles.
TEST_F(PlayRoundFrameTest, TheGenderPkTilesComeBeforeTheSongCardOfRoundZeroOnly) {
    Make(RoundRoom(4));
    RoundScreen screen;
    play->SetRoundView(std::make_unique<RoundScreenView>(screen));
    Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
    play->MainStep();
    for (const char* tile : {"PKFlag1", "PKFlag2", "PKFlag3", "PKFlag4"}) {
        EXPECT_TRUE(screen.shown[tile]) << tile;
    }
    for (const char* sweep : {"PKFlagIn1", "PKFlagIn2", "PKFlagIn3", "PKFlagIn4"}) {
        EXPECT_EQ(screen.starts[sweep], 1) << sweep;
    }
    EXPECT_EQ(voices, (std::vector<std::string>{PLAY_ROUND_START_VOICE}));
    play->MainStep();
    EXPECT_FALSE(screen.shown["s_musiclevel"]) << "the card waits for the tiles";
    EXPECT_EQ(screen.starts["Start1"], 0);

    screen.finished.insert("PKFlagIn4");
    play->MainStep();
    play->MainStep();
    for (const char* label : {"s_musicname", "s_musiclevel", "s_musicbpm"}) {
        EXPECT_TRUE(screen.shown[label]) << label;
    }
    EXPECT_EQ(screen.starts["Start1"], 1);

    EndRoundZero();
    server = 50017;
    play->MainStep();
    EXPECT_EQ(play->GetPhase(), PLAY_PHASE_CHART);
    EXPECT_EQ(screen.starts["Start1"], 2);
    EXPECT_EQ(screen.starts["PKFlagIn1"], 1);
    EXPECT_EQ(voices.size(), 1u) << "round 1 starts without the voice";
}

// A family battle: its logo at each round's start with the song card at once; won by the side
// of the local player's family, the finale shows both win cards and draws no punishment.
TEST_F(PlayRoundFrameTest, AFamilyBattleWonByTheOwnFamilyShowsBothWinCards) {
    PlayStateRoom room = RoundRoom(4, 7);
    room.genderPk      = 0;
    for (uint8_t seat = 0; seat < 4; ++seat) {
        auto player = std::make_shared<CPlayerInfo>();
        std::strncpy(player->familyName, seat < 2 ? "Rose" : "Oak", sizeof(player->familyName) - 1);
        room.players[seat] = player;
    }
    Make(room);
    RoundScreen screen;
    play->SetRoundView(std::make_unique<RoundScreenView>(screen));
    CPlaySession& s = play->GetSession();
    for (uint8_t slot = 0; slot < 4; ++slot) {
        s.slots[slot]->score = slot < 2 ? 600 : 200;
    }
    Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
    play->MainStep();
    play->MainStep();
    EXPECT_EQ(screen.starts["TransFamilly2"], 1);
    EXPECT_EQ(screen.starts["Start1"], 1);
    EndRoundZero();
    server = 50017;
    play->MainStep();
    EXPECT_EQ(screen.starts["TransFamilly2"], 1) << "still running from round 0";
    screen.finished.insert("TransFamilly2");
    EndRoundOne();
    RunToTheResults();
    EXPECT_NE(play->GetResultDialog(), nullptr);
    EXPECT_EQ(play->GetRoundFinale().winner, 0);
    EXPECT_EQ(screen.starts["TransFamillywin1"], 1);
    EXPECT_EQ(screen.starts["TransFamillywin2"], 1);
    EXPECT_EQ(screen.starts["TransPunish1"], 0);
    EXPECT_EQ(Count(MSG_PLAY_PUNISHMENT), 0u);
    EXPECT_EQ(play->GetResultDialog()->GetOwnFamily(), 1) << "the results learn the family won";
}

// The master's draw of no punishment: every seat gets 255, and the turn plate's answer leads
// straight on to the results.
TEST_F(PlayRoundFrameTest, ADrawOfNoPunishmentSendsNoneForEverySeat) {
    Make(RoundRoom(4));
    RoundScreen screen;
    play->SetRoundView(std::make_unique<RoundScreenView>(screen));
    play->SetRandom([] { return 0u; });
    play->SetRecorder(std::make_unique<CReplayRecorder>());
    play->GetRecorder()->StartRecording();
    CPlaySession& s = play->GetSession();
    for (uint8_t slot = 0; slot < 4; ++slot) {
        s.slots[slot]->score = slot < 2 ? 100 : 900;
    }
    Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
    EndRoundZero();
    EndRoundOne();
    RunToThePunishment();
    ASSERT_EQ(Count(MSG_PLAY_PUNISHMENT), 1u);
    EXPECT_EQ(sent.back().body, (std::vector<uint8_t>(6, 255)));
    Deliver(MsgWriter(MSG_PLAY_TURN_PLATE).u8s({255, 255, 255, 255}).Get());
    RunToTheResults();
    EXPECT_NE(play->GetResultDialog(), nullptr);
    // No loser changed its outfit; the round's start recorded its camera set once.
    const auto& events = play->GetRecorder()->GetEvents();
    const auto  kinds  = [&events](int32_t kind) {
        return std::count_if(events.begin(), events.end(),
                             [kind](const ReplayEvent& e) { return e.kind == kind; });
    };
    EXPECT_EQ(kinds(21), 0);
    EXPECT_EQ(kinds(PLAY_ROUND_REPLAY_CAMERAS), 1);
    EXPECT_EQ(std::count(screen.sounds.begin(), screen.sounds.end(), PLAY_ROUND_PUNISHMENT_SOUND),
              0);
}

// The punishment's sound plays once the losers take a punishment the turn plate named; a plate
// of no punishment, or of a number past the punishment table, plays none.
TEST_F(PlayRoundFrameTest, ThePunishmentSoundFollowsTheTurnPlatesNumber) {
    struct Case {
        uint8_t plate;  // the losers' byte of 4026
        size_t  sounds;
    };
    for (const Case c : {Case{2, 1}, Case{255, 0}, Case{7, 0}}) {
        SCOPED_TRACE(int(c.plate));
        sent.clear();
        Make(RoundRoom(4));
        RoundScreen screen;
        play->SetRoundView(std::make_unique<RoundScreenView>(screen));
        play->SetRandom([] { return 3u << 17; });
        CPlaySession& s = play->GetSession();
        for (uint8_t slot = 0; slot < 4; ++slot) {
            s.slots[slot]->score = slot < 2 ? 100 : 900;
        }
        Deliver(MsgWriter(MSG_PLAY_START).u32(50000).Get());
        EndRoundZero();
        EndRoundOne();
        RunToThePunishment();
        ASSERT_EQ(Count(MSG_PLAY_PUNISHMENT), 1u);
        Deliver(MsgWriter(MSG_PLAY_TURN_PLATE).u8s({c.plate, c.plate, 255, 255}).Get());
        RunToTheResults();
        EXPECT_NE(play->GetResultDialog(), nullptr);
        EXPECT_EQ(size_t(std::count(screen.sounds.begin(), screen.sounds.end(),
                                    PLAY_ROUND_PUNISHMENT_SOUND)),
                  c.sounds);
    }
}

}  // namespace rounds_test
