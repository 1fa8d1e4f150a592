// The sandbox's state, its one table of what a script may touch, and the limits of every call.
// A limit that trips stops the call for good: the error is raised at once and again at every
// instruction until the call returns, so a script cannot catch it with pcall and go on.

#include "ScriptSandbox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ScriptSandbox_local.h"
#include "platform/Clock.h"

namespace {

constexpr int    SANDBOX_HOOK_STEP = 1000;     // instructions between looks at the budget and clock
constexpr size_t SANDBOX_WORK_STEP = 64 * 1024;  // units of C work between looks at the clock
constexpr size_t SANDBOX_BYTES_PER_STEP = 64;    // units of C work a charged step stands for

int SandboxGetMetatable(lua_State* L);

// What a script may touch; everything else the libraries define stays out. "_G" entries are
// globals; a `replace` function takes the library's own as upvalue 1.
struct SandboxRule {
    const char*   library;
    const char*   name;
    lua_CFunction replace;
};

const SandboxRule SANDBOX_RULES[] = {
    // Base, without loading of files or chunks, environments, the collector or coroutines.
    {"_G", "assert", nullptr},
    {"_G", "error", nullptr},
    {"_G", "getmetatable", SandboxGetMetatable},  // not for strings
    {"_G", "ipairs", nullptr},
    {"_G", "next", nullptr},
    {"_G", "pairs", nullptr},
    {"_G", "pcall", nullptr},
    {"_G", "rawequal", nullptr},
    {"_G", "rawget", nullptr},
    {"_G", "rawset", nullptr},
    {"_G", "select", nullptr},
    {"_G", "setmetatable", nullptr},
    {"_G", "tonumber", nullptr},
    {"_G", "tostring", nullptr},
    {"_G", "type", nullptr},
    {"_G", "unpack", nullptr},
    {"_G", "xpcall", nullptr},
    {"_G", "_VERSION", nullptr},
    // String, without dump (it makes binary chunks); the pattern functions, rep and format
    // are bounded in work and size, what copies a whole text is charged for it, and the others
    // that go through a string or a table look at the clock.
    {"string", "byte", SandboxStringByLength},
    {"string", "char", nullptr},
    {"string", "find", SandboxStringFind},
    {"string", "format", SandboxStringFormat},
    {"string", "gmatch", SandboxStringGmatch},
    {"string", "gsub", SandboxStringGsub},
    {"string", "len", nullptr},
    {"string", "lower", SandboxChargeResult},
    {"string", "match", SandboxStringMatch},
    {"string", "rep", SandboxStringRep},
    {"string", "reverse", SandboxChargeResult},
    {"string", "sub", SandboxChargeResult},
    {"string", "upper", SandboxChargeResult},
    {"table", "concat", SandboxChargeResult},
    {"table", "insert", SandboxTableInsert},
    {"table", "maxn", nullptr},
    {"table", "remove", SandboxTableRemove},
    {"table", "sort", SandboxTableSort},
    {"math", "abs", nullptr},
    {"math", "acos", nullptr},
    {"math", "asin", nullptr},
    {"math", "atan", nullptr},
    {"math", "atan2", nullptr},
    {"math", "ceil", nullptr},
    {"math", "cos", nullptr},
    {"math", "cosh", nullptr},
    {"math", "deg", nullptr},
    {"math", "exp", nullptr},
    {"math", "floor", nullptr},
    {"math", "fmod", nullptr},
    {"math", "frexp", nullptr},
    {"math", "huge", nullptr},
    {"math", "ldexp", nullptr},
    {"math", "log", nullptr},
    {"math", "log10", nullptr},
    {"math", "max", nullptr},
    {"math", "min", nullptr},
    {"math", "modf", nullptr},
    {"math", "pi", nullptr},
    {"math", "pow", nullptr},
    {"math", "rad", nullptr},
    {"math", "random", nullptr},
    {"math", "randomseed", nullptr},
    {"math", "sin", nullptr},
    {"math", "sinh", nullptr},
    {"math", "sqrt", nullptr},
    {"math", "tan", nullptr},
    {"math", "tanh", nullptr},
};

// getmetatable, except that strings have none: their metatable is shared by every script.
int SandboxGetMetatable(lua_State* L) {
    luaL_checkany(L, 1);
    if (lua_type(L, 1) == LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Copies the fields of the table at `from` into the table at `to` (absolute indexes).
void CopyFields(lua_State* L, int from, int to) {
    lua_pushnil(L);
    while (lua_next(L, from) != 0) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, to);
    }
}

}  // namespace

