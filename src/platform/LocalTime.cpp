#include "LocalTime.h"

#include "Clock.h"
#include "ClockSync.h"

namespace {

class CLocalTime final : public ILocalTime {
public:
    CLocalTime() : m_base(ClockNowMs()), m_realBase(m_base), m_lastFrame(m_base) {}

    uint32_t GetTime() const override {
        return m_fixed ? m_base : m_base + ClockElapsed(m_realBase, ClockNowMs());
    }
    uint32_t GetFrameDelta() const override { return m_frameDelta; }

    bool IsElapsed(uint32_t& stamp, uint32_t interval, bool reset) override {
        const uint32_t now = GetTime();
        if (ClockElapsed(stamp, now) < interval) {
            return false;
        }
        if (reset) {
            stamp = now;
        }
        return true;
    }

    void RunRealTime() override {
        if (m_fixed) {
            // Resume from the program time as it stands, without a jump.
            m_fixed    = false;
            m_realBase = ClockNowMs();
        }
        const uint32_t now = GetTime();
        m_frameDelta       = ClockElapsed(m_lastFrame, now);
        m_lastFrame        = now;
    }

    void SetTime(uint32_t ms) override {
        m_base     = ms;
        m_realBase = ClockNowMs();
    }

    void SetStep(uint32_t ms) override {
        if (!m_fixed) {
            m_base  = GetTime();
            m_fixed = true;
        }
        m_frameDelta = ms;
        m_lastFrame  = m_base;
    }

private:
    uint32_t m_base;       // program time at m_realBase (or the held time when fixed)
    uint32_t m_realBase;   // clock reading at which m_base was taken
    uint32_t m_lastFrame;  // program time of the last frame
    uint32_t m_frameDelta = 0;
    bool     m_fixed      = false;
};

class CNormalTimer final : public INormalTimer {
public:
    void Setup(uint32_t /*firstArg*/, uint32_t /*secondArg*/) override {
        m_frames   = 0;
        m_delta    = 0;
        m_lastTick = ClockNowMs();
    }
    void Tick() override {
        const uint32_t now = ClockNowMs();
        m_delta            = ClockElapsed(m_lastTick, now);
        m_lastTick         = now;
        ++m_frames;
    }
    uint32_t GetFrameCount() const override { return m_frames; }
    uint32_t GetTickDelta() const override { return m_delta; }

    uint32_t GetTime() const override { return m_sync.Now(ClockNowMs()); }
    bool     IsTimeSynced() const override { return m_sync.IsSynced(); }
    uint32_t GetBestRoundTrip() const override { return m_sync.GetBestRoundTrip(); }
    bool     AddTimeSample(uint32_t localSend, uint32_t serverTime, uint32_t localRecv) override {
        return m_sync.AddSample(localSend, serverTime, localRecv);
    }
    void ResetTimeSync() override { m_sync.Reset(); }

private:
    mutable CClockSync m_sync;  // a reading moves its slew on
    uint32_t m_lastTick = ClockNowMs();
    uint32_t m_frames   = 0;
    uint32_t m_delta    = 0;
};

}  // namespace

std::unique_ptr<ILocalTime> CreateLocalTime() {
    return std::make_unique<CLocalTime>();
}
std::unique_ptr<INormalTimer> CreateNormalTimer() {
    return std::make_unique<CNormalTimer>();
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm           local{};
    localtime_r(&now, &local);
    return local;
}
