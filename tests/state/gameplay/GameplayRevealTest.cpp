// The gift reveals after a festive song, driven frame by frame on a hand clock with staged gift
// lists: what each step shows, where reveal B places and walks its dancers, the pairs it forms,
// and the state it leaves for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/gameplay/StateGameplay_Reveal.h"

namespace {

// Stands in for the screen: calls whose effects the tests check are appended to a log in call
// order, and the other overrides do nothing. The reveal keeps using the view it was constructed
// with, so a test can change a flag between steps and the next step sees it.
struct FakeRevealView : PlayRevealView {
    struct Placed {
        uint8_t slot;
        Vec3    at;
        float   yaw;
    };
    std::vector<Placed>                                   placed;
    std::vector<std::pair<uint8_t, uint8_t>>              motions;  // slot, category
    std::vector<std::pair<uint8_t, int32_t>>              motionIndexes;
    std::vector<std::array<uint32_t, 3>>                  totals;  // slot, first, second
    std::vector<uint8_t>                                  crows;
    std::vector<int32_t>                                  sounds, requests;
    // Shared by ShowLocalGift and ShowLocalSender, so its size counts local displays of either
    // sort and does not tell them apart.
    std::vector<uint32_t>                                 localGifts;  // index
    // Answers to the reveal's polling. The first three start true so that no wait holds a run up;
    // a test that needs the reveal to stop at a wait clears one first and sets it again later.
    // hallMarked is an output, set by MarkHallReturned.
    bool countdownDone = true, fadeDone = true, hallReady = true, hallMarked = false;

