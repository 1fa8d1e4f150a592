#include "PostCache.h"

#include <algorithm>
#include <string>

#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

CPostCache::CPostCache() {
    g_pPostCache = this;
}

CPostCache::~CPostCache() {
    if (g_pPostCache == this) {
        g_pPostCache = nullptr;
    }
}

PostRecord* CPostCache::GetAt(int32_t index) {
    return index >= 0 && index < Count() ? &posts[static_cast<size_t>(index)] : nullptr;
}

PostRecord* CPostCache::Find(const PostRecord& post) {
    const auto it = std::find_if(posts.begin(), posts.end(),
                                 [&](const PostRecord& p) { return p.postId == post.postId; });
    lastFound     = it != posts.end() ? &*it : nullptr;
    return lastFound;
}

void CPostCache::Add(const PostRecord& post) {
    lastFound = nullptr;  // the posts may move
    if (!m_ids.insert(post.postId).second) {
        return;
    }
    if (posts.size() >= POST_CACHE_LIMIT) {
        if (!m_limitLogged) {
            MRV_LOG_WARNING(
                "the roommate board holds %zu posts, far beyond any board; the oldest make room "
                "for the newest",
                posts.size());
            m_limitLogged = true;
        }
        m_ids.erase(posts.front().postId);
        posts.pop_front();
    }
    posts.push_back(post);
}

void CPostCache::Remove(const PostRecord& post) {
    if (m_ids.erase(post.postId) != 0) {
        std::erase_if(posts, [&](const PostRecord& p) { return p.postId == post.postId; });
    }
    lastFound = nullptr;
}

void CPostCache::Clear() {
    posts.clear();
    m_ids.clear();
    m_limitLogged  = false;
    lastFound      = nullptr;
    hasOwnPost     = 0;
    ownPost.postId = -1;
}

bool CPostCache::PutPostList(CMsg& msg, std::string_view ownName) {
    int32_t count  = 0;
    uint8_t unused = 0;
    msg.ReadData(&count, 4);
    MsgReadByte(msg, unused);
    // A post is at least its id, three empty texts and a byte.
    constexpr size_t POST_MIN_BYTES = 4 + 1 + 1 + 1 + 1;
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * POST_MIN_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("the roommate posts promise %d posts in %zu bytes; ignored", count,
                        msg.GetRemaining());
        return false;
    }
    std::vector<PostRecord> list(static_cast<size_t>(count));
    for (PostRecord& post : list) {
        std::string name, text1, text2;
        msg.ReadData(&post.postId, 4);
        msg >> name;
        MsgReadByte(msg, post.styleFlag);
        msg >> text1 >> text2;
        SetText(post.posterName, GbkTruncate(name, sizeof post.posterName - 1));
        SetText(post.postText1, GbkTruncate(text1, sizeof post.postText1 - 1));
        SetText(post.postText2, GbkTruncate(text2, sizeof post.postText2 - 1));
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the roommate posts came short; ignored");
        return false;
    }
    for (const PostRecord& post : list) {
        if (!ownName.empty() && std::string_view(post.posterName) == ownName) {
            ownPost    = post;
            hasOwnPost = 1;
        }
        Add(post);
    }
    return true;
}
