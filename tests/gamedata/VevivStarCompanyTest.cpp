// The agency's text tables and company store: tables read line by line with bad lines skipped,
// the sample installation's five tables, company rows by level, effect numbers read from the
// technology texts, and technology progress built from counts and research steps.

#include "gamedata/agency/VevivStarCompany.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "TestSupport.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/agency/VevivStarTables.h"
#include "platform/Gbk.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"

namespace {

std::string Lines(int32_t count, const char* suffix) {
    std::string text;
    for (int32_t i = 1; i <= count; ++i) {
        text += std::to_string(i) + suffix + "\n";
    }
    return text;
}

TEST(StarTables, CompanyRowsCoverOneLevelALineAndShortLinesFillZero) {
    const auto rows = ParseCompanyInfo(Lines(50, " 10 20 30 5 100") + "\n7 8\n");
    ASSERT_EQ(rows.size(), 51u) << "the blank line is skipped, the short one kept";
    EXPECT_EQ(rows[50].stockCap, 8);
    EXPECT_EQ(rows[50].exp, 0) << "missing columns are 0";
    EXPECT_EQ(FindCompanyLevelRow(rows, 51), &rows[50]);
    const auto fifty = ParseCompanyInfo(Lines(50, " 10 20 30 5 100"));
    EXPECT_EQ(FindCompanyLevelRow(fifty, 50 + 1), nullptr) << "level 50's progress has no row";
    EXPECT_EQ(FindCompanyLevelRow(fifty, 0), nullptr);
}

TEST(StarTables, TechnologyLinesGroupFromEachOneAndTokensStayBounded) {
    const std::string longText = std::string(256, 'x') + Gbk("中") + "tail";
    const std::string text     = "2 orphan\n1 a5\n1 b10\n2 b20\n3 b30\nbad line\n1 " + longText;
    const auto        groups   = ParseTechnologyEffects(text);
    ASSERT_EQ(groups.size(), 3u) << "a line before the first 1 has no group";
    EXPECT_EQ(groups[0], std::vector<std::string>{"a5"}) << "two 1s: a group of one";
    EXPECT_EQ(groups[1].size(), 3u);
    const std::string& cut = groups[2][0];
    EXPECT_LE(cut.size(), 259u);
    EXPECT_EQ(longText.compare(0, cut.size(), cut), 0);
    EXPECT_EQ(GbkTruncate(cut, cut.size()), cut) << "whole characters";
}

TEST(StarTables, TheStarTablesFillTheStarData) {
    const auto exp = ParseStarExpList("1    0\n2    100\n2    150\nbroken\n");
    ASSERT_EQ(exp.size(), 3u);
    CVevivStarData data;
    for (const auto& [level, value] : exp) {
        data.SetStarLevelExp(level, value);
    }
    // The repeated level keeps the later value: a level-1 star with 150 may just rise.
    auto star   = std::make_unique<CVevivStarInfo>();
    star->name  = "s";
    star->level = 1;
    star->exp   = 149;
    data.AddStar("", std::move(star));
    EXPECT_FALSE(data.CanStarLevelUp(0));

    const auto levels = ParseStarLevelList("1    0  5\t6  7\n2 x 1 2\n");
    ASSERT_EQ(levels.size(), 1u) << "four tokens are no row";
    EXPECT_EQ(levels[0], (std::array<int32_t, 5>{1, 0, 5, 6, 7}));
    const auto names = ParseCustomerNames("0    " + Gbk("小王") + "\n1x    B\n");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].first, 1) << "read as atoi reads";
}

TEST(StarTables, AvatarViewValuesAreFourFiniteNumbersOnTheFirstLine) {
    using Values = std::array<float, 4>;
    struct Case {
        const char*           text;
        std::optional<Values> values;
    };
    const Case cases[] = {
        {"0    5  50  3", Values{0, 5, 50, 3}},
        {"\r\n -1.5\t+2 3e1 0.25 extra\r\n9 9 9 9\n", Values{-1.5f, 2, 30, 0.25f}},
        {"", std::nullopt},
        {"1 2 3", std::nullopt},      // short
        {"1 2 3 4x", std::nullopt},   // not wholly a number
        {"1 2 abc 4", std::nullopt},  // garbled
        {"1 2 3 inf", std::nullopt},
        {"nan 2 3 4", std::nullopt},
        {"1 2 3 1e39", std::nullopt},  // beyond a float
        {"1 2\n3 4", std::nullopt},    // one line only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAvatarViewValues(c.text), c.values);
    }
}

TEST(StarTables, TheSampleInstallationHasTheFiveTables) {
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(TestGameDir());
    CaptureStartDirectory();
    CArcFile::StartArc("Datas");
    const auto company = LoadCompanyInfo();
    const auto exp     = LoadStarExpList();
    const auto levels  = LoadStarLevelList();
    const auto names   = LoadCustomerNames();
    const auto tech    = LoadTechnologyEffects();
    CVevivStarData view;
    view.SetAvatarView({});
    LoadAvatarViewValues(view);
    CArcFile::EndArc();
    ResetCurrentPack();
    std::filesystem::current_path(old);

    EXPECT_EQ(company.size(), 51u);
    ASSERT_EQ(exp.size(), 101u);
    EXPECT_EQ(exp.back().first, 101);
    EXPECT_EQ(levels.size(), 100u);
    EXPECT_EQ(names.size(), 60u);
    EXPECT_EQ(view.GetAvatarView(), CVevivStarData::DEFAULT_AVATAR_VIEW)
        << "the sample frames the record card as it always has";
    ASSERT_EQ(tech.size(), 10u);
    for (const auto& group : tech) {
        EXPECT_GE(group.size(), 3u);
        EXPECT_LE(group.size(), 5u);
    }
}

