#include <gtest/gtest.h>

#include <string>

#include "MsgWriter.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

CMsg Added(const std::string& name) {
    return MsgWriter(MSG_FRIEND_ADDED_BY).str(name).Get();
}

std::string Front(const CFriendAddedQueue& queue) {
    std::string name = "<unset>";
    queue.Front(name);
    return name;
}

TEST(FriendAddedQueue, NamesQueueInArrivalOrderDuplicatesIncluded) {
    CFriendAddedQueue queue;
    EXPECT_EQ(g_pFriendAddedQueue, &queue);
    EXPECT_EQ(Front(queue), "") << "an empty queue gives an empty name";
    queue.PopFront();
    EXPECT_EQ(queue.Count(), 0u);
    for (const char* name : {"Amy", "Amy", "Bo"}) {
        CMsg msg = Added(name);
        queue.OnMsg(&msg);
    }
    EXPECT_EQ(queue.Count(), 3u);
    queue.PopFront();
    EXPECT_EQ(Front(queue), "Amy") << "the second name";
    queue.PopFront();
    EXPECT_EQ(Front(queue), "Bo");
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0u);
}

TEST(FriendAddedQueue, OtherIdsShortBodiesAndLongNamesAreHandled) {
    CFriendAddedQueue queue;
    queue.OnMsg(&MsgWriter(MSG_FRIEND_LIST).str("Amy").Get());
    CMsg empty(MSG_FRIEND_ADDED_BY);
    queue.OnMsg(&empty);
    EXPECT_EQ(queue.Count(), 0u);
    CMsg longName = Added(std::string(30, 'x'));
    queue.OnMsg(&longName);
    EXPECT_EQ(Front(queue), std::string(CFriendAddedQueue::NAME_BYTES, 'x'));
}

TEST(FriendAddedQueue, TheHundredAndFirstNameIsDropped) {
    CFriendAddedQueue queue;
    for (size_t i = 0; i <= CFriendAddedQueue::MAX_NAMES; ++i) {
        CMsg msg = Added("n" + std::to_string(i));
        queue.OnMsg(&msg);
    }
    EXPECT_EQ(queue.Count(), CFriendAddedQueue::MAX_NAMES);
    for (size_t i = 1; i < CFriendAddedQueue::MAX_NAMES; ++i) {
        queue.PopFront();
    }
    EXPECT_EQ(Front(queue), "n99") << "the last kept name; n100 never came in";
}

TEST(FriendAddedQueue, ItsGlobalPointerLivesWithIt) {
    {
        CFriendAddedQueue queue;
        EXPECT_EQ(g_pFriendAddedQueue, &queue);
    }
    EXPECT_EQ(g_pFriendAddedQueue, nullptr);
}

}  // namespace
