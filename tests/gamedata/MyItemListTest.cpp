#include "gamedata/MyItemList.h"

#include <gtest/gtest.h>

#include <cstring>

#include "MsgWriter.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/PlayerInfoMgr.h"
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

TEST(MyItemList, AnEmptyFirstPageEmptiesBothListsAndAsksForMoreFromCodeZero) {
    CapturedLinks links;
    CMyItemList   list;
    list.OnMsg(Page(1, {{11, Gbk("永久")}}, 0).Get());
    ASSERT_EQ(list.permanentCodes.size(), 1u);

    list.OnMsg(Page(1, {}, 1).Get());
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(list.permanentCodes.empty());
    ASSERT_EQ(links.sent.size(), 1u);
    EXPECT_EQ(links.sent[0].id, MSG_ITEM_LIST_NEXT);
    EXPECT_EQ(links.sent[0].flag, 1);
    EXPECT_EQ(SentCode(links.sent[0]), 0);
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

}  // namespace
