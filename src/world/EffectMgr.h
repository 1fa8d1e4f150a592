#pragma once

// The process-wide 3D effect system. Start-up loads every effect file of the effect archive
// into a fixed table of 712 definitions with the meshes and textures they use; game code owns a
// CEffectEmitter per effect, and the emitter asks the manager to create, move, release and test
// an instance. Live particles run in fixed 20 ms ticks and are drawn in six passes that the game
// manager, the scene manager, the UI manager and the scene viewer call at their places in the
// frame.
//
// Threads: one lock guards everything, random draws included, because loading threads create
// the item effects of the avatars they build while the main thread steps and draws.
//
// All storage is made once: definitions, instances and particle records. Spawning and removing
// a particle only relinks records.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RenderDevice.h"
#include "world/EffectTypes.h"

class CEffectEmitter;
class CMtRandom;
class CModelNode;
class CMeshResource;
class CHierarchyResource;
class CMotionResource;

// Where and how one created effect draws.
struct EffectInstance {
    Matrix                world = MatrixIdentity();
    Vec3                  position{};
    Vec3                  rotation{};  // degrees
    Vec3                  scale{1, 1, 1};
    int32_t               liveCount = 0;
    int32_t               id        = 0;
    uint8_t               pass      = 0;
    const CEffectEmitter* emitter   = nullptr;  // compared only, never followed
    int32_t               ownCamera = 0;
    Matrix                view{};
    Matrix                projection{};
    int32_t               fullViewport = 1;
    DevRect               viewport{};
    const void*           owner = nullptr;  // compared only
    std::array<int32_t, 2> screenSpace{};        // the manager's values when it was made
};

// A quad or ring vertex: position | diffuse | specular | one texture set.
struct EffectVertex {
    Vec3     position{};
    uint32_t diffuse  = 0;
    uint32_t specular = 0;
    float    u = 0, v = 0;
};
static_assert(sizeof(EffectVertex) == 28);
constexpr uint32_t EFFECT_VERTEX_FVF = 0x002 | 0x040 | 0x080 | 0x100;

// A particle record of the pool with its runtime links.
struct EffectRecord {
    EffectParticle            p;
    EffectInstance*           instance = nullptr;
    const EffectParticle*     source   = nullptr;  // its template: restarts draw from its ranges
    int16_t                   number   = 0;        // its definition and template index there
    int16_t                   templ    = 0;
    EffectRecord*             parent   = nullptr;
    uint32_t                  parentGeneration = 0;
    EffectRecord*             prev             = nullptr;
    EffectRecord*             next             = nullptr;
    uint32_t                  generation       = 0;  // bumped whenever the record is freed
    std::vector<EffectVertex> ring;                  // keeps its capacity across reuse
};

class CEffectMgr {
public:
    // Null random: the shared generator. Null clock: the millisecond clock (the client passes
    // its program clock).
    explicit CEffectMgr(CMtRandom* random = nullptr, std::function<uint32_t()> clock = nullptr);
    ~CEffectMgr();
    CEffectMgr(const CEffectMgr&)            = delete;
    CEffectMgr& operator=(const CEffectMgr&) = delete;

    // Lists, definitions and a fresh pool; always ends with every id free.
    void LoadAll();
    bool LoadResourceLists();                                 // false when a list file is missing
    bool LoadEft(std::string_view fileName, int32_t number);  // false when missing or refused
    // An effect file's bytes as LoadEft reads them; the name is for the log.
    bool LoadEftImage(std::span<const uint8_t> bytes, int32_t number, std::string_view fileName);
    void ReleaseResourceLists();
    // Shutdown: every particle, mesh and texture goes back before the caches that own them.
    void Release();

    // The id, or -1 when none is free.
    int32_t CreateInstance(int32_t number, const Vec3& position, const Vec3& rotationDegrees,
                           const Vec3& scale, const CEffectEmitter* emitter, uint8_t pass,
                           int32_t ownCamera, const Matrix* view, const Matrix* projection,
                           const void* owner);
    void    ReleaseInstance(const CEffectEmitter* emitter);
    void    ReleaseAllInstances();
    int32_t IsInstanceFinished(const CEffectEmitter* emitter);
    // 0 for an id outside 0..255 or one whose record belongs to another emitter.
    int32_t SetInstanceTransform(int32_t id, const CEffectEmitter* emitter, const Vec3& position,
                                 const Vec3& rotationDegrees, const Vec3& scale);
    int32_t SetInstanceParent(int32_t id, const CEffectEmitter* emitter, const DevRect& rect);
    // An emitter going away: its instances forget it and its looping particles play out.
    void DetachEmitter(const CEffectEmitter* emitter);

    void    Update();         // whole 20 ms ticks since the last one; the remainder is dropped
    void    StepParticles();  // one tick
    void    Render(int32_t pass, const void* owner);
    int32_t CreateTestEffect();

