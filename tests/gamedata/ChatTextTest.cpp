// The chat text service and the word filter: keyword hits, flood timing, prefixes, masking.

#include <gtest/gtest.h>

#include <algorithm>

#include "GbkBytes.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ExpressionPanel.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/player/PlayerInfo.h"

TEST(ChatExprParser, FloodHoldsRepeatsThreeSecondsAndAnyLineOneSecond) {
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        uint32_t    gapMs;
        FloodCheck  expected;
    };
    const Case cases[] = {
        {"repeat at 2999 ms", "hi", "hi", 2999, FloodCheck::Repeated},
        {"repeat at 3000 ms", "hi", "hi", 3000, FloodCheck::Accepted},
        {"other line at 999 ms", "hi", "ho", 999, FloodCheck::TooSoon},
        {"other line at 1000 ms", "hi", "ho", 1000, FloodCheck::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChatExprParser parser;
        uint32_t        now = 50000;
        parser.SetClock([&now] { return now; });
        EXPECT_EQ(parser.CheckFlood(c.first), FloodCheck::Accepted);
        now += c.gapMs;
        EXPECT_EQ(parser.CheckFlood(c.second), c.expected);
    }
    // A rejected line does not move the stamp: the next check measures from the accepted one.
    CChatExprParser parser;
    uint32_t        now = 10000;
    parser.SetClock([&now] { return now; });
    EXPECT_EQ(parser.CheckFlood("a"), FloodCheck::Accepted);
    now += 2000;
    EXPECT_EQ(parser.CheckFlood("a"), FloodCheck::Repeated);
    now += 1000;
    EXPECT_EQ(parser.CheckFlood("a"), FloodCheck::Accepted);
    // The loudspeaker keeps its own, longer times.
    now += 4999;
    EXPECT_EQ(parser.CheckLoudspeakerFlood("x"), FloodCheck::Accepted);
    now += 4999;
    EXPECT_EQ(parser.CheckLoudspeakerFlood("x"), FloodCheck::Repeated);
}

