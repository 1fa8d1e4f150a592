#pragma once

// The background loader of UI picture folders. The state manager and the state base feed it;
// its worker comes with the picture manager, so for now no group is ever loaded in the
// background and the worker counts as finished from the start.

#include <array>
#include <cstdint>

class CUIPicPreloader;
inline CUIPicPreloader* g_pUIPicPreloader = nullptr;

enum PreloadStatus : int32_t {
    PRELOAD_IDLE      = 0,
    PRELOAD_REQUESTED = 1,
    PRELOAD_GAVE_UP   = 2,
    PRELOAD_LOADED    = 3,
};

class CUIPicPreloader {
public:
    static constexpr int32_t GROUP_COUNT = 28;

    CUIPicPreloader() { g_pUIPicPreloader = this; }
    ~CUIPicPreloader() {
        if (g_pUIPicPreloader == this) {
            g_pUIPicPreloader = nullptr;
        }
    }
    CUIPicPreloader(const CUIPicPreloader&)            = delete;
    CUIPicPreloader& operator=(const CUIPicPreloader&) = delete;

    void Start() { Reset(); }
    void Stop() { Reset(); }

    // A state has finished loading its interface; after the login screen the server-selection
    // group is asked for.
    void OnStateLoaded() {
        m_changePending = 0;
        if (m_currentGroup == 1) {
            m_groupStatus[2] = PRELOAD_REQUESTED;
        }
    }

    // The status of a group; ids outside the groups have none and read as idle.
    int32_t GetGroupStatus(int32_t group) const {
        return IsGroup(group) ? m_groupStatus[static_cast<size_t>(group)] : PRELOAD_IDLE;
    }
    void SetGroupStatus(int32_t group, int32_t status) {
        if (IsGroup(group)) {
            m_groupStatus[static_cast<size_t>(group)] = status;
        }
    }
    static bool IsGroup(int32_t group) { return group >= 0 && group < GROUP_COUNT; }

    uint8_t m_stop          = 1;  // the worker has finished (or must not run)
    uint8_t m_changePending = 0;
    int32_t m_currentGroup  = 1;
    int32_t m_previousGroup = 0;
    int32_t m_switchTarget  = 0;

private:
    void Reset() {
        m_groupStatus.fill(PRELOAD_IDLE);
        m_currentGroup  = 1;
        m_changePending = 0;
        m_stop          = 1;
    }

    std::array<int32_t, GROUP_COUNT> m_groupStatus{};
};
