// The tutorial state on its sample screen with a scene that only records what it was told:
// the pass rule, the progress a result reports, the phases on a driven clock, the teacher's
// groups, a lesson the tables do not have, and the player's keys on every way out.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "ScriptSessionSupport.h"
#include "StateScreenFixture.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/MrvException.h"
#include "state/teaching/StateTeaching.h"

namespace {

// What the scene was told, and what the test decides it answers.
struct StageLog {
    // Kept in the order of the calls and compared as a whole vector, so an extra, missing or
    // swapped call fails a test. The tests clear it before the step they want to look at.
    std::vector<std::string> calls;
    // Stays as set until a test changes it. While true, the introduction ends on its next step;
    // while false, the state stays in the phase that waits for the teacher's motion.
    bool                     motionEnded = false;
    bool                     chartEnded  = false;
    // With the defaults a group lasts 4 beats of 500 ms, 2000 ms in all, so a test that steps a
    // few frames after the song's start sees group 0 alone.
    uint32_t                 groups      = 4;
    uint32_t                 beats       = 4;
    uint32_t                 beatMs      = 500;
};

// Holds no state of its own: calls go to the log and answers come from it, so a test can change an
// answer after the state has taken ownership of the stage. The overrides with empty bodies leave
// no entry, which keeps the exact comparisons of calls independent of how often the state makes
// them.
class CRecordingStage : public ITeachingStage {
public:
    explicit CRecordingStage(StageLog& log) : m_log(log) {}
    void Narrate(int32_t kind) override { Say("narrate " + std::to_string(kind)); }
    void TeacherPlay(int32_t category, uint8_t index) override {
        Say("motion " + std::to_string(category) + " " + std::to_string(index));
    }
    bool TeacherMotionEnded() const override { return m_log.motionEnded; }
    void TeacherNormalSpeed() override { Say("normal speed"); }
    // A full group reads "group 0 full" and the other sort "group 4 0"; the trailing 0 belongs to
    // the flag, not to the group's number.
    void TeacherGroup(uint32_t group, bool full) override {
        Say("group " + std::to_string(group) + (full ? " full" : " 0"));
    }
    void     TeacherJudged(uint8_t) override {}
    void     TeacherUpdate() override {}
    void     ShowFrame(int32_t frame) override { Say("frame " + std::to_string(frame)); }
    void     StartChart() override { Say("chart"); }
    void     StepChart() override {}
    bool     ChartEnded() const override { return m_log.chartEnded; }
    void     StopSong() override { Say("stop song"); }
    void     RenderChart() override {}
    uint32_t GroupCount() const override { return m_log.groups; }
    uint32_t GroupBeats(uint32_t) const override { return m_log.beats; }
    uint32_t BeatLengthMs() const override { return m_log.beatMs; }
    // Seconds, which the time label shows as minutes and seconds: 75 is 1 : 15 and the length
    // below, 134, is 2 : 14.
    int32_t  SongRemaining() const override { return 75; }
    int32_t  SongLength() const override { return 134; }

private:
    void      Say(std::string text) { m_log.calls.push_back(std::move(text)); }
    // A reference, so the log must outlive the stage, and with it the state that owns the stage.
    StageLog& m_log;
};

// Judgements of a grade, so many times each, in order.
using Grades = std::vector<std::pair<uint8_t, int>>;

// The two sets differ at each position, even though 17 is in both, so comparing Keys() with either
// one tells whose keys are active.
constexpr std::array<uint8_t, 8> PLAYER_KEYS  = {16, 17, 18, 19, 75, 76, 77, 72};
constexpr std::array<uint8_t, 8> TUTOR_KEYS   = {30, 31, 17, 32, 203, 208, 200, 205};

class StateTeachingTest : public CStateScreenFixture {
protected:
    // The player's keys must be in the configuration before Start runs, because Start takes
    // whatever is active then as the player's own.
    StateTeachingTest() {
        Install("Teaching/MrvGamePlay.xml");
        m_net->Connect("127.0.0.1", 9000);
        m_config.SetKeyMap(PLAYER_KEYS);
    }
    // The state goes first, while the log its stage refers to and the base fixture's members still
    // exist.
    ~StateTeachingTest() override { m_state.reset(); }

