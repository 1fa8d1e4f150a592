#include "Mt19937.h"

#include <ctime>

namespace {

// Every prime below 1010; then the first prime from each multiple of 50 up to 5000 with 2113,
// 2557 and 2767 added; of each multiple of 100 up to 10000 (6211 for 6200); of each multiple
// of 500 up to 24500 (16033 for 16000).
constexpr std::array<int32_t, CPrimeShuffle::TABLE_SIZE> PRIMES = {
    2,     3,     5,     7,     11,    13,    17,    19,    23,    29,    31,    37,    41,
    43,    47,    53,    59,    61,    67,    71,    73,    79,    83,    89,    97,    101,
    103,   107,   109,   113,   127,   131,   137,   139,   149,   151,   157,   163,   167,
    173,   179,   181,   191,   193,   197,   199,   211,   223,   227,   229,   233,   239,
    241,   251,   257,   263,   269,   271,   277,   281,   283,   293,   307,   311,   313,
    317,   331,   337,   347,   349,   353,   359,   367,   373,   379,   383,   389,   397,
    401,   409,   419,   421,   431,   433,   439,   443,   449,   457,   461,   463,   467,
    479,   487,   491,   499,   503,   509,   521,   523,   541,   547,   557,   563,   569,
    571,   577,   587,   593,   599,   601,   607,   613,   617,   619,   631,   641,   643,
    647,   653,   659,   661,   673,   677,   683,   691,   701,   709,   719,   727,   733,
    739,   743,   751,   757,   761,   769,   773,   787,   797,   809,   811,   821,   823,
    827,   829,   839,   853,   857,   859,   863,   877,   881,   883,   887,   907,   911,
    919,   929,   937,   941,   947,   953,   967,   971,   977,   983,   991,   997,   1009,
    1051,  1103,  1151,  1201,  1259,  1301,  1361,  1409,  1451,  1511,  1553,  1601,  1657,
    1709,  1753,  1801,  1861,  1901,  1951,  2003,  2053,  2111,  2113,  2153,  2203,  2251,
    2309,  2351,  2411,  2459,  2503,  2551,  2557,  2609,  2657,  2707,  2753,  2767,  2801,
    2851,  2903,  2953,  3001,  3061,  3109,  3163,  3203,  3251,  3301,  3359,  3407,  3457,
    3511,  3557,  3607,  3659,  3701,  3761,  3803,  3851,  3907,  3967,  4001,  4051,  4111,
    4153,  4201,  4253,  4327,  4357,  4409,  4451,  4507,  4561,  4603,  4651,  4703,  4751,
    4801,  4861,  4903,  4951,  5003,  5101,  5209,  5303,  5407,  5501,  5623,  5701,  5801,
    5903,  6007,  6101,  6211,  6301,  6421,  6521,  6607,  6701,  6803,  6907,  7001,  7103,
    7207,  7307,  7411,  7507,  7603,  7703,  7817,  7901,  8009,  8101,  8209,  8311,  8419,
    8501,  8609,  8707,  8803,  8923,  9001,  9103,  9203,  9311,  9403,  9511,  9601,  9719,
    9803,  9901,  10007, 10501, 11003, 11503, 12007, 12503, 13001, 13513, 14009, 14503, 15013,
    15511, 16033, 16519, 17011, 17509, 18013, 18503, 19001, 19501, 20011, 20507, 21001, 21503,
    22003, 22501, 23003, 23509, 24001, 24509,
};

bool IsPrime(int64_t value) {
    if (value < 2) {
        return false;
    }
    for (int64_t d = 2; d * d <= value; ++d) {
        if (value % d == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

CMt19937::CMt19937(TimeSource timeSource) : m_timeSource(timeSource) {}

uint32_t CMt19937::CalendarSeconds() {
    return static_cast<uint32_t>(std::time(nullptr));
}

void CMt19937::Seed(uint32_t seed) {
    m_state[0] = seed;
    for (uint32_t i = 1; i < N; ++i) {
        m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + i;
    }
    m_left   = 1;
    m_seeded = true;
}

void CMt19937::Refill() {
    if (!m_seeded) {
        Seed(m_timeSource());
    }
    m_left = N;
    m_next = 0;
    // In place and in order: word 623 already pairs with the new word 0.
    for (int i = 0; i < N; ++i) {
        const uint32_t y = (m_state[i] & 0x80000000u) | (m_state[(i + 1) % N] & 0x7FFFFFFFu);
        m_state[i]       = m_state[(i + 397) % N] ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908B0DFu : 0u);
    }
}

uint32_t CMt19937::Next(uint32_t n) {
    if (--m_left == 0) {
        Refill();
    }
    uint32_t y = m_state[m_next++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return n == 0 ? y : y % n;
}

int32_t CMt19937::Range(int32_t lo, int32_t hi) {
    const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + Next(span));
}

std::span<const int32_t, CPrimeShuffle::TABLE_SIZE> CPrimeShuffle::PrimeTable() {
    return PRIMES;
}

CPrimeShuffle::CPrimeShuffle(int32_t n, int32_t i1, int32_t i2, int32_t i3) : m_count(n) {
    CMt19937 random;
    random.Seed(static_cast<uint32_t>(n));

    const auto inTable = [](int32_t index) { return index >= 0 && index < TABLE_SIZE; };
    uint32_t   a, b, c;
    if (inTable(i1) && inTable(i2) && inTable(i3)) {
        a = random.Next(static_cast<uint32_t>(PRIMES[i1]) + 1) + 1;
        b = random.Next(static_cast<uint32_t>(PRIMES[i2]) + 1) + 1;
        c = random.Next(static_cast<uint32_t>(PRIMES[i3]) + 1) + 1;
    } else {
        a = random.Next(332) + 1;
        b = random.Next(60) + 1;
        c = random.Next(6) + 1;
    }
    const uint32_t un = static_cast<uint32_t>(n);
    m_step            = static_cast<int32_t>((un * (un * a + b) + c) & 0x3FFFFFFFu);

    m_prime = PRIMES.back();
    for (const int32_t p : PRIMES) {
        if (p >= n) {
            m_prime = p;
            break;
        }
    }
    if (n > PRIMES.back()) {  // past the table: the next prime all the same
        m_prime = n;
        while (!IsPrime(m_prime)) {
            ++m_prime;
        }
    }
    if (m_step % m_prime == 0) {
        ++m_step;
    }
}

void CPrimeShuffle::Restart() {
    m_current = 0;
    m_steps   = 0;
}

int32_t CPrimeShuffle::Next() {
    // An empty range has nothing to visit; the loop below would never find a residue.
    if (m_count <= 0 || m_steps >= m_prime) {
        return -1;
    }
    do {
        m_current = static_cast<int32_t>((int64_t{m_current} + m_step) % m_prime);
        ++m_steps;
    } while (m_current >= m_count);
    return m_current;
}
