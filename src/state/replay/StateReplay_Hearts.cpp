// The couples' hearts of a replayed couples' game: what the recorded events lit, which couples
// still have a display, and the winks over the lit hearts.

#include "state/replay/StateReplay.h"

#include <algorithm>

// Keeps the seat pairs, lit-heart counts, flags and alive marks, with entries 2c and 2c+1
// belonging to couple c. Reset must run first, since it fills the tables the other methods test.
// The Light methods refuse a couple that is not alive, a full side or a flag already set, and
// return whether anything changed. Swap trades the whole state of two couples, so the seat lookup
// still fits the hearts.
void CReplayHearts::Reset(const std::array<uint8_t, REPLAY_SEATS>& coupleSeats, uint32_t couples) {
    m_seats   = coupleSeats;
    m_couples = std::min<uint32_t>(couples, REPLAY_VIEW_COUPLES);
    m_count.fill(0);
    m_flags = {};
    m_alive.fill(false);
    for (uint32_t k = 0; k < m_couples; ++k) {
        m_alive[k] = true;
    }
}

uint8_t CReplayHearts::CoupleOf(uint8_t seat) const {
    for (size_t i = 0; i < REPLAY_SEATS; ++i) {
        // The second test keeps REPLAY_NO_SEAT from matching an entry that SeatLeft emptied. A
        // seat found at index 3 gives couple 1.
        if (m_seats[i] == seat && seat != REPLAY_NO_SEAT) {
            return uint8_t(i / 2);
        }
    }
    return REPLAY_NO_SEAT;
}

bool CReplayHearts::SeatLeft(uint8_t seat) {
    const uint8_t couple = CoupleOf(seat);
    if (couple >= m_couples) {
        return false;
    }
    for (uint8_t& entry : m_seats) {
        if (entry == seat)
            entry = REPLAY_NO_SEAT;
    }
    // True is returned once per couple, when its second partner goes.
    if (m_alive[couple] && m_seats[2 * couple] == REPLAY_NO_SEAT &&
        m_seats[2 * couple + 1] == REPLAY_NO_SEAT) {
        m_alive[couple] = false;
        return true;
    }
    return false;
}

bool CReplayHearts::LightSide(uint8_t side) {
    if (side >= REPLAY_SEATS || !Alive(side / 2u) || m_count[side] >= REPLAY_HEART_SIDE) {
        return false;
    }
    ++m_count[side];
    return true;
}

bool CReplayHearts::LightFlag(uint8_t couple, bool first) {
    if (!Alive(couple) || m_flags[couple][first ? 0 : 1]) {
        return false;
    }
    m_flags[couple][first ? 0 : 1] = true;
    return true;
}

void CReplayHearts::Swap(uint8_t a, uint8_t b) {
    if (a >= REPLAY_VIEW_COUPLES || b >= REPLAY_VIEW_COUPLES || a == b) {
        return;
    }
    std::swap(m_count[2 * a], m_count[2 * b]);
    std::swap(m_count[2 * a + 1], m_count[2 * b + 1]);
    std::swap(m_flags[a], m_flags[b]);
    std::swap(m_seats[2 * a], m_seats[2 * b]);
    std::swap(m_seats[2 * a + 1], m_seats[2 * b + 1]);
    std::swap(m_alive[a], m_alive[b]);
}
