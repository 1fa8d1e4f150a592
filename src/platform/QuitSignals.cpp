#include "QuitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iterator>

namespace {

constexpr int QUIT_SIGNALS[]    = {SIGTERM, SIGINT, SIGHUP};
constexpr int QUIT_SIGNAL_COUNT = static_cast<int>(std::size(QUIT_SIGNALS));

// Lock-free, so that the handler may store into it and Take exchange it without losing one.
std::atomic<int> s_quitSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction s_previousQuit[QUIT_SIGNAL_COUNT];
std::atomic<int> s_endStatus{-1};  // while not -1, a signal ends the process with it
bool             s_quitInstalled = false;

void NoteQuitSignal(int signo) {
    const int status = s_endStatus.load(std::memory_order_relaxed);
    if (status >= 0) {
        _exit(status);
    }
    s_quitSignal.store(signo, std::memory_order_relaxed);
}

}  // namespace

CQuitSignals::CQuitSignals() {
    s_quitSignal.store(0, std::memory_order_relaxed);
    struct sigaction action {};
    action.sa_handler = NoteQuitSignal;
    action.sa_flags   = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < QUIT_SIGNAL_COUNT; ++i) {
        sigaction(QUIT_SIGNALS[i], &action, &s_previousQuit[i]);
    }
    s_quitInstalled = true;
}

CQuitSignals::~CQuitSignals() {
    for (int i = 0; i < QUIT_SIGNAL_COUNT; ++i) {
        sigaction(QUIT_SIGNALS[i], &s_previousQuit[i], nullptr);
    }
    s_quitInstalled = false;
    s_quitSignal.store(0, std::memory_order_relaxed);
}

int CQuitSignals::Take() {
    return s_quitSignal.exchange(0, std::memory_order_relaxed);
}

CQuitSignals::EndAtOnce::EndAtOnce(int status) {
    if (!s_quitInstalled) {
        return;
    }
    s_endStatus.store(status, std::memory_order_relaxed);
    if (s_quitSignal.load(std::memory_order_relaxed) != 0) {
        _exit(status);
    }
}

CQuitSignals::EndAtOnce::~EndAtOnce() {
    s_endStatus.store(-1, std::memory_order_relaxed);
}
