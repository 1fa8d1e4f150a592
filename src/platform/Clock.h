#pragma once

// The one millisecond clock of the client: monotonic, 32 bits, wrapping after about 49.7 days
// like the multimedia clock the game was built on. Compare stamps only with the helpers below.

#include <cstdint>

uint32_t ClockNowMs();
// The machine's clock on the same scale, even while a manual time is set: for budgets that
// guard against work that never ends, which a held clock would never end.
uint32_t ClockRealMs();

// Wrap-safe: milliseconds from `from` to `to`, taking `to` as the later stamp.
inline uint32_t ClockElapsed(uint32_t from, uint32_t to) {
    return to - from;
}
// Wrap-safe: true when stamp a lies after stamp b (by less than half the range).
inline bool ClockIsAfter(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) > 0;
}

// Test and capture hook: while set, ClockNowMs returns the manual time instead of real time.
void ClockSetManual(uint32_t nowMs);
void ClockAdvanceManual(uint32_t deltaMs);
void ClockSetReal();
bool ClockIsManual();

// Holds the clock in manual mode for a scope.
class CManualClockScope {
public:
    explicit CManualClockScope(uint32_t startMs) { ClockSetManual(startMs); }
    ~CManualClockScope() { ClockSetReal(); }
    CManualClockScope(const CManualClockScope&)            = delete;
    CManualClockScope& operator=(const CManualClockScope&) = delete;

    void Advance(uint32_t deltaMs) { ClockAdvanceManual(deltaMs); }
};
