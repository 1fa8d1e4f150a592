// The chat manager: what a typed line sends, what an incoming line shows, and the lists' cap.

#include <gtest/gtest.h>

#include <cstring>

#include "CapturedLinks.h"
#include "ChatFakes.h"
#include "GbkBytes.h"
#include "MsgWriter.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "system/KeyBindings.h"
#include "gamedata/social/FriendNameList.h"
#include "net/MsgIds.h"
#include "platform/InputKeys.h"

namespace {

CPlayerInfo Named(const char* nickname) {
    CPlayerInfo record;
    SetText(record.nickname, nickname);
    return record;
}

// Reads the strings and small fields of a sent body in order.
class BodyReader {
public:
    explicit BodyReader(const SentMsg& m) : m_body(m.body) {}
    std::string Str() {
        std::string s;
        while (m_pos < m_body.size() && m_body[m_pos] != 0) {
            s += static_cast<char>(m_body[m_pos++]);
        }
        ++m_pos;
        return s;
    }
    uint8_t U8() { return m_body.at(m_pos++); }
    int32_t I32() {
        int32_t v = 0;
        std::memcpy(&v, &m_body.at(m_pos), 4);
        m_pos += 4;
        return v;
    }

private:
    const std::vector<uint8_t>& m_body;
    size_t                      m_pos = 0;
};

class ChatSysMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        CPlayerInfo me = Named("me");
        me.gender      = 1;
        mgr.AddPlayer(me, true, true);
        parser.SetClock([this] { return now; });
        ChatHooks hooks;
        hooks.stateId   = [this] { return state; };
        hooks.localNow  = [this] { return now; };
        hooks.normalNow = [this] { return now; };
        hooks.localSeat = [] { return uint8_t{0}; };
        chat.SetHooks(std::move(hooks));
        Bind();
    }
    void Bind() { chat.Attach(screen.Binding()); }
    // Types a line and presses Enter; the clock moves on so that flood checks pass.
    void Type(const std::string& line) {
        now += 3000;
        edit.text = line;
        chat.OnEnterPressed();
    }
    CPlayerInfo& Me() { return *mgr.GetLocalPlayer(); }

    CPlayerInfoMgr  mgr;
    CChatExprParser parser;
    CFriendNameList friends;
    CChatSysMgr     chat;
    CapturedLinks   links;
    FakeChatScreen  screen;
    FakeChatEdit&   edit       = screen.edit;
    FakeChatList&   mainList   = screen.mainList;
    FakeChatList&   friendList = screen.friendList;
    FakeChatList&   familyList = screen.familyList;
    int32_t         state = 3;
    uint32_t        now   = 100000;
};

TEST_F(ChatSysMgrTest, WhisperFamilyAndChannelLinesGoToTheirMessages) {
    Type("[Amy] hi");
    ASSERT_EQ(links.sent.size(), 1u);
    EXPECT_EQ(links.sent[0].id, MSG_WHISPER);
    BodyReader whisper(links.sent[0]);
    EXPECT_EQ(whisper.Str(), "Amy");
    EXPECT_EQ(whisper.Str(), "hi");
    EXPECT_EQ(whisper.U8(), 0);
    EXPECT_EQ(edit.text, "[Amy] ");  // the next line goes to the same player

    Type("[Amy] ");  // the prefix alone sends nothing
    EXPECT_EQ(links.sent.size(), 1u);
    EXPECT_EQ(edit.text, "[Amy] ");

    Type("[me] hi");  // to oneself: dropped, the edit emptied
    EXPECT_EQ(links.sent.size(), 1u);
    EXPECT_EQ(edit.text, "");

    Type(IconvGbk("/家族 x"));  // no family: a line in three lists, nothing sent
    EXPECT_EQ(links.sent.size(), 1u);
    ASSERT_EQ(familyList.rows.size(), 1u);
    EXPECT_EQ(familyList.rows[0].text, IconvGbk("你没有家族"));
    EXPECT_EQ(mainList.rows.back().colour, CHAT_GREEN);

    Me().hasFamily = 1;
    SetText(Me().familyName, "Stars");
    Type(IconvGbk("/家族 y"));
    ASSERT_EQ(links.sent.size(), 2u);
    EXPECT_EQ(links.sent[1].id, MSG_FAMILY_CHAT);
    BodyReader family(links.sent[1]);
    EXPECT_EQ(family.Str(), "Stars");
    EXPECT_EQ(family.Str(), "y");
    EXPECT_EQ(edit.text, IconvGbk("/家族 "));

    const std::pair<int32_t, uint16_t> channels[] = {
        {3, MSG_CHAT_ROOM}, {4, MSG_CHAT_LOBBY}, {16, MSG_CHAT_LOBBY},
        {24, MSG_FAMILY_ROOM_CHAT}, {26, MSG_HOUSE_CHAT}};
    for (const auto& [s, id] : channels) {
        SCOPED_TRACE(s);
        state = s;
        Type("line" + std::to_string(s));
        EXPECT_EQ(links.sent.back().id, id);
        EXPECT_EQ(edit.text, "");
    }
}

