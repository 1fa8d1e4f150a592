#include "ServerScriptHost.h"
#include <lua.hpp>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "gamedata/SongListMgr.h"
#include "net/MsgIds.h"
#include "platform/Cipher.h"
#include "platform/Gbk.h"
#include "ScriptRecords.h"
#include "ServerScriptHost_local.h"

using namespace scripthost;

namespace {

constexpr int MAX_TIMER_RUNS = 1000;  // per session and tick, so a zero-period loop ends

// The calls that wait must run in the main body's coroutine; expect is written in Lua so that
// its check function runs there too, after the wait has returned the message.
const char* const PRELUDE = R"(
local wait_message = ...
function expect(ids, opts, check)
  if type(opts) == "function" then opts, check = nil, opts end
  local m = wait_message(ids, opts)
  if check ~= nil then check(m) end
  return m
end
)";

}  // namespace

namespace scripthost {

std::string Format(const char* format, ...) {
    char    text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

}  // namespace scripthost

// Fails the session with the position of the Lua caller `level` and ends the running
// call, which the sandbox keeps ending should the script catch it.
int CScriptApi::RaiseFailure(lua_State* L, int level, const std::string* why) {
    CServerScriptHost& host = Host(L);
    luaL_where(L, level);
    {
        const std::string text = std::string(lua_tostring(L, -1)) + *why;
        host.Fail(*host.m_current, text);
    }
    lua_pop(L, 1);
    return host.m_sandbox.Abort(L, "the session has failed");
}

// A mistake in the script (a wrong argument): a failure of the run, at the caller.
int CScriptApi::ScriptError(lua_State* L, int level, const char* text) {
    CServerScriptHost& host = Host(L);
    host.m_scratch          = text;
    return RaiseFailure(L, level, &host.m_scratch);
}

// ---- the rest ----------------------------------------------------------------------

int CScriptApi::Close(lua_State* L) {
    Current(L).over = true;
    return Host(L).m_sandbox.Abort(L, "the session is over");
}

int CScriptApi::FailCall(lua_State* L) {
    Host(L).m_scratch = luaL_optstring(L, 1, "failed by the script");
    return RaiseFailure(L, 1, &Host(L).m_scratch);
}

int CScriptApi::Print(lua_State* L) {
    CServerScriptHost& host = Host(L);
    const int          top  = lua_gettop(L);
    host.m_scratch.clear();
    for (int i = 1; i <= top; ++i) {
        if (i > 1) {
            host.m_scratch += '\t';
        }
        size_t      size = 0;
        const char* text = nullptr;
        switch (lua_type(L, i)) {
            case LUA_TSTRING:
            case LUA_TNUMBER:
                text = lua_tolstring(L, i, &size);
                host.m_scratch += GbkToUtf8({text, size});
                break;
            case LUA_TBOOLEAN:
                host.m_scratch += lua_toboolean(L, i) ? "true" : "false";
                break;
            case LUA_TNIL:
                host.m_scratch += "nil";
                break;
            case LUA_TUSERDATA:
                if (lua_getmetatable(L, i)) {
                    luaL_getmetatable(L, READER_TYPE);
                    const bool isReader = lua_rawequal(L, -1, -2);
                    lua_pop(L, 2);
                    if (isReader) {
                        host.m_scratch += Format(
                            "message %u",
                            static_cast<unsigned>(
                                static_cast<ScriptReader*>(lua_touserdata(L, i))->msg.GetID()));
                        break;
                    }
                }
                host.m_scratch += luaL_typename(L, i);
                break;
            default:
                host.m_scratch += luaL_typename(L, i);
                break;
        }
    }
    host.Say(Current(L), host.m_scratch);
    return 0;
}

int CScriptApi::Clock(lua_State* L) {
    const CServerScriptHost& host  = Host(L);
    const uint32_t           clock = static_cast<uint32_t>(host.m_now) + host.m_clockOffset;
    lua_pushnumber(L, static_cast<double>(clock));
    return 1;
}

int CScriptApi::Clients(lua_State* L) {
    lua_newtable(L);
    int at = 1;
    for (const auto& [number, session] : Host(L).m_sessions) {
        if (session->connected && !session->over) {
            lua_pushnumber(L, number);
            lua_rawseti(L, -2, at++);
        }
    }
    return 1;
}

int CScriptApi::ToGbk(lua_State* L) {
    size_t      size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    bool        ok   = false;
    {
        const std::optional<std::string> gbk = Utf8ToGbk({text, size});
        ok                                   = gbk.has_value();
        Host(L).m_scratch                    = ok ? *gbk : std::string();
    }
    if (!ok) {
        return ScriptError(L, 1, "gbk: the text has characters GBK cannot hold");
    }
    lua_pushlstring(L, Host(L).m_scratch.data(), Host(L).m_scratch.size());
    return 1;
}

// md5_hex(text): the security password's digest, to check what the client sends.
int CScriptApi::Md5(lua_State* L) {
    size_t            size = 0;
    const char* const text = luaL_checklstring(L, 1, &size);
    Host(L).m_scratch      = Md5Hex(text, size);
    lua_pushlstring(L, Host(L).m_scratch.data(), Host(L).m_scratch.size());
    return 1;
}

// des_encipher(bytes [, keyhex]): the server configuration's cipher; the key is the
// client's setting, `config_key` in params, or the value that setting stands for when unset.
int CScriptApi::DesEncipher(lua_State* L) {
    size_t            size = 0;
    const char* const data = luaL_checklstring(L, 1, &size);
    const char* const hex  = luaL_optstring(L, 2, CSongListMgr::DEFAULT_KEY_HEX);
    uint8_t           key[16];
    size_t            keyBytes = 0;
    for (; hex[2 * keyBytes] != '\0' && hex[2 * keyBytes + 1] != '\0' && keyBytes < 16; ++keyBytes) {
        unsigned value = 0;
        if (std::sscanf(hex + 2 * keyBytes, "%2x", &value) != 1) {
            return ScriptError(L, 2, "des_encipher: the key is not hexadecimal");
        }
        key[keyBytes] = static_cast<uint8_t>(value);
    }
    if ((keyBytes != 8 && keyBytes != 16) || size % 8 != 0) {
        return ScriptError(L, 1, "des_encipher: 8 or 16 key bytes and whole 8-byte blocks");
    }
    Host(L).m_scratch.assign(data, size);
    auto* const bytes = reinterpret_cast<uint8_t*>(Host(L).m_scratch.data());
    if (size > 0) {
        DesCrypt(bytes, bytes, static_cast<int>(size), key, static_cast<int>(keyBytes), 0);
    }
    lua_pushlstring(L, Host(L).m_scratch.data(), Host(L).m_scratch.size());
    return 1;
}

int CScriptApi::ToUtf8(lua_State* L) {
    size_t      size  = 0;
    const char* text  = luaL_checklstring(L, 1, &size);
    Host(L).m_scratch = GbkToUtf8({text, size});
    lua_pushlstring(L, Host(L).m_scratch.data(), Host(L).m_scratch.size());
    return 1;
}

// ---- setting up --------------------------------------------------------------------

void CScriptApi::SetFunction(lua_State* L, const char* name, lua_CFunction fn) {
    lua_pushcfunction(L, fn);
    lua_setfield(L, -2, name);
}

// Leaves the library table (what every session's globals fall back to) in the registry.
bool CScriptApi::Install(CServerScriptHost& host) {
    lua_State* const L = host.m_sandbox.State();
    host.m_sandbox.PushEnvironment();
    SetFunction(L, "pcall", PCall);
    SetFunction(L, "xpcall", XPCall);
    SetFunction(L, "send", Send);
    SetFunction(L, "send_to", SendTo);
    SetFunction(L, "expect_close", ExpectClose);
    SetFunction(L, "sleep", Sleep);
    SetFunction(L, "on", On);
    SetFunction(L, "every", Every);
    SetFunction(L, "after", After);
    SetFunction(L, "cancel", Cancel);
    SetFunction(L, "close", Close);
    SetFunction(L, "fail", FailCall);
    SetFunction(L, "print", Print);
    SetFunction(L, "log", Print);
    SetFunction(L, "clock", Clock);
    SetFunction(L, "clients", Clients);
    SetFunction(L, "gbk", ToGbk);
    SetFunction(L, "utf8", ToUtf8);
    SetFunction(L, "md5_hex", Md5);
    SetFunction(L, "des_encipher", DesEncipher);
    lua_newtable(L);
    lua_setfield(L, -2, "params");
    lua_newtable(L);
    lua_setfield(L, -2, "shared");
    // The client's table of message ids: MSG.PLAYER_INFO is 2001.
    lua_newtable(L);
    for (const MessageIdName& row : MESSAGE_ID_TABLE) {
        lua_pushinteger(L, row.id);
        lua_setfield(L, -2, row.name);
    }
    lua_setfield(L, -2, "MSG");

    luaL_newmetatable(L, READER_TYPE);
    lua_newtable(L);
    SetFunction(L, "byte", ReadAs<FieldType::Byte>);
    SetFunction(L, "word", ReadAs<FieldType::Word>);
    SetFunction(L, "dword", ReadAs<FieldType::Dword>);
    SetFunction(L, "short", ReadAs<FieldType::Short>);
    SetFunction(L, "int", ReadAs<FieldType::Int>);
    SetFunction(L, "float", ReadAs<FieldType::Float>);
    SetFunction(L, "string", ReadAs<FieldType::String>);
    SetFunction(L, "bytes", ReadAs<FieldType::Bytes>);
    SetFunction(L, "done", ReaderDone);
    SetFunction(L, "id", ReaderId);
    SetFunction(L, "size", ReaderSize);
    SetFunction(L, "left", ReaderLeft);
    lua_setfield(L, -2, "__index");
    SetFunction(L, "__gc", ReaderGc);
    SetFunction(L, "__tostring", ReaderToString);
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);

