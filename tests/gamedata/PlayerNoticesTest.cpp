/*
 * Checks how server messages and item lists become record fields and the texts a player sees. Most
 * tests build a message body with MsgWriter, pass it to a reader, and then give the result to a
 * function that picks the text or list. Readers return no value when the body is shorter than its
 * counts claim, but a refusal is a valid value that holds the result code. Loudspeaker and
 * relation texts are converted from GBK to UTF-8 before comparing.
 */
#include "gamedata/player/PlayerNotices.h"

#include <gtest/gtest.h>

#include "MsgWriter.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/InterMotionTable.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// The item's kind travels in slotNo and the equipped mark in markB, so the tests can speak of
// kinds while filling the fields that ApplyOwnItems reads.
CMyItem Item(int32_t code, int16_t kind, int16_t count, bool equipped) {
    CMyItem item;
    item.code   = code;
    item.slotNo = static_cast<uint16_t>(kind);
    item.count  = count;
    item.markB  = equipped ? 1 : 0;
    return item;
}

// --- own items ---------------------------------------------------------------------------------

TEST(OwnItems, LoudspeakerCountsAddUpAndTheEquippedOneNamesTheTextOnEveryScreen) {
    // The screens have separate rule sets, yet loudspeakers must come out the same under each of
    // them.
    for (const OwnItemRules* rules : {&HALL_OWN_ITEMS, &LOBBY_OWN_ITEMS, &ROOM_OWN_ITEMS}) {
        SCOPED_TRACE(rules == &HALL_OWN_ITEMS ? "hall" : rules == &LOBBY_OWN_ITEMS ? "lobby" : "room");
        CPlayerInfo local;
        local.smallSpeakerCount = 40;  // nothing of an earlier list survives
        // Both stacks count towards the total, 3 + 2 = 5. The equipped stack only decides which
        // loudspeaker the tooltip names, not the number it shows.
        const std::vector<CMyItem> small = {Item(100000, 4, 3, false), Item(100000, 4, 2, true)};
        ApplyOwnItems(local, small, *rules);
        EXPECT_EQ(local.smallSpeakerCount, 5);
        EXPECT_EQ(GbkToUtf8(LoudspeakerTooltip(local)), "剩余小喇叭个数: 5");

        // A list replaces the earlier one entirely, so the small count falls back to 0 although
        // this list never mentions small speakers.
        const std::vector<CMyItem> big = {Item(100140, 4, 7, true)};
        ApplyOwnItems(local, big, *rules);
        EXPECT_EQ(local.smallSpeakerCount, 0);
        EXPECT_EQ(GbkToUtf8(LoudspeakerTooltip(local)), "剩余大喇叭个数: 7");

        ApplyOwnItems(local, {}, *rules);
        EXPECT_EQ(GbkToUtf8(LoudspeakerTooltip(local)), "没有喇叭");
    }
}

// --- friend and blacklist replies ----------------------------------------------------------------

TEST(RelationReplies, ListsCheckTheirCountsAgainstTheBody) {
    MsgWriter friends(MSG_FRIEND_LIST);
    // After the result and the count of 2, each friend is a name, two bytes and an integer. The
    // reader must step over those extra fields to find the next name.
    friends.i32(0).i32(2).str("a").u8(0).u8(0).i32(5).str("b").u8(1).u8(1).i32(6);
    const auto list = ReadFriendNames(friends.Get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->names, (std::vector<std::string>{"a", "b"}));
    CMsg cut = friends.Truncated(1);
    EXPECT_FALSE(ReadFriendNames(cut));

    MsgWriter refused(MSG_FRIEND_LIST);
    // A refusal ends after the result, so the reader must not go on to demand a count.
    refused.i32(3);
    const auto none = ReadFriendNames(refused.Get());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->result, 3);

    MsgWriter huge(MSG_BLACKLIST);
    // The count claims 0x7fffffff names but one follows. It has to be checked against the body
    // before it is used to size anything.
    huge.i32(0).i32(0x7fffffff).str("x");
    EXPECT_FALSE(ReadBlacklistNames(huge.Get()));
}

