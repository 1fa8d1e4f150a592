// The sample stages of the installation folder: the club (11) with its objects, lists and fixed
// effects, the neon sign (1), the room (52) with its walk masks, the community hall (49)
// with its camera sets, and the seaside (4) the sample rooms play on.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "ArchiveFixture.h"
#include "CaptureDevice.h"
#include "SceneClock.h"
#include "TestPaths.h"
#include "gamedata/room/RoomData.h"
#include "system/CameraMgr.h"
#include "system/LightNode.h"
#include "system/MeshInstance.h"
#include "system/MeshResource.h"
#include "system/ModelNode.h"
#include "system/MotionPlayer.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "system/TextureMgr.h"
#include "world/StageObject.h"
#include "world/StageScene.h"

namespace {

// Builds stage scenes from the sample installation on a capture device and checks what they hold
// and how they react: map objects, texture lists, walk masks, picking, swaying pots, light cycles
// and camera sets. The fixture opens the archive and readies the render system and texture
// manager, and a scene made in a test must be gone before these close. The scenes' animations move
// on by m_clock and Update, so a test advances the clock first and then updates. Picking tests set
// a camera on the device, project a world point to a pixel and hand that pixel to PickHouseObject.
class SampleStage : public ::testing::Test {
protected:
    // The folder must be current before the archive opens, because "Datas" is a relative name. The
    // texture manager is made here and not as a plain member since it comes after the render
    // system has its device.
    SampleStage() : m_cwd(TestGameDir()) {
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
        m_sys.InitializeWithDevice(std::make_unique<CCaptureDevice>());
        m_textures = std::make_unique<CTextureMgr>(&m_sys);
    }
    // The textures go while the archive and the render system still stand. Resetting the current
    // pack keeps one test's choice from reaching the next, as it is not held by the fixture.
    ~SampleStage() override {
        m_textures.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
    }

    CScopedCwd                   m_cwd;
    CLogCapture                  m_log;
    CTestSceneClock              m_clock{50000};
    CRenderSysD3D                m_sys;
    std::unique_ptr<CTextureMgr> m_textures;
    CResourceMgr                 m_resources;
    CSceneMgr                    m_sceneMgr;
    // Stage scenes take the channel from this data when they are built, which is how the room test
    // gets two different masks from one scene number.
    CRoomData                    m_room;

