/*
 * Checks that the slot allocator reuses a freed slot before it opens a higher one, and that its
 * count is a high-water mark.
 */
#include "system/BitVector.h"

#include <gtest/gtest.h>

namespace {

TEST(SlotAllocator, HandsOutTheLowestFreeSlotAndKeepsItsCount) {
    CSlotAllocator slots(10240);
    EXPECT_TRUE(slots.IsEmpty());
    EXPECT_EQ(slots.FindFirstClear(), 0u);
    EXPECT_EQ(slots.Allocate(), 0u);
    EXPECT_EQ(slots.GetCount(), 1u);
    EXPECT_EQ(slots.Allocate(), 1u);
    EXPECT_EQ(slots.Allocate(), 2u);

    // Clearing the bit directly makes slot 1 free without a call to Free, so the next Allocate
    // returns 1, not 3.
    slots.Bits().Ref(1).Clear();
    EXPECT_FALSE(slots.Bits().Ref(1).Get());
    EXPECT_EQ(slots.FindFirstSet(), 0u);
    EXPECT_EQ(slots.Allocate(), 1u);
    EXPECT_EQ(slots.GetLast(), 1u);
    EXPECT_EQ(slots.GetCount(), 3u);

    for (uint32_t slot = 0; slot < 3; ++slot) {
        slots.Free(slot);
    }
    EXPECT_TRUE(slots.IsEmpty());
    EXPECT_EQ(slots.GetCount(), 3u);  // the count never shrinks
    EXPECT_EQ(slots.FindFirstSet(), 3u);
}

TEST(SlotAllocator, ExhaustionHandsOutNothing) {
    CSlotAllocator slots(33);  // crosses a word boundary
    for (uint32_t i = 0; i < 33; ++i) {
        ASSERT_EQ(slots.Allocate(), i);
    }
    EXPECT_EQ(slots.Allocate(), CSlotAllocator::INVALID_SLOT);
    EXPECT_EQ(slots.GetCount(), 33u);
    slots.Free(32);
    EXPECT_EQ(slots.Allocate(), 32u);
}

TEST(BitVector, BitsOutsideTheSetReadClearAndIgnoreWrites) {
    CBitVector bits(40);
    bits.Set(39);
    // Index 40 is one past the end yet would still fit in the second 32-bit word, so the write has
    // to be checked against the size.
    bits.Set(40);
    EXPECT_TRUE(bits.Ref(39));
    EXPECT_FALSE(bits.Test(40));
    EXPECT_FALSE(bits.Test(38));
    bits.Ref(39).Clear();
    EXPECT_FALSE(bits.Test(39));
}

}  // namespace
