// The messages a script reads and writes: the reader a handler or expect gets (m:dword(...),
// each field checked against what the script expects, a failure naming message, field and
// values), the writer of send and send_to, and the queueing that charges what waits to be
// written against the script's memory.

#include <lua.hpp>

#include <cstring>
#include <new>
#include <string>

#include "ServerScriptHost_local.h"
#include "net/Msg.h"
#include "platform/Gbk.h"

using namespace scripthost;

namespace {

// Carries script values to and from binary messages, driven in both directions by the FIELDS
// table. On the way in, PushReader wraps a message in a Lua userdata, and the m:<type> calls all
// meet in Read, which takes one field, compares it if asked and pushes it. On the way out,
// BuildMessage makes a writer, lets the script's function or table fill it through WriteValue,
// closes it, and Send or SendTo hands it to Queue. Failure texts go through the host's scratch
// string, because raising jumps out of the function without running destructors.
const FieldInfo* FindField(const char* name) {
    for (const FieldInfo& info : FIELDS) {
        if (std::strcmp(info.name, name) == 0) {
            return &info;
        }
    }
    return nullptr;
}

// A received or expected text as a person reads it: UTF-8, control bytes escaped, cut short.
std::string ShowText(std::string_view gbk) {
    // The limit counts bytes before conversion, so the UTF-8 shown may be longer than 200 bytes. A
    // text of 300 bytes shows its first 200 and ends in dots after the closing quote.
    const std::string utf8 = GbkToUtf8(gbk.substr(0, 200));
    std::string       shown("\"");
    for (const char c : utf8) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // pass the test below 0x20, and every non-ASCII character would be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
            shown += Format("\\x%02X", byte);
        } else {
            shown += c;
        }
    }
    shown += gbk.size() > 200 ? "\"..." : "\"";
    return shown;
}

std::string ShowNumber(double value) {
    // Whole values are printed in full: 4294967295 stays as it is, where %.9g would give
    // 4.2949673e+09.
    if (value == static_cast<double>(static_cast<int64_t>(value))) {
        return Format("%lld", static_cast<long long>(value));
    }
    // Nine significant digits are enough to tell any two different floats apart, so a mismatch
    // never shows the same text on both sides.
    return Format("%.9g", value);
}

}  // namespace

// ---- messages received -------------------------------------------------------------

void CScriptApi::PushReader(lua_State* L, const CMsg& msg) {
    // Lua owns the block and placement new builds the object in it. The metatable is attached only
    // after construction, so ReaderGc cannot meet an unbuilt object. The userdata stays on the
    // stack top, where WaitMessage returns it as its result.
    void* const memory = lua_newuserdata(L, sizeof(ScriptReader));
    auto* const reader = new (memory) ScriptReader{};
    reader->msg        = msg;
    reader->msg.Clear();
    luaL_getmetatable(L, READER_TYPE);
    lua_setmetatable(L, -2);
}

// Raises when argument 1 is not a reader, as with m.dword() in place of m:dword(). The reference
// is good only while Lua keeps the userdata alive.
ScriptReader& CScriptApi::Reader(lua_State* L) {
    return *static_cast<ScriptReader*>(luaL_checkudata(L, 1, READER_TYPE));
}

// Runs the destructor only; Lua frees the block itself, so a delete here would free it twice.
int CScriptApi::ReaderGc(lua_State* L) {
    static_cast<ScriptReader*>(lua_touserdata(L, 1))->~ScriptReader();
    return 0;
}

