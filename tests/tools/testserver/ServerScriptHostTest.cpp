/*
 * Runs short Lua scripts in a CServerScriptHost and checks what they send, how each session ends
 * and which failure text the host prints. The fixture owns a host, a recording client and a clock
 * that stands still until a test moves it, so nothing waits in real time. Opening a session runs
 * the script's main body at once up to its first wait, and delivered messages, ticks or the
 * client's leaving carry it on from there. Tests therefore open first, then deliver or advance in
 * the order that matters, and last read the sent messages, the session's result and the collected
 * output.
 */
#include "MsgWriter.h"
#include "testserver/ServerScriptHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScriptClients.h"

namespace {

// Builds a message whose body is the given dwords in order. Narrower fields and texts are packed
// into dwords by the caller, low byte first.
CMsg Message(uint16_t id, std::initializer_list<uint32_t> dwords = {}) {
    return MsgWriter(id).u32s(dwords).Get();
}

// A host on a hand-driven clock, with its output kept.
class ServerScriptHost : public testing::Test {
protected:
    // Every output line is kept with a newline after it, so a test can search the whole text for a
    // failure. The limits go straight to the host; a derived fixture passes tighter ones.
    explicit ServerScriptHost(const ScriptLimits& limits = {})
        : m_host([this](const std::string& line) { m_output += line + "\n"; }, limits) {}

    // Loads the script as "test.lua", the name that the expected failure texts begin with, and
    // opens a session for m_client. On return the main body has already run to its first wait or
    // its end, so its first sends can be checked without a tick.
    int Open(const std::string& script) {
        std::string error;
        EXPECT_TRUE(m_host.Load(script, "test.lua", error)) << error;
        return m_host.OpenSession(&m_client, m_now);
    }
    void Deliver(int number, const CMsg& msg) { m_host.Deliver(number, msg, m_now); }
    // Moves the clock in one jump and ticks the host once at the new time. Tests that care about
    // the order of timers advance in steps that stop at each due time.
    void Advance(uint64_t ms) {
        m_now += ms;
        m_host.Tick(m_now);
    }
    // Lists the ids of everything sent so far without emptying the record, so the expected lists
    // grow through a test.
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_client.sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }

    CServerScriptHost m_host;
    CRecordingScriptClient m_client;
    // In milliseconds. Only Advance changes it, and every call into the host is given this same
    // time.
    uint64_t          m_now = 1000;
    std::string       m_output;
};

TEST_F(ServerScriptHost, AnExpectedAnswerPassesTheSession) {
    const int n = Open(R"(
        send(10000)
        expect(10001, {timeout = 2000}, function(m) m:dword("value", 7) m:done() end)
        send(1)
    )");
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{10000});
    EXPECT_FALSE(m_host.IsOver(n));
    // One millisecond short of the 2000 ms timeout, so the answer still arrives in time; the
    // script then goes on and sends 1 within the same Deliver.
    Advance(1999);
    Deliver(n, Message(10001, {7}));
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{10000, 1}));
    EXPECT_TRUE(m_host.IsOver(n));
    EXPECT_EQ(m_host.GetResult(n), SessionResult::Passed) << m_output;
}

