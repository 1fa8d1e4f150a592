// The calls that wait or that run later: expect (through the prelude), expect_close and sleep,
// which park the main body's coroutine until the host resumes it; pcall and xpcall, counted so
// that a wait inside them says why it cannot be; handlers (on) and timers (every, after).

#include <lua.hpp>

#include <algorithm>

#include "ServerScriptHost_local.h"

using namespace scripthost;

namespace {

// Suspends a script until something happens, or registers functions to run later. Each waiting
// call passes MainBody, which refuses places that cannot yield, then Park, which records in the
// session what is awaited and until when, and ends in lua_yield. Messages already in the session's
// queue are answered at once without yielding. Handlers and timers are kept per session as
// registry references, which must be released when an entry is removed.
constexpr uint32_t DEFAULT_EXPECT_MS = 5000;
constexpr uint32_t MAX_WAIT_MS       = 24u * 60 * 60 * 1000;

}  // namespace

// ---- waiting -----------------------------------------------------------------------

// The time limit of opts (a table with `timeout`, or a number), in ms.
uint32_t CScriptApi::WaitTime(lua_State* L, int arg, uint32_t fallback) {
    // The table is replaced by its timeout in the same slot, so {timeout = 2000} and 2000 go the
    // same way from here, and a table without one gives nil and so the fallback.
    if (lua_istable(L, arg)) {
        lua_getfield(L, arg, "timeout");
        lua_replace(L, arg);
    }
    if (lua_isnoneornil(L, arg)) {
        return fallback;
    }
    const double ms = lua_tonumber(L, arg);
    if (lua_type(L, arg) != LUA_TNUMBER || !IsWhole(ms, 0, MAX_WAIT_MS)) {
        ScriptError(L, 2, "a time limit is a whole number of milliseconds");
    }
    return static_cast<uint32_t>(ms);
}

CServerScriptHost::Session& CScriptApi::MainBody(lua_State* L, const char* what) {
    CServerScriptHost::Session& s = Current(L);
    // PCall and XPCall keep this count. It is tested before the yield, since Lua 5.1 would
    // otherwise fail with its own error about a C-call boundary.
    if (Host(L).m_protectDepth > 0) {
        lua_pushfstring(L, "%s cannot wait inside pcall", what);
        ScriptError(L, 2, lua_tostring(L, -1));
    }
    // Also true in a coroutine the script made itself: its yield would return to the script's own
    // resume and not to the host.
    if (L != s.thread) {
        lua_pushfstring(L, "%s waits only in the script's main body, not in handlers", what);
        ScriptError(L, 2, lua_tostring(L, -1));
    }
    return s;
}

// Only takes notes: the caller must then yield, or set wait back to None. With m_now at 10000 and
// ms 5000 the deadline is 15000. The level picks the script line kept in waitWhere; expect passes
// 2 to step over its prelude wrapper, the others 1.
void CScriptApi::Park(lua_State* L, CServerScriptHost::Session& s, CServerScriptHost::Wait wait,
                      uint32_t ms, int level) {
    CServerScriptHost& host = Host(L);
    s.wait                  = wait;
    s.waitMs                = ms;
    s.deadline              = host.m_now + ms;
    luaL_where(L, level);
    s.waitWhere = lua_tostring(L, -1);
    lua_pop(L, 1);
}

int CScriptApi::WaitMessage(lua_State* L) {
    CServerScriptHost::Session& s = MainBody(L, "expect");
    s.waitIds.clear();
    if (lua_istable(L, 1)) {
        const int count = static_cast<int>(lua_objlen(L, 1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, 1, i);
            const double id = lua_tonumber(L, -1);
            if (!IsWhole(id, 0, 65535)) {
                return ScriptError(L, 2, "expect takes a message id or a list of ids");
            }
            s.waitIds.push_back(static_cast<uint16_t>(id));
            lua_pop(L, 1);
        }
    } else {
        const double id = lua_tonumber(L, 1);
        if (lua_type(L, 1) != LUA_TNUMBER || !IsWhole(id, 0, 65535)) {
            return ScriptError(L, 2, "expect takes a message id or a list of ids");
        }
        s.waitIds.push_back(static_cast<uint16_t>(id));
    }
    // An empty list would wait for something no message could satisfy.
    if (s.waitIds.empty()) {
        return ScriptError(L, 2, "expect takes a message id or a list of ids");
    }
    const uint32_t ms = WaitTime(L, 2, DEFAULT_EXPECT_MS);
    Park(L, s, CServerScriptHost::Wait::Message, ms, 2);

    CServerScriptHost& host = Host(L);
    // Messages that came before the script asked are taken in order, and only the front one is
    // looked at. With 7 and 9 queued, expect(9) removes 7 and fails; it does not skip ahead to 9.
    if (!s.queued.empty()) {
        s.wait     = CServerScriptHost::Wait::None;
        // The message has to be destroyed before RaiseFailure jumps, so the inner block leaves
        // only this flag and the scratch text.
        bool match = false;
        {
            const CMsg msg = std::move(s.queued.front());
            s.queued.pop_front();
            match =
                std::find(s.waitIds.begin(), s.waitIds.end(), msg.GetID()) != s.waitIds.end();
            if (match) {
                PushReader(L, msg);
            } else {
                host.m_scratch = "expected " + host.WaitedIds(s) +
                                 Format(", got message %u", static_cast<unsigned>(msg.GetID()));
            }
        }
        if (match) {
            return 1;
        }
        return RaiseFailure(L, 2, &host.m_scratch);
    }
    // Comes after the queue, so what the client sent before leaving can still be expected.
    if (!s.connected) {
        s.wait         = CServerScriptHost::Wait::None;
        host.m_scratch = host.WaitedIds(s) + " cannot come: the client has left";
        return RaiseFailure(L, 2, &host.m_scratch);
    }
    // Nothing after a yield runs in a C function of Lua 5.1; the values the host passes on
    // resuming become the results of this call.
    return lua_yield(L, 0);
}