CScriptSandbox::CScriptSandbox(const ScriptSandboxLimits& limits, ClockFn clock)
    : m_limits(limits), m_clock(clock ? std::move(clock) : ClockFn(ClockNowMs)) {
    m_L = lua_newstate(Alloc, this);
    if (m_L != nullptr && !Install()) {
        lua_close(m_L);
        m_L = nullptr;
    }
}

CScriptSandbox::~CScriptSandbox() {
    if (m_L != nullptr) {
        lua_close(m_L);
    }
}

CScriptSandbox& CScriptSandbox::Of(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<CScriptSandbox*>(ud);
}

// Builds the allowed functions, library by library, from what the libraries define, makes the
// string metatable read-only and leaves the state's globals a table of only what is allowed.
bool CScriptSandbox::Install() {
    lua_State* const L = m_L;
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);

    lua_newtable(L);  // library name -> allowed entries
    const int proto = lua_gettop(L);
    for (const SandboxRule& rule : SANDBOX_RULES) {
        lua_getfield(L, proto, rule.library);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, proto, rule.library);
        }
        if (std::strcmp(rule.library, "_G") == 0) {
            lua_getglobal(L, rule.name);
        } else {
            lua_getglobal(L, rule.library);
            lua_getfield(L, -1, rule.name);
            lua_remove(L, -2);
        }
        if (lua_isnil(L, -1)) {
            std::fprintf(stderr, "script sandbox: Lua has no %s.%s\n", rule.library, rule.name);
            return false;
        }
        if (rule.replace != nullptr) {
            lua_pushcclosure(L, rule.replace, 1);
        }
        lua_setfield(L, -2, rule.name);
        lua_pop(L, 1);
    }

    // Strings index the allowed string functions through a metatable shared by every script:
    // scripts cannot reach it (getmetatable gives nil for strings) nor replace it.
    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1) == 0) {
        return false;
    }
    lua_newtable(L);
    lua_getfield(L, proto, LUA_STRLIBNAME);
    CopyFields(L, lua_gettop(L), lua_gettop(L) - 1);
    lua_pop(L, 1);
    lua_setfield(L, -2, "__index");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 2);

    m_envProtoRef = luaL_ref(L, LUA_REGISTRYINDEX);
    PushEnvironment();
    lua_replace(L, LUA_GLOBALSINDEX);
    return true;
}

