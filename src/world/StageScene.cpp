// The stage scene's life: construction builds everything from the id (the loader), Update steps
// the stage object and the scene's routine, and destruction releases exactly what was built.
// Every load step runs with the pack it names current and gives the thread's pack back after.

#include "world/StageScene.h"

#include <algorithm>
#include <cstdio>

#include "gamedata/house/HouseRoomData.h"
#include "gamedata/room/RoomData.h"
#include "platform/LogMgr.h"
#include "system/BillboardSet.h"
#include "system/HierarchyResource.h"
#include "system/LightNode.h"
#include "system/MeshInstance.h"
#include "system/MeshResource.h"
#include "system/ModelNode.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "world/EffectMgr.h"
#include "world/StageObject.h"
#include "world/StageRoutines_local.h"

namespace {

// Row r serves scene 32 + r: row 3 is scene 35, though its file is SCN0036, so the numbers in the
// file names do not give the id. Reordering or dropping a row shifts the scenes behind it. The
// last row, scene 62, repeats the pack of scene 35.
const char* const ARCHIVES_FROM_32[] = {
    "Datas\\Scene\\ScnXinZuo.bin",         "Datas\\Scene\\ScnWanShengJie.bin",
    "Datas\\Scene\\SCN0034.bin",           "Datas\\Scene\\SCN0036.bin",
    "Datas\\Scene\\SCN0037.bin",           "Datas\\Scene\\Scn_XuHuan.bin",
    "Datas\\Scene\\MonsterRoom.bin",       "Datas\\Scene\\ScnCohabitHouse1.bin",
    "Datas\\Scene\\ScnCohabitHouse2.bin",  "Datas\\Scene\\ScnCohabitHouse3.bin",
    "Datas\\Scene\\Scn_xuanwu.bin",        "Datas\\Scene\\Scn_heibai.bin",
    "Datas\\Scene\\ScnRm_CandyNormal.bin", "Datas\\Scene\\ScnRm_CandyNight.bin",
    "Datas\\Scene\\MerryRoomA.bin",        "Datas\\Scene\\MerryRoomB.bin",
    "Datas\\Scene\\MerryRoomC.bin",        "Datas\\Scene\\ScnCommunityHall.bin",
    "Datas\\Scene\\ScnMyHouse.bin",        "Datas\\Scene\\ScnCommunity.bin",
    "Datas\\Scene\\ScnRoom.bin",           "Datas\\Scene\\ScnMerryRoom.bin",
    "Datas\\Scene\\ScnRoom_Night.bin",     "Datas\\Scene\\ScnVevivStar_1.bin",
    "Datas\\Scene\\ScnVevivStar_2.bin",    "Datas\\Scene\\ScnVevivStar_3.bin",
    "Datas\\Scene\\ScnVevivStar_4.bin",    "Datas\\Scene\\ScnVevivStar_5.bin",
    "Datas\\Scene\\ScnChristmasRoom.bin",  "Datas\\Scene\\ScnNewYearRoom.bin",
    "Datas\\Scene\\SCN0036.bin",
};
// Keeps the table as long as the bound StageArchiveName tests, so an id below STAGE_ARCHIVE_ROWS
// cannot index past the end. A new row here needs the constant raised with it.
static_assert(std::size(ARCHIVES_FROM_32) == STAGE_ARCHIVE_ROWS - 32);

// Ids whose stage shows glow sprites: the sprite texture, its size and places.
struct GlowSprites {
    int32_t     sceneId;
    const char* texture;
    // Used for both width and height of the billboard.
    float       size;
    Vec3        places[4];
    // How many of the four places are filled. The rest are zero-initialised and would put sprites
    // at the origin if the loop ran over the whole array.
    int         count;
};

// At most one row per scene id: the loader keeps a single m_glowFrame and releases it once, so a
// second row for an id would overwrite the first row's frame and lose its reference.
const GlowSprites GLOW_SPRITES[] = {
    {1, "guangxiao_.tga", 100, {{77, 147.475f, 336.24f}, {-626.482f, 147.475f, 336.349f}}, 2},
    {5, "guangxiao_.tga", 100, {{-97.7f, 115, 222.4f}}, 1},
    {22, "03_.tga", 100, {{-163.43f, 40, 135.51f}, {-11.6f, 30, 200.11f}, {182.96f, 28, 21.6f}}, 3},
    {24,
     "guang_.tga",
     200,
     {{75.41f, 213.7f, 314.22f}, {-498.497f, 212.36f, 192.66f}, {432.109f, 210.371f, -3.208f}},
     3},
    {28,
     "guang_.tga",
     100,
     {{468.834f, 137.709f, 467.449f},
      {-185.057f, 131.23f, 463.951f},
      {-269.018f, 163.505f, -180.453f},
      {243.408f, 125.984f, -48.953f}},
     4},
};

// Tested with the id after substitution. A scene outside these ranges, such as 15 or 27, keeps the
// m_frameTimer of zero it was constructed with.
bool StampsFrameTimer(int32_t id) {
    return id == 3 || id == 4 || id == 6 || (id >= 11 && id <= 14) || (id >= 17 && id <= 26) ||
           id == 28 || id == 29 || id == 30 || (id >= 44 && id <= 50) || (id >= 52 && id <= 59) ||
           id == 256;
}

// Emitters a scene allocates: its count, effect, kind and pass.
struct EmitterArray {
    int32_t sceneId;
    int32_t count;
    int32_t effect;
    int32_t kind;
    int32_t pass;
};
// For scenes 46, 47 and 48 the count must not exceed the length of HUNLI_A, HUNLI_B and HUNLI_C
// (6, 7 and 9), because the loader walks those tables by emitter count without a bound of their
// own.
const EmitterArray EMITTER_ARRAYS[] = {
    {29, 10, 80, 1, 0}, {46, 6, 87, 2, 0}, {47, 7, 87, 2, 0},
    {48, 9, 87, 2, 0},  {49, 5, 80, 2, 0}, {50, 17, 76, 2, 1},
};

struct Placement {
    Vec3  at;
    float scale;
};
// Entry i places emitter i of the scene's array, so order and length go with the matching row of
// EMITTER_ARRAYS.
const Placement HUNLI_A[] = {{{66, 193, 213}, 20},   {{126, 182, 220}, 10}, {{62, 174, 207}, 20},
                             {{-115, 186, 223}, 10}, {{-118, 41, 160}, 20}, {{194, 47, 217}, 20}};
const Placement HUNLI_B[] = {{{5, 117, -75}, 10},  {{-23, 113, -72}, 10}, {{56, 112, -76}, 10},
                             {{65, 102, -71}, 10}, {{86, 85, -75}, 5},    {{-60, 101, -75}, 5},
                             {{-75, 81, -76}, 5}};
const Placement HUNLI_C[] = {{{-5, 130, 40}, 15},    {{-20, 135, 27}, 15}, {{15, 140, 36}, 10},
                             {{100, 126, -133}, 5},  {{75, 120, -133}, 6}, {{-88, 118, -127}, 6},
                             {{-110, 123, -135}, 5}, {{-96, 47, -215}, 5}, {{99, 45, -220}, 5}};

// The position here is the index into m_plantExprs, so reordering the files changes which picture
// an expression number shows.
const char* const PLANT_EXPR_FILES[STAGE_PLANT_EXPRS] = {
    "PlantExpr\\expr100.an",       "PlantExpr\\exprjiaoshui.an", "PlantExpr\\exprshifei.an",
    "PlantExpr\\exprzhuochong.an", "PlantExpr\\exprother.an",    "PlantExpr\\exprshouhuo.an",
};

}  // namespace