TEST(StarCompany, EffectValuesAreTheUnsignedNumbersOfTheText) {
    struct Case {
        const char* text;
        int32_t     n, value;
    };
    for (const Case& c :
         {Case{"", 0, 0}, Case{"abc", 0, 0}, Case{"12", 0, 12}, Case{"up20%and5", 0, 20},
          Case{"up20%and5", 1, 5}, Case{"up20%and5", 2, 0}, Case{"-7", 0, 7}, Case{"12", -1, 0},
          Case{"99999999999", 0, 2147483647}}) {
        SCOPED_TRACE(testing::Message() << c.text << " #" << c.n);
        CVevivStarCompany store;
        store.AddTechProgress(c.text, 0, "");
        EXPECT_EQ(store.GetTechEffectValue(0, c.n), c.value);
    }
    CVevivStarCompany store;
    EXPECT_EQ(store.GetTechEffectValue(3, 0), 0) << "no such group";
}

TEST(StarCompany, AVisitedOwnerIsHeldOnceAndTheCurrentCompanyIsOwned) {
    CVevivStarCompany store;
    CStarCompanyInfo  first;
    first.owner             = "pal";
    first.starCoins         = 10;
    CStarCompanyInfo second = first;
    second.starCoins        = 99;
    store.AddVisitedCompany(first);
    store.AddVisitedCompany(second);
    CStarCompanyInfo found;
    ASSERT_TRUE(store.FindVisitedCompany("pal", found));
    EXPECT_EQ(found.starCoins, 10) << "the first is kept";
    EXPECT_FALSE(store.FindVisitedCompany("other", found));

    store.SetCurrentCompany(std::make_unique<CStarCompanyInfo>(first));
    store.AddTechProgress("t", 0, "u");
    store.ClearCompanyStore();
    EXPECT_EQ(store.CurrentCompany(), nullptr);
    EXPECT_EQ(store.GetTechGroupCount(), 0);
    EXPECT_EQ(store.GetVisitedCount(), 1u) << "visited companies stay";
}

TEST(StarCompany, UnaskedCompaniesStopAtTheLimitUntilTheFriendListComesAgain) {
    CVevivStarCompany store;
    CStarCompanyInfo  company;
    for (size_t i = 0; i < CVevivStarCompany::VISITED_LIMIT + 10; ++i) {
        company.owner = "pal" + std::to_string(i);
        store.AddVisitedCompany(company);
    }
    EXPECT_EQ(store.GetVisitedCount(), CVevivStarCompany::VISITED_LIMIT);
    CStarCompanyInfo found;
    EXPECT_TRUE(store.FindVisitedCompany("pal0", found)) << "what came first is kept";
    EXPECT_FALSE(store.FindVisitedCompany(company.owner, found));
    store.ClearVisitedCompanies();
    store.AddVisitedCompany(company);
    EXPECT_TRUE(store.FindVisitedCompany(company.owner, found));
}

TEST(StarCompany, ProgressComesFromCountsAndMovesOnWithEachResearch) {
    const StarTechGroups groups = {{"a1", "a2"}, {"b1", "b2", "b3"}};
    CVevivStarCompany    store;
    for (const std::vector<int32_t>& bad :
         {std::vector<int32_t>{3, 0}, std::vector<int32_t>{0, -1}, std::vector<int32_t>{0, 0, 0}}) {
        EXPECT_FALSE(store.BuildTechProgress(groups, bad));
        EXPECT_EQ(store.GetTechGroupCount(), 0);
    }
    ASSERT_TRUE(store.BuildTechProgress(groups, {0, 2}));
    EXPECT_EQ(store.GetTechText(0), "");
    EXPECT_EQ(store.GetTechNextIndex(0), 0);
    EXPECT_EQ(store.GetTechNextText(0), "a1");
    EXPECT_EQ(store.GetTechText(1), "b2");
    EXPECT_EQ(store.GetTechNextIndex(1), 4);
    ASSERT_TRUE(store.BuildTechProgress(groups, {2, 0}));
    EXPECT_EQ(store.GetTechNextIndex(0), 1) << "a complete group points at its last";
    EXPECT_EQ(store.GetTechNextText(0), "");

    ASSERT_TRUE(store.BuildTechProgress(groups, {0, 2}));
    store.SetCurrentCompany(std::make_unique<CStarCompanyInfo>());
    for (const int32_t research : {0, 3}) {
        store.CurrentCompany()->research = research;
        EXPECT_FALSE(store.FinishResearch(groups));
    }
    store.CurrentCompany()->research = 2;
    ASSERT_TRUE(store.FinishResearch(groups));
    EXPECT_EQ(store.CurrentCompany()->research, 0);
    EXPECT_EQ(store.GetTechText(1), "b3");
    EXPECT_EQ(store.GetTechNextIndex(1), 4) << "the last technology keeps its index";
    EXPECT_EQ(store.GetTechNextText(1), "");
    store.CurrentCompany()->research = 1;
    ASSERT_TRUE(store.FinishResearch(groups));
    EXPECT_EQ(store.GetTechText(0), "a1");
    EXPECT_EQ(store.GetTechNextIndex(0), 1);
}

}  // namespace
