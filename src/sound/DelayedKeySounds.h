#pragma once

// The delayed key sounds of a chart's background events: each fires once, 40 ms after it is
// scheduled, on the timer's own thread. CancelAll drops what is pending and waits for a play
// in progress, so the key sounds can be freed safely right after it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CDelayedKeySounds {
public:
    using PlayFn = std::function<void(uint32_t id, int chartChannel)>;

    static constexpr uint32_t DELAY_MS = 40;

    explicit CDelayedKeySounds(PlayFn play);
    ~CDelayedKeySounds();
    CDelayedKeySounds(const CDelayedKeySounds&)            = delete;
    CDelayedKeySounds& operator=(const CDelayedKeySounds&) = delete;

    void   Schedule(uint32_t id, int chartChannel, uint32_t delayMs = DELAY_MS);
    void   CancelAll();
    size_t GetPendingCount() const;

private:
    struct SPending {
        std::chrono::steady_clock::time_point due;
        uint32_t                              id;
        int                                   chartChannel;
    };

    void Run();

    PlayFn                  m_play;
    mutable std::mutex      m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<SPending>   m_pending;
    bool                    m_playing = false;  // a play runs outside the lock
    bool                    m_stop    = false;
    std::thread             m_thread;
};
