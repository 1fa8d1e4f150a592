#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, ManualClockIsDrivenByHand) {
    {
        CManualClockScope clock(1000);
        EXPECT_TRUE(ClockIsManual());
        EXPECT_EQ(ClockNowMs(), 1000u);
        clock.Advance(250);
        EXPECT_EQ(ClockNowMs(), 1250u);
    }
    EXPECT_FALSE(ClockIsManual());
}

TEST(Clock, ComparisonsSurviveTheWrap) {
    CManualClockScope clock(0xFFFFFF00u);
    const uint32_t    stamp = ClockNowMs();
    clock.Advance(0x200);  // past the wrap
    const uint32_t now = ClockNowMs();
    EXPECT_LT(now, stamp);  // raw values wrapped
    EXPECT_TRUE(ClockIsAfter(now, stamp));
    EXPECT_FALSE(ClockIsAfter(stamp, now));
    EXPECT_FALSE(ClockIsAfter(now, now));
    EXPECT_EQ(ClockElapsed(stamp, now), 0x200u);
}

TEST(Clock, RealClockDoesNotGoBack) {
    const uint32_t a = ClockNowMs();
    const uint32_t b = ClockNowMs();
    EXPECT_FALSE(ClockIsAfter(a, b));
}

}  // namespace
