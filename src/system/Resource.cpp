/*
 * Loads resource files from packs and keeps one cached object per pack path, each with a reference
 * count. A get call builds an upper-case key and looks it up under m_lock; on a miss it drops the
 * lock, reads and parses through LoadNamed and the virtual LoadFromMemory, then locks again to
 * store the result. Release counts down under the same lock and passes an unreferenced resource to
 * Remove. PreloadSkeletons has to run before BuildRetargetMatrices, which works only on the rest
 * matrices stored there.
 */
#include "system/Resource.h"

#include <optional>
#include <vector>

#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/FilePath.h"
#include "system/HierarchyResource.h"
#include "system/MeshResource.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"

CResourceMgr* g_pResourceMgr = nullptr;

namespace {

// Per-thread, so two threads parsing files from different folders do not overwrite each other's
// value.
thread_local std::string t_resourceFolder;

}  // namespace

const std::string& GetResourceFolder() {
    return t_resourceFolder;
}

void SetResourceFolder(std::string_view folder) {
    t_resourceFolder.assign(folder);
}

// --- IResource ------------------------------------------------------------------------------

IResource* IResource::Acquire() {
    // Takes no lock itself; GetOrLoad reaches it through Share with m_lock held, which keeps the
    // increment in step with the decrement in Release.
    ++m_refCount;
    return this;
}

bool IResource::LoadFromFile(std::string_view name) {
    return LoadNamed(name, false, 0.0f, "IResource::LoadFromFile");
}

bool IResource::LoadLongNote(std::string_view name, float stretch) {
    return LoadNamed(name, true, stretch, "IResource::LoadLongNote");
}

// Both public loaders end here; `function` only labels the log lines. A false return covers a file
// that does not open, a short read, a failed parse and an exception.
bool IResource::LoadNamed(std::string_view name, bool longNote, float stretch,
                          const char* function) {
    // Set before parsing, because LoadFromMemory receives only bytes and has no other way to learn
    // the folder.
    SetResourceFolder(ExtractFolderPath(name));
    const std::string nameText(name);
    CPackFile         file;
    if (!file.Open(name)) {
        return false;
    }
    std::vector<uint8_t> bytes(file.GetSize());
    if (file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
        MRV_LOG_ERROR("%s: %s: the file ends early", function, nameText.c_str());
        return false;
    }
    file.Close();
    try {
        std::string error;
        if (!LoadFromMemory(bytes.data(), bytes.size(), longNote, stretch, &error)) {
            MRV_LOG_ERROR("%s: %s: %s", function, nameText.c_str(), error.c_str());
            return false;
        }
        // Runs only after a successful parse, and still inside the try block, so an exception from
        // it also makes the load fail.
        OnLoaded();
        return true;
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("%s: %s%s", function, e.what(), nameText.c_str());
    } catch (...) {
    }
    return false;
}

// Without a manager there is no cache to leave, so the last reference deletes the object directly
// and no lock is taken.
void IResource::Release() {
    CResourceMgr* const manager = g_pResourceMgr;
    if (manager == nullptr) {
        if (--m_refCount == 0) {
            delete this;
        }
        return;
    }
    {
        // The guard's scope ends before Remove is called: Remove locks the same std::mutex, which
        // a thread must not lock twice.
        const std::lock_guard guard(manager->m_lock);
        if (--m_refCount != 0) {
            return;
        }
    }
    manager->Remove(this);
}

// --- the cache ------------------------------------------------------------------------------

const char* const CResourceMgr::SKELETON_FILES[SKELETON_COUNT] = {
    "female.hrc",       "male.hrc",        "xiongmao_bone_3.hrc", "tianshixiong_bone_3.hrc",
    "maonv_bone_3.hrc", "girl_bone_3.hrc",
};
// Runs parallel to SKELETON_FILES: entry i names the pack that is made current before file i is
// requested. A new skeleton needs an entry in both tables and a larger SKELETON_COUNT.
const char* const CResourceMgr::SKELETON_PACKS[SKELETON_COUNT] = {
    "Datas\\Avatar.bin",    "Datas\\Avatar.bin",    "Datas\\petavatar.bin",
    "Datas\\petavatar.bin", "Datas\\petavatar.bin", "Datas\\petavatar.bin",
};

