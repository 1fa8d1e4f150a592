/*
 * Plays scheduled sounds as they fall due, on one worker thread. The first Schedule starts that
 * thread and the destructor joins it. The pending list and flags are shared under m_lock; m_wake
 * reports changes to the worker, m_idle reports the end of a play to CancelAll.
 */
#include "sound/DelayedKeySounds.h"

#include <algorithm>

CDelayedKeySounds::CDelayedKeySounds(PlayFn play) : m_play(std::move(play)) {}

CDelayedKeySounds::~CDelayedKeySounds() {
    {
        const std::lock_guard guard(m_lock);
        // Set under the lock, so the worker cannot miss it between testing m_stop and starting to
        // wait.
        m_stop = true;
        m_pending.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CDelayedKeySounds::Schedule(uint32_t id, int chartChannel, uint32_t delayMs) {
    const std::lock_guard guard(m_lock);
    if (m_stop) {
        return;
    }
    m_pending.push_back(
        {std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), id, chartChannel});
    if (!m_thread.joinable()) {
        m_thread = std::thread(&CDelayedKeySounds::Run, this);
    }
    m_wake.notify_all();
}

void CDelayedKeySounds::CancelAll() {
    std::unique_lock guard(m_lock);
    m_pending.clear();
    // Called from inside m_play, this would wait for itself forever.
    m_idle.wait(guard, [this] { return !m_playing; });
}

size_t CDelayedKeySounds::GetPendingCount() const {
    const std::lock_guard guard(m_lock);
    return m_pending.size();
}

void CDelayedKeySounds::Run() {
    std::unique_lock guard(m_lock);
    while (!m_stop) {
        if (m_pending.empty()) {
            m_wake.wait(guard);
            continue;
        }
        const auto first =
            std::min_element(m_pending.begin(), m_pending.end(),
                             [](const SPending& a, const SPending& b) { return a.due < b.due; });
        if (first->due > std::chrono::steady_clock::now()) {
            // Schedule can end this wait early; the search then restarts, as the new entry may be
            // due sooner.
            m_wake.wait_until(guard, first->due);
            continue;
        }
        const SPending due = *first;
        m_pending.erase(first);
        // Set before unlocking, so CancelAll cannot slip past a play about to start.
        m_playing = true;
        guard.unlock();
        m_play(due.id, due.chartChannel);
        guard.lock();
        m_playing = false;
        m_idle.notify_all();
    }
}
