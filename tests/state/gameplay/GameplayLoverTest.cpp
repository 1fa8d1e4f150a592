// Lover mode headless: the couples' stands, the hearts each share lights, the front exchange and
// its glide, the winks, and the love test's reactions and places.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "MsgWriter.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "net/MsgIds.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Lover.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"

namespace lover_test {

using Seats    = std::array<PlayLoverSeat, PLAY_SEATS>;
using Partners = std::array<PlayLoverPartner, PLAY_SEATS>;

void ExpectAt(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

// --- the couples ---------------------------------------------------------------------------

TEST(PlayLoverCouples, TeamsFillCoupleSlotsInOrderAndEachCoupleStandsFemaleFirst) {
    // Seats 0-3 of teams 2, 1, 2, 1; the male of team 2 sits in the lower seat.
    const Seats seats{{{true, 2, true}, {true, 1, false}, {true, 2, false}, {true, 1, true}}};
    const PlayLoverCouples plan = PlanLoverCouples(4, seats);
    ASSERT_FALSE(plan.failed);
    EXPECT_EQ(plan.couples, 2);
    // Team 2 owns slot 0 (seats 0 and 2, female first), team 1 slot 1 (seats 1 and 3).
    EXPECT_EQ(plan.entries[0], 2);
    EXPECT_EQ(plan.entries[1], 0);
    EXPECT_EQ(plan.entries[2], 1);
    EXPECT_EQ(plan.entries[3], 3);
    EXPECT_EQ(plan.entries[4], PLAY_NO_SLOT);
    ASSERT_TRUE(plan.stands[0] && plan.stands[2]);
    ExpectAt(plan.stands[2]->position, {-20, 0, -20}, "female");
    EXPECT_FLOAT_EQ(plan.stands[2]->facing, -90);
    ExpectAt(plan.stands[0]->position, {20, 0, -20}, "male");
    EXPECT_FLOAT_EQ(plan.stands[0]->facing, 90);
    EXPECT_EQ(plan.leaderSeats[1], 0);  // team 2's first dancer, by dancer slot
    EXPECT_EQ(plan.leaderSeats[0], 1);
}

TEST(PlayLoverCouples, PlayerCountsOtherThanTwoFourOrSixFailButKeepTheirDancers) {
    for (uint32_t players : {1u, 3u, 5u}) {
        Seats seats{};
        for (uint32_t s = 0; s < players; ++s)
            seats[s] = {true, uint8_t(1 + s / 2), s % 2 == 1};
        const PlayLoverCouples plan = PlanLoverCouples(players, seats);
        EXPECT_TRUE(plan.failed) << players;
        EXPECT_EQ(plan.couples, players / 2) << players;             // their hearts still hang
        EXPECT_EQ(plan.slots[players - 1], players - 1) << players;  // still built
        EXPECT_FALSE(plan.stands[0]) << players;                     // at the origin
    }
}

TEST(PlayLoverCouples, TwoPlayersFormTheFrontCoupleWhateverTheirTeams) {
    const Seats            seats{{{false}, {true, 3, true}, {false}, {true, 3, false}}};
    const PlayLoverCouples plan = PlanLoverCouples(2, seats);
    EXPECT_EQ(plan.couples, 1);
    EXPECT_EQ(plan.entries[0], 1);  // seat 3's dancer, the female
    EXPECT_EQ(plan.entries[1], 0);
    ExpectAt(plan.stands[3]->position, {-20, 0, -20}, "female");
}

TEST(PlayLoverCouples, AnUnknownTeamOrAThirdMemberStandsNowhere) {
    const Seats            seats{{{true, 1, false},
                                  {true, 1, true},
                                  {true, 4, false},
                                  {true, 1, true},
                                  {true, 2, false},
                                  {true, 2, true}}};
    const PlayLoverCouples plan = PlanLoverCouples(6, seats);
    EXPECT_FALSE(plan.stands[2]);
    EXPECT_FALSE(plan.stands[3]);
    EXPECT_EQ(plan.entries[2], 4);
    EXPECT_EQ(plan.entries[3], 5);
}

TEST(PlayLoverCouples, SixPlayersHangTheirHeartsOverTheThreeStands) {
    const Vec3 hearts[] = {{0, 60, 10}, {-90, 60, 105}, {90, 60, 105}};
    for (uint32_t c = 0; c < 3; ++c)
        ExpectAt(*PlayLoverBigHeart(c), hearts[c], "heart");
    EXPECT_FALSE(PlayLoverBigHeart(3));
    // The right side mirrors the left; the base and middle hearts sit on the axis.
    for (uint32_t j = 1; j <= 20; ++j) {
        const auto left = *PlayLoverHeartOffset(j), right = *PlayLoverHeartOffset(20 + j);
        EXPECT_FLOAT_EQ(right[0], -left[0]) << j;
        EXPECT_FLOAT_EQ(right[1], left[1]) << j;
    }
    EXPECT_FLOAT_EQ((*PlayLoverHeartOffset(0))[1], -87);
    EXPECT_FLOAT_EQ((*PlayLoverHeartOffset(41))[1], 47);
    EXPECT_FALSE(PlayLoverHeartOffset(42));
}

// --- the hearts ----------------------------------------------------------------------------

TEST(PlayLoverHearts, ASideLightsItsShareOfTwentyCountedInFloat) {
    struct Case {
        uint32_t perfect, notes, hearts;
    };
    const Case cases[] = {{95, 100, 19}, {96, 100, 20}, {80, 100, 16}, {100, 100, 20},
                          {0, 100, 0},   {5, 0, 0}};  // a chart of no notes lights nothing
    for (const Case& c : cases) {
        EXPECT_EQ(PlayLoverHeartCount(PlayLoverRatio(c.perfect, c.notes)), c.hearts)
            << c.perfect << " of " << c.notes;
    }
}

TEST(PlayLoverHearts, CoupleScoreIsTheMeanShareAndAKnockedDownPartnerAddsNothing) {
    struct Case {
        PlayLoverPartner a, b;
        uint32_t         notes;
        float            score;
    };
    const Case cases[] = {
        {{true, 80, 500}, {true, 80, 500}, 100, 0.8f},
        {{true, 80, 500}, {true, 80, -150}, 100, 0.4f},  // life -150 adds 0
        {{true, 80, 500}, {false, 80, 500}, 100, 0.4f},
        {{true, 80, 500}, {true, 80, 500}, 0, 0.0f},  // no notes: no division by 0
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(PlayLoverCoupleScore(c.a, c.b, c.notes), c.score) << c.b.life;
    }
    EXPECT_GE(PlayLoverCoupleScore({true, 80, 1}, {true, 80, 1}, 100), PLAY_LOVER_WIN_SCORE);
}

struct PlayLoverHeartsFrame : ::testing::Test {
    // Three couples: slot c holds dancer slots 2c (female) and 2c + 1, seated in seat order.
    void SetUp() override {
        Seats seats;
        for (uint8_t s = 0; s < 6; ++s)
            seats[s] = {true, uint8_t(1 + s / 2), s % 2 == 1};
        const PlayLoverCouples plan = PlanLoverCouples(6, seats);
        hearts.Reset(plan.SeatsOfEntries(), plan.couples);
        for (uint8_t s = 0; s < 6; ++s) {
            partners[s] = {true, 0, 500};
        }
    }
    CPlayLoverHearts::Frame Step(uint32_t now) {
        CPlayLoverHearts::Frame f;
        hearts.Update(now, 100, partners, {true, true, true}, f);
        return f;
    }
    CPlayLoverHearts hearts;
    Partners         partners{};
};

TEST_F(PlayLoverHeartsFrame, MiddleHeartNeedsSharesSummingToNineteenTenths) {
    struct Case {
        uint32_t a, b;
        bool     middle;
    };
    for (const Case& c : {Case{95, 95, true}, Case{94, 95, false}}) {
        SetUp();
        partners[0].perfect = c.a;
        partners[1].perfect = c.b;
        const auto f        = Step(0);
        EXPECT_EQ(f.middle[0], c.middle) << c.a << "+" << c.b;
        EXPECT_TRUE(f.base[0]);
        EXPECT_EQ(f.litA[0], PlayLoverHeartCount(PlayLoverRatio(c.a, 100)));
    }
}

TEST_F(PlayLoverHeartsFrame, NoPerfectLightsNoBaseHeartAndNobodyLeads) {
    const auto f = Step(0);
    EXPECT_FALSE(f.base[0] || f.base[1] || f.base[2]);
    EXPECT_FALSE(f.exchangedWith);
    EXPECT_EQ(f.eventCount, 0u);
}

TEST_F(PlayLoverHeartsFrame, EachNewHeartIsRecordedOnceAndCountsNeverFall) {
    partners[2].perfect = 10;  // couple 1's female: 2 hearts
    auto f              = Step(0);
    ASSERT_TRUE(f.exchangedWith);  // couple 1 leads and comes to the front
    // Base heart once, two side hearts, four dancers and two hearts moving.
    std::vector<int32_t> kinds, seats;
    for (size_t i = 0; i < f.eventCount; ++i) {
        kinds.push_back(f.events[i].kind);
        seats.push_back(f.events[i].seat);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{12, 12, 12, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(seats, (std::vector<int32_t>{0xF1, 2, 2, 0, 1, 2, 3, 0xF1, 0xF0}));
    hearts.EndGlide();
    partners[2].knockedOut = true;  // out: its share is 0, but lit hearts stay lit
    f                      = Step(2000);
    EXPECT_EQ(f.litA[0], 2u);
    EXPECT_EQ(f.eventCount, 0u);
}

TEST_F(PlayLoverHeartsFrame, EqualSumsKeepTheLowerSlotInFront) {
    partners[0].perfect = partners[2].perfect = 50;
    EXPECT_FALSE(Step(0).exchangedWith);
}

TEST_F(PlayLoverHeartsFrame, ALeaderInSlotTwoSwapsWithTheFrontAndSlotOneStays) {
    partners[4].perfect = 60;
    partners[5].perfect = 30;
    partners[2].perfect = 40;
    const auto f        = Step(100);
    ASSERT_EQ(f.exchangedWith, 2);
    EXPECT_EQ(hearts.Seats()[0], 4);
    EXPECT_EQ(hearts.Seats()[1], 5);
    EXPECT_EQ(hearts.Seats()[2], 2);  // slot 1 untouched
    EXPECT_EQ(hearts.Seats()[4], 0);
    EXPECT_EQ(hearts.Seats()[5], 1);
    EXPECT_EQ(f.litA[0], 12u);  // the hearts travel with their couple
    EXPECT_EQ(hearts.Lit(2, 0), 0u);
    const auto& g = hearts.GetGlide();
    ExpectAt(g.targets[0], {65, 0, 75}, "front female goes back");
    ExpectAt(g.targets[3], {20, 0, -20}, "leader male comes forward");
    ExpectAt(g.heartTargets[0], {90, 60, 105}, "old front heart");
    ExpectAt(g.heartTargets[1], {0, 60, 10}, "leader heart");
}

TEST_F(PlayLoverHeartsFrame, ANewLeaderWaitsOutTheGlide) {
    partners[2].perfect = 10;
    ASSERT_TRUE(Step(1000).exchangedWith);
    partners[4].perfect = 90;  // couple 2 now leads
    EXPECT_FALSE(Step(1500).exchangedWith);
    EXPECT_FALSE(hearts.GlideDone(1999));
    ASSERT_TRUE(hearts.GlideDone(2000));  // exact at 1000 ms
    hearts.EndGlide();
    EXPECT_EQ(Step(2000).exchangedWith, 2);
}

TEST(PlayLoverHearts, AGlideStepsATenthOfTheWay) {
    const Vec3 p = PlayLoverGlideStep({-20, 0, -20}, {80, 10, 80});
    ExpectAt(p, {-10, 1, -10}, "step");
}

TEST(PlayLoverHearts, WinksStepEveryTwoHundredMilliseconds) {
    const auto lit = [](const CHeartWink& w) {
        std::vector<uint32_t> out;
        w.Highlight([&out](uint32_t h) { out.push_back(h); });
        return out;
    };
    CHeartWink chase(1000, 0);
    chase.SetLimits(2, 1);
    EXPECT_EQ(lit(chase), (std::vector<uint32_t>{1, 21}));
    chase.Advance(1199);
    EXPECT_EQ(lit(chase), (std::vector<uint32_t>{1, 21}));
    chase.Advance(1200);
    EXPECT_EQ(lit(chase), (std::vector<uint32_t>{2}));  // B passed its limit and rests
    chase.Advance(1400);
    EXPECT_EQ(lit(chase), (std::vector<uint32_t>{21}));

    CHeartWink blink(0, 1);
    blink.SetLimits(4, 3);
    EXPECT_EQ(lit(blink), (std::vector<uint32_t>{1, 3, 21, 23}));
    blink.Advance(200);
    EXPECT_EQ(lit(blink), (std::vector<uint32_t>{2, 4, 22}));
}

// The wink runs one past the first lit heart still lighting up, and keeps its reach while
// every lit heart rests.
TEST(PlayLoverHearts, AWinkRunsOnePastTheFirstHeartStillLightingUp) {
    struct Case {
        uint32_t                lit;
        std::vector<uint32_t>   playing;
        std::optional<uint32_t> limit;
    };
    const Case cases[] = {
        {5, {5}, 6},
        {5, {3, 5}, 4},
        {5, {}, std::nullopt},
        {2, {4}, std::nullopt},  // an unlit heart does not count
        {20, {20}, 21},
        {0, {1}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lit);
        const auto limit = PlayLoverWinkLimit(c.lit, [&](uint32_t j) {
            return std::find(c.playing.begin(), c.playing.end(), j) != c.playing.end();
        });
        EXPECT_EQ(limit, c.limit);
    }
}

// --- the love test -------------------------------------------------------------------------

TEST(PlayLoveTest, ReactionByScoreAndChartLength) {
    struct Case {
        float                  score;
        uint32_t               notes;
        std::optional<uint8_t> category;
        bool                   photo, effect;
    };
    const Case cases[] = {
        {0.7f, 600, std::nullopt, false, false},
        {0.71f, 600, 13, false, false},
        {0.8f, 250, 13, true, false},
        {0.8f, 600, 14, true, false},
        {0.9f, 250, 14, true, false},
        {0.9f, 600, 15, true, false},
        {0.99f, 250, 14, true, false},
        {0.99f, 350, 15, true, false},
        {0.99f, 600, 16, true, true},
    };
    for (const Case& c : cases) {
        const auto r = PlayLoveReactionOf(c.score, PlayLoverNoteClass(c.notes), 0, false);
        EXPECT_EQ(r.category, c.category) << c.score << " on " << c.notes;
        EXPECT_EQ(r.photo, c.photo) << c.score << " on " << c.notes;
        EXPECT_EQ(r.effect, c.effect) << c.score << " on " << c.notes;
        EXPECT_EQ(r.firstIndex, c.category == 13) << c.score;
    }
}

TEST(PlayLoveTest, AnItemDecidesTheReactionWhateverTheScore) {
    const auto r = PlayLoveReactionOf(0.1f, 0, 100893, false);
    EXPECT_EQ(r.category, 39);
    EXPECT_TRUE(r.itemCamera);
    EXPECT_FALSE(r.photo);
    EXPECT_TRUE(PlayLoveReactionOf(0.85f, 0, 100893, false).photo);
    EXPECT_EQ(PlayLoveReactionOf(0.99f, 2, 100892, false).category, 38);
    EXPECT_EQ(PlayLoveReactionOf(0.99f, 2, 100894, true).category, std::nullopt);  // knocked out
    EXPECT_EQ(PlayLoveReactionOf(0.99f, 2, 12345, false).category, std::nullopt);
}

TEST(PlayLoveTest, ACategoryWithoutMotionsPlaysNone) {
    EXPECT_EQ(PlayLoveMotionIndex(0xFFFFFFFFu, 0), std::nullopt);
    EXPECT_EQ(PlayLoveMotionIndex(3u << 17, 2), 1u);
}

TEST(PlayLoveTest, PartnersTakeTheirReactionPlaces) {
    struct Case {
        uint8_t              category;
        uint32_t             index;
        bool                 male;
        Vec3                 at;
        std::optional<float> facing;
    };
    const Vec3 centre{-20, 0, -20};
    const Case cases[] = {
        {13, 0, false, centre, std::nullopt},
        {14, 0, true, {-35, 0, -20}, std::nullopt},
        {14, 1, false, centre, std::nullopt},
        {15, 0, false, {13.551f, 0, -1.137f}, std::nullopt},
        {15, 0, true, {-11.868f, 0, -0.972f}, std::nullopt},
        {16, 1, true, {13.604f, 0, -1.298f}, 90.0f},
        {16, 3, true, {-55, 0, -20}, std::nullopt},
        {38, 7, false, {-29.958f, 0, -20}, -90.0f},
        {39, 0, true, {12.196f, 0, 30}, 90.0f},
        {40, 1, false, {-23.87f, 0, -10}, -90.0f},
        {16, 4, false, centre, std::nullopt},  // past the table: where it stands
    };
    for (const Case& c : cases) {
        const PlayLovePlace p = PlayLovePlacement(c.category, c.index, c.male, centre);
        ExpectAt(p.position, c.at, "place");
        EXPECT_EQ(p.facing, c.facing) << int(c.category) << "/" << c.index;
    }
}

// --- in the play state ----------------------------------------------------------------------

class PlayLoverState : public ::testing::Test {
protected:
    struct Sent {
        uint16_t             id;
        int32_t              flag;
        std::vector<uint8_t> body;
    };
    // Seats 0.. with the given teams and genders (1 male).
    void Make(const std::vector<std::pair<uint8_t, uint8_t>>& seats,
              const std::function<void(PlayStateRoom&)>&      adjust = nullptr) {
        m_sent.clear();
        m_requests.clear();
        PlayStateRoom room;
        room.bytes.gameKind = 2;
        room.noteSettings.assign(84, 0);
        for (size_t seat = 0; seat < seats.size(); ++seat) {
            room.seated[seat]  = true;
            room.teams[seat]   = seats[seat].first;
            room.genders[seat] = seats[seat].second;
        }
        if (adjust) {
            adjust(room);
        }
        m_play = std::make_unique<CStateGameplay>(room);
        m_play->SetClock([this] { return m_now; });
        m_play->SetSender([this](const CMsg& msg, int32_t flag) {
            m_sent.push_back(
                {msg.GetID(), flag, {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        });
        m_play->SetStateRequest([this](int32_t id) { m_requests.push_back(id); });
        m_play->SetPlayLoad([] {});
        m_play->SetChartSetup([this, room] {
            CPlaySession& s = m_play->GetSession();
            for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
                if (room.seated[seat]) {
                    s.Seat(seat, std::make_unique<CDancer>(room.genders[seat], nullptr));
                    s.replays[seat] = std::make_unique<CDancer>(room.genders[seat], nullptr);
                }
            }
            m_play->CreateLoverDancers();
        });
        m_play->Initialize();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_play->GetPhase() == PLAY_PHASE_LOADING &&
               std::chrono::steady_clock::now() < deadline) {
            m_play->MainStep();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::unique_ptr<CStateGameplay> m_play;
    uint32_t                        m_now = 1000;
    std::vector<Sent>               m_sent;
    std::vector<int32_t>            m_requests;
};

TEST_F(PlayLoverState, CouplesStandOnTheirPlacesWithTheirReplayDancersUnderTheirHearts) {
    Make({{2, 1}, {1, 0}, {2, 0}, {1, 1}});
    ASSERT_EQ(m_play->GetPhase(), PLAY_PHASE_WAIT_START);
    ASSERT_FALSE(m_sent.empty());
    EXPECT_EQ(m_sent.back().id, MSG_PLAY_READY);
    CPlaySession& s = m_play->GetSession();
    // Each stand's second point is 10 behind it; the replay dancers follow the gender sort.
    for (const CDancer* d : {s.DancerAtSeat(2), s.replays[2].get()}) {
        ExpectAt(d->basePosition, {-20, 0, -20}, "female");
        ExpectAt(d->secondStand, {-20, 0, -30}, "female's second point");
        EXPECT_FLOAT_EQ(d->yaw, -90);
        EXPECT_EQ(d->teamIndex, 0);
    }
    for (const CDancer* d : {s.DancerAtSeat(0), s.replays[0].get()}) {
        ExpectAt(d->basePosition, {20, 0, -20}, "male");
        ExpectAt(d->secondStand, {20, 0, -30}, "male's second point");
        EXPECT_FLOAT_EQ(d->yaw, 90);
    }
    ExpectAt(s.DancerAtSeat(1)->basePosition, {-105, 0, 75}, "team 1's female");
    ExpectAt(s.DancerAtSeat(3)->secondStand, {-65, 0, 65}, "team 1's male's second point");
    EXPECT_EQ(s.DancerAtSeat(3)->teamIndex, 1);
    EXPECT_EQ(m_play->GetLoverHearts().Couples(), 2);
    EXPECT_NE(m_play->GetBigHeart(1), nullptr);
    EXPECT_EQ(m_play->GetBigHeart(2), nullptr);
    EXPECT_NE(m_play->GetHeart(1, 41), nullptr);
    // A few frames of play light nothing on a chart without notes, and the best score does not
    // take the solo front: the couples keep their stands.
    s.phase                  = PLAY_PHASE_PLAYING;
    s.DancerAtSeat(3)->score = 900;
    for (int i = 0; i < 3; ++i, m_now += 16)
        m_play->MainStep();
    EXPECT_EQ(m_play->GetLoverHearts().Lit(0, 0), 0u);
    ExpectAt(s.DancerAtSeat(3)->basePosition, {-65, 0, 75}, "team 1's male");
}

// The results start the replay behind the result screen, for players only: the replay dancers
// take the stage and the couples' hearts light again from nothing, as the song lit them.
TEST_F(PlayLoverState, TheReplayViewStartsForPlayersOnlyAndRelightsTheHearts) {
    for (const bool spectator : {true, false}) {
        SCOPED_TRACE(spectator);
        Make({{1, 0}, {1, 1}});
        auto recorder = std::make_unique<CReplayRecorder>();
        recorder->SetClock([this] { return m_now; });
        recorder->Reset();
        recorder->StartRecording();
        // What the song lit: two hearts on the first member's side, then the base heart.
        for (const int32_t seat : {0, 0, int32_t(PLAY_LOVER_HEART_SEAT)}) {
            recorder->RecordEvent(0, seat, PLAY_LOVER_EVENT_HEART, 0, 0, 0, -1);
        }
        m_play->SetRecorder(std::move(recorder));
        CPlaySession& s   = m_play->GetSession();
        s.rules.spectator = spectator;
        m_play->ShowHearts(0, 5, 5, true, true);  // as the song left them
        m_play->StartReplayView();
        EXPECT_EQ(m_play->GetReplayView() != nullptr, !spectator);
        EXPECT_EQ(s.replayPlaying, !spectator);
        ASSERT_NE(m_play->GetBigHeart(0), nullptr);
        EXPECT_TRUE(m_play->GetBigHeart(0)->IsVisible());
        const auto lit = [this] {
            std::vector<uint32_t> shown;
            for (uint32_t j = 0; j < PLAY_LOVER_HEARTS; ++j) {
                if (m_play->GetHeart(0, j)->IsVisible())
                    shown.push_back(j);
            }
            return shown;
        };
        if (spectator) {
            EXPECT_EQ(lit().size(), 12u) << "a spectator's hearts stay as they were";
            continue;
        }
        EXPECT_TRUE(lit().empty());
        for (int i = 0; i < 10; ++i, m_now += 16)
            m_play->MainStep();
        EXPECT_EQ(lit(), (std::vector<uint32_t>{0, 1, 2}));
    }
}

// Three players: the dance ends for this client at once, the dancers stand at the origin, and
// the one pair the count makes still gets its heart frame over the front stand, unlit.
TEST_F(PlayLoverState, ThreePlayersEndTheDanceInsteadOfPlaying) {
    Make({{1, 0}, {1, 1}, {2, 0}});
    EXPECT_TRUE(m_play->LoverSetupFailed());
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_LEAVING);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].id, MSG_PLAY_DANCE_END);
    EXPECT_EQ(m_sent[0].flag, 1);
    EXPECT_EQ(m_sent[0].body, (std::vector<uint8_t>{1, 0}));
    ASSERT_NE(m_play->GetBigHeart(0), nullptr);
    EXPECT_EQ(m_play->GetBigHeart(1), nullptr);
    for (uint32_t j = 0; j < PLAY_LOVER_HEARTS; ++j) {
        ASSERT_NE(m_play->GetHeart(0, j), nullptr) << j;
        EXPECT_FALSE(m_play->GetHeart(0, j)->IsVisible()) << j;
    }
    CPlaySession& s = m_play->GetSession();
    for (uint8_t seat = 0; seat < 3; ++seat) {
        ExpectAt(s.DancerAtSeat(seat)->basePosition, {0, 0, 0}, "at the origin");
    }
    m_play->MainStep();
    EXPECT_EQ(m_sent.size(), 1u);
}

// A festive gift reveal after the song takes the couples' heart frames down.
TEST_F(PlayLoverState, AGiftRevealTakesTheHeartFramesDown) {
    Make({{1, 0}, {1, 1}}, [](PlayStateRoom& room) {
        room.festiveKind = 1;
        room.names[0]    = "Ann";
        room.names[1]    = "Bob";
    });
    ASSERT_NE(m_play->GetBigHeart(0), nullptr);
    m_play->OpenResultDialog();
    MsgWriter gifts(MSG_GIFT_RECORDS);
    gifts.i32(1).i32(100965).str("Ann").str("Bob").u8(1);
    m_play->OnMessage(gifts.Get());
    ASSERT_TRUE(m_play->GetSession().giftRevealA);
    EXPECT_EQ(m_play->GetBigHeart(0), nullptr);
    EXPECT_EQ(m_play->GetHeart(0, 0), nullptr);
}

// The song over, the replay behind the results: the pet's change sound plays once.
TEST_F(PlayLoverState, TheSongOverSoundsThePetOnce) {
    CSoundMgr        sound;
    std::vector<int> heard;
    sound.SetEffectListener([&heard](int index) { heard.push_back(index); });
    Make({{1, 0}, {1, 1}}, [](PlayStateRoom& room) {
        auto own = std::make_shared<CPlayerInfo>();
        own->SetPet(0, std::make_unique<CAvatarInfo>());
        own->SetCarriedPet(0);
        room.players[0] = own;
    });
    m_play->GetSession().phase = PLAY_PHASE_OVER;
    for (int i = 0; i < 3; ++i, m_now += 100)
        m_play->MainStep();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 142), 1);
}

// --- after the song: the end motions, the love test and the photos ---------------------------

class PlayLoverEnd : public PlayLoverState {
protected:
    // Three couples (seats 0-1, 2-3, 4-5, female first) with these PERFECT counts of `notes`;
    // seat 0 is the local player unless `adjust` says otherwise.
    void Play(const std::array<uint32_t, 6>& perfect, uint32_t notes,
              const std::function<void(PlayStateRoom&)>& adjust = nullptr) {
        Make({{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}, adjust);
        auto recorder = std::make_unique<CReplayRecorder>();
        recorder->SetClock([this] { return m_now; });
        recorder->Reset();
        recorder->StartRecording();
        m_play->SetRecorder(std::move(recorder));
        m_play->SetLoverNotes(notes);
        m_play->SetRandom([this] { return (m_draws++) << 17; });  // 0, 1, 2, ... after >> 17
        m_play->SetPhotoSaver([this] {
            m_photos.push_back(m_play->GetLoveTestCouple());
            return true;
        });
        CPlaySession& s = m_play->GetSession();
        for (uint8_t seat = 0; seat < 6; ++seat) {
            s.DancerAtSeat(seat)->perfect = perfect[seat];
            s.DancerAtSeat(seat)->life    = 500;
        }
        s.phase = PLAY_PHASE_PLAYING;
        m_play->HandOffSongEnd();
    }
    // Frames 100 ms apart until the result screen opens (or a minute has passed).
    void RunToResults() {
        for (int i = 0; i < 600 && m_play->GetResultDialog() == nullptr; ++i, m_now += 100) {
            m_play->MainStep();
            m_steps.push_back(m_play->GetLoveTestStep());
        }
    }
    // The love test's own recorded events: kind, seat byte, fourth parameter.
    std::vector<std::array<int32_t, 3>> LoveEvents() const {
        std::vector<std::array<int32_t, 3>> out;
        for (const ReplayEvent& e : m_play->GetRecorder()->GetEvents()) {
            if (e.kind == 7 || (e.kind >= 14 && e.kind <= 17))
                out.push_back({e.kind, e.seat, e.p4});
        }
        return out;
    }
    uint32_t              m_draws = 0;
    std::vector<uint8_t>  m_photos;
    std::vector<uint32_t> m_steps;
};

// 0.8 is photographed, 0.71 reacts without a photo, 0.7 does neither; one frame style serves
// the game, the picture is kept for the own couple only, and the results follow the last one.
TEST_F(PlayLoverEnd, CouplesOfEightTenthsArePhotographedAndTheResultsFollow) {
    // 250 notes: 200 + 200 (0.8), 175 + 180 (0.71), 175 + 175 (0.7).
    Play({200, 200, 175, 180, 175, 175}, 250);
    RunToResults();
    ASSERT_NE(m_play->GetResultDialog(), nullptr);
    EXPECT_EQ(m_play->GetLoveTestStep(), 0u);
    EXPECT_EQ(m_photos, (std::vector<uint8_t>{0}));
    using E             = std::array<int32_t, 3>;
    const int32_t style = m_play->GetPhotoStyle();
    EXPECT_GE(style, 0);
    EXPECT_LT(style, 3);
    EXPECT_EQ(LoveEvents(), (std::vector<E>{{14, 255, -1},
                                            {15, 0, -1},
                                            {16, 255, -1},
                                            {17, 255, style},
                                            {15, 1, -1},
                                            {15, 2, -1},
                                            {15, 3, -1},
                                            {7, 255, -1}}));
    // The frame went with the last couple; the couple tested last stood alone at centre stage.
    EXPECT_FALSE(m_play->PhotoFrameOpen());
    CPlaySession& s = m_play->GetSession();
    ExpectAt(s.DancerAtSeat(4)->basePosition, {-20, 0, 0}, "tested female");
    ExpectAt(s.DancerAtSeat(5)->basePosition, {20, 0, 0}, "tested male");
    ExpectAt(s.DancerAtSeat(5)->secondStand, {20, 0, 65}, "tested male's second point");
    // Off stage: far behind the stage camera (a dancer keeps to the floor).
    EXPECT_FLOAT_EQ(s.DancerAtSeat(0)->basePosition.x, 0);
    EXPECT_FLOAT_EQ(s.DancerAtSeat(0)->basePosition.z, -1500);
    // The shutter waited a second under the frame, the photo five more.
    const auto frames = std::count(m_steps.begin(), m_steps.end(), 7u);
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 11);
    EXPECT_GE(std::count(m_steps.begin(), m_steps.end(), 8u), 49);
}

TEST_F(PlayLoverEnd, TwoPhotosShareOneFrameStyleAndOnlyPartnersKeepAPicture) {
    struct Case {
        const char*          what;
        uint8_t              ownSeat;
        bool                 spectator;
        std::vector<uint8_t> photos;
    };
    const Case cases[] = {
        {"first couple's player", 0, false, {0}},
        {"second couple's player", 3, false, {1}},
        {"third couple's player", 5, false, {}},
        {"spectator", 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_photos.clear();
        Play({240, 240, 230, 230, 10, 10}, 250,
             [&](PlayStateRoom& room) { room.ownSeat = c.ownSeat; });
        CPlaySession& s = m_play->GetSession();
        if (c.spectator) {
            s.rules.spectator = true;
            s.rules.dancer    = nullptr;
        }
        RunToResults();
        EXPECT_EQ(m_photos, c.photos);
        if (c.spectator)
            continue;
        std::vector<int32_t> styles;
        for (const auto& e : LoveEvents()) {
            if (e[0] == 17)
                styles.push_back(e[2]);
        }
        // The random draws go on between the photos; the style was drawn once.
        ASSERT_EQ(styles.size(), 2u);
        EXPECT_EQ(styles[0], styles[1]);
    }
}

// The end motions start with sound 25 and, once a game, the pet's change sound for a player
// who carries a pet; when they have played the love test stands on the floor whatever idle
// style the couples flew or rode in.
TEST_F(PlayLoverEnd, TheEndMotionsSoundThePetOnceAndTheLoveTestStandsOnTheFloor) {
    struct Case {
        const char* what;
        bool        pet, spectator;
        int         petSounds;
    };
    const Case cases[] = {
        {"a player with a pet", true, false, 1},
        {"a player without", false, false, 0},
        {"a spectator with a pet", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSoundMgr        sound;
        std::vector<int> heard;
        sound.SetEffectListener([&heard](int index) { heard.push_back(index); });
        Play({240, 240, 10, 10, 10, 10}, 250, [&](PlayStateRoom& room) {
            auto own = std::make_shared<CPlayerInfo>();
            if (c.pet) {
                auto pet   = std::make_unique<CAvatarInfo>();
                pet->petId = 7;
                own->SetPet(0, std::move(pet));
                own->SetCarriedPet(0);
            }
            room.players[0] = own;
        });
        CPlaySession& s   = m_play->GetSession();
        s.rules.spectator = c.spectator;
        for (uint8_t seat = 0; seat < 6; ++seat) {
            s.DancerAtSeat(seat)->raisedFlag = 1;
            s.DancerAtSeat(seat)->flagB      = 1;
        }
        for (int i = 0; i < 50 && m_play->GetLoveTestStep() == 0; ++i, m_now += 100)
            m_play->MainStep();
        ASSERT_NE(m_play->GetLoveTestStep(), 0u);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 25), 1);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 142), c.petSounds);
        for (uint8_t seat = 0; seat < 6; ++seat) {
            EXPECT_EQ(s.DancerAtSeat(seat)->raisedFlag, 0) << int(seat);
            EXPECT_EQ(s.DancerAtSeat(seat)->flagB, 0) << int(seat);
        }
        RunToResults();
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 142), c.petSounds) << "once a game";
    }
}