    // The house camera the picking tests look through; returns a world point's screen pixel.
    std::function<std::pair<int32_t, int32_t>(Vec3)> LookIntoTheHouse() {
        const Matrix view       = MatrixLookAtLH({0, 400, -420}, {-40, 0, 80}, {0, 1, 0});
        // 0.7330383 radians is a field of view of 42 degrees.
        const Matrix projection = MatrixPerspectiveFovLH(0.7330383f, 4.0f / 3.0f, 5.0f, 5000.0f);
        // PickHouseObject is given a pixel and no camera, so the device must hold the same view
        // and projection that the returned function uses.
        m_sys.GetDevice()->SetTransform(TransformType::View, view);
        m_sys.GetDevice()->SetTransform(TransformType::Projection, projection);
        const float width  = static_cast<float>(m_sys.GetDevice()->GetBackBufferWidth());
        const float height = static_cast<float>(m_sys.GetDevice()->GetBackBufferHeight());
        // Captures by value, so the matrices and sizes outlive this call. A later change of the
        // device's camera does not reach it.
        return [=](Vec3 point) {
            // The projected point runs from -1 to 1 with y upwards, while pixels count down from
            // the top: x 0.5 lands at three quarters of the width, y 0.5 at a quarter of the
            // height.
            const Vec3 at = Vec3TransformCoord(point, view * projection);
            return std::pair{static_cast<int32_t>((at.x + 1) / 2 * width),
                             static_cast<int32_t>((1 - at.y) / 2 * height)};
        };
    }
};

TEST_F(SampleStage, TheClubBuildsItsObjectsListsAndEffects) {
    // Held by pointer so that the scene can be destroyed in mid-test, for the reference counts at
    // the end; the reference is not to be used after that.
    auto         owned = std::make_unique<CStageScene>(11);
    CStageScene& club  = *owned;
    ASSERT_NE(club.GetSceneModel(), nullptr);
    ASSERT_EQ(club.GetMapObjectCount(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(club.GetMapObject(i), nullptr);
        EXPECT_EQ(club.GetMapObject(i)->GetParent(), club.GetSceneModel());
    }
    EXPECT_NE(club.GetMapObject(4)->GetMotionPlayer()->GetMotion(), nullptr) << "dingdeng +m";
    ASSERT_EQ(club.GetTextureListCount(), 3u);
    const size_t sizes[3] = {4, 9, 2};
    for (size_t list = 0; list < 3; ++list) {
        SCOPED_TRACE(list);
        ASSERT_EQ(club.GetTextureList(list)->size(), sizes[list]);
        for (const uint32_t texture : *club.GetTextureList(list)) {
            // A handle alone does not show that a picture was loaded, a width above 0 does.
            EXPECT_GT(m_textures->GetImageWidth(texture), 0u);
        }
    }
    const auto* stage = dynamic_cast<const CEmitterStage*>(club.GetStageObject());
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->GetEmitterCount(), 8u);

    // The floor lights step through their four textures every 300 ms.
    CMeshInstance* const    floorLights = club.GetMapObject(3)->GetInstance();
    std::map<uint32_t, int> shown;
    // Eight steps of 300 ms go twice round the four textures, so a fifth one or a stuck cycle
    // would show in the count of keys.
    for (int step = 0; step < 8; ++step) {
        m_clock.Advance(300);
        club.Update();
        // The swap is read from the front of the list, which must not be empty.
        ASSERT_FALSE(floorLights->GetOverrides().empty());
        const auto* swap =
            static_cast<const CTextureSwapOverride*>(floorLights->GetOverrides().front().get());
        ++shown[swap->m_texture];
    }
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_FALSE(m_log.Holds("needs a mesh")) << m_log.Text();

    // A replay's light cycle starts at the club's first colour and wraps after its last.
    const std::span<const StageLightColour> colours = StageLightColours(11);
    // The checks after the wrap read colour 1, so there must be at least two.
    ASSERT_GE(colours.size(), 2u);
    const CLightNode* const light = stage->GetLight();
    ASSERT_NE(light, nullptr);
    club.StartLightCycle();
    EXPECT_FLOAT_EQ(light->m_diffuse.r, colours[0].diffuse[0]);
    // Takes one step more than there are colours: with three, the steps give 1, 2, 0, 1. The cycle
    // has therefore wrapped and left the first colour again.
    for (size_t step = 0; step <= colours.size(); ++step) {
        club.StepLightCycle();
    }
    EXPECT_EQ(club.GetLightCycleStep(), 1u);
    EXPECT_FLOAT_EQ(light->m_diffuse.g, colours[1].diffuse[1]);
    EXPECT_FLOAT_EQ(light->m_specular.b, colours[1].specular[2]);

    // A copy, because the list itself goes with the scene on the next line.
    const std::vector<uint32_t> lasers = *club.GetTextureList(1);
    owned.reset();
    for (const uint32_t texture : lasers) {
        EXPECT_EQ(m_textures->GetRefCount(texture), 0) << "the lists give their textures back";
    }
}

TEST_F(SampleStage, NeonLettersChaseAndLeaveTheMeshLitAtTeardown) {
    CStageScene neon(1);
    ASSERT_NE(neon.GetSceneModel(), nullptr);
    auto* const stage = dynamic_cast<CNeonSignStage*>(neon.GetStageObject());
    ASSERT_NE(stage, nullptr);
    // Each material's texture as it was before the first update, to compare with after Stop. The
    // key is the material, so parts that shared one would count once and the total would fall
    // short of 17.
    std::map<const MeshMaterial*, uint32_t> own;
    for (const auto& part : neon.GetSceneModel()->GetInstance()->GetParts()) {
        own[part->GetMaterial()] = part->GetMaterial()->texture;
    }
    ASSERT_EQ(own.size(), 17u) << "one transparent part per letter";
    bool someOff = false;
    // Waits at most 400 frames of 50 ms, 20 seconds of the test clock, and ends at the first frame
    // that has a light off in either chaser.
    for (int frame = 0; frame < 400 && !someOff; ++frame) {
        m_clock.Advance(50);
        neon.Update();
        for (int group = 0; group < 2; ++group) {
            const CLightChaser* chaser = stage->GetChaser(group);
            for (uint32_t i = 0; i < chaser->GetLightCount(); ++i) {
                someOff = someOff || !chaser->GetLight(i).IsOn();
            }
        }
    }
    // With every light on, the comparison after Stop could pass without anything having been put
    // back.
    ASSERT_TRUE(someOff);
    EXPECT_EQ(stage->GetChaser(0)->GetLightCount(), 8u);
    EXPECT_NE(stage->GetChaser(0)->GetLight(0).m_part, nullptr) << "letters match by texture";
    // Called while the scene is alive, since the materials compared below belong to its model.
    stage->Stop();
    for (const auto& [material, texture] : own) {
        EXPECT_EQ(material->texture, texture);
    }
}

TEST_F(SampleStage, TheCouplesHouseHasAFloorAtTheRoomAvatarsScale) {
    const CStageScene house(40);
    // The mask is indexed row by row, row * 633 + column. 282 is half of the 564 rows and 316 the
    // middle column, while 316 alone is the same column in row 0.
    EXPECT_EQ(house.GetWalkMask().GetBitCount(), 633u * 564u);
    EXPECT_TRUE(house.GetWalkMask().Test(282 * 633 + 316)) << "the middle of the floor";
    EXPECT_FALSE(house.GetWalkMask().Test(316)) << "the back wall";
}

// Each shared house has its floor, a walk mask, and the furniture its room picks: from above
// the middle of the task board's desk, the bed, the sofa and the baby's bed pick their objects.
TEST_F(SampleStage, EveryHouseHasTheFurnitureItsRoomPicks) {
    // Sets the camera on the device as well, so it comes before the first pick.
    const auto screen      = LookIntoTheHouse();
    // The furniture stands in the same places in all three houses; what differs is the number each
    // house gives the object there.
    const Vec3 middles[4] = {{-160, 30, 170}, {-262, 14, 42}, {35, 14, 104}, {190, 20, 60}};
    const struct {
        int32_t                scene;
        std::array<int32_t, 4> objects;  // task board, bed, sofa, baby
        size_t                 sign;
    } houses[] = {{39, {3, 4, 8, 7}, 6}, {40, {4, 5, 7, 6}, 10}, {41, {6, 8, 9, 10}, 14}};
    for (const auto& h : houses) {
        SCOPED_TRACE(h.scene);
        CStageScene house(h.scene);
        ASSERT_NE(house.GetSceneModel(), nullptr);
        EXPECT_GT(house.GetWalkMask().GetBitCount(), 0u);
        EXPECT_NE(house.GetMapObject(h.sign), nullptr) << "the sign the photo hangs on";
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const auto [x, y] = screen(middles[i]);
            // Starts at -1, which is no object, so a pick that writes nothing cannot pass for a
            // hit.
            int32_t    picked = -1;
            EXPECT_TRUE(house.PickHouseObject(x, y, &picked, false));
            EXPECT_EQ(picked, h.objects[i]);
        }
    }
}

