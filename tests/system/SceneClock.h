/*
 * Puts scene time under a test's control: the clock gets its step and start time before
 * SetSceneClock installs it, and time then moves only through Set and Advance.
 */
#pragma once

// A hand-driven program clock, installed as the scene's clock for the life of the object.

#include <cstdint>
#include <memory>

#include "platform/LocalTime.h"
#include "system/SceneTime.h"

class CTestSceneClock {
public:
    explicit CTestSceneClock(uint32_t startMs, uint32_t frameMs = 16) : m_clock(CreateLocalTime()) {
        m_clock->SetStep(frameMs);
        m_clock->SetTime(startMs);
        SetSceneClock(m_clock.get());
    }
    // Uninstalls before the member is destroyed, so the scene never keeps a dangling clock
    // pointer.
    ~CTestSceneClock() { SetSceneClock(nullptr); }
    CTestSceneClock(const CTestSceneClock&)            = delete;
    CTestSceneClock& operator=(const CTestSceneClock&) = delete;

    uint32_t Now() const { return m_clock->GetTime(); }
    void     Set(uint32_t ms) { m_clock->SetTime(ms); }
    void     Advance(uint32_t ms) { m_clock->SetTime(m_clock->GetTime() + ms); }

private:
    std::unique_ptr<ILocalTime> m_clock;
};
