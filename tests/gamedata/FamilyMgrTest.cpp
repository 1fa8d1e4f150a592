#include "gamedata/family/FamilyMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MsgWriter.h"
#include "TestPaths.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// The catalogue written from the format's own table: version, then number, count and records.
class ShopFileBytes {
public:
    ShopFileBytes() { Int(100); }
    ShopFileBytes& Int(int32_t value) {
        m_bytes.append(reinterpret_cast<const char*>(&value), 4);
        return *this;
    }
    ShopFileBytes& Section(int32_t number, int32_t count) { return Int(number).Int(count); }
    ShopFileBytes& Record(const std::string& name, int32_t popularity, int32_t price,
                          const std::string& description) {
        std::string record(168, '\0');
        std::memcpy(record.data(), name.data(), std::min<size_t>(name.size(), 32));
        std::memcpy(record.data() + 32, &popularity, 4);
        std::memcpy(record.data() + 36, &price, 4);
        std::memcpy(record.data() + 40, description.data(),
                    std::min<size_t>(description.size(), 128));
        m_bytes += record;
        return *this;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

TEST(FamilyShopFile, ReadsEachFieldAtItsOffset) {
    ShopFileBytes file;
    file.Section(1, 2).Record("board", 10, 20, "first").Record("board2", 11, 21, "second");
    for (int32_t s = 2; s <= 5; ++s) {
        file.Section(s, 0);
    }
    file.Section(6, 1).Record(std::string(40, 'x'), 600, 700, "mail");
    FamilyShopSections sections;
    ASSERT_TRUE(ReadFamilyShopFile(file.Bytes(), sections));
    ASSERT_EQ(sections[0].size(), 2u);
    EXPECT_EQ(sections[0][1].name, "board2");
    EXPECT_EQ(sections[0][1].popularity, 11);
    EXPECT_EQ(sections[0][1].price, 21);
    EXPECT_EQ(sections[0][1].description, "second");
    EXPECT_EQ(sections[0][1].state, 255);
    ASSERT_EQ(sections[5].size(), 1u);
    EXPECT_EQ(sections[5][0].name, std::string(31, 'x')) << "a full field keeps 31 bytes";
    EXPECT_EQ(sections[5][0].price, 700);
    EXPECT_EQ(FamilyShopItemId(1, 1), 2);
    EXPECT_EQ(FamilyShopItemId(6, 0), 601);
    EXPECT_EQ(FamilyShopItemId(2, 3), 204);
}

TEST(FamilyShopFile, AFaultKeepsTheSectionsBeforeIt) {
    struct Case {
        const char*   what;
        ShopFileBytes file;
        bool          ok;
        size_t        filled;  // sections with an item
    };
    const auto start = [] {
        ShopFileBytes f;
        f.Section(1, 1).Record("a", 0, 0, "").Section(2, 1).Record("b", 0, 0, "");
        return f;
    };
    Case cases[] = {
        {"section 3 numbered 4", start().Section(4, 1).Record("c", 0, 0, ""), false, 2},
        {"a count past the file", start().Section(3, 2).Record("c", 0, 0, ""), false, 2},
        {"a negative count", start().Section(3, -1), false, 2},
        {"the file ends before section 3", start(), false, 2},
        {"half a section header", start().Int(3), false, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        FamilyShopSections sections;
        EXPECT_EQ(ReadFamilyShopFile(c.file.Bytes(), sections), c.ok);
        size_t filled = 0;
        for (const auto& section : sections) {
            filled += section.empty() ? 0 : 1;
        }
        EXPECT_EQ(filled, c.filled);
        EXPECT_TRUE(sections[2].empty());
    }

    ShopFileBytes empty;
    for (int32_t s = 1; s <= 6; ++s) {
        empty.Section(s, 0);
    }
    FamilyShopSections sections;
    EXPECT_TRUE(ReadFamilyShopFile(empty.Bytes(), sections)) << "counts of 0 pass";
    std::string wrongVersion = empty.Bytes();
    wrongVersion[0]          = 99;
    EXPECT_FALSE(ReadFamilyShopFile(wrongVersion, sections));
    EXPECT_FALSE(ReadFamilyShopFile("", sections));
}

// The sample catalogue as the table builder writes it for the installation folder.
TEST(FamilyShopFile, TheSampleCatalogueFollowsTheShopsRules) {
    CFamilyMgr family;
    ASSERT_TRUE(family.LoadShopFile((TestGameDir() / "FamilyShop.dat").string()));
    const size_t counts[] = {4, 4, 2, 2, 2, 11};
    for (size_t s = 0; s < FAMILY_SHOP_SECTIONS; ++s) {
        EXPECT_EQ(family.m_shop[s].size(), counts[s]) << "section " << s + 1;
    }
    EXPECT_EQ(family.GetShopItemNames().front(), Gbk("家族邮件")) << "601 is the family mail";
}

class FamilyMgrTest : public ::testing::Test {
protected:
    CPlayerInfoMgr m_players;
    CFamilyMgr     m_family;
};

MsgWriter MembersPart(std::initializer_list<std::pair<const char*, uint8_t>> members,
                      uint8_t                                                more) {
    MsgWriter w(MSG_FAMILY_REFRESH);
    w.i32(0).i32(static_cast<int32_t>(members.size()));
    for (const auto& [name, duty] : members) {
        w.str(name).i32(30).i32(7).u8(1).u8(duty).str("title");
    }
    w.u8(more);
    return w;
}

TEST_F(FamilyMgrTest, MembersArriveInPartsInOrderAndBecomeKnown) {
    m_family.Ask(FamilyList::Members);
    m_family.OnMessage(MembersPart({{"Ann", 255}, {"Bob", 1}}, 1).Get());
    EXPECT_EQ(m_family.m_membersMore, 1);
    m_family.OnMessage(MembersPart({{"Cid", 0}}, 0).Get());
    EXPECT_EQ(m_family.m_membersMore, 0);
    const auto& members = m_family.GetMembers();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].name, "Ann");
    EXPECT_EQ(members[2].name, "Cid");
    EXPECT_EQ(members[1].value, 7);
    EXPECT_EQ(members[1].nickname, "title");
    EXPECT_NE(m_players.FindPlayer("Cid"), nullptr);
}

TEST_F(FamilyMgrTest, ShortOrLyingListPartsChangeNothing) {
    m_family.Ask(FamilyList::Members);
    m_family.Ask(FamilyList::Search);
    MsgWriter good   = MembersPart({{"Ann", 255}}, 0);
    CMsg      noMore = good.Truncated(1);
    m_family.OnMessage(noMore);
    m_family.OnMessage(MsgWriter(MSG_FAMILY_REFRESH).i32s({0, 1000000}).Get());
    MsgWriter search(MSG_FAMILY_SEARCH_RESULT);
    search.i32(-3).u8(0);
    m_family.OnMessage(search.Get());
    MsgWriter items(MSG_FAMILY_ITEMS);
    items.i32(0).i32(3).i32(601);
    m_family.GetItemNumbers() = {602};
    m_family.OnMessage(items.Get());
    EXPECT_TRUE(m_family.GetMembers().empty());
    EXPECT_EQ(m_family.m_searchMore, 1);
    EXPECT_TRUE(m_family.GetItemNumbers().empty()) << "emptied first, the lying count adds none";
}

TEST_F(FamilyMgrTest, ClubhousePlayersSortTheVisitedFamilyFirst) {
    m_family.m_visitedFamilyId = 9;
    m_family.Ask(FamilyList::RoomPlayers);
    MsgWriter w(MSG_FAMILY_ROOM_PLAYERS);
    w.i32(3).u8(0);
    w.i32(4).u8(255).str("visitor").i16(50).u8(0);
    w.i32(9).u8(1).str("admin").i16(1).u8(0);
    w.i32(9).u8(255).str("chief").i16(0).u8(1);
    m_family.OnMessage(w.Get());
    const auto& players = m_family.m_roomPlayers;
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(players[0].name, "chief");
    EXPECT_EQ(players[1].name, "admin");
    EXPECT_EQ(players[2].name, "visitor");
    EXPECT_EQ(players[2].sameFamily, 0);
}

MsgWriter SearchPart(int32_t first, int32_t count, uint8_t more) {
    MsgWriter w(MSG_FAMILY_SEARCH_RESULT);
    w.i32(count);
    for (int32_t i = 0; i < count; ++i) {
        w.i32(first + i).str("f" + std::to_string(first + i)).i32(1).i32(2).str("").u8(1);
    }
    w.u8(more);
    return w;
}

MsgWriter VisitorsPart(int32_t first, int32_t count, uint8_t more) {
    MsgWriter w(MSG_FAMILY_ROOM_PLAYERS);
    w.i32(count).u8(more);
    for (int32_t i = 0; i < count; ++i) {
        w.i32(4).u8(0).str("v" + std::to_string(first + i)).i16(1).u8(0);
    }
    return w;
}

MsgWriter ApplicantsPart(int32_t first, int32_t count, uint8_t more) {
    MsgWriter w(MSG_FAMILY_APPLICANTS);
    w.i32(0).i32(count);
    for (int32_t i = 0; i < count; ++i) {
        w.str("a" + std::to_string(first + i)).i32(10).u8(0);
    }
    w.u8(more);
    return w;
}

MsgWriter MembersFrom(int32_t first, int32_t count, uint8_t more) {
    MsgWriter w(MSG_FAMILY_REFRESH);
    w.i32(0).i32(count);
    for (int32_t i = 0; i < count; ++i) {
        w.str("m" + std::to_string(first + i)).i32(30).i32(7).u8(1).u8(0).str("");
    }
    w.u8(more);
    return w;
}

// The lists a screen asks for, in parts: each ask starts the list over, a list nobody asked
// for is ignored, a part past the whole list too, and no list grows past the limit however
// many parts say more follow.
TEST_F(FamilyMgrTest, EachAskedListIsTheServersLastListAndNothingUnaskedIsKept) {
    struct Case {
        const char* what;
        FamilyList  list;
        MsgWriter (*part)(int32_t first, int32_t count, uint8_t more);
        int32_t perPart;  // what fits a frame
    };
    const Case cases[] = {
        {"search results", FamilyList::Search, &SearchPart, 2500},
        {"applicants", FamilyList::Applicants, &ApplicantsPart, 5000},
        {"members", FamilyList::Members, &MembersFrom, 3000},
        {"clubhouse players", FamilyList::RoomPlayers, &VisitorsPart, 3900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto size = [&] {
            switch (c.list) {
                case FamilyList::Search:      return m_family.m_searchResults.size();
                case FamilyList::Applicants:  return m_family.m_current.applicants.size();
                case FamilyList::Members:     return m_family.m_current.members.size();
                default:                      return m_family.m_roomPlayers.size();
            }
        };
        for (int32_t n = 0; n < 20; ++n) {
            m_family.OnMessage(c.part(n * 10, 10, 0).Get());
        }
        EXPECT_EQ(size(), 0u) << "nobody asked";

        m_family.Ask(c.list);
        m_family.OnMessage(c.part(0, 3, 1).Get());
        m_family.OnMessage(c.part(3, 2, 0).Get());
        EXPECT_EQ(size(), 5u) << "two parts make the list";
        m_family.OnMessage(c.part(100, 7, 0).Get());
        EXPECT_EQ(size(), 5u) << "a list after the whole one, unasked";
        m_family.Ask(c.list);
        m_family.OnMessage(c.part(200, 4, 0).Get());
        EXPECT_EQ(size(), 4u) << "asked again: the new list alone";

        m_family.Ask(c.list);
        int32_t first = 0;
        for (int32_t n = 0; n < 10; ++n, first += c.perPart) {
            m_family.OnMessage(c.part(first, c.perPart, 1).Get());
        }
        EXPECT_EQ(size(), CFamilyMgr::LIST_LIMIT) << "what came first, up to the limit";
        m_family.Forget(c.list);
        m_family.OnMessage(c.part(0, 1, 0).Get());
        EXPECT_EQ(size(), 0u) << "its screen has closed";
    }
}

TEST_F(FamilyMgrTest, RankingsStopAtTheLimit) {
    MsgWriter w(MSG_FAMILY_POPULARITY_RANKING);
    w.i32(0).u8(255);
    for (int32_t i = 0; i < 255; ++i) {
        w.i32(i).str("f").u8(1).i32(9).u8(0).u8(1).str("");
    }
    for (size_t n = 0; n * 255 < 2 * CFamilyMgr::LIST_LIMIT; ++n) {
        m_family.OnMessage(w.Get());
    }
    EXPECT_EQ(m_family.m_popularityRanking.size(), CFamilyMgr::LIST_LIMIT);
}

TEST_F(FamilyMgrTest, FindMemberPrefersTheMemberAndResetKeepsTheLists) {
    m_family.m_current.applicants.push_back({"Dee", 10, -1, 0, 255, ""});
    m_family.m_current.members.push_back({"Dee", 20, 5, 1, 2, "vice"});
    m_family.m_current.slogan = "slogan";
    m_family.m_current.id     = 4;
    ASSERT_NE(m_family.FindMember("Dee"), nullptr);
    EXPECT_EQ(m_family.FindMember("Dee")->duty, 2);
    EXPECT_EQ(m_family.FindMember("dee"), nullptr) << "names match byte for byte";
    m_family.ResetCurrentFamily();
    EXPECT_TRUE(m_family.m_current.slogan.empty());
    EXPECT_EQ(m_family.m_current.id, -1);
    EXPECT_EQ(m_family.m_current.rank, 255);
    EXPECT_EQ(m_family.m_current.members.size(), 1u);
    EXPECT_EQ(m_family.m_current.applicants.size(), 1u);
}

TEST_F(FamilyMgrTest, RankingsAppendAndCutNamesOnAWholeCharacter) {
    const std::string longName = "a" + Gbk("家族家族家族家族");  // 17 bytes
    MsgWriter         w(MSG_FAMILY_HONOUR_RANKING);
    w.i32(0).u8(1).i32(12).str(longName).u8(3).i32(900).u8(0).u8(1).str("go");
    m_family.OnMessage(w.Get());
    m_family.OnMessage(w.Get());
    ASSERT_EQ(m_family.m_honourRanking.size(), 2u);
    EXPECT_EQ(m_family.m_honourRanking[0].name, "a" + Gbk("家族家族家"))
        << "11 bytes: the sixth character would pass 12";
    EXPECT_EQ(m_family.m_honourRanking[0].honour, 900u);
    EXPECT_EQ(m_family.m_honourRanking[0].popularity, 0u);
    EXPECT_TRUE(m_family.m_popularityRanking.empty());

    MsgWriter top(MSG_FAMILY_TOP);
    top.i32(0).i32(12).str("Top").str("Chief").i16(300);
    m_family.OnMessage(top.Get());
    EXPECT_EQ(m_family.m_topFamilyId, 12);
    EXPECT_EQ(m_family.m_topFamilyChief, "Chief");
    EXPECT_EQ(m_family.m_topFamilyPopularity, 300);
}

TEST(FamilyDetails, ReadsTheWholeFamilyOrNothing) {
    MsgWriter w(MSG_FAMILY_DETAILS);
    w.i32(0).i32(5).str("Fam").str("Chief").i16(3).i32(100).i32(200).u8(4);
    w.i16(30).i16(12).i32(5000).str("intro").u8(0).u8(1).str("slogan");
    const std::optional<FamilyDetails> d = ReadFamilyDetails(w.Get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->family.headLimit, 30);
    EXPECT_EQ(d->family.headCount, 12);
    EXPECT_EQ(d->family.bank, 5000);
    EXPECT_EQ(d->family.rank, 0);
    EXPECT_EQ(d->family.slogan, "slogan");
    CMsg cut = w.Truncated(2);
    EXPECT_FALSE(ReadFamilyDetails(cut));
    MsgWriter none(MSG_FAMILY_DETAILS);
    none.i32(-1);
    ASSERT_TRUE(ReadFamilyDetails(none.Get()));
    EXPECT_EQ(ReadFamilyDetails(none.Get())->result, -1);
}

}  // namespace
