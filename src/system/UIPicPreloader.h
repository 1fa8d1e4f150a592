#pragma once

// The background loader of UI picture folders. Only what the picture manager reads of it is
// here: the status of each preload group and the stop request. Its worker thread belongs to
// the UI framework and is not built yet: Start and Stop only set the flags.

#include <atomic>
#include <cstdint>

constexpr int32_t PRELOAD_GROUP_COUNT = 28;

enum PreloadStatus : int32_t {
    PRELOAD_IDLE    = 0,
    PRELOAD_LOADING = 1,  // requested and being loaded
    PRELOAD_DONE    = 2,
    PRELOAD_GAVEUP  = 3,
};

class CUIPicPreloader {
public:
    CUIPicPreloader();
    ~CUIPicPreloader();
    CUIPicPreloader(const CUIPicPreloader&)            = delete;
    CUIPicPreloader& operator=(const CUIPicPreloader&) = delete;

    void Start();
    void Stop();

    int32_t GetGroupStatus(int32_t group) const;
    void    SetGroupStatus(int32_t group, int32_t status);
    bool    IsStopRequested() const { return m_stopRequest.load(); }
    void    RequestStop() { m_stopRequest = true; }
    void    ClearStopRequest() { m_stopRequest = false; }

private:
    std::atomic<int32_t> m_status[PRELOAD_GROUP_COUNT] = {};
    std::atomic<bool>    m_stopRequest{false};
    std::atomic<bool>    m_running{false};
};

extern CUIPicPreloader* g_pUIPicPreloader;
