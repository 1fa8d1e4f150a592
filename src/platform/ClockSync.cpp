#include "ClockSync.h"

#include "Clock.h"

bool CClockSync::AddSample(uint32_t localSend, uint32_t serverTime, uint32_t localRecv) {
    // An answer stamped before its question, or one that took absurdly long, says nothing
    // about the offset: an echo from another connection or a clock that was set by hand.
    if (ClockIsAfter(localSend, localRecv)) {
        return false;
    }
    const uint32_t roundTrip = ClockElapsed(localSend, localRecv);
    if (roundTrip > MAX_ROUND_TRIP_MS) {
        return false;
    }
    m_samples[m_next] = {roundTrip, serverTime + roundTrip / 2 - localRecv};
    m_next            = (m_next + 1) % SAMPLE_COUNT;
    m_count           = m_count < SAMPLE_COUNT ? m_count + 1 : SAMPLE_COUNT;

    // The shortest trip wins; of equal ones the newest, as the clocks drift apart.
    uint32_t best = (m_next + SAMPLE_COUNT - 1) % SAMPLE_COUNT;
    for (uint32_t age = 1; age < m_count; ++age) {
        const uint32_t at = (m_next + SAMPLE_COUNT - 1 - age) % SAMPLE_COUNT;
        if (m_samples[at].roundTrip < m_samples[best].roundTrip) {
            best = at;
        }
    }
    m_target = m_samples[best].offset;

    if (!m_synced) {
        m_synced    = true;
        m_applied   = m_target;
        m_lastLocal = localRecv;
        m_budget    = 0;
        m_lastNow   = localRecv + m_applied;
    }
    return true;
}

void CClockSync::Slew(uint32_t local) {
    if (ClockIsAfter(local, m_lastLocal)) {
        m_budget += ClockElapsed(m_lastLocal, local);
        m_lastLocal = local;
    }
    const int32_t gap = static_cast<int32_t>(m_target - m_applied);
    if (gap == 0) {
        m_budget = 0;
        return;
    }
    if (gap > static_cast<int32_t>(STEP_FORWARD_MS)) {
        m_applied = m_target;
        m_budget  = 0;
        return;
    }
    const uint32_t step = m_budget / SLEW_DIVISOR;
    const uint32_t distance =
        gap > 0 ? static_cast<uint32_t>(gap) : 0u - static_cast<uint32_t>(gap);
    if (step >= distance) {
        m_applied = m_target;
        m_budget  = 0;
        return;
    }
    m_budget -= step * SLEW_DIVISOR;
    m_applied += gap > 0 ? step : 0u - step;
}

uint32_t CClockSync::Now(uint32_t local) {
    if (!m_synced) {
        return local;
    }
    Slew(local);
    const uint32_t now = local + m_applied;
    // The slew alone keeps the clock going forwards for a local clock that does; this holds
    // it for callers whose readings of the local clock arrive out of order.
    if (ClockIsAfter(now, m_lastNow)) {
        m_lastNow = now;
    }
    return m_lastNow;
}

uint32_t CClockSync::GetBestRoundTrip() const {
    if (m_count == 0) {
        return 0;
    }
    uint32_t best = m_samples[0].roundTrip;
    for (uint32_t i = 1; i < m_count; ++i) {
        best = m_samples[i].roundTrip < best ? m_samples[i].roundTrip : best;
    }
    return best;
}

void CClockSync::Reset() {
    *this = CClockSync();
}
