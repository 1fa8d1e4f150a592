// The house scenes: plant pots whose mesh shows the pot level and the plant's type and growth,
// expression pictures above the pots, plant motions on care, hover and harvest, picking of pots
// and furniture (and of the hall's buildings), the name sign, the wallpaper and the house
// effect. Record values come from the house data and are checked before they index a table.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/CrtRand.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "system/BillboardSet.h"
#include "system/CursorMgr.h"
#include "system/HierarchyResource.h"
#include "system/HwBufferMgrD3D.h"
#include "system/MeshInstance.h"
#include "system/MeshResource.h"
#include "system/ModelNode.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/SceneTime.h"
#include "world/StageObject.h"
#include "world/StageRoutines_local.h"
#include "world/StageScene.h"

namespace {

// Both special results are negative so they cannot collide with real entries, which run from 0 to
// 37. BuildPot answers this one by reusing the mesh name it last stored for the pot.
constexpr int32_t PLANT_ENTRY_KEEP         = -1;
// Selects from SPECIAL_SEEDS by pot level, as the seed of plant type 10 has a mesh of its own
// there instead of column 1 of POT_MESHES.
constexpr int32_t PLANT_ENTRY_SPECIAL_SEED = -2;
constexpr size_t  POT_TABLE_SIZE           = 30;

// Rows are pot levels 0 to 2, columns are the entries from PlantMeshEntry: 0 the empty pot, 1 the
// common seed, 2 to 15 plants in stage 2, 16 to 29 plants in stage 3. A plant's stage 3 mesh
// therefore sits 14 columns after its stage 2 mesh. Types 8 and 9 share their meshes, which is why
// columns 9 and 10, and 23 and 24, repeat.
const char* const POT_MESHES[3][POT_TABLE_SIZE] = {
    {"huapen.msh",       "101004_hua01.msh", "101005_hua02.msh", "101019_hua16.msh",
     "101015_hua12.msh", "101017_hua14.msh", "101014_hua11.msh", "101016_hua13.msh",
     "101013_hua10.msh", "101018_hua15.msh", "101018_hua15.msh", "101100_hua02.msh",
     "101026_hua23.msh", "101024_hua21.msh", "101206_hua01.msh", "101210_hua05.msh",
     "101007_hua04.msh", "101020_hua17.msh", "101006_hua03.msh", "101012_hua09.msh",
     "101008_hua05.msh", "101011_hua08.msh", "101009_hua06.msh", "101010_hua07.msh",
     "101010_hua07.msh", "101101_hua03.msh", "101027_hua24.msh", "101025_hua22.msh",
     "101207_hua02.msh", "101211_hua06.msh"},
    {"101113_huapenxin.msh", "101055_hua01.msh", "101056_hua02.msh", "101070_hua16.msh",
     "101073_hua19.msh",     "101068_hua14.msh", "101065_hua11.msh", "101067_hua13.msh",
     "101064_hua10.msh",     "101069_hua15.msh", "101069_hua15.msh", "101103_hua05.msh",
     "101075_hua21.msh",     "101066_hua12.msh", "101214_hua09.msh", "101216_hua11.msh",
     "101058_hua04.msh",     "101071_hua17.msh", "101057_hua03.msh", "101063_hua09.msh",
     "101059_hua05.msh",     "101062_hua08.msh", "101060_hua06.msh", "101061_hua07.msh",
     "101061_hua07.msh",     "101104_hua06.msh", "101076_hua22.msh", "101074_hua20.msh",
     "101215_hua10.msh",     "101217_hua12.msh"},
    {"101114_huapenhuangjia.msh", "101077_hua01.msh", "101078_hua02.msh", "101092_hua16.msh",
     "101095_hua19.msh",          "101090_hua14.msh", "101087_hua11.msh", "101089_hua13.msh",
     "101086_hua10.msh",          "101091_hua15.msh", "101091_hua15.msh", "101106_hua08.msh",
     "101097_hua21.msh",          "101088_hua12.msh", "101208_hua03.msh", "101212_hua07.msh",
     "101080_hua04.msh",          "101093_hua17.msh", "101079_hua03.msh", "101085_hua09.msh",
     "101081_hua05.msh",          "101084_hua08.msh", "101082_hua06.msh", "101083_hua07.msh",
     "101083_hua07.msh",          "101107_hua09.msh", "101098_hua22.msh", "101096_hua20.msh",
     "101209_hua04.msh",          "101213_hua08.msh"},
};
// Entries 30 to 37 with 30 subtracted: the first four are types 19 to 22 in stage 2, the last four
// the same types in stage 3. There is no row per pot level, so these look alike at every level.
const char* const MY_HOUSE_EXTRA[8] = {"101228_hua01.msh", "101230_hua03.msh", "101232_hua05.msh",
                                       "101234_hua07.msh", "101229_hua02.msh", "101231_hua04.msh",
                                       "101233_hua06.msh", "101235_hua08.msh"};
const char* const SPECIAL_SEEDS[3]  = {"101099_hua01.msh", "101102_hua04.msh", "101105_hua07.msh"};
// The index here is the motion number used by AnimatePlantMotions: 0 is the idle, 1 the hover, 2
// the harvest motion and second idle of ripe plants, 3 the motion after StopPlantMotion.
const char* const PLANT_MOTIONS[4]  = {"zhiwudaiji1.mot", "zhiwudaiji2.mot", "zhiwudaiji3.mot",
                                       "zhiwudaiji4.mot"};
constexpr const char* SHARED_PLANT_PACK = "Datas\\scene\\Mapobj\\cohabitFirst\\Plant.bin";
constexpr const char* MY_PLANT_PACK     = "Datas\\scene\\Mapobj\\3dhouse\\plant.bin";
constexpr const char* POT_HIERARCHY     = "101013_hua10.hrc";

// Indexes into m_plantExprs. E0 loops over an empty pot and E5 over a ripe plant, while E1 to E4
// are the care pictures; E1 also stands still over a fresh seed.
enum PlantExpr : int32_t { E0 = 0, E1, E2, E3, E4, E5 };

// The pot places of a scene must be as many as PotCount returns for it, because BuildPot checks
// the pot against that count and then indexes the array directly.
const Vec3 POTS_39[] = {
    {-193.754f, 0, 166.041f}, {-150.176f, 0, 166.041f}, {-101.007f, 0, 166.041f}};
const Vec3 POTS_40[] = {{-192.974f, 0, 191.927f},
                        {-134.622f, 0, 191.927f},
                        {-72.099f, 0, 191.927f},
                        {206.932f, 0, 37.664f}};
const Vec3 POTS_41[] = {{-224.951f, 0, 157.589f}, {-178.005f, 0, 157.589f},
                        {-131.059f, 0, 157.589f}, {-84.113f, 0, 157.589f},
                        {140.828f, 0, 47.463f},   {174.298f, 0, 21.609f}};
const Vec3 POT_50    = {0.176f, 0, -50};

// Types 15 and 16 have no meshes in either case, and 19 to 22 have them only in the own house
// scene. PlantMeshEntry relies on this test to keep its arithmetic inside the tables.
bool HousePlantTypeHasMeshes(uint8_t type, bool myHouse) {
    return (type >= 1 && type <= 14) || type == 17 || type == 18 ||
           (myHouse && type >= 19 && type <= 22);
}

}  // namespace

