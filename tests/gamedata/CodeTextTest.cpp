// The one lookup behind the reply tables: the first row with the code wins, a missing code gives
// null, and the text comes back as the row's own pointer (the shop tells its limit text apart by
// the pointer).

#include "gamedata/CodeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr CodeText TABLE[] = {{-1, "first -1"}, {0, "zero"}, {-1, "second -1"}, {7, "seven"}};

TEST(CodeText, TheFirstRowWithTheCodeGivesItsOwnText) {
    struct Case {
        int32_t     code;
        const char* text;
    };
    for (const Case& c : {Case{0, TABLE[1].text}, Case{-1, TABLE[0].text}, Case{7, TABLE[3].text},
                          Case{1, nullptr}, Case{-2, nullptr}, Case{INT32_MIN, nullptr}}) {
        SCOPED_TRACE(std::to_string(c.code));
        EXPECT_EQ(TextForCode(TABLE, c.code), c.text);
    }
    EXPECT_EQ(TextForCode({}, 0), nullptr) << "an empty table has no text";
    static_assert(TextForCode(TABLE, 7) == TABLE[3].text, "the lookup runs at compile time too");
}

}  // namespace