TEST_F(ServerScriptHost, FailuresNameTheMessageAndTheField) {
    struct Case {
        const char* script;
        CMsg        answer;  // id 0: none
        bool        leave;
        // A part of the text the output must hold; empty when the session is to pass.
        const char* failure;
    };
    // The dwords stand for smaller fields in little-endian order. 0x00040001 is the word 1
    // followed by the word 4, so the unchecked first word takes 1 and the second fails with
    // "expected 3, got 4". 0x00636261 is the bytes 61 62 63 00, the text "abc" with its closing
    // zero. A field is named by its label if it has one, otherwise by its number, counted from 1;
    // "after field #0" means that nothing was read before done().
    const Case cases[] = {
        {"expect(10001)", Message(10002), false,
         "test.lua:1: expected message 10001, got message 10002"},
        {"expect({1000, 1024})", Message(10002), false,
         "expected one of messages 1000, 1024, got message 10002"},
        {"expect(10001, function(m) m:dword('value', 7) end)", Message(10001, {8}), false,
         "message 10001, field 'value' (dword #1): expected 7, got 8"},
        {"expect(10001, function(m) m:word() m:word(3) end)", Message(10001, {0x00040001}), false,
         "message 10001, field #2 (word): expected 3, got 4"},
        {"expect(10001, function(m) m:dword() m:byte('flag') end)", Message(10001, {1}), false,
         "message 10001, field 'flag' (byte #2): the message ended"},
        {"expect(10001, function(m) m:string('name', 'abc') end)", Message(10001, {0x00636261}),
         false, ""},
        {"expect(10001, function(m) m:string('name', 'abd') end)", Message(10001, {0x00636261}),
         false, "field 'name' (string #1): expected \"abd\", got \"abc\""},
        {"expect(10001, function(m) m:done() end)", Message(10001, {1}), false,
         "message 10001: 4 bytes left after field #0"},
        {"expect(10001, {timeout = 300})", Message(0), false,
         "test.lua:1: message 10001 did not arrive within 300 ms"},
        {"expect(10001)", Message(0), true, "the client left while message 10001 was expected"},
        {"sleep(100)", Message(0), true, "the client left before the script ended"},
        {"expect_close({timeout = 300})", Message(5), false,
         "the client was to close the connection, but sent message 5"},
        {"expect_close({timeout = 300})", Message(0), false,
         "the client did not close the connection within 300 ms"},
        {"expect_close()", Message(0), true, ""},
        {"send(1, {'byte', 256})", Message(0), false, "field #1 (byte): 256 does not fit"},
        {"send(1, function(w) w:int(-1) w:dword(-1) end)", Message(0), false,
         "field #2 (dword): -1 does not fit"},
        {"send(1, {'string', 'a\\0b'})", Message(0), false, "a text cannot hold a zero byte"},
        {"send(1, {'bytes', string.rep('x', 70000)})", Message(0), false,
         "message 1 does not fit in a frame"},
        {"on(7, function() sleep(1) end)", Message(7), false,
         "sleep waits only in the script's main body"},
        {"fail('the lobby was empty')", Message(0), false, "test.lua:1: the lobby was empty"},
        {"local x = nil + 1", Message(0), false, "test.lua:1: attempt to perform arithmetic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The host and its output serve all the cases, so an earlier failure left here could
        // satisfy a later search.
        m_output.clear();
        const int n = Open(c.script);
        if (c.answer.GetID() != 0) {
            Deliver(n, c.answer);
        }
        if (c.leave) {
            m_host.ClientLeft(n, "", m_now);
        }
        // Exactly the 300 ms that the timeout cases allow, so they expire on this tick. Sessions
        // that have already ended keep their result.
        Advance(300);
        EXPECT_TRUE(m_host.IsOver(n));
        if (c.failure[0] == '\0') {
            EXPECT_EQ(m_host.GetResult(n), SessionResult::Passed) << m_output;
        } else {
            EXPECT_EQ(m_host.GetResult(n), SessionResult::Failed);
            // Each case opens another session in the same host, so the client's number is taken
            // from Open and not written into the table.
            EXPECT_NE(m_output.find("FAIL client " + std::to_string(n) + ": "), std::string::npos);
            EXPECT_NE(m_output.find(c.failure), std::string::npos) << m_output;
        }
        m_host.CloseSession(n);
    }
}

// The script reads one field of each type and writes the values back in the same order, so the two
// bodies must match byte for byte. The unsigned samples have their top bit set and the signed ones
// are negative, which would show a mix-up of sign; the raw bytes begin with a zero, which must not
// end them as it would a text.
TEST_F(ServerScriptHost, EveryFieldTypeTravelsBothWays) {
    const int n = Open(R"(
        local m = expect(20)
        local got = {m:byte(), m:word(), m:dword(), m:short(), m:int(), m:float(), m:string(),
                     m:bytes(3)}
        m:done()
        send(21, function(w)
          w:byte(got[1]):word(got[2]):dword(got[3]):short(got[4]):int(got[5])
          w:float(got[6]):string(got[7]):bytes(got[8])
        end)
        send(22, {"dword", 4294967295, "int", -2147483648, "string", gbk("中文")})
    )");
    MsgWriter in(20);
    in.u8(0xFE).u16(0xBEEF).u32(0xDEADBEEF).i16(-2).i32(-70000).f32(1.5f).str("hello");
    in.u8s({0x00, 0x01, 0x02});
    const CMsg& wrote = in.Get();
    Deliver(n, wrote);
    ASSERT_EQ(m_host.GetResult(n), SessionResult::Passed) << m_output;
    ASSERT_EQ(m_client.sent.size(), 2u);
    EXPECT_EQ(m_client.sent[0].GetID(), 21);
    ASSERT_EQ(m_client.sent[0].GetBodySize(), wrote.GetBodySize());
    EXPECT_EQ(std::memcmp(m_client.sent[0].GetBody(), wrote.GetBody(), wrote.GetBodySize()), 0);

    // Not const, because reading moves the message's read position. The reads must follow the
    // order the script wrote: dword, int, string.
    CMsg&       out = m_client.sent[1];
    uint32_t    big = 0;
    int32_t     low = 0;
    std::string text;
    MsgReadDword(out, big);
    out.ReadData(&low, 4);
    out >> text;
    // The largest dword and the smallest int, the ends of their ranges, arrive unchanged from
    // Lua's numbers.
    EXPECT_EQ(big, 0xFFFFFFFFu);
    EXPECT_EQ(low, INT32_MIN);
    // Two bytes for each of the two characters; left in UTF-8 they would take six in all.
    EXPECT_EQ(text, "\xD6\xD0\xCE\xC4");  // GBK
    EXPECT_FALSE(out.IsBad());
}

// From the start at 1000, the repeating timer is due at 1100 and 1200 and the single one at 1250.
// The steps of 100, 100 and 50 stop at each of these, with an answer delivered after the first and
// the last, which gives 10000, 1, 10000, 2, 1.
TEST_F(ServerScriptHost, HandlersAndTimersServeAfterTheMainBody) {
    const int n = Open(R"(
        every(100, function() send(10000) end)
        local answers = 0
        on(10001, function(m) answers = answers + 1 send(1, {"dword", answers}) end)
        after(250, function() send(2) end)
    )");
    // The main body has ended, but its handlers and timers keep the session open.
    EXPECT_FALSE(m_host.IsOver(n));
    // The nearer of the two timers: 100 ms away, not 250.
    EXPECT_EQ(m_host.NextDeadline(), m_now + 100);
    Advance(100);
    Deliver(n, Message(10001));
    Advance(100);
    Advance(50);
    Deliver(n, Message(10001));
    Deliver(n, Message(3));  // no handler: noted, nothing else
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{10000, 1, 10000, 2, 1}));
    EXPECT_NE(m_output.find("message 3 not handled"), std::string::npos);
    // Leaving is a pass here because the main body has run to its end; during a sleep or an expect
    // it is a failure.
    m_host.ClientLeft(n, "", m_now);
    EXPECT_EQ(m_host.GetResult(n), SessionResult::Passed) << m_output;
}

