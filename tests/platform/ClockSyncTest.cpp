#include "platform/ClockSync.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"
#include "platform/LocalTime.h"

namespace {

struct SyncSample {
    uint32_t send;
    uint32_t server;
    uint32_t recv;
};

TEST(ClockSync, TheOffsetIsServerTimePlusHalfTheRoundTripMinusOurs) {
    struct Case {
        const char* name;
        SyncSample  sample;
        uint32_t    localThen;
        uint32_t    expected;
    };
    const Case cases[] = {
        {"no trip", {1000, 5000, 1000}, 1000, 5000},
        {"a trip of 40 ms", {1000, 5020, 1040}, 1040, 5040},
        {"an odd trip rounds down", {1000, 5000, 1011}, 1011, 5005},
        {"the server behind us", {90000, 100, 90010}, 90110, 205},
        {"our clock wraps in the trip", {0xFFFFFFF0u, 7000, 0x10}, 0x110, 7272},
        {"the server's clock wraps", {500, 0xFFFFFFFFu, 520}, 530, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CClockSync sync;
        EXPECT_EQ(sync.Now(c.localThen), c.localThen);  // unsynchronised: our own clock
        ASSERT_TRUE(sync.AddSample(c.sample.send, c.sample.server, c.sample.recv));
        EXPECT_TRUE(sync.IsSynced());
        EXPECT_EQ(sync.Now(c.localThen), c.expected);
    }
}

TEST(ClockSync, NegativeOrAbsurdRoundTripsAreIgnored) {
    const SyncSample bad[] = {
        {2000, 9000, 1999},                                  // back before it left
        {0x10, 9000, 0xFFFFFFF0u},                           // the same across the wrap
        {1000, 9000, 1001 + CClockSync::MAX_ROUND_TRIP_MS},  // far too long
    };
    CClockSync sync;
    for (const SyncSample& s : bad) {
        EXPECT_FALSE(sync.AddSample(s.send, s.server, s.recv));
    }
    EXPECT_FALSE(sync.IsSynced());
    ASSERT_TRUE(sync.AddSample(1000, 50000, 1010));
    for (const SyncSample& s : bad) {
        EXPECT_FALSE(sync.AddSample(s.send, s.server, s.recv));
    }
    EXPECT_EQ(sync.GetTargetOffset(), 50005 - 1010);
    EXPECT_EQ(sync.GetBestRoundTrip(), 10u);
}

// The sample with the shortest trip of the last SAMPLE_COUNT sets the target; a short trip
// that has left the window no longer counts.
TEST(ClockSync, TheShortestTripOfTheLastFewWins) {
    CClockSync sync;
    uint32_t   t = 10000;
    // Each sample answers with the server time that gives the offset named.
    const auto add = [&](uint32_t trip, int32_t offset) {
        t += 1000;
        ASSERT_TRUE(sync.AddSample(t - trip, t + static_cast<uint32_t>(offset) - trip / 2, t));
    };
    add(80, 100);
    add(20, 200);  // the best so far
    EXPECT_EQ(sync.GetTargetOffset(), 200);
    add(60, 300);
    add(20, 400);  // as short: the newer one wins
    EXPECT_EQ(sync.GetTargetOffset(), 400);
    for (uint32_t i = 0; i < CClockSync::SAMPLE_COUNT - 1; ++i) {
        add(50 + i, 500 + static_cast<int32_t>(i));
        EXPECT_EQ(sync.GetTargetOffset(), 400);
    }
    add(90, 900);  // the trip of 20 has left the window; 50 is the best now
    EXPECT_EQ(sync.GetTargetOffset(), 500);
    EXPECT_EQ(sync.GetBestRoundTrip(), 50u);
}

// A later sample that moves the offset back is slewed in: readings keep going forwards, at no
// less than (1 - 1/SLEW_DIVISOR) of real speed, until the new offset is reached.
TEST(ClockSync, AnOffsetMovedBackIsSlewedAndTimeNeverRunsBackwards) {
    struct Case {
        const char* name;
        uint32_t    start;  // our clock at the first sample
        int32_t     move;   // of the offset, by the second sample
        uint32_t    step;   // ms between readings
    };
    const Case cases[] = {
        {"back 300 ms, read every ms", 1000, -300, 1},
        {"back 300 ms, read every 16 ms", 1000, -300, 16},
        {"back 5 s across the wrap", 0xFFFFF000u, -5000, 7},
        {"forward 200 ms", 1000, 200, 3},
    };
    const int64_t divisor = CClockSync::SLEW_DIVISOR;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CClockSync sync;
        ASSERT_TRUE(sync.AddSample(c.start - 100, c.start + 50000 - 50, c.start));  // trip 100
        uint32_t local = c.start + 500;
        ASSERT_TRUE(sync.AddSample(local - 10, local + 50000 + c.move - 5, local));  // trip 10
        EXPECT_EQ(sync.GetTargetOffset(), 50000 + c.move);
        uint32_t last = sync.Now(local);
        uint32_t time = 0;
        for (time = 0; time < 200000 && sync.GetAppliedOffset() != sync.GetTargetOffset();
             time += c.step) {
            local += c.step;
            const uint32_t now = sync.Now(local);
            ASSERT_FALSE(ClockIsAfter(last, now)) << "at " << time;
            // Within a tenth of real speed, give or take the one ms a step carries over.
            const int64_t gone    = int64_t{now - last} * divisor;
            const int64_t elapsed = int64_t{c.step};
            ASSERT_GE(gone, elapsed * (divisor - 1) - divisor) << "at " << time;
            ASSERT_LE(gone, elapsed * (divisor + 1) + divisor) << "at " << time;
            last = now;
        }
        const uint32_t distance = static_cast<uint32_t>(c.move < 0 ? -c.move : c.move);
        EXPECT_LE(time, distance * CClockSync::SLEW_DIVISOR + c.step);  // it gets there
        EXPECT_EQ(sync.Now(local + 1), local + 1 + 50000 + c.move);
    }
}

TEST(ClockSync, AFarForwardCorrectionJumpsAndResetForgetsTheServer) {
    CClockSync sync;
    ASSERT_TRUE(sync.AddSample(1000, 9000, 1000));
    EXPECT_EQ(sync.Now(1000), 9000u);
    ASSERT_TRUE(sync.AddSample(1100, 9100 + CClockSync::STEP_FORWARD_MS + 1, 1100));
    EXPECT_EQ(sync.Now(1101), 9101 + CClockSync::STEP_FORWARD_MS + 1);

    // Another server far behind: the clock follows it at once rather than stopping for hours.
    sync.Reset();
    EXPECT_FALSE(sync.IsSynced());
    ASSERT_TRUE(sync.AddSample(1200, 50, 1200));
    EXPECT_EQ(sync.Now(1201), 51u);
}

// Readings of our clock that arrive out of order (a stamp taken before the last one) never
// make the synchronised time step back.
TEST(ClockSync, AnOlderLocalReadingReturnsTheLatestTime) {
    CClockSync sync;
    ASSERT_TRUE(sync.AddSample(1000, 7000, 1000));
    EXPECT_EQ(sync.Now(1500), 7500u);
    EXPECT_EQ(sync.Now(1400), 7500u);
    EXPECT_EQ(sync.Now(1600), 7600u);
}

TEST(NormalTimer, GetTimeFollowsTheSamplesOnTheMachineClock) {
    CManualClockScope clock(0xFFFFFF00u);
    auto              timer = CreateNormalTimer();
    EXPECT_FALSE(timer->IsTimeSynced());
    EXPECT_EQ(timer->GetTime(), 0xFFFFFF00u);
    clock.Advance(40);
    EXPECT_TRUE(timer->AddTimeSample(0xFFFFFF00u, 123456, 0xFFFFFF28u));
    EXPECT_EQ(timer->GetTime(), 123476u);
    clock.Advance(0x100);  // across the wrap of our clock
    EXPECT_EQ(timer->GetTime(), 123476u + 0x100);
    EXPECT_EQ(timer->GetBestRoundTrip(), 40u);
    timer->ResetTimeSync();
    EXPECT_FALSE(timer->IsTimeSynced());
}

}  // namespace
