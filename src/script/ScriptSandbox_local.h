#pragma once

// The sandbox's own versions of the library functions that would otherwise run unbounded in C
// or hand a script what it must not reach. Each takes the library's original as upvalue 1.

struct lua_State;

int SandboxStringFind(lua_State* L);
int SandboxStringMatch(lua_State* L);
int SandboxStringGmatch(lua_State* L);
int SandboxStringGsub(lua_State* L);
int SandboxStringRep(lua_State* L);
int SandboxStringFormat(lua_State* L);
// The string functions that go once through their subject (lower, upper, reverse, sub, byte),
// charged by its length.
int SandboxStringByLength(lua_State* L);
// Table functions charged by the table's length: concat, insert and remove at a position, and
// sort, whose comparisons (the script's comparator or the plain order) are charged one by one.
int SandboxTableConcat(lua_State* L);
int SandboxTableInsert(lua_State* L);
int SandboxTableRemove(lua_State* L);
int SandboxTableSort(lua_State* L);