// Ids 256 and 257 lie outside the table and borrow the packs of 42 and 43. Ids 0 to 31 form their
// name from the number, 32 to 62 read it from the table, and any other id, STAGE_NO_SCENE among
// them, gives an empty string that makes Load build an empty stage.
std::string StageArchiveName(int32_t sceneId) {
    if (sceneId == 256) {
        return ARCHIVES_FROM_32[42 - 32];
    }
    if (sceneId == 257) {
        return ARCHIVES_FROM_32[43 - 32];
    }
    // The signed test comes before the table access, so a negative id never becomes an index.
    if (sceneId < 0 || sceneId >= static_cast<int32_t>(STAGE_ARCHIVE_ROWS)) {
        return {};
    }
    if (sceneId >= 32) {
        return ARCHIVES_FROM_32[sceneId - 32];
    }
    // Only ids 0 to 31 get here; 11 gives a name ending in scn0011.bin, 23 characters, which fits
    // with its terminator.
    char name[32];
    std::snprintf(name, sizeof(name), "Datas\\Scene\\scn%04d.bin", sceneId);
    return name;
}

// Works one way only: 12 becomes 13 for any day flag but 1, and 52 becomes 53 for room kind 1,
// while a direct request for 13 or 53 stays as it is. Load stores the result as m_sceneId, so the
// later id tests see the substitute.
int32_t StageSubstituteId(int32_t sceneId, uint8_t dayFlag, uint8_t roomKind) {
    if (sceneId == 12 && dayFlag != 1) {
        return 13;
    }
    if (sceneId == 52 && roomKind == 1) {
        return 53;
    }
    return sceneId;
}