    void PlayMotion(uint8_t slot, uint8_t category, int32_t index) override {
        // Both logs grow by one entry per call, so the same position in each describes the same
        // motion.
        motions.push_back({slot, category});
        motionIndexes.push_back({slot, index});
    }
    void Place(uint8_t slot, const Vec3& at, float yaw) override { placed.push_back({slot, at, yaw}); }
    void TakeProp(uint8_t, int32_t) override {}
    void RestoreProp(uint8_t) override {}
    void Sound(int32_t index) override { sounds.push_back(index); }
    void StartCountdown(int32_t) override {}
    bool CountdownFinished() override { return countdownDone; }
    void StartFade() override {}
    bool FadeFinished() override { return fadeDone; }
    void EndFade() override {}
    void BeginLeave() override {}
    bool HallReady() override { return hallReady; }
    void MarkHallReturned() override { hallMarked = true; }
    void Request(int32_t state) override { requests.push_back(state); }
    void ShowSent(uint8_t, PlayGiftKind, uint32_t) override {}
    void ShowOpened(uint8_t, PlayGiftKind) override {}
    void ShowLocalGift(PlayGiftKind, uint32_t index, uint32_t) override {
        localGifts.push_back(index);
    }
    void ShowLocalSender(uint32_t index, const std::string&, std::optional<uint32_t>) override {
        localGifts.push_back(index);
    }
    void ShowTotals(uint8_t slot, uint32_t first, uint32_t second) override {
        totals.push_back({slot, first, second});
    }
    void ShowCrow(uint8_t slot) override { crows.push_back(slot); }
};

// Dancers named "D0".. in slots 0.., female where `male` says no.
PlayRevealSetup Stage(std::vector<bool> male) {
    PlayRevealSetup setup;
    setup.dancerCount = static_cast<uint32_t>(male.size());
    for (size_t i = 0; i < male.size(); ++i) {
        PlayRevealSlot& s = setup.slots[i];
        s.present         = true;
        s.male            = male[i];
        s.name            = "D" + std::to_string(i);
        // Stands are 10 apart on x, so slot 2 starts at x 20.
        // RevealBEndsOnTheLoverStandsInALoverRoom relies on these values for its normal room.
        s.stage           = {static_cast<float>(10 * i), 0, 0};
    }
    // Slot 0 is the local player in each test here, so gifts given to slot 0 are the local ones.
    setup.localSlot = 0;
    return setup;
}

// Enters one gift on both sides, in the giver's sent list and the receiver's received list. Call
// it after Stage, because the gift carries the names the slots have at that moment.
void Give(PlayRevealSetup& setup, uint8_t from, uint8_t to, int32_t code) {
    PlayGift gift{code, setup.slots[from].name, setup.slots[to].name, 1};
    setup.slots[from].sent.push_back(gift);
    setup.slots[to].received.push_back(gift);
}

// Steps the reveal every 10 ms until it reaches `step` or the time runs out.
uint32_t RunTo(CPlayGiftReveal& reveal, uint32_t now, int32_t step, uint32_t limit = 60000) {
    for (uint32_t end = now + limit; now < end && reveal.GetStep() != step; now += 10) {
        reveal.Step(now);
    }
    return now;
}

TEST(PlayReveal, RevealAShowsTheOthersTotalsAtTheEndOfTheLocalGifts) {
    struct Case {
        uint8_t  festive;
        uint32_t ticks;  // 1500 ms ticks of step 2 before the totals
    };
    // Kind 2 is the odd one out: its totals come after one tick instead of two, and it makes one
    // local display for the same two gifts.
    for (const Case c : {Case{0, 2}, Case{1, 2}, Case{2, 1}, Case{3, 2}}) {
        SCOPED_TRACE(int(c.festive));
        PlayRevealSetup setup = Stage({true, false, true});
        setup.festiveKind     = c.festive;
        Give(setup, 1, 0, 100965);
        Give(setup, 2, 0, 202103);
        Give(setup, 0, 1, 100966);
        FakeRevealView  view;
        CPlayGiftReveal reveal(CPlayGiftReveal::Kind::A, setup, view, 0);
        uint32_t        now = RunTo(reveal, 0, 2);
        for (uint32_t tick = 1; tick <= c.ticks; ++tick) {
            // Checked before every tick, so the totals must appear during the last one and no
            // earlier.
            EXPECT_TRUE(view.totals.empty()) << "tick " << tick;
            // A limit of 1510 gives 151 steps, the last 1500 ms after the first, so one full tick
            // passes in each turn of the loop.
            now = RunTo(reveal, now, -2, 1510);
        }
        EXPECT_EQ(reveal.GetStep(), 3);
        // Slot 1 received only gift 100966, which counts in the second total, hence 0 and 1. Slot
        // 2 received nothing and gets the crow, while local slot 0 appears in neither list.
        EXPECT_EQ(view.totals, (std::vector<std::array<uint32_t, 3>>{{1, 0, 1}}));
        EXPECT_EQ(view.crows, (std::vector<uint8_t>{2}));
        EXPECT_EQ(view.localGifts.size(), c.festive == 2 ? 1u : 2u);
    }
}

TEST(PlayReveal, RevealBPlacesTheWomenThenWalksTheMenToTheirReceivers) {
    PlayRevealSetup setup   = Stage({false, true, false, true});
    setup.femaleArrangement = 1;
    setup.maleArrangement   = 1;
    Give(setup, 1, 0, 100965);
    Give(setup, 3, 0, 100965);
    FakeRevealView  view;
    // Holds the reveal once the women stand, so that the log contains their two placements and
    // none of the men's.
    view.countdownDone = false;
    CPlayGiftReveal reveal(CPlayGiftReveal::Kind::B, setup, view, 0);
    // The last step runs at 3010, which makes the 3020 used further down the next frame.
    RunTo(reveal, 0, -2, 3020);  // past the 3000 ms before the reveal
    ASSERT_EQ(view.placed.size(), 2u);
    EXPECT_EQ(view.placed[0].slot, 0);
    EXPECT_EQ(view.placed[0].at.x, -55.0f);
    EXPECT_EQ(view.placed[0].at.z, 55.0f);
    // 335 is 25 degrees short of a full turn, so the women at x -55 and 55 are turned by the same
    // angle to opposite sides.
    EXPECT_EQ(view.placed[0].yaw, 335.0f);
    EXPECT_EQ(view.placed[1].slot, 2);
    EXPECT_EQ(view.placed[1].at.x, 55.0f);
    EXPECT_EQ(view.placed[1].yaw, 25.0f);

    // Both men walk to the woman at place 0: the first to the single spot, then aside to
    // place 0 when the second comes to place 1 (pair arrangement 0).
    view.placed.clear();
    view.countdownDone = true;
    // This single step yields all three placements, the first man's two and the second man's one,
    // so the log order shows the sequence within one frame.
    reveal.Step(3020);
    ASSERT_EQ(view.placed.size(), 3u);
    EXPECT_EQ(view.placed[0].slot, 1);
    EXPECT_EQ(view.placed[0].at.z, 15.0f);
    EXPECT_EQ(view.placed[1].slot, 1);
    EXPECT_EQ(view.placed[1].at.z, 30.0f);
    EXPECT_EQ(view.placed[2].slot, 3);
    EXPECT_EQ(view.placed[2].at.x, -15.0f);
    EXPECT_EQ(view.placed[2].yaw, 210.0f);
}

TEST(PlayReveal, RevealBPairsThoseWhoGaveToEachOtherAndPosesTheRest) {
    for (const bool mutual : {true, false}) {
        SCOPED_TRACE(mutual ? "a pair" : "no pair");
        PlayRevealSetup setup = Stage({true, false, true});
        setup.femaleArrangement = 0;
        setup.maleArrangement   = 1;
        setup.malePair = setup.femalePair = 10;
        Give(setup, 0, 1, 100966);
        // The gift back is the only difference between the two cases. Slot 2 neither gives nor
        // receives, so it stays unpaired in both.
        if (mutual) {
            Give(setup, 1, 0, 100965);
        }
        FakeRevealView  view;
        CPlayGiftReveal reveal(CPlayGiftReveal::Kind::B, setup, view, 0);
        const uint32_t  now = RunTo(reveal, 0, 6);
        ASSERT_EQ(reveal.GetStep(), 6);
        // Drops the motions logged on the way to step 6. A pair leaves two motions for each of the
        // three dancers, six in all; without one there is a single motion each.
        std::vector<std::pair<uint8_t, uint8_t>> last(view.motions.end() - (mutual ? 6 : 3),
                                                      view.motions.end());
        if (mutual) {
            // In the first three entries paired slot 0 takes category 65 like its partner, where
            // without a pair it takes 63 like slot 2.
            EXPECT_EQ(last, (std::vector<std::pair<uint8_t, uint8_t>>{
                                {0, 65}, {1, 65}, {2, 63}, {0, 86}, {1, 86}, {2, 36}}));
            // The man's side of a pair is 1 and the woman's 2; 0 means the dancer is in no pair.
            EXPECT_EQ(reveal.PairSide(0), 1);
            EXPECT_EQ(reveal.PairSide(1), 2);
            EXPECT_EQ(view.placed.back().at.x, 22.0f);  // the second of one pair
        } else {
            EXPECT_EQ(last, (std::vector<std::pair<uint8_t, uint8_t>>{{0, 63}, {1, 65}, {2, 63}}));
            EXPECT_EQ(reveal.PairSide(0), 0);
        }
        // Continues from the time step 6 was reached. With or without a pair the reveal must end
        // in exactly one request, for state 6.
        RunTo(reveal, now, PLAY_REVEAL_DONE);
        EXPECT_EQ(view.requests, (std::vector<int32_t>{6}));
    }
}

// A lover room's dancers go back to lover mode's own stands once reveal B is over; other rooms'
// to where they stood on stage.
TEST(PlayReveal, RevealBEndsOnTheLoverStandsInALoverRoom) {
    for (const bool lover : {true, false}) {
        SCOPED_TRACE(lover ? "lover" : "normal");
        PlayRevealSetup setup = Stage({true, false, true});
        setup.loverStage      = lover;
        setup.maleArrangement = 1;
        Give(setup, 0, 1, 100966);
        FakeRevealView  view;
        CPlayGiftReveal reveal(CPlayGiftReveal::Kind::B, setup, view, 0);
        RunTo(reveal, 0, 6);
        ASSERT_EQ(reveal.GetStep(), 6);
        ASSERT_GE(view.placed.size(), 3u);
        const std::vector<Vec3> expected =
            lover ? std::vector<Vec3>{{-25, 0, 0}, {-100, 0, 50}, {100, 0, 50}}
                  : std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
        for (size_t i = 0; i < 3; ++i) {
            // The return to the stands is the last thing placed, one entry per dancer in slot
            // order, so the final three entries are compared and the earlier walks ignored.
            const auto& p = view.placed[view.placed.size() - 3 + i];
            EXPECT_EQ(p.slot, i);
            EXPECT_EQ(p.at, expected[i]);
            EXPECT_EQ(p.yaw, 0.0f) << "facing the front";
        }
    }
}

TEST(PlayReveal, TheFirstRevealAfterEnteringARoomLeadsToTheHall) {
    struct Case {
        const char* name;
        bool        returned;
        uint8_t     subKind;
        int32_t     want;
    };
    // A room not yet returned to the hall asks for state 16 and a later reveal for 6. Sub kind 3
    // asks for 16 even though the hall was already returned to.
    const Case cases[] = {{"first", false, 0, 16}, {"later", true, 0, 6},
                          {"angel-badge challenge", true, 3, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayRevealSetup setup = Stage({true, false});
        setup.hallReturned    = c.returned;
        setup.subKind         = c.subKind;
        FakeRevealView view;
        view.hallReady = c.subKind != 3;
        CPlayGiftReveal reveal(CPlayGiftReveal::Kind::A, setup, view, 0);
        uint32_t        now = RunTo(reveal, 0, 5);
        // Ample time for the first two cases to finish. The challenge case spends it waiting,
        // since its hall is not ready, and must request nothing.
        now                 = RunTo(reveal, now, PLAY_REVEAL_DONE, 1000);
        if (c.subKind == 3) {
            EXPECT_TRUE(view.requests.empty()) << "the hall is not ready";
            view.hallReady = true;
            // Ten more frames are enough once the hall is ready, which shows that the wait was on
            // the hall alone.
            RunTo(reveal, now, PLAY_REVEAL_DONE, 100);
        }
        EXPECT_EQ(view.requests, (std::vector<int32_t>{c.want}));
        // Only the first reveal sets the mark; the challenge also leads to state 16 but leaves it
        // unset.
        EXPECT_EQ(view.hallMarked, !c.returned);
    }
}

TEST(PlayReveal, ACeremonyPoseReplacesTheFixedMotions) {
    PlayRevealSetup setup        = Stage({true, false});
    // The first entry is the pose plus 15 and the second the pose plus 20: pose 1 gives 16 and 21,
    // pose 12 gives 27 and 32.
    setup.slots[0].ceremonyPose  = 1;   // entries 16 and 21
    setup.slots[1].ceremonyPose  = 12;  // entry 27, and 32 past the list: the fixed category
    Give(setup, 0, 1, 100965);
    Give(setup, 1, 0, 100965);
    FakeRevealView  view;
    CPlayGiftReveal reveal(CPlayGiftReveal::Kind::A, setup, view, 0);
    RunTo(reveal, 0, 4);
    // Each pass goes through the slots in order. Slot 0 plays 74 and then 75 from its two entries;
    // slot 1 plays 83 from entry 27, then falls back to 65 because entry 32 does not exist.
    EXPECT_EQ(view.motions, (std::vector<std::pair<uint8_t, uint8_t>>{
                                {0, 74}, {1, 83}, {0, 75}, {1, 65}}));
}

}  // namespace
