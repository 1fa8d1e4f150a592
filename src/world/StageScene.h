#pragma once

// The 3D stage a room, play, house, hall or star-agency screen stands its avatars in, built whole
// from one scene id: the scene model, the map objects of that id, the walk mask, the per-scene
// stage object, its effect emitters and the animation state the scene's routine works on. The
// owning state links the scene model under the scene root, calls Update once a frame, Render in
// its 3D pass where it draws the stage object itself, and deletes the scene when it leaves.
//
// Everything the loader makes for an id is checked by the routines before use: a scene whose
// packs lack an object, a subset or a texture list still steps without touching what is missing.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "system/TextureMgr.h"
#include "world/EffectEmitter.h"
#include "world/WalkMask.h"

class CBillboardSet;
class CHierarchyResource;
class CHouseRoomData;
class CMeshResource;
class CModelNode;
class CMotionResource;
class CRoomData;
class CStageObject;
struct Billboard;

constexpr int32_t  STAGE_NO_SCENE     = 16777215;  // the room kind 101 stage
constexpr uint32_t STAGE_ARCHIVE_ROWS = 63;
constexpr uint32_t STAGE_MAX_POTS     = 6;
constexpr uint32_t STAGE_PLANT_EXPRS  = 6;  // E0 .. E5

// The archive pack of a scene id ("Datas\Scene\scn0011.bin"); empty for an id without a row.
std::string StageArchiveName(int32_t sceneId);
// The id Load builds for a requested id, by the room's day flag and room kind.
int32_t StageSubstituteId(int32_t sceneId, uint8_t dayFlag, uint8_t roomKind);
// Whether the id loads a walk mask.
bool StageHasWalkMask(int32_t sceneId);

// How a map object's mesh blends over the stage.
enum class MapObjectBlend : uint8_t { Opaque, Additive, OneOne, SourceColour };

// One map object as the content table gives it.
struct MapObjectDef {
    std::string    folder;  // under "Datas\scene\Mapobj\", ending in '\' or empty
    std::string    stem;    // the pack and the hierarchy
    std::string    mesh;    // the mesh file
    std::string    motion;  // empty: no motion
    float          x = 0, y = 0, z = 0;
    float          scale      = 1;
    MapObjectBlend blend      = MapObjectBlend::Opaque;
    bool           unlinked   = false;  // built but left out of the scene model
    bool           plantPot   = false;  // a house pot, built by the house code
    bool           ownArchive = false;  // the pack is the scene's own archive
};

// One texture list: its names, loaded in order from the pack of map object `packObject`
// (-1: the scene's own archive).
struct TextureListDef {
    int32_t                  packObject = -1;
    std::vector<std::string> names;
};

// What an id builds: its map objects and texture lists in the order the routines index.
struct StageContents {
    std::vector<MapObjectDef>   objects;
    std::vector<TextureListDef> lists;
};
StageContents StageContentsOf(int32_t sceneId);
// "Datas\scene\Mapobj\" + folder + stem + ".bin".
std::string MapObjectPack(const MapObjectDef& object);

// A plant record as the house data holds it: byte 0 the type, byte 13 the growth stage.
struct PlantRecord {
    uint8_t type  = 0;  // 0 empty pot, 10 the special seed
    uint8_t stage = 0;  // 1 seed, 2 growing, 3 ripe
};

// What the house scenes read of the shared-house, room and garden records.
struct StageHouseInfo {
    std::array<PlantRecord, STAGE_MAX_POTS> plants{};
    uint8_t                                 potLevel        = 0;  // 0, 1, 2
    uint8_t                                 layout          = 1;  // 1, 2, 3
    int32_t                                 wallpaperItem   = 0;
    int32_t                                 houseEffectItem = 0;
    int32_t                                 houseId         = -1;
    int32_t roomHouseId  = -1;     // the room's house id; equal to houseId for the house's own room
    bool    inHouseState = false;  // the room or shared-house state owns the scene
};

// The house data the stages read; the owning states fill it before building a house scene.
StageHouseInfo& StageHouseData();
// Fills `stage` from the house record; `room` (may be null) gives the room's house id and look.
void FillStageHouseData(StageHouseInfo& stage, const CHouseRoomData& house, const CRoomData* room);