CResourceMgr::CResourceMgr() {
    g_pResourceMgr = this;
}

CResourceMgr::~CResourceMgr() {
    ReleaseAll();
    if (g_pResourceMgr == this) {
        g_pResourceMgr = nullptr;
    }
}

// Acquire is virtual, so the pointer returned may be a different object from the one in the cache.
// GetOrLoad casts it back to T, so an override has to return the same type it was called on.
IResource* CResourceMgr::Share(IResource* resource) {
    return resource->Acquire();
}

template <class T>
T* CResourceMgr::GetOrLoad(std::string_view name) {
    const std::string key = GbkToUpper(GetPackPath(name));
    if (key.empty()) {
        return nullptr;
    }
    // The result has three states: nullopt means nothing usable is cached and a load is needed, a
    // null pointer means the key holds another type and the request fails, and any other pointer
    // is ready to hand out. The caller must hold m_lock.
    const auto cached = [&]() -> std::optional<T*> {
        const auto it = m_resources.find(key);
        if (it == m_resources.end() || !it->second) {
            return std::nullopt;
        }
        T* const held = dynamic_cast<T*>(it->second.get());
        if (held == nullptr) {
            MRV_LOG_ERROR("%s is cached as another kind of resource", key.c_str());
            return nullptr;
        }
        return static_cast<T*>(Share(held));
    };
    {
        const std::lock_guard guard(m_lock);
        if (const std::optional<T*> found = cached()) {
            return *found;
        }
        // try_emplace leaves an existing slot alone. Since `cached` treats a null slot as absent,
        // a file that failed once is tried again on the next request.
        m_resources.try_emplace(key);  // a null slot until the load succeeds
    }
    auto resource = std::make_unique<T>();
    if (!resource->LoadFromFile(name)) {
        return nullptr;
    }
    // `resource` was declared before this guard, so a copy that lost the race is destroyed after
    // the lock is released.
    const std::lock_guard guard(m_lock);
    // Another thread may have finished the same file meanwhile: keep the first.
    if (const std::optional<T*> found = cached()) {
        return *found;
    }
    T* const loaded  = resource.get();
    // Assigning by key also works when ReleaseAll emptied the map during the load. The first user
    // owns the initial count of 1, so Acquire is not called here.
    m_resources[key] = std::move(resource);
    return loaded;
}

CHierarchyResource* CResourceMgr::GetHierarchy(std::string_view name) {
    return GetOrLoad<CHierarchyResource>(name);
}

CMotionResource* CResourceMgr::GetMotion(std::string_view name) {
    return GetOrLoad<CMotionResource>(name);
}

CMeshResource* CResourceMgr::GetMesh(std::string_view name) {
    return GetOrLoad<CMeshResource>(name);
}

// The key skips the pack path and the upper-casing of GetOrLoad, so GetMesh finds this mesh only
// if its own key happens to be spelled the same.
CMeshResource* CResourceMgr::LoadLongNoteMesh(std::string_view name, float stretch) {
    auto mesh = std::make_unique<CMeshResource>();
    if (!mesh->LoadLongNote(name, stretch)) {
        return nullptr;
    }
    CMeshResource* const       loaded = mesh.get();
    std::unique_ptr<IResource> replaced;
    {
        const std::lock_guard       guard(m_lock);
        std::unique_ptr<IResource>& slot = m_resources[std::string(name)];
        // The mesh the slot held before stays with whoever still uses it; the cache forgets
        // it, so its last Release deletes it.
        replaced = std::move(slot);
        slot     = std::move(mesh);
    }
    (void)replaced.release();
    return loaded;
}