// m:<type>([name] [, expected]); for numbers also m:<type>(expected). bytes takes the count
// first: m:bytes(n [, name] [, expected]).
int CScriptApi::Read(lua_State* L, const FieldInfo& info) {
    ScriptReader& reader = Reader(L);
    int           arg    = 2;
    size_t        count  = info.size;
    if (info.type == FieldType::Bytes) {
        const double n = luaL_checknumber(L, 2);
        // The upper bound also keeps a script from asking for a buffer larger than a message body
        // can be.
        if (!IsWhole(n, 0, MSG_MAX_BODY)) {
            return ScriptError(L, 1, "bytes: the count must be a whole number of bytes");
        }
        count = static_cast<size_t>(n);
        ++arg;
    }
    const bool numeric  = info.size != 0 && info.type != FieldType::Bytes;
    int        nameArg  = arg;
    int        expected = arg + 1;
    // A lone number is the expected value, not a name: m:dword(7) compares with 7, while
    // m:dword("level", 7) finds the name at 2 and the value at 3. The strict type test keeps a
    // name such as "7" a name, which lua_isnumber would not.
    if (numeric && lua_type(L, arg) == LUA_TNUMBER && lua_isnoneornil(L, arg + 1)) {
        nameArg  = 0;
        expected = arg;
    }
    const char* const name  = nameArg != 0 ? lua_tostring(L, nameArg) : nullptr;
    // Counted from 1 and before the read, so a failure names the field that was being read, and
    // ReaderDone can tell the last one.
    const int         index = ++reader.field;

    CServerScriptHost& host  = Host(L);
    // The field is read into the scratch string and not a local one, since both the raise and
    // lua_pushlstring below can jump out of this function.
    std::string&       text  = host.m_scratch;
    // A double holds every 32-bit integer exactly, so one variable serves all numeric types
    // without loss.
    double             value = 0;
    switch (info.type) {
        case FieldType::Byte: {
            uint8_t v = 0;
            MsgReadByte(reader.msg, v);
            value = v;
            break;
        }
        case FieldType::Word: {
            uint16_t v = 0;
            MsgReadWord(reader.msg, v);
            value = v;
            break;
        }
        case FieldType::Dword: {
            uint32_t v = 0;
            MsgReadDword(reader.msg, v);
            value = v;
            break;
        }
        case FieldType::Short: {
            int16_t v = 0;
            reader.msg.ReadData(&v, sizeof(v));
            value = v;
            break;
        }
        case FieldType::Int: {
            int32_t v = 0;
            reader.msg.ReadData(&v, sizeof(v));
            value = v;
            break;
        }
        case FieldType::Float: {
            float v = 0;
            reader.msg.ReadData(&v, sizeof(v));
            value = v;
            break;
        }
        case FieldType::String:
            reader.msg >> text;
            break;
        case FieldType::Bytes:
            text.assign(count, '\0');
            reader.msg.ReadData(text.data(), count);
            break;
    }

    // Both strings of the block below must be destroyed before RaiseFailure jumps, so only this
    // flag and the scratch text outlive it.
    bool failed = false;
    {
        std::string       why;
        const std::string field = name != nullptr
                                      ? Format("field '%s' (%s #%d)", name, info.name, index)
                                      : Format("field #%d (%s)", index, info.name);
        const unsigned    id    = reader.msg.GetID();
        // Tested before the comparison, so a message that ran out is reported as ended and not as
        // holding a wrong value.
        if (reader.msg.IsBad()) {
            why = Format("message %u, %s: the message ended", id, field.c_str());
        } else if (!lua_isnoneornil(L, expected)) {
            if (numeric) {
                double want = lua_tonumber(L, expected);
                if (info.type == FieldType::Float) {
                    // The script's 0.1 is a double and differs from a float 0.1 widened to double;
                    // narrowing it first lets the two compare equal.
                    want = static_cast<float>(want);
                }
                // lua_tonumber gives 0 for a value that is no number, which would match a field of
                // 0, and it converts "5" to 5; the type test refuses both.
                if (lua_type(L, expected) != LUA_TNUMBER || want != value) {
                    why = Format("message %u, %s: expected %s, got %s", id, field.c_str(),
                                 lua_type(L, expected) == LUA_TNUMBER
                                     ? ShowNumber(want).c_str()
                                     : luaL_typename(L, expected),
                                 ShowNumber(value).c_str());
                }
            } else {
                size_t      wantSize = 0;
                const char* want     = lua_type(L, expected) == LUA_TSTRING
                                           ? lua_tolstring(L, expected, &wantSize)
                                           : nullptr;
                // Compared by length and not up to a zero byte, so bytes fields with zeros inside
                // are checked whole.
                if (want == nullptr || std::string_view(want, wantSize) != text) {
                    why = Format("message %u, %s: expected %s, got %s", id, field.c_str(),
                                 want != nullptr ? ShowText({want, wantSize}).c_str()
                                                 : luaL_typename(L, expected),
                                 ShowText(text).c_str());
                }
            }
        }
        failed = !why.empty();
        if (failed) {
            // Copied only now because text is this same scratch string, and why had to quote it
            // first.
            host.m_scratch = why;
        }
    }
    if (failed) {
        return RaiseFailure(L, 1, &host.m_scratch);
    }
    if (numeric) {
        lua_pushnumber(L, value);
    } else {
        lua_pushlstring(L, text.data(), text.size());
    }
    return 1;
}

// Lets a script insist that it has read the whole body. With 3 bytes unread after two fields of
// message 12 it fails with "message 12: 3 bytes left after field #2".
int CScriptApi::ReaderDone(lua_State* L) {
    ScriptReader& reader = Reader(L);
    if (reader.msg.GetRemaining() == 0) {
        return 0;
    }
    Host(L).m_scratch = Format("message %u: %zu bytes left after field #%d",
                               static_cast<unsigned>(reader.msg.GetID()),
                               reader.msg.GetRemaining(), reader.field);
    return RaiseFailure(L, 1, &Host(L).m_scratch);
}