    // The state for a lesson at a furthest lesson, its loading thread done, with the player's
    // keys set aside as the lesson dialog's confirmation leaves them.
    CStateTeaching& Start(uint8_t lesson, uint8_t furthest, const StageLog& scene = {}) {
        m_config.m_tutorialLesson = lesson;
        m_config.m_stateBytes[2]  = furthest;
        // Read before SetKeyMap puts the tutorial's keys in. Done the other way round, the keys
        // set aside would be the tutorial's, and the tests of the ways out would never see
        // PLAYER_KEYS again.
        const auto own            = m_config.GetFourKeyCodes();
        std::copy(own.begin(), own.end(), m_config.m_keysBeforeTutorial.begin());
        m_config.m_tutorialKeysSet = 1;
        m_config.SetKeyMap(TUTOR_KEYS);
        // Drops the calls and answers of an earlier round, so a loop over several lessons starts
        // each one with a fresh scene.
        m_log   = scene;
        m_state = std::make_unique<CStateTeaching>();
        // The loading thread gets an empty job, so no lesson data is needed and loading ends as
        // soon as the thread has run.
        m_state->SetLessonLoad([](CStateTeaching&) {});
        m_state->SetStageMaker(
            [this](CStateTeaching&) { return std::make_unique<CRecordingStage>(m_log); });
        m_state->Load2DInterface();
        m_state->Initialize();
        FinishLoading();
        return *m_state;
    }
    // The default of 20 ms is what makes StepTo's 3000 frames a minute. The fade is run here too,
    // since leaving the lesson waits for it before the next state is requested.
    void Step(uint32_t ms = 20) {
        Frame(ms);
        m_ui.RenderFade();
        m_state->MainStep();
    }
    // Frames of no time until the loading thread has ended and the lesson is set up.
    void FinishLoading() {
        // The loading thread runs in real time while the driven clock stands still, so the limit
        // is taken from the real clock. A thread that never ends then fails the test after 10 s
        // instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_state->GetPhase() == TEACH_PHASE_LOADING &&
               std::chrono::steady_clock::now() < deadline) {
            // No time passes, so the wait before the introduction is still whole when loading
            // ends. If the phase has already moved on, as on a second call, the loop takes no
            // step.
            Step(0);
            std::this_thread::yield();
        }
        // ASSERT returns from the enclosing function, which must be void for it to compile; that
        // is why this helper and StepTo hand nothing back.
        ASSERT_NE(m_state->GetPhase(), TEACH_PHASE_LOADING);
    }
    // Steps until the phase is reached, or a minute of frames has gone by.
    void StepTo(uint32_t phase) {
        // The phase is looked at before each step, so a phase already reached costs no frame. 3000
        // frames of 20 ms are 60 000 ms on the driven clock, well past the waits of about 10 s
        // each before the introduction and the chart.
        for (int frame = 0; frame < 3000 && m_state->GetPhase() != phase; ++frame) {
            Step();
        }
        ASSERT_EQ(m_state->GetPhase(), phase);
    }
    // Judgements of the grades, in order.
    void Judge(const Grades& grades) {
        for (const auto& [grade, times] : grades) {
            for (int i = 0; i < times; ++i) {
                m_state->OnJudgement(grade);
            }
        }
    }
    // From the start to a played chart's end, judged as given.
    void PlayThrough(const Grades& grades) {
        // With the motion reported as ended, the introduction passes without a wait. It stays true
        // afterwards, so a test that wants to hold the state in the result motion must set it
        // back.
        m_log.motionEnded = true;
        StepTo(TEACH_PHASE_SONG_WAIT);
        // The state remains in the song wait until it is told this, so the call has to stand
        // between the two StepTo calls.
        m_state->OnSongStarted();
        StepTo(TEACH_PHASE_PLAYING);
        Judge(grades);
        m_log.chartEnded = true;
        // Cleared after the song's own calls and before the one step that sees the chart's end, so
        // the log then holds what that end caused and nothing earlier.
        m_log.calls.clear();
        Step();
    }
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Sent() const {
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
        // Works on a copy of each message, since reading moves through it; a later call can then
        // read the same messages from their start.
        for (CMsg msg : m_net->sent) {
            std::vector<uint8_t> body;
            uint8_t              byte = 0;
            // The read comes first and the check after the comma second. The read past the last
            // byte marks the message bad, so that byte is not added, and a message without a body
            // gives an empty vector.
            while (MsgReadByte(msg, byte), !msg.IsBad()) {
                body.push_back(byte);
            }
            out.emplace_back(msg.GetID(), body);
        }
        return out;
    }
    std::array<uint8_t, 8> Keys() {
        // A fixed array of eight, so the result compares directly with PLAYER_KEYS and TUTOR_KEYS.
        std::array<uint8_t, 8> keys{};
        const auto             codes = m_config.GetFourKeyCodes();
        std::copy(codes.begin(), codes.end(), keys.begin());
        return keys;
    }
    // Carries an id and no body. That is enough for the record, because the state works out the
    // new furthest lesson from the lesson it is playing.
    void Deliver(uint16_t id) {
        CMsg msg(id);
        msg.Clear();
        m_state->OnMessage(msg);
    }

