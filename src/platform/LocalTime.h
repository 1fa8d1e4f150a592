#pragma once

// The program clock and the frame timer, over the wrapping millisecond clock (Clock.h), so that
// tests and capture mode can drive them by hand. Every comparison of stamps is wrap-safe.

#include <cstdint>
#include <ctime>
#include <memory>

class ILocalTime {
public:
    virtual ~ILocalTime() = default;

    virtual uint32_t GetTime() const       = 0;  // program time, milliseconds
    virtual uint32_t GetFrameDelta() const = 0;  // milliseconds of the last frame
    // True when at least `interval` ms have passed since `stamp`; with reset, the stamp then
    // becomes the current time. Measured as the unsigned distance, so it holds across the wrap.
    virtual bool IsElapsed(uint32_t& stamp, uint32_t interval, bool reset) = 0;

    // Once per frame: follow real time from where the program time stands.
    virtual void RunRealTime()        = 0;
    virtual void SetTime(uint32_t ms) = 0;
    // A fixed step: the time then moves only by SetTime, and each frame lasts `ms`.
    virtual void SetStep(uint32_t ms) = 0;
};

class INormalTimer {
public:
    virtual ~INormalTimer() = default;

    virtual void     Setup(uint32_t firstArg, uint32_t secondArg) = 0;  // restarts the count
    virtual void     Tick()                                       = 0;  // once per frame
    virtual uint32_t GetFrameCount() const                        = 0;
    virtual uint32_t GetTickDelta() const = 0;  // ms between the last two ticks

    // The server-synchronised clock (ClockSync.h): milliseconds on the server's clock, wrapping,
    // never running backwards; the local clock until the connection's first sample. Songs
    // start at moments the server names on this clock. Main thread only.
    virtual uint32_t GetTime() const                 = 0;
    virtual bool     IsTimeSynced() const            = 0;
    virtual uint32_t GetBestRoundTrip() const        = 0;
    // Fed by the connection: a question sent at localSend, answered with serverTime, back at
    // localRecv (ClockNowMs stamps). False when the sample was ignored.
    virtual bool AddTimeSample(uint32_t localSend, uint32_t serverTime, uint32_t localRecv) = 0;
    virtual void ResetTimeSync() = 0;  // a new connection: its server's clock starts afresh
};

std::unique_ptr<ILocalTime>   CreateLocalTime();
std::unique_ptr<INormalTimer> CreateNormalTimer();

// The current local time, for file names and dated screens.
std::tm LocalTimeNow();