bool StageHasWalkMask(int32_t id) {
    switch (id) {
        case 37:
        case 38:
        case 39:
        case 40:
        case 41:
        case 44:
        case 45:
        case 46:
        case 47:
        case 48:
        case 50:
        case 52:
        case 53:
        case 60:
        case 61:
        // Load does not reach this test for STAGE_NO_SCENE, since that id has no archive and
        // returns earlier; a mask for it has to come through a separate LoadWalkMask call.
        case STAGE_NO_SCENE:
            return true;
        default:
            return false;
    }
}

// One record for the whole program, created on the first call and kept between scenes. A house
// scene reads it while it is being constructed, so it has to be filled before that, and values not
// refilled are those of the previous house.
StageHouseInfo& StageHouseData() {
    static StageHouseInfo house;
    return house;
}

// Plants, pot level and house id always come from the house record. Layout, wallpaper, decoration
// and room house id come from the room when it is marked as a house room, otherwise from the house
// itself.
void FillStageHouseData(StageHouseInfo& stage, const CHouseRoomData& house, const CRoomData* room) {
    // Bounded by both arrays; if the record had fewer pots than the stage, the remaining plants
    // would keep their old values.
    for (size_t p = 0; p < HOUSE_POTS && p < stage.plants.size(); ++p) {
        stage.plants[p] = {house.m_pots[p].kind, house.m_pots[p].stage};
    }
    // A level out of range falls back to 0 and is not clamped to the top: 3 gives 0, not 2.
    stage.potLevel     = house.m_potLevel <= 2 ? house.m_potLevel : 0;
    stage.houseId      = house.m_info.m_houseId;
    stage.inHouseState = true;
    if (room != nullptr && room->m_houseRoom != 0) {
        // A house's waiting room shows the room's set and look.
        stage.layout = room->m_houseRoomSet >= 1 && room->m_houseRoomSet <= 3 ? room->m_houseRoomSet
                                                                              : uint8_t{1};
        stage.wallpaperItem   = room->m_houseWallpaper;
        stage.houseEffectItem = room->m_houseDecoration;
        stage.roomHouseId     = room->m_houseId;
        return;
    }
    // Layouts run from 1 to 3; 0 or 4 becomes 1.
    stage.layout =
        house.m_sceneKind >= 1 && house.m_sceneKind <= 3 ? house.m_sceneKind : uint8_t{1};
    stage.wallpaperItem   = house.m_wallpaper;
    stage.houseEffectItem = house.m_decoration;
    stage.roomHouseId     = house.m_info.m_houseId;
}