// The cache is searched by pointer because a resource does not know its key. Ownership moves to
// `owned`, so the destructor runs after the lock is dropped and may itself release other
// resources.
void CResourceMgr::Remove(IResource* resource) {
    std::unique_ptr<IResource> owned;
    {
        const std::lock_guard guard(m_lock);
        for (auto it = m_resources.begin(); it != m_resources.end(); ++it) {
            if (it->second.get() == resource) {
                owned = std::move(it->second);
                m_resources.erase(it);
                break;
            }
        }
    }
    if (!owned) {
        delete resource;  // a hierarchy copy, or a mesh the cache no longer names
    }
}

// Reference counts are not consulted: pointers handed out from cached slots are invalid
// afterwards. Swapping the map out first lets the destructors run without the lock.
void CResourceMgr::ReleaseAll() {
    std::map<std::string, std::unique_ptr<IResource>> resources;
    {
        const std::lock_guard guard(m_lock);
        resources.swap(m_resources);
        for (std::vector<Matrix>& skeleton : m_skeletons) {
            skeleton.clear();
        }
    }
}

size_t CResourceMgr::GetCachedCount() const {
    const std::lock_guard guard(m_lock);
    size_t                count = 0;
    for (const auto& [key, resource] : m_resources) {
        count += resource ? 1 : 0;
    }
    return count;
}

// Changes the calling thread's current pack for each skeleton and resets it at the end, so a pack
// chosen earlier must be set again.
void CResourceMgr::PreloadSkeletons() {
    for (uint32_t i = 0; i < SKELETON_COUNT; ++i) {
        SetCurrentPack(SKELETON_PACKS[i]);
        std::vector<Matrix>             matrices;
        const CHierarchyResource* const hierarchy = GetHierarchy(SKELETON_FILES[i]);
        if (hierarchy == nullptr) {
            MRV_LOG_ERROR("skeleton %u (%s in %s) is missing; its motions cannot be retargeted", i,
                          SKELETON_FILES[i], SKELETON_PACKS[i]);
        } else {
            for (uint32_t b = 0; b < hierarchy->GetBoneCount(); ++b) {
                matrices.push_back(hierarchy->GetRestMatrix(b));
            }
        }
        const std::lock_guard guard(m_lock);
        // A missing skeleton stores an empty vector, which BuildRetargetMatrices then rejects.
        m_skeletons[i] = std::move(matrices);
    }
    ResetCurrentPack();
}

// The reference points into the manager, so its contents change when PreloadSkeletons or
// ReleaseAll runs.
const std::vector<Matrix>& CResourceMgr::GetSkeletonMatrices(uint32_t index) const {
    static const std::vector<Matrix> none;
    return index < SKELETON_COUNT ? m_skeletons[index] : none;
}

RetargetBlock CResourceMgr::BuildRetargetMatrices(uint32_t source, uint32_t target) {
    if (source >= SKELETON_COUNT || target >= SKELETON_COUNT) {
        MRV_LOG_ERROR("retarget between skeletons %u and %u: there are %u", source, target,
                      SKELETON_COUNT);
        return {};
    }
    const std::vector<Matrix>& from = m_skeletons[source];
    const std::vector<Matrix>& to   = m_skeletons[target];
    const size_t               n    = to.size();
    if (from.empty() || to.empty() || from.size() != n || n > RETARGET_MAX_BONES) {
        MRV_LOG_ERROR(
            "retarget from skeleton %u (%zu bones) to %u (%zu bones): need equal "
            "counts of 1..%u",
            source, from.size(), target, n, RETARGET_MAX_BONES);
        return {};
    }
    // With 60 target bones the block starts at element 40 and fills 40..99; with 100 it starts at
    // 0.
    const std::lock_guard guard(m_retargetLock);
    // The block ends at the buffer's end, as the callers expect of it.
    Matrix* const block = m_retarget.data() + (RETARGET_MAX_BONES - n);
    for (size_t b = 0; b < n; ++b) {
        // A rest matrix that cannot be inverted gives identity for that bone alone; the other
        // bones are still computed.
        const std::optional<Matrix> inverse = MatrixInverse(to[b]);
        block[b]                            = inverse ? from[b] * *inverse : MatrixIdentity();
    }
    return {block, n};
}
