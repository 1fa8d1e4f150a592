// The replay behind the result screen: the recorded steps on the replay dancers, one event a
// frame and only within its tables, the walks that reach their targets, and who never starts it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "avatar/Dancer.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/ReplayRecorder.h"
#include "state/ReplayView.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Modes.h"
#include "state/gameplay/StateGameplay_Session.h"

namespace replay_test {

// Replay dancers at seats 0-3, a dance of four groups each 500 ms long.
class FakeStage : public PlayReplayStage {
public:
    // Fills four of the six slots, so seats 4 and 5 are inside the array but hold a null dancer.
    // The tests use them for events whose seat has nobody to act.
    FakeStage() {
        for (uint8_t seat = 0; seat < 4; ++seat)
            dancers[seat] = std::make_unique<CDancer>(0, nullptr);
    }
    CDancer* ReplayDancer(uint8_t seat) override {
        // Two ways to get null: an empty slot (4 or 5) and a seat past the array (6 and up). The
        // pointer stays owned by the stage, so it must not be kept beyond it.
        return seat < dancers.size() ? dancers[seat].get() : nullptr;
    }
    uint32_t GroupCount() const override { return 4; }
    // Goes into its own list instead of calls, so the event tests can compare calls exactly
    // without group starts mixed in. The returned 500 is the group's length in ms.
    float    StartGroup(uint8_t seat, uint32_t group, float) override {
        started.push_back({seat, group});
        return 500.0f;
    }
    void SeatLeft(uint8_t seat) override { calls.push_back("left" + std::to_string(seat)); }
    void Pose(uint8_t seat, uint8_t pose) override {
        calls.push_back("pose" + std::to_string(seat) + "/" + std::to_string(pose));
    }
    void Rank(uint8_t seat, int32_t rank) override {
        calls.push_back("rank" + std::to_string(seat) + "/" + std::to_string(rank));
    }
    void Motion(uint8_t seat, int32_t c, int32_t i) override {
        calls.push_back("motion" + std::to_string(seat) + "/" + std::to_string(c) + "/" +
                        std::to_string(i));
    }
    void MoveHeart(uint8_t couple, const Vec3&) override {
        calls.push_back("heart" + std::to_string(couple));
    }
    void LightSide(uint8_t side) override { calls.push_back("side" + std::to_string(side)); }
    void LightCouple(uint8_t couple, bool base) override {
        calls.push_back((base ? "base" : "middle") + std::to_string(couple));
    }
    void DefaultCamera() override { calls.push_back("default"); }
    void CoupleFront(uint8_t pair) override { calls.push_back("front" + std::to_string(pair)); }
    void PhotoCamera() override { calls.push_back("photo"); }
    void PhotoFrame(int32_t style) override { calls.push_back("frame" + std::to_string(style)); }
    void Solo(uint8_t seat, uint8_t level, uint8_t number, int32_t ms) override {
        calls.push_back("solo" + std::to_string(seat) + "/" + std::to_string(level) + "/" +
                        std::to_string(number) + "/" + std::to_string(ms));
    }
    void SoloEnd(uint8_t seat) override { calls.push_back("soloend" + std::to_string(seat)); }
    void SeekGroup(uint8_t seat, int32_t group, int32_t duration, int32_t at) override {
        calls.push_back("group" + std::to_string(seat) + "/" + std::to_string(group) + "/" +
                        std::to_string(duration) + "/" + std::to_string(at));
    }
    void PetMotion(int32_t kind) override { calls.push_back("pet" + std::to_string(kind)); }
    void End() override { calls.push_back("end"); }
    void Walk(uint8_t seat, uint8_t direction, const Vec3& at) override {
        calls.push_back("walk" + Walked(seat, direction, at));
    }
    void Face(uint8_t seat, uint8_t direction, const Vec3& at) override {
        calls.push_back("face" + Walked(seat, direction, at));
    }
    static std::string Walked(uint8_t seat, uint8_t direction, const Vec3& at) {
        // The casts cut toward zero and y is dropped, so a point at x 5.5, z -7 reads "5,-7".
        return std::to_string(seat) + "/" + std::to_string(direction) + "/" +
               std::to_string(int(at.x)) + "," + std::to_string(int(at.z));
    }
    std::array<std::unique_ptr<CDancer>, 6>   dancers;
    std::vector<std::pair<uint8_t, uint32_t>> started;
    // One list for all these callbacks, so a test checks their order across kinds as well as their
    // arguments.
    std::vector<std::string>                  calls;
};

// Records events by hand into a real recorder, then plays them through a real view onto the fake
// stage. Time moves only when a test moves now, so the frame at which an event falls due can be
// worked out exactly.
class PlayReplayView : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock reads the fixture's own now, and it is set before Reset and StartRecording so
        // that the recording never begins on another clock.
        recorder.SetClock([this] { return now; });
        recorder.Reset();
        recorder.StartRecording();
    }
    // Starts the view and runs frames 16 ms apart until `frames` have run.
    void Play(uint8_t kind, int frames, bool spectator = false) {
        view    = std::make_unique<CPlayReplayView>(recorder, stage, kind);
        // A refused start is only noted here and the frames below still run, which is what lets
        // the spectator test show that they do nothing.
        started = view->Start(now, spectator);
        // The first frame runs at offset 0 and the second at 16 ms, so an event recorded at 10
        // comes no earlier than index 1 and one recorded at 0 can come at index 0. On return now
        // is already 16 ms past the last frame run.
        for (int i = 0; i < frames; ++i, now += 16) {
            view->Frame(now);
            // Empty on a frame that took no event. It is set even when the event had no effect on
            // the stage, so applied counts events taken, not events that did something.
            if (view->LastKind()) {
                applied.push_back(*view->LastKind());
                appliedAt.push_back(i);
            }
        }
    }
    CReplayRecorder                  recorder;
    FakeStage                        stage;
    std::unique_ptr<CPlayReplayView> view;
    std::vector<int32_t>             applied;
    std::vector<int>                 appliedAt;  // the frames they came in
    uint32_t                         now     = 5000;
    bool                             started = false;
};