    luaL_newmetatable(L, WRITER_TYPE);
    lua_newtable(L);
    SetFunction(L, "byte", WriteAs<FieldType::Byte>);
    SetFunction(L, "word", WriteAs<FieldType::Word>);
    SetFunction(L, "dword", WriteAs<FieldType::Dword>);
    SetFunction(L, "short", WriteAs<FieldType::Short>);
    SetFunction(L, "int", WriteAs<FieldType::Int>);
    SetFunction(L, "float", WriteAs<FieldType::Float>);
    SetFunction(L, "string", WriteAs<FieldType::String>);
    SetFunction(L, "bytes", WriteAs<FieldType::Bytes>);
    lua_setfield(L, -2, "__index");
    SetFunction(L, "__gc", WriterGc);
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);

    // The prelude defines expect in the library table.
    if (luaL_loadbuffer(L, PRELUDE, std::strlen(PRELUDE), "=prelude") != 0) {
        lua_pop(L, 2);
        return false;
    }
    lua_pushvalue(L, -2);
    lua_setfenv(L, -2);
    lua_pushcfunction(L, WaitMessage);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        lua_pop(L, 2);
        return false;
    }
    // The shared records, in the library table too.
    const std::string_view records = ScriptRecords();
    if (luaL_loadbuffer(L, records.data(), records.size(), "=records") != 0) {
        lua_pop(L, 2);
        return false;
    }
    lua_pushvalue(L, -2);
    lua_setfenv(L, -2);
    if (lua_pcall(L, 0, 0, 0) != 0) {
        lua_pop(L, 2);
        return false;
    }
    host.m_libRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return true;
}