// Turns a plant record into a mesh entry for BuildPot. The tests run from the general to the
// particular: no plant, seed, unknown stage, type without meshes, and then the arithmetic for
// stages 2 and 3.
int32_t PlantMeshEntry(const PlantRecord& plant, bool myHouse) {
    if (plant.type == 0) {
        return 0;
    }
    if (plant.stage == 1) {
        return plant.type == 10 ? PLANT_ENTRY_SPECIAL_SEED : 1;
    }
    // A stage outside 1 to 3 says nothing about the look of the plant, so the pot keeps the mesh
    // it has.
    if (plant.stage != 2 && plant.stage != 3) {
        return PLANT_ENTRY_KEEP;
    }
    if (!HousePlantTypeHasMeshes(plant.type, myHouse)) {
        return 0;  // no meshes of its own: the pot stays empty rather than show another plant
    }
    // Type 20 gives 31 in stage 2 and 35 in stage 3, which BuildPot maps to places 1 and 5 of
    // MY_HOUSE_EXTRA.
    if (myHouse && plant.type >= 19) {
        return (plant.stage == 2 ? 30 : 34) + (plant.type - 19);
    }
    // Types 17 and 18 fold onto 13 and 14 and share their columns. Type 18 becomes 14, giving
    // entry 15 in stage 2 and 29 in stage 3, the last column of the table.
    const int32_t t = plant.type > 16 ? plant.type - 4 : plant.type;
    return plant.stage == 2 ? t + 1 : t + 15;
}

// This count bounds the pot loops and the pot checks in this file; a scene without pots returns 0,
// so those loops do nothing there.
size_t CStageScene::PotCount() const {
    switch (m_sceneId) {
        case 39:
            return 3;
        case 40:
            return 4;
        case 41:
            return 6;
        case 50:
            return 1;
        default:
            return 0;
    }
}

