#pragma once

// Runs the test server's Lua 5.1 scripts: one Lua state for the run, one session per client.
// Each session runs the script's main body afresh in its own globals (the table `shared` is
// common to all), as a coroutine that waits in expect, expect_close and sleep; handlers (on)
// and timers (every, after) run between the waits. The script sees what the sandbox allows
// (script/ScriptSandbox.h), each session with its own string, table and math, and the calls
// documented in README.md; every call into it is bounded in work and time, and the state,
// with the messages its sessions have queued, in memory.
//
// Nothing here touches a socket: the server hands in messages, departures and the time, and
// the session sends through its IScriptClient. Time is milliseconds on any monotonic clock.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/Msg.h"
#include "script/ScriptSandbox.h"

struct CScriptApi;

class IScriptClient {
public:
    virtual ~IScriptClient()           = default;
    virtual void Send(const CMsg& msg) = 0;
    // Bytes sent but not yet written out; they count against the script's memory.
    virtual size_t GetPendingBytes() const { return 0; }
};

using ScriptLimits = ScriptSandboxLimits;

enum class SessionResult { Running, Passed, Failed };

class CServerScriptHost {
public:
    using OutputFn = std::function<void(const std::string& line)>;

    explicit CServerScriptHost(OutputFn output, const ScriptLimits& limits = {});
    ~CServerScriptHost();
    CServerScriptHost(const CServerScriptHost&)            = delete;
    CServerScriptHost& operator=(const CServerScriptHost&) = delete;

    // Takes the script; false with the compiler's message when it does not compile. The name
    // appears in messages ("name:12: ...").
    bool Load(std::string_view text, const std::string& name, std::string& error);
    // A part the script runs with include(name), built in beside it (the sandbox's areas);
    // false with the compiler's message when it does not compile.
    bool AddPart(std::string_view text, const std::string& name, std::string& error);
    void SetParam(const std::string& name, const std::string& value);  // the script's `params`
    // clock() is the low 32 bits of the time handed in, plus this: the server's clock as the
    // wire sends it, when the time handed in is the machine's (ClockNowMs's) milliseconds.
    void SetClockOffset(uint32_t offset) { m_clockOffset = offset; }
    // date() is the calendar's moment `startSeconds` (seconds since 1970 of a clock that knows
    // no zones: the wall's local time) at the time `atMs` handed in, running on with that time.
    void SetCalendar(int64_t startSeconds, uint64_t atMs) {
        m_calendarStart = startSeconds;
        m_calendarAtMs  = atMs;
    }

    int  OpenSession(IScriptClient* client, uint64_t nowMs);  // the client's number, from 1
    void Deliver(int number, const CMsg& msg, uint64_t nowMs);
    void ClientLeft(int number, const std::string& why, uint64_t nowMs);
    void Tick(uint64_t nowMs);  // sleeps, time limits and timers that are due

    uint64_t      NextDeadline() const;  // UINT64_MAX when nothing waits for time
    SessionResult GetResult(int number) const;
    bool          IsOver(int number) const;        // the script is done with the client: close it
    std::string   DescribeWait(int number) const;  // what the session waits for, if anything
    void          CloseSession(int number);        // forgets it once the server has closed it

    // A call running past this moment of ClockNowMs ends, as does one running when *stop
    // turns true (a signal handler's flag).
    void SetDeadline(uint32_t atMs) { m_sandbox.SetDeadline(atMs); }
    void SetStopFlag(const std::atomic<bool>* stop) { m_sandbox.SetStopFlag(stop); }

private:
    friend struct CScriptApi;

    struct Timer {
        int      id     = 0;
        uint64_t due    = 0;
        uint32_t period = 0;  // 0: once
        int      fnRef  = 0;
    };
    enum class Wait { None, Message, Close, Sleep };
    using Parts = std::map<std::string, std::string, std::less<>>;  // name -> text

    struct Session {
        int                     number    = 0;
        IScriptClient*          client    = nullptr;
        lua_State*              thread    = nullptr;  // the main body
        int                     threadRef = -1;
        int                     envRef    = -1;
        bool                    mainDone  = false;
        Wait                    wait      = Wait::None;
        uint64_t                deadline  = 0;
        uint32_t                waitMs    = 0;
        std::vector<uint16_t>   waitIds;
        std::string             waitWhere;  // "script:12: " of the waiting call
        std::deque<CMsg>        queued;     // arrived while the main body slept
        std::map<uint16_t, int> handlers;   // id -> function ref
        std::vector<Timer>      timers;
        int                     nextTimerId = 1;
        bool                    connected   = true;
        bool                    over        = false;
        SessionResult           result      = SessionResult::Running;
        uint64_t                startMs     = 0;
        size_t                  charged     = 0;  // queued bytes counted against the memory
    };

    Session*       Find(int number);
    const Session* Find(int number) const;
    void           Run(Session& s, lua_State* L, int nargs, bool resume);
    void           Resume(Session& s, int nargs);
    void           CallRef(Session& s, int fnRef, const CMsg* msg);
    void           SettleCharge(Session& s);
    void           AfterRun(Session& s);
    void           Dispatch(Session& s, const CMsg& msg);
    void           MatchWaiting(Session& s, const CMsg& msg);
    void           RunTimers(Session& s);
    void           Fail(Session& s, const std::string& why);
    void           Pass(Session& s, const std::string& note);
    void           Say(const Session& s, const std::string& text);
    std::string    WaitedIds(const Session& s) const;

    OutputFn                                m_output;
    CScriptSandbox                          m_sandbox;
    lua_State*                              m_L      = nullptr;  // null when Lua cannot start
    int                                     m_libRef = -1;
    std::string                             m_text;
    std::string                             m_name;
    Parts                                   m_parts;
    std::map<int, std::unique_ptr<Session>> m_sessions;
    int                                     m_nextNumber = 1;
    uint64_t                                m_now        = 0;
    uint32_t                                m_clockOffset = 0;  // added to clock()
    int64_t                                 m_calendarStart = 0;
    uint64_t                                m_calendarAtMs  = 0;

    // While the script runs.
    Session* m_current      = nullptr;
    int      m_protectDepth = 0;  // pcall nesting
    std::string
        m_scratch;  // texts handed to Lua, kept here so no C++ object lives across its errors
};