CServerScriptHost::CServerScriptHost(OutputFn output, const ScriptLimits& limits)
    : m_output(std::move(output)), m_sandbox(limits), m_L(m_sandbox.State()) {
    m_sandbox.SetOwner(this);
    if (m_L != nullptr && !CScriptApi::Install(*this)) {
        m_L = nullptr;
    }
}

CServerScriptHost::~CServerScriptHost() {
    while (!m_sessions.empty()) {
        CloseSession(m_sessions.begin()->first);
    }
}

bool CServerScriptHost::Load(std::string_view text, const std::string& name, std::string& error) {
    if (m_L == nullptr) {
        error = "the script engine cannot start";
        return false;
    }
    if (!m_sandbox.Load(text, name, error)) {
        return false;
    }
    lua_pop(m_L, 1);
    m_text = text;
    m_name = name;
    return true;
}

void CServerScriptHost::SetParam(const std::string& name, const std::string& value) {
    if (m_L == nullptr) {
        return;
    }
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_libRef);
    lua_getfield(m_L, -1, "params");
    lua_pushlstring(m_L, value.data(), value.size());
    lua_setfield(m_L, -2, name.c_str());
    lua_pop(m_L, 2);
}

int CServerScriptHost::OpenSession(IScriptClient* client, uint64_t nowMs) {
    m_now            = nowMs;
    auto     session = std::make_unique<Session>();
    Session& s       = *session;
    s.number         = m_nextNumber++;
    s.client         = client;
    s.startMs        = nowMs;
    m_sessions.emplace(s.number, std::move(session));
    if (m_L == nullptr || m_text.empty()) {
        Fail(s, "no script");
        return s.number;
    }

    // The session's globals: its own table with its own string, table, math and params,
    // falling back to the library.
    lua_newtable(m_L);
    lua_newtable(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_libRef);
    lua_setfield(m_L, -2, "__index");
    lua_setmetatable(m_L, -2);
    m_sandbox.PushEnvironment();
    for (const char* const name : {LUA_STRLIBNAME, LUA_TABLIBNAME, LUA_MATHLIBNAME}) {
        lua_getfield(m_L, -1, name);
        lua_setfield(m_L, -3, name);
    }
    lua_pop(m_L, 1);
    lua_newtable(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_libRef);
    lua_getfield(m_L, -1, "params");
    lua_pushnil(m_L);
    while (lua_next(m_L, -2) != 0) {
        lua_pushvalue(m_L, -2);
        lua_insert(m_L, -2);
        lua_rawset(m_L, -6);
    }
    lua_pop(m_L, 2);
    lua_setfield(m_L, -2, "params");
    lua_pushnumber(m_L, s.number);
    lua_setfield(m_L, -2, "client");
    lua_pushvalue(m_L, -1);
    s.envRef = luaL_ref(m_L, LUA_REGISTRYINDEX);

    std::string error;
    if (!m_sandbox.Load(m_text, m_name, error)) {
        lua_pop(m_L, 1);
        Fail(s, error);
        return s.number;
    }
    lua_insert(m_L, -2);
    lua_setfenv(m_L, -2);
    s.thread    = lua_newthread(m_L);
    s.threadRef = luaL_ref(m_L, LUA_REGISTRYINDEX);
    lua_xmove(m_L, s.thread, 1);
    Say(s, "connected");
    Resume(s, 0);
    return s.number;
}

