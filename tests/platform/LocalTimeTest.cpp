/*
 * Checks the program's time source and tick timer against a hand-moved clock, so exact millisecond
 * values can be expected without waiting. Each test opens a CManualClockScope before creating the
 * object, because the first frame delta is measured from creation. Clock advances then alternate
 * with calls such as RunRealTime, SetStep or Tick, and the readings they leave behind are
 * compared.
 */
#include "platform/LocalTime.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace {

TEST(LocalTime, FollowsTheClockAndMeasuresFrames) {
    CManualClockScope clock(1000);
    auto              time = CreateLocalTime();
    EXPECT_EQ(time->GetTime(), 1000u);
    clock.Advance(16);
    EXPECT_EQ(time->GetTime(), 1016u);
    // The first frame runs from the creation of the object: 1016 - 1000 = 16.
    time->RunRealTime();
    EXPECT_EQ(time->GetFrameDelta(), 16u);
    clock.Advance(40);
    time->RunRealTime();
    EXPECT_EQ(time->GetFrameDelta(), 40u);

    time->SetTime(5);
    EXPECT_EQ(time->GetTime(), 5u);
    clock.Advance(3);
    EXPECT_EQ(time->GetTime(), 8u);
}

TEST(LocalTime, IsElapsedWithAndWithoutReset) {
    CManualClockScope clock(0);
    auto              time  = CreateLocalTime();
    uint32_t          stamp = 0;
    struct Step {
        uint32_t advance;
        bool     reset;
        bool     elapsed;
        uint32_t stampAfter;
    };
    const Step steps[] = {
        {59999, true, false, 0},  // not yet
        {1, false, true, 0},      // exactly the interval; no reset keeps the stamp
        {10, true, true, 60010},  // reset takes the current time
        {59999, true, false, 60010}, {1, true, true, 120010},
    };
    for (const Step& s : steps) {
        clock.Advance(s.advance);
        EXPECT_EQ(time->IsElapsed(stamp, 60000, s.reset), s.elapsed) << time->GetTime();
        // A call that has not elapsed must leave the stamp alone even when reset is asked for: the
        // fourth step reads 120009, just 59999 after 60010.
        EXPECT_EQ(stamp, s.stampAfter);
    }
}

TEST(LocalTime, StampsComparedAcrossTheWrap) {
    CManualClockScope clock(0xFFFFFF00u);
    auto              time  = CreateLocalTime();
    uint32_t          stamp = time->GetTime();
    clock.Advance(0x80);
    // stamp + 0x100 wraps to 0, so a test of now >= stamp + interval would fire here at
    // 0xFFFFFF80; the unsigned difference is still 0x80.
    EXPECT_FALSE(time->IsElapsed(stamp, 0x100, true));
    clock.Advance(0x80);  // the clock wraps to 0
    EXPECT_EQ(time->GetTime(), 0u);
    EXPECT_TRUE(time->IsElapsed(stamp, 0x100, true));
    EXPECT_EQ(stamp, 0u);
    time->RunRealTime();
    EXPECT_EQ(time->GetFrameDelta(), 0x100u);
}

TEST(LocalTime, FixedStepHoldsTheTimeUntilSetAndResumesWithoutAJump) {
    CManualClockScope clock(100);
    auto              time = CreateLocalTime();
    // The capture frames: each advances the program time by exactly 50 ms.
    for (int frame = 1; frame <= 3; ++frame) {
        clock.Advance(123);  // however long the frame really took
        // The first pass reads 223 and sets 273; from then on the time is held, so the later
        // passes give 323 and 373.
        time->SetTime(time->GetTime() + 50);
        time->SetStep(50);
        EXPECT_EQ(time->GetFrameDelta(), 50u);
    }
    EXPECT_EQ(time->GetTime(), 100u + 123 + 50 + 50 + 50);  // real until the first step
    clock.Advance(1000);
    EXPECT_EQ(time->GetTime(), 373u);  // held

    // Counting resumes from the held 373, and the 1000 ms that passed meanwhile are dropped.
    time->RunRealTime();
    EXPECT_EQ(time->GetTime(), 373u);
    clock.Advance(20);
    time->RunRealTime();
    EXPECT_EQ(time->GetTime(), 393u);
    EXPECT_EQ(time->GetFrameDelta(), 20u);
}

TEST(NormalTimer, CountsTicksAndTheirSpacing) {
    CManualClockScope clock(0xFFFFFFF0u);
    auto              timer = CreateNormalTimer();
    timer->Setup(0, 0);
    clock.Advance(0x20);
    timer->Tick();
    // A second tick at the same moment still counts as a frame.
    timer->Tick();
    clock.Advance(16);
    timer->Tick();
    EXPECT_EQ(timer->GetFrameCount(), 3u);
    EXPECT_EQ(timer->GetTickDelta(), 16u);
    timer->Setup(0, 0);
    EXPECT_EQ(timer->GetFrameCount(), 0u);
}

}  // namespace