TEST_F(PlayReplayView, DueEventsApplyOneAFrameInTheirOrder) {
    // All three due from the second frame on.
    recorder.RecordSeatEvent(10, 1, 5, 7, 255);
    // The rank travels in the last argument and the seat in the second, which gives "rank2/3"
    // below.
    recorder.RecordEvent(10, 2, 6, 0, 0, 0, 3);
    recorder.RecordEvent(10, 3, 13, 14, 1, 0, -1);
    Play(0, 5);
    EXPECT_EQ(applied, (std::vector<int32_t>{5, 6, 13}));
    // Frames 1, 2 and 3 are 16, 32 and 48 ms after the start: being due together does not let
    // events share a frame.
    EXPECT_EQ(appliedAt, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(stage.calls, (std::vector<std::string>{"pose1/7", "rank2/3", "motion3/14/1"}));
}

TEST_F(PlayReplayView, EventsOutsideTheirTablesApplyNothing) {
    struct Case {
        int32_t seat, kind;
    };
    // From 0xE0 up a seat value names a couple in its low four bits, so 0xF3 is couple 3 and 0xE5
    // couple 5. 223 is 0xDF, just below that range, and names neither a seat nor a couple.
    const Case cases[] = {
        {6, 5},    {223, 13},   // seats that name no replay dancer
        {4, 5},                 // a seat without a replay dancer
        {0xF3, 2}, {0xE5, 12},  // couples past 2
        {0, 11},   {0, 18},    {0, 21}, {0, 25}, {0, 30}, {0, 36},  // kinds the replay ignores
        {0, 12},                                                    // hearts outside lover mode
        {0, 14},   {0, 15},    {0, 16}, {0, 17},  // the love test outside lover mode
    };
    for (const Case& c : cases) {
        recorder.RecordEvent(10, c.seat, c.kind, 0, 0, 0, 1);
    }
    // Sixteen events at one a frame from the second frame on need 17 frames, so 20 leave room.
    // Kind 0 is not lover mode, which is what the last two rows of the table rely on.
    Play(0, 20);
    EXPECT_EQ(applied.size(), recorder.GetEvents().size()) << "each taken, none applied";
    // Guards the check above, which would also pass if the recorder had kept nothing.
    EXPECT_GE(applied.size(), 10u);
    EXPECT_TRUE(stage.calls.empty());
}

// A power's solo, its end and a group the server's echo started dance again on their seats;
// a solo level or a group outside the dance applies nothing.
TEST_F(PlayReplayView, PowerSolosAndEchoedGroupsDanceAgain) {
    recorder.RecordMotionEvent(10, 1, REPLAY_EVENT_POWER, 2, 5, 3000);
    // Levels run from 0 to REPLAY_SEQUENCE_LEVELS - 1, so this is the first one out of range.
    recorder.RecordMotionEvent(10, 1, REPLAY_EVENT_POWER, REPLAY_SEQUENCE_LEVELS, 5, 3000);
    recorder.RecordEvent(10, 1, REPLAY_EVENT_POWER_END, 0, 0, 0, -1);
    // The two last values reach SeekGroup in the other order: 1200 recorded before 2 arrives as
    // duration 2 and at 1200, hence "group2/3/2/1200". Group 3 is the last valid one of four.
    recorder.RecordGroupEvent(10, 2, REPLAY_EVENT_GROUP, 3, 1200, 2);
    recorder.RecordGroupEvent(10, 2, REPLAY_EVENT_GROUP, 4, 1200, 2);  // the dance has 4
    recorder.RecordGroupEvent(10, 5, REPLAY_EVENT_GROUP, 1, 1200, 2);  // no dancer there
    Play(0, 10);
    EXPECT_EQ(applied.size(), 6u);
    EXPECT_EQ(stage.calls,
              (std::vector<std::string>{"solo1/2/5/3000", "soloend1", "group2/3/2/1200"}));
}

// The rounds' waiting players walk again where they walked: the point comes back as recorded.
TEST_F(PlayReplayView, WaitingPlayersWalkAgain) {
    // The coordinates travel as the bits of a float in integer fields, so fractions and negative
    // values survive. Kind 8 comes back as Walk and kind 9 as Face.
    recorder.RecordSeatValueEvent(10, 1, 8, 2, ReplayFloatBits(5.5f), 0, ReplayFloatBits(-7.0f));
    recorder.RecordSeatValueEvent(10, 1, 9, 3, ReplayFloatBits(9.0f), 0, ReplayFloatBits(7.0f));
    recorder.RecordSeatValueEvent(10, 5, 8, 2, 0, 0, 0);  // no dancer there
    Play(1, 8);
    EXPECT_EQ(stage.calls, (std::vector<std::string>{"walk1/2/5,-7", "face1/3/9,7"}));
}

// The hunt's monster is struck and strikes back again, and idles at the recording's end.
TEST_F(PlayReplayView, TheMonsterIsStruckAndStrikesAgain) {
    recorder.RecordEvent(10, 255, REPLAY_EVENT_MONSTER_HIT, 0, 0, 0, -1);
    recorder.RecordEvent(10, 255, REPLAY_EVENT_MONSTER_STRIKE, 0, 0, 0, -1);
    recorder.RecordEvent(10, 255, 7, 0, 0, 0, -1);
    Play(0, 8);
    EXPECT_EQ(stage.calls, (std::vector<std::string>{"pet37", "pet38", "end"}));
}

// On the play state's stage: pet motions 25 and 26, the red tint flashing every 100 ms from the
// first strike on, and motion 0 without tint at the end; outside a hunt nothing.
TEST(PlayReplayMonster, TheHuntsMonsterFlashesRedUntilTheEnd) {
    // The same calls are made for a hunt (2) and for another sub kind (0), each on a fresh play
    // state, so the second pass shows that the stage itself keeps quiet.
    for (const uint8_t subKind : {2, 0}) {
        SCOPED_TRACE(int(subKind));
        PlayStateRoom room;
        room.bytes.subKind = subKind;
        room.seated[0]     = true;
        CStateGameplay    play(room);
        std::vector<int>  motions;
        std::vector<bool> tints;
        PlayModeHooks&    hooks = play.GetSession().modeHooks;
        hooks.monsterMotion     = [&motions](uint8_t m) { motions.push_back(m); };
        hooks.monsterTint       = [&tints](bool t) { tints.push_back(t); };
        CPlayStateReplayStage stage(play);
        stage.PetMotion(REPLAY_EVENT_MONSTER_HIT);
        // The first step turns the tint on at 1000, 1050 is too early to change it, 1100 turns it
        // off and 1200 on again: three hook calls from four steps.
        for (const uint32_t now : {1000u, 1050u, 1100u, 1200u}) {
            stage.StepMonsterTint(now);
        }
        stage.PetMotion(REPLAY_EVENT_MONSTER_STRIKE);
        stage.End();
        // Far more than 100 ms later, yet no fifth tint may appear: End has already cleared it and
        // stopped the flashing.
        stage.StepMonsterTint(2000);
        if (subKind == 2) {
            EXPECT_EQ(motions, (std::vector<int>{25, 26, 0}));
            EXPECT_EQ(tints, (std::vector<bool>{true, false, true, false}));
        } else {
            EXPECT_TRUE(motions.empty());
            EXPECT_TRUE(tints.empty());
        }
    }
}

TEST_F(PlayReplayView, LoverEventsLightAndMoveTheCouplesHearts) {
    // Kind 12 picks its light by the seat value: 0xF0 is the base of couple 0, 0xE1 the middle of
    // couple 1, and a plain 3 a single side. Kind 2 on 0xF2 moves the heart of couple 2 instead of
    // walking a dancer.
    for (const int32_t seat : {0xF0, 0xE1, 3, 0xF2}) {
        recorder.RecordEvent(0, seat, seat == 0xF2 ? 2 : 12, 0, 0, 0, -1);
    }
    Play(2, 6);
    EXPECT_EQ(stage.calls, (std::vector<std::string>{"base0", "middle1", "side3", "heart2"}));
}

TEST_F(PlayReplayView, TheLoveTestPlaysAgainWithItsCamerasCouplesAndFrame) {
    recorder.RecordEvent(0, -1, 14, 0, 0, 0, 0);
    recorder.RecordEvent(0, 1, 15, 0, 0, 0, 0);
    recorder.RecordEvent(0, -1, 16, 0, 0, 0, 0);
    recorder.RecordEvent(0, -1, 17, 0, 0, 0, 2);
    // The pair is passed on unchecked by the view, so the stage has to cope with a number past its
    // couples.
    recorder.RecordEvent(0, 3, 15, 0, 0, 0, 0);  // past the couples: only the stage clears
    Play(2, 8);
    EXPECT_EQ(stage.calls,
              (std::vector<std::string>{"default", "front1", "photo", "frame2", "front3"}));
}

// The nudge depends on the motion's category and index and on which partner is asked. For 15/0 the
// two get 3.5 and -3.5, while for 15/1 only the second moves, by -40. The effect comes with the
// first partner alone, in 16/0 and 16/1; pairs such as 16/2 and 13/0 give no shift and no effect.
TEST(PlayReplayCouples, LoveTestReactionsNudgeTheirPartnersFirst) {
    const struct {
        int32_t category, index;
        bool    second;
        float   dx;
        bool    effect;
    } cases[] = {
        {14, 0, false, -15.0f, false}, {14, 0, true, -15.0f, false},
        {14, 1, false, 0.0f, false},   {14, 1, true, -40.0f, false},
        {15, 0, false, 3.5f, false},   {15, 0, true, -3.5f, false},
        {15, 1, false, 0.0f, false},   {15, 1, true, -40.0f, false},
        {16, 0, false, 5.0f, true},    {16, 0, true, 0.0f, false},
        {16, 1, false, 5.0f, true},    {16, 1, true, -35.0f, false},
        {16, 2, false, 0.0f, false},   {13, 0, false, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.index) +
                     (c.second ? " second" : " first"));
        const ReplayCoupleNudge n = ReplayCoupleNudgeOf(c.category, c.index, c.second);
        EXPECT_FLOAT_EQ(n.dx, c.dx);
        EXPECT_EQ(n.effect, c.effect);
    }
}