int CScriptApi::ExpectClose(lua_State* L) {
    CServerScriptHost::Session& s = MainBody(L, "expect_close");
    // The message is only looked at and stays queued.
    if (!s.queued.empty()) {
        Host(L).m_scratch =
            Format("the client was to close the connection, but sent message %u",
                   static_cast<unsigned>(s.queued.front().GetID()));
        return RaiseFailure(L, 1, &Host(L).m_scratch);
    }
    if (!s.connected) {
        return 0;
    }
    Park(L, s, CServerScriptHost::Wait::Close, WaitTime(L, 1, DEFAULT_EXPECT_MS), 1);
    return lua_yield(L, 0);
}

int CScriptApi::Sleep(lua_State* L) {
    CServerScriptHost::Session& s = MainBody(L, "sleep");
    // Refused here because WaitTime would turn a missing argument into its fallback of 0.
    if (lua_isnoneornil(L, 1)) {
        return ScriptError(L, 1, "sleep takes milliseconds");
    }
    Park(L, s, CServerScriptHost::Wait::Sleep, WaitTime(L, 1, 0), 1);
    return lua_yield(L, 0);
}

// pcall and xpcall as the base library has them, counting how deep they nest: Lua 5.1
// cannot wait across them, and expect should say so rather than fail obscurely.
int CScriptApi::PCall(lua_State* L) {
    luaL_checkany(L, 1);
    CServerScriptHost& host = Host(L);
    ++host.m_protectDepth;
    // lua_pcall returns errors as a status, so the count is lowered on both outcomes. For pcall(f,
    // 1, 2) the top is 3, which makes 2 arguments.
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    --host.m_protectDepth;
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

int CScriptApi::XPCall(lua_State* L) {
    luaL_checkany(L, 2);
    // Extra arguments are dropped, as xpcall in Lua 5.1 passes none to the function.
    lua_settop(L, 2);
    lua_insert(L, 1);  // the handler below the function
    CServerScriptHost& host = Host(L);
    ++host.m_protectDepth;
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    --host.m_protectDepth;
    lua_pushboolean(L, status == 0);
    // The status takes over the handler's slot, so the results already follow it in order.
    lua_replace(L, 1);
    return lua_gettop(L);
}

// ---- handlers and timers -----------------------------------------------------------

int CScriptApi::On(lua_State* L) {
    CServerScriptHost::Session& s  = Current(L);
    const double                id = luaL_checknumber(L, 1);
    if (!IsWhole(id, 0, 65535) || (!lua_isnoneornil(L, 2) && !lua_isfunction(L, 2))) {
        return ScriptError(L, 1, "on takes a message id and a function (or nil to remove it)");
    }
    const auto key = static_cast<uint16_t>(id);
    // The old function is released first; otherwise the registry would keep it alive, and emplace
    // would leave the old entry in place.
    if (const auto it = s.handlers.find(key); it != s.handlers.end()) {
        luaL_unref(L, LUA_REGISTRYINDEX, it->second);
        s.handlers.erase(it);
    }
    if (lua_isfunction(L, 2)) {
        lua_settop(L, 2);
        const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        s.handlers.emplace(key, ref);
    }
    return 0;
}

int CScriptApi::AddTimer(lua_State* L, bool periodic) {
    CServerScriptHost::Session& s  = Current(L);
    const double                ms = luaL_checknumber(L, 1);
    // A period of 0 is what marks a one-shot timer below, so every must ask for at least 1.
    if (!IsWhole(ms, periodic ? 1 : 0, MAX_WAIT_MS) || !lua_isfunction(L, 2)) {
        return ScriptError(L, 1,
                           periodic ? "every takes a period of at least 1 ms and a function"
                                    : "after takes milliseconds and a function");
    }
    lua_settop(L, 2);
    CServerScriptHost::Timer timer;
    timer.fnRef  = luaL_ref(L, LUA_REGISTRYINDEX);
    timer.id     = s.nextTimerId++;
    // At m_now 1000, every(250, f) is first due at 1250, not at once.
    timer.due    = Host(L).m_now + static_cast<uint64_t>(ms);
    timer.period = periodic ? static_cast<uint32_t>(ms) : 0;
    s.timers.push_back(timer);
    lua_pushnumber(L, timer.id);
    return 1;
}

int CScriptApi::Every(lua_State* L) {
    return AddTimer(L, true);
}

int CScriptApi::After(lua_State* L) {
    return AddTimer(L, false);
}

int CScriptApi::Cancel(lua_State* L) {
    CServerScriptHost::Session& s  = Current(L);
    const double                id = luaL_checknumber(L, 1);
    // Only the current session's timers are searched, and an id that matches none, such as one
    // cancelled before, is ignored.
    const auto                  it =
        std::find_if(s.timers.begin(), s.timers.end(),
                     [id](const CServerScriptHost::Timer& t) { return t.id == id; });
    if (it != s.timers.end()) {
        luaL_unref(L, LUA_REGISTRYINDEX, it->fnRef);
        s.timers.erase(it);
    }
    return 0;
}