// A call into the script for the session, within the sandbox's limits.
void CServerScriptHost::Run(Session& s, lua_State* L, int nargs, bool resume) {
    m_current      = &s;
    m_protectDepth = 0;
    std::string        error;
    const ScriptStatus status =
        resume ? m_sandbox.Resume(L, nargs, error) : m_sandbox.Call(L, nargs, 0, error);
    m_current = nullptr;
    if (status == ScriptStatus::Failed && !s.over) {
        Fail(s, error);
    }
    if (resume && status != ScriptStatus::Yielded) {
        s.mainDone = true;
        s.wait     = Wait::None;
        lua_settop(L, 0);
    }
    AfterRun(s);
}

void CServerScriptHost::Resume(Session& s, int nargs) {
    if (s.over) {
        lua_pop(s.thread, nargs);
        return;
    }
    Run(s, s.thread, nargs, true);
}

void CServerScriptHost::CallRef(Session& s, int fnRef, const CMsg* msg) {
    if (s.over) {
        return;
    }
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, fnRef);
    if (msg != nullptr) {
        CScriptApi::PushReader(m_L, *msg);
    }
    Run(s, m_L, msg != nullptr ? 1 : 0, false);
}

void CServerScriptHost::AfterRun(Session& s) {
    if (s.result != SessionResult::Running) {
        s.over = true;
        return;
    }
    if (s.over) {
        Pass(s, "closed by the script");
        return;
    }
    if (!s.mainDone) {
        return;
    }
    // Messages that came while the main body slept and that it never asked for.
    while (!s.queued.empty() && !s.over) {
        const CMsg msg = std::move(s.queued.front());
        s.queued.pop_front();
        const auto handler = s.handlers.find(msg.GetID());
        if (handler != s.handlers.end()) {
            CallRef(s, handler->second, &msg);
        } else {
            Say(s, Format("message %u not handled", static_cast<unsigned>(msg.GetID())));
        }
    }
    if (s.over) {
        return;
    }
    if (!s.connected) {
        Pass(s, "the client has left");
    } else if (s.handlers.empty() && s.timers.empty()) {
        Pass(s, "the script has ended");
    }
}