TEST_F(PlayReplayView, StepsStartEachGroupAndSkipOnesPastTheDance) {
    // Group 9 lies past the four of the stage and stands between two valid ones, so the test also
    // shows that skipping it does not end the replay early.
    for (const uint32_t group : {1u, 9u, 2u}) {
        recorder.RecordStep({0, group, 0, 500.0f, 0, 0, 0});
    }
    Play(0, 1);
    EXPECT_EQ(stage.started, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 1}}));
    // Seventy more frames reach 1120 ms after the start, beyond the 1000 ms that two groups of 500
    // ms last.
    for (int i = 0; i < 70; ++i, now += 16)
        view->Frame(now);
    EXPECT_EQ(stage.started, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 1}, {0, 2}}));
    EXPECT_TRUE(view->Finished());
}

TEST_F(PlayReplayView, AWalkReachesItsTargetExactlyAfterASecond) {
    recorder.RecordEvent(10, 1, 2, ReplayFloatBits(100), 0, ReplayFloatBits(-50), -1);
    Play(0, 2);
    // An assert, because the start time worked out next means nothing unless the walk was taken on
    // the second frame.
    ASSERT_EQ(applied, (std::vector<int32_t>{2}));
    const uint32_t start = now - 16;  // the frame that applied it
    // Steps of 1 ms instead of 16, so that arriving early would show. Each check sees the position
    // left by the frame before it.
    while (now - start < PLAY_REPLAY_MOVE_MS) {
        EXPECT_NE(stage.dancers[1]->basePosition.x, 100.0f);
        view->Frame(now);
        now += 1;
    }
    // Runs at exactly the full walking time, where the position must equal the target and not
    // merely come near it.
    view->Frame(start + PLAY_REPLAY_MOVE_MS);
    EXPECT_FLOAT_EQ(stage.dancers[1]->basePosition.x, 100.0f);
    EXPECT_FLOAT_EQ(stage.dancers[1]->basePosition.z, -50.0f);
}

TEST_F(PlayReplayView, ASpectatorNeverStartsIt) {
    recorder.RecordSeatEvent(10, 1, 5, 7, 255);
    // The event is due on the second of these three frames, so a view that had started would have
    // left a pose in calls.
    Play(0, 3, true);
    EXPECT_FALSE(started);
    EXPECT_NE(recorder.GetState(), REPLAY_PLAYING);
    EXPECT_TRUE(stage.calls.empty());
}

}  // namespace replay_test