    // Declared before m_state so that it is destroyed after it.
    StageLog                        m_log;
    std::unique_ptr<CStateTeaching> m_state;
};

// --- the pass rule --------------------------------------------------------------------------

TEST(TeachingRules, MoreThanEightyPercentPerfectOrCoolPasses) {
    struct Case {
        const char*    name;
        TeachingCounts counts;  // PERFECT, COOL, BAD, MISS
        bool           passed;
    };
    // The share is PERFECT plus COOL over all four counts, and it must be above 0.8, not equal to
    // it. 25 of 31 is about 0.806 and passes; 24 of 30 and 4 of 5 lie on the limit and fail. BADs
    // enlarge the total like misses do, and a total of zero has to give a fail, not a division.
    const Case cases[] = {
        {"24 of 30, exactly 0.8", {20, 4, 0, 6}, false},
        {"25 of 31", {25, 0, 0, 6}, true},
        {"5 of 6", {3, 2, 1, 0}, true},
        {"no judgement", {0, 0, 0, 0}, false},
        {"all perfect", {10, 0, 0, 0}, true},
        {"24 of 30 with BADs", {24, 0, 6, 0}, false},
        {"25 of 31 with BADs", {0, 25, 6, 0}, true},
        {"4 of 5, exactly 0.8, BADs", {4, 0, 1, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TeachingPassed(c.counts), c.passed) << c.name;
    }
}

TEST(TeachingRules, LessonFramesAndAShorterListShowNothingPastItsEnd) {
    // Pass and fail frames are 2 + 3 x lesson and 3 + 3 x lesson. The introduction is 1 + 3 x
    // lesson for lessons 1 to 3, but 0 and not 1 for lesson 0, so a single formula does not cover
    // it.
    const std::array<int32_t, 4> intro = {0, 4, 7, 10}, pass = {2, 5, 8, 11}, fail = {3, 6, 9, 12};
    for (uint8_t lesson = 0; lesson < 4; ++lesson) {
        EXPECT_EQ(TeachingIntroFrame(lesson), intro[lesson]);
        EXPECT_EQ(TeachingPassFrame(lesson), pass[lesson]);
        EXPECT_EQ(TeachingFailFrame(lesson), fail[lesson]);
    }
    // Six frames have the indexes 0 to 5. The last one must still be found, while 6, the go frame
    // and a negative index must give null instead of an address outside the list.
    const std::vector<TexFrame> shorter(6);
    EXPECT_EQ(TeachingFrameAt(shorter, 5), &shorter[5]);
    for (const int32_t past : {6, TEACHING_GO_FRAME, -1}) {
        EXPECT_EQ(TeachingFrameAt(shorter, past), nullptr) << past;
    }
}

TEST_F(StateTeachingTest, EachGradeCountsWhereItBelongsAndABadCountsAgainstThePass) {
    Start(0, 4);
    // Grades 4, 3 and 2 go to PERFECT, COOL and BAD. The rest are misses, including 7, which is
    // above the highest grade: 1 + 2 + 1 gives the 4 expected below.
    Judge({{4, 3}, {3, 2}, {2, 1}, {1, 1}, {0, 2}, {7, 1}});
    EXPECT_EQ(m_state->GetCounts(), (TeachingCounts{3, 2, 1, 4}));
}

// --- progress ---------------------------------------------------------------------------------

TEST_F(StateTeachingTest, AFirstPassIsReportedAndItsRecordShowsThePass) {
    // Lesson and furthest lesson are equal, which is what makes this pass a first one that has to
    // be reported.
    CStateTeaching& state = Start(1, 1);
    PlayThrough({{4, 10}});
    // One message whose single byte is the lesson after the one passed: lesson 1 sends 2.
    EXPECT_EQ(Sent(), (std::vector<std::pair<uint16_t, std::vector<uint8_t>>>{
                          {MSG_TUTORIAL_PASSED, {2}}}));
    EXPECT_EQ(state.GetPhase(), TEACH_PHASE_PLAYING) << "waits for the record";
    EXPECT_EQ(m_log.calls, std::vector<std::string>{"stop song"}) << "no result yet";
    // Another 100 x 100 ms, 10 s of driven time, without an answer from the server: the state must
    // neither give up waiting nor send its report again.
    for (int frame = 0; frame < 100; ++frame) {
        Step(100);
    }
    EXPECT_EQ(state.GetPhase(), TEACH_PHASE_PLAYING) << "no time-out";
    EXPECT_EQ(Sent().size(), 1u) << "reported once";

    m_config.m_stateBytes[2] = 3;  // the record sets the lesson after this one, even lower
    Deliver(MSG_TUTORIAL_RECORDED);
    EXPECT_EQ(m_config.m_stateBytes[2], 2);
    EXPECT_EQ(state.GetPhase(), TEACH_PHASE_RESULT_TALK);
    // The pass picture of lesson 1, 2 + 3 x 1. It is not shown before the record arrives.
    EXPECT_EQ(m_log.calls.back(), "frame 5");
}

TEST_F(StateTeachingTest, AnOpenLessonsPassAndAnyFailShowTheResultAtOnce) {
    struct Case {
        const char* name;
        uint8_t     lesson, furthest;
        Grades      grades;
        bool        passed;
        std::string frame;
    };
    // A report needs both a pass and a lesson equal to the furthest one. The first two rows pass
    // below the furthest; the last two are at it but fail, with 8 of 10 exactly on the 0.8 limit
    // and with no judgement at all.
    const Case cases[] = {
        {"lesson 1 passed again", 1, 2, {{4, 9}, {2, 1}}, true, "frame 5"},
        {"lesson 3 passed at 255", 3, 255, {{3, 6}}, true, "frame 11"},
        {"a first try failed", 2, 2, {{4, 8}, {0, 2}}, false, "frame 9"},
        {"lesson 0 failed, no judgement", 0, 0, {}, false, "frame 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The connection is shared by the cases, so messages of an earlier one must not count for
        // this one.
        m_net->sent.clear();
        CStateTeaching& state = Start(c.lesson, c.furthest);
        PlayThrough(c.grades);
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(state.IsPassed(), c.passed);
        EXPECT_EQ(state.GetPhase(), TEACH_PHASE_RESULT_TALK);
        EXPECT_EQ(m_log.calls, (std::vector<std::string>{"stop song", c.frame}));
        // Without a record the furthest lesson stays as it was, whether the lesson was passed or
        // not.
        EXPECT_EQ(m_config.m_stateBytes[2], c.furthest);
    }
}

TEST_F(StateTeachingTest, ARecordThatWasNotAskedForChangesNothing) {
    CStateTeaching& state = Start(1, 1);
    // Lets the introduction end, so the record arrives in a phase where no report is pending. Had
    // it been accepted, the furthest lesson would now be 2.
    m_log.motionEnded     = true;
    StepTo(TEACH_PHASE_SONG_WAIT);
    Deliver(MSG_TUTORIAL_RECORDED);
    EXPECT_EQ(state.GetPhase(), TEACH_PHASE_SONG_WAIT);
    EXPECT_EQ(m_config.m_stateBytes[2], 1);
}

// --- the phases -------------------------------------------------------------------------------

TEST_F(StateTeachingTest, ThePhasesFromLoadingToTheServerSelection) {
    for (const uint8_t lesson : {0, 1, 2, 3}) {
        SCOPED_TRACE("lesson " + std::to_string(lesson));
        // A furthest lesson of 4 lies above the four lessons played, so a pass is never reported
        // here and the result follows the chart's end at once.
        CStateTeaching& state = Start(lesson, 4);
        EXPECT_EQ(state.GetChartName(), "qelm" + std::to_string(lesson));
        FinishLoading();
        EXPECT_EQ(state.GetPhase(), TEACH_PHASE_INTRO_WAIT);
        // The loading picture until 10 s after construction.
        for (uint32_t waited = 0; waited < TEACHING_INTRO_MS - 100; waited += 100) {
            Step(100);
        }
        EXPECT_EQ(state.GetPhase(), TEACH_PHASE_INTRO_WAIT);
        EXPECT_TRUE(m_log.calls.empty());
        StepTo(TEACH_PHASE_INTRO);
        const std::string introMotion = lesson >= 2 ? "motion 30 1" : "motion 30 0";
        // Narrations come in threes per lesson: 100 + 3 x lesson for the introduction, one more
        // for a pass and two more for a fail. Lesson 2 uses 106, 107 and 108. The teacher's
        // introduction motion changes its index from lesson 2 on.
        EXPECT_EQ(m_log.calls, (std::vector<std::string>{
                                   "narrate " + std::to_string(100 + 3 * lesson), introMotion}));
        // The introduction runs until the teacher's motion ends.
        Step(500);
        EXPECT_EQ(state.GetPhase(), TEACH_PHASE_INTRO);
        m_log.motionEnded = true;
        m_log.calls.clear();
        Step();
        EXPECT_EQ(m_log.calls, std::vector<std::string>{"motion 0 255"});
        // The chart starts more than 10 s after loading ended.
        m_log.calls.clear();
        StepTo(TEACH_PHASE_SONG_WAIT);
        EXPECT_EQ(m_log.calls, (std::vector<std::string>{"frame 13", "chart"}));
        for (int frame = 0; frame < 20; ++frame) {
            Step();
        }
        EXPECT_EQ(state.GetPhase(), TEACH_PHASE_SONG_WAIT) << "until the song starts";
        m_state->OnSongStarted();
        m_log.calls.clear();
        Step();
        EXPECT_EQ(m_log.calls, std::vector<std::string>{"group 0 full"});
        auto* const time = m_ui.FindControlAs<Ctl2D::CCtlLabel>("musictime");
        ASSERT_NE(time, nullptr);
        // The label holds GBK text, so it is converted before the comparison. The values are the
        // scene's 75 and 134 seconds.
        EXPECT_EQ(GbkToUtf8(time->GetText()), "1 : 15    2 : 14");

        // Even lessons are passed with 5 of 5 hits and odd ones failed with 0 of 5, so the loop
        // goes through both results.
        const bool pass = lesson % 2 == 0;
        Judge({{pass ? uint8_t{4} : uint8_t{1}, 5}});
        m_log.chartEnded = true;
        // Set back before the chart's end is handled; otherwise the result motion would count as
        // over at once and its phase could not be observed.
        m_log.motionEnded = false;
        Step();
        // The step before showed the result picture; the narration and the motion belong to the
        // next one, so the log is emptied between them.
        m_log.calls.clear();
        Step();
        const int32_t result = 100 + 3 * lesson + (pass ? 1 : 2);
        EXPECT_EQ(m_log.calls, (std::vector<std::string>{"narrate " + std::to_string(result),
                                                         "normal speed",
                                                         pass ? "motion 31 0" : "motion 32 0"}));
        EXPECT_EQ(state.GetPhase(), TEACH_PHASE_RESULT_MOTION);
        Step();
        EXPECT_EQ(state.GetNextState(), -1) << "the result motion plays out first";
        m_log.motionEnded = true;
        Step();
        EXPECT_EQ(state.GetPhase(), TEACH_PHASE_LEAVING);
        EXPECT_EQ(state.GetNextState(), STATE_LOBBY_SEL);
        EXPECT_TRUE(m_ui.IsFading());
        // The state manager is shared by the four rounds and still holds the selection requested
        // in the last one. Without this the loop below would end before the fade had run.
        m_states.RequestState(STATE_NONE);
        for (int frame = 0; frame < 80 && m_states.GetRequestedId() != STATE_LOBBY_SEL; ++frame) {
            Step(50);
        }
        EXPECT_EQ(m_states.GetRequestedId(), STATE_LOBBY_SEL) << "after the fade";
        m_state->Exit();
        m_state.reset();
        // The next round must not start under this round's fade.
        m_ui.StopFade();
    }
}

// The teacher dances the first two groups in full; from the third on, a group is danced in
// full only when the player's hit ratio stood at exactly 1.0 at the boundary before the last.
TEST_F(StateTeachingTest, TheTeachersGroupsFollowThePlayersFlawlessStretches) {
    // Six groups of 2 x 250 ms, so that a stretch of five 100 ms steps crosses exactly one group
    // boundary.
    StageLog scene;
    scene.groups = 6;
    scene.beats  = 2;
    scene.beatMs = 250;  // 500 ms a group
    Start(0, 4, scene);
    m_log.motionEnded = true;
    StepTo(TEACH_PHASE_SONG_WAIT);
    m_state->OnSongStarted();
    m_log.calls.clear();
    Step();
    // A stretch per group: flawless, flawless, a miss, flawless, flawless.
    const std::vector<Grades> stretches = {
        {{4, 2}}, {{3, 2}}, {{0, 1}}, {{4, 20}}, {{4, 1}}};
    for (const auto& stretch : stretches) {
        Judge(stretch);
        for (int i = 0; i < 5; ++i) {
            Step(100);
        }
    }
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"group 0 full", "group 1 full", "group 2 full",
                                                     "group 3 full", "group 4 0", "group 5 0"}));
    EXPECT_EQ(m_state->GetGroupIndex(), 5u);
    EXPECT_LT(m_state->GetLastHitRatio(), 1.0f);
}

