#include "gamedata/item/MyItemList.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>

#include "CapturedLinks.h"
#include "MsgWriter.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

struct OwnedItem {
    int32_t     code;
    std::string validity = "30";
    uint8_t     markA    = 0;
    int16_t     count    = -1;
    std::string name     = "item";
};

void WriteItem(MsgWriter& w, const OwnedItem& item) {
    w.i16(7).i32(item.code).i16(item.count).u8(item.markA).str(item.validity).u8(1).str(item.name);
    w.i16(static_cast<int16_t>(65535)).u8(1);
}

MsgWriter Page(uint8_t reset, const std::vector<OwnedItem>& items, uint8_t more) {
    MsgWriter w(MSG_ITEM_LIST);
    w.i32(static_cast<int32_t>(items.size())).u8(reset);
    for (const OwnedItem& item : items) {
        WriteItem(w, item);
    }
    w.u8(more);
    return w;
}

MsgWriter Append(int32_t certificate, const std::vector<OwnedItem>& items) {
    MsgWriter w(MSG_ITEM_LIST_APPEND);
    w.i32(certificate).u8(9).i32(static_cast<int32_t>(items.size()));
    for (const OwnedItem& item : items) {
        WriteItem(w, item);
    }
    return w;
}

int32_t SentCode(const SentMsg& sent) {
    int32_t code = -1;
    EXPECT_EQ(sent.body.size(), 4u);
    std::memcpy(&code, sent.body.data(), sizeof code);
    return code;
}

std::vector<int32_t> Codes(const CMyItemList& list) {
    std::vector<int32_t> codes;
    for (const CMyItem& item : list.items) {
        codes.push_back(item.code);
    }
    return codes;
}

TEST(MyItemList, AFreshRecordAndTheDialogRequestStartAsTheGameExpects) {
    const CMyItem item;
    EXPECT_EQ(item.validity[0], '\n');
    EXPECT_EQ(item.name[0], '\n');
    EXPECT_EQ(item.levelLimit, 1);
    {
        CDialogRequest request;
        EXPECT_EQ(g_pDialogRequest, &request);
        EXPECT_EQ(request.flag, 1);
        EXPECT_EQ(request.action, 0);
        EXPECT_EQ(request.choiceA, 2);
        EXPECT_EQ(request.choiceB, 2);
    }
    EXPECT_EQ(g_pDialogRequest, nullptr);
}

TEST(MyItemList, AnEmptyFirstPageEmptiesBothListsAndAsksForMoreByCodeZero) {
    CapturedLinks links;
    CMyItemList   list;
    list.OnMsg(Page(1, {{11, Gbk("永久")}}, 0).Get());
    ASSERT_EQ(list.permanentCodes.size(), 1u);

    list.OnMsg(Page(1, {}, 1).Get());
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(list.permanentCodes.empty());
    ASSERT_EQ(links.SentIds(), (std::vector<uint16_t>{MSG_ITEM_LIST_NEXT}));
    EXPECT_EQ(SentCode(links.sent[0]), 0);
    EXPECT_FALSE(list.IsWhole());
}

TEST(MyItemList, PagesAccumulateAndOnlyTheLastPageEndsTheAsking) {
    CapturedLinks links;
    CMyItemList   list;
    list.OnMsg(Page(1, {{1}, {2}}, 1).Get());
    list.OnMsg(Page(0, {{3}}, 0).Get());
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(links.SentIds(), (std::vector<uint16_t>{MSG_ITEM_LIST_NEXT}));
    EXPECT_EQ(SentCode(links.sent[0]), 2);

    const CMyItem& first = list.items[0];
    EXPECT_EQ(first.slotNo, 7);
    EXPECT_EQ(first.count, -1);
    EXPECT_EQ(first.levelLimit, -1);  // 0xFFFF, the same bits
    EXPECT_STREQ(first.name, "item");
}

