#pragma once

// The beat-battle random sources: a plain MT19937 generator and a permutation of 0..n-1 built
// on it, so that the same seed always yields the same moves. Both are value types that keep
// their state inline and never allocate; callers build them on the stack.

#include <array>
#include <cstdint>
#include <span>

class CMt19937 {
public:
    using TimeSource = uint32_t (*)();  // calendar time in seconds

    // Unseeded until Seed; the first draw of an unseeded generator seeds it from the time source.
    explicit CMt19937(TimeSource timeSource = &CalendarSeconds);

    void Seed(uint32_t seed);  // restarts the stream

    // The next tempered word modulo n (a plain remainder, bias included). n = 0 yields the whole
    // word, the remainder modulo 2^32.
    uint32_t Next(uint32_t n);
    // lo + Next(hi - lo + 1): a value in [lo, hi].
    int32_t Range(int32_t lo, int32_t hi);

    static uint32_t CalendarSeconds();

private:
    static constexpr int N = 624;

    void Refill();

    std::array<uint32_t, N> m_state;  // untouched until the first seeding
    int32_t                 m_left   = 1;
    bool                    m_seeded = false;
    int32_t                 m_next   = 0;  // read position in m_state
    TimeSource              m_timeSource;
};

// Visits the residues k * step mod p for k = 1..p, p being the first table prime not below n,
// keeping those below n: each of 0..n-1 comes once, 0 always last, then -1. The step is drawn
// from a CMt19937 seeded with n, bounded by three indexes into the prime table.
class CPrimeShuffle {
public:
    static constexpr int TABLE_SIZE = 331;

    CPrimeShuffle(int32_t n, int32_t i1, int32_t i2, int32_t i3);

    int32_t Next();     // -1 once the permutation is exhausted
    void    Restart();  // the same permutation again from its beginning

    int32_t GetStep() const { return m_step; }
    int32_t GetPrime() const { return m_prime; }

    static std::span<const int32_t, TABLE_SIZE> PrimeTable();

private:
    int32_t m_step    = 0;
    int32_t m_current = 0;
    int32_t m_count   = 0;
    int32_t m_prime   = 2;
    int32_t m_steps   = 0;
};
