#pragma once

// The client's scripts by small integer handle: up to 256 at once, the lowest free handle
// first. Callers never see a script or a Lua state. A handle of -1 is no script: what a load
// returns when the text does not compile or every slot is taken.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/ScriptHost.h"

constexpr int32_t SCRIPT_SLOTS     = 256;
constexpr int32_t SCRIPT_NO_HANDLE = -1;

class CScriptRegistry {
public:
    explicit CScriptRegistry(CScriptHost& host = CScriptHost::Get());
    virtual ~CScriptRegistry();
    CScriptRegistry(const CScriptRegistry&)            = delete;
    CScriptRegistry& operator=(const CScriptRegistry&) = delete;

    // A script that compiles but fails while it runs keeps its handle, with what it defined
    // before the error.
    virtual int32_t          Load(std::string_view text, int32_t id);
    virtual int32_t          LoadEmpty(int32_t id);
    virtual int32_t          LoadFile(const std::string& path, int32_t id);
    virtual ScriptCallResult Call(int32_t handle, const char* name, ScriptWord* args,
                                  ScriptCallKind kind);
    virtual void             Unload(int32_t handle);
    virtual void             UnloadAll();

    virtual void            SetGlobalNumber(int32_t handle, const char* name, float value);
    virtual void            SetGlobalString(int32_t handle, const char* name, const char* text);
    virtual float           GetGlobalNumber(int32_t handle, const char* name);
    virtual int32_t         GetGlobalInt(int32_t handle, const char* name);  // half away from zero
    virtual const char*     GetGlobalString(int32_t handle, const char* name);
    virtual ScriptRunStatus GetStatus(int32_t handle) const;  // Failed for a free handle
    virtual void            ResetStatus(int32_t handle);

    bool             IsLoaded(int32_t handle) const;
    CScriptInstance* GetScript(int32_t handle) const;  // null for a free handle

private:
    int32_t TakeSlot(int32_t id);  // creates the script; -1 when every slot is taken

    CScriptHost&                               m_host;
    std::array<CScriptInstance*, SCRIPT_SLOTS> m_scripts{};
    std::bitset<SCRIPT_SLOTS>                  m_used;
};

extern CScriptRegistry* g_pScriptRegistry;