void CServerScriptHost::Deliver(int number, const CMsg& msg, uint64_t nowMs) {
    m_now      = nowMs;
    Session* s = Find(number);
    if (s != nullptr && !s->over) {
        Dispatch(*s, msg);
    }
}

void CServerScriptHost::Dispatch(Session& s, const CMsg& msg) {
    const auto handler = s.handlers.find(msg.GetID());
    if (handler != s.handlers.end()) {
        CallRef(s, handler->second, &msg);
    } else if (s.wait == Wait::Message) {
        MatchWaiting(s, msg);
    } else if (s.wait == Wait::Close) {
        Fail(s, s.waitWhere + Format("the client was to close the connection, but sent message %u",
                                     static_cast<unsigned>(msg.GetID())));
    } else if (!s.mainDone) {
        s.queued.push_back(msg);
    } else {
        Say(s, Format("message %u not handled", static_cast<unsigned>(msg.GetID())));
    }
}

void CServerScriptHost::MatchWaiting(Session& s, const CMsg& msg) {
    if (std::find(s.waitIds.begin(), s.waitIds.end(), msg.GetID()) == s.waitIds.end()) {
        Fail(s, s.waitWhere + "expected " + WaitedIds(s) +
                    Format(", got message %u", static_cast<unsigned>(msg.GetID())));
        return;
    }
    s.wait = Wait::None;
    CScriptApi::PushReader(s.thread, msg);
    Resume(s, 1);
}

void CServerScriptHost::ClientLeft(int number, const std::string& why, uint64_t nowMs) {
    m_now      = nowMs;
    Session* s = Find(number);
    if (s == nullptr || !s->connected) {
        return;
    }
    s->connected = false;
    if (s->over) {
        return;
    }
    const std::string reason = why.empty() ? "" : " (" + why + ")";
    switch (s->wait) {
        case Wait::Close:
            s->wait = Wait::None;
            Resume(*s, 0);
            break;
        case Wait::Message:
            Fail(*s, s->waitWhere + "the client left while " + WaitedIds(*s) + " was expected" +
                         reason);
            break;
        case Wait::Sleep:
        case Wait::None:
            if (s->mainDone) {
                Pass(*s, "the client has left" + reason);
            } else {
                Fail(*s, "the client left before the script ended" + reason);
            }
            break;
    }
}

// What a session's connection still holds is what it keeps charged.
void CServerScriptHost::SettleCharge(Session& s) {
    const size_t pending = s.connected && !s.over ? s.client->GetPendingBytes() : 0;
    if (pending < s.charged) {
        m_sandbox.Refund(s.charged - pending);
        s.charged = pending;
    }
}

void CServerScriptHost::Tick(uint64_t nowMs) {
    m_now = nowMs;
    for (auto& [number, session] : m_sessions) {
        Session& s = *session;
        SettleCharge(s);
        if (s.over) {
            continue;
        }
        if (s.wait != Wait::None && s.deadline <= m_now) {
            switch (s.wait) {
                case Wait::Sleep:
                    s.wait = Wait::None;
                    Resume(s, 0);
                    break;
                case Wait::Message:
                    Fail(s, s.waitWhere + WaitedIds(s) +
                                Format(" did not arrive within %u ms", s.waitMs));
                    break;
                case Wait::Close:
                    Fail(s, s.waitWhere +
                                Format("the client did not close the connection within %u ms",
                                       s.waitMs));
                    break;
                case Wait::None:
                    break;
            }
        }
        RunTimers(s);
    }
}

