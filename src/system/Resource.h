#pragma once

// The 3D data of the client (bone hierarchies, motions, meshes) loads through IResource and is
// kept by one cache, so that a file many avatars, pets and stage objects use is read and parsed
// once per pack path. Meshes and motions are shared by reference count; a hierarchy carries
// per-model animation state, so every user after the first gets a private copy.
//
// Threads: the cache and the reference counts are safe from the main thread and the loading
// threads. Parsing runs outside the lock; when two threads load one file at once, the first to
// finish is kept and the other's copy is dropped.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MrvMath.h"

class CHierarchyResource;
class CMeshResource;
class CMotionResource;

class IResource {
public:
    IResource()                            = default;
    virtual ~IResource()                   = default;
    IResource(const IResource&)            = delete;
    IResource& operator=(const IResource&) = delete;

    // Parses a whole file image. False, with the reason in *error, when the bytes are not a
    // file this class can use; the object is then empty.
    virtual bool LoadFromMemory(const uint8_t* data, size_t size, bool longNote, float stretch,
                                std::string* error) = 0;
    virtual void OnLoaded() {}
    // What a second user of a cached resource receives: this one with one more reference.
    virtual IResource* Acquire();

    // From the calling thread's current pack. False when the file does not open (not logged)
    // or does not parse (logged with the name).
    bool LoadFromFile(std::string_view name);
    // The same, with a note mesh stretched for a hold note of `stretch`.
    bool LoadLongNote(std::string_view name, float stretch);
    // One reference less; the last one removes the resource from the cache and deletes it.
    void Release();

    int32_t GetRefCount() const { return m_refCount; }

private:
    friend class CResourceMgr;
    bool LoadNamed(std::string_view name, bool longNote, float stretch, const char* function);

    int32_t m_refCount = 1;  // guarded by the cache's lock
};

// The folder of the file the calling thread is loading ("Avatar\" for "Avatar\girl.msh"); mesh
// texture names resolve against it. One per thread, like the current pack.
const std::string& GetResourceFolder();
void               SetResourceFolder(std::string_view folder);

// The matrices a retarget computation filled: one per bone of the target skeleton.
using RetargetBlock = std::span<const Matrix>;

constexpr uint32_t SKELETON_COUNT     = 6;
constexpr uint32_t RETARGET_MAX_BONES = 100;

class CResourceMgr {
public:
    CResourceMgr();
    ~CResourceMgr();
    CResourceMgr(const CResourceMgr&)            = delete;
    CResourceMgr& operator=(const CResourceMgr&) = delete;

    // Get-or-load by the calling thread's pack path; null when the file is missing or bad.
    CHierarchyResource* GetHierarchy(std::string_view name);
    CMeshResource*      GetMesh(std::string_view name);
    CMotionResource*    GetMotion(std::string_view name);
    // Always a new mesh, stored under the name exactly as given (replacing that slot).
    CMeshResource* LoadLongNoteMesh(std::string_view name, float stretch);

    // Takes the resource out of the cache when a slot holds it, and deletes it in any case.
    void Remove(IResource* resource);
    void ReleaseAll();

    // Loads the six skeletons of the avatars and pets, each from its own pack, and keeps their
    // rest matrices. A missing skeleton leaves its entry empty, logged.
    void PreloadSkeletons();
    // Per bone of the target skeleton: source rest × inverse(target rest), so that a motion made
    // for the target skeleton plays on the source one. Empty for an index outside 0..5, a
    // skeleton not loaded, unequal bone counts or more bones than the work buffer holds. Valid
    // until the next call.
    RetargetBlock BuildRetargetMatrices(uint32_t source, uint32_t target);

    const std::vector<Matrix>& GetSkeletonMatrices(uint32_t index) const;
    size_t                     GetCachedCount() const;  // slots holding a resource

    static const char* const SKELETON_FILES[SKELETON_COUNT];
    static const char* const SKELETON_PACKS[SKELETON_COUNT];

private:
    template <class T>
    T*         GetOrLoad(std::string_view name);
    IResource* Share(IResource* resource);  // Acquire under the lock

    mutable std::mutex                                m_lock;
    std::map<std::string, std::unique_ptr<IResource>> m_resources;  // a null slot: a failed load
    std::array<std::vector<Matrix>, SKELETON_COUNT>   m_skeletons;
    std::array<Matrix, RETARGET_MAX_BONES>            m_retarget{};
    std::mutex                                        m_retargetLock;

    friend class IResource;
};

extern CResourceMgr* g_pResourceMgr;
