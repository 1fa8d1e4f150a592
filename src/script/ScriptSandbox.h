#pragma once

// A Lua 5.1 state for scripts that come from outside (the test server's scripts, the judge
// scripts a server sends). What a script may touch is one table in ScriptSandbox.cpp: the base
// library without file or chunk loading, string without dump, table and math; no io, os,
// debug, coroutine or package. Every call into the script is bounded in work (instructions,
// and the steps of the string functions that would otherwise run unbounded in C), in time (a
// deadline on an injected clock, and a stop flag a signal handler may set, looked at between
// instructions and inside the C functions that go through long strings, big tables or large
// allocations) and in memory (the whole state, plus whatever the owner charges against the
// same budget).
//
// Use:
//   CScriptSandbox sandbox(limits);
//   sandbox.Load(text, "judge.lua", error);            // the chunk on the stack
//   sandbox.Call(0, 0, error);                          // runs it within the limits
//   lua_getglobal(sandbox.State(), "judge"); ...; sandbox.Call(2, 1, error);
//
// Lua raises errors with longjmp: C functions the owner registers must not keep C++ objects
// with destructors alive across a call that may raise.

#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct ScriptSandboxLimits {
    size_t   memoryBytes  = size_t{64} << 20;  // the whole state and the owner's charges
    uint32_t instructions = 20000000;          // each call; pattern steps count here too
    uint32_t callTimeMs   = 0;                 // each call; 0: no limit
    size_t   stringBytes  = size_t{16} << 20;  // the longest text rep, format or gsub builds
    size_t   patternBytes = 512;               // the longest pattern
};

enum class ScriptStatus { Done, Yielded, Failed };

class CScriptSandbox {
public:
    using ClockFn = std::function<uint32_t()>;  // milliseconds, wrapping

    explicit CScriptSandbox(const ScriptSandboxLimits& limits = {}, ClockFn clock = {});
    ~CScriptSandbox();
    CScriptSandbox(const CScriptSandbox&)            = delete;
    CScriptSandbox& operator=(const CScriptSandbox&) = delete;

    bool       IsReady() const { return m_L != nullptr; }  // false when Lua could not start
    lua_State* State() const { return m_L; }
    static CScriptSandbox& Of(lua_State* L);  // the sandbox that owns L (or a thread of it)

    // The owner's object, for its C functions to find through Of(L).
    void  SetOwner(void* owner) { m_owner = owner; }
    void* GetOwner() const { return m_owner; }

    // Pushes a new table of what a script may touch, with its own copies of string, table and
    // math, so that what one script changes there no other sees. The state's globals start as
    // one such table.
    void PushEnvironment();

    // Compiles Lua source and pushes the function (its environment: the globals). Binary
    // chunks are refused. The name appears in messages ("name:12: ...").
    bool Load(std::string_view text, const std::string& name, std::string& error);

    // Calls the function below `nargs` arguments on the stack of L (the state or a thread of
    // it) within the limits. Failed: `error` says why and nothing is left on the stack.
    ScriptStatus Call(int nargs, int nresults, std::string& error);
    ScriptStatus Call(lua_State* L, int nargs, int nresults, std::string& error);
    // Resumes a thread made with lua_newthread; Yielded leaves what it yielded.
    ScriptStatus Resume(lua_State* thread, int nargs, std::string& error);

    // From a C function the script called: end the running call. The call fails with `why`,
    // raised at once and again at every instruction, so pcall cannot keep the script going.
    int  Abort(lua_State* L, const char* why);
    bool IsRunning() const { return m_depth > 0; }

    // Bytes the owner keeps for the script (queued messages, ...) count against its memory.
    bool   Charge(size_t bytes);  // false and nothing charged when over the limit
    void   Refund(size_t bytes);
    size_t GetMemoryUsed() const { return m_memUsed + m_charged; }

    // Ends a call that runs past this moment of the clock, as a run's time-out does.
    void SetDeadline(uint32_t atMs);
    void ClearDeadline() { m_hasDeadline = false; }
    // Ends a running call soon after *flag turns true (set it from a signal handler or a
    // watchdog thread).
    void SetStopFlag(const std::atomic<bool>* flag) { m_stopFlag = flag; }

    const ScriptSandboxLimits& GetLimits() const { return m_limits; }

    // A full collection now (the owner has just let go of much, such as a session's data).
    void   Collect();
    size_t GetFullCollections() const { return m_fullCollections; }

    // Work done inside a C function (pattern steps), charged to the running call; raises
    // and stops the call when the budget or the time is spent.
    void SpendSteps(lua_State* L, uint32_t steps);
    // Bytes or elements a C function is about to go through: every so many the clock is read,
    // so one instruction of costly C work cannot carry a call far past its time. Raises and
    // stops the call once the time is spent.
    void SpendWork(lua_State* L, size_t units);

    // The per-call time of the calls from here on; 0: none.
    void SetCallTimeLimit(uint32_t ms) { m_limits.callTimeMs = ms; }
    // Whether the last call ended because it ran past its time.
    bool StoppedForTime() const { return m_stop == Stop::Time; }
    // Whether the last call ended because the owner's stop flag was raised.
    bool StoppedByFlag() const { return m_stop == Stop::Signal; }

private:
    enum class Stop { None, Instructions, Time, Signal, Memory, Owner };

    static void* Alloc(void* ud, void* ptr, size_t oldSize, size_t newSize);
    static void  Hook(lua_State* L, lua_Debug* ar);

    bool         Install();
    void         Enter(lua_State* L);
    ScriptStatus Leave(lua_State* L, int status, std::string& error);
    bool         CheckTime();  // false once the call must stop for time or the stop flag
    void         SetStop(Stop why);
    int          RaiseStop(lua_State* L, int level, lua_Debug* ar = nullptr);  // raises
    void         CollectIfNearLimit();

    ScriptSandboxLimits m_limits;
    ClockFn             m_clock;
    lua_State*          m_L           = nullptr;
    void*               m_owner       = nullptr;
    int                 m_envProtoRef = LUA_NOREF;  // the allowed functions, by library

    size_t                   m_memUsed     = 0;  // by Lua
    size_t                   m_lowSinceCollect = 0;  // the least used since the last collection
    size_t                   m_fullCollections = 0;
    uint32_t                 m_callsSinceCollect = 0;
    size_t                   m_charged     = 0;  // by the owner
    bool                     m_enforceMem  = false;
    const std::atomic<bool>* m_stopFlag    = nullptr;
    bool                     m_hasDeadline = false;
    uint32_t                 m_deadline    = 0;

    // While a call runs.
    int         m_depth      = 0;
    int64_t     m_budget     = 0;
    size_t      m_work       = 0;  // units since the clock was last read
    uint32_t    m_callEnd    = 0;
    bool        m_callTimed  = false;
    Stop        m_stop       = Stop::None;
    bool        m_stopPlaced = false;  // m_stopWhy holds where it stopped
    std::string m_stopWhy;
};