TEST_F(ChatSysMgrTest, FriendModeSendsToOneselfThenToEveryKnownFriend) {
    mgr.AddPlayer(Named("ann"), false, false);
    mgr.AddPlayer(Named("bob"), false, false);
    friends.OnMsg(MsgWriter(MSG_FRIEND_LIST)
                      .i32(0).i32(3)
                      .str("ann").u8(0).u8(0).i32(0)
                      .str("gone").u8(0).u8(0).i32(0)  // not known: skipped
                      .str("bob").u8(0).u8(0).i32(0)
                      .Get());
    ASSERT_EQ(friends.GetCount(), 3);
    chat.OnModeClick(ChatModeItem::Friend);
    Type("hello");
    ASSERT_EQ(links.sent.size(), 3u);
    const char* targets[] = {"me", "ann", "bob"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(links.sent[i].id, MSG_WHISPER);
        BodyReader r(links.sent[i]);
        EXPECT_EQ(r.Str(), targets[i]);
        EXPECT_EQ(r.Str(), "hello");
        EXPECT_EQ(r.U8(), 1);
    }
    EXPECT_EQ(edit.text, "");
}

TEST_F(ChatSysMgrTest, HiddenWordAndFixedKeywords) {
    Type("vexor");
    EXPECT_EQ(chat.GetHiddenMode(), 1);
    ASSERT_EQ(links.sent.size(), 1u);
    EXPECT_EQ(links.sent[0].id, MSG_CHAT_ROOM);  // still a channel line

    state = 6;
    Type("/yo07");
    ASSERT_EQ(links.sent.size(), 2u);
    EXPECT_EQ(links.sent[1].id, MSG_MONKEY_EXPRESSION);
    EXPECT_EQ(links.sent[1].body, (std::vector<uint8_t>{2, 0}));
    EXPECT_EQ(edit.text, "");

    state = 3;
    edit.text = "/yo07";
    chat.OnEnterPressed();  // no flood check, nothing outside rooms
    EXPECT_EQ(links.sent.size(), 2u);
    EXPECT_EQ(edit.text, "");

    edit.text = "/hk03";
    chat.OnEnterPressed();
    EXPECT_EQ(links.sent.back().id, MSG_ZAZAR_ERADU_EXPRESSION);
    EXPECT_EQ(links.sent.back().body, (std::vector<uint8_t>{2}));
}

TEST_F(ChatSysMgrTest, RoomLinesCarryMountWordsAndPacedInteractions) {
    state = 6;
    auto pet  = std::make_unique<CAvatarInfo>();
    pet->petId = 77;
    pet->kind  = 1000122;
    Me().SetPet(0, std::move(pet));
    Me().SetCarriedPet(0);
    Me().useSlotsB[1].code = 5001;  // the hug's item

    Type("hello");
    ASSERT_EQ(links.sent.size(), 2u);
    EXPECT_EQ(links.sent[0].id, MSG_MOUNT_WORD);
    EXPECT_EQ(links.sent[0].flag, 1);
    BodyReader mount(links.sent[0]);
    EXPECT_EQ(mount.I32(), 77);
    EXPECT_EQ(mount.U8(), 12);  // not a mount word
    EXPECT_EQ(links.sent[1].id, MSG_CHAT_ROOM);

    Me().ClearCarriedPet();
    links.sent.clear();
    Type(IconvGbk("抱"));
    ASSERT_EQ(links.SentIds(), (std::vector<uint16_t>{MSG_INTERACTION, MSG_CHAT_ROOM}));
    EXPECT_EQ(links.sent[0].body, (std::vector<uint8_t>{1}));
    links.sent.clear();
    Type(IconvGbk("抱抱"));  // the request alone starts no pause: only the screen's start does
    EXPECT_EQ(links.SentIds(), (std::vector<uint16_t>{MSG_INTERACTION, MSG_CHAT_ROOM}));
    screen.avatar.SetLastInteractionTime(now);  // the interaction began
    links.sent.clear();
    Type(IconvGbk("抱抱"));  // 3 s later: within the 8 s pause, only the chat line
    EXPECT_EQ(links.SentIds(), (std::vector<uint16_t>{MSG_CHAT_ROOM}));
    const size_t lines = mainList.rows.size();
    links.sent.clear();
    now += 3000;
    Type(IconvGbk("跪"));  // no item for the kneel: a warning instead
    EXPECT_EQ(links.SentIds(), (std::vector<uint16_t>{MSG_CHAT_ROOM}));
    ASSERT_EQ(mainList.rows.size(), lines + 1);
    EXPECT_EQ(mainList.rows.back().text, IconvGbk("不能连续动作，请休息片刻"));
}

