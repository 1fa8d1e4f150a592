#include "QuitSignals.h"

#include <signal.h>

#include <atomic>
#include <iterator>

namespace {

constexpr int QUIT_SIGNALS[]    = {SIGTERM, SIGINT, SIGHUP};
constexpr int QUIT_SIGNAL_COUNT = static_cast<int>(std::size(QUIT_SIGNALS));

// Lock-free, so that the handler may store into it and Take exchange it without losing one.
std::atomic<int> s_quitSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction s_previousQuit[QUIT_SIGNAL_COUNT];

void NoteQuitSignal(int signo) {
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
}

CQuitSignals::~CQuitSignals() {
    for (int i = 0; i < QUIT_SIGNAL_COUNT; ++i) {
        sigaction(QUIT_SIGNALS[i], &s_previousQuit[i], nullptr);
    }
    s_quitSignal.store(0, std::memory_order_relaxed);
}

int CQuitSignals::Take() {
    return s_quitSignal.exchange(0, std::memory_order_relaxed);
}
