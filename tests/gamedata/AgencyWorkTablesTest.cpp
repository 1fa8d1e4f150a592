// The agency's work tables: lines read with bad ones skipped, the technology's name read
// whole and its level found in it on whole characters, and the sample installation's three
// tables (ten academy and ten research room levels, one technology a line of effects).

#include "gamedata/agency/AgencyWorkTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestPaths.h"
#include "TestSupport.h"
#include "gamedata/agency/VevivStarTables.h"
#include "platform/Gbk.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"

namespace {

TEST(AgencyWorkTables, BadLinesAreSkippedAndTheRestKeepTheirOrder) {
    const auto academy = ParseAcademyInfo("1 100 90 10\n\n2 200 90\nx 1 2 3\n3 300 120 20\n");
    ASSERT_EQ(academy.size(), 2u);
    EXPECT_EQ(academy[1].companyLevel, 3);
    EXPECT_EQ(academy[1].studyCap, 20);

    const auto rooms = ParseResearchRoomInfo("2 500 60\r\n4 900\r\n6 1500 90\r\n");
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[1].seconds, 90);

    const auto tech =
        ParseTechnologyInfo(Gbk("星探3级 5 150 120\n坏 256 1 1\n短 1 2\n杂志1级 12 50 60\n"));
    ASSERT_EQ(tech.size(), 2u);
    EXPECT_EQ(tech[0].name, Gbk("星探3级"));
    EXPECT_EQ(tech[0].roomLevel, 5);
    EXPECT_EQ(tech[1].cost, 50);
}

TEST(AgencyWorkTables, ALongNameIsReadWholeAndItsLevelFound) {
    // 120 double-byte characters and a level: as long as a line of the table gets.
    std::string long_name;
    for (int i = 0; i < 120; ++i) {
        long_name += Gbk("星");
    }
    const auto tech = ParseTechnologyInfo(long_name + "7 1 2 3\n");
    ASSERT_EQ(tech.size(), 1u);
    EXPECT_EQ(tech[0].name.size(), 241u);
    EXPECT_EQ(TechnologyLevelOfName(tech[0].name), 7);

    struct Case {
        std::string name;
        int32_t     level;
    };
    const Case cases[] = {{Gbk("唱片技术12级"), 12},
                          {Gbk("研究"), 0},
                          {"A3B4", 3},
                          {Gbk("满意度") + "99999999999", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(GbkToUtf8(c.name));
        EXPECT_EQ(TechnologyLevelOfName(c.name), c.level);
    }
}

TEST(AgencyWorkTables, TheSampleInstallationHasTheThreeTables) {
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(TestGameDir());
    CaptureStartDirectory();
    CArcFile::StartArc("Datas");
    const auto academy = LoadAcademyInfo();
    const auto rooms   = LoadResearchRoomInfo();
    const auto tech    = LoadTechnologyInfo();
    const auto effects = LoadTechnologyEffects();
    CArcFile::EndArc();
    ResetCurrentPack();
    std::filesystem::current_path(old);

    EXPECT_EQ(academy.size(), 10u);
    EXPECT_EQ(rooms.size(), 10u);
    size_t lines = 0;
    for (const auto& group : effects) {
        lines += group.size();
    }
    EXPECT_EQ(tech.size(), lines);
    for (const CTechnologyRow& row : tech) {
        EXPECT_GT(TechnologyLevelOfName(row.name), 0) << GbkToUtf8(row.name);
    }
}

}  // namespace
