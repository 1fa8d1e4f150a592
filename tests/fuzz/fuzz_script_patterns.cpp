// The sandbox's bounded pattern functions against Lua's own: any pattern on any text, through
// find, match, gsub and gmatch. Where the sandbox finishes within its budget, Lua's library must
// give the same results or the same error; the sandbox must never crash or run unbounded.
//
// Input: one byte choosing the function, one byte the pattern's length, the pattern, the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "script/ScriptSandbox.h"

namespace fuzz_script_patterns {

namespace {

const char* const CALLS[] = {
    "return string.find(s, p)",
    "return string.match(s, p)",
    "return string.gsub(s, p, '<%0>')",
    ("local r = {} for a, b in string.gmatch(s, p) do r[#r + 1] = tostring(a) .. tostring(b) "
     "if #r > 100 then break end end return table.concat(r, ',')"),
};

// The call's results (or its error) as one text; false when it ran out of budget.
bool Run(lua_State* L, CScriptSandbox* sandbox, const char* call, const std::string& s,
         const std::string& p, std::string& out) {
    if (luaL_loadstring(L, (std::string("local s, p = ... ") + call).c_str()) != 0) {
        __builtin_trap();
    }
    lua_pushlstring(L, s.data(), s.size());
    lua_pushlstring(L, p.data(), p.size());
    const int   base = lua_gettop(L) - 3;
    std::string error;
    bool        failed = false;
    if (sandbox != nullptr) {
        failed = sandbox->Call(2, LUA_MULTRET, error) == ScriptStatus::Failed;
        if (failed && error.find("instructions") != std::string::npos) {
            return false;
        }
    } else if (lua_pcall(L, 2, LUA_MULTRET, 0) != 0) {
        failed = true;
        error  = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    out = failed ? "error: " + error : "";
    for (int i = base + 1; !failed && i <= lua_gettop(L); ++i) {
        size_t      size = 0;
        const char* text = lua_tolstring(L, i, &size);
        out += text != nullptr ? std::string(text, size) : "nil";
        out += '|';
    }
    lua_settop(L, base);
    return true;
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CScriptSandbox* const sandbox = [] {
        ScriptSandboxLimits limits;
        limits.instructions = 200000;
        return new CScriptSandbox(limits);
    }();
    static lua_State* const plain = [] {
        lua_State* const L = luaL_newstate();
        luaL_openlibs(L);
        return L;
    }();
    if (size < 2) {
        return 0;
    }
    const char* const call        = CALLS[data[0] % 4];
    const size_t      patternSize = std::min<size_t>(data[1], size - 2);
    const std::string pattern(reinterpret_cast<const char*>(data + 2), patternSize);
    const std::string text(reinterpret_cast<const char*>(data + 2 + patternSize),
                           std::min<size_t>(size - 2 - patternSize, 4096));
    if (pattern.find('\0') != std::string::npos) {
        return 0;  // Lua 5.1 ends a pattern at a zero byte; ours reads it whole
    }
    std::string ours, theirs;
    if (Run(sandbox->State(), sandbox, call, text, pattern, ours)) {
        Run(plain, nullptr, call, text, pattern, theirs);
        // Error texts carry the chunk's position; compare whether both failed, then the results.
        if ((ours.rfind("error: ", 0) == 0) != (theirs.rfind("error: ", 0) == 0) ||
            (ours.rfind("error: ", 0) != 0 && ours != theirs)) {
            __builtin_trap();
        }
    }
    // The states live for the run; what the input made in them goes now rather than at a later
    // input's collection, so each input frees what it allocates and the leak checker stays on.
    lua_gc(sandbox->State(), LUA_GCCOLLECT, 0);
    lua_gc(plain, LUA_GCCOLLECT, 0);
    return 0;
}

}  // namespace fuzz_script_patterns