TEST(MyItemList, OnlyTheWordForGoodMakesAnItemPermanent) {
    struct Case {
        std::string validity;
        bool        permanent;
    };
    const Case cases[] = {
        {Gbk("永久"), true},
        {Gbk("购买后永久有效"), true},
        {Gbk("30天"), false},
        {"", false},
        {Gbk("永"), false},
        // The word's bytes straddling two characters are not the word.
        {"\x81" + Gbk("永久").substr(0, 3), false},
    };
    CapturedLinks links;
    CMyItemList   list;
    int32_t       code = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(GbkToUtf8(c.validity));
        list.OnMsg(Page(1, {{code, c.validity}}, 0).Get());
        EXPECT_EQ(list.items.size(), 1u);
        EXPECT_EQ(list.IsPermanent(code), c.permanent);
        ++code;
    }
}

TEST(MyItemList, AppendedItemsUpdateTheLocalPlayer) {
    CPlayerInfoMgr players;
    CPlayerInfo    me;
    players.AddPlayer(me, true, true);
    CPlayerInfo* const local = players.GetLocalPlayer();
    CMyItemList        list;
    list.OnMsg(Page(1, {{5, Gbk("永久")}}, 0).Get());

    list.OnMsg(Append(4242, {{100981, "", 1}}).Get());
    EXPECT_EQ(local->itemBit100981, 0);  // marked: left alone
    list.OnMsg(Append(4242, {{100981, "", 0}, {100984, "", 0}, {100876, "", 0, 12}}).Get());
    EXPECT_EQ(local->itemBit100981, 1);
    EXPECT_EQ(local->itemBit100984, 1 << 16);
    EXPECT_EQ(local->item100876Count, 12);
    EXPECT_EQ(players.m_coupleCertificateCode, 4242);
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{5, 100981, 100981, 100984, 100876}));
    EXPECT_EQ(list.permanentCodes, (std::vector<int32_t>{5}));
}

TEST(MyItemList, AppendedItemsWithoutALocalPlayerAreStillOwned) {
    CPlayerInfoMgr players;
    CMyItemList    list;
    list.OnMsg(Append(1, {{100979}, {100980}, {77}}).Get());
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{100979, 100980, 77}));
    EXPECT_EQ(players.m_coupleCertificateCode, 1);
}

TEST(MyItemList, AShortOrOverCountedMessageChangesNothing) {
    CapturedLinks links;
    CMyItemList   list;
    list.OnMsg(Page(1, {{1}}, 0).Get());

    const MsgWriter page   = Page(1, {{2}, {3}}, 1);
    const MsgWriter append = Append(1, {{4}});
    for (size_t cut = 1; cut < 20; ++cut) {
        SCOPED_TRACE(cut);
        CMsg shortPage = page.Truncated(cut);
        list.OnMsg(shortPage);
        CMsg shortAppend = append.Truncated(cut);
        list.OnMsg(shortAppend);
    }
    MsgWriter huge(MSG_ITEM_LIST);
    huge.i32(0x7fffffff).u8(1).u8(0);
    list.OnMsg(huge.Get());
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{1}));
    MsgWriter negative(MSG_ITEM_LIST);
    negative.i32(-5).u8(1).u8(0);
    list.OnMsg(negative.Get());  // no items, but whole: starts over

    EXPECT_TRUE(links.sent.empty());
    EXPECT_TRUE(list.items.empty());
}

TEST(MyItemList, TheListKeepsTheLastWholeAppendAndItsMailHint) {
    CMyItemList list;
    MsgWriter   whole(MSG_ITEM_LIST_APPEND);
    whole.i32(0).u8(1).i32(1);
    whole.i16(4).i32(100000).i16(3).u8(0).str("").u8(0).str("item").i16(1).u8(1);
    list.OnMsg(whole.Get());
    ASSERT_TRUE(list.IsLastAppendWhole());
    EXPECT_EQ(list.GetMailHint(), 1);
    ASSERT_EQ(list.GetLastAppended().size(), 1u);
    EXPECT_EQ(list.GetLastAppended()[0].code, 100000);
    EXPECT_EQ(list.GetLastAppended()[0].markB, 1);

    CMsg cut = whole.Truncated(2);
    list.OnMsg(cut);
    EXPECT_FALSE(list.IsLastAppendWhole());
}

// --- the record's side of 7018, by each screen's rules --------------------------------------------

