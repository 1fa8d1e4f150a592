#pragma once

// The clock a walk shares with its test server: one page of shared memory holding the walk's
// time and the last moment the server has served. The walk moves its time after each frame and
// waits until the server has run that moment (its due timers, the messages that had come), so
// a song lasts as long as its frames take to draw and the server never falls behind the client.
// Only tests make one; the server follows it when started with its descriptor.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CSharedTestClock {
public:
    // A new page set to `now`; a child process gets it by its descriptor.
    static std::unique_ptr<CSharedTestClock> Create(uint32_t now, std::string& error);
    // The page behind an inherited descriptor (the server's side); takes the descriptor.
    static std::unique_ptr<CSharedTestClock> Attach(int fd, std::string& error);
    ~CSharedTestClock();
    CSharedTestClock(const CSharedTestClock&)            = delete;
    CSharedTestClock& operator=(const CSharedTestClock&) = delete;

    int GetFd() const { return m_fd; }

    uint32_t Now() const;
    uint32_t Served() const;

    // The walk's side: moves the time and wakes the server.
    void Move(uint32_t now);
    // The walk's side: until the server has served `now`; false after `timeoutMs` of real time.
    bool WaitServed(uint32_t now, uint32_t timeoutMs) const;

    // The server's side: until the time is no longer `from`; false after `timeoutMs` of real
    // time.
    bool WaitMoved(uint32_t from, uint32_t timeoutMs) const;
    // The server's side: it has run everything due up to `now`, having sent `framesSent` game
    // frames in all.
    void SetServed(uint32_t now, uint64_t framesSent);
    // Game frames the server had sent when it last said what it has served.
    uint64_t FramesSent() const;

private:
    struct Page {
        std::atomic<uint32_t> now;
        std::atomic<uint32_t> served;
        std::atomic<uint64_t> framesSent;
    };
    static_assert(std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<uint64_t>::is_always_lock_free);

    CSharedTestClock(int fd, Page* page) : m_fd(fd), m_page(page) {}

    int   m_fd   = -1;
    Page* m_page = nullptr;
};