// In scene 50 object 0 is not a pot but the object whose texture AnimateMyHouseScene cycles, so
// pot 0 is object 1. In the other house scenes pot and object numbers are equal.
size_t CStageScene::PotObject(uint8_t pot) const {
    return m_sceneId == 50 ? size_t{1} + pot : pot;
}

// The test against -1 comes first because two unset ids would otherwise compare equal and count as
// the own house.
bool CStageScene::ShowsOwnHouse() const {
    const StageHouseInfo& house = StageHouseData();
    return house.roomHouseId != -1 && house.roomHouseId == house.houseId;
}

// An expression of -1 means no picture: the call returns early and leaves the billboard as it was,
// which is hidden right after BuildPot made it.
void CStageScene::ShowPotFrame(PotState& pot, int32_t expr, int32_t frame) {
    if (pot.billboard == nullptr || expr < 0 || expr >= static_cast<int32_t>(STAGE_PLANT_EXPRS)) {
        return;
    }
    const std::vector<TexFrame>& frames = m_plantExprs[static_cast<size_t>(expr)];
    if (frames.empty()) {
        return;
    }
    // Frames past the end show the last one, so callers can pass 1 << 20 to ask for the last frame
    // without knowing the count. Negative frames show the first.
    const size_t at = std::min(static_cast<size_t>(std::max(frame, 0)), frames.size() - 1);
    pot.billboard->SetTexFrame(frames[at]);
    pot.billboard->m_render.m_visible = true;
}

// Replaces pot model `pot` with the mesh of table entry `meshEntry` and gives it its picture.
void CStageScene::BuildPot(uint8_t pot, int32_t meshEntry, int32_t expr, int32_t frame, Vec3 at) {
    if (pot >= PotCount() || PotObject(pot) >= m_objects.size()) {
        MRV_LOG_WARNING("scene %d has no pot %u", m_sceneId, pot);
        return;
    }
    const bool    myHouse = m_sceneId == 50;
    // The level from the house data picks a table row, so it is clamped to the three rows that
    // exist.
    const int32_t level   = std::clamp<int32_t>(StageHouseData().potLevel, 0, 2);
    // Starting from the stored name makes PLANT_ENTRY_KEEP, or an entry no branch accepts, repeat
    // the pot's previous mesh. The empty pot is used below when nothing was stored yet.
    std::string   mesh    = m_potMesh[pot];
    if (meshEntry == PLANT_ENTRY_SPECIAL_SEED) {
        mesh = SPECIAL_SEEDS[level];
    } else if (meshEntry >= 0 && meshEntry < static_cast<int32_t>(POT_TABLE_SIZE)) {
        mesh = POT_MESHES[level][meshEntry];
    } else if (myHouse && meshEntry >= 30 && meshEntry < 38) {
        mesh = MY_HOUSE_EXTRA[meshEntry - 30];
    }
    if (mesh.empty()) {
        mesh = POT_MESHES[level][0];
    }
    m_potMesh[pot] = mesh;

    // The replaced model goes with its picture and its references.
    MapObject& object = m_objects[PotObject(pot)];
    // The billboard was added as a child of this node, so the pointers to it and to its board are
    // cleared at once. They must be null before the early returns below, as ShowPotFrame tests the
    // billboard to see whether there is a picture.
    delete object.node;
    object          = {};
    PotState& state = m_pots[pot];
    state.billboard = nullptr;
    state.board     = nullptr;
    if (g_pResourceMgr == nullptr) {
        return;
    }
    // The pack must be current while the mesh, hierarchy and motions are looked up by bare file
    // name, and is reset before any return that follows.
    SetCurrentPack(myHouse ? MY_PLANT_PACK : SHARED_PLANT_PACK);
    object.node =
        CModelNode::New(g_pResourceMgr->GetMesh(mesh), g_pResourceMgr->GetHierarchy(POT_HIERARCHY));
    for (size_t i = 0; i < m_plantMotions.size(); ++i) {
        // Motions are fetched once, when the first pot is built, and then shared by the pots; a
        // lookup that gave null is tried again at the next build.
        if (m_plantMotions[i] == nullptr) {
            m_plantMotions[i] = g_pResourceMgr->GetMotion(PLANT_MOTIONS[i]);
        }
    }
    ResetCurrentPack();
    if (object.node == nullptr) {
        return;
    }
    object.mesh      = object.node->GetInstance()->GetMesh();
    object.hierarchy = object.node->GetHierarchy();
    object.node->GetInstance()->SetLighting(true);
    const Vec3* places = m_sceneId == 39   ? POTS_39
                         : m_sceneId == 40 ? POTS_40
                         : m_sceneId == 41 ? POTS_41
                                           : &POT_50;
    // The pot was checked against PotCount, so the index fits. For scene 50 that count is 1, which
    // makes the address of the single POT_50 a valid one-element array.
    object.node->SetPosition(places[pot]);
    if (m_sceneModel != nullptr) {
        m_sceneModel->AddChild(object.node);
    }
    CBillboardSet* const picture = CBillboardSet::New();
    picture->SetPosition(at);
    state.board                   = picture->CreateBillboard({}, {30, 30});
    picture->m_render.m_srcBlend  = BlendFactor::SrcAlpha;
    picture->m_render.m_destBlend = BlendFactor::InvSrcAlpha;
    picture->m_render.m_bucket    = 2;
    // Hidden until ShowPotFrame has a frame to show, so a pot built with expression -1 has no
    // picture over it.
    picture->m_render.m_visible   = false;
    object.node->AddChild(picture);
    state.billboard = picture;
    ShowPotFrame(state, expr, frame);
    // Restarting both loop timers here gives the first frame its full time instead of moving on
    // because of a stamp from before the build.
    state.emptyStamp = state.ripeStamp = SceneNowMs();
}

