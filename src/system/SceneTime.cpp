/*
 * Routes time queries to a borrowed clock; while none is set, time comes from ClockNowMs and the
 * frame delta is 0.
 */
#include "system/SceneTime.h"

#include "platform/Clock.h"
#include "platform/LocalTime.h"

namespace {
ILocalTime* s_sceneClock = nullptr;
}

void SetSceneClock(ILocalTime* clock) {
    s_sceneClock = clock;
}

uint32_t SceneNowMs() {
    return s_sceneClock != nullptr ? s_sceneClock->GetTime() : ClockNowMs();
}

uint32_t SceneFrameDeltaMs() {
    return s_sceneClock != nullptr ? s_sceneClock->GetFrameDelta() : 0;
}