// Both messages are held while the script sleeps and are taken in the order they came. The second
// expect passes in spite of its 1 ms timeout, since its message is already waiting when it starts.
TEST_F(ServerScriptHost, MessagesThatComeDuringASleepWaitForTheNextExpect) {
    const int n = Open(R"(
        sleep(500)
        expect(1)
        expect(2, {timeout = 1})
    )");
    Deliver(n, Message(1));
    Deliver(n, Message(2));
    EXPECT_FALSE(m_host.IsOver(n));
    Advance(500);
    EXPECT_EQ(m_host.GetResult(n), SessionResult::Passed) << m_output;
}

// Both sessions run up to expect(1) before either gets its message. By then `mine` is 1 in the
// first and 2 in the second, while shared.count has been raised twice.
TEST_F(ServerScriptHost, SessionsKeepTheirOwnGlobalsAndShareOnlyShared) {
    std::string error;
    ASSERT_TRUE(m_host.Load(R"(
        mine = client
        shared.count = (shared.count or 0) + 1
        local m = expect(1)
        send(2, {"dword", mine, "dword", shared.count})
        if client == 1 then send_to(2, 3) end
    )",
                            "test.lua", error));
    CRecordingScriptClient other;
    const int   first  = m_host.OpenSession(&m_client, m_now);
    const int   second = m_host.OpenSession(&other, m_now);
    m_host.Deliver(first, Message(1), m_now);
    m_host.Deliver(second, Message(1), m_now);
    ASSERT_EQ(m_client.sent.size(), 1u);
    ASSERT_EQ(other.sent.size(), 2u);
    // The first session's send_to reaches the other client before the second session has been
    // given its own message, so 3 comes ahead of 2.
    EXPECT_EQ(other.sent[0].GetID(), 3);  // sent by the first session
    uint32_t mine = 0, count = 0;
    // The inner call reads first and hands the message on, so `mine` is the first dword and
    // `count` the second.
    MsgReadDword(MsgReadDword(m_client.sent[0], mine), count);
    EXPECT_EQ(mine, 1u);
    // Read after the wait: it was 1 when the first session stopped at expect, and the second
    // session has raised it since.
    EXPECT_EQ(count, 2u);
    MsgReadDword(MsgReadDword(other.sent[1], mine), count);
    EXPECT_EQ(mine, 2u);
}