void CStageScene::CreatePlantPot(uint8_t pot) {
    // Stays 0 while the model is being replaced and becomes 1 at the end, even when BuildPot gave
    // up early.
    m_potReady              = 0;
    // A pot number past the array gives an empty record here; BuildPot then logs the number and
    // returns.
    const PlantRecord plant = pot < STAGE_MAX_POTS ? StageHouseData().plants[pot] : PlantRecord{};
    const int32_t     entry = plant.type == 10 ? PLANT_ENTRY_SPECIAL_SEED : 1;
    if (pot < STAGE_MAX_POTS) {
        // A new seed starts its pictures afresh: no care playing, the loops at their first frame.
        PotState& state = m_pots[pot];
        state.careFlag.fill(0);
        state.careFrame.fill(0);
        state.emptyFrame = state.ripeFrame = 0;
    }
    BuildPot(pot, entry, E1, 0, {2, 35, -14});
    m_potReady = 1;
}

void CStageScene::CreateMyHousePlantPot(uint8_t pot) {
    CreatePlantPot(pot);
}

// Shows the pot empty again. In the own house the E0 loop goes on from its current frame;
// elsewhere the last frame is asked for, the same still picture AnimatePlantBillboards shows
// there. With no house in the room the pot gets no picture.
void CStageScene::RebuildPlantPot(uint8_t pot) {
    const StageHouseInfo& house = StageHouseData();
    // The remainder keeps this read inside m_pots, as the pot number is not checked until
    // BuildPot.
    const int32_t frame = ShowsOwnHouse() ? m_pots[pot % STAGE_MAX_POTS].emptyFrame : 1 << 20;
    BuildPot(pot, 0, house.roomHouseId == -1 && m_sceneId != 50 ? -1 : E0, frame, {5, 30, -14});
}

void CStageScene::RebuildMyHousePlantPot(uint8_t pot) {
    BuildPot(pot, 0, E0, m_pots[pot % STAGE_MAX_POTS].emptyFrame, {5, 30, -14});
}

// Only the pairs event 1 with stage 2 and event 2 with stage 3 build a plant. The mesh follows the
// stage passed in, while the type comes from the house data, so the type must be there before the
// call.
void CStageScene::ShowPlantGrowth(uint8_t pot, uint8_t event, uint8_t stage) {
    if (pot >= PotCount()) {
        return;
    }
    const PlantRecord plant   = StageHouseData().plants[pot];
    const bool        myHouse = m_sceneId == 50;
    if (event == 1 && stage == 2) {
        BuildPot(pot, PlantMeshEntry({plant.type, 2}, myHouse), E1, 0, {2, 60, -14});
    } else if (event == 2 && stage == 3) {
        const bool    own  = myHouse || ShowsOwnHouse();
        // The ripe picture depends on the stage in the record, not the one passed in, so it
        // appears at once only if the record is already updated. Otherwise AnimatePlantBillboards
        // shows it after the record changes.
        const int32_t expr = plant.stage == 3 ? E5 : -1;
        BuildPot(pot, PlantMeshEntry({plant.type, 3}, myHouse), expr,
                 own ? m_pots[pot].ripeFrame : 1 << 20,
                 myHouse ? Vec3{2, 35, -14} : Vec3{0, 80, -14});
    } else {
        // Other pairs take the pot's model out of the scene. PickHouseObject then passes over it,
        // because a node without a parent cannot be hit.
        DetachMapObject(PotObject(pot));
        m_pots[pot].emptyStamp = m_pots[pot].ripeStamp = SceneNowMs();
    }
}