void CScriptSandbox::PushEnvironment() {
    lua_State* const L = m_L;
    lua_newtable(L);
    const int env = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_envProtoRef);
    const int proto = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, proto) != 0) {
        const int library = lua_gettop(L);
        if (std::strcmp(lua_tostring(L, -2), "_G") == 0) {
            CopyFields(L, library, env);
        } else {
            lua_pushvalue(L, -2);
            lua_newtable(L);
            CopyFields(L, library, lua_gettop(L));
            lua_rawset(L, env);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

bool CScriptSandbox::Load(std::string_view text, const std::string& name, std::string& error) {
    if (m_L == nullptr) {
        error = "the script engine cannot start";
        return false;
    }
    if (!text.empty() && text[0] == LUA_SIGNATURE[0]) {
        error = name + ": a compiled chunk; scripts are Lua source";
        return false;
    }
    // Compiling allocates within the limit too: a huge script fails here, not in the owner.
    CollectIfNearLimit();
    const bool        wasEnforced = m_enforceMem;
    const std::string chunk       = "@" + name;
    m_enforceMem                  = true;
    const int status              = luaL_loadbuffer(m_L, text.data(), text.size(), chunk.c_str());
    m_enforceMem                  = wasEnforced;
    if (status != 0) {
        const char* const why = lua_tostring(m_L, -1);
        error                 = status == LUA_ERRMEM
                                    ? name + ": the script does not fit in its memory"
                                    : (why != nullptr ? why : name + ": the script does not compile");
        lua_pop(m_L, 1);
        return false;
    }
    return true;
}

// ---- calls --------------------------------------------------------------------------------

// Lua 5.1 does not collect before it reports a failed allocation; a state near its limit gets
// a full collection before it runs or compiles. A full state of live data would be walked
// whole on every call, so the walk waits until the state has grown by a sixteenth of its
// memory (garbage needs allocations) or a number of calls has passed (what they let go).
void CScriptSandbox::CollectIfNearLimit() {
    constexpr uint32_t COLLECT_EVERY_CALLS = 16;
    ++m_callsSinceCollect;
    if (GetMemoryUsed() > m_limits.memoryBytes / 4 * 3 &&
        (m_memUsed > m_lowSinceCollect + m_limits.memoryBytes / 16 ||
         m_callsSinceCollect >= COLLECT_EVERY_CALLS)) {
        Collect();
    }
}

void CScriptSandbox::Collect() {
    if (m_L == nullptr) {
        return;
    }
    lua_gc(m_L, LUA_GCCOLLECT, 0);
    m_lowSinceCollect   = m_memUsed;
    m_callsSinceCollect = 0;
    ++m_fullCollections;
}

void CScriptSandbox::Enter(lua_State* L) {
    if (m_depth++ == 0) {
        CollectIfNearLimit();
        m_budget     = m_limits.instructions;
        m_work       = 0;
        m_stop       = Stop::None;
        m_stopPlaced = false;
        m_stopWhy.clear();
        m_callTimed  = m_limits.callTimeMs != 0;
        m_callEnd    = m_callTimed ? m_clock() + m_limits.callTimeMs : 0;
        m_enforceMem = true;
    }
    lua_sethook(L, Hook, LUA_MASKCOUNT, SANDBOX_HOOK_STEP);
}

ScriptStatus CScriptSandbox::Leave(lua_State* L, int status, std::string& error) {
    const bool outer = --m_depth == 0;
    if (outer) {
        m_enforceMem = false;
    }
    if (status == 0) {
        return ScriptStatus::Done;
    }
    if (status == LUA_YIELD) {
        return ScriptStatus::Yielded;
    }
    if (m_stop != Stop::None) {
        error = m_stopWhy;
    } else if (status == LUA_ERRMEM) {
        SetStop(Stop::Memory);
        error = m_stopWhy;
    } else if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        error = lua_tostring(L, -1);
    } else {
        error = std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    }
    lua_pop(L, 1);
    return ScriptStatus::Failed;
}

ScriptStatus CScriptSandbox::Call(int nargs, int nresults, std::string& error) {
    return Call(m_L, nargs, nresults, error);
}

ScriptStatus CScriptSandbox::Call(lua_State* L, int nargs, int nresults, std::string& error) {
    Enter(L);
    const int status = lua_pcall(L, nargs, nresults, 0);
    return Leave(L, status, error);
}

ScriptStatus CScriptSandbox::Resume(lua_State* thread, int nargs, std::string& error) {
    Enter(thread);
    const int status = lua_resume(thread, nargs);
    return Leave(thread, status, error);
}

// ---- limits -------------------------------------------------------------------------------

void CScriptSandbox::SetStop(Stop why) {
    if (m_stop != Stop::None) {
        return;
    }
    m_stop = why;
    char text[160];
    switch (why) {
        case Stop::Instructions:
            std::snprintf(text, sizeof(text), "the script ran past its limit of %u instructions",
                          m_limits.instructions);
            break;
        case Stop::Time:
            std::snprintf(text, sizeof(text), "the script ran past its time");
            break;
        case Stop::Signal:
            std::snprintf(text, sizeof(text), "the script was stopped");
            break;
        case Stop::Memory:
            std::snprintf(text, sizeof(text), "the script used more than its %zu bytes of memory",
                          m_limits.memoryBytes);
            break;
        case Stop::Owner:
        case Stop::None:
            return;
    }
    m_stopWhy = text;
}

int CScriptSandbox::RaiseStop(lua_State* L, int level, lua_Debug* ar) {
    lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
    if (!m_stopPlaced && m_stop != Stop::Owner) {  // where the script was when it stopped
        if (ar != nullptr && lua_getinfo(L, "Sl", ar) != 0 && ar->currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar->short_src, ar->currentline);
        } else {
            luaL_where(L, level);
        }
        m_stopWhy.insert(0, lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    m_stopPlaced = true;
    lua_pushlstring(L, m_stopWhy.data(), m_stopWhy.size());
    return lua_error(L);
}

int CScriptSandbox::Abort(lua_State* L, const char* why) {
    if (m_stop == Stop::None) {
        m_stop    = Stop::Owner;
        m_stopWhy = why;
    }
    return RaiseStop(L, 1);
}

bool CScriptSandbox::CheckTime() {
    if (m_stopFlag != nullptr && m_stopFlag->load(std::memory_order_relaxed)) {
        SetStop(Stop::Signal);
        return false;
    }
    if (m_callTimed || m_hasDeadline) {
        const uint32_t now = m_clock();
        if ((m_callTimed && !ClockIsAfter(m_callEnd, now)) ||
            (m_hasDeadline && !ClockIsAfter(m_deadline, now))) {
            SetStop(Stop::Time);
            return false;
        }
    }
    return true;
}

void CScriptSandbox::SetDeadline(uint32_t atMs) {
    m_hasDeadline = true;
    m_deadline    = atMs;
}

void CScriptSandbox::Hook(lua_State* L, lua_Debug* ar) {
    CScriptSandbox& self = Of(L);
    if (self.m_depth == 0) {
        return;
    }
    if (self.m_stop != Stop::None) {
        self.RaiseStop(L, 0, ar);
        return;
    }
    self.m_budget -= SANDBOX_HOOK_STEP;
    if (self.m_budget < 0) {
        self.SetStop(Stop::Instructions);
    }
    if (self.m_stop != Stop::None || !self.CheckTime()) {
        self.RaiseStop(L, 0, ar);
    }
}

void CScriptSandbox::SpendSteps(lua_State* L, uint32_t steps) {
    if (m_depth == 0) {
        return;
    }
    m_budget -= steps;
    if (m_budget < 0) {
        SetStop(Stop::Instructions);
        RaiseStop(L, 1);
    }
    // A step is about as much C work as a few dozen bytes gone through; the clock is read only
    // every so much of it, so short work costs no clock reads.
    SpendWork(L, static_cast<size_t>(steps) * SANDBOX_BYTES_PER_STEP);
}

void CScriptSandbox::SpendWork(lua_State* L, size_t units) {
    if (m_depth == 0) {
        return;
    }
    m_work += units;
    if (m_work < SANDBOX_WORK_STEP) {
        return;
    }
    m_work = 0;
    if (m_stop != Stop::None || !CheckTime()) {
        RaiseStop(L, 1);
    }
}

// ---- memory -------------------------------------------------------------------------------

// Lua's allocator: the limit holds only while a script runs or compiles, so the owner's own
// calls, which no protected call surrounds, never see an allocation fail.
void* CScriptSandbox::Alloc(void* ud, void* ptr, size_t oldSize, size_t newSize) {
    auto* const self = static_cast<CScriptSandbox*>(ud);
    if (newSize == 0) {
        std::free(ptr);
        self->m_memUsed -= oldSize;
        self->m_lowSinceCollect = std::min(self->m_lowSinceCollect, self->m_memUsed);
        return nullptr;
    }
    if (self->m_enforceMem && newSize > oldSize &&
        self->m_memUsed + self->m_charged + (newSize - oldSize) > self->m_limits.memoryBytes) {
        if (self->m_depth > 0) {
            self->SetStop(Stop::Memory);  // the hook ends the call should the script catch it
        }
        return nullptr;
    }
    // A large block is large work (a long concatenation, a big table): the clock is read, and a
    // call past its time gets no more memory, which ends it.
    if (self->m_enforceMem && self->m_depth > 0 && newSize > oldSize) {
        self->m_work += newSize - oldSize;
        if (self->m_work >= SANDBOX_WORK_STEP) {
            self->m_work = 0;
            if (self->m_stop != Stop::None || !self->CheckTime()) {
                return nullptr;
            }
        }
    }
    void* const grown = std::realloc(ptr, newSize);
    if (grown != nullptr) {
        self->m_memUsed         = self->m_memUsed - oldSize + newSize;
        self->m_lowSinceCollect = std::min(self->m_lowSinceCollect, self->m_memUsed);
    }
    return grown;
}

bool CScriptSandbox::Charge(size_t bytes) {
    const auto fits = [&] { return bytes <= m_limits.memoryBytes - GetMemoryUsed(); };
    if (GetMemoryUsed() > m_limits.memoryBytes || !fits()) {
        CollectIfNearLimit();
        if (GetMemoryUsed() > m_limits.memoryBytes || !fits()) {
            return false;
        }
    }
    m_charged += bytes;
    return true;
}

void CScriptSandbox::Refund(size_t bytes) {
    m_charged -= bytes < m_charged ? bytes : m_charged;
}
