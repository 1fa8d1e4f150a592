// The host's sessions: loading the script, opening a session (its globals and its main body's
// coroutine), every run into the script and what follows it, delivering messages and
// departures, the clock's sleeps, time limits and timers, and the results. The calls the
// script makes are CScriptApi's, in the topic files beside this one.

#include "ServerScriptHost.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "ServerScriptHost_local.h"
#include "platform/Clock.h"

using namespace scripthost;

namespace {

// Drives each client's script as one main coroutine plus handler and timer callbacks, and settles
// on one result per session. Events and time come in through OpenSession, Deliver, ClientLeft and
// Tick, which store the caller's time in m_now first. A script run they cause goes through Run and
// then AfterRun, where the session may end. A finished session stays in m_sessions so that its
// result can be read, until CloseSession drops it. The sessions share one Lua state, so a run has
// to yield or finish before another begins.
constexpr int MAX_TIMER_RUNS = 1000;  // per session and tick, so a zero-period loop ends

}  // namespace

namespace scripthost {

// The buffer cuts the result at 1023 characters, so callers with long text, such as Fail and Say,
// format only the short prefix here and append the rest.
std::string Format(const char* format, ...) {
    char    text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

}  // namespace scripthost

// m_L is read from m_sandbox, so the sandbox has to stay declared before it in the class. When
// Install fails, m_L becomes null even though a state exists, and the methods that test it then
// refuse to work.
CServerScriptHost::CServerScriptHost(OutputFn output, const ScriptLimits& limits)
    : m_output(std::move(output)), m_sandbox(limits, ClockRealMs), m_L(m_sandbox.State()) {
    m_sandbox.SetOwner(this);
    if (m_L != nullptr && !CScriptApi::Install(*this)) {
        m_L = nullptr;
    }
}

// Sessions are closed here while the Lua state still exists, since CloseSession releases registry
// references in it. Each pass erases the first entry, so the loop ends.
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
    // The compiled chunk served only to check the syntax. The source is kept instead, because
    // OpenSession compiles it again for each session and gives that chunk its own globals.
    lua_pop(m_L, 1);
    m_text = text;
    m_name = name;
    return true;
}

bool CServerScriptHost::AddPart(std::string_view text, const std::string& name,
                                std::string& error) {
    if (m_L == nullptr) {
        error = "the script engine cannot start";
        return false;
    }
    if (!m_sandbox.Load(text, name, error)) {
        return false;
    }
    lua_pop(m_L, 1);
    // A second part of the same name replaces the first. LoadPart compiles the stored text at each
    // include.
    m_parts.insert_or_assign(name, std::string(text));
    return true;
}

// Writes to the library's params table, which OpenSession copies, so a change reaches only
// sessions opened afterwards.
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

// Returns a number even when the session has failed at once, and the main body has already run to
// its first wait or its end, so the caller should ask IsOver afterwards. Numbers are not reused.
int CServerScriptHost::OpenSession(IScriptClient* client, uint64_t nowMs) {
    m_now            = nowMs;
    auto     session = std::make_unique<Session>();
    Session& s       = *session;
    s.number         = m_nextNumber++;
    s.client         = client;
    s.startMs        = nowMs;
    // Moving the unique_ptr into the map leaves the Session where it is, so s stays valid. Storing
    // it before the first possible failure lets GetResult find the failed session.
    m_sessions.emplace(s.number, std::move(session));
    if (m_L == nullptr || m_text.empty()) {
        Fail(s, "no script");
        return s.number;
    }

    // The session's globals: its own table with its own string, table, math and params,
    // falling back to the library.
    lua_newtable(m_L);
    // Only __index is set on the metatable: reads of missing names reach the library, while a
    // script's global assignments stay in the session's own table.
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
        // lua_next needs the key left on the stack for its next step, so the key is duplicated and
        // the copy goes under the value. At the rawset the stack from the top is value, key copy,
        // key, source params, library, new params, which makes the target -6.
        lua_pushvalue(m_L, -2);
        lua_insert(m_L, -2);
        lua_rawset(m_L, -6);
    }
    lua_pop(m_L, 2);
    lua_setfield(m_L, -2, "params");
    lua_pushnumber(m_L, s.number);
    lua_setfield(m_L, -2, "client");
    // luaL_ref pops what it stores, so a copy is referenced and the table itself stays for
    // lua_setfenv below.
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
    // The reference keeps the coroutine from being collected while only s.thread points to it. It
    // also pops the thread, leaving the chunk on top for lua_xmove.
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
    // A session already over has had its say through Fail or close(), so the error that unwinds
    // the call afterwards is not reported again.
    if (status == ScriptStatus::Failed && !s.over) {
        if (m_sandbox.StoppedByFlag()) {
            // The server is going down: a handler cut short by that is not the script's fault.
            s.over = true;
            Say(s, "ended with the server: " + error);
        } else {
            Fail(s, error);
        }
    }
    if (resume && status != ScriptStatus::Yielded) {
        s.mainDone = true;
        s.wait     = Wait::None;
        lua_settop(L, 0);
    }
    // Comes after m_current is cleared, because AfterRun may start another Run for a queued
    // message, which sets m_current itself.
    AfterRun(s);
}