// The mesh entry of a plant record in a pot table (-1: keep the previous mesh); `myHouse` for
// the own-house tables with their entries 30-37. Types without meshes of their own show the
// empty pot.
int32_t PlantMeshEntry(const PlantRecord& plant, bool myHouse);

// How scenes 17 and 18 build their dancers. The avatar library installs its avatar model here
// (it is built above this library); without a factory those scenes have no dancers.
struct StageDancerFactory {
    // A figure on `skeleton` wearing `body` (may be null) as its part 0; null when it cannot be
    // built. The caller keeps and releases its own references.
    CModelNode* (*create)(CHierarchyResource* skeleton, CMeshResource* body) = nullptr;
    // Plays `motion` looping and blended, whole, on a figure `create` made.
    void (*play)(CModelNode* dancer, CMotionResource* motion) = nullptr;
};
void SetStageDancerFactory(const StageDancerFactory& factory);

class CStageScene {
public:
    explicit CStageScene(int32_t sceneId);
    ~CStageScene();
    CStageScene(const CStageScene&)            = delete;
    CStageScene& operator=(const CStageScene&) = delete;

    void Update();  // the stage object, then the scene's routine
    void Render();  // the stage object's own drawing
    // A replay's light cycle: the first colour of the scene's list, then the next at each step,
    // wrapping. A scene without a list or a light keeps its light.
    void   StartLightCycle();
    void   StepLightCycle();
    size_t GetLightCycleStep() const { return m_lightStep; }
    // Reads a walk mask from the calling thread's current pack; false, with the old mask kept,
    // when the file is missing or refused.
    bool LoadWalkMask(const std::string& fileName);

    int32_t                      GetSceneId() const { return m_sceneId; }
    const CWalkMask&             GetWalkMask() const { return m_walkMask; }
    CModelNode*                  GetSceneModel() const { return m_sceneModel; }
    CStageObject*                GetStageObject() const { return m_stageObject.get(); }
    size_t                       GetMapObjectCount() const { return m_objects.size(); }
    CModelNode*                  GetMapObject(size_t index) const;
    CHierarchyResource*          GetMapObjectHierarchy(size_t index) const;
    const std::vector<uint32_t>* GetTextureList(size_t index) const;
    size_t                       GetTextureListCount() const { return m_lists.size(); }
    CEffectEmitter&              GetEmitter(size_t index) { return m_emitters[index]; }
    std::vector<std::unique_ptr<CEffectEmitter>>& GetEmitterArray() { return m_emitterArray; }
    const std::vector<CBillboardSet*>&            GetGlowSprites() const { return m_glowSprites; }
    const std::vector<CModelNode*>&               GetDancers() const { return m_dancers; }
    CEffectEmitter&                               GetHouseEmitter() { return m_houseEmitter; }
    CEffectEmitter&                               GetRoomEmitter() { return m_roomEmitter; }

    // Texture of map object `index` through its mesh instance; nothing for a missing object.
    void SetMapObjectTexture(size_t index, uint32_t texture);
    void DetachMapObject(size_t index);  // unlinks it from the scene model; it stays owned
    void AttachMapObject(size_t index);  // links it under the scene model unless it is there

    // Community hall fields, shared with the hall state.
    int32_t                 m_currentArea = -1;
    int32_t                 m_walkStep    = 0;
    std::array<int32_t, 9>  m_fadeState{};
    std::array<uint32_t, 9> m_fadeStart{};
    uint32_t                m_fadeDuration = 400;
    uint32_t                m_pulseTimer   = 0;
    int32_t                 m_pulseIndex   = 0;

    // Houses: picking, pots, plants, sign, wallpaper and house effect.
    bool PickHouseObject(int32_t x, int32_t y, int32_t* out, bool select);
    void CreatePlantPot(uint8_t pot);
    void CreateMyHousePlantPot(uint8_t pot);
    void ShowPlantGrowth(uint8_t pot, uint8_t event, uint8_t stage);
    void ShowMyHousePlantGrowth(uint8_t pot, uint8_t event, uint8_t stage);
    void RebuildPlantPot(uint8_t pot);
    void RebuildMyHousePlantPot(uint8_t pot);
    // The mesh pot `pot` was last built with; empty for a pot the scene has not.
    std::string PotMesh(uint8_t pot) const { return pot < STAGE_MAX_POTS ? m_potMesh[pot] : ""; }
    void        LoadAllPlants(int32_t level);
    void StopPlantMotion(uint8_t pot);
    void StopMyHousePlantMotion(uint8_t pot);
    void PlayPlantFinishMotion(uint8_t pot);
    void StampPlantTimer(int32_t kind, uint8_t pot);
    void StampMyHousePlantTimer(int32_t kind, uint8_t pot);
    void SetHouseSignTexture(uint32_t texture);
    void ApplyWallpaper();
    void SetWallpaper(int32_t item);
    void SetHouseEffect(int32_t item);

