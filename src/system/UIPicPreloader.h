#pragma once

// The background loader of UI picture folders. While the player looks at the login screen, a
// worker thread loads the picture folders the screens after login need (group 2), so those
// states find them in memory. A group is numbered like the state whose pictures it holds. The
// worker loads one group in its life: success ends it; a failure or an interruption by a state
// change gives every group up, so no state waits for it any longer.
//
// Threads: the worker reads and writes the group states and its finished flag; the main thread
// (state manager, state base, picture manager) writes the current group, the change flag and
// the group states. All are atomics; the picture lock inside LoadPics serialises the loading
// itself. The worker never touches GL (textures are uploaded by the main thread). Stop asks the
// worker to end, which it does between two textures, and joins it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

enum PreloadStatus : int32_t {
    PRELOAD_IDLE      = 0,
    PRELOAD_REQUESTED = 1,  // requested and being loaded
    PRELOAD_GAVEUP    = 2,  // the state loads its own pictures
    PRELOAD_LOADED    = 3,
};

class CUIPicPreloader {
public:
    static constexpr int32_t  GROUP_COUNT       = 28;
    static constexpr int32_t  GROUP_LOBBY_SEL   = 2;   // the only group ever requested
    static constexpr int32_t  GROUP_HALL        = 16;  // a hall entered early ends the load
    static constexpr uint32_t POLL_INTERVAL_MS  = 10;

    // Loads one folder for a group; false when it failed or was interrupted.
    using FolderLoader = std::function<bool(const std::string& folder, int32_t group)>;

    CUIPicPreloader();
    ~CUIPicPreloader();  // stops the worker
    CUIPicPreloader(const CUIPicPreloader&)            = delete;
    CUIPicPreloader& operator=(const CUIPicPreloader&) = delete;

    void Start();  // resets and starts the worker
    void Stop();   // ends the worker between two textures, joins it and resets

    // A state has finished loading its interface; after the login screen the server-selection
    // group is requested.
    void OnStateLoaded();

    // Groups outside 0..27 have no status and read as idle.
    int32_t     GetGroupStatus(int32_t group) const;
    void        SetGroupStatus(int32_t group, int32_t status);
    static bool IsGroup(int32_t group) { return group >= 0 && group < GROUP_COUNT; }

    // Asked by the picture manager between two textures of a load made for `group`: true when
    // the worker must end, or when the group is still requested and a state change is pending
    // (which this then takes up).
    bool ShouldStopLoad(int32_t group);

    bool IsWorkerRunning() const { return m_thread.joinable() && m_workFinished == 0; }
    // Waits until the worker has finished, at most `timeoutMs`; true when it has.
    bool WaitFinished(uint32_t timeoutMs);
    // The loader of the folders; the picture manager's LoadPics by default.
    void SetFolderLoader(FolderLoader loader) { m_loader = std::move(loader); }

    std::atomic<uint8_t> m_workFinished{1};  // the worker has ended, or must not run
    std::atomic<uint8_t> m_changePending{0};
    std::atomic<int32_t> m_currentGroup{1};
    std::atomic<int32_t> m_previousGroup{0};
    std::atomic<int32_t> m_switchTarget{0};

private:
    void Reset();
    void WorkerLoop();
    bool LoadGroup(int32_t group);
    bool LoadFolder(const char* folder, int32_t group);

    std::atomic<int32_t>    m_status[GROUP_COUNT] = {};
    std::atomic<bool>       m_quit{false};
    std::thread             m_thread;
    std::mutex              m_wakeLock;
    std::condition_variable m_wake;  // a request, the end, a stop
    FolderLoader            m_loader;
};

extern CUIPicPreloader* g_pUIPicPreloader;