void CServerScriptHost::Resume(Session& s, int nargs) {
    if (s.over) {
        // The arguments were already pushed for a resume that will not happen, so they are taken
        // off again.
        lua_pop(s.thread, nargs);
        return;
    }
    Run(s, s.thread, nargs, true);
}

// Runs on the main state, not on the session's coroutine, so a main body suspended in a wait keeps
// its stack, its wait and its deadline.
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

// Decides whether the session goes on after a run. With the main body done, it lives only while
// the client is connected and at least one handler or timer remains.
void CServerScriptHost::AfterRun(Session& s) {
    if (s.result != SessionResult::Running) {
        s.over = true;
        return;
    }
    // close() sets over but leaves the result at Running; here that becomes a pass.
    if (s.over) {
        Pass(s, "closed by the script");
        return;
    }
    if (!s.mainDone) {
        return;
    }
    // Messages that came while the main body slept and that it never asked for.
    while (!s.queued.empty() && !s.over) {
        // The message is taken out before its handler runs, since CallRef comes back here through
        // Run and the nested call goes on with the same queue.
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

// A handler for the id comes before the main body's wait: a message that has both goes to the
// handler, and the wait continues. Without a handler or a message wait, an unfinished main body
// gets it queued.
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
    // Cleared before the resume, because the main body may start its next wait during it, and
    // clearing later would wipe that one out.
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
    // Only expect_close makes a departure welcome while the main body is unfinished: the body is
    // resumed and may still finish its work. In the other waits the departure fails the session.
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

// Nothing reached from this loop may erase the session being visited, as that would invalidate the
// iteration.
void CServerScriptHost::Tick(uint64_t nowMs) {
    m_now = nowMs;
    for (auto& [number, session] : m_sessions) {
        Session& s = *session;
        SettleCharge(s);
        if (s.over) {
            continue;
        }
        // A deadline equal to the current time counts as reached. At most one wait ends per
        // session and tick, so a new sleep started by the resumed body waits for a later tick.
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
        // Copied because the callback may add or remove timers, which can invalidate the iterator.
        const Timer timer = *next;
        if (timer.period == 0) {
            // Removed before the callback so that AfterRun does not count it: if it was the last
            // timer and there are no handlers, a finished session can pass. The function reference
            // is released only after the call.
            s.timers.erase(next);
        } else {
            // Keeps the rhythm unless whole periods were missed. Due at 1000 with period 50, it
            // moves to 1050 when now is 1020, but to 1250 when now is 1200, so missed runs are
            // dropped. The new time lies after m_now, so a repeating timer runs once per tick.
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
        // An ended wait leaves its old deadline behind, so the field means something only while
        // wait is set.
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
    // An unknown number counts as failed, and as over in IsOver. The result must therefore be read
    // before CloseSession.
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
    // Gives back what SettleCharge had not yet refunded, while the count still exists.
    m_sandbox.Refund(s.charged);
    if (m_L != nullptr) {
        for (const auto& [id, ref] : s.handlers) {
            luaL_unref(m_L, LUA_REGISTRYINDEX, ref);
        }
        for (const Timer& timer : s.timers) {
            luaL_unref(m_L, LUA_REGISTRYINDEX, timer.fnRef);
        }
        // A session that failed before its coroutine was made still holds -1 here, which
        // luaL_unref ignores.
        luaL_unref(m_L, LUA_REGISTRYINDEX, s.threadRef);
        luaL_unref(m_L, LUA_REGISTRYINDEX, s.envRef);
    }
    m_sessions.erase(it);
    m_sandbox.Collect();  // what the session held goes at once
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
    // The first result stands: a later Fail or Pass changes nothing and prints nothing.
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

// Gives "message 7" for a single id and "one of messages 7, 8" for two.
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
