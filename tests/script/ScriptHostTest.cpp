/*
 * Drives the script host from its public side: scripts are loaded as text into numbered slots,
 * called by name, resumed as coroutines or wrapped in a judge object, and the results are read
 * back as converted numbers, flags and strings. The registry and the judges work on one host per
 * test, so a script loaded through a judge can also be inspected through the registry by its
 * handle. Failures are expected to show as neutral values (zero, null, a failed status) and not as
 * exceptions. The last test reads the sample judge script from the source tree, so its expected
 * grades must change together with that script.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "TestPaths.h"
#include "platform/InputKeys.h"
#include "script/JudgeScript.h"
#include "script/ScriptRegistry.h"

namespace {

// GoogleTest builds a new fixture object for each test, so handles start again at 0 and no script
// or recorded key carries over. The registry is initialised from the host, so m_host has to stay
// declared before m_registry; that order also destroys the registry first.
class ScriptHostTest : public ::testing::Test {
protected:
    ScriptHostTest() {
        ScriptSandboxLimits limits;
        // Small enough that the endless loops in these tests end quickly, and large enough for the
        // ordinary scripts here. Raising it makes the endless cases slower.
        limits.instructions = 200000;
        limits.memoryBytes  = size_t{4} << 20;
        m_host.SetLimits(limits);
        // Events are recorded in the order they are sent instead of going to a game. The lambda
        // holds this, which is valid because the host is a member and does not outlive the
        // fixture.
        m_host.SetKeyInjector([this](const InputEvent& event) { m_keys.push_back(event); });
    }

    int32_t Load(const std::string& text) { return m_registry.Load(text, 0); }

    CScriptHost             m_host;
    CScriptRegistry         m_registry{m_host};
    std::vector<InputEvent> m_keys;
};

// Sets the integer member only. The words are also an output: a call may write one of the script's
// results back into the array it was given.
ScriptWord Word(int32_t value) {
    ScriptWord word;
    word.i = value;
    return word;
}


TEST_F(ScriptHostTest, HandlesAreTheLowestFreeSlots) {
    EXPECT_EQ(Load("x = 1"), 0);
    EXPECT_EQ(Load("x = 1"), 1);
    EXPECT_EQ(Load("x = 1"), 2);
    // Opens a hole between 0 and 2. The next load fills it and the one after takes 3, so a handle
    // kept after its unload may later name a different script.
    m_registry.Unload(1);
    EXPECT_FALSE(m_registry.IsLoaded(1));
    EXPECT_EQ(Load("x = 1"), 1);
    EXPECT_EQ(Load("x = 1"), 3);
    m_registry.UnloadAll();
    EXPECT_EQ(m_host.GetScriptCount(), 0u);
    EXPECT_EQ(Load("x = 1"), 0);
}

// Text that does not compile, and the 257th script, get no handle; a script that fails while
// it runs keeps its handle with what it defined first.
TEST_F(ScriptHostTest, FailedLoadsAndAFullTableGiveNoHandle) {
    EXPECT_EQ(Load("this is not lua"), SCRIPT_NO_HANDLE);
    EXPECT_EQ(Load(std::string("\x1bLua") + "Q"), SCRIPT_NO_HANDLE);  // a compiled chunk
    const int32_t failing = Load("early = 7 error('late')");
    ASSERT_NE(failing, SCRIPT_NO_HANDLE);
    EXPECT_EQ(m_registry.GetGlobalInt(failing, "early"), 7);
    // The failed script still occupies slot 0. Without this, the first empty script would get 1
    // and the loop's check of the slot number would stop the test.
    m_registry.UnloadAll();
    for (int32_t i = 0; i < SCRIPT_SLOTS; ++i) {
        // An assertion that ends the test, so a wrong slot is reported once and not again for the
        // rest of the table.
        ASSERT_EQ(m_registry.LoadEmpty(0), i);
    }
    EXPECT_EQ(Load("x = 1"), SCRIPT_NO_HANDLE);
    // The refused load must not leave a script behind in the host: the count is still exactly the
    // number of slots.
    EXPECT_EQ(m_host.GetScriptCount(), static_cast<size_t>(SCRIPT_SLOTS));
}

TEST_F(ScriptHostTest, AFreeHandleGivesNeutralValues) {
    // Nothing is loaded here. 0 and 7 are empty slots, -1 and 256 lie just outside the table on
    // either side, and 1000 is far beyond it. All must answer alike, and unloading them must do no
    // harm.
    for (const int32_t handle : {-1, 0, 7, 256, 1000}) {
        EXPECT_EQ(m_registry.GetStatus(handle), ScriptRunStatus::Failed);
        EXPECT_EQ(m_registry.GetGlobalString(handle, "x"), nullptr);
        EXPECT_EQ(m_registry.GetGlobalInt(handle, "x"), 0);
        ScriptWord args[] = {Word(1)};
        EXPECT_EQ(m_registry.Call(handle, "isInvalidIndex", args, ScriptCallKind::Named).GetInt(),
                  0);
        m_registry.Unload(handle);
    }
}

TEST_F(ScriptHostTest, GlobalsRoundHalfAwayFromZero) {
    const int32_t handle =
        Load("a = 2.5 b = -2.5 c = 2.4999 d = 0/0 e = 1/0 f = 2^40 s = 'txt' n = 12");
    struct SCase {
        const char* name;
        int32_t     value;
    };
    // The halves show the rule: 2.5 gives 3 and -2.5 gives -3, while 2.4999 gives 2. The last four
    // have no usable integer and give 0: not a number, infinity, 2^40 (1099511627776, above the
    // 32-bit maximum of 2147483647) and text that is no number.
    for (const SCase& c : {SCase{"a", 3}, SCase{"b", -3}, SCase{"c", 2}, SCase{"d", 0},
                           SCase{"e", 0}, SCase{"f", 0}, SCase{"s", 0}}) {
        EXPECT_EQ(m_registry.GetGlobalInt(handle, c.name), c.value) << c.name;
    }
    EXPECT_STREQ(m_registry.GetGlobalString(handle, "s"), "txt");
    // The global holds the number 12, which is read as text. A null pointer is kept for a global
    // that does not exist.
    EXPECT_STREQ(m_registry.GetGlobalString(handle, "n"), "12");
    EXPECT_EQ(m_registry.GetGlobalString(handle, "nothing"), nullptr);
    m_registry.SetGlobalNumber(handle, "g", 1.25f);
    m_registry.SetGlobalString(handle, "t", "set");
    // 1.25 has an exact binary form, so it survives the trip through Lua's number type and can be
    // compared for equality.
    EXPECT_EQ(m_registry.GetGlobalNumber(handle, "g"), 1.25f);
    EXPECT_STREQ(m_registry.GetGlobalString(handle, "t"), "set");
}

// Each name reaches its own row: calcScore cuts its number, calcScoreRev keeps it.
TEST_F(ScriptHostTest, CallsByNameMatchWholeNamesAndConvertTheirResults) {
    const int32_t handle = Load(
        "function calcScore(a, b, c) return 2.75 end "
        "function calcScoreBase(a, b, c, d) return a + b + c + d end "
        "function calcScoreRev(a) return 2.75 end "
        "function big() return 2^40 end "
        "function ChoseJudgeResult(d, flag, a, b1, b2, b3, e) return 4, true end "
        "function yes() return true end");
    ScriptWord three[] = {Word(1), Word(2), Word(3)};
    // All three names begin with calcScore. A match on the beginning alone would run the wrong
    // function or convert its result by the wrong rule: 2.75 has to become 2 here and stay 2.75
    // for calcScoreRev.
    EXPECT_EQ(m_registry.Call(handle, "calcScore", three, ScriptCallKind::Named).GetNumber(), 2.0f);
    ScriptWord four[] = {Word(1), Word(2), Word(3), Word(4)};
    EXPECT_EQ(m_registry.Call(handle, "calcScoreBase", four, ScriptCallKind::Named).GetNumber(),
              10.0f);
    EXPECT_EQ(m_registry.Call(handle, "calcScoreRev", three, ScriptCallKind::Named).GetNumber(),
              2.75f);
    // 2^40 would fit in a float, yet the answer is 0: numbers beyond 32 bits count as zero on this
    // path as well.
    EXPECT_EQ(m_registry.Call(handle, "big", nullptr, ScriptCallKind::Number).GetNumber(), 0.0f);

    ScriptWord judge[] = {Word(3), Word(0), Word(1), Word(0), Word(0), Word(0), Word(1)};
    const ScriptCallResult result =
        m_registry.Call(handle, "ChoseJudgeResult", judge, ScriptCallKind::Named);
    EXPECT_EQ(result.GetNumber(), 4.0f);
    EXPECT_EQ(result.GetInt(), 1);
    // The second word went in as 0, so the 1 can only be the script's second result, true, written
    // back. A caller that reuses the array for another call must set this word again.
    EXPECT_EQ(judge[1].i, 1);

    // Refused: a name the client does not know, arguments to a kind that takes none, an
    // unknown kind.
    EXPECT_EQ(m_registry.Call(handle, "calcScoreX", three, ScriptCallKind::Named).GetNumber(),
              0.0f);
    EXPECT_EQ(m_registry.Call(handle, "yes", three, ScriptCallKind::Boolean).GetInt(), 0);
    EXPECT_EQ(m_registry.Call(handle, "yes", nullptr, ScriptCallKind::Boolean).GetInt(), 1);
    EXPECT_EQ(m_registry.Call(handle, "yes", nullptr, static_cast<ScriptCallKind>(9)).GetInt(), 0);
}

// What a script may not do stops the call, which answers zeros; the script stays usable.
TEST_F(ScriptHostTest, ForbiddenOrEndlessScriptsAreStoppedAndAnswerZeros) {
    // Each body sits inside a function, so loading succeeds and the trouble starts only when the
    // function is called. The text after it returns 4 and true; if a body were let through, the
    // call would answer 4 and 1 instead of zeros.
    const char* const bodies[] = {
        "os.execute('touch /tmp/marivo-judge')",
        "io.open('/etc/passwd')",
        "loadstring(string.dump(function() end))",
        "loadstring('\\27Lua')",
        "while true do end",
        "local t = {} while true do t[#t + 1] = string.rep('x', 4096) end",
        "error('broken')",
    };
    for (const char* const body : bodies) {
        SCOPED_TRACE(body);
        const int32_t handle = Load(std::string("function ChoseJudgeResult() ") + body +
                                    " return 4, true end function ok() return 3 end");
        ASSERT_NE(handle, SCRIPT_NO_HANDLE);
        ScriptWord judge[] = {Word(3), Word(1), Word(1), Word(0), Word(0), Word(0), Word(1)};
        const ScriptCallResult result =
            m_registry.Call(handle, "ChoseJudgeResult", judge, ScriptCallKind::Named);
        EXPECT_EQ(result.GetNumber(), 0.0f);
        EXPECT_EQ(result.GetInt(), 0);
        // The budget belongs to a call and not to the script's lifetime: after an endless loop has
        // used up 200000 instructions, this function still runs and returns 3.
        EXPECT_EQ(m_registry.Call(handle, "ok", nullptr, ScriptCallKind::Number).GetNumber(), 3.0f);
        m_registry.Unload(handle);
    }
}

TEST_F(ScriptHostTest, JudgeGradesAreTheScriptsNumbersCutTowardZero) {
    struct SCase {
        const char* number;
        int32_t     grade;
    };
    // Grades returned from a call are cut, so 4.9 gives 4, unlike globals, which are rounded. Not
    // a number and text both give 0.
    for (const SCase& c :
         {SCase{"3.5", 3}, SCase{"4.9", 4}, SCase{"-1", -1}, SCase{"0/0", 0}, SCase{"'x'", 0}}) {
        SCOPED_TRACE(c.number);
        CJudgeScript judge(std::string("function ChoseJudgeResult() return ") + c.number +
                               ", false end function IsAutoPlay() return nil end",
                           &m_registry);
        EXPECT_TRUE(judge.IsLoaded());
        // The script returns nil here, which counts as false just like a real false.
        EXPECT_FALSE(judge.IsAutoPlay());
        // Starts at 1 so that the 0 checked below must come from the script's second result.
        uint8_t lucky = 1;
        EXPECT_EQ(judge.ChooseJudgeResult(3, lucky, 0, 0, 0, 0, 1), c.grade);
        EXPECT_EQ(lucky, 0);
    }
    EXPECT_EQ(m_host.GetScriptCount(), 0u);  // each judge unloads its script
}

// The judge hands the script the arguments of the contract: the array calls send 45, 46 and
// 29 values.
TEST_F(ScriptHostTest, TheJudgeSendsTheContractsArguments) {
    // select('#', ...) counts the arguments passed, nil values included. Each count is left in a
    // global, because the calls themselves return only a flag, and the test then reads it through
    // the registry with the judge's own handle.
    CJudgeScript judge(
        "function IsAutoPlay() return true end "
        "function CompareHead(...) heads = select('#', ...) return true end "
        "function CompareAll(...) alls = select('#', ...) return false end "
        "function SetTestMode0(...) tests = select('#', ...) return true end "
        "function ChoseMoveupJudgeResult(d, lane) return d + lane end "
        "function ChoseDrumJudgeResult(d, lucky, boost) return boost and 4 or 3, not lucky end "
        "function updatePanjung(x) m_currPanjung = x * 2 end",
        &m_registry);
    SJudgeMove a, b;
    a.arrowCount = 3;
    EXPECT_TRUE(judge.CompareHead(a, b));
    EXPECT_FALSE(judge.CompareAll(a, b));
    EXPECT_TRUE(judge.SetTestMode0(1, 2.0f, 3.0f, 4, a, b));
    EXPECT_EQ(m_registry.GetGlobalInt(judge.GetHandle(), "heads"), 45);
    EXPECT_EQ(m_registry.GetGlobalInt(judge.GetHandle(), "alls"), 46);
    EXPECT_EQ(m_registry.GetGlobalInt(judge.GetHandle(), "tests"), 29);
    EXPECT_EQ(judge.ChooseMoveupJudgeResult(2, 3), 5);
    // In Lua the number 0 is true, so "not lucky" gives true only if the flag arrives as a real
    // boolean. Sending 0 and getting 1 back shows that it does.
    uint8_t lucky = 0;
    EXPECT_EQ(judge.ChooseDrumJudgeResult(0, lucky, 1), 4);
    EXPECT_EQ(lucky, 1);
    // The grade lives in the script's global m_currPanjung and not in a return value: 1.75 * 2
    // leaves 3.5 there. Reading it as a global is why it rounds up to 4 where a returned grade
    // would be cut to 3.
    judge.UpdateJudge(1.75f);
    EXPECT_EQ(judge.GetCurrentJudge(), 4);  // 3.5 rounded
}

// A coroutine yields the milliseconds it sleeps; yielding nothing suspends it until reset.
TEST_F(ScriptHostTest, CoroutinesSleepForWhatTheyYield) {
    // This script is made directly on the host, without a registry handle, so the test has to
    // destroy it itself.
    CScriptInstance* const script = m_host.CreateScript(0);
    ASSERT_TRUE(m_host.StartCoroutineText(script,
                                          "steps = 0 "
                                          "return coroutine.create(function() "
                                          "  steps = 1 coroutine.yield(250) "
                                          "  steps = 2 coroutine.yield() "
                                          "  steps = 3 end)",
                                          false));
    auto steps = [&] { return static_cast<int>(m_host.GetGlobalNumber(script, "steps")); };
    // Updates take the time in seconds while a script yields milliseconds. The 250 yielded at 10.0
    // therefore ends at 10.25, and the two updates at 10.2 must leave steps at 1.
    m_host.UpdateAllScripts(10.0f);
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(m_host.GetStatus(script), ScriptRunStatus::Waiting);
    m_host.UpdateAllScripts(10.2f);
    m_host.UpdateAllScripts(10.2f);
    EXPECT_EQ(steps(), 1);
    m_host.UpdateAllScripts(10.25f);  // the wait is over; resumed on the next update
    m_host.UpdateAllScripts(10.25f);
    EXPECT_EQ(steps(), 2);
    EXPECT_EQ(m_host.GetStatus(script), ScriptRunStatus::Suspended);
    // A suspended script does not wait for a time: almost ninety seconds later it still has not
    // moved. Only the status reset lets the next update resume it.
    m_host.UpdateAllScripts(100.0f);
    EXPECT_EQ(steps(), 2);
    m_host.ResetStatus(script);
    m_host.UpdateAllScripts(100.0f);
    EXPECT_EQ(steps(), 3);

    // Starting the coroutine gave nothing of the base library back.
    EXPECT_EQ(m_host.RunText(script,
                             "assert(loadstring == nil and load == nil and dofile == nil "
                             "and io == nil and os == nil)"),
              ScriptRunResult::Ran);
    // Destroying the script also takes it off the host's run list, which has to be empty
    // afterwards.
    CScriptHost::Destroy(script);
    EXPECT_EQ(m_host.GetRunListSize(), 0u);
}

TEST_F(ScriptHostTest, AnEndlessOrBrokenCoroutineFails) {
    // Three ways to fail: the instruction limit, an error raised by the script, and a call through
    // os, which is nil for scripts.
    for (const char* const body : {"while true do end", "error('x')", "os.exit()"}) {
        SCOPED_TRACE(body);
        CScriptInstance* const script = m_host.CreateScript(0);
        // With true as the last argument the body has already run when the call returns: the
        // failed status is checked without an update in between.
        m_host.StartCoroutineText(
            script, std::string("return coroutine.create(function() ") + body + " end)", true);
        EXPECT_EQ(m_host.GetStatus(script), ScriptRunStatus::Failed);
        CScriptHost::Destroy(script);
    }
    CScriptInstance* const script = m_host.CreateScript(0);
    // The chunk runs without error but returns a number where a coroutine is needed. That counts
    // as a failure of the script, which still exists and must be destroyed.
    EXPECT_FALSE(m_host.StartCoroutineText(script, "return 5", true));
    EXPECT_EQ(m_host.GetStatus(script), ScriptRunStatus::Failed);
    CScriptHost::Destroy(script);
}

// A script's key presses reach the game only in a developer build.
TEST_F(ScriptHostTest, KeyInjectionIsADeveloperPrivilege) {
    // A fixed clock makes the time of the event without arguments predictable.
    m_host.SetClock([] { return 777u; });
    const int32_t handle = Load("InputTestMode0(1234.9, 9) InputTestMode0(1, 5) InputTestMode1()");
    ASSERT_NE(handle, SCRIPT_NO_HANDLE);
#if defined(MRV_DEVELOPER)
    // Checked with an assertion that ends the test, because the lines below index the list. In the
    // first event the time 1234.9 is cut to 1234 and the 9 selects the numpad key; the 5 of the
    // second call selects no key and leaves 0; the call without arguments sends space at the
    // clock's 777.
    ASSERT_EQ(m_keys.size(), 3u);
    EXPECT_EQ(m_keys[0], (InputEvent{INPUT_KEY_DOWN, KC_NUMPAD9, 0, 1234}));
    EXPECT_EQ(m_keys[1].word1, 0u);
    EXPECT_EQ(m_keys[2], (InputEvent{INPUT_KEY_DOWN, KC_SPACE, 0, 777}));
#else
    EXPECT_TRUE(m_keys.empty());
#endif
}

TEST_F(ScriptHostTest, ObjectsReleaseOnceAndKeepTheirFields) {
    CScriptInstance* const script = m_host.CreateScript(0);
    // Has to come before the text runs, since it gives this script create_object.
    m_host.RegisterObjectBinding(script);
    // The data fields hold integers, so 7.9 is stored as 7, while other names keep any value. A
    // second release does nothing, and a released object reads as nil. Overwriting the global
    // object_metatable must not spoil objects made later. Calling __index by hand on a 5 must
    // raise an error that pcall can catch, not treat the number as an object.
    EXPECT_EQ(m_host.RunText(script,
                             "local o = create_object('sub_object') "
                             "o.data_readwrite = 7.9 o.sub_data = -3 o.free = 'x' "
                             "assert(o.data_readwrite == 7 and o.sub_data == -3) "
                             "assert(o.data_readonly == 0 and o.free == 'x') "
                             "o.do_something() o.do_sub() "
                             "local release = o.release release() release() "
                             "assert(o[0] == nil and o.data_readwrite == nil) "
                             "assert(create_object('other') == nil) "
                             "object_metatable = 5 local p = create_object('Object') "
                             "assert(p.data_readonly == 0) "
                             "assert(not pcall(getmetatable(p).__index, 5, 'x'))"),
              ScriptRunResult::Ran);
    CScriptHost::Destroy(script);
}

TEST_F(ScriptHostTest, NamedValues) {
    m_host.SetNamedValue("a", 5);
    m_host.SetNamedValue("a", 0);  // ignored
    m_host.SetNamedValue(nullptr, 3);
    // The 0 written after the 5 did not replace it. A name that was never set reads as 0, so a
    // stored zero could not be told apart from a missing one.
    EXPECT_EQ(m_host.GetNamedValue("a"), 5);
    EXPECT_EQ(m_host.GetNamedValue("b"), 0);
}

TEST(ScriptNumbers, NumbersBeyondThirtyTwoBitsAreZero) {
    struct SCase {
        double  value;
        int32_t cut, rounded;
    };
    const double nan     = std::numeric_limits<double>::quiet_NaN();
    const double inf     = std::numeric_limits<double>::infinity();
    // The 32-bit limits themselves must convert exactly, and values past them give 0 instead of
    // being clamped. The smallest value is written as -2147483647 - 1 because 2147483648 does not
    // fit a 32-bit literal.
    const SCase  cases[] = {{2.75, 2, 3},
                            {-2.5, -2, -3},
                            {2147483647.0, 2147483647, 2147483647},
                            {-2147483648.0, -2147483647 - 1, -2147483647 - 1},
                            {4e9, 0, 0},
                            {nan, 0, 0},
                            {-inf, 0, 0}};
    for (const SCase& c : cases) {
        EXPECT_EQ(ScriptNumberToInt(c.value), c.cut) << c.value;
        EXPECT_EQ(ScriptNumberRound(c.value), c.rounded) << c.value;
    }
}

// The judge script the sample data ships: the grade of each distance in each kind of room.
TEST_F(ScriptHostTest, TheReferenceJudgeGradesByTheRoomsWindows) {
    // Binary mode hands the script over byte for byte, without newline translation.
    std::ifstream file(TestSourcePath("content/scripts/judge.lua"), std::ios::binary);
    ASSERT_TRUE(file) << TestSourcePath("content");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    CJudgeScript      judge(text, &m_registry);
    ASSERT_TRUE(judge.IsLoaded());
    EXPECT_FALSE(judge.IsAutoPlay());
    struct SCase {
        int32_t mode, distance, grade;
    };
    // The distances sit on the edges of the windows: in mode 1, 5 still gives 4 and 6 gives 3, 16
    // gives 2 and 17 gives 1, 20 gives 1 and 21 gives 0. Mode 2 falls straight from 2 at distance
    // 25 to 0 at 26, where mode 0 still gives 1 at 25.
    const SCase cases[] = {
        {1, 0, 4},  {1, 5, 4},  {1, 6, 3},  {1, 10, 3}, {1, 16, 2}, {1, 17, 1}, {1, 20, 1},
        {1, 21, 0}, {0, 6, 4},  {0, 15, 3}, {0, 20, 2}, {0, 25, 1}, {0, 26, 0}, {2, 6, 4},
        {2, 18, 3}, {2, 25, 2}, {2, 26, 0}, {7, 5, 4},  // an unknown mode grades as mode 1
    };
    for (const SCase& c : cases) {
        // Cleared for each case, since a lucky frame would lift a near miss and hide its real
        // grade.
        uint8_t lucky = 0;
        EXPECT_EQ(judge.ChooseJudgeResult(c.distance, lucky, 0, 0, 0, 0, c.mode), c.grade)
            << c.mode << " " << c.distance;
    }
    uint8_t lucky = 1;  // a lucky frame saves a near miss once
    // In mode 1 a distance of 18 lies between 17 and 20, which both grade 1 above. The lucky flag
    // turns that into 4 and is used up.
    EXPECT_EQ(judge.ChooseJudgeResult(18, lucky, 0, 0, 0, 0, 1), 4);
    EXPECT_EQ(lucky, 0);
    // The lucky flag is 0 again by now, so the difference between 3 and 4 comes from the boost
    // alone.
    EXPECT_EQ(judge.ChooseDrumJudgeResult(13, lucky, 0), 3);
    EXPECT_EQ(judge.ChooseDrumJudgeResult(13, lucky, 1), 4);
    EXPECT_EQ(judge.ChooseMoveupJudgeResult(1, 6), 5);
    EXPECT_EQ(judge.ChooseMoveupJudgeResult(21, 0), 0);
    // The beat-battle grades, 0 PERFECT to 4 MISS, by the bar phase's distance from the line.
    const std::pair<float, int32_t> beats[] = {{0.0f, 0},  {0.99f, 0}, {0.05f, 1}, {0.95f, 1},
                                               {0.08f, 2}, {0.88f, 3}, {0.25f, 4}, {0.5f, 4}};
    for (const auto& [phase, grade] : beats) {
        // The phase wraps around the line: 0.99 is only 0.01 before the next one and grades like
        // 0. In the same way 0.95 is 0.05 away and grades like 0.05, while 0.88 is 0.12 away and
        // gives 3.
        judge.UpdateJudge(phase);
        EXPECT_EQ(judge.GetCurrentJudge(), grade) << phase;
        EXPECT_EQ(judge.IsMiss(), grade == 4) << phase;
        EXPECT_EQ(judge.IsPerfect(), grade == 0) << phase;
    }
    judge.UpdateJudge(0.05f);
    EXPECT_TRUE(judge.IsGreat());
    EXPECT_TRUE(judge.IsNotMiss());
    // Returns the grade and also stores it, replacing the 1 that the phase 0.05 had set.
    EXPECT_EQ(judge.SetMiss(), 4);
    EXPECT_TRUE(judge.IsMiss());
    EXPECT_EQ(judge.GetCurrentJudge(), 4);
    judge.InitJudge();
    EXPECT_TRUE(judge.IsMiss());
    SJudgeMove a, b;
    a.arrowCount = b.arrowCount = 2;
    a.arrows[0] = b.arrows[0] = 4;
    a.arrows[1]               = 6;
    b.arrows[1]               = 8;
    // The moves share their first arrow, 4, and differ in the second, 6 against 8.
    EXPECT_FALSE(judge.CompareAll(a, b));
    b.arrowCount = 1;
    // With b cut to one arrow, the differing second one no longer decides, and the heads match
    // although the counts differ.
    EXPECT_TRUE(judge.CompareHead(a, b));
    EXPECT_FALSE(judge.IsInvalidIndex(22));
    EXPECT_TRUE(judge.IsInvalidIndex(-1));
}

}  // namespace
