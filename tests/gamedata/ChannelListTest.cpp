// The channel list: placeholders keep positions equal to channel indexes.

#include <gtest/gtest.h>

#include "MsgWriter.h"
#include "gamedata/room/ChannelList.h"
#include "net/MsgIds.h"

namespace {

struct Entry {
    int16_t     server;
    uint16_t    index;
    const char* name;
};

CMsg& ChannelMsg(MsgWriter& w, std::initializer_list<Entry> entries, uint8_t keepWaitBox = 0) {
    w.i32(static_cast<int32_t>(entries.size())).u8(keepWaitBox);
    for (const Entry& e : entries) {
        w.i16(e.server).i16(static_cast<int16_t>(e.index)).str(e.name).i32(1).i32(2).i32(3).i32(9);
    }
    w.str("north");
    return w.Get();
}

}  // namespace

TEST(ChannelList, PlaceholdersFillUpToAChannelsIndex) {
    CChannelList list;
    MsgWriter    w(MSG_CHANNEL_LIST);
    int          closed = 0;
    ASSERT_TRUE(list.OnChannelList(
        ChannelMsg(w, {{2, 3, "c3"}, {0, 0, "a"}, {0, 1, "b"}, {9, 0, "far"}, {6, 2, "new"}}),
        [&closed] { ++closed; }));
    EXPECT_EQ(closed, 1);
    EXPECT_STREQ(list.GetAreaName(), "north");

    ASSERT_EQ(list.GetChannelCount(2), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetChannelIndex(2, i), i);
        EXPECT_FALSE(list.IsChannelReal(2, i));
    }
    EXPECT_TRUE(list.IsChannelReal(2, 3));
    EXPECT_EQ(list.GetChannelCount(0), 2);
    // Server 9 is dropped; server 6 is added and padded like a known one.
    ASSERT_EQ(list.GetServerCount(), 7);
    EXPECT_EQ(list.GetServerId(6), 6);
    EXPECT_EQ(list.GetChannelIndex(6, 2), 2);
    EXPECT_TRUE(list.IsChannelReal(6, 2));
    EXPECT_FALSE(list.IsChannelReal(9, 0));

    char name[8] = "x";
    list.GetChannelName(2, 3, name, sizeof name);
    EXPECT_STREQ(name, "c3");
    list.GetChannelName(2, 4, name, sizeof name);  // past the end: empty, not a crash
    EXPECT_STREQ(name, "");
    EXPECT_EQ(list.GetChannelIndex(99, 0), -1);

    list.SetServerName(7, "none");  // position equal to the count: nothing
    list.SetServerName(1, "east");
    list.GetServerName(1, name, sizeof name);
    EXPECT_STREQ(name, "east");

    list.ClearChannels();
    EXPECT_EQ(list.GetChannelCount(2), 0);
    EXPECT_EQ(list.GetChannelCount(6), 3);  // an added server keeps its channels
}

TEST(ChannelList, BadListsAreRefusedAndHugeIndexesMakeNoPlaceholders) {
    CChannelList list;
    MsgWriter    keep(MSG_CHANNEL_LIST);
    int          closed = 0;
    list.OnChannelList(ChannelMsg(keep, {{1, 60000, "far"}}, 1), [&closed] { ++closed; });
    EXPECT_EQ(closed, 0);  // the wait box stays open
    EXPECT_EQ(list.GetChannelCount(1), 1);

    MsgWriter shortList(MSG_CHANNEL_LIST);
    shortList.i32(3).u8(0).i16(0).i16(0).str("a");
    EXPECT_FALSE(list.OnChannelList(shortList.Get()));
    MsgWriter negative(MSG_CHANNEL_LIST);
    negative.i32(-1).u8(0);
    EXPECT_FALSE(list.OnChannelList(negative.Get()));
}

// The added server keeps its channels from list to list; lists sent without end stop at a bound.
TEST(ChannelList, AServerThatListsKeepExtendingStopsAtItsBound) {
    CChannelList list;
    for (int round = 0; round < 5; ++round) {
        MsgWriter w(MSG_CHANNEL_LIST);
        w.i32(1000).u8(0);
        for (int i = 0; i < 1000; ++i) {
            w.i16(6).i16(0).str("c").i32(1).i32(2).i32(3).i32(9);
        }
        w.str("north");
        EXPECT_TRUE(list.OnChannelList(w.Get()));
        list.ClearChannels();
    }
    EXPECT_EQ(list.GetChannelCount(6), 4096);
    EXPECT_STREQ(list.GetAreaName(), "north");  // the list is still read to its end
}
