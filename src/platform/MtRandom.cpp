#include "MtRandom.h"

namespace {

constexpr int      M          = 175;
constexpr uint32_t UPPER_MASK = 0xFFF80000u;  // r = 19
constexpr uint32_t LOWER_MASK = 0x0007FFFFu;
constexpr uint32_t MATRIX_A   = 0xCCAB8EE7u;

uint32_t Twist(uint32_t p, uint32_t q) {
    const uint32_t y = (p & UPPER_MASK) | (q & LOWER_MASK);
    return (y >> 1) ^ ((q & 1u) != 0 ? MATRIX_A : 0u);
}

}  // namespace

CMtRandom::CMtRandom() {
    uint32_t x = 4357;
    for (int i = 0; i < N; ++i) {
        x *= 69069u;
        m_state[i] = x;
    }
}

// Each half holds, in buffer order, the next 351 words of the recurrence
// x[k + 351] = x[k + 175] ^ twist(x[k], x[k + 1]).
void CMtRandom::Refill(int half) {
    if (half == 0) {
        for (int i = 0; i < N; ++i) {
            m_state[N + i] = m_state[M + i] ^ Twist(m_state[i], m_state[i + 1]);
        }
        return;
    }
    for (int i = 0; i < N; ++i) {
        m_state[i] =
            m_state[(N + M + i) % (2 * N)] ^ Twist(m_state[N + i], m_state[(N + 1 + i) % (2 * N)]);
    }
    m_index = 0;
}

uint32_t CMtRandom::Next() {
    if (m_index == N) {
        Refill(0);
    } else if (m_index >= 2 * N) {
        Refill(1);
    }
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x31B6AB00u;
    y ^= (y << 15) & 0xFFE50000u;
    y ^= y >> 17;
    return y;
}

void CMtRandom::Skip(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        Next();
    }
}

CMtRandom& GetMtRandom() {
    static CMtRandom s_random;
    return s_random;
}
