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
int SandboxTableSort(lua_State* L);
int SandboxChargeResult(lua_State* L);  // string functions that copy a whole text
// The string functions that only read their subject (byte), charged by its length.
int SandboxStringByLength(lua_State* L);
// Inserting and removing at a position, charged by the table's length.
int SandboxTableInsert(lua_State* L);
int SandboxTableRemove(lua_State* L);
