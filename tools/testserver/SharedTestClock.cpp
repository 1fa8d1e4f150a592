/*
 * Keeps two time words and a frame count in a memory page that two processes map, and lets each
 * side sleep until the other has changed its word. Create makes the page and hands it to Attach,
 * which maps a descriptor and owns it from then on. One side sets a time with Move and sleeps in
 * WaitServed; the other sleeps in WaitMoved and answers with SetServed. A waiter reads its word
 * again after every futex call, so it does not matter why that call returned.
 */
#include "SharedTestClock.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

namespace {

// Shared futexes (not the private ones std::atomic::wait uses): the two sides are processes.
void FutexWait(const std::atomic<uint32_t>& word, uint32_t expected, uint32_t timeoutMs) {
    timespec timeout{};
    timeout.tv_sec  = timeoutMs / 1000;
    // The nanoseconds must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    timeout.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000;
    // The kernel sleeps only while the word still equals `expected`, so a store made between the
    // caller's load and this call is not slept through.
    syscall(SYS_futex, const_cast<std::atomic<uint32_t>*>(&word), FUTEX_WAIT, expected, &timeout,
            nullptr, 0);
}

void FutexWakeAll(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, &word, FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

// Waits, on the real clock, until `done` accepts the word's value.
template <typename Done>
bool WaitWord(const std::atomic<uint32_t>& word, uint32_t timeoutMs, Done done) {
    using Clock         = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const uint32_t seen = word.load(std::memory_order_acquire);
        if (done(seen)) {
            return true;
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return false;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        // The last fraction of a millisecond is rounded up to 1, because a zero time-out would
        // make the loop spin until the deadline.
        FutexWait(word, seen, static_cast<uint32_t>(ms > 0 ? ms : 1));
    }
}

}  // namespace

std::unique_ptr<CSharedTestClock> CSharedTestClock::Create(uint32_t now, std::string& error) {
    const int fd = memfd_create("marivo-test-clock", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, sizeof(Page)) != 0) {
        error = std::string("cannot make the test clock: ") + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return nullptr;
    }
    // Attach closes `fd` itself when the mapping fails, so it must not be closed again here.
    std::unique_ptr<CSharedTestClock> clock = Attach(fd, error);
    if (clock != nullptr) {
        // Both words start equal, so the starting moment already counts as served.
        clock->m_page->now.store(now, std::memory_order_release);
        clock->m_page->served.store(now, std::memory_order_release);
    }
    return clock;
}

std::unique_ptr<CSharedTestClock> CSharedTestClock::Attach(int fd, std::string& error) {
    void* const mapped = mmap(nullptr, sizeof(Page), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        error = std::string("cannot map the test clock: ") + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    // A fresh page is zeros, which both atomics read as 0.
    return std::unique_ptr<CSharedTestClock>(new CSharedTestClock(fd, static_cast<Page*>(mapped)));
}

CSharedTestClock::~CSharedTestClock() {
    munmap(m_page, sizeof(Page));
    close(m_fd);
}

uint32_t CSharedTestClock::Now() const {
    return m_page->now.load(std::memory_order_acquire);
}

uint32_t CSharedTestClock::Served() const {
    return m_page->served.load(std::memory_order_acquire);
}

void CSharedTestClock::Move(uint32_t now) {
    m_page->now.store(now, std::memory_order_release);
    FutexWakeAll(m_page->now);
}

bool CSharedTestClock::WaitServed(uint32_t now, uint32_t timeoutMs) const {
    // Waits for exactly `now`, not for a later time: a served value that is larger does not end
    // the wait.
    return WaitWord(m_page->served, timeoutMs, [now](uint32_t seen) { return seen == now; });
}

bool CSharedTestClock::WaitMoved(uint32_t from, uint32_t timeoutMs) const {
    return WaitWord(m_page->now, timeoutMs, [from](uint32_t seen) { return seen != from; });
}

uint64_t CSharedTestClock::FramesSent() const {
    return m_page->framesSent.load(std::memory_order_acquire);
}

void CSharedTestClock::SetServed(uint32_t now, uint64_t framesSent) {
    // The count is stored before `served`: whoever sees the new `served` through its acquire load
    // also sees this frame count.
    m_page->framesSent.store(framesSent, std::memory_order_release);
    m_page->served.store(now, std::memory_order_release);
    FutexWakeAll(m_page->served);
}
