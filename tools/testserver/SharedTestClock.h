#pragma once

// The clock a walk shares with its test server: one page of shared memory holding the walk's
// time, which the server reads as its own, and what the server has left to do. The walk moves
// its time after each frame; when the server has something to do by then (a timer due, input
// the walk sent or the server has not taken) the walk hands the moment over and waits until the
// server has run it, so a song lasts as long as its frames take to draw and the server never
// falls behind the client. A quiet moment costs neither side a wake.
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
    uint32_t Served() const;  // the moment of the server's last whole round
    // The walk's time as a word the server's clock reads straight (ClockFollow).
    const std::atomic<uint32_t>& NowWord() const { return m_page->now; }

    // The walk's side: moves the time, waking nobody.
    void Move(uint32_t now);
    // The walk's side: true when the server may be left asleep up to `now`: nothing of its
    // falls due by then and it has taken all its input.
    bool IsQuietUntil(uint32_t now) const;
    // The walk's side: wakes the server and waits until a whole round of it has begun after
    // this call and ended (its due timers run, the messages that had come taken); false after
    // `timeoutMs` of real time.
    bool HandOver(uint32_t timeoutMs);

    // The server's side: until the walk hands a moment over after `seen` (HandOvers); false
    // after `timeoutMs` of real time.
    uint32_t HandOvers() const;
    bool     WaitHandedOver(uint32_t seen, uint32_t timeoutMs) const;
    // The server's side: the word its input counts news into (CNetListener::CountNewsIn).
    std::atomic<uint32_t>* NewsCounter() { return &m_page->news; }
    uint32_t               News() const;

    // What one whole round of the server did, read at its start (handOvers, news) and end.
    struct Round {
        uint32_t now        = 0;
        uint32_t handOvers  = 0;  // HandOvers() when the round began, after its wait
        uint32_t news       = 0;  // News() before the round's wait for news
        uint32_t quietUntil = 0;  // nothing falls due before this moment
        uint64_t framesSent = 0;  // game frames sent in all
    };
    // The server's side: tells the walk a round has ended.
    void SetServed(const Round& round);
    // Game frames the server had sent when it last said what it has served.
    uint64_t FramesSent() const;

private:
    struct Page {
        std::atomic<uint32_t> now;
        std::atomic<uint32_t> served;
        std::atomic<uint32_t> handOvers;   // moments handed over; the server waits on it
        std::atomic<uint32_t> roundsDone;  // handOvers the last whole round began after
        std::atomic<uint32_t> news;        // input that came to the server
        std::atomic<uint32_t> newsTaken;   // news the last whole round began with
        std::atomic<uint32_t> quietUntil;
        std::atomic<uint64_t> framesSent;
    };
    static_assert(std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<uint64_t>::is_always_lock_free);

    CSharedTestClock(int fd, Page* page) : m_fd(fd), m_page(page) {}

    int   m_fd   = -1;
    Page* m_page = nullptr;
};