// The heart frames go on winking over the stands through the love test and under the results.
TEST_F(PlayLoverEnd, TheHeartsWinkOnThroughTheLoveTestAndTheResults) {
    Play({240, 240, 10, 10, 10, 10}, 250);
    for (int i = 0; i < 50 && m_play->GetLoveTestStep() == 0; ++i, m_now += 100)
        m_play->MainStep();
    ASSERT_NE(m_play->GetLoveTestStep(), 0u);
    const CHeartWink* const wink = m_play->GetHeartWink(0);
    ASSERT_NE(wink, nullptr);
    const uint32_t before = wink->LastStep(0);
    m_now += 300;
    m_play->MainStep();
    EXPECT_EQ(wink->LastStep(0), m_now) << "the love test";
    RunToResults();
    ASSERT_NE(m_play->GetResultDialog(), nullptr);
    m_now += 300;
    m_play->MainStep();
    EXPECT_EQ(wink->LastStep(0), m_now) << "the results";
    EXPECT_NE(before, m_now);
}

TEST_F(PlayLoverEnd, APartnerRoomSkipsTheLoveTest) {
    Play({250, 250, 250, 250, 250, 250}, 250, [](PlayStateRoom& room) { room.partnerGame = 1; });
    RunToResults();
    ASSERT_NE(m_play->GetResultDialog(), nullptr);
    EXPECT_TRUE(m_photos.empty());
    EXPECT_EQ(std::count(m_steps.begin(), m_steps.end(), 2u), 0);
    using E = std::array<int32_t, 3>;
    EXPECT_EQ(LoveEvents(), (std::vector<E>{{7, 255, -1}}));
}