// Hovering a pot selects it and sets it swaying; furniture under the mouse selects none, and the
// pot hovered again sways afresh, its sways counted on.
TEST_F(SampleStage, AHoveredPotIsSelectedAndSwaysAgainWhenHoveredAgain) {
    const auto  screen = LookIntoTheHouse();
    CStageScene house(40);
    ASSERT_NE(house.GetSceneModel(), nullptr);
    // One hover is one frame: the pick marks the pot and the Update after it acts on the mark. The
    // values read after a call are those at the end of that frame.
    const auto hover = [&](Vec3 point) {
        house.GetSceneModel()->UpdateWorldTransform(true);  // as the scene manager's frame does
        const auto [x, y] = screen(point);
        int32_t    picked = -1;
        house.PickHouseObject(x, y, &picked, true);
        house.Update();
        return picked;
    };
    const Vec3 pot2{-72.099f, 6, 191.927f};
    const Vec3 sofa{35, 14, 104};
    EXPECT_EQ(hover(pot2), 2);
    EXPECT_EQ(house.m_selectedPot, 2);
    // A reference to the live state, so the later checks see each frame's changes; the sway count
    // is copied out below for the same reason.
    const CStageScene::PotState& pot = house.m_pots[2];
    EXPECT_EQ(pot.requestB, 1);
    EXPECT_EQ(pot.idle, 0);
    // The first frame stopped the idle and left the sway requested; this second one starts it and
    // counts it.
    house.Update();
    const uint8_t swayed = pot.countB;
    EXPECT_EQ(swayed, 1) << "the idle under way stops: the sway starts at once";
    // The sofa is object 7 in house 40, as in the table of the test above.
    EXPECT_EQ(hover(sofa), 7);
    EXPECT_EQ(house.m_selectedPot, -1) << "furniture is no pot";
    EXPECT_EQ(hover(pot2), 2);
    EXPECT_EQ(pot.requestB, 1);
    EXPECT_GE(pot.countB, swayed) << "the sways go on counting";

    // A care action stops the pot's idle too, and its care sway starts in the next frame.
    const CStageScene::PotState& cared = house.m_pots[1];
    house.Update();
    // The pot must be idling first, or the stop below would have nothing to interrupt.
    ASSERT_EQ(cared.idle, 1);
    house.StopPlantMotion(1);
    house.Update();
    EXPECT_EQ(cared.requestA, 1);
    EXPECT_EQ(cared.countA, 1);
}

