#include "platform/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each step: the loop asks at `now` how long to wait, and starts a frame when told 0.
struct PacerStep {
    uint32_t now;
    uint32_t wait;
};

void Drive(CFramePacer& pacer, const std::vector<PacerStep>& steps) {
    for (const PacerStep& step : steps) {
        SCOPED_TRACE(step.now);
        EXPECT_EQ(pacer.TimeToNextFrame(step.now), step.wait);
        if (step.wait == 0) {
            pacer.FrameStarted(step.now);
        }
    }
}

TEST(FramePacer, FramesFallDueOnTheRefreshGrid) {
    const struct {
        const char*            name;
        int                    rate;
        uint32_t               start;
        std::vector<PacerStep> steps;
    } cases[] = {
        // 60 Hz is 16.666 ms: due at 16, 33, 49 ms, not on a drifting 16 ms grid.
        {"60 Hz", 60, 0, {{0, 0}, {1, 15}, {16, 0}, {30, 3}, {33, 0}, {45, 4}, {49, 0}}},
        // A frame a little late keeps the grid: the next is due sooner.
        {"late but within a period", 60, 0, {{0, 0}, {20, 0}, {25, 8}, {33, 0}}},
        // A frame a whole period late starts a new grid instead of racing to catch up.
        {"a long stall", 60, 0, {{0, 0}, {100, 0}, {101, 15}, {116, 0}}},
        // The clock wraps after about 49.7 days; the wait does not.
        {"across the wrap", 60, 0xFFFFFFF8u, {{0xFFFFFFF8u, 0}, {0xFFFFFFFFu, 9}, {8, 0}}},
        {"75 Hz", 75, 1000, {{1000, 0}, {1010, 3}, {1013, 0}, {1020, 6}, {1026, 0}}},
        {"pacing off", 0, 5, {{5, 0}, {5, 0}, {6, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFramePacer pacer;
        pacer.SetRate(c.rate);
        Drive(pacer, c.steps);
    }
}

TEST(FramePacer, ARateChangeStartsAfresh) {
    CFramePacer pacer;
    pacer.SetRate(60);
    Drive(pacer, {{0, 0}, {5, 11}});
    pacer.SetRate(120);
    Drive(pacer, {{5, 0}, {6, 7}, {13, 0}});
}

}  // namespace
