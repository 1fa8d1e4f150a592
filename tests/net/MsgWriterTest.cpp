// The tests' message writer, which every test's replies go through: pinned by the bytes each
// field gives on the wire, and its cut and continued messages.

#include "MsgWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(MsgWriter, EachFieldWritesItsWidthLittleEndianAndATextItsBytesAndOneNul) {
    const struct {
        const char*          name;
        MsgWriter            written;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"u8", MsgWriter().u8(0xAB), {0xAB}},
        {"u16", MsgWriter().u16(0x1234), {0x34, 0x12}},
        {"i16", MsgWriter().i16(-2), {0xFE, 0xFF}},
        {"u32", MsgWriter().u32(0x01020304), {0x04, 0x03, 0x02, 0x01}},
        {"i32", MsgWriter().i32(-18), {0xEE, 0xFF, 0xFF, 0xFF}},
        {"f32", MsgWriter().f32(1.0f), {0x00, 0x00, 0x80, 0x3F}},
        {"str", MsgWriter().str("ab"), {'a', 'b', 0}},
        {"empty str", MsgWriter().str(""), {0}},
        {"str ends at a NUL", MsgWriter().str(std::string("a\0b", 3)), {'a', 0}},
        {"runs", MsgWriter().u8s({1, 2}).i32s({3}), {1, 2, 3, 0, 0, 0}},
        {"bytes as they are", MsgWriter().bytes({'o', 'k'}), {'o', 'k'}},
        {"put by type", MsgWriter().put(uint16_t{7}).put(int8_t{-1}), {7, 0, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written.Body(), c.bytes);
    }
}

TEST(MsgWriter, ReadsFromTheStartAndCutsOrContinuesWithoutTouchingTheWhole) {
    MsgWriter whole(42);
    whole.i32(7).u8(1);
    CMsg& msg = whole.Get();
    EXPECT_EQ(msg.GetID(), 42);
    int32_t first = 0;
    msg.ReadData(&first, 4);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(whole.Get().GetRemaining(), 5u) << "each Get reads from the start again";

    const CMsg cut = whole.Truncated(2);
    EXPECT_EQ(cut.GetID(), 42);
    EXPECT_EQ(cut.GetBodySize(), 3u);
    EXPECT_EQ(CutShort(cut, 10).GetBodySize(), 0u) << "a cut past the body leaves it empty";

    CMsg copy = whole.Copy();
    EXPECT_EQ(MsgWriter(copy).u8(9).Body(), (std::vector<uint8_t>{7, 0, 0, 0, 1, 9}));
    EXPECT_EQ(whole.Body(), (std::vector<uint8_t>{7, 0, 0, 0, 1})) << "the copy is apart";
    EXPECT_EQ(whole.As(43).GetID(), 43);
    EXPECT_EQ(IntsMsg(5, {1, -1}).GetBodySize(), 8u);
}

}  // namespace
