/*
 * Runs 3D effects from fixed storage: loading fills the definitions, meshes and textures, creating
 * an instance takes an id and spawns the definition's root templates, and ticks age the particles
 * until records and ids return for reuse. A particle record is either in the circular live list
 * around m_sentinel or in the singly linked free list from m_freeHead. An id is likewise in either
 * m_freeIds or m_usedIds. Records point into m_instances, and liveCount there ties the two pools
 * together: once it falls to zero, the next tick gives the id back. The lock is recursive because
 * public methods call one another while holding it.
 */
#include "world/EffectMgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/Clock.h"
#include "platform/LogMgr.h"
#include "platform/MtRandom.h"
#include "system/HierarchyResource.h"
#include "system/MeshInstance.h"
#include "system/MeshResource.h"
#include "system/ModelNode.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/TextureMgr.h"
#include "world/EftFile.h"

CEffectMgr* g_pEffectMgr = nullptr;

namespace {

// Resizes the buffer to the whole file. A failed open leaves the buffer as it was, but a short
// read leaves it at full size with incomplete data, so callers must test the result before using
// it.
bool ReadPackFile(std::string_view name, std::vector<uint8_t>* bytes) {
    CPackFile file;
    if (!file.Open(name)) {
        return false;
    }
    const uint32_t size = file.GetSize();
    bytes->resize(size);
    return file.Read(bytes->data(), size) == size;
}

}  // namespace

// Takes the storage and puts all records and ids on their free lists. No file is read here, so
// until LoadAll runs the definitions are zeros and an instance made from one spawns nothing.
CEffectMgr::CEffectMgr(CMtRandom* random, std::function<uint32_t()> clock)
    : m_random(random != nullptr ? random : &GetMtRandom()),
      m_clock(std::move(clock)),
      m_defs(static_cast<EffectDefinition*>(
          std::calloc(EFFECT_DEFINITIONS, sizeof(EffectDefinition)))),
      m_childIndex(new std::array<std::array<uint8_t, EFFECT_CHILDREN>,
                                  EFFECT_TEMPLATES>[EFFECT_DEFINITIONS]()),
      m_records(new EffectRecord[EFFECT_PARTICLES]) {
    // calloc reports failure with null where new throws, so the failure is turned into the same
    // exception.
    if (m_defs == nullptr) {
        throw std::bad_alloc();
    }
    g_pEffectMgr = this;
    // Ids only move between the two lists, so neither outgrows this reserve and handing ids in or
    // out does not allocate.
    m_freeIds.reserve(EFFECT_INSTANCES);
    m_usedIds.reserve(EFFECT_INSTANCES);
    // Also closes the sentinel on itself. Before that its links are null, and a walk of the live
    // list would follow a null pointer.
    ResetParticlePool();
    ResetIds();
}

CEffectMgr::~CEffectMgr() {
    Release();
    // A manager built later may have taken the global over; in that case it is left pointing
    // there.
    if (g_pEffectMgr == this) {
        g_pEffectMgr = nullptr;
    }
}

// Pairs with the calloc in the constructor; the default deleter's delete[] would not match that
// allocation.
void CEffectMgr::FreeDefinitions::operator()(EffectDefinition* defs) const {
    std::free(defs);  // all zeros is a valid definition: an aggregate of numbers
}

uint32_t CEffectMgr::Now() const {
    return m_clock ? m_clock() : ClockNowMs();
}

// --- loading ----------------------------------------------------------------------------------

void CEffectMgr::LoadAll() {
    const Lock lock(m_lock);
    SetCurrentPack("Datas\\3DEft.bin");  // stays selected, as the loaders after it expect
    // Without both lists no effect file is read, but the tick, particles and ids below are still
    // reset.
    if (LoadResourceLists()) {
        ResetParticlePool();
        for (const EffectFileRow& row : GetEffectFileTable()) {
            // Rows with an empty name are skipped, and the definition under their number stays as
            // it was.
            if (row.name[0] != '\0') {
                LoadEft(row.name, row.number);
            }
        }
    }
    // Taken after the loading, so its duration does not count as effect time: three seconds of
    // loading would otherwise make the first Update run 150 ticks.
    m_lastTick = Now();
    // Particles go before ids, since a surviving record would point into an instance whose id is
    // free again. This also clears the pool when the lists failed and it was not reset above.
    RemoveAllParticles();
    ResetIds();
}