TEST(RelationReplies, TextsJoinTheNameAndTheSpouseRefusalCarriesNone) {
    MsgWriter spouse(MSG_BLACKLIST_ADDED);
    // This refusal has no name after the code, so a reader that insisted on one would lose the
    // reply.
    spouse.i32(BLACKLIST_REFUSED_SPOUSE);
    const auto refused = ReadBlacklistAdded(spouse.Get());
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->name.empty());
    EXPECT_EQ(GbkToUtf8(RelationReplyText(MSG_BLACKLIST_ADDED, *refused)),
              "对不起，无法将结婚伴侣加入黑名单！");

    // Result 0 selects the sentence with the name; the nonzero results, negative ones included,
    // select a failure sentence without it.
    const struct {
        uint16_t    id;
        int32_t     result;
        const char* text;
    } cases[] = {
        {MSG_FRIEND_ADDED, 0, "已将%s添加到好友列表"},
        {MSG_FRIEND_ADDED, 1, "添加好友失败或该用户已在好友列表中"},
        {MSG_FRIEND_REMOVED, 0, "已将%s从好友列表删除"},
        {MSG_FRIEND_REMOVED, 2, "删除好友失败"},
        {MSG_BLACKLIST_ADDED, 0, "已将%s添加到黑名单"},
        {MSG_BLACKLIST_ADDED, 4, "添加黑名单失败或该用户已在黑名单中"},
        {MSG_BLACKLIST_REMOVED, 0, "已将%s从黑名单中删除"},
        {MSG_BLACKLIST_REMOVED, -3, "删除黑名单失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A name that looks like a format stays text.
        const PlayerNameResult reply{"%s%n", c.result};
        // The expected text is built by plain replacement of the first %s, so the name's own %s
        // and %n must come through unchanged. Failure sentences have no %s and stay as they are.
        std::string            expected = c.text;
        if (const size_t at = expected.find("%s"); at != std::string::npos) {
            expected.replace(at, 2, "%s%n");
        }
        EXPECT_EQ(GbkToUtf8(RelationReplyText(c.id, reply)), expected);
    }
}

// --- the partner's record (2038) ----------------------------------------------------------------

MsgWriter PartnerRecordMsg(const std::string& name, const std::vector<int32_t>& worn) {
    MsgWriter w(MSG_PLAYER_RECORD);
    w.i32(0).str(name).u8(1).str("").u8(0).str("").i32(0).u8(0).str("").i32(0).u8(0).u8(0);
    for (int i = 0; i < 5; ++i) {
        w.i32(0);
    }
    w.u8(0).i32(0).u8(0).u8(1);
    for (int i = 0; i < 10; ++i) {
        w.i32(0);
    }
    w.u8(2).u8(3);  // body, tone
    w.i32(0).i32(0).i32(0).i16(0);
    // Each value is 10 plus its part's index, so a part stored in the wrong place shows up:
    // baseParts[5] must be 15.
    w.i32(11).i32(12).i32(13).i32(15);  // base parts 1, 2, 3 and 5
    w.i32(static_cast<int32_t>(worn.size()));
    for (const int32_t code : worn) {
        w.i32(code);
    }
    return w;
}

TEST(PartnerRecord, WornItemsGoToTheirKindsSlotsAndOnesWithoutASlotAreDropped) {
    // The reader finds a code's kind in the loaded dress table, so this must come before reading.
    // 30001 gets kind 59, which goes to slot 12; 99999 has no row and therefore no slot.
    LoadDressTableText("30001 cap_man_pate.x\n");
    MsgWriter  msg    = PartnerRecordMsg("Her", {30001, 99999});
    const auto record = ReadPartnerRecord(msg.Get());
    // The tables are shared by the whole process. They are cleared before the first ASSERT, which
    // would leave the test early and pass them on to later tests.
    ClearDressTables();
    ASSERT_TRUE(record);
    ASSERT_NE(record->player, nullptr);
    const CPlayerInfo& p = *record->player;
    EXPECT_EQ(std::string(TextOf(p.nickname)), "Her");
    EXPECT_EQ(p.worn[12], 30001);  // kind 59
    // Searches every slot, so a code without a kind cannot have landed somewhere unexpected.
    for (size_t slot = 0; slot < PLAYER_WORN_SLOTS; ++slot) {
        EXPECT_NE(p.worn[slot], 99999) << slot;
    }
    EXPECT_EQ(p.bodyClass, 2);
    EXPECT_EQ(p.skinTone, 3);
    EXPECT_EQ(p.baseParts[5], 15);
    EXPECT_EQ(p.inputDevice, 1);
}