int CScriptApi::ReaderId(lua_State* L) {
    lua_pushnumber(L, Reader(L).msg.GetID());
    return 1;
}

int CScriptApi::ReaderSize(lua_State* L) {
    lua_pushnumber(L, static_cast<double>(Reader(L).msg.GetBodySize()));
    return 1;
}

int CScriptApi::ReaderLeft(lua_State* L) {
    lua_pushnumber(L, static_cast<double>(Reader(L).msg.GetRemaining()));
    return 1;
}

int CScriptApi::ReaderToString(lua_State* L) {
    // lua_pushfstring knows %d but not %u, hence the cast to int.
    lua_pushfstring(L, "message %d", static_cast<int>(Reader(L).msg.GetID()));
    return 1;
}

// ---- messages sent -----------------------------------------------------------------

ScriptWriter& CScriptApi::Writer(lua_State* L) {
    return *static_cast<ScriptWriter*>(luaL_checkudata(L, 1, WRITER_TYPE));
}

int CScriptApi::WriterGc(lua_State* L) {
    static_cast<ScriptWriter*>(lua_touserdata(L, 1))->~ScriptWriter();
    return 0;
}

// Appends the value at `arg`; `level` is the Lua caller for messages.
int CScriptApi::WriteValue(lua_State* L, ScriptWriter& writer, const FieldInfo& info, int arg,
                           int level) {
    // BuildMessage clears this flag once the body has run, so a script that keeps w in a variable
    // cannot write to it later.
    if (!writer.open) {
        return ScriptError(L, level, "a writer can be used only inside its send");
    }
    const int index = ++writer.field;
    if (info.size != 0) {
        const double value = lua_tonumber(L, arg);
        // The range check is what makes the casts below well defined: 65536 for a word, -1 for a
        // dword and 1.5 for an int all stop here. Float skips it, and its low and high in FIELDS
        // go unused.
        const bool   ok    = lua_type(L, arg) == LUA_TNUMBER &&
                        (info.type == FieldType::Float || IsWhole(value, info.low, info.high));
        if (!ok) {
            Host(L).m_scratch =
                Format("field #%d (%s): %s does not fit", index, info.name,
                       lua_type(L, arg) == LUA_TNUMBER ? ShowNumber(value).c_str()
                                                       : luaL_typename(L, arg));
            return RaiseFailure(L, level, &Host(L).m_scratch);
        }
        switch (info.type) {
            case FieldType::Byte:
                MsgWriteByte(writer.msg, static_cast<uint32_t>(value));
                break;
            case FieldType::Word: {
                const auto v = static_cast<uint16_t>(value);
                writer.msg.WriteData(&v, sizeof(v));
                break;
            }
            case FieldType::Dword: {
                const auto v = static_cast<uint32_t>(value);
                writer.msg.WriteData(&v, sizeof(v));
                break;
            }
            case FieldType::Short: {
                const auto v = static_cast<int16_t>(value);
                writer.msg.WriteData(&v, sizeof(v));
                break;
            }
            case FieldType::Int: {
                const auto v = static_cast<int32_t>(value);
                writer.msg.WriteData(&v, sizeof(v));
                break;
            }
            // Only Float gets here, as String and Bytes have size 0 and take the other branch.
            default: {
                const auto v = static_cast<float>(value);
                writer.msg.WriteData(&v, sizeof(v));
                break;
            }
        }
    } else {
        if (lua_type(L, arg) != LUA_TSTRING) {
            Host(L).m_scratch = Format("field #%d (%s): %s is not a string", index, info.name,
                                       luaL_typename(L, arg));
            return RaiseFailure(L, level, &Host(L).m_scratch);
        }
        size_t      size = 0;
        const char* data = lua_tolstring(L, arg, &size);
        if (info.type == FieldType::String) {
            // A string goes out with a closing zero, so a zero inside would end it early for
            // whoever reads it. Bytes go out with neither terminator nor count; the receiver has
            // to know the length.
            if (std::memchr(data, 0, size) != nullptr) {
                Host(L).m_scratch =
                    Format("field #%d (string): a text cannot hold a zero byte", index);
                return RaiseFailure(L, level, &Host(L).m_scratch);
            }
            writer.msg.WriteData(data, size);
            MsgWriteByte(writer.msg, 0);
        } else {
            writer.msg.WriteData(data, size);
        }
    }
    // Tested after each value, so an oversized body stops at the write that overran it and never
    // reaches Queue.
    if (writer.msg.IsBad()) {
        Host(L).m_scratch = Format("message %u does not fit in a frame",
                                   static_cast<unsigned>(writer.msg.GetID()));
        return RaiseFailure(L, level, &Host(L).m_scratch);
    }
    return 0;
}

