/*
 * Holds post records by postId, and remembers the last one found. GetAt and Find return pointers
 * into the vector, so none may be kept across Add, Remove or Clear.
 */
#include "PostCache.h"

#include <algorithm>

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

// A post whose id is already held is not replaced; the stored record stays as it was.
void CPostCache::Add(const PostRecord& post) {
    if (Find(post) == nullptr) {
        posts.push_back(post);
    }
    lastFound = nullptr;  // the vector may have moved
}

void CPostCache::Remove(const PostRecord& post) {
    std::erase_if(posts, [&](const PostRecord& p) { return p.postId == post.postId; });
    // Erasing shifts the later records, so the old pointer could name another post.
    lastFound = nullptr;
}

void CPostCache::Clear() {
    posts.clear();
    lastFound      = nullptr;
    hasOwnPost     = 0;
    ownPost.postId = -1;
}
