#pragma once

// The script host: one sandboxed Lua state per script, scripts loaded from text or a file,
// global functions called by name with a fixed argument list per function, globals read and
// written, coroutine scripts stepped by time. Everything above the host (the registry, the
// judge script) sees handles and typed calls, never Lua.
//
// Every call into a script is a protected call within the sandbox's limits: a script error, a
// missing function or a limit reached gives a result of zeros and a line in the log.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/ScriptSandbox.h"
#include "system/InputEvent.h"

// The result of a call by name: word 1 the number result as a float, word 6 the integer or
// boolean result; every other word 0.
struct ScriptCallResult {
    static constexpr int WORDS       = 11;
    static constexpr int NUMBER_WORD = 1;
    static constexpr int INT_WORD    = 6;

    uint32_t words[WORDS] = {};

    float   GetNumber() const;
    int32_t GetInt() const { return static_cast<int32_t>(words[INT_WORD]); }
    void    SetNumber(float value);
};

enum class ScriptCallKind : int32_t {
    Named   = 0,  // the name selects the argument list and the result
    Plain   = 1,  // no arguments, no result
    Boolean = 2,  // no arguments, a boolean in word 6
    Number  = 3,  // no arguments, a number in word 1
};

// How a coroutine script stands. Suspended is never stored: it is a wait without an end.
enum class ScriptRunStatus : int32_t { Ready = 0, Waiting = 1, Suspended = 2, Failed = 3 };

// One argument word of a call by name. Arrays are pointers to the count that a count word
// names; a flag word of a two-result function receives the boolean result.
union ScriptWord {
    int32_t        i;
    uint32_t       u;
    float          f;
    const int32_t* array;
};

enum class ScriptRunResult { Ran, NotCompiled, Failed };

class CScriptHost;

class IScript {
public:
    virtual ~IScript() = default;

    virtual ScriptRunResult RunText(std::string_view text)   = 0;
    virtual ScriptRunResult RunFile(const std::string& path) = 0;
    virtual lua_State*      GetLuaState() const              = 0;
    virtual int32_t         GetId() const                    = 0;
    virtual ScriptRunStatus GetStatus() const                = 0;
};

class CScriptInstance final : public IScript {
public:
    CScriptInstance(CScriptHost& owner, int32_t id, const ScriptSandboxLimits& limits);
    ~CScriptInstance() override;
    CScriptInstance(const CScriptInstance&)            = delete;
    CScriptInstance& operator=(const CScriptInstance&) = delete;

    ScriptRunResult RunText(std::string_view text) override;
    ScriptRunResult RunFile(const std::string& path) override;
    lua_State*      GetLuaState() const override { return m_sandbox.State(); }
    int32_t         GetId() const override { return m_id; }
    ScriptRunStatus GetStatus() const override;

    CScriptSandbox&       GetSandbox() { return m_sandbox; }
    const CScriptSandbox& GetSandbox() const { return m_sandbox; }
    CScriptHost&    GetOwner() const { return m_owner; }

private:
    friend class CScriptHost;

    CScriptSandbox m_sandbox;
    CScriptHost&   m_owner;
    int32_t        m_id         = 0;
    int32_t        m_runState   = 0;  // 0 ready, 1 waiting, 3 failed
    float          m_waitStart  = 0.0f;
    float          m_waitLength = 0.0f;  // seconds; negative: until ResetStatus
    int            m_resumeRef  = LUA_NOREF;
    int            m_threadRef  = LUA_NOREF;
};

class IScriptHost {
public:
    virtual ~IScriptHost() = default;