// --- ways out ---------------------------------------------------------------------------------

TEST_F(StateTeachingTest, ALessonTheTablesDoNotHaveGoesBackToTheServerSelection) {
    bool loaded = false;
    // The lessons are 0 to 3, so 4 is the first one outside. The state is built by hand because
    // Start would install its own loader and wait for loading, while this test needs a loader that
    // tells whether it ran.
    m_config.m_tutorialLesson = 4;
    m_state = std::make_unique<CStateTeaching>();
    m_state->SetLessonLoad([&loaded](CStateTeaching&) { loaded = true; });
    m_state->SetStageMaker([this](CStateTeaching&) { return std::make_unique<CRecordingStage>(m_log); });
    m_state->Initialize();
    Step();
    EXPECT_EQ(m_states.GetRequestedId(), STATE_LOBBY_SEL);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(m_state->GetStage(), nullptr);
    EXPECT_EQ(m_state->GetChartName(), "") << "no qelm4";
}

TEST_F(StateTeachingTest, ThePlayersKeysAndNoteDisplayComeBackOnEveryWayOut) {
    // Left after a pass, left while the record is awaited, and a loader error.
    for (const char* way : {"result", "left", "loader error"}) {
        SCOPED_TRACE(way);
        const std::string w = way;
        // Both values differ from the 255 and 0 the lesson uses, so it shows whether they were
        // really put back.
        m_config.SetNoteTransparency(120);
        m_config.SetNotePadPos(1);
        m_config.m_tutorialLesson = 1;
        if (w == "loader error") {
            m_config.m_stateBytes[2] = 1;
            const auto own           = m_config.GetFourKeyCodes();
            std::copy(own.begin(), own.end(), m_config.m_keysBeforeTutorial.begin());
            m_config.m_tutorialKeysSet = 1;
            m_config.SetKeyMap(TUTOR_KEYS);
            m_state = std::make_unique<CStateTeaching>();
            // The error is set on the loading thread and comes out of MainStep as an exception on
            // the thread of the test, which is why the loop below keeps stepping until it catches
            // one.
            m_state->SetLessonLoad([](CStateTeaching&) { SetStateLoadError("no dance qelm1.dps"); });
            m_state->Initialize();
            int        raised   = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (raised == 0 && std::chrono::steady_clock::now() < deadline) {
                try {
                    m_state->MainStep();
                } catch (const CMrvException& e) {
                    ++raised;
                    EXPECT_NE(std::string(e.what()).find("qelm1.dps"), std::string::npos);
                }
            }
            EXPECT_EQ(raised, 1);
            EXPECT_EQ(Keys(), TUTOR_KEYS) << "the tutorial's until the state goes";
            EXPECT_EQ(m_config.GetNoteTransparency(), 255);
            // Destroying the state must be enough to restore the player's settings, since Exit is
            // not called on this way.
            m_state.reset();  // the run ends without the state's exit
        } else {
            // Furthest lesson 1 makes the pass a first one that waits for its record; with 4 the
            // result is already on show when the player leaves.
            Start(1, w == "left" ? 1 : 4);
            EXPECT_EQ(Keys(), TUTOR_KEYS);
            EXPECT_EQ(m_config.GetNoteTransparency(), 255) << "the lesson's notes are solid";
            EXPECT_EQ(m_config.GetNotePadPos(), 0) << "and on the left";
            PlayThrough({{4, 4}});
            if (w == "left") {
                EXPECT_EQ(m_state->GetPhase(), TEACH_PHASE_PLAYING);
            }
            m_state->Leave();
            for (int frame = 0; frame < 80 && m_states.GetRequestedId() != STATE_LOBBY_SEL; ++frame) {
                Step(50);
            }
            EXPECT_EQ(m_states.GetRequestedId(), STATE_LOBBY_SEL);
            m_state->Exit();
            m_state.reset();
            // Forgets the request, so the next way's wait for the selection does not end on this
            // one's.
            m_states.RequestState(STATE_NONE);
            m_ui.StopFade();
        }
        EXPECT_EQ(Keys(), PLAYER_KEYS);
        // The flag goes back to 0 with the restore, so the keys set aside no longer count as
        // waiting to be put back.
        EXPECT_EQ(m_config.m_tutorialKeysSet, 0);
        EXPECT_EQ(m_config.GetNoteTransparency(), 120);
        EXPECT_EQ(m_config.GetNotePadPos(), 1);
    }
}

