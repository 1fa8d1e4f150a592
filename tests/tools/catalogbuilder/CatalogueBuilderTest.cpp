/*
 * Feeds small catalogue sources to the builder and checks the Lua text it writes, or the exact
 * message for a line it refuses. Texts go in as UTF-8 and come out as GBK bytes in decimal
 * escapes.
 */
#include "CatalogueBuilder.h"

#include <gtest/gtest.h>

namespace {

TEST(CatalogueBuilder, TextsBecomeGbkEscapesThatNoDigitCanExtend) {
    std::string lua, error;
    // Lua reads at most three digits after a backslash, so padded escapes keep the 1 after \203 a
    // character of its own. The quote, byte 34, becomes \034 for the same reason.
    ASSERT_TRUE(BuildSandboxCatalogue("stamp 7\n# a comment\nitem 1 2201 0 300 -1 1 夹克1\"\n"
                                      "set 560001 1 2 3 0 0 0\nowned 2201 -1 1 永久 a\\b\n",
                                      lua, error))
        << error;
    EXPECT_NE(lua.find("stamp = 7,"), std::string::npos);
    // "夹克" is GBK BC D0 BF CB; the digit after it stays a digit.
    EXPECT_NE(lua.find(R"(name = "\188\208\191\2031\034"})"), std::string::npos) << lua;
    EXPECT_NE(lua.find("{code = 560001, slots = {1, 2, 3, 0, 0, 0}},"), std::string::npos);
    EXPECT_NE(lua.find(R"(validity = "\211\192\190\195", name = "a\092b")"), std::string::npos)
        << lua;
    for (const char c : lua) {
        // Without the cast, a signed char above 0x7F would be negative and pass.
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    }
}

TEST(CatalogueBuilder, ABadLineIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"stamp x\n", "line 1: expected: stamp N"},
        {"\nitem 1 2 3\n", "line 2: expected: item ID CODE CURRENCY PRICE DAYS FORSALE NAME"},
        {"item 1 2 0 3 -1 1 \n", "line 1: a text of 0 GBK bytes; 1 to 49 fit"},
        {"owned 1 -1 0 永久永久永久永久永久永 x\n", "line 1: a text of 22 GBK bytes; 1 to 20 fit"},
        {"set 1 2 3\n", "line 1: expected: set CODE and six item codes"},
        {"owned 1 -1 0 x 😀\n", "line 1: GBK cannot hold the text"},
        {"shop 1\n", "line 1: unknown line kind 'shop'"},
    };
    for (const auto& [source, message] : cases) {
        SCOPED_TRACE(source);
        std::string lua, error;
        EXPECT_FALSE(BuildSandboxCatalogue(source, lua, error));
        EXPECT_EQ(error, message);
    }
}

}  // namespace