    virtual CScriptInstance* CreateScript(int32_t id)                                          = 0;
    virtual CScriptInstance* NewScript(int32_t id)                                             = 0;
    virtual void             ForgetScript(CScriptInstance* script)                             = 0;
    virtual void             AddToRunList(CScriptInstance* script)                             = 0;
    virtual void             UpdateScript(float now, CScriptInstance* script)                  = 0;
    virtual void             UpdateAllScripts(float now)                                       = 0;
    virtual void             SetNamedValue(const char* name, int32_t value)                    = 0;
    virtual int32_t          GetNamedValue(const char* name) const                             = 0;
    virtual bool             StartCoroutineFile(CScriptInstance* script, const std::string& path,
                                                bool runNow)                                   = 0;
    virtual bool             StartCoroutineText(CScriptInstance* script, std::string_view text,
                                                bool runNow)                                   = 0;
    virtual ScriptRunResult  RunFile(CScriptInstance* script, const std::string& path)         = 0;
    virtual ScriptRunResult  RunText(CScriptInstance* script, std::string_view text)           = 0;
    virtual void  SetGlobalNumber(CScriptInstance* script, const char* name, float value)      = 0;
    virtual void  SetGlobalString(CScriptInstance* script, const char* name, const char* text) = 0;
    virtual float GetGlobalNumber(CScriptInstance* script, const char* name)                   = 0;
    // The text stays valid while the global keeps its value; null when it is no text.
    virtual const char*      GetGlobalString(CScriptInstance* script, const char* name) = 0;
    virtual ScriptRunStatus  GetStatus(const CScriptInstance* script) const             = 0;
    virtual ScriptCallResult CallByName(CScriptInstance* script, const char* name, ScriptWord* args,
                                        ScriptCallKind kind)                            = 0;
    virtual void             ResetStatus(CScriptInstance* script)                       = 0;
    virtual void             RegisterObjectBinding(CScriptInstance* script)             = 0;
};

class CScriptHost final : public IScriptHost {
public:
    using KeyInjector = std::function<void(const InputEvent& event)>;

    CScriptHost();
    ~CScriptHost() override;
    CScriptHost(const CScriptHost&)            = delete;
    CScriptHost& operator=(const CScriptHost&) = delete;

    static CScriptHost&     Get();  // the process-wide host, made on first use
    static CScriptInstance* Create(int32_t id) { return Get().CreateScript(id); }
    static void             Destroy(CScriptInstance* script);
    static void             SetNamedValueShared(int32_t ignored, const char* name, int32_t value);

    CScriptInstance* CreateScript(int32_t id) override;
    CScriptInstance* NewScript(int32_t id) override;
    void             ForgetScript(CScriptInstance* script) override;
    void             AddToRunList(CScriptInstance* script) override;
    void             UpdateScript(float now, CScriptInstance* script) override;
    void             UpdateAllScripts(float now) override;
    void             SetNamedValue(const char* name, int32_t value) override;
    int32_t          GetNamedValue(const char* name) const override;
    bool StartCoroutineFile(CScriptInstance* script, const std::string& path, bool runNow) override;
    bool StartCoroutineText(CScriptInstance* script, std::string_view text, bool runNow) override;
    ScriptRunResult RunFile(CScriptInstance* script, const std::string& path) override;
    ScriptRunResult RunText(CScriptInstance* script, std::string_view text) override;
    void  SetGlobalNumber(CScriptInstance* script, const char* name, float value) override;
    void  SetGlobalString(CScriptInstance* script, const char* name, const char* text) override;
    float GetGlobalNumber(CScriptInstance* script, const char* name) override;
    const char*      GetGlobalString(CScriptInstance* script, const char* name) override;
    ScriptRunStatus  GetStatus(const CScriptInstance* script) const override;
    ScriptCallResult CallByName(CScriptInstance* script, const char* name, ScriptWord* args,
                                ScriptCallKind kind) override;
    void             ResetStatus(CScriptInstance* script) override;
    void             RegisterObjectBinding(CScriptInstance* script) override;

    // Limits of the scripts made from here on.
    void                       SetLimits(const ScriptSandboxLimits& limits) { m_limits = limits; }
    const ScriptSandboxLimits& GetLimits() const { return m_limits; }
    // Where a script's key presses go (a developer build only); and the millisecond clock
    // that stamps InputTestMode1's press.
    void     SetKeyInjector(KeyInjector injector) { m_keyInjector = std::move(injector); }
    void     SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    void     InjectKey(uint32_t keyCode, uint32_t stampMs) const;
    uint32_t NowMs() const;

    size_t GetScriptCount() const { return m_scripts.size(); }
    size_t GetRunListSize() const { return m_runList.size(); }

private:
    ScriptSandboxLimits                      m_limits;
    std::set<CScriptInstance*>               m_scripts;
    std::vector<CScriptInstance*>            m_runList;
    std::unordered_map<std::string, int32_t> m_namedValues;
    KeyInjector                              m_keyInjector;
    std::function<uint32_t()>                m_clock;
};

// Writes a script's message to the log, one line for each piece between colons.
void OutputScriptMessage(std::string_view text);

// A script number as a 32-bit integer, cut toward zero; NaN, infinities and numbers beyond
// 32 bits give 0.
int32_t ScriptNumberToInt(double value);
// Rounded half away from zero, with the same refusals.
int32_t ScriptNumberRound(double value);