// --- against the test server ------------------------------------------------------------------

class StateTeachingScript : public testing::Test {
protected:
    // Points the configuration and data directories into a temporary one, so the test does not
    // touch the user's own. m_home is declared first because both values are made from its path,
    // and the instance and the configuration come later, so they are built with the redirection in
    // place.
    StateTeachingScript()
        : m_configHome("XDG_CONFIG_HOME", (m_home.Path() / "config").string()),
          m_dataHome("XDG_DATA_HOME", (m_home.Path() / "data").string()) {}

    // A lesson from its start to the chart's end on a driven clock, its reports going out on
    // the connection.
    std::unique_ptr<CStateTeaching> Play(uint8_t lesson, uint8_t furthest, uint8_t grade) {
        m_config.m_tutorialLesson = lesson;
        m_config.m_stateBytes[2]  = furthest;
        // The log is shared by the states this test makes; resetting it also changes what the
        // stage of an earlier state answers. That state must not be stepped expecting its own
        // scene.
        m_log                     = StageLog{};
        m_log.motionEnded         = true;
        auto state                = std::make_unique<CStateTeaching>();
        INetHandler* const client = m_instance.GetNetHandler();
        // Reports go out on the real connection here, so the script's server can answer them.
        state->SetSender([client](const CMsg& msg, int32_t flag) { client->Send(msg, flag); });
        state->SetLessonLoad([](CStateTeaching&) {});
        state->SetStageMaker([this](CStateTeaching&) { return std::make_unique<CRecordingStage>(m_log); });
        state->Initialize();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (state->GetPhase() == TEACH_PHASE_LOADING && std::chrono::steady_clock::now() < deadline) {
            state->MainStep();
            std::this_thread::yield();
        }
        // No frame helper here: the clock is moved by hand, 100 ms a step, for at most 100 s.
        for (int frame = 0; frame < 1000 && state->GetPhase() != TEACH_PHASE_SONG_WAIT; ++frame) {
            m_clock.Advance(100);
            state->MainStep();
        }
        state->OnSongStarted();
        state->MainStep();
        for (int i = 0; i < 10; ++i) {
            state->OnJudgement(grade);
        }
        m_log.chartEnded = true;
        // One step handles the chart's end. The state comes back either showing its result or,
        // after a first pass, still waiting for the record.
        state->MainStep();
        return state;
    }

