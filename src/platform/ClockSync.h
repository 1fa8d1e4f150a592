#pragma once

// The server's millisecond clock as seen from ours. Each sample is one question and answer:
// our clock when the question left, the server's clock in its answer, our clock when the
// answer came. The offset of a sample is server time + half the round trip - our time; the
// sample with the smallest round trip among the last few wins, since a short trip leaves the
// least room for error. All stamps are the wrapping 32-bit clock of Clock.h.
//
// The one rule: once synchronised, Now never runs backwards. A new best offset is not taken at
// once but slewed: the applied offset moves towards it by 1 ms per SLEW_DIVISOR ms that pass,
// so the synchronised clock runs between 0.9 and 1.1 times real speed while it catches up. A
// correction forward of more than STEP_FORWARD_MS is taken at once (the clock jumps ahead,
// never back), so a poor first sample cannot hold the clock late for minutes.

#include <array>
#include <cstdint>

class CClockSync {
public:
    static constexpr uint32_t SAMPLE_COUNT      = 8;      // the window of samples kept
    static constexpr uint32_t MAX_ROUND_TRIP_MS = 10000;  // a longer one tells nothing
    static constexpr uint32_t SLEW_DIVISOR      = 10;
    static constexpr uint32_t STEP_FORWARD_MS   = 1000;

    // False (and nothing changes) for a round trip that is negative or longer than the bound.
    bool AddSample(uint32_t localSend, uint32_t serverTime, uint32_t localRecv);

    // The server's clock at our time `local`; our own time until the first sample.
    uint32_t Now(uint32_t local);

    bool     IsSynced() const { return m_synced; }
    uint32_t GetBestRoundTrip() const;  // of the samples kept; 0 without any
    int32_t  GetTargetOffset() const { return static_cast<int32_t>(m_target); }
    int32_t  GetAppliedOffset() const { return static_cast<int32_t>(m_applied); }

    // Forgets everything: a new server is a new clock, which may lie anywhere from the last.
    void Reset();

private:
    struct Sample {
        uint32_t roundTrip = 0;
        uint32_t offset    = 0;
    };

    void Slew(uint32_t local);

    std::array<Sample, SAMPLE_COUNT> m_samples{};
    uint32_t                         m_count     = 0;  // samples kept, up to SAMPLE_COUNT
    uint32_t                         m_next      = 0;  // ring position of the next sample
    uint32_t                         m_target    = 0;  // offset of the best sample kept
    uint32_t                         m_applied   = 0;  // offset in use
    uint32_t                         m_lastLocal = 0;  // local time of the last slew
    uint32_t                         m_budget    = 0;  // ms passed not yet turned into slew
    uint32_t                         m_lastNow   = 0;  // the latest time handed out
    bool                             m_synced    = false;
};