    void                    SetTextureFilter(uint32_t stage, uint32_t filter);
    std::array<uint32_t, 2> GetTextureFilter() const;  // stage, filter
    // Which emitter kinds may create (the settings' player and scene effect options); all
    // when none is set.
    void SetKindFilter(std::function<bool(int32_t kind)> filter);
    bool IsKindEnabled(int32_t kind) const;
    // Two values that later instances keep: (0, 2) puts the drum power's effects into screen
    // space, (0, 0) takes the stage's space back.
    void                   SetScreenSpace(int32_t a, int32_t b);
    std::array<int32_t, 2> GetScreenSpace() const;

    // --- inspection -----------------------------------------------------------------------
    int32_t                 GetLiveCount() const;
    size_t                  GetFreeIdCount() const;
    size_t                  GetUsedIdCount() const;
    const EffectDefinition& GetDefinition(int32_t number) const { return m_defs[number]; }
    const EffectInstance&   GetInstance(int32_t id) const { return m_instances[size_t(id)]; }
    const EftTransform&     GetLastTransform() const { return m_lastTransform; }
    size_t                  GetMeshCount() const { return m_meshes.size(); }
    size_t                  GetTextureCount() const { return m_textureNames.size(); }
    const std::string&      GetTextureName(size_t index) const { return m_textureNames[index]; }
    uint32_t                GetTexture(size_t index) const { return m_textures[index]; }
    // Every live record in list order, under the lock.
    void ForEachLive(const std::function<void(const EffectRecord&)>& visit) const;
    // The live list's order and links hold (tests).
    bool CheckPool() const;

private:
    struct MeshEntry {
        CModelNode*      node   = nullptr;
        CMotionResource* motion = nullptr;
    };
    using Lock = std::lock_guard<std::recursive_mutex>;

    // Pools and ids, called with the lock held.
    void     ResetParticlePool();
    void     ReleaseTextures();
    void     ResetIds();
    void     RemoveAllParticles();
    void     FreeRecord(EffectRecord* record);
    void     FreeId(int32_t id);
    void     SetInstanceWorld(EffectInstance& instance, const Vec3& position, const Vec3& rotation,
                              const Vec3& scale);
    void     InstantiateDefinition(EffectInstance& instance, int32_t number);
    void     SpawnParticles(EffectInstance* instance, int32_t number, int32_t templ, int32_t delay,
                            EffectRecord* parent);
    uint32_t Now() const;

    // Particles (EffectMgr_Particles.cpp).
    void          InitParticle(EffectRecord& record);
    bool          StepParticle(EffectRecord& record);  // false while it waits, is dead or dies
    void          ApplyParentMotion(EffectRecord& record, const EffectRecord& parent);
    void          RestartLoop(EffectRecord& record);
    void          SpawnChildren(EffectRecord& record);
    EffectRecord* LiveParent(const EffectRecord& record) const;

    // Random helpers over the one generator.
    uint32_t Rand();
    float    RandomInRange(float a, float b);
    float    RandomUnit();
    float    RandomFactor(float range);
    Vec3     RandomOffset(const EffectParticle& p);
    int32_t  RandomSpread(int32_t spread);

    // Drawing (EffectMgr_Draw.cpp).
    bool     DrawParticle(CRenderDevice& device, EffectRecord& record);
    void     DrawMesh(CRenderDevice& device, EffectRecord& record);
    uint32_t FrameTexture(const EffectParticle& p) const;

    mutable std::recursive_mutex m_lock;
    CMtRandom*                   m_random;
    std::function<uint32_t()>    m_clock;
    std::function<bool(int32_t)> m_kindFilter;

    EffectRecord                                 m_sentinel;
    EffectRecord*                                m_freeHead = nullptr;
    std::array<EffectInstance, EFFECT_INSTANCES> m_instances{};
    int32_t                                      m_liveCount = 0;
    std::array<int32_t, 2>                       m_screenSpace{};
    struct FreeDefinitions {
        void operator()(EffectDefinition* defs) const;
    };
    // 52 MB of zeros until files fill them: taken as zero pages, so empty slots cost nothing.
    std::unique_ptr<EffectDefinition[], FreeDefinitions> m_defs;
    // Child template indexes per definition and template, rebuilt at every instantiation.
    std::unique_ptr<std::array<std::array<uint8_t, EFFECT_CHILDREN>, EFFECT_TEMPLATES>[]>
                                    m_childIndex;
    std::vector<MeshEntry>          m_meshes;
    std::vector<std::string>        m_textureNames;
    std::vector<uint32_t>           m_textures;  // texture manager handles, 0 for none
    std::unique_ptr<EffectRecord[]> m_records;
    uint32_t                        m_lastTick = 0;
    std::vector<int32_t>            m_freeIds;
    std::vector<int32_t>            m_usedIds;
    uint32_t                        m_filterStage = 0;
    uint32_t                        m_filter      = 0;
    EftTransform                    m_lastTransform;
    std::vector<uint8_t>            m_fileBuffer;  // reused by every effect file read
};

extern CEffectMgr* g_pEffectMgr;

// The effect-number table of the effect archive: number and file name of each row.
struct EffectFileRow {
    int32_t     number;
    const char* name;
};
std::span<const EffectFileRow> GetEffectFileTable();