TEST_F(ChatSysMgrTest, PropWordsNeedTheirItemAndSendTheActionCode) {
    state = 6;
    struct Case {
        const char* word;  // UTF-8
        int32_t     handProp;
        int         expectedCode;  // -1: nothing sent
    };
    const Case cases[] = {
        {"HOT", 5132, 2},
        {"hot", 5132, 2},
        {"hot", 4296, -1},    // the fan is not in hand
        {"打", 4226, 0},      // the first match wins: category 0, never 21
        {"打", 11104, 100},   // this hammer has its own action
        {"打", 20241, -1},    // category 21's item does not serve category 0
        {"糖果", 28489, 34},  // the male candy of category 13
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.handProp));
        Me().worn[WORN_HAND_PROP] = c.handProp;
        links.sent.clear();
        Type(IconvGbk(c.word));
        if (c.expectedCode < 0) {
            EXPECT_EQ(links.SentIds(), std::vector<uint16_t>{MSG_CHAT_ROOM});
            continue;
        }
        ASSERT_EQ(links.SentIds(), (std::vector<uint16_t>{MSG_PROP_ACTION, MSG_CHAT_ROOM}));
        BodyReader r(links.sent[0]);
        EXPECT_EQ(r.U8(), c.expectedCode);
        EXPECT_EQ(r.I32(), 1);  // the local seat's bit
    }
    Me().specialFlags[12] = 1;  // an action-blocking state
    links.sent.clear();
    Me().worn[WORN_HAND_PROP] = 5132;
    Type("HOT");
    EXPECT_EQ(links.SentIds(), std::vector<uint16_t>{MSG_CHAT_ROOM});
}

TEST_F(ChatSysMgrTest, FloodIsWarnedAndHistoryKeepsTwenty) {
    Type("same");
    edit.text = "same";
    chat.OnEnterPressed();  // at once: the repeat is warned and stays in the edit
    EXPECT_EQ(links.sent.size(), 1u);
    EXPECT_EQ(edit.text, "same");
    EXPECT_EQ(mainList.rows.back().colour, CHAT_YELLOW);

    for (int i = 0; i < 21; ++i) {
        Type("line" + std::to_string(i));
    }
    ASSERT_EQ(chat.GetHistory().size(), CHAT_HISTORY_MAX);
    EXPECT_EQ(chat.GetHistory().front(), "line1");
    edit.focused = true;
    chat.OnHistoryKey(KC_UP);
    EXPECT_EQ(edit.text, "line20");
    for (int i = 0; i < 25; ++i) {
        chat.OnHistoryKey(KC_UP);
    }
    EXPECT_EQ(edit.text, "line1");  // stays at the oldest
    for (int i = 0; i < 25; ++i) {
        chat.OnHistoryKey(KC_DOWN);
    }
    EXPECT_EQ(edit.text, "line20");  // stays at the newest
}

