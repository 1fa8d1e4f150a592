#pragma once

// The background loader of UI picture folders: a status per preload group, the stop request the
// picture manager honours, and the groups the state manager and the state base steer it by. Its
// worker thread belongs to the UI framework and is not built yet: no group is ever loaded in the
// background, and the work counts as finished from the start.

#include <atomic>
#include <cstdint>

enum PreloadStatus : int32_t {
    PRELOAD_IDLE      = 0,
    PRELOAD_REQUESTED = 1,  // requested and being loaded
    PRELOAD_DONE      = 2,
    PRELOAD_GAVEUP    = 3,
};

class CUIPicPreloader {
public:
    static constexpr int32_t GROUP_COUNT = 28;

    CUIPicPreloader();
    ~CUIPicPreloader();
    CUIPicPreloader(const CUIPicPreloader&)            = delete;
    CUIPicPreloader& operator=(const CUIPicPreloader&) = delete;

    void Start();
    void Stop();

    // A state has finished loading its interface; after the login screen the server-selection
    // group is asked for.
    void OnStateLoaded();

    // Groups outside 0..27 have no status and read as idle.
    int32_t     GetGroupStatus(int32_t group) const;
    void        SetGroupStatus(int32_t group, int32_t status);
    static bool IsGroup(int32_t group) { return group >= 0 && group < GROUP_COUNT; }

    bool IsStopRequested() const { return m_stopRequest.load(); }
    void RequestStop() { m_stopRequest = true; }
    void ClearStopRequest() { m_stopRequest = false; }

    uint8_t m_workFinished  = 1;
    uint8_t m_changePending = 0;
    int32_t m_currentGroup  = 1;
    int32_t m_previousGroup = 0;
    int32_t m_switchTarget  = 0;

private:
    std::atomic<int32_t> m_status[GROUP_COUNT] = {};
    std::atomic<bool>    m_stopRequest{false};
};

extern CUIPicPreloader* g_pUIPicPreloader;