TEST(ChatExprParser, ParseTargetReadsFamilyAndWhisperPrefixes) {
    CPlayerInfo family;
    family.hasFamily = 1;
    SetText(family.familyName, "Stars");
    CPlayerInfo alone;
    struct Case {
        std::string        line;
        const CPlayerInfo* local;
        ChatTarget         result;
        std::string        target;
        std::string        rest;
    };
    const Case cases[] = {
        {IconvGbk("/家族 "), &family, ChatTarget::Family, "Stars", ""},
        {IconvGbk("/家族 x"), &alone, ChatTarget::Family, "", "x"},
        {"[ab] x", &family, ChatTarget::Whisper, "ab", "x"},
        {"[ab]x", &family, ChatTarget::Channel, "", "[ab]x"},
        {"[a] [b] hi", &family, ChatTarget::Whisper, "a] [b", "hi"},  // the rightmost pair wins
        {"[" + std::string(16, 'n') + "] x", &family, ChatTarget::Whisper, std::string(16, 'n'), "x"},
        {"[" + std::string(17, 'n') + "] x", &family, ChatTarget::Channel, "",
         "[" + std::string(17, 'n') + "] x"},
        {"plain", &family, ChatTarget::Channel, "", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        std::string target = "stale";
        EXPECT_EQ(CChatExprParser::ParseTarget(line, target, c.local), c.result);
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(line, c.rest);
    }
}

TEST(ChatExprParser, KeywordHitsAreSortedByStartAndMatchAnyLetterCase) {
    CChatExprParser             parser;
    std::vector<CChatExprHit*> hits;
    parser.FindKeywords("/go/GO", &hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]->start, 0);
    EXPECT_EQ(hits[0]->end, 2);
    EXPECT_EQ(hits[1]->start, 3);
    EXPECT_EQ(hits[1]->end, 5);
    EXPECT_STREQ(hits[0]->name, "S_Expression3.an");
    EXPECT_EQ(hits[0]->frameDelay, 200);
    for (CChatExprHit* hit : hits) {
        delete hit;
    }
    // Table order puts "/开始" first; the line order puts "/心" first.
    parser.FindKeywords(IconvGbk("/心/开始"), &hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_STREQ(hits[0]->name, "S_Expression26.an");
    EXPECT_EQ(hits[1]->start, 3);
    for (CChatExprHit* hit : hits) {
        delete hit;
    }
    parser.FindKeywords("/", &hits);
    EXPECT_TRUE(hits.empty());
    parser.FindKeywords("/go", nullptr);  // nothing to fill
}

TEST(ChatExprParser, FixedKeywordsMatchOnlyWholeFiveByteLines) {
    EXPECT_EQ(CChatExprParser::MatchMonkeyKeyword("/yo24"), 23);
    EXPECT_EQ(CChatExprParser::MatchMonkeyKeyword("/yo01"), 0);
    for (const char* miss : {"/yo25", "/yo1", " /yo01", "/hk01"}) {
        SCOPED_TRACE(miss);
        EXPECT_EQ(CChatExprParser::MatchMonkeyKeyword(miss), CChatExprParser::NO_MATCH);
    }
    EXPECT_EQ(CChatExprParser::MatchZazarEraduKeyword("/hk03"), 2);
    EXPECT_EQ(CChatExprParser::MatchZazarEraduKeyword("/hk07"), CChatExprParser::NO_MATCH);
    std::string keyword = "x";
    CChatExprParser::GetKeywordText(48, keyword);
    EXPECT_TRUE(keyword.empty());
    CChatExprParser::GetKeywordText(-1, keyword);
    EXPECT_TRUE(keyword.empty());
}

TEST(WordFilter, MasksListedWordsInOrderUpToTheEndLine) {
    struct Case {
        const char* name;
        std::string list;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"case counts", "bad\nend\n", "so bad", "so ***"},
        {"upper case stays", "bad\nend\n", "so BAD", "so BAD"},
        {"runs do not overlap", "aa\n", "aaaa", "****"},
        {"odd run", "aa\r\n", "aaa", "**a"},
        {"after end", "end\nbad\n", "bad", "bad"},
        {"over first", "over\nbad\n", "bad", "bad"},
        {"a Chinese word is one star a character", IconvGbk("坏蛋\n"), IconvGbk("你坏蛋"),
         IconvGbk("你") + "**"},
        {"a later word cannot match masked text", "ab\nbb\n", "abb", "**b"},
        {"empty text", "aa\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWordFilter::SetList(c.list);
        CWordFilter filter;
        EXPECT_EQ(filter.Filter(c.text), c.expected);
    }
    CWordFilter::SetList("aa\n");
    CWordFilter filter;
    std::string out = "x";
    EXPECT_EQ(filter.Filter(out, nullptr), "");
    EXPECT_EQ(CWordFilter::StripLineBreaks(out, "a\r\nb\r\n"), "ab");
    CWordFilter::SetList("");
}

TEST(ExpressionPanel, ReportsKeywordMonkeyAndZazarEraduIndexes) {
    CPlayerInfo local;
    std::fill(std::begin(local.itemCodesB), std::end(local.itemCodesB), ITEM_CODE_EMPTY);
    {
        CExpressionPanel none(6, &local);
        EXPECT_FALSE(none.IsMonkeyTabShown());
        none.OnTabClick(ExprTab::Monkey);  // hidden: stays on the normal pages
        EXPECT_EQ(none.GetTab(), ExprTab::Normal);
    }
    local.itemCodesB[2] = 5000;  // monkey set 2 only
    local.useSpare[0]   = 1;
    CExpressionPanel panel(6, &local);
    std::vector<int> reported;
    panel.AddListener([&reported](int index) { reported.push_back(index); });
    panel.NextPage();
    panel.OnNormalButton(5);
    EXPECT_EQ(reported, std::vector<int>{29});  // page 1, button 5

    panel.OnTabClick(ExprTab::Monkey);
    EXPECT_EQ(panel.GetTotalPages(), 1);
    panel.NextPage();  // one set: stays on it
    reported.clear();
    for (int b = 0; b < 6; ++b) {
        panel.OnSetButton(b);
    }
    panel.OnNormalButton(0);  // not shown on this tab
    EXPECT_EQ(reported, (std::vector<int>{70, 71, 72, 73, 74, 75}));
    EXPECT_EQ(panel.GetButtonTooltip(0), "/yo13");

    panel.OnTabClick(ExprTab::ZazarEradu);
    reported.clear();
    panel.OnSetButton(3);
    EXPECT_EQ(reported, std::vector<int>{103});

    CExpressionPanel plain(1);  // the item dialog's: normal pages only
    plain.AddListener([&reported](int index) { reported.push_back(index); });
    reported.clear();
    plain.OnSetButton(0);
    plain.PrevPage();
    plain.OnNormalButton(23);
    EXPECT_EQ(reported, std::vector<int>{47});
}