TEST_F(ServerScriptHost, ASessionCannotChangeAnotherSessionsLibraries) {
    std::string error;
    ASSERT_TRUE(m_host.Load(R"(
        if client == 1 then
          string.upper, table.insert, math.floor = nil, nil, nil
          string.format = function() return "forged" end
          params.mode = "changed"
          expect(1)
        else
          assert(string.upper("a") == "A" and ("a"):upper() == "A" and table.insert and
                 math.floor(1.5) == 1 and string.format("%d", 1) == "1" and params.mode == "plain")
        end
    )",
                            "test.lua", error));
    // Set after Load but before the sessions open, which is early enough, as the script's body
    // runs only in OpenSession.
    m_host.SetParam("mode", "plain");
    CRecordingScriptClient other;
    const int   first  = m_host.OpenSession(&m_client, m_now);
    const int   second = m_host.OpenSession(&other, m_now);
    // The second session makes its checks while the first, its libraries already changed, is still
    // waiting for its message; the order of opening matters.
    EXPECT_EQ(m_host.GetResult(second), SessionResult::Passed) << m_output;
    m_host.Deliver(first, Message(1), m_now);
    EXPECT_EQ(m_host.GetResult(first), SessionResult::Passed) << m_output;
}

// A part runs where include names it, in the including session's globals: it sees and sets
// them, keeps its locals to itself, may wait in the main body, and each session runs it afresh.
TEST_F(ServerScriptHost, IncludedPartsRunInTheSessionsGlobals) {
    std::string error;
    // `later` does not exist yet when the part sets its handler. It is a global looked up when
    // message 7 comes, by which time the entry has set it.
    ASSERT_TRUE(m_host.AddPart(R"(
        local where = "part"
        from_part = from_entry + client
        on(7, function(m) m:done() send(8, {"dword", later}) end)
        expect(5)
        send(6)
    )",
                               "parts/one.lua", error))
        << error;
    ASSERT_TRUE(m_host.Load(R"(
        local where = "entry"
        from_entry = 10
        include("parts/one.lua")
        assert(where == "entry")
        send(9, {"dword", from_part})
        later = 40 + client
    )",
                            "test.lua", error));
    CRecordingScriptClient other;
    const int   first  = m_host.OpenSession(&m_client, m_now);
    const int   second = m_host.OpenSession(&other, m_now);
    EXPECT_TRUE(m_client.sent.empty());  // the part waits for 5
    // Message 5 lets the part finish and the entry go on in the same call: 6 from the part, then
    // 9, and `later` is set. Only then can 7 be answered with a value.
    m_host.Deliver(first, Message(5), m_now);
    m_host.Deliver(first, Message(7), m_now);
    m_host.Deliver(second, Message(5), m_now);
    m_host.Deliver(second, Message(7), m_now);
    // For client 1 the values are 10 + 1 = 11 and 40 + 1 = 41, for client 2 they are 12 and 42; a
    // part run once for both would give them the same.
    for (const auto& [client, number] : {std::pair{&m_client, 1u}, std::pair{&other, 2u}}) {
        SCOPED_TRACE(number);
        ASSERT_EQ(client->sent.size(), 3u) << m_output;
        EXPECT_EQ(client->sent[0].GetID(), 6);
        uint32_t value = 0;
        MsgReadDword(client->sent[1], value);
        EXPECT_EQ(client->sent[1].GetID(), 9);
        EXPECT_EQ(value, 10 + number);
        MsgReadDword(client->sent[2], value);
        EXPECT_EQ(client->sent[2].GetID(), 8);
        EXPECT_EQ(value, 40 + number);
    }
    // The handler for 7, set inside the part, keeps the session running after the entry's end.
    EXPECT_EQ(m_host.GetResult(first), SessionResult::Running) << m_output;
    EXPECT_EQ(m_host.GetResult(second), SessionResult::Running) << m_output;
}