// Builds the message of send(id [, body]) into a writer on the stack top.
ScriptWriter& CScriptApi::BuildMessage(lua_State* L, int idArg) {
    const double id = luaL_checknumber(L, idArg);
    if (!IsWhole(id, 0, 65535)) {
        ScriptError(L, 2, "a message id is a whole number from 0 to 65535");
    }
    const int body = idArg + 1;
    // Must come before lua_newuserdata: for send(5) the body index is 2, the very slot the new
    // writer then takes, and this test would refuse it. Afterwards the writer there is neither
    // function nor table, so the body stays empty.
    if (!lua_isnoneornil(L, body) && !lua_isfunction(L, body) && !lua_istable(L, body)) {
        ScriptError(L, 2, "a message body is a function(w) or a table {type, value, ...}");
    }
    void* const memory = lua_newuserdata(L, sizeof(ScriptWriter));
    auto* const writer = new (memory) ScriptWriter{};
    writer->msg.ID(static_cast<uint16_t>(id));
    luaL_getmetatable(L, WRITER_TYPE);
    lua_setmetatable(L, -2);
    // An absolute index, since the pushes below move the top. The writer stays in this slot, which
    // keeps it from being collected while the caller uses the returned reference.
    const int at = lua_gettop(L);
    if (lua_isfunction(L, body)) {
        lua_pushvalue(L, body);
        lua_pushvalue(L, at);
        lua_call(L, 1, 0);
    } else if (lua_istable(L, body)) {
        // Entries go in pairs: {"word", 5, "string", "ab"} has count 4 and is read at i = 1 and 3.
        // With an odd count the last value is nil, which WriteValue refuses.
        const int count = static_cast<int>(lua_objlen(L, body));
        for (int i = 1; i <= count; i += 2) {
            lua_rawgeti(L, body, i);
            const char* const type = lua_tostring(L, -1);
            const FieldInfo*  info = type != nullptr ? FindField(type) : nullptr;
            if (info == nullptr) {
                ScriptError(L, 2, "a message table lists type names and values in turn");
            }
            lua_rawgeti(L, body, i + 1);
            WriteValue(L, *writer, *info, lua_gettop(L), 2);
            // Popping the type and value on each turn keeps the stack level however long the table
            // is.
            lua_pop(L, 2);
        }
    }
    writer->open = false;
    return *writer;
}

// A message waiting to be written out holds memory for the script: it counts against the
// sandbox's budget until the connection has written it (SettleCharge).
void CScriptApi::Queue(lua_State* L, CServerScriptHost::Session& to, const CMsg& msg) {
    CServerScriptHost& host  = Host(L);
    const size_t       bytes = msg.GetSize();
    // Settling first gives back what the connection has already written, so only bytes still
    // waiting weigh against the limit.
    host.SettleCharge(to);
    if (!host.m_sandbox.Charge(bytes)) {
        host.m_scratch =
            Format("the messages queued for client %d pass the script's %zu bytes of memory",
                   to.number, host.m_sandbox.GetLimits().memoryBytes);
        // Does not return, so a refused message is neither added to to.charged nor sent.
        RaiseFailure(L, 1, &host.m_scratch);
    }
    to.charged += bytes;
    to.client->Send(msg);
}

int CScriptApi::Send(lua_State* L) {
    CServerScriptHost::Session& s      = Current(L);
    const ScriptWriter&         writer = BuildMessage(L, 1);
    // The body has already run by now, so mistakes in it are raised even when the client is gone;
    // the message itself is then dropped silently.
    if (s.connected && !s.over) {
        Queue(L, s, writer.msg);
    }
    return 0;
}

int CScriptApi::SendTo(lua_State* L) {
    const double                number = luaL_checknumber(L, 1);
    CServerScriptHost&          host   = Host(L);
    // The bound of 1e9 keeps the cast within int. Numbers such as 0 or 1.5 find no client and make
    // the call return false, not fail.
    CServerScriptHost::Session* target =
        IsWhole(number, 1, 1e9) ? host.Find(static_cast<int>(number)) : nullptr;
    const ScriptWriter& writer = BuildMessage(L, 2);
    const bool          sent   = target != nullptr && target->connected && !target->over;
    if (sent) {
        Queue(L, *target, writer.msg);
    }
    lua_pushboolean(L, sent);
    return 1;
}
