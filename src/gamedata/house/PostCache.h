#pragma once

// The posts of the roommate-search board, in arrival order and keyed by post id, and the local
// player's own post. The board screen adds the posts it reads and sets the own post; the login
// state clears it. Past POST_CACHE_LIMIT the oldest post goes, so a server that sends list
// after list of new posts never grows the cache or the board. Main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_set>

class CMsg;

struct PostRecord {
    int32_t postId         = -1;  // -1 no post
    char    posterName[17] = {};
    uint8_t styleFlag      = 0;  // nonzero: the board's first row style
    char    postText1[17]  = {};
    char    postText2[41]  = {};
};

// A board shows a few dozen posts; this is far beyond any real board and bounds the rows the
// board's list is filled with.
constexpr size_t POST_CACHE_LIMIT = 2000;

class CPostCache;
inline CPostCache* g_pPostCache = nullptr;

class CPostCache {
public:
    CPostCache();
    ~CPostCache();
    CPostCache(const CPostCache&)            = delete;
    CPostCache& operator=(const CPostCache&) = delete;

    int32_t     Count() const { return static_cast<int32_t>(posts.size()); }
    PostRecord* GetAt(int32_t index);            // null out of range
    PostRecord* Find(const PostRecord& post);    // by post id; also kept in lastFound
    void        Add(const PostRecord& post);     // unless its id is cached already; the oldest
                                                 // goes past the limit
    void        Remove(const PostRecord& post);  // by post id
    void        Clear();                         // posts, and no own post
    // A post list (13013) added to the cache; a post of ownName becomes the own post. False
    // (logged, nothing stored) for a short or inconsistent body.
    bool PutPostList(CMsg& msg, std::string_view ownName);

    uint8_t                hasOwnPost = 0;
    PostRecord             ownPost;
    std::deque<PostRecord> posts;
    PostRecord*            lastFound = nullptr;  // cleared whenever the posts change

private:
    std::unordered_set<int32_t> m_ids;  // of the posts, so that adding never walks them
    bool                        m_limitLogged = false;
};
