// The sandbox's cost: one call into a small judge-like function, and its bounded pattern
// functions against Lua's own on the same text.
#include <benchmark/benchmark.h>

#include <string>

#include "script/ScriptSandbox.h"

namespace {

const char* const JUDGE = R"(
function judge(offset)
  local d = math.abs(offset)
  if d <= 30 then return 3 elseif d <= 80 then return 2 elseif d <= 150 then return 1 end
  return 0
end
)";

// Range 0: no time limit; 1: the judge's limit on each call, which reads the clock once a call.
void BM_SandboxCall(benchmark::State& state) {
    ScriptSandboxLimits limits;
    limits.callTimeMs = state.range(0) == 0 ? 0 : 10;
    CScriptSandbox sandbox(limits);
    std::string    error;
    if (!sandbox.Load(JUDGE, "judge.lua", error) ||
        sandbox.Call(0, 0, error) != ScriptStatus::Done) {
        state.SkipWithError(error.c_str());
        return;
    }
    lua_State* const L      = sandbox.State();
    int              offset = -200;
    for (auto _ : state) {
        lua_getglobal(L, "judge");
        lua_pushinteger(L, offset);
        if (sandbox.Call(1, 1, error) != ScriptStatus::Done) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
        offset = offset == 200 ? -200 : offset + 1;
    }
}
BENCHMARK(BM_SandboxCall)->Arg(0)->Arg(1);

// gsub over 4 KiB of "key=value" pairs; range 0: the sandbox's, 1: Lua's own library.
void BM_PatternGsub(benchmark::State& state) {
    CScriptSandbox   sandbox;
    lua_State* const plain = luaL_newstate();
    luaL_openlibs(plain);
    lua_State* const L = state.range(0) == 0 ? sandbox.State() : plain;
    std::string      text;
    lua_Integer      pairs = 0;
    for (; text.size() < 4096; ++pairs) {
        text += "key" + std::to_string(text.size()) + "=value ";
    }
    const char* const chunk =
        "local s = ... local r, n = string.gsub(s, '(%w+)=(%w+)', '%2=%1') return n";
    std::string error;
    for (auto _ : state) {
        if (luaL_loadstring(L, chunk) != 0) {
            state.SkipWithError("the chunk does not compile");
            break;
        }
        lua_pushlstring(L, text.data(), text.size());
        const bool ok = state.range(0) == 0 ? sandbox.Call(1, 1, error) == ScriptStatus::Done
                                            : lua_pcall(L, 1, 1, 0) == 0;
        if (!ok || lua_tointeger(L, -1) != pairs) {
            state.SkipWithError("gsub did not replace every pair");
            break;
        }
        lua_pop(L, 1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    lua_close(plain);
}
BENCHMARK(BM_PatternGsub)->Arg(0)->Arg(1);

}  // namespace
