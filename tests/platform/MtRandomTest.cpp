#include "platform/MtRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The textbook MT11213B in array form: x[k + n] = x[k + m] ^ twist(x[k], x[k + 1]), output k is
// the tempered x[n + k].
class CReferenceMt11213b {
public:
    explicit CReferenceMt11213b(std::vector<uint32_t> initial) : m_x(std::move(initial)) {}

    static CReferenceMt11213b SeededLikeTheGame() {
        std::vector<uint32_t> x(kN);
        uint32_t              v = 4357;
        for (uint32_t& word : x) {
            word = v *= 69069u;
        }
        return CReferenceMt11213b(std::move(x));
    }

    // The reference implementation's integer seeding, for its published check value.
    static CReferenceMt11213b SeededWith(uint32_t seed) {
        std::vector<uint32_t> x(kN);
        x[0] = seed;
        for (uint32_t i = 1; i < kN; ++i) {
            x[i] = 1812433253u * (x[i - 1] ^ (x[i - 1] >> 30)) + i;
        }
        return CReferenceMt11213b(std::move(x));
    }

    uint32_t Word(size_t k) {
        while (m_x.size() <= k) {
            const size_t   j = m_x.size() - kN;
            const uint32_t y = (m_x[j] & 0xFFF80000u) | (m_x[j + 1] & 0x7FFFFu);
            m_x.push_back(m_x[j + kM] ^ (y >> 1) ^ ((m_x[j + 1] & 1u) ? 0xCCAB8EE7u : 0u));
        }
        return m_x[k];
    }

    uint32_t Output(size_t k) { return Temper(Word(kN + k)); }

    static uint32_t Temper(uint32_t y) {
        y ^= y >> 11;
        y ^= (y << 7) & 0x31B6AB00u;
        y ^= (y << 15) & 0xFFE50000u;
        return y ^ (y >> 17);
    }

    static constexpr size_t kN = 351;
    static constexpr size_t kM = 175;

private:
    std::vector<uint32_t> m_x;
};

TEST(MtRandom, ReferenceRecurrenceMatchesThePublishedCheckValue) {
    CReferenceMt11213b reference = CReferenceMt11213b::SeededWith(5489);
    EXPECT_EQ(reference.Output(9999), 3809585648u);
}

TEST(MtRandom, DeliversTheMt11213bSequenceOfTheGameSeed) {
    CMtRandom          random;
    CReferenceMt11213b reference = CReferenceMt11213b::SeededLikeTheGame();
    EXPECT_EQ(random.GetState()[0], 4357u * 69069u);
    for (size_t k = 0; k < 5000; ++k) {  // more than seven refills of alternating halves
        ASSERT_EQ(random.Next(), reference.Output(k)) << "draw " << k;
    }
}

TEST(MtRandom, HalvesRefillAtTheirBoundaries) {
    CMtRandom          random;
    CReferenceMt11213b reference = CReferenceMt11213b::SeededLikeTheGame();
    EXPECT_EQ(random.GetIndex(), 351);
    EXPECT_EQ(random.GetState()[351], 0u);

    // The first draw fills the second half and returns its first word.
    const uint32_t first = random.Next();
    EXPECT_EQ(first, CReferenceMt11213b::Temper(random.GetState()[351]));
    EXPECT_EQ(random.GetState()[351], reference.Word(351));
    EXPECT_EQ(random.GetState()[701], reference.Word(701));

    random.Skip(350);
    EXPECT_EQ(random.GetIndex(), 702);
    EXPECT_EQ(random.GetState()[0], 4357u * 69069u);  // not refilled yet

    // The next draw fills the first half from the second and returns its new first word.
    const uint32_t afterHalf = random.Next();
    EXPECT_EQ(afterHalf, CReferenceMt11213b::Temper(random.GetState()[0]));
    EXPECT_EQ(random.GetState()[0], reference.Word(702));
    EXPECT_EQ(random.GetState()[350], reference.Word(1052));
    EXPECT_EQ(random.GetIndex(), 1);
}

TEST(MtRandom, ProcessWideGeneratorStartsFromTheSameSeed) {
    CMtRandom& shared = GetMtRandom();
    EXPECT_EQ(&shared, &GetMtRandom());
    CMtRandom fresh;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(shared.Next(), fresh.Next());
    }
}

}  // namespace