TEST_F(ChatSysMgrTest, ListsKeepTwoHundredRowsRemovingOnePerLine) {
    for (int i = 0; i < 200; ++i) {
        chat.AppendLine(&mainList, "row" + std::to_string(i), CHAT_WHITE, "x", false);
    }
    ASSERT_EQ(mainList.rows.size(), 200u);
    mainList.width = 4;
    chat.AppendLine(&mainList, "abcdefghij", CHAT_RED, std::string(20, 's').c_str(), true);
    ASSERT_EQ(mainList.rows.size(), 200u);  // three rows in, the three oldest out
    EXPECT_EQ(mainList.rows[0].text, "row3");
    for (size_t row = 197; row < 200; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(mainList.rows[row].colour, CHAT_RED);
        EXPECT_TRUE(mainList.rows[row].bold);
        EXPECT_EQ(mainList.rows[row].sender, std::string(16, 's'));
    }
    EXPECT_EQ(mainList.rows[197].text, "abcd");
    EXPECT_EQ(mainList.rows[199].text, "ij");
}

// Lines a server sends without end keep only the newest a list can show; a new screen shows
// the same rows as the one before.
TEST_F(ChatSysMgrTest, TheStoresKeepTheLinesAListCanShow) {
    for (int i = 0; i < 250; ++i) {
        chat.OnMsg(MsgWriter(MSG_CHAT_LINE).str("ann").str("l" + std::to_string(i)).Get());
    }
    EXPECT_EQ(chat.GetMainStore().Size(), CHAT_LIST_MAX_ROWS);
    EXPECT_EQ(chat.GetMainStore().lines.front(), "ann:l50");
    const std::vector<FakeChatList::Row> shown = mainList.rows;
    chat.Detach();
    mainList.rows.clear();
    Bind();
    ASSERT_EQ(mainList.rows.size(), shown.size());
    EXPECT_EQ(mainList.rows.front().text, shown.front().text);
    EXPECT_EQ(mainList.rows.back().text, "ann:l249");
}

TEST_F(ChatSysMgrTest, IncomingLinesAreShownStoredAndReplayed) {
    CWordFilter::SetList("bad\n");
    chat.OnMsg(MsgWriter(MSG_CHAT_LINE).str("ann").str("so bad").Get());
    ASSERT_EQ(mainList.rows.size(), 1u);
    EXPECT_EQ(mainList.rows[0].text, "ann:so ***");

    chat.OnMsg(MsgWriter(MSG_WHISPER_ECHO).i32(1).str("amy").str("x").u8(0).Get());
    EXPECT_EQ(mainList.rows.back().text, "amy" + IconvGbk("不在当前频道"));
    EXPECT_EQ(friendList.rows.back().colour, CHAT_CYAN);

    chat.OnMsg(MsgWriter(MSG_WHISPER_LINE).str("bob").str("psst").Get());
    EXPECT_EQ(chat.GetReplyTarget(), "[bob] ");

    chat.OnMsg(MsgWriter(MSG_CHAT_TIP).str("tip").u8(4).Get());
    EXPECT_TRUE(mainList.rows.back().bold);
    chat.OnMsg(MsgWriter(MSG_CHAT_TIP).str("tip").u8(5).Get());  // unknown kind: nothing
    CMsg shortLine = MsgWriter(MSG_CHAT_LINE).str("ann").Truncated(0);
    chat.OnMsg(shortLine);  // short: ignored

    EXPECT_EQ(chat.GetMainStore().Size(), 3u);  // not the unreachable-target line
    chat.Detach();
    mainList.rows.clear();
    Bind();
    ASSERT_EQ(mainList.rows.size(), 3u);
    EXPECT_EQ(mainList.rows[0].text, "ann:so ***");
    EXPECT_TRUE(mainList.rows[2].bold);
    CWordFilter::SetList("");
}

TEST_F(ChatSysMgrTest, PlayStateListsHideAfterTenQuietSecondsAndReturnWithALine) {
    state = 11;
    chat.Update();  // no line yet: hidden at once
    EXPECT_FALSE(mainList.shown);
    chat.OnMsg(MsgWriter(MSG_CHAT_LINE).str("ann").str("hi").Get());
    EXPECT_TRUE(mainList.shown);
    EXPECT_FALSE(friendList.shown);  // only the active mode's list comes back
    now += 9999;
    chat.Update();
    EXPECT_TRUE(mainList.shown);
    now += 1;
    chat.Update();
    EXPECT_FALSE(mainList.shown);
}

TEST_F(ChatSysMgrTest, IntimacyGainShowsTheRemainderWithItsSign) {
    const std::pair<int32_t, const char*> cases[] = {{7, "3"}, {8, nullptr}, {-5, "-1"}};
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE(value);
        mainList.rows.clear();
        chat.OnMsg(MsgWriter(MSG_INTIMACY_GAIN).str("ann").i32(value).Get());
        if (shown == nullptr) {
            EXPECT_TRUE(mainList.rows.empty());
        } else {
            ASSERT_EQ(mainList.rows.size(), 1u);
            EXPECT_EQ(mainList.rows[0].text,
                      IconvGbk("您与好友ann亲密度增加") + shown + IconvGbk("点"));
        }
    }
}

