/*
 * Pins down how attribute text becomes integers, reals, booleans and colours. An empty optional
 * means the text is unusable, which keeps it apart from a valid zero. Numbers must be used up to
 * the last character, while colours are read more loosely.
 */
#include "2DControl/XmlValue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(XmlValue, Integers) {
    // Fractions round to the nearest integer and halves go to the even one: 2.5 gives 2, 3.5 gives
    // 4 and .5 gives 0. Blanks around the number are accepted, but trailing letters are not, and a
    // value past the 32-bit range is rejected rather than clamped.
    const struct {
        const char*            text;
        std::optional<int32_t> value;
    } cases[] = {
        {"12", 12},          {"-7", -7},           {"+3", 3},          {" 42 ", 42},
        {"2.5", 2},          {"3.5", 4},           {"-2.5", -2},       {"0.49", 0},
        {"1e2", 100},        {".5", 0},            {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},                {"2147483648", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"12px", std::nullopt},
        {"1e", std::nullopt},  {"-", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XmlToInt(c.text), c.value);
    }
}

TEST(XmlValue, UnsignedRealsAndBooleans) {
    EXPECT_EQ(XmlToUint("4294967295"), 4294967295u);
    // Rejected, not wrapped to 4294967295.
    EXPECT_EQ(XmlToUint("-1"), std::nullopt);
    EXPECT_EQ(XmlToUint("abc"), std::nullopt);
    EXPECT_EQ(XmlToFloat("0.65"), 0.65f);
    EXPECT_EQ(XmlToFloat("-1.5e1"), -15.0f);
    // Above the largest float, about 3.4e38, so there is no result rather than infinity.
    EXPECT_EQ(XmlToFloat("1e39"), std::nullopt);
    EXPECT_EQ(XmlToFloat("1,5"), std::nullopt);

    // Words match in any case, and any other number than zero is true. 0.5 is true, so the number
    // is not rounded to an integer first, which would make it 0.
    const struct {
        const char*         text;
        std::optional<bool> value;
    } booleans[] = {
        {"TRUE", true}, {"true", true}, {"1", true},      {"-3", true},         {"0.5", true},
        {"0", false},   {"False", false}, {"0.0", false}, {"yes", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : booleans) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XmlToBool(c.text), c.value);
    }
}

TEST(XmlValue, ColoursReadLikeTheHexScanner) {
    // Reading stops at the first character that is not a hex digit, so 12zz gives 0x12, and a
    // minus sign wraps around to 0xFFFFFFFF. Text that starts with no digit at all has no value,
    // though a bare 0x counts as zero.
    const struct {
        const char*             text;
        std::optional<uint32_t> value;
    } cases[] = {
        {"ff000000", 0xFF000000u}, {"0xFF55FFED", 0xFF55FFEDu}, {"  7f", 0x7Fu},
        {"12zz", 0x12u},           {"0x", 0u},                  {"-1", 0xFFFFFFFFu},
        {"zz", std::nullopt},      {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XmlToColour(c.text), c.value);
    }
}

}  // namespace
