// The rest of what a script sees: failing and closing, output, the clock, the client list, the
// text and cipher helpers, the parts include runs, and Install, which builds the library table
// every session's globals fall back to (the calls, the message metatables, MSG, the prelude
// and the shared records).

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "ScriptRecords.h"
#include "ServerScriptHost_local.h"
#include "gamedata/room/SongListMgr.h"
#include "net/MsgIds.h"
#include "platform/Cipher.h"
#include "platform/Gbk.h"

using namespace scripthost;

namespace {

// The calls that wait must run in the main body's coroutine; expect is written in Lua so that
// its check function runs there too, after the wait has returned the message. include runs
// its part from Lua for the same reason: a part's main body may wait.
const char* const PRELUDE = R"(
local wait_message, load_part = ...
function expect(ids, opts, check)
  if type(opts) == "function" then opts, check = nil, opts end
  local m = wait_message(ids, opts)
  if check ~= nil then check(m) end
  return m
end
function include(name)
  local part = load_part(name)
  part()
end
)";

}  // namespace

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

int CScriptApi::Date(lua_State* L) {
    const CServerScriptHost& host = Host(L);
    const double             more = luaL_optnumber(L, 1, 0);
    if (!(more > -1e12 && more < 1e12)) {
        return luaL_error(L, "date() takes seconds from now, not %f", more);
    }
    const int64_t elapsed = host.m_now >= host.m_calendarAtMs
                                ? static_cast<int64_t>((host.m_now - host.m_calendarAtMs) / 1000)
                                : 0;
    const time_t  at =
        static_cast<time_t>(host.m_calendarStart + elapsed + static_cast<int64_t>(more));
    std::tm tm{};
    if (gmtime_r(&at, &tm) == nullptr) {
        return luaL_error(L, "date() cannot name the moment %f seconds from now", more);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    lua_pushstring(L, text);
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

// include's half in C: the part, compiled, in the running session's globals.
int CScriptApi::LoadPart(lua_State* L) {
    const char* const  name   = luaL_checkstring(L, 1);
    CServerScriptHost& host   = Host(L);
    bool               loaded = false;
    {
        const auto part = host.m_parts.find(std::string_view(name));
        if (part != host.m_parts.end()) {
            loaded = host.m_sandbox.Load(part->second, part->first, host.m_scratch);
        } else {
            host.m_scratch = Format("include: there is no part \"%s\"; the parts are", name);
            for (const auto& [known, text] : host.m_parts) {
                host.m_scratch += " \"" + known + "\"";
            }
            if (host.m_parts.empty()) {
                host.m_scratch += " none";
            }
        }
    }
    if (!loaded) {
        return RaiseFailure(L, 2, &host.m_scratch);
    }
    lua_xmove(host.m_L, L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, Current(L).envRef);
    lua_setfenv(L, -2);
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
    SetFunction(L, "date", Date);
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
    lua_pushcfunction(L, LoadPart);
    if (lua_pcall(L, 2, 0, 0) != 0) {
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
