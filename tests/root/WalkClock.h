#pragma once

// The clock of a walk: the client's clock held by hand and moved a fixed step after each frame,
// the sound mixed as far, the server on the same clock and served up to each moment before the
// next frame. A walk takes as long as its frames take to draw, and a press and a timer fall on the
// same frame in every run however loaded the machine is; a request reaches the server on real
// time, so on a busy machine its answer may come some frames later.

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "net/NetHandler.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "system/InputMgrDInput.h"
#include "testserver/TestServerProcess.h"

// The client's clock as a std::chrono clock, for a walk's rests: on a walk's clock they pass as
// the game's time does.
struct ClientClock {
    using rep                       = int64_t;
    using period                    = std::milli;
    using duration                  = std::chrono::milliseconds;
    using time_point                = std::chrono::time_point<ClientClock>;
    static constexpr bool is_steady = true;
    static time_point     now();
};

inline ClientClock::time_point ClientClock::now() {
    static const uint32_t s_origin = ClockNowMs();
    return time_point(duration(ClockElapsed(s_origin, ClockNowMs())));
}

class CWalkClock {
public:
    // On the server's clock from its present moment, a move of `stepMs` after each frame.
    CWalkClock(const CTestServer& server, uint32_t stepMs) : m_server(server), m_step(stepMs) {
        ClockSetManual(server.GetTestClockNow());
        CAudioDevice::UseRenderedOutput(true);  // for the client about to start
        s_current = this;
    }
    ~CWalkClock() {
        s_current = nullptr;
        CAudioDevice::UseRenderedOutput(false);
        if (g_pInputMgr != nullptr) {
            g_pInputMgr->SetSdlTicksSource(nullptr);
        }
        ClockSetReal();
    }
    CWalkClock(const CWalkClock&)            = delete;
    CWalkClock& operator=(const CWalkClock&) = delete;

    // The running walk's clock, or null.
    static CWalkClock* Current() { return s_current; }

    // This frame's move is skipped: the screen stays as it is while the server's echoes come.
    void Hold() { m_hold = true; }

    // While a walk only stands and watches, the clock moves as a slow machine's frames would, ten
    // a second, to reach minutes of the game's time in a few thousand frames; then the walk's own
    // step again.
    void Watch(bool watching) {
        if (watching && m_walkStep == 0) {
            m_walkStep = m_step;
            m_step     = WATCH_STEP_MS;
        } else if (!watching && m_walkStep != 0) {
            m_step     = m_walkStep;
            m_walkStep = 0;
        }
    }

    // `moved` is told the clock's new time after each move, before the next frame takes the
    // platform's events; until Forget with the returned number.
    int OnMove(std::function<void(uint32_t now)> moved) {
        m_listeners.emplace(++m_lastListener, std::move(moved));
        return m_lastListener;
    }
    void Forget(int listener) { m_listeners.erase(listener); }

    // Before the walk's own look at a frame: SDL's event stamps are read on this clock from now
    // on, as the walk's events carry it (PushWalkEvent).
    void BeforeWalkStep() {
        if (g_pInputMgr != nullptr && !m_stamped) {
            g_pInputMgr->SetSdlTicksSource(ClockNowMs);
            m_stamped = true;
        }
    }
    // After the walk's look at a frame: the step (unless held), then the server serves the new
    // moment.
    void AfterWalkStep() {
        if (m_hold) {
            m_hold = false;
        } else {
            ClockAdvanceManual(m_step);
            CAudioDevice::Render(m_step);  // songs and key sounds play as far as the clock went
        }
        AwaitConnects();
        const uint32_t now = ClockNowMs();
        for (const auto& [number, moved] : m_listeners) {
            moved(now);
        }
        if (m_server.MoveTestClock(now)) {
            AwaitServersFrames();
        }
    }

private:
    // What the server sent up to the moment it served is in before the next frame, so an answer
    // or a push falls on the same frame in every run. Frames that never come (a connection closed
    // with frames on their way) are waited for once, for a moment, then given up.
    void AwaitServersFrames() {
        constexpr auto GIVE_UP = std::chrono::milliseconds(200);
        const uint64_t wanted  = m_framesBefore + m_server.GetTestFramesSent() - m_framesLost;
        const auto     until   = std::chrono::steady_clock::now() + GIVE_UP;
        while (NetClientFramesReceived() < wanted) {
            if (std::chrono::steady_clock::now() > until) {
                m_framesLost += wanted - NetClientFramesReceived();
                return;
            }
            std::this_thread::yield();
        }
    }

    // A connect runs on real time: it ends within the frame that began it, however fast the
    // frames come, so that the screens after it come at the same moment in every run. One that
    // does not end for long is left to the client's own time-out.
    void AwaitConnects() {
        constexpr auto GIVE_UP = std::chrono::seconds(10);
        if (NetClientConnectsUnderway() == 0 || m_connectsLate) {
            return;
        }
        const auto until = std::chrono::steady_clock::now() + GIVE_UP;
        while (NetClientConnectsUnderway() > 0) {
            if (std::chrono::steady_clock::now() > until) {
                m_connectsLate = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    static inline CWalkClock* s_current = nullptr;

    static constexpr uint32_t WATCH_STEP_MS = 100;

    const CTestServer& m_server;
    uint32_t           m_step;
    uint32_t           m_walkStep     = 0;  // the walk's own step while it watches
    bool               m_hold         = false;
    bool               m_stamped      = false;
    int                m_lastListener = 0;
    uint64_t           m_framesLost   = 0;
    bool               m_connectsLate = false;
    // Frames an earlier walk of this process received.
    const uint64_t                                   m_framesBefore = NetClientFramesReceived();
    std::map<int, std::function<void(uint32_t now)>> m_listeners;
};

// Puts an event of the walk into the platform's queue as a player's device would. On a walk's
// clock it carries that clock's time, or `at` on it, as SDL's stamps are read on it there.
inline void PushWalkEvent(SDL_Event event, std::optional<uint32_t> at = std::nullopt) {
    if (CWalkClock::Current() == nullptr) {
        SDL_PushEvent(&event);
        return;
    }
    event.common.timestamp = at.value_or(ClockNowMs());
    SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0);
}
