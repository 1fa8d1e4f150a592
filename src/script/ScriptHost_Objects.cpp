// The object binding a script may ask for: create_object("Object") or
// create_object("sub_object") gives a table whose key 0 holds the native object as full
// userdata, so Lua owns its memory; release marks it gone and is safe to call twice.

#include <cstring>
#include <new>

#include "ScriptHost.h"

namespace {

constexpr const char* OBJECT_TYPE      = "mrv.object";
constexpr const char* OBJECT_METATABLE = "mrv.object_metatable";  // what create_object uses

// Lives inside the memory Lua allocates for the userdata. The fields are plain values, so Lua can
// free the block without a destructor or a __gc handler.
struct SScriptObject {
    bool    sub           = false;
    // Kept in the object as well as in the table, because a script can read key 0 and store the
    // same userdata in another table; ObjectOf then refuses it there too.
    bool    released      = false;
    int32_t dataReadonly  = 0;
    int32_t dataReadwrite = 0;
    int32_t subData       = 0;
};

// The live object behind the table at `index`, or null.
SScriptObject* ObjectOf(lua_State* L, int index) {
    if (!lua_istable(L, index)) {
        return nullptr;
    }
    // Raw access, so looking for key 0 does not run ObjectIndex, which itself calls this function.
    lua_rawgeti(L, index, 0);
    auto* object = static_cast<SScriptObject*>(lua_touserdata(L, -1));
    if (object != nullptr) {
        lua_getmetatable(L, -1);
        // The metatable is the type tag: userdata from another binding has a different one and
        // must not be read as an SScriptObject.
        luaL_getmetatable(L, OBJECT_TYPE);
        if (lua_rawequal(L, -1, -2) == 0) {
            object = nullptr;
        }
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return object != nullptr && !object->released ? object : nullptr;
}

int ObjectNothing(lua_State*) {
    return 0;
}

int ObjectRelease(lua_State* L) {
    const int table = lua_upvalueindex(1);  // always the object's table
    if (SScriptObject* const object = ObjectOf(L, table)) {
        object->released = true;
    }
    // Drops this table's reference to the userdata, so Lua can collect it once no other reference
    // is left.
    lua_pushnil(L);
    lua_rawseti(L, table, 0);
    return 0;
}

int ObjectIndex(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    SScriptObject* const object = ObjectOf(L, 1);
    // The type is tested first because lua_tostring turns a number into a string in place: key 5
    // would become "5" and the raw lookup at the end would miss entry 5.
    const char* const    key    = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (object != nullptr && key != nullptr) {
        if (object->sub && std::strcmp(key, "sub_data") == 0) {
            lua_pushnumber(L, object->subData);
            return 1;
        }
        if (object->sub && std::strcmp(key, "do_sub") == 0) {
            lua_pushcfunction(L, ObjectNothing);
            return 1;
        }
        if (std::strcmp(key, "release") == 0) {
            // The table travels as the closure's upvalue, so obj.release() works without passing
            // the object.
            lua_pushvalue(L, 1);
            lua_pushcclosure(L, ObjectRelease, 1);
            return 1;
        }
        if (std::strcmp(key, "do_something") == 0) {
            lua_pushcfunction(L, ObjectNothing);
            return 1;
        }
        if (std::strcmp(key, "data_readonly") == 0) {
            lua_pushnumber(L, object->dataReadonly);
            return 1;
        }
        if (std::strcmp(key, "data_readwrite") == 0) {
            lua_pushnumber(L, object->dataReadwrite);
            return 1;
        }
    }
    // Other keys, and every key once the object is released, are plain table entries. The key is
    // still on top of the stack, as lua_rawget needs.
    lua_rawget(L, 1);
    return 1;
}

int ObjectNewIndex(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    SScriptObject* const object = ObjectOf(L, 1);
    const char* const    key    = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (object != nullptr && key != nullptr) {
        if (std::strcmp(key, "data_readwrite") == 0) {
            // Cut toward zero: 2.9 is stored as 2, and a value that is no number as 0.
            object->dataReadwrite = ScriptNumberToInt(lua_tonumber(L, 3));
            return 0;
        }
        if (object->sub && std::strcmp(key, "sub_data") == 0) {
            object->subData = ScriptNumberToInt(lua_tonumber(L, 3));
            return 0;
        }
    }
    lua_rawset(L, 1);
    return 0;
}

int ObjectCreate(lua_State* L) {
    const char* const name = luaL_optstring(L, 1, "");
    const bool        sub  = std::strcmp(name, "sub_object") == 0;
    if (!sub && std::strcmp(name, "Object") != 0) {
        return 0;
    }
    lua_newtable(L);
    void* const memory = lua_newuserdata(L, sizeof(SScriptObject));
    auto* const object = new (memory) SScriptObject;
    object->sub        = sub;
    luaL_getmetatable(L, OBJECT_TYPE);
    lua_setmetatable(L, -2);
    lua_rawseti(L, -2, 0);
    // Taken from the registry, so a script that reassigns the global object_metatable does not
    // change what new objects get.
    lua_getfield(L, LUA_REGISTRYINDEX, OBJECT_METATABLE);
    lua_setmetatable(L, -2);
    return 1;
}

}  // namespace

void CScriptHost::RegisterObjectBinding(CScriptInstance* script) {
    if (script == nullptr || script->GetLuaState() == nullptr) {
        return;
    }
    lua_State* const L = script->GetLuaState();
    luaL_newmetatable(L, OBJECT_TYPE);
    // With __metatable set to false, getmetatable on the userdata gives a script false instead of
    // the tag table.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);

    lua_newtable(L);
    lua_pushcfunction(L, ObjectIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, ObjectNewIndex);
    lua_setfield(L, -2, "__newindex");
    // A second reference is needed because lua_setfield and lua_setglobal each pop one.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, OBJECT_METATABLE);
    lua_setglobal(L, "object_metatable");
    lua_register(L, "create_object", ObjectCreate);
}
