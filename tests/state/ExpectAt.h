#pragma once

// The place check of the dancers' tests: each axis compared as floats are.

#include <gtest/gtest.h>

#include "platform/MrvMath.h"

inline void ExpectAt(const Vec3& got, const Vec3& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}
