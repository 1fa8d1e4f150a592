#include "gamedata/social/RingNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

// The intimate table holds the ten couple rings in its own order and one ring of its own.
TEST(RingNames, IntimateTableReordersTheCoupleRings) {
    const int coupleOf[] = {1, 2, 3, 4, 5, 9, 6, 7, 0, 10, 8};
    std::set<std::string> names;
    for (int ring = 1; ring <= 11; ++ring) {
        const std::string& name = IntimateRingName(ring);
        ASSERT_FALSE(name.empty()) << ring;
        names.insert(name);
        if (coupleOf[ring - 1] != 0) {
            EXPECT_EQ(name, CoupleRingName(coupleOf[ring - 1])) << ring;
        }
    }
    EXPECT_EQ(names.size(), 11u);
}

TEST(RingNames, NumbersOutsideTheTablesNameNothing) {
    for (const int ring : {0, -1, 12, 255, INT_MIN, INT_MAX}) {
        EXPECT_TRUE(CoupleRingName(ring).empty()) << ring;
        EXPECT_TRUE(IntimateRingName(ring).empty()) << ring;
    }
    EXPECT_TRUE(CoupleRingName(11).empty());
    EXPECT_FALSE(CoupleRingName(10).empty());
}

}  // namespace