TEST_F(SampleStage, TheRoomReadsItsMaskByChannel) {
    const CStageScene room(52);
    EXPECT_EQ(room.GetWalkMask().GetBitCount(), 778u * 754u) << "the room avatars' scale";
    // Index 389 lies in row 0, at half of the 778 columns; index 6 is in the same row near its
    // edge.
    EXPECT_TRUE(room.GetWalkMask().Test(389)) << "the back row is walkable in the middle";
    EXPECT_FALSE(room.GetWalkMask().Test(6));
    ASSERT_NE(room.GetMapObject(0), nullptr);
    EXPECT_EQ(room.GetMapObject(0)->GetParent(), nullptr) << "the stand is kept, not shown";

    // Set before the second scene is built, because the mask is chosen during construction.
    m_room.m_channelKind = CHANNEL_KIND_STAGE_MATCH;
    const CStageScene match(52);
    // The match mask is 20 by 20 cells, so 10 * 20 is the first cell of row 10.
    EXPECT_EQ(match.GetWalkMask().GetBitCount(), 400u);
    EXPECT_FALSE(match.GetWalkMask().Test(6));
    EXPECT_TRUE(match.GetWalkMask().Test(10 * 20));
}

TEST_F(SampleStage, TheHallSquareHasItsAreasAndEveryWalkItsCameraSet) {
    CStageScene hall(49);
    ASSERT_NE(hall.GetSceneModel(), nullptr);
    ASSERT_EQ(hall.GetMapObjectCount(), 43u);
    for (size_t i = 0; i < 43; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(hall.GetMapObject(i), nullptr);
    }
    for (size_t area = 0; area < 8; ++area) {
        SCOPED_TRACE(area);
        // The first eight objects are the areas, and hanging under the scene model is what lets a
        // pick reach them.
        EXPECT_EQ(hall.GetMapObject(area)->GetParent(), hall.GetSceneModel()) << "pickable";
    }
    // From the square's camera each area's building is the one picked at its middle.
    const Matrix view = MatrixLookAtLH({-180, 254, -604}, {-98, 194, -237}, {0, 1, 0});
    const Matrix projection = MatrixPerspectiveFovLH(0.7330383f, 4.0f / 3.0f, 5.0f, 5000.0f);
    m_sys.GetDevice()->SetTransform(TransformType::View, view);
    m_sys.GetDevice()->SetTransform(TransformType::Projection, projection);
    // Ordered by area, so the index of a point is also the object number expected from the pick.
    const Vec3 MIDDLES[8] = {{-315, 70, 313}, {-178, 60, 702}, {167, 80, 950}, {374, 60, 579},
                             {-7, 90, 168},   {333, 70, 168},  {-245, 55, 11},  {115, 25, -106}};
    const float width  = static_cast<float>(m_sys.GetDevice()->GetBackBufferWidth());
    const float height = static_cast<float>(m_sys.GetDevice()->GetBackBufferHeight());
    for (int32_t area = 0; area < 8; ++area) {
        SCOPED_TRACE(area);
        const Vec3 at = Vec3TransformCoord(MIDDLES[area], view * projection);
        int32_t    picked = -1;
        EXPECT_TRUE(hall.PickHouseObject(static_cast<int32_t>((at.x + 1) / 2 * width),
                                         static_cast<int32_t>((1 - at.y) / 2 * height), &picked,
                                         false));
        EXPECT_EQ(picked, area);
        // Keeps the point a twentieth of the width away from either side, so that the pick does
        // not rest on an edge pixel.
        EXPECT_GT(at.x, -0.9f) << "on the screen";
        EXPECT_LT(at.x, 0.9f);
    }

    CCameraMgr cameras;
    // Covers 46 sets, both ends included.
    for (int32_t set = 79; set <= 124; ++set) {
        SCOPED_TRACE(set);
        // Clearing first makes the count of 1 come from this set alone and not add up over the
        // loop.
        cameras.ClearCameraLists();
        cameras.LoadCameraSet(set);
        EXPECT_EQ(cameras.GetListCount(CameraList::A), 1u) << CCameraMgr::GetCameraSetName(set);
    }
}

