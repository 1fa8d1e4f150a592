#pragma once

// The posts of the roommate-search board, in arrival order and keyed by post id, and the local
// player's own post. The board screen adds the posts it reads and sets the own post; the login
// state clears it. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CMsg;

struct PostRecord {
    int32_t postId         = -1;  // -1 no post
    char    posterName[17] = {};
    uint8_t styleFlag      = 0;  // nonzero: the board's first row style
    char    postText1[17]  = {};
    char    postText2[41]  = {};
};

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
    void        Add(const PostRecord& post);     // unless its id is cached already
    void        Remove(const PostRecord& post);  // by post id
    void        Clear();                         // posts, and no own post
    // A post list (13013) added to the cache; a post of ownName becomes the own post. False
    // (logged, nothing stored) for a short or inconsistent body.
    bool PutPostList(CMsg& msg, std::string_view ownName);

    uint8_t                 hasOwnPost = 0;
    PostRecord              ownPost;
    std::vector<PostRecord> posts;
    PostRecord*             lastFound = nullptr;  // cleared whenever the posts change
};
