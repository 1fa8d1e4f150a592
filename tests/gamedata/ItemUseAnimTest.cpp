#include "gamedata/item/ItemUseAnim.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ItemUseAnim, FramesAndFrameTimeByItemCode) {
    struct Case {
        int32_t code;
        int32_t frames;
        int32_t frameTime;
    };
    const Case cases[] = {
        {101314, 6, 400},
        {102002, 8, 200},
        {101317, 10, 200},
        {102001, 10, 200},
        {102003, 10, 200},
        {102004, 10, 200},
        {102017, 10, 200},
        {102020, 10, 200},
        {102022, 10, 200},
        {102025, 10, 200},
        // Neighbours of the listed codes have no animation.
        {102023, 0, 0},
        {102024, 0, 0},
        {102026, 0, 0},
        {102016, 0, 0},
        {102005, 0, 0},
        {102000, 0, 0},
        {101313, 0, 0},
        {101315, 0, 0},
        {101316, 0, 0},
        {101318, 0, 0},
        {0, 0, 0},
        {-1, 0, 0},
        {INT_MIN, 0, 0},
        {INT_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t frameTime = 12345;  // always overwritten
        EXPECT_EQ(SetItemUseAnim(c.code, frameTime), c.frames) << c.code;
        EXPECT_EQ(frameTime, c.frameTime) << c.code;
    }
}

}  // namespace
