/*
 * Checks the Lua sandbox itself: which library functions a script can reach, whether the sandbox's
 * pattern and sort functions answer like plain Lua's, and whether its limits on instructions,
 * memory, string size and time end a call. Scripts are mostly short chunks of text, run one after
 * another in the same sandbox, so a case also shows that the state survived the one before it. The
 * comparison tests evaluate the same expression in the sandbox and in an ordinary Lua state. Time
 * comes from an injected clock, often one that moves 1 ms each time it is read, so a time limit
 * there measures how often the sandbox looks at the clock and not how fast the machine is.
 */
#include "script/ScriptSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

// Runs `text` as a chunk of the sandbox's globals; the error text, or "" when it ran.
std::string RunChunk(CScriptSandbox& sandbox, const std::string& text) {
    std::string error;
    // The prefix tells text that did not compile from text that failed while running. On success
    // the compiled chunk is left on the Lua stack, where the call below finds it.
    if (!sandbox.Load(text, "test.lua", error)) {
        return "load: " + error;
    }
    return sandbox.Call(0, 0, error) == ScriptStatus::Failed ? error : "";
}

// The same expression's results, as text, from a plain Lua with its own string library.
std::string Results(lua_State* L, const std::string& expression) {
    // The text begins with pcall's own flag, so finding 'l+' in 'hello' gives "true|3|4". A
    // failing expression gives "false|" and the message, which means that error texts are compared
    // too.
    const std::string chunk = "local r = {pcall(function() return " + expression +
                              " end)} for i = 1, #r do r[i] = tostring(r[i]) end "
                              "return table.concat(r, '|')";
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        // Copied before the pop: Lua guarantees the characters only while the value is still on
        // the stack. The pop leaves the stack as it was for the next expression.
        const std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return "error: " + error;
    }
    const std::string out = lua_tostring(L, -1);
    lua_pop(L, 1);
    return out;
}

TEST(ScriptSandbox, ScriptsReachOnlyWhatTheRulesAllow) {
    CScriptSandbox sandbox;
    ASSERT_TRUE(sandbox.IsReady());
    // Each entry is an expression that has to be nil. Those with a dot also need their table to
    // exist, since indexing nil would be an error. The last two reach the string functions through
    // a string value, which is a way around the globals.
    const char* const absent[] = {
        "io",
        "os",
        "debug",
        "coroutine",
        "package",
        "require",
        "module",
        "dofile",
        "loadfile",
        "load",
        "loadstring",
        "getfenv",
        "setfenv",
        "collectgarbage",
        "gcinfo",
        "newproxy",
        "_G",
        "print",
        "string.dump",
        "string.gfind",
        "table.foreach",
        "table.getn",
        "math.mod",
        "getmetatable('')",
        "('').dump",
    };
    for (const char* const name : absent) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunChunk(sandbox, std::string("assert(") + name + " == nil)"), "");
    }
    // The counterpart of the list above: an environment that had simply been emptied would pass
    // that one and fail here. Protected calls, metatables on tables and the ordinary string, table
    // and math functions must go on working.
    EXPECT_EQ(RunChunk(sandbox, R"(
        assert(math.floor(2.5) == 2 and table.concat({"a", "b"}) == "ab" and ("x"):rep(2) == "xx")
        assert(select("#", pcall(error, "x")) == 2 and tostring(12) == "12" and _VERSION)
        local t = setmetatable({}, {__index = function(_, k) return k * 2 end})
        assert(t[21] == 42 and getmetatable(t) ~= nil and string.format("%03d", 7) == "007")
    )"),
              "");
    // Only tables may be given a metatable by a script; otherwise one script could change how
    // strings behave for all the others in the state.
    EXPECT_NE(RunChunk(sandbox, "setmetatable('', {})").find("bad argument"), std::string::npos);

    std::string error;
    EXPECT_FALSE(sandbox.Load("\x1bLua\x51", "binary.lua", error));
    // The message must name the compiled chunk, so this refusal can be told from an ordinary
    // syntax error.
    EXPECT_NE(error.find("compiled chunk"), std::string::npos);
}