    CTempDir          m_home;
    CScopedEnv        m_configHome;
    CScopedEnv        m_dataHome;
    CManualClockScope m_clock{1000};
    CInstanceMgr      m_instance;
    CGameConfig       m_config;
    StageLog          m_log;
};

TEST_F(StateTeachingScript, OnlyFirstPassesAreReportedAndAnUnansweredOneWaitsForLeft) {
    CTestServer                     server(ScriptFile("tutorial.lua"));
    INetHandler* const client = m_instance.GetNetHandler();
    std::unique_ptr<CStateTeaching> first, unanswered;
    bool                            recorded = false;
    const auto* handler = client->AddHandler([&](CMsg& msg) {
        msg.Clear();
        // Until the opening Play has returned, first is null and there is no state to hand the
        // record to.
        if (msg.GetID() == MSG_TUTORIAL_RECORDED && first != nullptr) {
            first->OnMessage(msg);
            recorded = first->GetPhase() == TEACH_PHASE_RESULT_TALK;
            // An open lesson's pass and a fail, then a first pass nobody answers.
            Play(1, 2, 4);
            Play(2, 2, 0);
            // Lesson 3 at furthest lesson 3 is a first pass, so it is reported; the state is kept
            // to see it wait. The two plays before it are dropped at once, as neither should send
            // anything.
            unanswered = Play(3, 3, 3);
        } else if (msg.GetID() == MSG_KEEP_ALIVE) {
            // The keep-alive arrives after the plays above and marks the moment to check the wait
            // and then leave without an answer.
            EXPECT_NE(unanswered, nullptr);
            if (unanswered != nullptr) {
                EXPECT_EQ(unanswered->GetPhase(), TEACH_PHASE_PLAYING) << "still waiting";
                unanswered->Leave();
                unanswered->MainStep();
                EXPECT_EQ(unanswered->GetNextState(), STATE_LOBBY_SEL);
            }
            client->Send(CMsg(MSG_KEEP_ALIVE_ACK), 1);
        }
    });
    RunScriptSession(server, *client, [&] { first = Play(1, 1, 4); });
    // The handler captures locals by reference, so it is taken off the connection before they go
    // out of scope.
    client->RemoveHandler(handler);
    EXPECT_TRUE(recorded);
    // Play(3, 3, 3) wrote the 3. A record accepted for that lesson would have made it 4.
    EXPECT_EQ(m_config.m_stateBytes[2], 3) << "the last lesson played set it";
}

}  // namespace
