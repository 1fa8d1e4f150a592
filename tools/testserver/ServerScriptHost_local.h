#pragma once

// Shared by the script host's topic files: the message reader and writer a script holds, the
// field types they know, and CScriptApi, the calls the script sees (one topic file each for
// messages, waits and the rest of the library).

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ServerScriptHost.h"
#include "net/Msg.h"

namespace scripthost {

inline constexpr const char* READER_TYPE = "marivo.message";
inline constexpr const char* WRITER_TYPE = "marivo.writer";

struct ScriptReader {
    CMsg msg;
    int  field = 0;
};

struct ScriptWriter {
    CMsg msg;
    int  field = 0;
    bool open  = true;
};

enum class FieldType { Byte, Word, Dword, Short, Int, Float, String, Bytes };

struct FieldInfo {
    const char* name;
    FieldType   type;
    size_t      size;  // 0: a text
    double      low;
    double      high;
};

// In FieldType's order.
inline constexpr FieldInfo FIELDS[] = {
    {"byte", FieldType::Byte, 1, 0, 255},
    {"word", FieldType::Word, 2, 0, 65535},
    {"dword", FieldType::Dword, 4, 0, 4294967295.0},
    {"short", FieldType::Short, 2, -32768, 32767},
    {"int", FieldType::Int, 4, -2147483648.0, 2147483647.0},
    {"float", FieldType::Float, 4, 0, 0},
    {"string", FieldType::String, 0, 0, 0},
    {"bytes", FieldType::Bytes, 0, 0, 0},
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline bool IsWhole(double value, double low, double high) {
    return value >= low && value <= high &&
           value == static_cast<double>(static_cast<int64_t>(value));
}

}  // namespace scripthost

// The calls the script sees. Lua reports errors with longjmp, so no function here keeps a C++
// object with a destructor alive across a call that may raise one; texts go through the
// host's scratch string or small scopes that end before the raise.
struct CScriptApi {
    using ScriptReader = scripthost::ScriptReader;
    using ScriptWriter = scripthost::ScriptWriter;
    using FieldType    = scripthost::FieldType;
    using FieldInfo    = scripthost::FieldInfo;

    static CServerScriptHost& Host(lua_State* L) {
        return *static_cast<CServerScriptHost*>(CScriptSandbox::Of(L).GetOwner());
    }

    static CServerScriptHost::Session& Current(lua_State* L) { return *Host(L).m_current; }

    static int RaiseFailure(lua_State* L, int level, const std::string* why);  // raises
    static int ScriptError(lua_State* L, int level, const char* text);         // raises

    // ---- messages received (ServerScriptHost_Messages.cpp) ---------------------------------
    static void          PushReader(lua_State* L, const CMsg& msg);
    static ScriptReader& Reader(lua_State* L);
    static int           ReaderGc(lua_State* L);
    static int           Read(lua_State* L, const FieldInfo& info);
    template <FieldType Type>
    static int ReadAs(lua_State* L) {
        return Read(L, scripthost::FIELDS[static_cast<int>(Type)]);
    }
    static int ReaderDone(lua_State* L);
    static int ReaderId(lua_State* L);
    static int ReaderSize(lua_State* L);
    static int ReaderLeft(lua_State* L);
    static int ReaderToString(lua_State* L);

    // ---- messages sent (ServerScriptHost_Messages.cpp) -------------------------------------
    static ScriptWriter& Writer(lua_State* L);
    static int           WriterGc(lua_State* L);
    static int WriteValue(lua_State* L, ScriptWriter& writer, const FieldInfo& info, int arg,
                          int level);
    template <FieldType Type>
    static int WriteAs(lua_State* L) {
        ScriptWriter& writer = Writer(L);
        WriteValue(L, writer, scripthost::FIELDS[static_cast<int>(Type)], 2, 1);
        lua_settop(L, 1);
        return 1;  // the writer, so writes chain
    }
    static ScriptWriter& BuildMessage(lua_State* L, int idArg);
    static void          Queue(lua_State* L, CServerScriptHost::Session& to, const CMsg& msg);
    static int           Send(lua_State* L);
    static int           SendTo(lua_State* L);

    // ---- waiting, handlers and timers (ServerScriptHost_Waits.cpp) -------------------------
    static uint32_t                    WaitTime(lua_State* L, int arg, uint32_t fallback);
    static CServerScriptHost::Session& MainBody(lua_State* L, const char* what);
    static void Park(lua_State* L, CServerScriptHost::Session& s, CServerScriptHost::Wait wait,
                     uint32_t ms, int level);
    static int  WaitMessage(lua_State* L);
    static int  ExpectClose(lua_State* L);
    static int  Sleep(lua_State* L);
    static int  PCall(lua_State* L);
    static int  XPCall(lua_State* L);
    static int  On(lua_State* L);
    static int  AddTimer(lua_State* L, bool periodic);
    static int  Every(lua_State* L);
    static int  After(lua_State* L);
    static int  Cancel(lua_State* L);

    // ---- the rest, and setting up (ServerScriptHost_Library.cpp) ---------------------------
    static int  Close(lua_State* L);
    static int  FailCall(lua_State* L);
    static int  Print(lua_State* L);
    static int  Clock(lua_State* L);
    static int  Date(lua_State* L);
    static int  Clients(lua_State* L);
    static int  ToGbk(lua_State* L);
    static int  Md5(lua_State* L);
    static int  DesEncipher(lua_State* L);
    static int  ToUtf8(lua_State* L);
    static int  LoadPart(lua_State* L);
    static void SetFunction(lua_State* L, const char* name, lua_CFunction fn);
    static bool Install(CServerScriptHost& host);  // false when the library cannot be set up
};