TEST(ScriptSandbox, EachEnvironmentHasItsOwnLibrariesAndStringsStayShared) {
    CScriptSandbox   sandbox;
    lua_State* const L = sandbox.State();
    std::string      error;
    // Loading leaves the chunk on top of the stack. Pushing a copy of the environment puts the
    // chunk at -2, and lua_setfenv pops that copy and makes it the chunk's globals. The
    // environment itself stays at its index for further runs.
    const auto       runIn = [&](int env, const char* text) {
        EXPECT_TRUE(sandbox.Load(text, "test.lua", error)) << error;
        lua_pushvalue(L, env);
        lua_setfenv(L, -2);
        return sandbox.Call(0, 0, error) == ScriptStatus::Done ? std::string() : error;
    };
    sandbox.PushEnvironment();
    // Kept as an absolute index, which stays right while later chunks are pushed above it.
    const int first = lua_gettop(L);
    sandbox.PushEnvironment();
    const int second = lua_gettop(L);

    // The first script ruins its own libraries. The method call still gives "X", because a string
    // finds its methods through the shared metatable and not through the script's string table.
    // The rawset has to fail, since getmetatable("") gives scripts nothing to write to.
    EXPECT_EQ(runIn(first, R"(
        string.upper = function() return "mine" end
        string.rep, table.insert, math.pi, math.floor = nil, nil, 3, nil
        assert(("x"):upper() == "X")  -- strings index the shared functions
        assert(not pcall(rawset, getmetatable(""), "__index", {}))
    )"),
              "");
    // Run after the damage above: the second environment must still have its own intact copies.
    EXPECT_EQ(runIn(second, R"(
        assert(string.upper("x") == "X" and string.rep("a", 2) == "aa")
        assert(table.insert ~= nil and math.pi > 3.14 and math.floor(1.5) == 1)
    )"),
              "");
    lua_pop(L, 2);
}

