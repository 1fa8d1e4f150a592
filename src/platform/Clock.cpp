#include "Clock.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<bool>     s_manual{false};
std::atomic<uint32_t> s_manualNow{0};

}  // namespace

uint32_t ClockNowMs() {
    if (s_manual.load(std::memory_order_acquire)) {
        return s_manualNow.load(std::memory_order_acquire);
    }
    return ClockRealMs();
}

uint32_t ClockRealMs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void ClockSetManual(uint32_t nowMs) {
    s_manualNow.store(nowMs, std::memory_order_release);
    s_manual.store(true, std::memory_order_release);
}

void ClockAdvanceManual(uint32_t deltaMs) {
    s_manualNow.fetch_add(deltaMs);
}

void ClockSetReal() {
    s_manual.store(false, std::memory_order_release);
}

bool ClockIsManual() {
    return s_manual.load(std::memory_order_acquire);
}