void CStageScene::ShowMyHousePlantGrowth(uint8_t pot, uint8_t event, uint8_t stage) {
    ShowPlantGrowth(pot, event, stage);
}

void CStageScene::LoadAllPlants(int32_t level) {
    if (level < 1 || level > 3) {
        MRV_LOG_WARNING("pot level %d outside 1..3", level);
        return;
    }
    // Levels arrive as 1 to 3 and are stored as 0 to 2. This must come before the loop, since
    // BuildPot reads the stored level to choose the table row.
    StageHouseData().potLevel = static_cast<uint8_t>(level - 1);
    for (uint8_t pot = 0; pot < PotCount(); ++pot) {
        const PlantRecord plant = StageHouseData().plants[pot];
        const int32_t     entry = PlantMeshEntry(plant, m_sceneId == 50);
        if (plant.type == 0) {
            BuildPot(pot, entry, E0, m_pots[pot].emptyFrame, {});
        } else if (plant.stage == 1) {
            BuildPot(pot, entry, E1, 0, {2, 35, -14});
        } else if (plant.stage == 2) {
            BuildPot(pot, entry, -1, 0, {2, 60, -14});
        } else {
            BuildPot(pot, entry, plant.stage == 3 ? E5 : -1, m_pots[pot].ripeFrame, {0, 80, -14});
        }
    }
}

// Stops the current motion and leaves request A as the one set, so AnimatePlantMotions plays
// motion 3 in repeats and then returns the pot to idling.
void CStageScene::StopPlantMotion(uint8_t pot) {
    if (pot >= PotCount()) {
        return;
    }
    if (CModelNode* node = GetMapObject(PotObject(pot)); node && node->GetMotionPlayer()) {
        node->GetMotionPlayer()->Stop();
    }
    PotState& state = m_pots[pot];
    state.idle = state.requestB = state.requestC = 0;
    state.requestA                               = 1;
}

void CStageScene::StopMyHousePlantMotion(uint8_t pot) {
    StopPlantMotion(pot);
}

void CStageScene::PlayPlantFinishMotion(uint8_t pot) {
    StopPlantMotion(pot);
    if (pot < PotCount()) {
        // StopPlantMotion has just set request A. It must be cleared, because AnimatePlantMotions
        // serves a request only when the other two are off.
        m_pots[pot].requestA = 0;
        m_pots[pot].requestC = 1;
    }
}

void CStageScene::StampPlantTimer(int32_t kind, uint8_t pot) {
    // Kinds 1..4: de-worming, other care, fertilising, watering; slots keep the order
    // watering, fertilising, de-worming, other.
    constexpr int32_t SLOT_OF_KIND[5] = {-1, 2, 3, 1, 0};
    if (pot >= PotCount() || kind < 1 || kind > 4) {
        return;
    }
    // Watering, kind 4, goes to slot 0 and so plays E1 in AnimatePlantCare; de-worming, kind 1,
    // goes to slot 2 and plays E3.
    const auto slot             = static_cast<size_t>(SLOT_OF_KIND[kind]);
    m_pots[pot].careFlag[slot]  = 1;
    m_pots[pot].careStamp[slot] = SceneNowMs();
    m_pots[pot].careFrame[slot] = 0;
}

void CStageScene::StampMyHousePlantTimer(int32_t kind, uint8_t pot) {
    StampPlantTimer(kind, pot);
}

// Without the house test the pot counts as the own one. Only empty pots and stage 3 plants have a
// looping picture; other pots keep what was last shown.
void CStageScene::AnimatePlantBillboards(bool houseTest) {
    const bool own = !houseTest || ShowsOwnHouse();
    for (uint8_t p = 0; p < PotCount(); ++p) {
        PotState&         pot   = m_pots[p];
        const PlantRecord plant = StageHouseData().plants[p];
        const auto        loop  = [&](int32_t expr, int32_t& frame, uint32_t& stamp) {
            const auto count = static_cast<int32_t>(m_plantExprs[static_cast<size_t>(expr)].size());
            // The last frame is left out of the loop and serves as the still picture for houses
            // that are not the own one. With five frames the loop runs 0 to 3, and frame 4 is the
            // still one.
            if (StageRoutineElapsed(stamp, 150) && ++frame >= count - 1) {
                frame = 0;
            }
            ShowPotFrame(pot, expr, own ? frame : count - 1);
        };
        if (plant.type == 0) {
            loop(E0, pot.emptyFrame, pot.emptyStamp);
        } else if (plant.stage == 3) {
            loop(E5, pot.ripeFrame, pot.ripeStamp);
        }
    }
}