CStageScene::CStageScene(int32_t sceneId) {
    // Must come before Load, which creates this scene's own emitters; releasing afterwards would
    // take their instances too.
    if (g_pEffectMgr != nullptr) {
        g_pEffectMgr->ReleaseAllInstances();  // the last screen's effects do not carry over
    }
    Load(sceneId);
    // Runs after Load, so it has the last word over the idle flags, whatever the pot building did
    // to them.
    for (PotState& pot : m_pots) {
        pot.idle = 1;
    }
    // Compares the substituted id that Load stored, not the constructor's argument.
    if (m_sceneId == 50) {
        m_pots[0].idle = 0;
    }
}

// The house and room emitters are reset only here, after UnloadMapObjects has had the manager
// release its instances. The m_emitters group is reset a second time, so Reset has to accept a
// repeated call.
CStageScene::~CStageScene() {
    UnloadMapObjects();
    m_roomEmitter.Reset();
    m_houseEmitter.Reset();
    for (CEffectEmitter& emitter : m_emitters) {
        emitter.Reset();
    }
}

// Null has two meanings for the caller: the index is past the table, or the slot exists but has no
// node, as with a pot not yet built or a model that could not be made.
CModelNode* CStageScene::GetMapObject(size_t index) const {
    return index < m_objects.size() ? m_objects[index].node : nullptr;
}

CHierarchyResource* CStageScene::GetMapObjectHierarchy(size_t index) const {
    CModelNode* const node = GetMapObject(index);
    return node != nullptr ? node->GetHierarchy() : nullptr;
}

// Points into the scene's own storage, so it must not be kept beyond the scene. The handles in it
// are zero if there was no texture manager at load.
const std::vector<uint32_t>* CStageScene::GetTextureList(size_t index) const {
    return index < m_lists.size() ? &m_lists[index] : nullptr;
}

void CStageScene::SetMapObjectTexture(size_t index, uint32_t texture) {
    if (CModelNode* const node = GetMapObject(index)) {
        node->GetInstance()->SetTexture(texture);
    }
}

void CStageScene::DetachMapObject(size_t index) {
    CModelNode* const node = GetMapObject(index);
    // The parent test makes a second detach harmless and skips objects built unlinked. A detached
    // node is no longer deleted with the scene model, but UnloadMapObjects deletes map objects one
    // by one, so it is still freed.
    if (node != nullptr && m_sceneModel != nullptr && node->GetParent() == m_sceneModel) {
        m_sceneModel->RemoveChild(node);
    }
}

// Also brings in an object its table entry marked unlinked, which Load built but left outside the
// model.
void CStageScene::AttachMapObject(size_t index) {
    CModelNode* const node = GetMapObject(index);
    if (node != nullptr && m_sceneModel != nullptr && node->GetParent() != m_sceneModel) {
        m_sceneModel->AddChild(node);
    }
}

// The stage object goes first, so where both set the same thing the routine's value is the one
// that stays for the frame. The routine runs even without a stage object.
void CStageScene::Update() {
    if (m_stageObject) {
        m_stageObject->Update();
    }
    RunStageRoutine(*this);
}

void CStageScene::Render() {
    if (m_stageObject) {
        m_stageObject->Render();
    }
}

void CStageScene::StartLightCycle() {
    m_lightStep = 0;
    ApplyLightColour();
}

// With three colours the step goes 0, 1, 2, 0. It advances even when the stage has no light,
// because only ApplyLightColour looks for one.
void CStageScene::StepLightCycle() {
    const size_t count = StageLightColours(m_sceneId).size();
    // Also keeps the modulus below from dividing by zero.
    if (count == 0) {
        return;
    }
    m_lightStep = (m_lightStep + 1) % count;
    ApplyLightColour();
}

void CStageScene::ApplyLightColour() {
    const std::span<const StageLightColour> colours = StageLightColours(m_sceneId);
    CLightNode* const light = m_stageObject ? m_stageObject->GetLight() : nullptr;
    if (colours.empty() || light == nullptr) {
        return;
    }
    // The index is in range because StartLightCycle sets it to 0 and StepLightCycle wraps it at
    // the length of the same list.
    const StageLightColour& c = colours[m_lightStep];
    // Only diffuse and specular change, with alpha fixed at 1; the light's other settings stay as
    // they were.
    light->m_diffuse          = {c.diffuse[0], c.diffuse[1], c.diffuse[2], 1.0f};
    light->m_specular         = {c.specular[0], c.specular[1], c.specular[2], 1.0f};
}