// A failure in a part names the part's file and line; one at the include names the entry's.
TEST_F(ServerScriptHost, IncludeFailuresNameThePartOrTheInclude) {
    struct Case {
        const char* part;
        const char* script;
        const char* failure;
    };
    const Case cases[] = {
        {"local x = 1\nfail('stopped in the part')", "include('parts/a.lua')",
         "FAIL client 1: parts/a.lua:2: stopped in the part"},
        {"on(7, function(m) m:dword('value', 1) end)", "include('parts/a.lua')",
         "FAIL client 1: parts/a.lua:1: message 7, field 'value' (dword #1): expected 1, got 2"},
        {"", "\ninclude('parts/b.lua')",
         "FAIL client 1: test.lua:2: include: there is no part \"parts/b.lua\"; the parts are "
         "\"parts/a.lua\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        // A new host for each case, so the session is always client 1 and the list of parts holds
        // only "parts/a.lua", as the expected texts say.
        CServerScriptHost host([this](const std::string& line) { m_output += line + "\n"; });
        std::string       error;
        ASSERT_TRUE(host.AddPart(c.part, "parts/a.lua", error)) << error;
        ASSERT_TRUE(host.Load(c.script, "test.lua", error)) << error;
        m_output.clear();
        const int n = host.OpenSession(&m_client, m_now);
        // Needed by the second case, whose handler fails on the value 2; the other two have
        // already failed in their main body.
        host.Deliver(n, Message(7, {2}), m_now);
        EXPECT_EQ(host.GetResult(n), SessionResult::Failed);
        EXPECT_NE(m_output.find(c.failure), std::string::npos) << m_output;
    }

    // A part that does not compile is refused when it is added, naming the part.
    std::string error;
    EXPECT_FALSE(m_host.AddPart("on(7, function(m)", "parts/bad.lua", error));
    EXPECT_NE(error.find("parts/bad.lua:1:"), std::string::npos) << error;
    // Escape and "Lua" open a precompiled Lua chunk; parts are accepted only as source text.
    EXPECT_FALSE(m_host.AddPart("\x1bLua\x51", "parts/binary.lua", error));
    EXPECT_NE(error.find("compiled chunk"), std::string::npos) << error;
}

// Messages a script queues count against its memory until the connection has written them.
TEST_F(ServerScriptHost, QueuedMessagesCountAgainstTheScriptsMemory) {
    // A connection that never writes anything out: its pending bytes only grow.
    class CStuckClient final : public IScriptClient {
    public:
        void   Send(const CMsg& msg) override { pending += msg.GetSize(); }
        size_t GetPendingBytes() const override { return pending; }
        size_t pending = 0;
    };
    // 6000 bodies of 65000 bytes come to 390 million bytes, far over the limit of 67108864, which
    // at most 1032 of them fit into. The script itself holds the body only once, so it is the
    // queue that reaches the limit.
    const char* const flood = R"(
        local body = string.rep("x", 65000)
        on(1, function() for i = 1, 6000 do send(2, {"bytes", body}) end end)
    )";
    std::string       error;
    ASSERT_TRUE(m_host.Load(flood, "test.lua", error));
    CStuckClient stuck;
    const int    n = m_host.OpenSession(&stuck, m_now);
    m_host.Deliver(n, Message(1), m_now);
    EXPECT_EQ(m_host.GetResult(n), SessionResult::Failed);
    EXPECT_NE(m_output.find("the messages queued for client 1 pass the script's 67108864 bytes"),
              std::string::npos)
        << m_output;
    // The limit is checked before a message is handed over, so the one that would pass it never
    // reaches the client.
    EXPECT_LE(stuck.pending, size_t{64} << 20);
    m_host.CloseSession(n);

    // A client whose connection writes its messages out gets them all.
    const int drained = m_host.OpenSession(&m_client, m_now);
    // Each round alone sends several times the limit, so what counts is the bytes still pending,
    // not the total sent.
    for (int round = 0; round < 2; ++round) {
        m_client.sent.clear();
        Deliver(drained, Message(1));
        ASSERT_EQ(m_client.sent.size(), 6000u) << m_output;
        Advance(1);
    }
    EXPECT_FALSE(m_host.IsOver(drained)) << m_output;
}