TEST_F(ChatSysMgrTest, OwnLoudspeakerEchoUsesUpTheLastOne) {
    Me().useSlots[3]        = {1, 100000};
    Me().smallSpeakerCount  = 1;
    ChatBinding b;
    b.edit        = &edit;
    b.mainList    = &mainList;
    FakeChatButton speaker;
    b.loudspeaker = &speaker;
    chat.Attach(b);
    chat.OnMsg(MsgWriter(MSG_SMALL_LOUDSPEAKER_LINE)
                   .i32(0).str("me").i32(100070).str("hey").u8(0).Get());
    EXPECT_EQ(Me().smallSpeakerCount, 0);
    EXPECT_EQ(Me().useSlots[3].code, ITEM_CODE_EMPTY);
    EXPECT_EQ(speaker.tooltip, IconvGbk("没有喇叭"));
    EXPECT_EQ(mainList.rows.back().text, IconvGbk("[小喇叭]") + "me:hey");
    EXPECT_EQ(mainList.rows.back().colour, CHAT_RED);
}

}  // namespace

TEST(FriendNameList, FollowsAddsAndRemovesAndKeepsTheListOnBadCounts) {
    CFriendNameList list;
    list.OnMsg(MsgWriter(MSG_FRIEND_ADDED).str("a").i32(0).Get());
    list.OnMsg(MsgWriter(MSG_FRIEND_ADDED).str("a").i32(0).Get());
    list.OnMsg(MsgWriter(MSG_FRIEND_ADDED).str("b").i32(1).Get());  // refused
    EXPECT_EQ(list.GetCount(), 2);
    list.OnMsg(MsgWriter(MSG_FRIEND_REMOVED).str("a").i32(0).Get());
    list.OnMsg(MsgWriter(MSG_FRIEND_REMOVED).str("zz").i32(0).Get());
    EXPECT_EQ(list.GetCount(), 1);
    list.OnMsg(MsgWriter(MSG_FRIEND_LIST).i32(0).i32(5).str("x").Get());  // counts pass the bytes
    EXPECT_EQ(list.GetCount(), 1);
    list.OnMsg(MsgWriter(MSG_FRIEND_LIST).i32(0).i32(0).Get());
    EXPECT_EQ(list.GetCount(), 0);
}

// A server that keeps sending 2034 cannot grow the list without end, and a list past the bound
// keeps its first names, as the player data does.
TEST(FriendNameList, AddsAndListsPastTheBoundKeepTheFirstNames) {
    constexpr int   limit = static_cast<int>(CPlayerInfoMgr::FRIEND_LIMIT);
    CFriendNameList list;
    for (int i = 0; i <= limit; ++i) {
        list.OnMsg(MsgWriter(MSG_FRIEND_ADDED).str("f" + std::to_string(i)).i32(0).Get());
    }
    EXPECT_EQ(list.GetCount(), limit);
    EXPECT_EQ(list.GetNames().back(), "f" + std::to_string(limit - 1));

    MsgWriter full(MSG_FRIEND_LIST);
    full.i32(0).i32(limit + 300);
    for (int i = 0; i < limit + 300; ++i) {
        full.str("n" + std::to_string(i)).u8(0).u8(0).i32(0);
    }
    list.OnMsg(full.Get());
    ASSERT_EQ(list.GetCount(), limit);
    EXPECT_EQ(list.GetNames().front(), "n0");
    EXPECT_EQ(list.GetNames().back(), "n" + std::to_string(limit - 1));
}

TEST(FriendNameList, KeyPressCountIsCappedAt60000) {
    CapturedLinks links;
    CKeyBindings  keys;
    keys.SetPressCount(60001);
    SendKeyPressCount();
    ASSERT_EQ(links.sent.size(), 1u);
    EXPECT_EQ(links.sent[0].id, MSG_KEY_PRESS_COUNT);
    EXPECT_EQ(links.sent[0].body, (std::vector<uint8_t>{0x60, 0xEA}));
    EXPECT_EQ(keys.GetPressCount(), 0) << "the count starts again once sent";
}
