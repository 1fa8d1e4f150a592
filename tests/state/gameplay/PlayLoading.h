#pragma once

// Runs a headless play state's frames until its loading thread has finished, on the wall clock
// (a loaded machine may take a while); the phase it ends in.

#include <chrono>
#include <thread>

#include "state/gameplay/StateGameplay.h"

inline uint8_t RunPlayLoading(CStateGameplay& play) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (play.GetPhase() == PLAY_PHASE_LOADING && std::chrono::steady_clock::now() < deadline) {
        play.StepNormalPlay();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return play.GetPhase();
}
