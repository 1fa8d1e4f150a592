#pragma once

// The clocks the controls read: "now" for hover timing and the fade, and the last frame's
// length, which every control adds to its own clock. The UI manager points them at the
// instance manager's local time; without one they read the client clock and frames of 0 ms.
// Tests drive a local time by hand.

#include <cstdint>

class ILocalTime;

void     SetUIClock(ILocalTime* clock);  // wins over the source
// Asked on every read, so the clock's owner may come and go (the instance manager's).
void     SetUIClockSource(ILocalTime* (*source)());
uint32_t UINowMs();
uint32_t UIFrameDeltaMs();