// Runs after AnimatePlantBillboards, so a care picture replaces the loop's picture while its flag
// is set. If several slots are active, the highest one is shown last and wins.
void CStageScene::AnimatePlantCare(bool houseTest) {
    constexpr int32_t EXPR_OF_SLOT[4] = {E1, E2, E3, E4};
    const bool        noHouse         = houseTest && StageHouseData().roomHouseId == -1;
    const bool        own             = !houseTest || ShowsOwnHouse();
    for (uint8_t p = 0; p < PotCount(); ++p) {
        PotState& pot = m_pots[p];
        for (size_t slot = 0; slot < 4; ++slot) {
            if (pot.careFlag[slot] == 0) {
                continue;
            }
            const auto count =
                static_cast<int32_t>(m_plantExprs[static_cast<size_t>(EXPR_OF_SLOT[slot])].size());
            if (StageRoutineElapsed(pot.careStamp[slot], 150) && ++pot.careFrame[slot] >= count) {
                pot.careFrame[slot] = 0;
                pot.careFlag[slot]  = 0;  // each expression plays once
            }
            // The frame count above goes on even when nothing is shown, so the flag still ends in
            // a room without a house. In another's house the care picture stands on its first
            // frame for that time.
            if (!noHouse) {
                ShowPotFrame(pot, EXPR_OF_SLOT[slot], own ? pot.careFrame[slot] : 0);
            }
        }
    }
}

// Each pot either idles or serves one request: A after a stop, B on hover, C on harvest. A request
// plays its motion six times and then switches idling back on, which lasts until a stop or a hover
// clears it.
void CStageScene::AnimatePlantMotions(size_t pots, bool ripeIdles) {
    const auto motion = [&](int index) -> CMotionResource* {
        return m_plantMotions[static_cast<size_t>(index)];
    };
    for (uint8_t p = 0; p < pots; ++p) {
        CModelNode* const    node   = GetMapObject(PotObject(p));
        CMotionPlayer* const player = node != nullptr ? node->GetMotionPlayer() : nullptr;
        PotState&            pot    = m_pots[p];
        if (player == nullptr) {
            continue;
        }
        const auto start = [&](CMotionResource* m) {
            player->m_loop = false;  // each play ends, so requests can count them
            player->SetMotion(m, MotionBlend::Cut, 0, 0);
        };
        if (pot.idle != 0 && !player->IsPlaying()) {
            // A ripe plant picks motion 2 or motion 0 by the low bit of a random number at each
            // new play; other plants use motion 0.
            const bool ripe = ripeIdles && StageHouseData().plants[p].stage == 3;
            start(motion(ripe && (CrtRand() & 1) ? 2 : 0));
        }
        const auto request = [&](uint8_t& flag, uint8_t& counter, int which) {
            // The counter rises when a play starts, so it reaches 6 while the sixth is still
            // running. The next call turns idling on, but the idle start above waits for the
            // player, and the sixth play is not cut short.
            if (counter < 6) {
                if (!player->IsPlaying()) {
                    start(motion(which));
                    ++counter;
                }
            } else {
                pot.idle = 1;
                flag     = 0;
                counter  = 0;
            }
        };
        if (pot.idle == 0 && pot.requestA != 0 && pot.requestB == 0 && pot.requestC == 0) {
            request(pot.requestA, pot.countA, 3);
        } else if (pot.idle == 0 && pot.requestA == 0 && pot.requestB != 0 && pot.requestC == 0) {
            request(pot.requestB, pot.countB, 1);
        } else if (pot.idle == 0 && pot.requestA == 0 && pot.requestB == 0 && pot.requestC != 0) {
            request(pot.requestC, pot.countC, 2);
        }
    }
    if (m_selectedPot != -1 && g_pCursorMgr != nullptr) {
        g_pCursorMgr->SetCursorKind(1);
    }
    // Sound and hover motion start on a change of selection, not on each frame the cursor rests on
    // the pot. Leaving stores -1, so coming back to the same pot starts them again.
    if (m_selectedPot != m_prevSelectedPot) {
        if (m_selectedPot >= 0 && m_selectedPot < static_cast<int32_t>(pots)) {
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlaySE(288 + m_selectedPot, 1, 0);
            }
            const auto pot = static_cast<uint8_t>(m_selectedPot);
            if (CModelNode* node = GetMapObject(PotObject(pot)); node && node->GetMotionPlayer()) {
                node->GetMotionPlayer()->Stop();
            }
            // Request B must stand alone to be served, so idling and the other two requests are
            // dropped here.
            m_pots[pot].idle = m_pots[pot].requestA = m_pots[pot].requestC = 0;
            m_pots[pot].requestB                                           = 1;
        }
        m_prevSelectedPot = m_selectedPot;
    }
}