// Names that reach files, the system, other chunks or the interpreter's insides must be nil, also
// by way of a string's methods, as in ("").dump. The ordinary string, table and math functions and
// clock() must still work.
TEST_F(ServerScriptHost, ScriptsSeeNoFilesNoOsAndNoChunkLoading) {
    const int n = Open(R"(
        assert(io == nil and os == nil and dofile == nil and loadfile == nil and load == nil)
        assert(loadstring == nil and require == nil and getfenv == nil and setfenv == nil)
        assert(collectgarbage == nil and coroutine == nil and debug == nil and package == nil)
        assert(_G == nil and newproxy == nil and module == nil and gcinfo == nil)
        assert(string.dump == nil and getmetatable("") == nil and ("").dump == nil)
        assert(math.floor(2.5) == 2 and table.concat({"a", "b"}) == "ab" and ("x"):rep(2) == "xx")
        assert(type(clock()) == "number")
    )");
    EXPECT_EQ(m_host.GetResult(n), SessionResult::Passed) << m_output;

    std::string error;
    EXPECT_FALSE(m_host.Load("\x1bLua\x51", "binary.lua", error));
    EXPECT_NE(error.find("compiled chunk"), std::string::npos);
}

class ServerScriptHostLimits : public ServerScriptHost {
protected:
    // 4 MB of memory and 2000000 instructions, small enough for a runaway script to reach quickly.
    ServerScriptHostLimits() : ServerScriptHost(ScriptLimits{size_t{4} << 20, 2000000}) {}
};

TEST_F(ServerScriptHostLimits, RunawayScriptsFailTheirSessionAndCannotCatchIt) {
    struct Case {
        const char* script;
        const char* failure;
    };
    // pcall must not swallow a limit, a fail() or a wait, so the send(1) after it never runs. The
    // table case keeps strings of over 100 bytes and passes 4 MB within some 41500 rounds, before
    // the instructions run out. In the last case close() ends the session at once, and as a pass,
    // although expect(2) is still waiting.
    const Case cases[] = {
        {"while true do end", "limit of 2000000 instructions"},
        {"while true do pcall(function() while true do end end) end",
         "limit of 2000000 instructions"},
        {"local t = {} for i = 1, 1e7 do t[i] = ('x'):rep(100) .. i end", "bytes of memory"},
        {"pcall(fail, 'caught') send(1)", "caught"},
        {"pcall(function() expect(1) end) send(1)", "expect cannot wait inside pcall"},
        {"on(1, function() close() send(1) end) expect(2)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        m_output.clear();
        m_client.sent.clear();
        const int n = Open(c.script);
        // Only the last case is still open here and needs the message for its handler; the others
        // ended inside Open.
        Deliver(n, Message(1));
        Advance(10);
        EXPECT_TRUE(m_host.IsOver(n));
        // No case may send anything: each send(1) stands after the point where its session ends.
        EXPECT_TRUE(m_client.sent.empty());
        if (c.failure[0] != '\0') {
            EXPECT_EQ(m_host.GetResult(n), SessionResult::Failed);
            EXPECT_NE(m_output.find(c.failure), std::string::npos) << m_output;
        } else {
            EXPECT_EQ(m_host.GetResult(n), SessionResult::Passed) << m_output;
        }
        m_host.CloseSession(n);
    }
    // The state stays usable for the next session.
    const int n = Open("send(1)");
    EXPECT_EQ(m_host.GetResult(n), SessionResult::Passed) << m_output;
}

}  // namespace