    int32_t m_selectedPot     = -1;
    int32_t m_prevSelectedPot = -1;
    uint8_t m_potReady        = 0;

    // Per pot: expression picture, care and loop counters, plant motion requests.
    struct PotState {
        CBillboardSet*          billboard = nullptr;
        Billboard*              board     = nullptr;
        std::array<int32_t, 4>  careFrame{};  // watering, fertilising, de-worming, other
        std::array<uint32_t, 4> careStamp{};
        std::array<uint8_t, 4>  careFlag{};
        int32_t                 emptyFrame = 0, ripeFrame = 0;
        uint32_t                emptyStamp = 0, ripeStamp = 0;
        uint8_t                 idle = 1, requestA = 0, requestB = 0, requestC = 0;
        uint8_t                 countA = 0, countB = 0, countC = 0;
    };
    std::array<PotState, STAGE_MAX_POTS> m_pots{};

private:
    friend struct StageRoutines;

    void   Load(int32_t sceneId);
    void   UnloadMapObjects();
    size_t PotCount() const;
    size_t PotObject(uint8_t pot) const;  // map object of a pot
    void   BuildPot(uint8_t pot, int32_t meshEntry, int32_t expr, int32_t frame, Vec3 at);
    void   ShowPotFrame(PotState& pot, int32_t expr, int32_t frame);
    bool   ShowsOwnHouse() const;
    void   AnimateHouseScene();
    void   AnimateMyHouseScene();
    void   AnimatePlantMotions(size_t pots, bool ripeIdles);
    void   AnimatePlantBillboards(bool houseTest);
    void   AnimatePlantCare(bool houseTest);
    void   AddPotBillboard(uint8_t pot, Vec3 at);
    void   ApplyLightColour();

    struct MapObject {
        CModelNode*         node      = nullptr;  // owned; linked under the scene model or not
        CMeshResource*      mesh      = nullptr;
        CHierarchyResource* hierarchy = nullptr;
        CMotionResource*    motion    = nullptr;
    };

    CWalkMask                                    m_walkMask;
    CModelNode*                                  m_sceneModel     = nullptr;  // owned
    CMeshResource*                               m_sceneMesh      = nullptr;
    CHierarchyResource*                          m_sceneHierarchy = nullptr;
    std::unique_ptr<CStageObject>                m_stageObject;
    std::vector<MapObject>                       m_objects;
    int32_t                                      m_sceneId    = -1;
    uint32_t                                     m_frameTimer = 0;  // the scene stamp
    std::vector<std::vector<uint32_t>>           m_lists;
    TexFrame                                     m_glowFrame{};
    std::vector<TexFrame>                        m_glowFrames;      // scene 22's three frames
    std::vector<CBillboardSet*>                  m_glowSprites;     // owned by the scene model
    std::vector<CModelNode*>                     m_dancers;         // owned, under the scene root
    std::vector<CMotionResource*>                m_heldMotions;     // dancer and plant motions
    std::array<std::string, STAGE_MAX_POTS>      m_potMesh;         // the mesh each pot shows
    std::array<CMotionResource*, 4>              m_plantMotions{};  // idle, B, C, A
    uint32_t                                     m_danceStamp = 0;
    uint8_t                                      m_danceStep  = 0;
    std::array<CEffectEmitter, 10>               m_emitters;          // a group of 4, then 6
    int32_t                                      m_emitterCount = 0;  // scene 28's group of 4
    CEffectEmitter                               m_houseEmitter;
    std::vector<std::unique_ptr<CEffectEmitter>> m_emitterArray;
    std::array<std::vector<TexFrame>, STAGE_PLANT_EXPRS> m_plantExprs;
    uint32_t                                             m_wallpaper = 0;
    CEffectEmitter                                       m_roomEmitter;
    size_t                                               m_lightStep = 0;
};