// Entries keep their position in the list files, so a blank or failed entry still holds its index
// and later ones do not shift. If the texture list is missing, the result is false although the
// new meshes are already in place.
bool CEffectMgr::LoadResourceLists() {
    const Lock           lock(m_lock);
    std::vector<uint8_t> bytes;
    if (!ReadPackFile("xmesh\\list.txt", &bytes)) {
        MRV_LOG_ERROR("the effect mesh list xmesh\\list.txt is missing");
        return false;
    }
    // Done only after the new list was read, so a missing mesh list leaves the old meshes loaded.
    ReleaseResourceLists();
    const std::vector<std::string> meshes =
        ParseEffectMeshList({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    m_meshes.assign(meshes.size(), MeshEntry{});
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (meshes[i].empty() || g_pResourceMgr == nullptr) {
            continue;
        }
        const std::string   base   = "Datas\\3DEft\\" + meshes[i];
        CMeshResource*      mesh   = g_pResourceMgr->GetMesh(base + ".msh");
        CHierarchyResource* hrc    = g_pResourceMgr->GetHierarchy(base + ".hrc");
        CMotionResource*    motion = g_pResourceMgr->GetMotion(base + ".mot");
        // Held apart from the node, and kept even when no node can be made; ReleaseResourceLists
        // gives it back separately.
        m_meshes[i].motion         = motion;
        if (mesh != nullptr && hrc != nullptr) {
            m_meshes[i].node = CModelNode::New(mesh, hrc);  // adopts both
            if (m_meshes[i].node != nullptr) {
                m_meshes[i].node->m_externalMatrix = 1;  // each particle gives its own matrix
            }
        } else {
            // With only one of the two present no node adopts it, so its reference must be given
            // back here.
            if (mesh != nullptr) {
                mesh->Release();
            }
            if (hrc != nullptr) {
                hrc->Release();
            }
            MRV_LOG_WARNING("effect mesh %s: no mesh or hierarchy", base.c_str());
        }
    }

    if (!ReadPackFile("generic\\list.txt", &bytes)) {
        MRV_LOG_ERROR("the effect texture list generic\\list.txt is missing");
        return false;
    }
    ReleaseTextures();  // a second load would hold them twice
    m_textureNames =
        ParseEffectTextureList({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    m_textures.assign(m_textureNames.size(), 0);
    for (size_t i = 0; i < m_textureNames.size(); ++i) {
        std::string& name = m_textureNames[i];
        if (!name.empty() && g_pTextureMgr != nullptr) {
            // The list names no kind: only the kind the pack holds is loaded, so that the kinds
            // tried before it are not reported missing.
            for (const char* extension : {".dds", ".tga", ".bmp", ".png"}) {
                // Opened only to learn whether the pack holds this kind; the texture manager then
                // loads it by name.
                if (CPackFile file; file.Open(name + extension)) {
                    m_textures[i] = g_pTextureMgr->Load(name + extension, 1, true);
                    break;
                }
            }
            if (m_textures[i] == 0) {
                MRV_LOG_MISSING_PACK_FILE("effect picture (.dds, .tga, .bmp or .png)", name);
            }
        }
        // Marks an index without a picture: its handle is 0 and GetTextureName returns this word
        // in place of the listed name.
        if (m_textures[i] == 0) {
            name = "empty";
        }
    }
    return true;
}

// Checks the number before touching the archive, then reads into the shared m_fileBuffer. The lock
// is held until the image is parsed, so another thread's load cannot overwrite the buffer in
// between.
bool CEffectMgr::LoadEft(std::string_view fileName, int32_t number) {
    const Lock lock(m_lock);
    if (number < 0 || number >= EFFECT_DEFINITIONS) {
        MRV_LOG_ERROR("effect file %.*s: number %d outside 0..%d",
                      static_cast<int>(fileName.size()), fileName.data(), number,
                      EFFECT_DEFINITIONS - 1);
        return false;
    }
    if (!ReadPackFile(fileName, &m_fileBuffer)) {
        MRV_LOG_ERROR("Load Eft File Failed! %.*s (effect %d)", static_cast<int>(fileName.size()),
                      fileName.data(), number);
        return false;
    }
    return LoadEftImage(m_fileBuffer, number, fileName);
}

bool CEffectMgr::LoadEftImage(std::span<const uint8_t> bytes, int32_t number,
                              std::string_view fileName) {
    const Lock lock(m_lock);
    if (number < 0 || number >= EFFECT_DEFINITIONS) {
        return false;
    }
    std::string error;
    // The reader is also given m_lastTransform, which is where CreateTestEffect takes its
    // placement from.
    if (!ReadEftImage(bytes, &m_defs[number], &m_lastTransform, &error)) {
        MRV_LOG_ERROR("effect file %.*s (effect %d) refused, the definition stays: %s",
                      static_cast<int>(fileName.size()), fileName.data(), number, error.c_str());
        return false;
    }
    return true;
}

// Clears the entries but keeps the vector's size, so mesh indexes stay in range and a second call
// finds only nulls.
void CEffectMgr::ReleaseResourceLists() {
    const Lock lock(m_lock);
    for (MeshEntry& entry : m_meshes) {
        if (entry.node != nullptr) {
            delete entry.node;  // releases its mesh and hierarchy
        }
        if (entry.motion != nullptr) {
            entry.motion->Release();
        }
        entry = MeshEntry{};
    }
}

// May run more than once: the destructor calls it again after an explicit shutdown, when the lists
// are empty and the handles zero.
void CEffectMgr::Release() {
    const Lock lock(m_lock);
    RemoveAllParticles();
    ResetIds();
    ReleaseResourceLists();
    ReleaseTextures();
}

void CEffectMgr::ReleaseTextures() {
    if (g_pTextureMgr != nullptr) {
        for (const uint32_t texture : m_textures) {
            if (texture != 0) {
                g_pTextureMgr->Release(texture);
            }
        }
    }
    // Zeroed handles keep a later call from releasing them twice. The size stays equal to that of
    // m_textureNames, so both can still be read with one index.
    m_textures.assign(m_textures.size(), 0);
}

// --- pools and ids ----------------------------------------------------------------------------

void CEffectMgr::ResetParticlePool() {
    m_sentinel.prev = m_sentinel.next = &m_sentinel;
    m_freeHead                        = nullptr;
    // Counts down so that record 0 ends up at the head of the free list and is used first.
    for (int32_t i = EFFECT_PARTICLES - 1; i >= 0; --i) {
        EffectRecord& record = m_records[i];
        // Parent links remembered from before the reset must no longer match their record.
        ++record.generation;
        record.next = m_freeHead;
        record.prev = nullptr;
        m_freeHead  = &record;
    }
    m_liveCount = 0;
    for (EffectInstance& instance : m_instances) {
        instance.liveCount = 0;
    }
}

// Expects the particles to be gone already. Otherwise a live record would keep pointing into an
// instance that the next CreateInstance hands to someone else.
void CEffectMgr::ResetIds() {
    m_freeIds.clear();
    m_usedIds.clear();
    for (int32_t id = EFFECT_INSTANCES - 1; id >= 0; --id) {
        m_freeIds.push_back(id);  // id 0 is handed out first
    }
}

// Moves a live record to the head of the free list, so it is the next one reused. The sentinel
// guarantees both neighbours, so no end of list needs testing. It overwrites next and clears
// instance, so a caller walking the list must save next first and adjust the instance's liveCount
// before the call.
void CEffectMgr::FreeRecord(EffectRecord* record) {
    record->prev->next = record->next;
    record->next->prev = record->prev;
    record->prev       = nullptr;
    record->next       = m_freeHead;
    m_freeHead         = record;
    ++record->generation;
    record->instance = nullptr;
    record->parent   = nullptr;
    --m_liveCount;
}

void CEffectMgr::RemoveAllParticles() {
    while (m_sentinel.next != &m_sentinel) {
        FreeRecord(m_sentinel.next);
    }
    for (EffectInstance& instance : m_instances) {
        instance.liveCount = 0;
    }
}

// Ignoring an id that is not in use keeps it from entering the free list twice, which would later
// give two effects the same instance.
void CEffectMgr::FreeId(int32_t id) {
    const auto it = std::find(m_usedIds.begin(), m_usedIds.end(), id);
    if (it == m_usedIds.end()) {
        return;  // already free
    }
    m_usedIds.erase(it);
    m_freeIds.push_back(id);
}

// --- instances --------------------------------------------------------------------------------

int32_t CEffectMgr::CreateInstance(int32_t number, const Vec3& position,
                                   const Vec3& rotationDegrees, const Vec3& scale,
                                   const CEffectEmitter* emitter, uint8_t pass, int32_t ownCamera,
                                   const Matrix* view, const Matrix* projection,
                                   const void* owner) {
    const Lock lock(m_lock);
    if (m_freeIds.empty() || number < 0 || number >= EFFECT_DEFINITIONS) {
        return -1;
    }
    const int32_t id = m_freeIds.back();
    m_freeIds.pop_back();
    m_usedIds.push_back(id);

    EffectInstance& instance = m_instances[id];
    instance.pass            = pass;
    instance.id              = id;
    instance.emitter         = emitter;
    instance.ownCamera       = ownCamera;
    // Slots are reused, so a rectangle set by SetInstanceParent for the previous effect must be
    // switched off.
    instance.fullViewport    = 1;
    instance.owner           = owner;
    instance.screenSpace     = m_screenSpace;
    if (ownCamera != 0) {
        instance.view       = view != nullptr ? *view : MatrixIdentity();
        instance.projection = projection != nullptr ? *projection : MatrixIdentity();
    }
    // SpawnParticles counts up from here, so this has to come before the definition is
    // instantiated.
    instance.liveCount = 0;
    // The world first: spawning homing particles reads this instance's translation.
    SetInstanceWorld(instance, position, rotationDegrees, scale);
    InstantiateDefinition(instance, number);
    return id;
}

void CEffectMgr::SetScreenSpace(int32_t a, int32_t b) {
    const Lock lock(m_lock);
    m_screenSpace = {a, b};
}

std::array<int32_t, 2> CEffectMgr::GetScreenSpace() const {
    const Lock lock(m_lock);
    return m_screenSpace;
}

// Rebuilds the child lists from the definition's links, then spawns its roots. With links 0 to 3
// and 0 to 5, template 0 gets childCount 2 and children 3 and 5. Links to templates out of range,
// or beyond EFFECT_CHILDREN for one parent, are dropped.
void CEffectMgr::InstantiateDefinition(EffectInstance& instance, int32_t number) {
    EffectDefinition& def = m_defs[number];
    // The counts live in the shared definition, not in the instance; without this reset each new
    // instance would append the same children again.
    for (EffectParticle& t : def.templates) {
        t.childCount = 0;
    }
    auto& children = m_childIndex[number];
    for (uint32_t i = 0; i < def.tree.linkCount && i < EFFECT_TREE_ENTRIES; ++i) {
        const uint32_t parent = def.tree.linkParent[i];
        const uint32_t child  = def.tree.linkChild[i];
        if (parent >= EFFECT_TEMPLATES || child >= EFFECT_TEMPLATES) {
            continue;
        }
        EffectParticle& t = def.templates[parent];
        if (t.childCount < EFFECT_CHILDREN) {
            children[parent][t.childCount++] = static_cast<uint8_t>(child);
        }
    }
    for (uint32_t j = 0; j < def.tree.rootCount && j < EFFECT_TREE_ENTRIES; ++j) {
        const uint32_t root = def.tree.rootTemplate[j];
        if (root < EFFECT_TEMPLATES) {
            SpawnParticles(&instance, number, static_cast<int32_t>(root),
                           static_cast<int32_t>(def.tree.rootDelay[j]), nullptr);
        }
    }
}

// Makes spawnCount particles from one template. A blend outside 0..2 makes none, and a full pool
// ends the loop early while the particles already made stay.
void CEffectMgr::SpawnParticles(EffectInstance* instance, int32_t number, int32_t templ,
                                int32_t delay, EffectRecord* parent) {
    const EffectParticle& source = m_defs[number].templates[templ];
    for (int32_t n = 0; n < source.spawnCount; ++n) {
        if (source.blend < 0 || source.blend > 2) {
            return;
        }
        if (m_liveCount >= EFFECT_PARTICLES || m_freeHead == nullptr) {
            return;
        }
        EffectRecord* record = m_freeHead;
        m_freeHead           = record->next;
        ++m_liveCount;
        // Joins at the tail, just before the sentinel, so list order is spawn order and a tick in
        // progress still reaches the new record.
        record->prev             = m_sentinel.prev;
        record->next             = &m_sentinel;
        m_sentinel.prev->next    = record;
        m_sentinel.prev          = record;
        record->source           = &source;
        record->number           = static_cast<int16_t>(number);
        record->templ            = static_cast<int16_t>(templ);
        record->instance         = instance;
        record->parent           = nullptr;
        record->parentGeneration = 0;
        // Source and instance are set first because the initialisation reads them; the delay
        // follows, so the caller's value stands whatever was written there.
        InitParticle(*record);
        record->p.delay = delay;
        if (parent != nullptr) {
            record->parent           = parent;
            // A parent can be freed and its record reused while the child lives. FreeRecord bumps
            // the generation, so a child that stored 7 can tell from an 8 that its parent is gone.
            record->parentGeneration = parent->generation;
            ApplyParentMotion(*record, *parent);
        }
        ++instance->liveCount;
    }
}

void CEffectMgr::SetInstanceWorld(EffectInstance& instance, const Vec3& position,
                                  const Vec3& rotation, const Vec3& scale) {
    instance.position = position;
    instance.rotation = rotation;
    instance.scale    = scale;
    // Scale first, then rotation, then translation, so the position is neither scaled nor turned.
    // The factor is pi / 180: 90 degrees become about 1.5708. Yaw comes first in the call, hence
    // the order y, x, z.
    instance.world =
        MatrixScaling(scale.x, scale.y, scale.z) *
        MatrixRotationYawPitchRoll(rotation.y * 0.017453292f, rotation.x * 0.017453292f,
                                   rotation.z * 0.017453292f) *
        MatrixTranslation(position.x, position.y, position.z);
}

// One emitter may own several instances, so ids are marked during the walk and freed once each
// afterwards. An instance without live particles is not found here; the tick returns its id. A
// null emitter matches the test effect and detached instances.
void CEffectMgr::ReleaseInstance(const CEffectEmitter* emitter) {
    const Lock                         lock(m_lock);
    std::array<bool, EFFECT_INSTANCES> found{};
    for (EffectRecord* r = m_sentinel.next; r != &m_sentinel;) {
        // Saved first, because FreeRecord makes r->next point into the free list.
        EffectRecord* const next = r->next;
        if (r->instance != nullptr && r->instance->emitter == emitter) {
            found[r->instance->id] = true;
            --r->instance->liveCount;
            FreeRecord(r);
        }
        r = next;
    }
    for (int32_t id = 0; id < EFFECT_INSTANCES; ++id) {
        if (found[id]) {
            FreeId(id);
        }
    }
}

void CEffectMgr::ReleaseAllInstances() {
    const Lock lock(m_lock);
    RemoveAllParticles();
    ResetIds();
}

// Judged by live records, so particles still waiting out their delay count as unfinished, and an
// emitter that never created anything counts as finished.
int32_t CEffectMgr::IsInstanceFinished(const CEffectEmitter* emitter) {
    const Lock lock(m_lock);
    for (const EffectRecord* r = m_sentinel.next; r != &m_sentinel; r = r->next) {
        if (r->instance != nullptr && r->instance->emitter == emitter) {
            return 0;
        }
    }
    return 1;
}

int32_t CEffectMgr::SetInstanceTransform(int32_t id, const CEffectEmitter* emitter,
                                         const Vec3& position, const Vec3& rotationDegrees,
                                         const Vec3& scale) {
    const Lock lock(m_lock);
    // An id returns to the pool when its particles end and may then serve another emitter. The
    // comparison stops the old holder from moving that effect. The range test comes first because
    // the id is used as an index.
    if (id < 0 || id >= EFFECT_INSTANCES || m_instances[id].emitter != emitter) {
        return 0;
    }
    SetInstanceWorld(m_instances[id], position, rotationDegrees, scale);
    return 1;
}

int32_t CEffectMgr::SetInstanceParent(int32_t id, const CEffectEmitter* emitter,
                                      const DevRect& rect) {
    const Lock lock(m_lock);
    if (id < 0 || id >= EFFECT_INSTANCES || m_instances[id].emitter != emitter) {
        return 0;
    }
    m_instances[id].viewport     = rect;
    m_instances[id].fullViewport = 0;
    return 1;
}

void CEffectMgr::DetachEmitter(const CEffectEmitter* emitter) {
    const Lock lock(m_lock);
    for (EffectRecord* r = m_sentinel.next; r != &m_sentinel; r = r->next) {
        // Changes only the live copies; the template keeps its flag, so effects created later
        // still loop.
        if (r->instance != nullptr && r->instance->emitter == emitter) {
            r->p.flags &= ~EftFlag::Looping;
        }
    }
    for (EffectInstance& instance : m_instances) {
        // Covers unused slots too: a new emitter could be allocated at the same address and would
        // otherwise pass for the owner of the old instance.
        if (instance.emitter == emitter) {
            instance.emitter = nullptr;
        }
    }
}

int32_t CEffectMgr::CreateTestEffect() {
    const Lock lock(m_lock);
    return CreateInstance(1, m_lastTransform.position, m_lastTransform.rotation,
                          m_lastTransform.scale, nullptr, 0, 0, nullptr, nullptr, nullptr);
}

// --- ticks ------------------------------------------------------------------------------------

void CEffectMgr::Update() {
    const Lock     lock(m_lock);
    const uint32_t now   = Now();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms, one
    // tick.
    const uint32_t ticks = (now - m_lastTick) / EFFECT_TICK_MS;
    // m_lastTick stays put here, so short frames add up: three frames of 8 ms reach 24 ms and give
    // one tick.
    if (ticks == 0) {
        return;
    }
    for (uint32_t i = 0; i < ticks; ++i) {
        StepParticles();
    }
    // 50 ms run two ticks, and the other 10 ms are not carried over.
    m_lastTick = now;
}

void CEffectMgr::StepParticles() {
    const Lock lock(m_lock);
    // Children spawned in this tick join the tail and are stepped in it too.
    for (EffectRecord* r = m_sentinel.next; r != &m_sentinel;) {
        StepParticle(*r);
        // Read after the step: if r was last and has just spawned children, its next is now the
        // first child. Read earlier, it would be the sentinel and the children would miss this
        // tick.
        EffectRecord* const next = r->next;
        // The particle leaves its instance's count before FreeRecord clears the instance pointer.
        // A record already marked dead by the step skips this.
        if (r->p.life == 0 && r->p.dead == 0) {
            r->p.dead = 1;
            --r->instance->liveCount;
        }
        if (r->p.dead != 0) {
            FreeRecord(r);
        }
        r = next;
    }
    // Collects ids only after the whole walk, when children spawned in this tick are counted. The
    // index does not advance after an erase, because the next id has moved into that place.
    for (size_t i = 0; i < m_usedIds.size();) {
        const int32_t id = m_usedIds[i];
        if (m_instances[id].liveCount <= 0) {
            m_usedIds.erase(m_usedIds.begin() + static_cast<std::ptrdiff_t>(i));
            m_freeIds.push_back(id);
        } else {
            ++i;
        }
    }
}

// --- settings and inspection ------------------------------------------------------------------

void CEffectMgr::SetTextureFilter(uint32_t stage, uint32_t filter) {
    const Lock lock(m_lock);
    m_filterStage = stage;
    m_filter      = filter;
}

std::array<uint32_t, 2> CEffectMgr::GetTextureFilter() const {
    const Lock lock(m_lock);
    return {m_filterStage, m_filter};
}

void CEffectMgr::SetKindFilter(std::function<bool(int32_t kind)> filter) {
    const Lock lock(m_lock);
    m_kindFilter = std::move(filter);
}

bool CEffectMgr::IsKindEnabled(int32_t kind) const {
    const Lock lock(m_lock);
    // The empty filter is tested first, since calling an empty std::function throws. The filter
    // runs under the lock, on whichever thread asks.
    return !m_kindFilter || m_kindFilter(kind);
}

int32_t CEffectMgr::GetLiveCount() const {
    const Lock lock(m_lock);
    return m_liveCount;
}

size_t CEffectMgr::GetFreeIdCount() const {
    const Lock lock(m_lock);
    return m_freeIds.size();
}

size_t CEffectMgr::GetUsedIdCount() const {
    const Lock lock(m_lock);
    return m_usedIds.size();
}

// The visitor may call other methods of the manager, as the lock is recursive, but must not cause
// records to be freed: the walk reads r->next after the visit.
void CEffectMgr::ForEachLive(const std::function<void(const EffectRecord&)>& visit) const {
    const Lock lock(m_lock);
    for (const EffectRecord* r = m_sentinel.next; r != &m_sentinel; r = r->next) {
        visit(*r);
    }
}

bool CEffectMgr::CheckPool() const {
    const Lock lock(m_lock);
    int32_t    live = 0;
    for (const EffectRecord* r = m_sentinel.next; r != &m_sentinel; r = r->next) {
        // The running count also bounds the walk, so links that form a loop end in false and not
        // in an endless check.
        if (r->next->prev != r || ++live > EFFECT_PARTICLES) {
            return false;
        }
    }
    int32_t free = 0;
    for (const EffectRecord* r = m_freeHead; r != nullptr; r = r->next) {
        if (++free > EFFECT_PARTICLES) {
            return false;
        }
    }
    // Every record must be in one of the two lists and the two id lists together must have the
    // full size; a lost or doubled entry breaks a sum.
    return live == m_liveCount && live + free == EFFECT_PARTICLES &&
           m_freeIds.size() + m_usedIds.size() == EFFECT_INSTANCES;
}
