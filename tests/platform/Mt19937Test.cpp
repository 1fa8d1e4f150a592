/*
 * Checks the Mersenne Twister generator against std::mt19937 and the prime-based shuffle against
 * rules rebuilt here. The generator tests run both generators in step, so each draw on one side
 * needs its matching draw on the other. The shuffle tests collect a permutation through Drain,
 * which calls Next until it returns -1, and compare it with known orders or with the properties
 * any permutation must have. IsPrime and FirstPrimeFrom supply the expected primes independently
 * of the table under test.
 */
#include "platform/Mt19937.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(Mt19937, MatchesTheStandardTwister) {
    CMt19937 random;
    random.Seed(5489);
    EXPECT_EQ(random.Next(0), 3499211612u);
    EXPECT_EQ(random.Next(0), 581869302u);
    random.Seed(5489);  // seeding again restarts the stream
    // A bound of 0 returns the whole word, any other the remainder: 3499211612 % 1000 = 612.
    EXPECT_EQ(random.Next(1000), 612u);
    EXPECT_EQ(random.Next(1000), 302u);

    for (const uint32_t seed : {0u, 1u, 5489u, 0xFFFFFFFFu}) {
        random.Seed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 3000; ++i) {  // several refills
            // The bound starts at 1, where the only result is 0, and grows to 23749082. It is
            // never 0, which would make the reference's remainder undefined.
            const uint32_t n = 1 + static_cast<uint32_t>(i) * 7919u;
            ASSERT_EQ(random.Next(n), static_cast<uint32_t>(reference()) % n)
                << "seed " << seed << " draw " << i;
        }
    }
}

// Kept at namespace scope because FakeNow is passed as a plain function and cannot capture a
// local.
uint32_t g_fakeNow = 0;
uint32_t FakeNow() {
    return g_fakeNow;
}

TEST(Mt19937, UnseededSeedsItselfFromTheTimeOnTheFirstDraw) {
    g_fakeNow = 1700000000u;
    CMt19937     first(&FakeNow);
    CMt19937     second(&FakeNow);  // built within the same second: the same stream
    std::mt19937 reference(1700000000u);
    for (int i = 0; i < 10; ++i) {
        const uint32_t expected = static_cast<uint32_t>(reference());
        EXPECT_EQ(first.Next(0), expected);
        EXPECT_EQ(second.Next(0), expected);
    }
    g_fakeNow = 42;  // the time is read only once
    EXPECT_EQ(first.Next(0), static_cast<uint32_t>(reference()));
}