bool CStageScene::LoadWalkMask(const std::string& fileName) {
    CPackFile file;
    // A missing file returns without a log entry, while one that is present but unusable is
    // reported below.
    if (!file.Open(fileName)) {
        return false;
    }
    std::vector<uint8_t> bytes(file.GetSize());
    const uint32_t       read = file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
    std::string error;
    // The length is tested first so that ReadFrom never parses a partly filled buffer. In that
    // case the error text is still empty, which is why the log chooses its own words.
    if (read != bytes.size() || !m_walkMask.ReadFrom(bytes.data(), bytes.size(), &error)) {
        MRV_LOG_ERROR("walk mask %s of scene %d refused: %s", fileName.c_str(), m_sceneId,
                      read != bytes.size() ? "short read" : error.c_str());
        return false;
    }
    return true;
}

// The order matters: the id is settled first, then the model, the map objects in table order, the
// textures, sprites and emitters, then dancers and pots, and the stage object last, since the
// later steps link to or read what the earlier ones made.
void CStageScene::Load(int32_t requestedId) {
    // Without room data the defaults 1 and 0 trigger no substitution, so 12 stays 12 and 52 stays
    // 52.
    const uint8_t dayFlag     = g_pRoomData != nullptr ? g_pRoomData->m_dayFlag : 1;
    const uint8_t roomKind    = g_pRoomData != nullptr ? g_pRoomData->m_roomKind : 0;
    const int32_t id          = StageSubstituteId(requestedId, dayFlag, roomKind);
    m_sceneId                 = id;
    const std::string archive = StageArchiveName(id);
    // This path leaves the model null and the object and texture lists empty, and the stage object
    // is created without Attach. The accessors answer null for such a scene.
    if (archive.empty()) {
        MRV_LOG_WARNING("scene %d has no archive: an empty stage", id);
        m_stageObject = CreateStageObject(id, *this);
        return;
    }
    CResourceMgr* const resources = g_pResourceMgr;

    SetCurrentPack(archive);
    // Has to stand between SetCurrentPack and ResetCurrentPack, as LoadWalkMask reads from the
    // current pack. Its result is ignored: a scene whose mask fails still loads.
    if (StageHasWalkMask(id)) {
        const bool stageMatch =
            g_pRoomData != nullptr && g_pRoomData->m_channelKind == CHANNEL_KIND_STAGE_MATCH;
        LoadWalkMask(stageMatch ? "mask3.msk" : "mask.msk");
    }
    if (resources != nullptr) {
        // The model keeps the references; the scene borrows them.
        m_sceneModel =
            CModelNode::New(resources->GetMesh("scene.msh"), resources->GetHierarchy("scene.hrc"));
        if (m_sceneModel != nullptr) {
            m_sceneModel->GetInstance()->SetLighting(false);
            m_sceneMesh      = m_sceneModel->GetInstance()->GetMesh();
            m_sceneHierarchy = m_sceneModel->GetHierarchy();
        }
    }
    ResetCurrentPack();

    // Map objects, in the node order the routines index.
    const StageContents contents = StageContentsOf(id);
    // Sized in full beforehand so that a skipped entry keeps its empty slot and the index in
    // m_objects stays equal to the index in the content table.
    m_objects.resize(contents.objects.size());
    for (size_t i = 0; i < contents.objects.size(); ++i) {
        const MapObjectDef& def = contents.objects[i];
        // Skips before the pack is switched, so no ResetCurrentPack is owed.
        if (def.plantPot || resources == nullptr) {
            continue;  // the house code builds the pots below
        }
        SetCurrentPack(def.ownArchive ? archive : MapObjectPack(def));
        MapObject& object = m_objects[i];
        object.mesh       = resources->GetMesh(def.mesh);
        object.hierarchy  = resources->GetHierarchy(def.stem + ".hrc");
        object.motion     = def.motion.empty() ? nullptr : resources->GetMotion(def.motion);
        object.node       = CModelNode::New(object.mesh, object.hierarchy);
        if (object.node != nullptr) {
            CMeshInstance* const instance = object.node->GetInstance();
            instance->SetLighting(false);
            // Opaque leaves the factors the new instance came with; the other modes overwrite
            // both.
            switch (def.blend) {
                case MapObjectBlend::Additive:
                    instance->m_srcBlend  = BlendFactor::SrcAlpha;
                    instance->m_destBlend = BlendFactor::One;
                    break;
                case MapObjectBlend::OneOne:
                    instance->m_srcBlend  = BlendFactor::One;
                    instance->m_destBlend = BlendFactor::One;
                    break;
                case MapObjectBlend::SourceColour:
                    instance->m_srcBlend  = BlendFactor::SrcColor;
                    instance->m_destBlend = BlendFactor::InvSrcColor;
                    break;
                case MapObjectBlend::Opaque:
                    break;
            }
            object.node->SetPositionXYZ(def.x, def.y, def.z);
            if (def.scale != 1) {
                object.node->SetScale(def.scale, def.scale, def.scale);
            }
            if (object.motion != nullptr) {
                object.node->PlayMotion(object.motion, true, false, 0, 0);
                // Objects 0 to 20 of scene 16 run at their own speed. The player is looked up
                // after PlayMotion and may still be missing.
                if (id == 16 && i < 21) {
                    if (CMotionPlayer* player = object.node->GetMotionPlayer()) {
                        player->m_speed = 0.015f;
                    }
                }
            }
            // An unlinked node is owned by m_objects alone, and UnloadMapObjects deletes it from
            // there.
            if (m_sceneModel != nullptr && !def.unlinked) {
                m_sceneModel->AddChild(object.node);
            }
        } else {
            // The motion is deliberately not cleared on this path: the scene holds that reference
            // itself and UnloadMapObjects releases it even where the node is null.
            object.mesh      = nullptr;  // released by the failed New
            object.hierarchy = nullptr;
        }
        ResetCurrentPack();
    }
    // The node keeps the mesh and hierarchy references; the scene keeps only the motion's.
    for (MapObject& object : m_objects) {
        // Borrowed pointers from here on, never to be released through MapObject. Pots have no
        // node yet, so theirs become null.
        object.mesh      = object.node != nullptr ? object.node->GetInstance()->GetMesh() : nullptr;
        object.hierarchy = object.node != nullptr ? object.node->GetHierarchy() : nullptr;
    }

    // Texture lists, each from its object's pack.
    for (const TextureListDef& list : contents.lists) {
        std::vector<uint32_t> handles;
        // The scene's archive serves three cases: no object named (-1), an index past the table,
        // or an object stored in that archive. The negative test must stay first, because the cast
        // would turn -1 into a huge index.
        const bool            ownPack = list.packObject < 0 ||
                             static_cast<size_t>(list.packObject) >= contents.objects.size() ||
                             contents.objects[static_cast<size_t>(list.packObject)].ownArchive;
        SetCurrentPack(ownPack
                           ? archive
                           : MapObjectPack(contents.objects[static_cast<size_t>(list.packObject)]));
        for (const std::string& name : list.names) {
            // A zero is pushed when there is no texture manager, so the list keeps its length and
            // frame numbers still match the names.
            handles.push_back(g_pTextureMgr != nullptr ? g_pTextureMgr->Load(name, 1, true) : 0);
        }
        ResetCurrentPack();
        m_lists.push_back(std::move(handles));
    }

    // Glow sprites: additive billboards under the scene model.
    for (const GlowSprites& glow : GLOW_SPRITES) {
        // Without a scene model the sprites would have no owner to delete them, so none are made.
        if (glow.sceneId != id || m_sceneModel == nullptr) {
            continue;
        }
        SetCurrentPack(archive);
        if (g_pTextureMgr != nullptr) {
            // Loaded once and shared by the scene's sprites, which matches the single release in
            // UnloadMapObjects.
            m_glowFrame = g_pTextureMgr->LoadFrame(glow.texture, 1, true);
        }
        ResetCurrentPack();
        for (int i = 0; i < glow.count; ++i) {
            CBillboardSet* const sprite = CBillboardSet::New();
            sprite->SetPosition(glow.places[i]);
            sprite->SetTexFrame(m_glowFrame);
            sprite->CreateBillboard({}, {glow.size, glow.size});
            sprite->m_render.m_bucket    = 2;
            sprite->m_render.m_srcBlend  = BlendFactor::SrcAlpha;
            sprite->m_render.m_destBlend = BlendFactor::One;
            m_sceneModel->AddChild(sprite);
            // Kept for access only; the scene model deletes the sprites.
            m_glowSprites.push_back(sprite);
        }
    }
    if (id == 22 && g_pTextureMgr != nullptr) {
        // Relies on scene 22's content table having at least three objects, with the one whose
        // pack holds these frames at index 2.
        SetCurrentPack(MapObjectPack(contents.objects[2]));
        for (const char* frame :
             {"FenMuobj_lanhuo_01_.tga", "FenMuobj_lanhuo_02_.tga", "FenMuobj_lanhuo_03_.tga"}) {
            m_glowFrames.push_back(g_pTextureMgr->LoadFrame(frame, 1, true));
        }
        ResetCurrentPack();
    }

    // Emitters the scene holds itself.
    for (const EmitterArray& array : EMITTER_ARRAYS) {
        if (array.sceneId != id) {
            continue;
        }
        for (int32_t i = 0; i < array.count; ++i) {
            // Held by pointer so that an emitter keeps its address while the vector grows.
            m_emitterArray.push_back(std::make_unique<CEffectEmitter>());
            CreateStageEffect(*m_emitterArray.back(), array.effect, array.kind, array.pass);
        }
        // Scenes 29, 49 and 50 get a null table, so their emitters are created here without a
        // position.
        const Placement* places = id == 46   ? HUNLI_A
                                  : id == 47 ? HUNLI_B
                                  : id == 48 ? HUNLI_C
                                             : nullptr;
        for (size_t i = 0; places != nullptr && i < m_emitterArray.size(); ++i) {
            PlaceStageEffect(*m_emitterArray[i], places[i].at, {}, places[i].scale);
        }
    }
    if (id == 28) {
        // Scene 28 starts with one emitter of the group in slots 0 to 3, which m_emitterCount
        // records, and fills slots 4 to 9 at once.
        CreateStageEffect(m_emitters[0], 71, 2, 0);
        m_emitterCount = 1;
        for (size_t i = 4; i < 10; ++i) {
            CreateStageEffect(m_emitters[i], 72, 2, 0);
        }
    } else if (id == 36) {
        CreateStageEffect(m_emitters[4], 341, 2, 0);
        CreateStageEffect(m_emitters[5], 342, 2, 0);
        CreateStageEffect(m_emitters[6], 343, 2, 0);
    } else if (id == 41) {
        CreateStageEffect(m_houseEmitter, 127, 1, 1);
        PlaceStageEffect(m_houseEmitter, {277, 126, -43}, {}, 10);
    } else if (id == 52 || id == 53) {
        CreateStageEffect(m_roomEmitter, 194, 1, 1);
        PlaceStageEffect(m_roomEmitter, {-65, 0.2f, -80}, {}, 35);
    }
    if (id == 49) {
        m_currentArea  = -1;
        m_walkStep     = 0;
        m_fadeDuration = 400;
        m_fadeState.fill(0);
    }
    // The scene passed on is only partly built: model, map objects and texture lists are there,
    // the stage object is not.
    if (id == 17 || id == 18) {
        CreateSceneDancers(*this);
    }

    // Stamped after the packs and textures are read, so that loading time does not count towards
    // the routine's first interval.
    if (StampsFrameTimer(id)) {
        m_frameTimer = SceneNowMs();
    }
    // Houses: plant expressions from the UI pictures, the pots, the wallpaper.
    if (id == 39 || id == 40 || id == 41 || id == 50) {
        if (g_pUIPicMgr != nullptr) {
            // The expression pictures live in the UI pack, not the scene's, so it is current just
            // for this loop.
            SetCurrentPack("Datas\\UI.bin");
            for (size_t e = 0; e < STAGE_PLANT_EXPRS; ++e) {
                g_pUIPicMgr->GetAnim(PLANT_EXPR_FILES[e], &m_plantExprs[e]);
            }
            ResetCurrentPack();
        }
        // One reading for all pots, so their picture loops start in step.
        const uint32_t now = SceneNowMs();
        for (PotState& pot : m_pots) {
            pot.careStamp.fill(now);
            pot.emptyStamp = pot.ripeStamp = now;
        }
        // Each pot shows its plant as the house data has it, its picture at the plant's height.
        LoadAllPlants(std::min<int32_t>(StageHouseData().potLevel, 2) + 1);
        // Scene 50 shares the pots and expressions of the house scenes but not their wallpaper.
        if (id != 50) {
            ApplyWallpaper();
        }
    }

    m_stageObject = CreateStageObject(id, *this);
    // The pack is made current again so that Attach can load by name from the scene's archive. The
    // model it receives is null if the resource manager was absent or the model could not be made.
    SetCurrentPack(archive);
    m_stageObject->Attach(m_sceneModel);
    ResetCurrentPack();
}