TEST(PartnerRecord, AWornCountPastTheBodyOrARefusalGivesNoRecord) {
    MsgWriter msg = PartnerRecordMsg("Her", {1, 2});
    // The count still says two codes, but the shortened body no longer holds both.
    CMsg      cut = msg.Truncated(4);
    EXPECT_FALSE(ReadPartnerRecord(cut));
    MsgWriter refused(MSG_PLAYER_RECORD);
    refused.i32(-1);
    // A refusal gives a value with a null player, so callers have to check both the value and the
    // pointer.
    const auto none = ReadPartnerRecord(refused.Get());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->player, nullptr);
}

// --- pets -----------------------------------------------------------------------------------------

PetAdventure Outing(std::vector<int32_t> items, int32_t gold, int32_t count = -100) {
    PetAdventure a;
    a.kind  = 1;
    // The size has to be taken before items is moved from on the next line.
    a.count = count != -100 ? count : static_cast<int32_t>(items.size());
    a.items = std::move(items);
    a.gold  = gold;
    return a;
}

TEST(PetAdventures, TheMoneyBagFollowsTheListedItemsWithinFive) {
    // The bag takes the entry after the items and its code depends on the amount: 100 gives
    // 1090900, 150 gives 1090901 and 201 gives 1090902. Items 7 and 8 with 50 G thus make three
    // entries. Items of code 0 still occupy an entry, and with five taken the bag is left out.
    const struct {
        const char*            name;
        PetAdventure           adventure;
        PetAdventureShow       show;
        int32_t                count;
        std::array<int32_t, 5> items;
    } cases[] = {
        {"nothing found", Outing({}, 0), PetAdventureShow::NothingFound, -1, {}},
        {"100 G", Outing({}, 100), PetAdventureShow::List, 1, {1090900}},
        {"150 G", Outing({}, 150), PetAdventureShow::List, 1, {1090901}},
        {"201 G", Outing({}, 201), PetAdventureShow::List, 1, {1090902}},
        {"two items and 50 G", Outing({7, 8}, 50), PetAdventureShow::List, 3, {7, 8, 1090900}},
        {"six items: five kept, no room for the bag", Outing({1, 2, 3, 4, 5, 6}, 50),
         PetAdventureShow::List, 5, {1, 2, 3, 4, 5}},
        {"five items and G: no free entry", Outing({1, 2, 3, 4, 5}, 500), PetAdventureShow::List,
         5, {1, 2, 3, 4, 5}},
        {"five items, one of code 0, and G: still five", Outing({1, 0, 3, 4, 5}, 500),
         PetAdventureShow::List, 5, {1, 0, 3, 4, 5}},
        {"an item of code 0 keeps its entry", Outing({0, 9}, 20), PetAdventureShow::List, 3,
         {0, 9, 1090900}},
        {"a negative count shows nothing", Outing({}, 0, -2), PetAdventureShow::Nothing, -1, {}},
        {"a negative count with G still shows nothing", Outing({}, 90, -2),
         PetAdventureShow::Nothing, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PetAdventureShow show = PetAdventureShowOf(c.adventure);
        EXPECT_EQ(show, c.show);
        // A result is built only for a list, so the -1 counts in the table are never compared. In
        // listed rows the unused entries of the array must be 0.
        if (show == PetAdventureShow::List) {
            const PetAdventureResult result = MakePetAdventureResult(c.adventure);
            EXPECT_EQ(result.count, c.count);
            EXPECT_EQ(result.items, c.items);
        }
    }
}

// Every screen tells the player the same of an outing: a box or the list, never both, and
// nothing for a refused outing or an unknown kind.
TEST(PetAdventures, AnOutingTellsABoxOrTheList) {
    PetAdventure event;
    event.kind                = 0;
    event.event               = 7;
    PetAdventure unknownEvent = event;
    unknownEvent.event        = 8;
    // The refused outing and the one of another kind carry items and gold that would normally be
    // listed, so only the result or the kind can be what silences them.
    PetAdventure refused      = Outing({7}, 50);
    refused.result            = 3;
    PetAdventure otherKind    = Outing({7}, 50);
    otherKind.kind            = 2;
    const struct {
        const char*  name;
        PetAdventure adventure;
        const char*  box;
        int32_t      listed;  // -1: no list
    } cases[] = {
        {"an event", event, PetAdventureEventText(7), -1},
        {"an event without a sentence", unknownEvent, nullptr, -1},
        {"nothing found", Outing({}, 0), PET_NOTHING_FOUND_TEXT, -1},
        {"items and G", Outing({7, 8}, 50), nullptr, 3},
        {"a negative count", Outing({}, 90, -2), nullptr, -1},
        {"refused", refused, nullptr, -1},
        {"another kind", otherKind, nullptr, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PetAdventureNotice notice = PetAdventureNoticeOf(c.adventure);
        // Compares pointers, not characters: the notice must hand on the very text that
        // PetAdventureEventText or the constant supplies, or null for no box.
        EXPECT_EQ(notice.box, c.box);
        EXPECT_EQ(notice.result ? notice.result->count : -1, c.listed);
    }
}

TEST(PetAdventures, ReadersTakeWholeMessagesOnly) {
    MsgWriter items(MSG_PET_ADVENTURE);
    // The body is result 0, kind 1, a count of 2, the codes 7 and 8, then 50 gold. Cutting its end
    // must reject the message, not yield an outing with the gold missing.
    items.i32(0).i32(1).i32(2).i32(7).i32(8).i32(50);
    const auto outing = ReadPetAdventure(items.Get());
    ASSERT_TRUE(outing);
    EXPECT_EQ(outing->items, (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(outing->gold, 50);
    CMsg cut = items.Truncated(1);
    EXPECT_FALSE(ReadPetAdventure(cut));
    MsgWriter huge(MSG_PET_ADVENTURE);
    // 0x40000000 entries of four bytes make 2^32, which wraps to 0 in 32 bits. A size check done
    // in that width would accept this count.
    huge.i32(0).i32(1).i32(0x40000000).i32(1).i32(2);
    EXPECT_FALSE(ReadPetAdventure(huge.Get()));

    MsgWriter event(MSG_PET_ADVENTURE);
    // Kind 0 has a shorter body with just the event number. Event 8 still reads correctly; having
    // no sentence for it is left to the text lookup.
    event.i32(0).i32(0).i32(8);
    const auto eight = ReadPetAdventure(event.Get());
    ASSERT_TRUE(eight);
    EXPECT_EQ(PetAdventureEventText(eight->event), nullptr);
    EXPECT_STREQ(PetAdventureEventText(7), "您的伙伴在外打工，经验值增加了");

    MsgWriter level(MSG_PET_LEVEL);
    // A success needs more than these two values, so this is rejected, while the refusal below is
    // complete with its result alone.
    level.i32(0).i32(42);
    EXPECT_FALSE(ReadPetLevel(level.Get()));
    MsgWriter refusedLevel(MSG_PET_LEVEL);
    refusedLevel.i32(5);
    ASSERT_TRUE(ReadPetLevel(refusedLevel.Get()));
}

TEST(PetAdventures, ActionWordsFollowThePetsTable) {
    // The word depends on kind and action together: action 4 reads differently for 1000120 and
    // 1000121. A kind without a table, such as 1000119, or an action past its words, such as 12,
    // gives null.
    const struct {
        int32_t     kind, action;
        const char* word;
    } cases[] = {
        {1000120, 4, "示好"}, {1000121, 4, "求爱"}, {1000123, 6, "胜利"},
        {1000120, 6, "不屑"}, {1000119, 0, nullptr}, {1000121, 12, nullptr},
    };
    for (const auto& c : cases) {
        // Joins both keys into one number for the failure output: kind 1000120 with action 4 shows
        // as 100012004.
        SCOPED_TRACE(c.kind * 100 + c.action);
        const char* const word = PetActionWord(c.kind, c.action);
        if (c.word == nullptr) {
            EXPECT_EQ(word, nullptr);
        } else {
            EXPECT_STREQ(word, c.word);
        }
    }
}

}  // namespace