// A love-test item sets the reaction whatever the score; the item's photo needs 0.8 all the same.
TEST_F(PlayLoverEnd, AnItemReactsWhateverTheScore) {
    Play({10, 10, 10, 10, 10, 10}, 250, [](PlayStateRoom& room) { room.loveItems[0] = 100893; });
    for (int i = 0; i < 100 && m_play->GetLoveTestCouple() == 0; ++i, m_now += 100)
        m_play->MainStep();
    // Category 39 places the couple apart, facing each other; the next couple, without an
    // item and at 0.04, stands at centre without reacting.
    CPlaySession& s = m_play->GetSession();
    ExpectAt(s.DancerAtSeat(0)->basePosition, {-28.406f, 0, 30}, "female");
    EXPECT_FLOAT_EQ(s.DancerAtSeat(0)->yaw, -90);
    ExpectAt(s.DancerAtSeat(1)->basePosition, {12.196f, 0, 30}, "male");
    EXPECT_FLOAT_EQ(s.DancerAtSeat(1)->yaw, 90);
    RunToResults();
    ASSERT_NE(m_play->GetResultDialog(), nullptr);
    EXPECT_TRUE(m_photos.empty());
    EXPECT_FLOAT_EQ(s.DancerAtSeat(2)->basePosition.z, -1500) << "off stage";
    EXPECT_FLOAT_EQ(s.DancerAtSeat(2)->yaw, 0);
}

