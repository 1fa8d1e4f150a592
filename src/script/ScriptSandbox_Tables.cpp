// The library functions that do work in C in proportion to their input, where neither the
// instruction limit nor the clock reaches between two instructions: table.sort, and the string
// functions that copy a whole text. Their work is charged to the running call as steps, so a
// loop of them, a sort with a hostile comparator (Lua's quicksort goes quadratic on one, and a
// C function as comparator runs no instruction at all) or a stop signal ends it promptly.
//
// Everything here may raise a Lua error (longjmp): no C++ object with a destructor lives in it.

#include <lua.hpp>

#include "ScriptSandbox.h"
#include "ScriptSandbox_local.h"

namespace {

constexpr uint32_t SORT_CHARGE_STEP = 64;   // comparisons between charges to the budget
constexpr size_t   BYTES_PER_STEP   = 64;   // bytes a string function copies for one step

struct SortState {
    lua_State*      L;
    CScriptSandbox* sandbox;
    bool            custom;  // a comparator at index 2
    uint32_t        comparisons;
};

// t[a] < t[b] by the comparator, or by Lua's own < without one.
bool SortLess(SortState& s, int a, int b) {
    if (++s.comparisons >= SORT_CHARGE_STEP) {
        s.sandbox->SpendSteps(s.L, s.comparisons);
        s.comparisons = 0;
    }
    lua_State* const L = s.L;
    if (s.custom) {
        lua_pushvalue(L, 2);
        lua_rawgeti(L, 1, a);
        lua_rawgeti(L, 1, b);
        lua_call(L, 2, 1);
        const bool less = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return less;
    }
    lua_rawgeti(L, 1, a);
    lua_rawgeti(L, 1, b);
    const bool less = lua_lessthan(L, -2, -1) != 0;
    lua_pop(L, 2);
    return less;
}

void SortSwap(lua_State* L, int a, int b) {
    lua_rawgeti(L, 1, a);
    lua_rawgeti(L, 1, b);
    lua_rawseti(L, 1, a);
    lua_rawseti(L, 1, b);
}

void SiftDown(SortState& s, int root, int end) {
    while (2 * root <= end) {
        int child = 2 * root;
        if (child + 1 <= end && SortLess(s, child, child + 1)) {
            ++child;
        }
        if (!SortLess(s, root, child)) {
            return;
        }
        SortSwap(s.L, root, child);
        root = child;
    }
}

// Charges the bytes the library function copied: its result, or its first argument.
int ChargeBytes(lua_State* L, size_t bytes) {
    CScriptSandbox::Of(L).SpendSteps(L, static_cast<uint32_t>(bytes / BYTES_PER_STEP));
    return 0;
}

}  // namespace

// A heap sort: n log n comparisons whatever the comparator answers; an order function that is
// not one leaves the elements in some order, as Lua's own may.
int SandboxTableSort(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int n = luaL_getn(L, 1);
    SortState s{L, &CScriptSandbox::Of(L), !lua_isnoneornil(L, 2), 0};
    if (s.custom) {
        luaL_checktype(L, 2, LUA_TFUNCTION);
    }
    lua_settop(L, 2);
    luaL_checkstack(L, 8, "sort");
    for (int start = n / 2; start >= 1; --start) {
        SiftDown(s, start, n);
    }
    for (int end = n; end > 1; --end) {
        SortSwap(L, 1, end);
        SiftDown(s, 1, end - 1);
    }
    s.sandbox->SpendSteps(L, s.comparisons);
    return 0;
}

// The library's function (upvalue 1) with the length of its text result charged.
int SandboxChargeResult(lua_State* L) {
    const int top = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, top, LUA_MULTRET);
    if (lua_gettop(L) > 0 && lua_type(L, 1) == LUA_TSTRING) {
        ChargeBytes(L, lua_objlen(L, 1));
    }
    return lua_gettop(L);
}
