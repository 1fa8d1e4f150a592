#include <gtest/gtest.h>

#include "gamedata/house/PostCache.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/social/MailCache.h"

namespace {

MailRecord Mail(int32_t id, const char* sender = "s") {
    MailRecord mail;
    mail.mailId = id;
    SetText(mail.senderName, sender);
    return mail;
}

std::vector<int32_t> Walk(CMailCache& cache) {
    std::vector<int32_t> ids;
    CMailCache::Iterator it;
    for (MailRecord* m = cache.First(it); m != nullptr; m = cache.Next(it)) {
        ids.push_back(m->mailId);
    }
    return ids;
}

PostRecord Post(int32_t id) {
    PostRecord post;
    post.postId = id;
    return post;
}

TEST(MailCache, APutMailMovesToTheEndAndKeepsOnlyItsNewestCopy) {
    CMailCache cache;
    EXPECT_EQ(g_pMailCache, &cache);
    EXPECT_TRUE(Walk(cache).empty());
    cache.Put(Mail(1, "old"));
    cache.Put(Mail(2));
    cache.Put(Mail(3));
    MailRecord* const again = cache.Put(Mail(1, "new"));
    EXPECT_EQ(Walk(cache), (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(cache.Find(1), again);
    EXPECT_STREQ(cache.Find(1)->senderName, "new");
    EXPECT_EQ(cache.Find(9), nullptr);

    cache.Remove(3);
    cache.Remove(9);
    EXPECT_EQ(Walk(cache), (std::vector<int32_t>{2, 1}));
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    CMailCache::Iterator it;
    EXPECT_EQ(cache.First(it), nullptr);
    EXPECT_EQ(cache.Next(it), nullptr);
    cache.Detach();
    EXPECT_EQ(g_pMailCache, nullptr);
}

TEST(PostCache, PostsAreAddedOnceRemovedAndCleared) {
    CPostCache cache;
    EXPECT_EQ(g_pPostCache, &cache);
    EXPECT_EQ(cache.ownPost.postId, -1);
    cache.Add(Post(5));
    cache.Add(Post(6));
    cache.Add(Post(5));
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.GetAt(1)->postId, 6);
    EXPECT_EQ(cache.GetAt(2), nullptr);
    EXPECT_EQ(cache.GetAt(-1), nullptr);
    EXPECT_EQ(cache.Find(Post(6)), cache.GetAt(1));
    EXPECT_EQ(cache.lastFound, cache.GetAt(1));
    EXPECT_EQ(cache.Find(Post(7)), nullptr);

    cache.Remove(Post(5));
    cache.Remove(Post(8));
    ASSERT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.GetAt(0)->postId, 6);

    cache.hasOwnPost     = 1;
    cache.ownPost.postId = 6;
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.hasOwnPost, 0);
    EXPECT_EQ(cache.ownPost.postId, -1);
    EXPECT_EQ(cache.lastFound, nullptr);
}

TEST(PostCache, PastTheLimitTheOldestPostGoesAndMayComeAgain) {
    CPostCache    cache;
    const int32_t limit = static_cast<int32_t>(POST_CACHE_LIMIT);
    for (int32_t id = 0; id < limit + 5; ++id) {
        cache.Add(Post(id));
    }
    ASSERT_EQ(cache.Count(), limit);
    EXPECT_EQ(cache.GetAt(0)->postId, 5) << "the five oldest went";
    EXPECT_EQ(cache.GetAt(limit - 1)->postId, limit + 4);
    EXPECT_EQ(cache.Find(Post(4)), nullptr);
    cache.Add(Post(limit + 4));
    EXPECT_EQ(cache.GetAt(0)->postId, 5) << "a held post is not added twice";
    cache.Add(Post(0));
    EXPECT_EQ(cache.GetAt(limit - 1)->postId, 0) << "a post that went is new again";
    cache.Remove(Post(0));
    cache.Add(Post(0));
    EXPECT_EQ(cache.Count(), limit) << "a removed post is new again";
}

}  // namespace
