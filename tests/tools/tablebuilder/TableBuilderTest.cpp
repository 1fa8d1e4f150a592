#include "TableBuilder.h"

#include <gtest/gtest.h>

#include "gamedata/ProifoTable.h"
#include "platform/Gbk.h"

namespace {

TEST(TableBuilder, ItemTextsInTheirFileLayout) {
    std::string index, records, error;
    ASSERT_TRUE(BuildProifo("# sample\n5 中 文\r\n\n70000 x\n", index, records, error)) << error;
    EXPECT_EQ(index, std::string("\x02\0\0\0\x05\0\0\0\x70\x11\x01\0", 12));
    ASSERT_EQ(records.size(), 256u);
    EXPECT_EQ(records.substr(0, 6), Gbk("中 文") + std::string(1, '\0'));
    EXPECT_EQ(records[128], 'x');

    CProifoTable table;
    ASSERT_TRUE(table.Parse(index, records));
    std::string text;
    ASSERT_TRUE(table.Find(5, text));
    EXPECT_EQ(text, Gbk("中 文"));
}

TEST(TableBuilder, RefusesWhatTheFilesCannotHold) {
    const char* const bad[] = {"x12 text\n", "12a b\n", "-1 text\n"};
    std::string       index, records, error;
    for (const char* const source : bad) {
        SCOPED_TRACE(source);
        EXPECT_FALSE(BuildProifo(source, index, records, error));
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
    const std::string tooLong = "5 " + std::string(128, 'a') + "\n";
    EXPECT_FALSE(BuildProifo(tooLong, index, records, error));

    std::string gbk;
    ASSERT_TRUE(TableToGbk("1 舞\n2 b", gbk, error));
    EXPECT_EQ(gbk, "1 " + Gbk("舞") + "\n2 b\n");
    EXPECT_FALSE(TableToGbk("ok\n\xF0\x9F\x98\x80\n", gbk, error));  // an emoji has no GBK form
    EXPECT_EQ(error, "line 2 has no GBK form");
}

}  // namespace