// Leaves the scene empty with its pointers cleared. Owners are taken down one at a time: map
// objects and dancers by their own lists, then the stage object before the model it was attached
// to.
void CStageScene::UnloadMapObjects() {
    for (MapObject& object : m_objects) {
        if (object.motion != nullptr) {
            object.motion->Release();
        }
        delete object.node;  // unlinks itself; releases its mesh and hierarchy
        object = {};
    }
    m_objects.clear();
    // The lists, glow frames and wallpaper hold one texture reference per load.
    if (g_pTextureMgr != nullptr) {
        // Releases once per entry, not per distinct texture: a name listed twice was loaded twice
        // and has to be released twice.
        for (const std::vector<uint32_t>& list : m_lists) {
            for (const uint32_t texture : list) {
                g_pTextureMgr->Release(texture);
            }
        }
        for (const TexFrame& frame : m_glowFrames) {
            g_pTextureMgr->Release(frame.texture);
        }
        g_pTextureMgr->Release(m_glowFrame.texture);
        g_pTextureMgr->Release(m_wallpaper);
    }
    m_lists.clear();
    m_glowFrames.clear();
    m_glowFrame = {};
    m_wallpaper = 0;
    for (auto& emitter : m_emitterArray) {
        emitter->Reset();
    }
    m_emitterArray.clear();
    for (CEffectEmitter& emitter : m_emitters) {
        emitter.Reset();
    }
    // The dancers hang under the scene root, not the scene model, so deleting the model would not
    // free them. They go before the motions they play are released below.
    for (CModelNode* dancer : m_dancers) {
        delete dancer;
    }
    m_dancers.clear();
    for (CMotionResource* motion : m_heldMotions) {
        motion->Release();
    }
    m_heldMotions.clear();
    // A fixed array of four, so the slots are set to null instead of being cleared away, which
    // keeps a second pass from releasing them again.
    for (CMotionResource*& motion : m_plantMotions) {
        if (motion != nullptr) {
            motion->Release();
        }
        motion = nullptr;
    }
    // Destroyed while the scene model still exists, as it may hold on to nodes under it until
    // then.
    m_stageObject.reset();
    m_glowSprites.clear();
    delete m_sceneModel;  // with the lights, sprites and pot pictures under it
    m_sceneModel     = nullptr;
    m_sceneMesh      = nullptr;
    m_sceneHierarchy = nullptr;
    // Last, once the emitters of the array and of m_emitters have been reset, to drop whatever
    // instances remain.
    if (g_pEffectMgr != nullptr) {
        g_pEffectMgr->ReleaseAllInstances();
    }
}
