#pragma once

// The clock the scene, the cameras and the flare read: the program's local time once the
// instance manager hands it over, a test's hand-driven clock, or the raw clock before either.

#include <cstdint>

class ILocalTime;

void     SetSceneClock(ILocalTime* clock);
uint32_t SceneNowMs();
uint32_t SceneFrameDeltaMs();  // 0 without a clock
