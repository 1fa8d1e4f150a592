#pragma once

// The game's shared random source: the Mersenne Twister MT11213B (32-bit words, degree 351),
// seeded once with the classic linear-congruential seeding and never reseeded, so every run
// draws the same sequence. The state is a double buffer of two 351-word halves, so a refill
// never copies. No lock: only the main thread draws from it.

#include <array>
#include <cstdint>
#include <span>

class CMtRandom {
public:
    static constexpr int N = 351;  // words per half

    CMtRandom();  // x = 4357; word i = x *= 69069 for i in 0..350; index 351

    uint32_t Next();
    void     Skip(uint32_t count);  // draws and discards

    int                              GetIndex() const { return m_index; }  // 0..702
    std::span<const uint32_t, 2 * N> GetState() const { return m_state; }

private:
    void Refill(int half);

    std::array<uint32_t, 2 * N> m_state{};
    int                         m_index = N;
};

// The one process-wide generator every game choice draws from.
CMtRandom& GetMtRandom();
