#include "platform/MrvException.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "TestSupport.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

TEST(MrvException, ThrowErrorLogsThePlaceAndThrowsTheMessage) {
    CTempDir dir;
    {
        CLogMgr log(dir / "log.xml");
        try {
            ThrowError("WindowWnd.cpp", 78, "CWindowWnd::Initialize",
                       "Can't find a suitable display mode!");
            FAIL() << "ThrowError returned";
        } catch (const CMrvException& e) {
            EXPECT_STREQ(e.what(), "Can't find a suitable display mode!");
            const CMrvException copy(e);
            EXPECT_STREQ(copy.what(), e.what());
        }
    }
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((dir / "log.xml").c_str()));
    const pugi::xml_node event = doc.child("RuntimeLog").child("LogEvent");
    EXPECT_STREQ(event.child_value("Type"), "Error");
    EXPECT_STREQ(event.child_value("File"), "WindowWnd.cpp");
    EXPECT_STREQ(event.child_value("Line"), "78");
    EXPECT_STREQ(event.child_value("Function"), "CWindowWnd::Initialize");
    EXPECT_STREQ(event.child_value("Message"), "Can't find a suitable display mode!");
}

TEST(MrvException, LongTextIsCutOnAWholeCharacter) {
    // 'a' then double-byte characters: byte 499 would be the lead byte of a character.
    std::string text = "a";
    while (text.size() < 1000) {
        text += "\xD6\xD0";
    }
    text += "a";  // odd size, so a cut at 499 lands inside a character unless it is careful
    try {
        MRV_THROW("%s%s", "b", text.c_str());
    } catch (const CMrvException& e) {
        const std::string what = e.what();
        EXPECT_LE(what.size(), MRV_EXCEPTION_TEXT_MAX);
        EXPECT_EQ(what.size(), 498u);
        EXPECT_EQ(GbkCutPos(what, what.size()), what.size());
    }
    // Outside text handed as an argument is never read as a format.
    try {
        MRV_THROW("%s", "100%s %n");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "100%s %n");
    }
}

}  // namespace