// A reaction plays at the motions' own pace, whatever tempo the song's dance left on the figure.
TEST_F(PlayLoverEnd, AReactionPlaysAtTheMotionsOwnPace) {
    Play({190, 190, 10, 10, 10, 10}, 250);  // 0.76: category 13
    CDancer* const female   = m_play->GetSession().DancerAtSeat(0);
    auto* const    skeleton = new CHierarchyResource();
    auto* const    model    = new CAvatarModel(skeleton);
    female->ReplaceModel(model);
    skeleton->Release();
    CMotionPlayer* const player = model->GetHierarchy()->GetMotionPlayer();
    player->m_speed             = 0.05f;  // as a fast song's dance leaves it
    for (int i = 0; i < 100 && m_play->GetLoveTestStep() != 3; ++i, m_now += 100)
        m_play->MainStep();
    ASSERT_EQ(m_play->GetLoveTestStep(), 3u);
    EXPECT_FLOAT_EQ(player->m_speed, 0.03f);
}

TEST_F(PlayLoverEnd, ANewFrameReplacesTheOneHeld) {
    Play({240, 240, 10, 10, 10, 10}, 250);
    for (int i = 0; i < 100 && !m_play->PhotoFrameOpen(); ++i, m_now += 100)
        m_play->MainStep();
    ASSERT_TRUE(m_play->PhotoFrameOpen());
    // A second camera end while the frame is held is ignored rather than opening a second one.
    m_play->OnPhotoCameraEnd();
    EXPECT_TRUE(m_play->PhotoFrameOpen());
    RunToResults();
    EXPECT_FALSE(m_play->PhotoFrameOpen());
}