CMyItem Owned(int32_t code, uint16_t kind, int16_t count = 1, uint8_t worn = 0) {
    CMyItem item;
    item.code   = code;
    item.slotNo = kind;
    item.count  = count;
    item.markB  = worn;
    return item;
}

enum Screen : size_t { HALL, LOBBY, ROOM, SCREENS };
const OwnItemRules* const RULES[SCREENS] = {&HALL_OWN_ITEMS, &LOBBY_OWN_ITEMS, &ROOM_OWN_ITEMS};
const char* const         SCREEN_NAMES[SCREENS] = {"hall", "lobby", "room"};

TEST(OwnItems, EachScreenKeepsItsKindsAndItsGenderItem) {
    const struct {
        const char* name;
        Screen      screen;
        uint8_t     gender;
        uint16_t    kind;
        bool        kept;
        int32_t     counted;  // the gender item this screen counts for the record
    } cases[] = {
        {"hall, kind 2 is the badge", HALL, 1, 2, true, 202102},
        {"hall, kind 56", HALL, 0, 56, true, 202103},
        {"hall, kind 73", HALL, 1, 73, true, 202102},
        {"hall, kind 74 has no field", HALL, 0, 74, false, 202103},
        {"hall, kind 21 has no field", HALL, 1, 21, false, 202102},
        {"lobby, kind 2 is the status item", LOBBY, 1, 2, true, 202102},
        {"lobby, kind 43 has no field", LOBBY, 0, 43, false, 202103},
        {"lobby, kind 21 has no field", LOBBY, 1, 21, false, 202102},
        {"lobby, kind 56 is the room's", LOBBY, 1, 56, false, 202102},
        {"room, kind 56", ROOM, 1, 56, true, 101251},
        {"room, kind 77", ROOM, 0, 77, true, 101250},
        {"room, kind 43 has no field", ROOM, 0, 43, false, 101250},
        {"room, kind 17 is the last use slot", ROOM, 1, 17, true, 101251},
        {"room, kind 18 has no use slot", ROOM, 1, 18, true, 101251},
        {"room, kind 65535", ROOM, 1, 65535, false, 101251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerInfo local;
        local.gender                   = c.gender;
        std::vector<CMyItem> items     = {Owned(250001, c.kind, 1, 1), Owned(c.counted, 0, 4)};
        for (const int32_t other : {202102, 202103, 101250, 101251}) {
            if (other != c.counted) {
                items.push_back(Owned(other, 0, 9));  // the other gender's or screen's
            }
        }
        ApplyOwnItems(local, items, *RULES[c.screen]);
        EXPECT_EQ(local.genderItemCount, 4);
        for (size_t kind = 0; kind < PLAYER_ITEM_KINDS; ++kind) {
            EXPECT_EQ(local.equippedByKind[kind] == 250001, c.kept && kind == c.kind) << kind;
        }
        for (size_t slot = 0; slot < PLAYER_USE_SLOTS; ++slot) {
            EXPECT_EQ(local.useSlots[slot].code == 250001, c.kept && slot + 1 == c.kind) << slot;
        }
    }
}

TEST(OwnItems, NothingOfAnEarlierListSurvivesOnAnyScreen) {
    for (size_t screen = 0; screen < SCREENS; ++screen) {
        SCOPED_TRACE(SCREEN_NAMES[screen]);
        CPlayerInfo local;
        ApplyOwnItems(local,
                      std::vector<CMyItem>{Owned(100000, 4, 3, 1), Owned(500001, 77, 1, 1),
                                           Owned(100925, 48, 1, 1), Owned(100889, 0, 2),
                                           Owned(600001, 38, 6, 1)},
                      ROOM_OWN_ITEMS);
        ASSERT_EQ(local.equippedByKind[77], 500001);
        ApplyOwnItems(local, {}, *RULES[screen]);
        for (size_t kind = 0; kind < PLAYER_ITEM_KINDS; ++kind) {
            EXPECT_EQ(local.equippedByKind[kind], ITEM_CODE_EMPTY) << kind;
        }
        EXPECT_EQ(local.useSlots[3].code, ITEM_CODE_EMPTY);
        EXPECT_EQ(local.smallSpeakerCount, 0);
        EXPECT_EQ(local.reviveCount, 0);
        EXPECT_EQ(local.equippedKind38Count, 0);
    }
}

TEST(OwnItems, TheHallAndTheRoomMarkTheManagersTablesAndTheLobbyLeavesThem) {
    const std::vector<CMyItem> items = {
        Owned(100922, 48), Owned(100934, 48),                 // first and last partner flags
        Owned(100925, 48, 1, 1), Owned(100935, 48, 1, 1),     // the later worn one is the partner's
        Owned(100921, 48), Owned(INT_MIN, 48),                // outside
        Owned(101024, 49), Owned(101029, 50),                 // hunt flags 0 and 5
        Owned(101030, 50, 1, 1),                              // worn entry 2, past the flags
        Owned(101023, 51), Owned(INT_MIN, 49, 1, 1),          // outside
        Owned(101028, 3, 1, 1),                               // not a hunting kind
        Owned(101032, 0), Owned(101033, 7),                   // tools: flags 2 and 1, any kind
    };
    for (size_t screen = 0; screen < SCREENS; ++screen) {
        SCOPED_TRACE(SCREEN_NAMES[screen]);
        CPartnerMgr     partner;
        CMonsterHuntMgr hunt(CMonsterHuntMgr::Role::Global);
        partner.specialItems[5] = 1;  // an earlier list's
        hunt.huntItems[3]       = 1;
        hunt.wornHuntItems[0]   = 101028;
        CPlayerInfo local;
        ApplyOwnItems(local, items, *RULES[screen]);
        EXPECT_EQ(local.equippedByKind[48], 100935);
        if (screen == LOBBY) {
            EXPECT_EQ(partner.specialItems,
                      (std::array<uint8_t, 13>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(hunt.huntItems, (std::array<uint8_t, 6>{0, 0, 0, 1, 0, 0}));
            EXPECT_EQ(hunt.wornHuntItems,
                      (std::array<int32_t, 3>{101028, ITEM_CODE_EMPTY, ITEM_CODE_EMPTY}));
            continue;
        }
        EXPECT_EQ(partner.specialItems,
                  (std::array<uint8_t, 13>{1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
        EXPECT_EQ(hunt.huntItems, (std::array<uint8_t, 6>{1, 1, 1, 0, 0, 1}));
        EXPECT_EQ(hunt.wornHuntItems, (std::array<int32_t, 3>{0, 0, 101030}));
    }
    // Without the managers only the record changes.
    CPlayerInfo local;
    ApplyOwnItems(local, items, ROOM_OWN_ITEMS);
    EXPECT_EQ(local.equippedByKind[48], 100935);
}

TEST(OwnItems, SpecialCodesFollowEachScreensRules) {
    const struct {
        const char*            name;
        CMyItem                item;
        std::array<int32_t, 3> pending;  // hall, lobby, room
    } cases[] = {
        {"100965 not worn", Owned(100965, 0), {100965, ITEM_CODE_EMPTY, ITEM_CODE_EMPTY}},
        {"100966 worn without a slot", Owned(100966, 0, 1, 1),
         {ITEM_CODE_EMPTY, 100966, 100966}},
        {"100966 worn in kind 56", Owned(100966, 56, 1, 1), {ITEM_CODE_EMPTY, 100966, ITEM_CODE_EMPTY}},
        {"100965 worn in a kind with a slot", Owned(100965, 3, 1, 1),
         {ITEM_CODE_EMPTY, ITEM_CODE_EMPTY, ITEM_CODE_EMPTY}},
        {"another code not worn", Owned(100970, 0), {ITEM_CODE_EMPTY, ITEM_CODE_EMPTY, ITEM_CODE_EMPTY}},
    };
    for (const auto& c : cases) {
        for (size_t screen = 0; screen < SCREENS; ++screen) {
            SCOPED_TRACE(std::string(c.name) + ", " + SCREEN_NAMES[screen]);
            CPlayerInfo local;
            ApplyOwnItems(local, std::span(&c.item, 1), *RULES[screen]);
            EXPECT_EQ(local.activeCardCode, c.pending[screen]);
        }
    }

    for (size_t screen = 0; screen < SCREENS; ++screen) {
        SCOPED_TRACE(SCREEN_NAMES[screen]);
        CPlayerInfo local;
        // The worn byte is kept as sent; only 1 names the code.
        ApplyOwnItems(local, std::vector<CMyItem>{Owned(100985, 0, 1, 2)}, *RULES[screen]);
        EXPECT_EQ(local.specialWearFlag, 2);
        EXPECT_EQ(local.specialWearCode, 0);
        ApplyOwnItems(local, std::vector<CMyItem>{Owned(100985, 0, 1, 1), Owned(100977, 0),
                                                  Owned(100978, 9)},
                      *RULES[screen]);
        EXPECT_EQ(local.specialWearFlag, 1);
        EXPECT_EQ(local.specialWearCode, 100985);
        const bool scenes = screen != LOBBY;
        EXPECT_EQ(local.sceneItem100977, scenes ? 100977 : ITEM_CODE_EMPTY);
        EXPECT_EQ(local.sceneItem100978, scenes ? 100978 : ITEM_CODE_EMPTY);
    }
}

// A server that answers every next-page request with another page that says more follow: the
// asking stops at the page or the item limit, the items read stay within the limit, and a new
// list the server begins later is paged again.
TEST(MyItemList, AServerThatPagesWithoutEndIsAskedNoMoreAndTheItemsStayBounded) {
    struct Case {
        const char* what;
        int32_t     perPage;
        uint8_t     reset;  // of every page after the first
    };
    const Case cases[] = {
        {"pages of 4,000 new items", 4000, 0},
        {"empty pages", 0, 0},
        {"every page a first page", 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLinks links;
        CMyItemList   list;
        int32_t       code  = 0;
        const auto    page = [&](uint8_t reset) {
            std::vector<OwnedItem> items;
            for (int32_t i = 0; i < c.perPage; ++i) {
                items.push_back({++code, "", 0, -1, ""});  // 16 bytes: 4,000 fill a frame
            }
            return Page(reset, items, 1);
        };
        list.OnMsg(page(1).Get());
        int32_t pages = 1;
        while (!links.sent.empty() && pages < 3 * CMyItemList::OWNED_ITEM_PAGE_LIMIT) {
            links.sent.clear();
            list.OnMsg(page(c.reset).Get());
            ++pages;
        }
        EXPECT_TRUE(links.sent.empty()) << "still asking after " << pages << " pages";
        EXPECT_LE(pages, CMyItemList::OWNED_ITEM_PAGE_LIMIT);
        EXPECT_LE(list.items.size(), CMyItemList::OWNED_ITEM_LIMIT);
        if (c.perPage > 0 && c.reset == 0) {
            EXPECT_EQ(list.items.size(), CMyItemList::OWNED_ITEM_LIMIT) << "what came is kept";
            EXPECT_EQ(list.items.front().code, 1);
        }
        list.OnMsg(page(0).Get());  // unasked, past the limit
        EXPECT_LE(list.items.size(), CMyItemList::OWNED_ITEM_LIMIT);
        EXPECT_TRUE(links.sent.empty());

        list.OnMsg(Page(1, {{7}}, 1).Get());  // a new list, later
        EXPECT_EQ(links.SentIds(), (std::vector<uint16_t>{MSG_ITEM_LIST_NEXT}));
        EXPECT_EQ(Codes(list), (std::vector<int32_t>{7}));
    }
}

TEST(MyItemList, AppendedItemsStopAtTheLimitAndTheLastAppendIsWhatWasKept) {
    CMyItemList            list;
    std::vector<OwnedItem> items;
    for (int32_t i = 0; i < 4000; ++i) {
        items.push_back({i, "", 0, -1, ""});
    }
    MsgWriter              append = Append(0, items);
    for (size_t n = 0; n * items.size() < 2 * CMyItemList::OWNED_ITEM_LIMIT; ++n) {
        list.OnMsg(append.Get());
    }
    EXPECT_EQ(list.items.size(), CMyItemList::OWNED_ITEM_LIMIT);
    EXPECT_TRUE(list.IsLastAppendWhole());
    EXPECT_TRUE(list.GetLastAppended().empty()) << "nothing of the last one fitted";
}

}  // namespace