TEST(Mt19937, RangeStaysInsideItsBoundsAndReachesThem) {
    struct Case {
        int32_t lo, hi;
    };
    const Case cases[] = {{0, 3}, {4, 24}, {-5, 5}, {7, 7}};
    CMt19937   random;
    random.Seed(99);
    for (const Case& c : cases) {
        // One counter per value, indexed by the offset from lo so that negative ranges work. The
        // widest range has 21 values, about 95 hits each in 2000 draws, and the fixed seed makes
        // the outcome the same on every run.
        std::vector<int> seen(static_cast<size_t>(c.hi - c.lo + 1));
        for (int i = 0; i < 2000; ++i) {
            const int32_t v = random.Range(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            ++seen[static_cast<size_t>(v - c.lo)];
        }
        for (const int count : seen) {
            EXPECT_GT(count, 0) << c.lo << ".." << c.hi;
        }
    }
    // The whole 32-bit range: the span wraps to 0, which means the whole word.
    random.Seed(7);
    std::mt19937 reference(7);
    // The sum is formed in unsigned arithmetic, where wrapping is defined, and only then converted
    // to signed.
    EXPECT_EQ(random.Range(INT32_MIN, INT32_MAX),
              static_cast<int32_t>(static_cast<uint32_t>(INT32_MIN) + reference()));
}

bool IsPrime(int value) {
    if (value < 2) {
        return false;
    }
    for (int d = 2; d * d <= value; ++d) {
        if (value % d == 0) {
            return false;
        }
    }
    return true;
}

// Returns the value itself when it is prime; anything below 2 climbs to 2.
int FirstPrimeFrom(int value) {
    while (!IsPrime(value)) {
        ++value;
    }
    return value;
}

TEST(PrimeShuffle, PrimeTableFollowsItsRule) {
    std::vector<int> expected;
    for (int v = 2; v < 1010; ++v) {
        if (IsPrime(v)) {
            expected.push_back(v);
        }
    }
    ASSERT_EQ(expected.size(), 169u);
    // Three primes that the steps of 50 do not produce. They are pushed first, so the sort below
    // is needed to put them in their places. With the 80 stepped ones this part has 83 entries, so
    // the next part starts at index 169 + 83 = 252.
    std::vector<int> fifties = {2113, 2557, 2767};
    for (int m = 1050; m <= 5000; m += 50) {
        fifties.push_back(FirstPrimeFrom(m));
    }
    std::sort(fifties.begin(), fifties.end());
    expected.insert(expected.end(), fifties.begin(), fifties.end());
    for (int m = 5100; m <= 10000; m += 100) {
        expected.push_back(m == 6200 ? 6211 : FirstPrimeFrom(m));
    }
    for (int m = 10500; m <= 24500; m += 500) {
        expected.push_back(m == 16000 ? 16033 : FirstPrimeFrom(m));
    }
    ASSERT_EQ(expected.size(), 331u);
    EXPECT_EQ(FirstPrimeFrom(6200), 6203);  // the two exceptions are real exceptions
    EXPECT_EQ(FirstPrimeFrom(16000), 16001);

    const auto table = CPrimeShuffle::PrimeTable();
    EXPECT_EQ(std::vector<int>(table.begin(), table.end()), expected);
    EXPECT_EQ(table[252], 5101);
    EXPECT_EQ(table[330], 24509);
    // Some expected entries are typed in rather than searched for, so primality is checked
    // separately.
    for (const int p : table) {
        EXPECT_TRUE(IsPrime(p)) << p;
    }
}

std::vector<int32_t> Drain(CPrimeShuffle& shuffle) {
    std::vector<int32_t> out;
    for (int32_t v = shuffle.Next(); v != -1; v = shuffle.Next()) {
        out.push_back(v);
        // Ends the loop if the shuffle never reports its end; the largest one drained here has
        // 24510 values.
        if (out.size() > 100000) {
            break;
        }
    }
    return out;
}

TEST(PrimeShuffle, KnownPermutations) {
    struct Case {
        int32_t              n, i1, i2, i3;
        int32_t              prime, step;
        std::vector<int32_t> order;
    };
    // The orders are running multiples of the step modulo the prime, leaving out results of n or
    // more. For n = 5, 248 % 5 = 3 gives 3, 1, 4, 2, 0. For n = 8, 270 % 11 = 6 gives 6, 1, 7, 2,
    // 8, 3, 9, 4, 10, 5, 0, from which 8, 9 and 10 drop out. A step of -1 means it is not
    // compared.
    const Case cases[] = {
        {1, 0, 5, 33, 2, -1, {0}},
        {5, 0, 5, 33, 5, 248, {3, 1, 4, 2, 0}},
        {8, 0, 5, 33, 11, 270, {6, 1, 7, 2, 3, 4, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        CPrimeShuffle shuffle(c.n, c.i1, c.i2, c.i3);
        EXPECT_EQ(shuffle.GetPrime(), c.prime);
        if (c.step >= 0) {
            EXPECT_EQ(shuffle.GetStep(), c.step);
        }
        EXPECT_EQ(Drain(shuffle), c.order);
        EXPECT_EQ(shuffle.Next(), -1);  // stays exhausted
        shuffle.Restart();
        EXPECT_EQ(Drain(shuffle), c.order);
    }
}

// Restarting mid-way gives the same permutation from its beginning.
TEST(PrimeShuffle, RestartMidWay) {
    CPrimeShuffle shuffle(8, 0, 5, 33);
    EXPECT_EQ(shuffle.Next(), 6);
    EXPECT_EQ(shuffle.Next(), 1);
    shuffle.Restart();
    EXPECT_EQ(shuffle.Next(), 6);
}

TEST(PrimeShuffle, EveryValueOnceAndZeroLast) {
    for (int32_t n = 1; n <= 300; ++n) {
        // The first, a middle and the last valid index of the 331-entry table.
        for (const int32_t i1 : {0, 100, 330}) {
            CPrimeShuffle              shuffle(n, i1, 5, 33);
            const std::vector<int32_t> order = Drain(shuffle);
            ASSERT_EQ(order.size(), static_cast<size_t>(n)) << n;
            std::vector<bool> seen(static_cast<size_t>(n));
            for (const int32_t v : order) {
                // The range is tested before the lookup, so a bad value fails the test instead of
                // indexing outside seen.
                ASSERT_TRUE(v >= 0 && v < n && !seen[static_cast<size_t>(v)]) << n;
                seen[static_cast<size_t>(v)] = true;
            }
            ASSERT_EQ(order.back(), 0);
            ASSERT_EQ(shuffle.GetPrime(), FirstPrimeFrom(n));
            // A step divisible by the prime would produce 0 at once and never visit the other
            // values.
            ASSERT_NE(shuffle.GetStep() % shuffle.GetPrime(), 0);
        }
    }
    EXPECT_EQ(CPrimeShuffle(7, 0, 0, 0).GetPrime(), 7);
}

// Any index outside the table switches all three bounds to 332, 60 and 6.
TEST(PrimeShuffle, IndexOutsideTheTableUsesFixedBounds) {
    const int32_t  n = 12;
    std::mt19937   reference(n);
    // The three bounds use successive words of a generator seeded with n, so these lines must keep
    // their order.
    const uint32_t a    = static_cast<uint32_t>(reference()) % 332 + 1;
    const uint32_t b    = static_cast<uint32_t>(reference()) % 60 + 1;
    const uint32_t c    = static_cast<uint32_t>(reference()) % 6 + 1;
    int32_t        step = static_cast<int32_t>((n * (n * a + b) + c) & 0x3FFFFFFF);
    // 13 is the prime for n = 12; a step that is a multiple of it is moved on by one.
    if (step % 13 == 0) {
        ++step;
    }
    for (const auto& idx : {std::array{331, 0, 0}, std::array{0, 331, 0}, std::array{0, 0, 1000},
                            std::array{-1, 0, 0}}) {
        const CPrimeShuffle shuffle(n, idx[0], idx[1], idx[2]);
        EXPECT_EQ(shuffle.GetStep(), step) << idx[0] << "," << idx[1] << "," << idx[2];
        EXPECT_EQ(shuffle.GetPrime(), 13);
    }
}

TEST(PrimeShuffle, SizesOutsideTheTableStaySafe) {
    // Zero and negative sizes are exhausted from the start.
    CPrimeShuffle empty(0, 0, 5, 33);
    EXPECT_EQ(empty.Next(), -1);
    CPrimeShuffle negative(-4, 0, 5, 33);
    EXPECT_EQ(negative.Next(), -1);

    // The table ends at 24509, so the prime for this size has to be found by searching, and the
    // permutation must still be complete and end in 0.
    CPrimeShuffle large(24510, 0, 5, 33);  // past the last table prime
    EXPECT_EQ(large.GetPrime(), FirstPrimeFrom(24510));
    const std::vector<int32_t> order = Drain(large);
    EXPECT_EQ(order.size(), 24510u);
    EXPECT_EQ(order.back(), 0);
}

}  // namespace