// --- the intro ------------------------------------------------------------------------------

TEST_F(PlayLoverState, TheCouplesPoseOnTheIntroCamerasAndKeysCountAfterTheLast) {
    struct Case {
        std::vector<std::pair<uint8_t, uint8_t>> seats;
        std::vector<int32_t>                     poseSeats;    // the females' seats in pose order
        uint32_t                                 enableAfter;  // camera ends
    };
    const Case cases[] = {
        {{{1, 0}, {1, 1}, {2, 0}, {2, 1}}, {2, 0}, 2},
        {{{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}, {4, 2, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seats.size());
        Make(c.seats);
        auto recorder = std::make_unique<CReplayRecorder>();
        recorder->SetClock([this] { return m_now; });
        recorder->Reset();
        recorder->StartRecording();
        m_play->SetRecorder(std::move(recorder));
        m_play->GetSession().phase = PLAY_PHASE_INTRO;
        m_play->MainStep();
        EXPECT_FALSE(m_play->LoverInputEnabled());
        for (uint32_t end = 0; end < c.enableAfter; ++end) {
            EXPECT_FALSE(m_play->LoverInputEnabled()) << end;
            m_play->OnIntroCameraEnd(int32_t(end));
        }
        EXPECT_TRUE(m_play->LoverInputEnabled());
        for (int end = 0; end < 5; ++end)
            m_play->OnIntroCameraEnd(0);  // the list wraps: nothing more poses
        std::vector<int32_t> poses;
        for (const ReplayEvent& e : m_play->GetRecorder()->GetEvents()) {
            if (e.kind == 13 && e.p1 == PLAY_LOVER_POSE) {
                EXPECT_LT(e.p2, 3);
                poses.push_back(e.seat);
            }
        }
        EXPECT_EQ(poses, c.poseSeats);
    }
    // Two players have no intro: keys count from the start.
    Make({{1, 0}, {1, 1}});
    m_play->GetSession().phase = PLAY_PHASE_INTRO;
    m_play->MainStep();
    EXPECT_TRUE(m_play->LoverInputEnabled());
}


// A score heard redraws lover mode's panel: the dance-mat players ahead of the keyboard
// players, or in a room of pairs each couple through its better partner, the own rank then
// counting the teams.
TEST_F(PlayLoverState, AnEchoRanksTheMatsFirstOrTheCouplesByTheirBetterPartner) {
    struct Case {
        const char*                 what;
        uint8_t                     teamLayout;
        std::array<uint8_t, 4>      teams, genders, inputs;
        std::array<uint32_t, 4>     scores;
        std::array<uint8_t, 4>      rowSeats;  // rows 0..3
        uint32_t                    ownRank, count;
    };
    const Case cases[] = {
        {"solo", 0, {1, 1, 2, 2}, {1, 0, 1, 0}, {1, 0, 1, 0}, {900, 100, 800, 200},
         {3, 1, 0, 2}, 3, 4},
        {"pairs", 1, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 0, 0, 0}, {100, 200, 400, 50},
         {2, 3, 1, 0}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<uint8_t, uint8_t>> seats;
        for (size_t i = 0; i < 4; ++i) {
            seats.emplace_back(c.teams[i], c.genders[i]);
        }
        Make(seats, [&c](PlayStateRoom& room) {
            room.teamLayout = c.teamLayout;
            for (size_t i = 0; i < 4; ++i) {
                room.players[i]              = std::make_shared<CPlayerInfo>();
                room.players[i]->inputDevice = c.inputs[i];
            }
        });
        CPlaySession& s = m_play->GetSession();
        ASSERT_EQ(s.dancerCount, 4u);
        std::vector<PlayRankPanel> panels;
        s.hooks.drawRankPanel = [&panels](const PlayRankPanel& p) { panels.push_back(p); };
        for (uint8_t seat = 0; seat < 4; ++seat) {
            s.DancerAtSeat(seat)->team  = c.teams[seat];
            s.DancerAtSeat(seat)->score = c.scores[seat];
        }
        s.phase = PLAY_PHASE_PLAYING;
        s.OnMessage(MsgWriter(MSG_PLAY_ECHO)
                        .u8(1).u32(0).f32(1.0f).u32(c.scores[1]).i32(500).u16(1).u16(0).u16(0)
                        .u16(0).Get());
        ASSERT_EQ(panels.size(), 1u);
        const PlayRankPanel& p = panels[0];
        for (size_t row = 0; row < 6; ++row) {
            SCOPED_TRACE(row);
            if (row < 4) {
                EXPECT_EQ(p.draw[row], PlayRankRowDraw::Fill);
                EXPECT_EQ(p.rows[row].seat, c.rowSeats[row]);
            } else {
                EXPECT_EQ(p.draw[row], PlayRankRowDraw::Empty);
            }
        }
        ASSERT_TRUE(p.own.has_value());
        EXPECT_EQ(p.own->rank, c.ownRank);
        EXPECT_EQ(p.own->count, c.count);
    }
}

}  // namespace lover_test