void CStageScene::AnimateHouseScene() {
    AnimatePlantMotions(PotCount(), true);
    AnimatePlantBillboards(true);
    AnimatePlantCare(true);
}

void CStageScene::AnimateMyHouseScene() {
    StageRoutineState& s = GetStageRoutineState();
    if (StageRoutineElapsed(m_frameTimer, 200)) {
        const std::vector<uint32_t>* list = GetTextureList(0);
        // The step is brought into range before use and advanced after it. A texture list shorter
        // than 20 leaves its last texture in place for the remaining steps of the cycle.
        s.stepHouse %= 20;
        if (list != nullptr && s.stepHouse < list->size()) {
            SetMapObjectTexture(0, (*list)[s.stepHouse]);
        }
        s.stepHouse = (s.stepHouse + 1) % 20;
    }
    static const Vec3 AT[17] = {
        {402.024f, 54.577f, 319.084f}, {403.228f, 54.254f, 346.442f}, {408.884f, 57.19f, 332.245f},
        {402.579f, 58.014f, 339.385f}, {396.06f, 58.366f, 355.701f},  {399.434f, 71.781f, 348.163f},
        {402.523f, 64.865f, 325.225f}, {390.689f, 71.139f, 319.313f}, {381.615f, 64.925f, 312.84f},
        {372.969f, 70.638f, 318.02f},  {374.35f, 53.156f, 310.603f},  {368.687f, 60.011f, 314.394f},
        {367.952f, 71.129f, 322.022f}, {362.91f, 72.721f, 329.273f},  {362.145f, 73.978f, 340.089f},
        {356.85f, 63.955f, 349.303f},  {352.379f, 57.96f, 336.489f}};
    // Bounded by both the emitters present and the 17 places listed, so a shorter or longer
    // emitter list is harmless to the index.
    for (size_t i = 0; i < m_emitterArray.size() && i < 17; ++i) {
        PlaceStageEffect(*m_emitterArray[i], AT[i], {0, 0, 90}, 10);
    }
    AnimatePlantMotions(1, false);
    AnimatePlantBillboards(false);
    AnimatePlantCare(false);
}

// Returns the first object hit in index order, not the nearest. The selection is cleared on each
// call, even when select is false, and AnimatePlantMotions later compares the outcome with the
// previous one.
bool CStageScene::PickHouseObject(int32_t x, int32_t y, int32_t* out, bool select) {
    *out           = -1;
    m_selectedPot  = -1;
    const auto hit = [&](size_t index) {
        CModelNode* const node = GetMapObject(index);
        // A detached object may still have its node, so having a parent is what tells that it is
        // in the scene.
        return node != nullptr && node->GetParent() != nullptr &&
               node->GetInstance()->HitTest(x, y);
    };
    size_t pots = 0, last = 0;
    switch (m_sceneId) {
        case 39:
            pots = 3;
            last = 8;
            break;
        case 40:
            pots = 4;
            last = 11;
            break;
        case 41:
            pots = 6;
            last = 14;
            break;
        case 49:
            for (size_t i = 0; i <= 42; ++i) {
                // Objects 17 to 31 of this scene cannot be picked.
                if ((i <= 16 || i >= 32) && hit(i)) {
                    *out = static_cast<int32_t>(i);
                    return true;
                }
            }
            return false;
        case 50:
            if (hit(0)) {
                *out = 0;
                return true;
            }
            // Object 1 is pot 0 here, the reverse of PotObject, so the object number and the
            // selected pot differ by one.
            if (hit(1)) {
                *out = 1;
                if (select) {
                    m_selectedPot = 0;
                }
                return true;
            }
            return false;
        default:
            return false;
    }
    // The bound is inclusive. Pots hold the lowest numbers and so win over furniture drawn at the
    // same point.
    for (size_t i = 0; i <= last; ++i) {
        if (hit(i)) {
            *out = static_cast<int32_t>(i);
            if (i < pots && select) {
                m_selectedPot = static_cast<int32_t>(i);
            }
            return true;
        }
    }
    return false;
}