// Every call here would run for minutes or build gigabytes in Lua's own string library.
TEST(ScriptSandbox, PathologicalStringCallsStopWithinTheirBudget) {
    ScriptSandboxLimits limits;
    // The searches are chosen to explode. Forty optional letters followed by forty required ones
    // can be tried in up to 2^40 ways, and '%b()' over 20000 open brackets scans to the end from
    // each start, about 200 million steps. The expected messages contain this number, so change
    // them together.
    limits.instructions = 2000000;
    // 1048576 bytes, a number the messages quote. The %q cases count the quotes and escapes: 2^20
    // - 2 letters plus two quotes fit exactly and one letter more does not, 2^18 zero bytes grow
    // to four bytes each, and 2^19 newlines to two. For gsub, 100000 matches times 20 copies would
    // make 2000000 bytes.
    limits.stringBytes  = size_t{1} << 20;
    CScriptSandbox sandbox(limits);
    struct Case {
        const char* script;
        const char* error;  // "": runs
    };
    // The loop around pcall shows that catching the error does not renew the budget. A pattern of
    // 300 times 'a?' is 600 bytes and is refused for its length, but the plain search at the end
    // passes with a needle of 500001 bytes: that limit is for patterns only. Comparing such a
    // needle afresh at each position would take about 5e5 * 5e5 steps, yet this search must finish
    // within its budget.
    const Case cases[] = {
        {"string.find(string.rep('a', 1500), '.-.-.-b')", "limit of 2000000 instructions"},
        {"string.match(string.rep('a', 40), string.rep('a?', 40) .. string.rep('a', 40))",
         "limit of 2000000 instructions"},
        {"for w in string.rep('a', 3000):gmatch('a-a-a-b') do end", "limit of 2000000 instr"},
        {"string.rep('a', 3000):gsub('.-.-.-b', '')", "limit of 2000000 instructions"},
        {"string.find(string.rep('(', 20000), '%b()')", "limit of 2000000 instructions"},
        {"while true do pcall(string.find, string.rep('a', 1500), '.-.-.-b') end",
         "limit of 2000000 instructions"},
        {"for i = 1, 3 do assert(string.rep('', 2^31 - 1) == '') end", ""},
        {"assert(string.rep('ab', -5) == '' and ('x'):rep(0.5) == '')", ""},
        {"string.rep('x', 2^31)", "rep: the result would be longer than 1048576 bytes"},
        {"assert(#('x'):rep(2^20) == 2^20)", ""},
        {"string.rep('a', 100000):gsub('.', ('%0'):rep(20))", "gsub: the result would be longer"},
        // The cap is exact: what fits is built, what does not is refused before it is.
        {"assert(#string.format('%s', string.rep('x', 600000)) == 600000)", ""},
        {"assert(#string.format('%q', string.rep('x', 2^20 - 2)) == 2^20)", ""},
        {"string.format('%q', string.rep('x', 2^20 - 1))", "format: the result would be longer"},
        {"string.format('%q', string.rep('\\0', 2^18))", "format: the result would be longer"},
        {"string.format('%q', string.rep('\\n', 2^19))", "format: the result would be longer"},
        {"string.format('%s%s', string.rep('x', 2^19), string.rep('x', 2^19 + 1))",
         "format: the result would be longer"},
        {"assert(#string.format('%5.2s|%-9s', 'abc', 'de') == 15)", ""},
        {"string.format(string.rep('x', 2^20 - 3) .. '%d%d', 1, 222)",
         "format: the result would be longer"},
        {"assert(#string.format(string.rep('x', 2^20 - 3) .. '%d', 22) == 2^20 - 1)", ""},
        {"string.find('a', string.rep('a?', 300))", "a pattern of 600 bytes is longer than"},
        {"string.rep('a', 600):gmatch(string.rep('a?', 300))", "a pattern of 600 bytes"},
        {"assert(string.find(string.rep('a', 1e6) .. 'b', string.rep('a', 5e5) .. 'b', 1, true))",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string error = RunChunk(sandbox, c.script);
        // An empty expectation needs its own branch: find("") succeeds on every text, so the other
        // check would also accept a failure.
        if (c.error[0] == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    EXPECT_EQ(RunChunk(sandbox, "assert(('abc'):find('b') == 2)"), "");  // the state goes on
}

// The bounded matcher finds what Lua's own does.
TEST(ScriptSandbox, PatternFunctionsAnswerAsLuasOwnDo) {
    CScriptSandbox   sandbox;
    // The reference, with Lua's complete standard library. It belongs to the test, which closes it
    // at the end.
    lua_State* const plain = luaL_newstate();
    luaL_openlibs(plain);
    // Broken patterns such as '[%a', '%' and '(()' are here on purpose, because their error
    // messages have to match as well. An expression to be added should return numbers, strings,
    // booleans or nil; a table or function turns into text with its address, which differs between
    // two states.
    const char* const expressions[] = {
        "string.find('hello world', 'o w')",
        "string.find('hello world', 'o', 6)",
        "string.find('hello', 'l+')",
        "string.find('hello', '')",
        "string.find('hello', '', 10)",
        "string.find('a.b', '.', 1, true)",
        "string.find('key = value', '(%w+)%s*=%s*(%w+)')",
        "string.find('  x', '^%s*()')",
        "string.find('abc', '^b')",
        "string.find('abc', 'c$')",
        "string.find('a$c', '$c')",
        "string.find('THE (quick) fox', '%((%a+)%)')",
        "string.find('f(a(b)c)d', '%b()')",
        "string.find('THE quick', '%f[%a]%a+', 4)",
        "string.find('x', '[%a')",
        "string.find('x', '%')",
        "string.find('x', '(()')",
        "string.find('x', '%1')",
        "string.find('aXb', '[^%l]')",
        "string.find('a-z', '[a%-z]+')",
        "string.find('0x1F', '0[xX](%x+)')",
        "string.find('abcabc', '(abc)%1')",
        "string.find('a\\0b', '%z')",
        "string.find('abc', 'b', -1)",
        "string.match('2026-12-14', '(%d+)-(%d+)-(%d+)')",
        "string.match('  trim  ', '^%s*(.-)%s*$')",
        "string.match('x = 1', '()=()')",
        "string.match('abc', '.-b')",
        "string.match('[[x]]', '%[(%b[])%]')",
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', '(%w+)', '<%1>')",
        "string.gsub('hello', '', '-')",
        "string.gsub('abc', '%w', '%0%0', 2)",
        "string.gsub('abc', '^a', 'A')",
        "string.gsub('$name is $age', '%$(%w+)', {name = 'Li', age = 7})",
        "string.gsub('a b', '%w', function(c) return c:upper() end)",
        "string.gsub('a b', '%w', function(c) return false end)",
        "string.gsub('abc', '%w', '%2')",
        "string.gsub('abc', 'b', '%%')",
        "string.gsub('a,b,,c', '[^,]*', 'x')",
        "(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do "
        "t[#t + 1] = k .. v end return table.concat(t, ' ') end)()",
        "(function() local n = 0 for w in string.gmatch('one two  three', '%a*') do "
        "n = n + 1 end return n end)()",
        "(function() local t = {} for p in string.gmatch('abc', '()') do t[#t + 1] = p end "
        "return table.concat(t, ',') end)()",
    };
    for (const char* const expression : expressions) {
        SCOPED_TRACE(expression);
        EXPECT_EQ(Results(sandbox.State(), expression), Results(plain, expression));
    }
    lua_close(plain);
}

// table.sort orders as Lua's own does.
TEST(ScriptSandbox, SortOrdersAsLuasOwnDoes) {
    CScriptSandbox   sandbox;
    lua_State* const plain = luaL_newstate();
    luaL_openlibs(plain);
    // Covers an empty table, a single element, a comparator that is not a function, and 300
    // numbers. Taken modulo 211, those must contain repeats, and since equal numbers look alike,
    // the missing guarantee on the order of equal elements does not matter.
    const char* const expressions[] = {
        "(function() local t = {5, 3, 9, 1, 7, 3} table.sort(t) return table.concat(t, ',') end)()",
        "(function() local t = {'pear', 'apple', 'fig'} table.sort(t, function(a, b) "
        "return a > b end) return table.concat(t, ',') end)()",
        "(function() local t = {} table.sort(t) return #t end)()",
        "(function() local t = {1} table.sort(t) return t[1] end)()",
        "(function() local t = {} for i = 1, 300 do t[i] = (i * 7919) % 211 end table.sort(t) "
        "return table.concat(t, ',') end)()",
        "(function() local t = {4, 2, 8} table.sort(t, 5) end)()",
        "(function() local t = {{n = 2}, {n = 1}} table.sort(t, function(a, b) return a.n < b.n "
        "end) return t[1].n .. t[2].n end)()",
    };
    for (const char* const expression : expressions) {
        SCOPED_TRACE(expression);
        EXPECT_EQ(Results(sandbox.State(), expression), Results(plain, expression));
    }
    lua_close(plain);
}

// C work a script asks for in a loop or a sort is charged to the call: however the comparator
// answers, and even when it is a C function that runs no instruction for the hook to count,
// the call ends at its budget or its time.
TEST(ScriptSandbox, SortsAndCopiesInCEndAtTheCallsLimits) {
    ScriptSandboxLimits limits;
    limits.instructions = 2000000;
    CScriptSandbox budgeted(limits);
    // The comparator answers at random, so no consistent order exists. Sorting 1e5 elements takes
    // roughly 1e5 * 17 comparisons, and each runs several instructions, so the 2000000 run out
    // inside the sort.
    EXPECT_NE(RunChunk(budgeted, "local t = {} for i = 1, 1e5 do t[i] = i end "
                                 "table.sort(t, function(a, b) return math.random() < 0.5 end)")
                  .find("limit of 2000000 instructions"),
              std::string::npos);

    uint32_t now        = 0;
    // As high as the counter goes, so that the instruction limit stays out of the way and only the
    // clock can end these scripts.
    limits.instructions = 0xFFFFFFFFu;
    limits.callTimeMs   = 500;
    // With a limit of 500 ms, a call ends after about 500 readings of the clock, however long they
    // really take.
    CScriptSandbox timed(limits, [&now] { return now += 1; });  // 1 ms per look
    // The work happens in C functions: rawequal as comparator, the plain order, and copies of 64
    // KiB strings. The second script has no loop around its sort and would end with the error
    // 'sorted', so finding the time message proves that the clock was read during the sort.
    const struct {
        const char* script;
    } cases[] = {
        {"local t = {} for i = 1, 1e5 do t[i] = i end while true do table.sort(t, rawequal) end"},
        {"local t = {} for i = 1, 1e5 do t[i] = -i end table.sort(t) error('sorted')"},
        {"local s = ('x'):rep(2^16) while true do local u = s:upper() end"},
        {"local s = ('x'):rep(2^16) while true do local u = s:sub(2) end"},
        {"local t = {} for i = 1, 2^12 do t[i] = ('x'):rep(16) end "
         "while true do local u = table.concat(t) end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_NE(RunChunk(timed, c.script).find("ran past its time"), std::string::npos);
    }
}

TEST(ScriptSandbox, LimitsEndTheCallEvenWhenTheScriptCatchesThem) {
    uint32_t            now = 1000;
    ScriptSandboxLimits limits;
    limits.memoryBytes  = size_t{4} << 20;
    limits.instructions = 2000000;
    // This clock stands still at 1000, so time cannot be what ends a script here.
    CScriptSandbox sandbox(limits, [&now] { return now; });
    struct Case {
        const char* script;
        const char* error;
    };
    // Several scripts catch the limit's error with pcall and carry on, but the call must still end
    // with it. The position "test.lua:1:" comes from the chunk name given by RunChunk. An error
    // value that is not text is reported by its type, and level 0 adds no position.
    const Case cases[] = {
        {"while true do end", "test.lua:1: the script ran past its limit of 2000000 instructions"},
        {"while true do pcall(function() while true do end end) end", "limit of 2000000"},
        {"local t = {} for i = 1, 1e7 do t[i] = ('x'):rep(100) .. i end", "bytes of memory"},
        {"local t = {} while true do pcall(function() t[#t + 1] = ('y'):rep(1000) .. #t end) "
         "end",
         "bytes of memory"},
        {"error({})", "(error object is a table value)"},
        {"error('plain', 0)", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string error = RunChunk(sandbox, c.script);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Ordinary work must succeed again in the state that just ran out of memory.
    EXPECT_EQ(RunChunk(sandbox, "local s = ('x'):rep(1000)"), "");

    // What the owner charges counts against the same memory.
    ASSERT_TRUE(sandbox.Charge(size_t{3} << 20));
    // 3 MiB of the 4 are already charged, so 2 more would make 5. The refused charge must add
    // nothing, which is why the refund further down gives back only the 3.
    EXPECT_FALSE(sandbox.Charge(size_t{2} << 20));
    // The text needs 1 MiB for the repeated string and slightly more for the joined one. On top of
    // the 3 MiB charged, that passes the limit.
    EXPECT_NE(RunChunk(sandbox, "local s = ('x'):rep(2^20) .. 'y'").find("bytes of memory"),
              std::string::npos);
    // The same script as before now has to fit, which shows that the refund reached the limit the
    // allocator checks.
    sandbox.Refund(size_t{3} << 20);
    EXPECT_EQ(RunChunk(sandbox, "local s = ('x'):rep(2^20) .. 'y'"), "");
}

// A state kept three-quarters full by live data is not walked whole before every call: that
// stalled every session of the server. What it lets go is still given back within a few calls.
TEST(ScriptSandbox, AFullStateIsNotCollectedWholeBeforeEveryCall) {
    ScriptSandboxLimits limits;
    limits.memoryBytes = size_t{8} << 20;
    CScriptSandbox sandbox(limits);
    // The number joined to each string matters: Lua stores equal strings once, so without it the
    // 6500 entries would share a single copy and fill nothing. As written, they take more than 6.5
    // million bytes of the 8388608.
    const std::string fill = "keep = {} for i = 1, 6500 do keep[i] = ('x'):rep(1000) .. i end";
    ASSERT_EQ(RunChunk(sandbox, fill), "");
    ASSERT_GT(sandbox.GetMemoryUsed(), limits.memoryBytes / 4 * 3);
    // Read after the fill, so that collections made while filling do not count against the calls
    // below.
    const size_t before = sandbox.GetFullCollections();
    for (int i = 0; i < 160; ++i) {
        ASSERT_EQ(RunChunk(sandbox, "local a = #keep"), "");
    }
    EXPECT_LE(sandbox.GetFullCollections() - before, 20u);  // of 320 compiles and calls
    // Two fills together need about 13 million bytes and cannot exist at once under 8 MiB. The
    // refill at the end of each round therefore succeeds only if the old strings were collected in
    // the meantime.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(RunChunk(sandbox, "keep = nil"), "");
        for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(RunChunk(sandbox, "local a = 1"), "");
        }
        ASSERT_EQ(RunChunk(sandbox, fill), "");
    }
}

TEST(ScriptSandbox, TheClockAndTheStopFlagEndARunningCall) {
    // 256 ms before the 32-bit clock wraps, so a 500 ms call crosses zero. Elapsed time has to be
    // taken as a difference; comparing against a wrapped end time would stop the script too early.
    uint32_t            now = 0xFFFFFF00u;  // the clock wraps during the run
    ScriptSandboxLimits limits;
    limits.instructions = 0xFFFFFFFFu;
    limits.callTimeMs   = 500;
    CScriptSandbox sandbox(limits, [&now] { return now += 1; });  // 1 ms per look
    EXPECT_NE(RunChunk(sandbox, "while true do end").find("ran past its time"), std::string::npos);
    EXPECT_NE(RunChunk(sandbox, "while true do string.find(('a'):rep(1e4), '.-.-b') end")
                  .find("ran past its time"),
              std::string::npos);

    // Zero switches the limit per call off, which leaves the deadline as the only bound on time.
    limits.callTimeMs = 0;
    CScriptSandbox timed(limits, [&now] { return now += 1; });
    // A point on the clock and not a duration: the short call and the endless one that follow both
    // run against it.
    timed.SetDeadline(now + 2000);
    EXPECT_EQ(RunChunk(timed, "local x = 0 for i = 1, 1000 do x = x + i end"), "");
    EXPECT_NE(RunChunk(timed, "while true do end").find("ran past its time"), std::string::npos);
    // The deadline has already passed. If it stayed, it would end the next script before the stop
    // flag could be shown to do so.
    timed.ClearDeadline();

    // A signal handler's flag, set while the script runs.
    static std::atomic<bool> s_stop;
    s_stop = false;
    timed.SetStopFlag(&s_stop);
    // Lua takes a plain function pointer, so the lambda cannot capture anything. It can set the
    // flag only because that is static.
    lua_pushcfunction(timed.State(), [](lua_State*) {
        s_stop = true;
        return 0;
    });
    lua_setglobal(timed.State(), "signal");
    // The script raises the flag itself and then loops inside pcall, so the stop must end the call
    // even though the script catches errors.
    EXPECT_NE(RunChunk(timed, "signal() while true do pcall(function() while true do end end) end")
                  .find("the script was stopped"),
              std::string::npos);
}

// Costly C work in every instruction: the clock is read inside the functions that go through
// long strings and big tables, and at large allocations, so the 5 ms of a call show within a
// few such calls rather than a thousand instructions later. The script counts its calls in `n`.
TEST(ScriptSandbox, TheClockIsReadInsideLongCWork) {
    uint32_t            now = 0;
    ScriptSandboxLimits limits;
    limits.instructions = 0xFFFFFFFFu;
    CScriptSandbox sandbox(limits, [&now] { return now += 1; });  // 1 ms per look
    const struct {
        const char* name;
        const char* setup;
        const char* loop;  // runs `n = n + 1` and the work for ever
    } cases[] = {
        {"plain find over a long string", "s = ('a'):rep(2^20)",
         "while true do n = n + 1 s:find('b', 1, true) end"},
        {"upper of a long string", "s = ('a'):rep(2^20)", "while true do n = n + 1 s:upper() end"},
        {"sub of a long string", "s = ('a'):rep(2^20)", "while true do n = n + 1 s:sub(2) end"},
        {"rep to the size cap", "", "while true do n = n + 1 local x = ('ab'):rep(2^19) end"},
        {"concatenation of long strings", "s = ('a'):rep(2^20)",
         "while true do n = n + 1 local x = s .. n end"},
        {"concat of a big table", "t = {} for i = 1, 2^16 do t[i] = 'x' end",
         "while true do n = n + 1 local x = table.concat(t) end"},
        {"insert at the front of a big table", "t = {} for i = 1, 2^17 do t[i] = i end",
         "while true do n = n + 1 table.insert(t, 1, 0) table.remove(t, 1) end"},
        {"sort in the plain order", "t = {} for i = 1, 2^15 do t[i] = -i end",
         "while true do n = n + 1 table.sort(t) end"},
        {"sort with a comparator of C", "t = {} for i = 1, 2^15 do t[i] = ('x'):rep(i % 7) end",
         "while true do n = n + 1 table.sort(t, rawequal) end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is off during the setup, which builds long strings and big tables and may
        // itself read the clock more than five times.
        sandbox.SetCallTimeLimit(0);
        // Sets the counter back to 0 for each case; n is a global so that it can be read after the
        // call has failed.
        ASSERT_EQ(RunChunk(sandbox, std::string(c.setup) + " n = 0"), "");
        sandbox.SetCallTimeLimit(5);
        const std::string error = RunChunk(sandbox, c.loop);
        EXPECT_NE(error.find("ran past its time"), std::string::npos) << error;
        EXPECT_TRUE(sandbox.StoppedForTime());
        lua_getglobal(sandbox.State(), "n");
        // At 1 ms per look, 5 ms are gone after a handful of looks. Work that read the clock less
        // than about once a round would push n past 7.
        EXPECT_LE(lua_tointeger(sandbox.State(), -1), 7) << "calls before the time was seen";
        lua_pop(sandbox.State(), 1);
    }
    sandbox.SetCallTimeLimit(5);
    // Small work must still finish under the same 5 ms. If the clock were read in each of these
    // short calls, it would use up the limit by itself.
    EXPECT_EQ(RunChunk(sandbox, "local t = {3, 1, 2} table.sort(t) assert(t[1] == 1 and t[3] == 3)"
                                " table.sort(t, function(a, b) return a > b end) assert(t[1] == 3)"
                                " assert(table.concat({'a', 'b'}, ',') == 'a,b')"
                                " table.insert(t, 1, 9) assert(table.remove(t, 1) == 9)"
                                " assert(('abc'):upper() == 'ABC' and ('abc'):sub(2) == 'bc')"),
              "");
    // The earlier cases left this true, so a call that finishes must clear it.
    EXPECT_FALSE(sandbox.StoppedForTime());
}

}  // namespace