// The stages on the way from the hall to a song and the houses: every map object has its mesh,
// and every texture a list names is in the pack the stage loads it from, so no animated object
// stops on a missing frame. The seaside's stage object shows a lens flare from the scene's own pack.
TEST_F(SampleStage, TheMainRoadsStagesHaveEveryObjectAndEveryFrame) {
    for (const int32_t id : {49, 52, 4, 39, 40, 41, 50, 55, 56, 57, 58, 59}) {
        SCOPED_TRACE(id);
        // The stage's definition is what the built scene is held against: its objects by index,
        // its lists by file name.
        const StageContents contents = StageContentsOf(id);
        const CStageScene   scene(id);
        ASSERT_NE(scene.GetSceneModel(), nullptr);
        for (size_t i = 0; i < contents.objects.size(); ++i) {
            EXPECT_NE(scene.GetMapObject(i), nullptr) << contents.objects[i].stem;
        }
        for (const TextureListDef& list : contents.lists) {
            // A negative packObject means that no object owns the list. Then, or when the owner is
            // marked ownArchive, the names are looked up in the stage's archive; otherwise in the
            // owner's own pack.
            const MapObjectDef* const owner =
                list.packObject < 0 ? nullptr
                                    : &contents.objects.at(static_cast<size_t>(list.packObject));
            const std::string pack = owner == nullptr || owner->ownArchive ? StageArchiveName(id)
                                                                           : MapObjectPack(*owner);
            // Load looks in the current pack, so it is set before the names are tried and reset
            // after them; the next scene would otherwise be built with this one still set.
            SetCurrentPack(pack);
            for (const std::string& name : list.names) {
                const uint32_t texture = m_textures->Load(name);
                EXPECT_NE(texture, 0u) << pack << " lacks " << name;
                m_textures->Release(texture);
            }
            ResetCurrentPack();
        }
    }
    SetCurrentPack(StageArchiveName(4));
    const uint32_t flare = m_textures->Load("lensflare.bmp");
    // Only the load needs the pack; the sizes below are asked for by handle.
    ResetCurrentPack();
    // Must stop the test, since a missing picture of 0 by 0 would satisfy the height check below.
    ASSERT_GT(m_textures->GetImageWidth(flare), 0u) << "no lens flare picture";
    // A picture 64 wide, for example, has to be 512 high.
    EXPECT_EQ(m_textures->GetImageHeight(flare), 8 * m_textures->GetImageWidth(flare))
        << "eight rows of square shapes";
    m_textures->Release(flare);
    // The log has gathered messages from every scene built above, so one object without a mesh in
    // any of them fails here.
    EXPECT_FALSE(m_log.Holds("needs a mesh")) << m_log.Text();
}

}  // namespace