void CStageScene::SetHouseSignTexture(uint32_t texture) {
    // Object 0 is a pot in these three scenes, so 0 is free to mean that the scene has no sign.
    const size_t      sign = m_sceneId == 39 ? 6 : m_sceneId == 40 ? 10 : m_sceneId == 41 ? 14 : 0;
    CModelNode* const node = sign != 0 ? GetMapObject(sign) : nullptr;
    if (node == nullptr) {
        return;
    }
    node->GetInstance()->SetTexture(texture);
    CMeshResource* const mesh = node->GetInstance()->GetMesh();
    if (mesh == nullptr || mesh->GetSubsetCount() == 0) {
        return;
    }
    // The board's four corners show the whole name picture.
    auto* const    buffer = const_cast<CHwVtxBufferD3D*>(mesh->GetSubset(0)->GetVertexBuffer());
    const uint32_t stride = buffer != nullptr ? buffer->GetStride() : 0;
    // The stride must hold the 8 bytes written per vertex and the buffer four whole vertices, or
    // the copy below would write outside the locked range.
    if (buffer == nullptr || stride < 8 || buffer->GetSize() < 4 * stride) {
        MRV_LOG_WARNING("the sign of scene %d has fewer than four vertices", m_sceneId);
        return;
    }
    auto* const bytes = static_cast<uint8_t*>(buffer->Lock(0, 4 * stride, HwLockMode::Plain));
    if (bytes == nullptr) {
        return;
    }
    const float uv[4][2] = {{1, 0}, {0, 1}, {0, 0}, {1, 1}};
    for (uint32_t v = 0; v < 4; ++v) {
        // The two texture coordinates are taken to be the last 8 bytes of a vertex: with a stride
        // of 32 they start at byte 24. This changes the mesh's own buffer, not just this instance.
        std::memcpy(bytes + v * stride + stride - 8, uv[v], 8);
    }
    buffer->Unlock();
}

void CStageScene::ApplyWallpaper() {
    const StageHouseInfo& house = StageHouseData();
    // Outside this state SetWallpaper would read the value as a layout number instead of an item
    // code, so the stored item is not applied then.
    if (house.inHouseState) {
        SetWallpaper(house.wallpaperItem);
    }
}

void CStageScene::SetWallpaper(int32_t item) {
    static const char* const WALLPAPERS[3][4] = {
        {"wallpaper1.dds", "wallpaper2.dds", "wallpaper4.dds", "wallpaper3.dds"},
        {"wallpaper8.dds", "wallpaper5.dds", "wallpaper7.dds", "wallpaper6.dds"},
        {"wallpaper09.dds", "wallpaper11.dds", "wallpaper10.dds", "wallpaper12.dds"},
    };
    if (item == 0) {
        return;
    }
    const StageHouseInfo& house  = StageHouseData();
    // In a house the layout comes from the house data and the item gives the column: item 400103
    // in layout 2 has index 2, wallpaper7.dds. Otherwise the item serves as both, so item 1 means
    // layout 1 and index 1, wallpaper2.dds.
    const int32_t         layout = house.inHouseState ? house.layout : item;
    // In 64 bits: the item comes from the wire and may lie far below the first wallpaper's code.
    const int64_t index = house.inHouseState ? int64_t{item} - 400101 : item;
    if (layout < 1 || layout > 3 || index < 0 || index > 3) {
        MRV_LOG_WARNING("wallpaper %d in layout %d: no such wallpaper", item, layout);
        return;
    }
    uint32_t texture = 0;
    if (g_pTextureMgr != nullptr) {
        SetCurrentPack("Datas\\scene\\Mapobj\\CohabitSet\\wallpaper.bin");
        texture = g_pTextureMgr->Load(WALLPAPERS[layout - 1][index], 1, true);
        ResetCurrentPack();
    }
    if (g_pTextureMgr != nullptr) {
        g_pTextureMgr->Release(m_wallpaper);  // the one it replaces
    }
    m_wallpaper = texture;
    // The wall is object 9, 12 or 15 for layouts 1, 2 and 3.
    SetMapObjectTexture(static_cast<size_t>(6 + 3 * layout), texture);
}

void CStageScene::SetHouseEffect(int32_t item) {
    // The cast gives null for a missing stage object or one of another kind, and the effect is
    // then ignored.
    if (auto* const house = dynamic_cast<CHouseStage*>(m_stageObject.get())) {
        house->SetHouseEffect(item);
    }
}