void CServerScriptHost::RunTimers(Session& s) {
    for (int run = 0; run < MAX_TIMER_RUNS && !s.over; ++run) {
        auto next = std::min_element(s.timers.begin(), s.timers.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == s.timers.end() || next->due > m_now) {
            return;
        }
        const Timer timer = *next;
        if (timer.period == 0) {
            s.timers.erase(next);
        } else {
            next->due =
                timer.due + timer.period > m_now ? timer.due + timer.period : m_now + timer.period;
        }
        CallRef(s, timer.fnRef, nullptr);
        if (timer.period == 0) {
            luaL_unref(m_L, LUA_REGISTRYINDEX, timer.fnRef);
        }
    }
}

uint64_t CServerScriptHost::NextDeadline() const {
    uint64_t next = UINT64_MAX;
    for (const auto& [number, session] : m_sessions) {
        if (session->over) {
            continue;
        }
        if (session->wait != Wait::None) {
            next = std::min(next, session->deadline);
        }
        for (const Timer& timer : session->timers) {
            next = std::min(next, timer.due);
        }
    }
    return next;
}

SessionResult CServerScriptHost::GetResult(int number) const {
    const Session* s = Find(number);
    return s != nullptr ? s->result : SessionResult::Failed;
}

bool CServerScriptHost::IsOver(int number) const {
    const Session* s = Find(number);
    return s == nullptr || s->over;
}

std::string CServerScriptHost::DescribeWait(int number) const {
    const Session* s = Find(number);
    if (s == nullptr || s->over) {
        return "has ended";
    }
    switch (s->wait) {
        case Wait::Message:
            return s->waitWhere + "waits for " + WaitedIds(*s);
        case Wait::Close:
            return s->waitWhere + "waits for the client to close the connection";
        case Wait::Sleep:
            return s->waitWhere + "sleeps";
        case Wait::None:
            break;
    }
    return "serves its handlers and timers";
}

void CServerScriptHost::CloseSession(int number) {
    const auto it = m_sessions.find(number);
    if (it == m_sessions.end()) {
        return;
    }
    Session& s = *it->second;
    m_sandbox.Refund(s.charged);
    if (m_L != nullptr) {
        for (const auto& [id, ref] : s.handlers) {
            luaL_unref(m_L, LUA_REGISTRYINDEX, ref);
        }
        for (const Timer& timer : s.timers) {
            luaL_unref(m_L, LUA_REGISTRYINDEX, timer.fnRef);
        }
        luaL_unref(m_L, LUA_REGISTRYINDEX, s.threadRef);
        luaL_unref(m_L, LUA_REGISTRYINDEX, s.envRef);
    }
    m_sessions.erase(it);
    if (m_L != nullptr) {
        lua_gc(m_L, LUA_GCCOLLECT, 0);  // what the session held goes at once
    }
}

CServerScriptHost::Session* CServerScriptHost::Find(int number) {
    const auto it = m_sessions.find(number);
    return it != m_sessions.end() ? it->second.get() : nullptr;
}

const CServerScriptHost::Session* CServerScriptHost::Find(int number) const {
    const auto it = m_sessions.find(number);
    return it != m_sessions.end() ? it->second.get() : nullptr;
}

void CServerScriptHost::Fail(Session& s, const std::string& why) {
    if (s.result != SessionResult::Running) {
        return;
    }
    s.result = SessionResult::Failed;
    s.over   = true;
    m_output(Format("FAIL client %d: ", s.number) + why);
}

void CServerScriptHost::Pass(Session& s, const std::string& note) {
    if (s.result != SessionResult::Running) {
        return;
    }
    s.result = SessionResult::Passed;
    s.over   = true;
    Say(s, "passed: " + note);
}

void CServerScriptHost::Say(const Session& s, const std::string& text) {
    m_output(Format("client %d: ", s.number) + text);
}

std::string CServerScriptHost::WaitedIds(const Session& s) const {
    if (s.waitIds.size() == 1) {
        return Format("message %u", static_cast<unsigned>(s.waitIds[0]));
    }
    std::string text = "one of messages";
    for (size_t i = 0; i < s.waitIds.size(); ++i) {
        text += Format("%s %u", i == 0 ? "" : ",", static_cast<unsigned>(s.waitIds[i]));
    }
    return text;
}
