/*
 * Keeps scripts in a fixed set of slots and hands out the slot index as the handle. Loading takes
 * the lowest free slot, has the host create a script there and runs the text or file; unloading
 * destroys the script and frees the slot. Every other call turns its handle into a script through
 * GetScript and passes it to the host, so a handle that is not loaded arrives there as null,
 * except in Call, which answers it with zeros itself.
 */
#include "ScriptRegistry.h"

#include "platform/LogMgr.h"

CScriptRegistry* g_pScriptRegistry = nullptr;

CScriptRegistry::CScriptRegistry(CScriptHost& host) : m_host(host) {
    g_pScriptRegistry = this;
}

CScriptRegistry::~CScriptRegistry() {
    UnloadAll();
    // With two registries the later one owns the global, so destroying the earlier must leave it
    // alone.
    if (g_pScriptRegistry == this) {
        g_pScriptRegistry = nullptr;
    }
}

bool CScriptRegistry::IsLoaded(int32_t handle) const {
    // The range is tested before the cast, since a negative handle would become a huge index.
    return handle >= 0 && handle < SCRIPT_SLOTS && m_used.test(static_cast<size_t>(handle));
}

CScriptInstance* CScriptRegistry::GetScript(int32_t handle) const {
    return IsLoaded(handle) ? m_scripts[static_cast<size_t>(handle)] : nullptr;
}

// Handles are reused: with 0 to 4 loaded, unloading 2 makes the next load return 2, so an old copy
// of that handle then names the new script.
int32_t CScriptRegistry::TakeSlot(int32_t id) {
    for (int32_t slot = 0; slot < SCRIPT_SLOTS; ++slot) {
        if (!m_used.test(static_cast<size_t>(slot))) {
            m_scripts[static_cast<size_t>(slot)] = m_host.CreateScript(id);
            m_used.set(static_cast<size_t>(slot));
            return slot;
        }
    }
    MRV_LOG_ERROR("script refused: all %d script slots are in use", SCRIPT_SLOTS);
    return SCRIPT_NO_HANDLE;
}

int32_t CScriptRegistry::LoadEmpty(int32_t id) {
    return TakeSlot(id);
}

int32_t CScriptRegistry::Load(std::string_view text, int32_t id) {
    const int32_t handle = TakeSlot(id);
    // Only text that does not compile gives the slot back. A script that compiled but failed while
    // running keeps its handle, along with the globals it had set by then.
    if (handle != SCRIPT_NO_HANDLE &&
        m_host.RunText(GetScript(handle), text) == ScriptRunResult::NotCompiled) {
        Unload(handle);
        return SCRIPT_NO_HANDLE;
    }
    return handle;
}

int32_t CScriptRegistry::LoadFile(const std::string& path, int32_t id) {
    const int32_t handle = TakeSlot(id);
    if (handle != SCRIPT_NO_HANDLE &&
        m_host.RunFile(GetScript(handle), path) == ScriptRunResult::NotCompiled) {
        Unload(handle);
        return SCRIPT_NO_HANDLE;
    }
    return handle;
}

ScriptCallResult CScriptRegistry::Call(int32_t handle, const char* name, ScriptWord* args,
                                       ScriptCallKind kind) {
    CScriptInstance* const script = GetScript(handle);
    return script != nullptr ? m_host.CallByName(script, name, args, kind) : ScriptCallResult{};
}

void CScriptRegistry::Unload(int32_t handle) {
    // Makes a repeated unload harmless and lets UnloadAll walk over free slots.
    if (!IsLoaded(handle)) {
        return;
    }
    CScriptHost::Destroy(m_scripts[static_cast<size_t>(handle)]);
    m_scripts[static_cast<size_t>(handle)] = nullptr;
    m_used.reset(static_cast<size_t>(handle));
}

void CScriptRegistry::UnloadAll() {
    for (int32_t handle = 0; handle < SCRIPT_SLOTS; ++handle) {
        Unload(handle);
    }
}

void CScriptRegistry::SetGlobalNumber(int32_t handle, const char* name, float value) {
    m_host.SetGlobalNumber(GetScript(handle), name, value);
}

void CScriptRegistry::SetGlobalString(int32_t handle, const char* name, const char* text) {
    m_host.SetGlobalString(GetScript(handle), name, text);
}

float CScriptRegistry::GetGlobalNumber(int32_t handle, const char* name) {
    return m_host.GetGlobalNumber(GetScript(handle), name);
}

int32_t CScriptRegistry::GetGlobalInt(int32_t handle, const char* name) {
    // Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3. The value passes through a
    // float, so whole numbers above 16777216 can lose their last digit.
    return ScriptNumberRound(m_host.GetGlobalNumber(GetScript(handle), name));
}

const char* CScriptRegistry::GetGlobalString(int32_t handle, const char* name) {
    return m_host.GetGlobalString(GetScript(handle), name);
}

ScriptRunStatus CScriptRegistry::GetStatus(int32_t handle) const {
    return m_host.GetStatus(GetScript(handle));
}

void CScriptRegistry::ResetStatus(int32_t handle) {
    // Also ends a wait of negative length, which has no end of its own.
    m_host.ResetStatus(GetScript(handle));
}
