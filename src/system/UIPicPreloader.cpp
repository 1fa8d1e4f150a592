/*
 * Loads UI picture folders on one worker thread and keeps a status for each group that other
 * threads can read and set. OnStateLoaded marks group 2 as requested and wakes the worker;
 * WorkerLoop finds the request, LoadGroup walks the folders through LoadFolder, and the result
 * becomes the status. Start clears what an earlier run left before it launches the thread, and
 * Stop joins the thread before it resets the shared flags.
 */
#include "system/UIPicPreloader.h"

#include <chrono>

#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

CUIPicPreloader* g_pUIPicPreloader = nullptr;

namespace {

// The folders of group 2, in loading order; a hall entered in the meantime needs only the
// first three.
constexpr const char* LOBBY_SEL_FIRST[] = {"TeachingDlg\\", "NewPlayerDlg\\", "LobbyselHelp\\"};
constexpr const char* LOBBY_SEL_REST[]  = {
    "MerryDlg\\",  "IntimateFriend\\", "GamingDlg\\",          "StateCommunityHall\\",
    "ActDlg\\",    "ActiveDegree\\",   "EventInquires\\",      "StateCommunityHall\\",
    "lobbysel\\",  "MiniGame\\",       "Partner\\",            "AngelBadge\\",
    "CohabitDlg\\",
};

}  // namespace

CUIPicPreloader::CUIPicPreloader() {
    g_pUIPicPreloader = this;
}

CUIPicPreloader::~CUIPicPreloader() {
    Stop();
    if (g_pUIPicPreloader == this) {
        g_pUIPicPreloader = nullptr;
    }
}

// Current group 1 is the value OnStateLoaded tests for, so a reset lets group 2 be requested
// again. Stop calls this after the join, because a running worker could still overwrite the
// statuses.
void CUIPicPreloader::Reset() {
    for (std::atomic<int32_t>& status : m_status) {
        status = PRELOAD_IDLE;
    }
    m_currentGroup  = 1;
    m_changePending = 0;
}

void CUIPicPreloader::Start() {
    // Assigning to a std::thread that is still joinable terminates the process, so an earlier
    // worker is joined first. Stop leaves m_quit and m_workFinished set; both are cleared before
    // the new thread can read them.
    Stop();
    Reset();
    m_quit         = false;
    m_workFinished = 0;
    try {
        m_thread = std::thread(&CUIPicPreloader::WorkerLoop, this);
    } catch (const std::system_error& e) {
        MRV_LOG_ERROR("no picture preloader: %s", e.what());
        m_workFinished = 1;  // the states load their own pictures
    }
}

void CUIPicPreloader::Stop() {
    {
        // Under the lock, the flag cannot change between the worker's predicate test and its
        // sleep, where the notification would be missed.
        const std::lock_guard lock(m_wakeLock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    Reset();
    m_workFinished = 1;  // no worker runs now: nobody waits for one
}

void CUIPicPreloader::OnStateLoaded() {
    m_changePending = 0;
    if (m_currentGroup == 1) {
        SetGroupStatus(GROUP_LOBBY_SEL, PRELOAD_REQUESTED);
        const std::lock_guard lock(m_wakeLock);
        m_wake.notify_all();
    }
}

int32_t CUIPicPreloader::GetGroupStatus(int32_t group) const {
    return IsGroup(group) ? m_status[group].load() : PRELOAD_IDLE;
}

void CUIPicPreloader::SetGroupStatus(int32_t group, int32_t status) {
    if (IsGroup(group)) {
        m_status[group] = status;
    }
}

bool CUIPicPreloader::ShouldStopLoad(int32_t group) {
    if (m_quit) {
        return true;
    }
    // Clearing the flag lets one state change interrupt one load; a group that is not requested
    // leaves the flag untouched.
    if (GetGroupStatus(group) == PRELOAD_REQUESTED && m_changePending != 0) {
        m_changePending = 0;
        return true;
    }
    return false;
}

bool CUIPicPreloader::WaitFinished(uint32_t timeoutMs) {
    std::unique_lock lock(m_wakeLock);
    return m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_workFinished != 0; });
}

void CUIPicPreloader::WorkerLoop() {
    while (!m_quit) {
        for (int32_t group = 0; group < GROUP_COUNT && !m_quit; ++group) {
            if (GetGroupStatus(group) != PRELOAD_REQUESTED) {
                continue;
            }
            if (LoadGroup(group)) {
                SetGroupStatus(group, PRELOAD_LOADED);
                const std::lock_guard lock(m_wakeLock);
                m_workFinished = 1;
                m_wake.notify_all();
                return;
            }
            // A stop during a load also arrives here, since LoadGroup then returns false. After a
            // failure the thread lives on, polling until a stop or a new request.
            MRV_LOG_INFO("the picture preloader gave group %d up", group);
            for (std::atomic<int32_t>& status : m_status) {
                status = PRELOAD_GAVEUP;
            }
            break;
        }
        std::unique_lock lock(m_wakeLock);
        // SetGroupStatus sends no notification of its own; the timeout makes the loop look at the
        // statuses again after about 10 ms.
        m_wake.wait_for(lock, std::chrono::milliseconds(POLL_INTERVAL_MS), [this] {
            if (m_quit) {
                return true;
            }
            for (const std::atomic<int32_t>& status : m_status) {
                if (status == PRELOAD_REQUESTED) {
                    return true;
                }
            }
            return false;
        });
    }
    const std::lock_guard lock(m_wakeLock);
    m_workFinished = 1;
    m_wake.notify_all();
}

bool CUIPicPreloader::LoadFolder(const char* folder, int32_t group) {
    if (m_loader) {
        return m_loader(folder, group);
    }
    if (g_pUIPicMgr == nullptr) {
        return false;
    }
    try {
        // LoadPics throws when a set file is missing. An exception leaving the thread function
        // would terminate the process, so it becomes a failed load here.
        return g_pUIPicMgr->LoadPics(folder, group);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the picture preloader cannot load %s: %s", folder, e.what());
        return false;
    }
}

bool CUIPicPreloader::LoadGroup(int32_t group) {
    if (group != GROUP_LOBBY_SEL) {
        return true;  // no folders: loaded at once
    }
    for (const char* const folder : LOBBY_SEL_FIRST) {
        if (m_quit || !LoadFolder(folder, group)) {
            return false;
        }
    }
    // Tested once, after the third folder; a hall entered later does not shorten the rest.
    if (m_currentGroup == GROUP_HALL) {
        return true;
    }
    for (const char* const folder : LOBBY_SEL_REST) {
        if (m_quit || !LoadFolder(folder, group)) {
            return false;
        }
    }
    return true;
}
