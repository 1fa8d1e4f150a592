/*
 * Builds stage scenes by id from packs written inside each test, moves a hand-driven clock, calls
 * Update and reads the scene's nodes, counters and materials back. A scene loads its objects while
 * it is constructed, so packs, room flags and house data have to be in place before that. The
 * records behind GetStageRoutineState and StageHouseData and the generator behind GetMtRandom
 * outlive a scene, so tests that need a known starting value set it themselves. Map objects are
 * addressed by their index in the content table, which makes the order of that table part of what
 * is checked.
 */
#include "world/StageScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Gfx2dFixture.h"
#include "ModelWriter.h"
#include "PicSetCompiler.h"
#include "SceneClock.h"
#include "SquareMesh.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/room/RoomData.h"
#include "platform/MtRandom.h"
#include "system/BillboardSet.h"
#include "system/MeshInstance.h"
#include "system/MeshResource.h"
#include "system/ModelNode.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageObject.h"
#include "world/StageRoutines_local.h"
#include "world/WalkMask.h"

namespace {

// Turns a drawn grid into walk mask bytes. A '#' sets a bit and a '.' clears it, row after row;
// line ends take no bit, so "#..\n" is three bits with bit 0 set. The error text is dropped, so a
// malformed grid shows up only through the checks made later on the mask.
std::string GridMask(const std::string& grid) {
    std::string error;
    return EncodeWalkMask(grid, &error);
}

// Holds the clock, the managers and the room record that a scene needs around it. Members are
// built in the order they are declared and destroyed in reverse, so the clock is there before the
// managers and goes after them.
class StageSceneTest : public Gfx2dTest {
protected:
    // A destructor's body runs before the members are destroyed, so the global is cleared while
    // m_room still exists and the next test cannot pick up a pointer to a dead room record.
    ~StageSceneTest() override { g_pRoomData = nullptr; }

    // A map object's pack with its mesh and hierarchy.
    void AddMapObject(CPackBuilder& builder, const std::string& folder, const std::string& stem) {
        // The folder has to be empty or end in a backslash, since nothing is put between it and
        // the stem: "CommunityHall\\" with "yanhua1" gives
        // Datas\scene\Mapobj\CommunityHall\yanhua1\. A failed ASSERT here leaves just this helper;
        // the calling test carries on.
        const std::string base = "Datas\\scene\\Mapobj\\" + folder + stem + "\\";
        ASSERT_TRUE(builder.AddFile(base + stem + ".msh", EncodeSquareMesh(), EntryStore::Plain));
        ASSERT_TRUE(builder.AddFile(base + stem + ".hrc", EncodeHrc({HrcBoneRecord{"Root"}}),
                                    EntryStore::Plain));
    }

    // Reads the light level off the first material of the object's own mesh. A missing object
    // gives 0, the same value as a fully dark one, so check that the object exists where the
    // difference matters.
    uint32_t ModulateOf(const CStageScene& scene, size_t object) const {
        CModelNode* node = scene.GetMapObject(object);
        return node != nullptr ? node->GetInstance()->GetMesh()->GetMaterial(0)->modulateFactor : 0;
    }

    CTestSceneClock m_clock{100000};
    CResourceMgr    m_resources;
    CSceneMgr       m_sceneMgr;
    CRoomData       m_room;
};

TEST_F(StageSceneTest, IdsChooseTheirArchiveAndVariant) {
    struct Case {
        int32_t     requested;
        uint8_t     dayFlag, roomKind;
        int32_t     built;
        const char* archive;
    };
    // The flags matter for some ids only: 12 becomes 13 when the day flag is 0, and 52 becomes 53
    // when the room kind is 1. Archive names do not simply follow the number either, as 35 and 62
    // share SCN0036, while 63 and STAGE_NO_SCENE still have to yield a scene with a stage object.
    const Case cases[] = {
        {12, 0, 0, 13, "Datas\\Scene\\scn0013.bin"},
        {12, 1, 0, 12, "Datas\\Scene\\scn0012.bin"},
        {52, 1, 1, 53, "Datas\\Scene\\ScnMerryRoom.bin"},
        {52, 1, 0, 52, "Datas\\Scene\\ScnRoom.bin"},
        {35, 1, 0, 35, "Datas\\Scene\\SCN0036.bin"},
        {62, 1, 0, 62, "Datas\\Scene\\SCN0036.bin"},
        {256, 1, 0, 256, "Datas\\Scene\\Scn_xuanwu.bin"},
        {257, 1, 0, 257, "Datas\\Scene\\Scn_heibai.bin"},
        {31, 1, 0, 31, "Datas\\Scene\\scn0031.bin"},
        {STAGE_NO_SCENE, 1, 0, STAGE_NO_SCENE, ""},
        {63, 1, 0, 63, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        // Both flags are written before the scene is constructed, and the scene is const, so the
        // id it reports reflects the room as it was when the scene was built.
        m_room.m_dayFlag  = c.dayFlag;
        m_room.m_roomKind = c.roomKind;
        const CStageScene scene(c.requested);
        EXPECT_EQ(scene.GetSceneId(), c.built);
        EXPECT_EQ(StageArchiveName(c.built), c.archive);
        EXPECT_NE(scene.GetStageObject(), nullptr) << "every id gets a stage object";
    }
}

TEST_F(StageSceneTest, AStageMatchChannelReadsTheSecondMask) {
    CPackBuilder builder;
    ASSERT_TRUE(
        builder.AddFile("Datas\\Scene\\ScnRoom\\mask.msk", GridMask("#..\n"), EntryStore::Plain));
    // The two masks differ in size and in bits 0 and 1, so the checks below can tell which one was
    // loaded: three bits starting with a set one, or two rows of three starting with a clear one.
    ASSERT_TRUE(builder.AddFile("Datas\\Scene\\ScnRoom\\mask3.msk", GridMask(".##\n.##\n"),
                                EntryStore::Plain));
    BuildAndStart(builder);
    for (const uint16_t channel : {uint16_t{0}, CHANNEL_KIND_STAGE_MATCH}) {
        SCOPED_TRACE(channel);
        // The channel kind is changed before a new scene is built on each pass, because the mask
        // is picked at load.
        m_room.m_channelKind = channel;
        const CStageScene scene(52);
        const bool        match = channel == CHANNEL_KIND_STAGE_MATCH;
        EXPECT_EQ(scene.GetWalkMask().GetBitCount(), match ? 6u : 3u);
        EXPECT_EQ(scene.GetWalkMask().Test(0), !match);
        EXPECT_EQ(scene.GetWalkMask().Test(1), match);
    }
    const CStageScene noMask(11);
    EXPECT_EQ(noMask.GetWalkMask().GetBitCount(), 1u) << "scene 11 keeps the one-bit mask";
}

TEST_F(StageSceneTest, EveryIdBuildsAndStepsWithoutItsPacks) {
    std::vector<int32_t> ids;
    for (int32_t id = 0; id <= 63; ++id) {
        ids.push_back(id);
    }
    ids.insert(ids.end(), {256, 257, STAGE_NO_SCENE});
    for (const int32_t id : ids) {
        SCOPED_TRACE(id);
        CStageScene scene(id);
        // Forty frames of 250 ms carry each scene through ten seconds, long enough for slow timers
        // to fire with no pack started. There is no expectation here: the test passes if
        // construction, Update and Render get through with their objects missing.
        for (int frame = 0; frame < 40; ++frame) {
            m_clock.Advance(250);
            scene.Update();
            scene.Render();
        }
    }
}

TEST_F(StageSceneTest, TheContentTableKeepsItsNodeOrder) {
    struct Case {
        int32_t     id;
        size_t      objects;
        size_t      lists;
        size_t      object;
        const char* stem;
    };
    // Most rows probe the last or a late index, because an entry added or dropped earlier in the
    // table shifts everything behind it. In scene 3, for instance, index 256 is the last of 257
    // objects, so a single lost entry breaks both the count and the stem.
    const Case cases[] = {
        {3, 257, 1, 256, "ball"},
        {6, 73, 1, 72, "zhuanpan"},
        {11, 8, 3, 3, "dideng"},
        {12, 4, 2, 3, "fifa_qiubei"},
        {16, 38, 0, 30, "chengshi"},
        {19, 17, 1, 15, "shan"},
        {21, 25, 1, 12, "1"},
        {26, 13, 2, 12, "xiaodeng"},
        {39, 10, 0, 6, "pic"},
        {40, 13, 0, 10, "photo"},
        {41, 16, 0, 14, "photo"},
        {49, 43, 11, 42, "UFO"},
        {256, 20, 3, 8, "guanzhongdonghua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const StageContents contents = StageContentsOf(c.id);
        EXPECT_EQ(contents.objects.size(), c.objects);
        EXPECT_EQ(contents.lists.size(), c.lists);
        // Stops the test before the next line would index past the end of a table that came out
        // too short.
        ASSERT_LT(c.object, contents.objects.size());
        EXPECT_EQ(contents.objects[c.object].stem, c.stem);
    }
    const StageContents hall = StageContentsOf(49);
    EXPECT_EQ(hall.objects[42].motion, "ufo.mot");
    EXPECT_TRUE(hall.objects[20].unlinked);
    EXPECT_FALSE(hall.objects[26].unlinked);
    EXPECT_EQ(hall.lists[2].names.size(), 22u);
    EXPECT_EQ(hall.lists[6].names.size(), 16u);
    const StageContents lamps = StageContentsOf(6);
    // Rows 0 and 1 are neighbours among the 56 large lamps, and row 56 is the first of the 16
    // small ones. The lamp test further down relies on the same split.
    const struct {
        size_t object;
        float  x, y, z;
    } lampRows[] = {{0, -196.852f, 87.769f, 117.997f},
                    {1, -194.231f, 89.174f, 123.617f},
                    {56, -182.939f, 121.997f, 167.559f}};
    for (const auto& row : lampRows) {
        SCOPED_TRACE(row.object);
        EXPECT_FLOAT_EQ(lamps.objects[row.object].x, row.x);
        EXPECT_FLOAT_EQ(lamps.objects[row.object].y, row.y);
        EXPECT_FLOAT_EQ(lamps.objects[row.object].z, row.z);
    }
    const StageContents scene4 = StageContentsOf(4);
    EXPECT_EQ(scene4.lists[0].names.front(), "b001.dds");
    EXPECT_EQ(scene4.lists[0].names.back(), "b032.dds");
    EXPECT_EQ(scene4.objects[3].mesh, "lang.msh");
    EXPECT_EQ(StageContentsOf(29).lists[0].names[1], "0002_.dds");
    // The pack name is the object's folder and stem with ".bin" added, whereas the files inside a
    // pack sit in a directory named after the stem, as AddMapObject lays them out.
    EXPECT_EQ(MapObjectPack(StageContentsOf(14).objects[0]),
              "Datas\\scene\\Mapobj\\14_haidi\\guang.bin");
}

TEST_F(StageSceneTest, FireworkRowsAppearAtTwoFourAndSixSeconds) {
    CFireworkStage stage;
    const struct {
        uint32_t at;
        // Pairs such as 1999 and 2000 pin the limit: a row is there at the full two seconds, not
        // one millisecond after. The late entries at 8000 and 20000 show that the count stops at
        // four.
        int32_t  rows;
    } steps[] = {{1999, 1}, {2000, 2}, {3999, 2}, {4000, 3}, {6000, 4}, {8000, 4}, {20000, 4}};
    const uint32_t start = m_clock.Now();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        // The offsets are counted from the stage's construction, so the clock is set to start plus
        // offset rather than advanced by it.
        m_clock.Set(start + step.at);
        stage.Update();
        EXPECT_EQ(stage.GetRowCount(), step.rows);
    }
}

TEST_F(StageSceneTest, AChaserSweepLightsUpAndDownAgain) {
    const char* const names[16] = {"a", "b", "c", "d", "e", "f", "g", "h",
                                   "i", "j", "k", "l", "m", "n", "o", "p"};
    CLightChaser      chaser(nullptr, names, 16);
    // Sixteen names make eight lights, so a light takes two names.
    ASSERT_EQ(chaser.GetLightCount(), 8u);
    std::vector<int32_t> sweep;
    bool                 seen = false;
    // Which mode comes next is a random draw, so the loop waits for a sweep and ends once the
    // chaser has left it. The limit of 20000 frames of 10 ms, or 200 seconds, keeps a chaser that
    // does not sweep from hanging the test.
    for (int frame = 0; frame < 20000 && !(seen && chaser.GetMode() != CLightChaser::Sweep);
         ++frame) {
        m_clock.Advance(10);
        const int32_t before = chaser.GetLitCount();
        chaser.Update();
        if (chaser.GetMode() == CLightChaser::Sweep) {
            if (!seen) {
                sweep.clear();
            }
            seen = true;
            // Only changes are recorded, so the 10 ms frame length does not affect the result. The
            // closing 0 is caught only if the mode is still Sweep in the update that darkens the
            // last light; a chaser that left the mode in that same update would lose it.
            if (chaser.GetLitCount() != before) {
                sweep.push_back(chaser.GetLitCount());
            }
        }
    }
    ASSERT_TRUE(seen) << "the chaser never chose a sweep";
    EXPECT_EQ(sweep, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

// The chaser's choice of flash or sweep is one of the game's random choices: it draws the next
// number of the one shared sequence, so every other choice after it moves on by one.
TEST_F(StageSceneTest, AChaserChoosesItsModeFromTheSharedSequence) {
    const char* const names[2] = {"a", "b"};
    CLightChaser      chaser(nullptr, names, 2);
    // The shared generator is reset after the chaser is built, so a draw made during construction
    // could not shift the result. A second fresh generator then predicts the number that the first
    // Update will draw.
    GetMtRandom()              = CMtRandom{};
    CMtRandom expected;
    const uint32_t first = expected.Next();
    chaser.Update();
    EXPECT_EQ(GetMtRandom().GetIndex(), CMtRandom::N + 1);
    // The mode comes from the second lowest bit of the draw, plus one. A draw of 6 gives 6 >> 1 =
    // 3, whose low bit is 1, so mode 2; a draw of 5 gives 2, whose low bit is 0, so mode 1.
    EXPECT_EQ(chaser.GetMode(), static_cast<int32_t>((first >> 1) & 1) + 1);
    // Puts the shared generator back to its fresh state, so the draw made here does not move the
    // sequence for tests that follow.
    GetMtRandom() = CMtRandom{};
}

TEST_F(StageSceneTest, TheHallBuildingsFadeUnderTheMouse) {
    CPackBuilder builder;
    for (int b = 1; b <= 9; ++b) {
        AddMapObject(builder, "CommunityHall\\", "backgoundbuild00" + std::to_string(b));
    }
    BuildAndStart(builder);
    CStageScene hall(49);
    ASSERT_NE(hall.GetMapObject(8), nullptr);
    hall.Update();  // walk step 0 -> 1
    // Area 8 goes with object 8 and fade slot 0. The slot runs through 0 for dark, 1 for fading
    // in, 2 for lit and 3 for fading out.
    hall.m_currentArea = 8;
    hall.Update();
    EXPECT_EQ(hall.m_fadeState[0], 1);
    m_clock.Advance(200);
    hall.Update();
    // The level is elapsed time times 255 over 400 in whole numbers, so 200 ms gives 51000 / 400 =
    // 127. At 399 ms it is 254, and the slot turns to 2 only once the 400 ms are over.
    EXPECT_EQ(ModulateOf(hall, 8) & 0xFF, 200u * 255 / 400);
    m_clock.Advance(199);
    hall.Update();
    EXPECT_EQ(ModulateOf(hall, 8) & 0xFF, 254u) << "near full light after 399 ms";
    m_clock.Advance(2);
    hall.Update();
    EXPECT_EQ(hall.m_fadeState[0], 2);
    EXPECT_EQ(ModulateOf(hall, 9) & 0xFF, 0u) << "the other buildings stay dark";

    hall.m_currentArea = -1;  // away: fades out over 400 ms
    hall.Update();
    EXPECT_EQ(hall.m_fadeState[0], 3);
    hall.m_currentArea = 8;  // back while fading out: keeps fading out
    m_clock.Advance(100);
    hall.Update();
    // Fading out counts the remaining time: after 100 ms, 300 * 255 / 400 = 191. Had the returning
    // mouse reversed the fade, the level would not follow this line down.
    EXPECT_EQ(ModulateOf(hall, 8) & 0xFF, 300u * 255 / 400);
    m_clock.Advance(301);
    hall.Update();
    EXPECT_EQ(hall.m_fadeState[0], 0);
    // Reaching dark and starting the next fade take two updates, although the mouse has been back
    // over the building the whole time.
    hall.Update();
    EXPECT_EQ(hall.m_fadeState[0], 1) << "fades in again only after reaching dark";

    // The three points lie on one line of 2.54 per unit, so the level at 100 is 254 and not 255.
    EXPECT_EQ(HallPulseLevel(100), 254u);
    EXPECT_EQ(HallPulseLevel(50), 127u);
    EXPECT_EQ(HallPulseLevel(0), 0u);

    // An update moves the walk on by one step, so two updates take it from 3 to 5.
    hall.m_walkStep = 3;
    hall.Update();
    hall.Update();
    EXPECT_EQ(hall.m_walkStep, 5);
}

TEST_F(StageSceneTest, TheHallFireworksShowOnlyWhileTheyBurst) {
    CPackBuilder builder;
    for (int f = 1; f <= 3; ++f) {
        AddMapObject(builder, "CommunityHall\\", "yanhua" + std::to_string(f));
    }
    const std::string hallArchive = "Datas\\Scene\\ScnCommunityHall\\";
    // The hall needs a model of its own here, because a firework counts as shown when its node
    // hangs under the scene model. Without these two files there would be no parent to compare
    // with.
    ASSERT_TRUE(builder.AddFile(hallArchive + "scene.msh", EncodeSquareMesh(), EntryStore::Plain));
    ASSERT_TRUE(builder.AddFile(hallArchive + "scene.hrc", EncodeHrc({HrcBoneRecord{"Root"}}),
                                EntryStore::Plain));
    BuildAndStart(builder);
    CStageScene hall(49);
    ASSERT_NE(hall.GetSceneModel(), nullptr);
    const auto  shown = [&hall](size_t object) {
        const CModelNode* const node = hall.GetMapObject(object);
        return node != nullptr && node->GetParent() == hall.GetSceneModel();
    };
    // The nodes have to exist at load yet stay unattached, so showing a firework is a change of
    // parent and not a new load.
    for (size_t object = 29; object <= 31; ++object) {
        ASSERT_NE(hall.GetMapObject(object), nullptr);
        EXPECT_FALSE(shown(object)) << object << " is not in the sky at load";
    }
    StageRoutineState& state = GetStageRoutineState();
    // The firework counters live in the shared routine state and may hold values from an earlier
    // scene, so they are cleared, together with their stamp, after this scene is built and before
    // its first update.
    std::fill(std::begin(state.fireworks49), std::end(state.fireworks49), 0u);
    state.stamp49[1] = 0;
    // Each firework bursts for its frames, then rests: 11 of 31, 13 of 46, 12 of 52 steps.
    struct Step {
        int  update;
        bool first, second, third;
    };
    // Updates are counted from 1, and the rows sit on the edges of the cycles. The first firework
    // shows in updates 1 to 11, is gone from 12 to 31 and returns at 32; the second leaves at 14
    // and returns at 47; the third leaves at 13 and returns at 53.
    const Step steps[] = {{1, true, true, true},     {11, true, true, true},
                          {12, false, true, true},   {13, false, true, false},
                          {14, false, false, false}, {31, false, false, false},
                          {32, true, false, false},  {43, false, false, false},
                          {47, false, true, false},  {53, false, true, true}};
    int update = 0;
    for (const Step& step : steps) {
        for (; update < step.update; ++update) {
            m_clock.Advance(100);
            hall.Update();
        }
        SCOPED_TRACE(step.update);
        EXPECT_EQ(shown(29), step.first);
        EXPECT_EQ(shown(30), step.second);
        EXPECT_EQ(shown(31), step.third);
    }
}

TEST_F(StageSceneTest, RoutineCountersSurviveReloads) {
    StageRoutineState& state = GetStageRoutineState();
    uint32_t           frame = 0;
    {
        CStageScene first(3);
        for (int step = 0; step < 5; ++step) {
            m_clock.Advance(300);
            first.Update();
        }
        // The counter is read before the block ends and destroys the first scene, so the
        // comparison below spans both the unload and the new load.
        frame = state.boxFrame;
    }
    CStageScene second(3);
    m_clock.Advance(299);
    second.Update();
    EXPECT_EQ(state.boxFrame, frame) << "the new scene's stamp starts at its load";
    m_clock.Advance(1);
    second.Update();
    // The counter runs from 1 to 23 and wraps: 22 becomes 23, and 23 becomes 1. It goes on from
    // the value the first scene left instead of starting over.
    EXPECT_EQ(state.boxFrame, frame % 23 + 1);
}

TEST_F(StageSceneTest, PlantMeshesFollowTypeAndStage) {
    struct Case {
        uint8_t type, stage;
        bool    myHouse;
        int32_t entry;
    };
    // For types 12 and 18, stage 3 lies fourteen entries after stage 2: 13 and 27, 15 and 29.
    // Types 14 and 18 share entry 29. Types from 19 on depend on the house flag, as 19 gives 30
    // with it and 0 without. The negative results are distinct, -2 for type 10 at stage 1 and -1
    // for stage 4, so callers must not treat them as indexes.
    const Case cases[] = {
        {0, 3, false, 0},   {1, 1, false, 1},   {10, 1, false, -2}, {12, 2, false, 13},
        {12, 3, false, 27}, {18, 2, false, 15}, {18, 3, false, 29}, {17, 2, false, 14},
        {14, 3, false, 29}, {15, 3, false, 0},  {16, 2, false, 0},  {19, 2, false, 0},
        {19, 2, true, 30},  {22, 3, true, 37},  {23, 3, true, 0},   {5, 4, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at stage " + std::to_string(c.stage));
        EXPECT_EQ(PlantMeshEntry({c.type, c.stage}, c.myHouse), c.entry);
    }
}

TEST_F(StageSceneTest, HousePotsAreRebuiltInPlaceAndChecked) {
    CPackBuilder      builder;
    const std::string plant = "Datas\\scene\\Mapobj\\cohabitFirst\\Plant\\";
    for (const char* mesh : {"huapen.msh", "101004_hua01.msh", "101015_hua12.msh"}) {
        ASSERT_TRUE(builder.AddFile(plant + mesh, EncodeSquareMesh(), EntryStore::Plain));
    }
    ASSERT_TRUE(builder.AddFile(plant + "101013_hua10.hrc", EncodeHrc({HrcBoneRecord{"Root"}}),
                                EntryStore::Plain));
    BuildAndStart(builder);
    StageHouseInfo& house = StageHouseData();
    // The house record is shared between scenes, so it is emptied before use as well as at the
    // end; a test stopped by a failed ASSERT does not reach its closing reset.
    house                 = {};
    CStageScene scene(39);
    ASSERT_NE(scene.GetMapObject(0), nullptr) << "the empty pots are built at load";
    house.plants[0]                = {4, 2};  // growing type 4: entry 5 (not in the pack)
    const CSceneNode* const parent = scene.GetMapObject(0)->GetParent();
    EXPECT_EQ(parent, scene.GetSceneModel());
    scene.CreatePlantPot(0);
    EXPECT_EQ(scene.m_potReady, 1);
    EXPECT_NE(scene.GetMapObject(0), nullptr);
    scene.ShowPlantGrowth(0, 1, 2);
    EXPECT_EQ(scene.GetMapObject(0), nullptr) << "the growing mesh of type 4 is missing";
    scene.ShowPlantGrowth(7, 1, 2);  // past the pot count: nothing
    // Moves the clock away from the moment the pots were loaded. Without these 700 ms, stamps left
    // untouched would equal the current time and the two checks below would pass without a
    // restart.
    m_clock.Advance(700);
    scene.ShowPlantGrowth(0, 3, 1);  // a pair it does not know: no pot, its loops start over
    EXPECT_EQ(scene.GetMapObject(0), nullptr);
    EXPECT_EQ(scene.m_pots[0].emptyStamp, SceneNowMs());
    EXPECT_EQ(scene.m_pots[0].ripeStamp, SceneNowMs());
    // These last calls and the ten frames after them carry no expectation; they have to get
    // through with a care kind and a load argument that the other tests do not use.
    scene.StampPlantTimer(9, 0);
    scene.LoadAllPlants(7);
    for (int frame = 0; frame < 10; ++frame) {
        m_clock.Advance(150);
        scene.Update();
    }
    house = {};
}

TEST_F(StageSceneTest, TheLampRowsFillOnePanelAStepThenFlash) {
    CPackBuilder builder;
    AddMapObject(builder, "", "deng");
    for (const char* name : {"1.dds", "2_.dds"}) {
        ASSERT_TRUE(builder.AddFile(std::string("Datas\\scene\\Mapobj\\deng\\") + name,
                                    MakePlaceholderPng(4, 4, 0xFF404040), EntryStore::Plain));
    }
    BuildAndStart(builder);
    StageRoutineState& state = GetStageRoutineState();
    // Both lamp counters outlive a scene, so they start at 0 here; otherwise the step numbers
    // below would be off by whatever an earlier scene left.
    state.lampA = state.lampB = 0;
    CStageScene scene(6);
    ASSERT_EQ(scene.GetMapObjectCount(), 73u);
    const uint32_t lit      = (*scene.GetTextureList(0))[1];
    // Counts the panels in a range whose first override swaps in the lit texture. A panel with no
    // override counts as dark. The cast relies on that first override being a texture swap.
    const auto     litCount = [&](size_t first, size_t count) {
        size_t shown = 0;
        for (size_t i = first; i < first + count; ++i) {
            const auto& overrides = scene.GetMapObject(i)->GetInstance()->GetOverrides();
            shown +=
                !overrides.empty() &&
                static_cast<const CTextureSwapOverride*>(overrides.front().get())->m_texture == lit;
        }
        return shown;
    };
    std::vector<size_t> big, small;
    for (int step = 0; step < 60; ++step) {
        m_clock.Advance(300);
        scene.Update();
        big.push_back(litCount(0, 56));
        small.push_back(litCount(56, 16));
    }
    // The large row adds one panel per 300 ms step, so step 0 has none lit and step 56 has all 56.
    // Then come dark, lit and empty, and step 59 equals step 0, a cycle of 59 steps. The row of 16
    // does the same in 19 steps, which is why its checks sit at 16 to 19.
    for (size_t step = 0; step <= 56; ++step) {
        ASSERT_EQ(big[step], step);
    }
    EXPECT_EQ(big[57], 0u) << "all dark";
    EXPECT_EQ(big[58], 56u) << "all lit";
    EXPECT_EQ(big[59], 0u) << "and empty again";
    EXPECT_EQ(small[16], 16u);
    EXPECT_EQ(small[17], 0u);
    EXPECT_EQ(small[18], 16u);
    EXPECT_EQ(small[19], 0u);
}

TEST_F(StageSceneTest, ScrollsRestWhereTheirPatternsSay) {
    StageRoutineState& state = GetStageRoutineState();
    {
        // Scene 29: down in quarters from 1.0, resting 5 s one step below each quarter.
        state.v29      = 1.0f;
        state.paused29 = false;
        CStageScene scene(29);
        scene.Update();
        EXPECT_FLOAT_EQ(state.v29, 0.999f);
        scene.Update();
        EXPECT_TRUE(state.paused29) << "the first rest starts one step later";
        m_clock.Advance(5000);
        scene.Update();
        EXPECT_TRUE(state.paused29) << "5000 ms is not more than the pause";
        m_clock.Advance(1);
        scene.Update();
        EXPECT_FALSE(state.paused29);
        // The next quarter is about 250 steps of 0.001 away, so 400 frames leave room to spare.
        // The clock stands still meanwhile: this scroll moves by frames, and time counts only for
        // its rests.
        for (int frame = 0; frame < 400 && !state.paused29; ++frame) {
            scene.Update();
        }
        ASSERT_TRUE(state.paused29);
        EXPECT_LT(state.v29, 0.75f);
        EXPECT_GE(state.v29, 0.749f);
    }
    {
        // Scenes 12 and 13: 0.003 a frame, resting 2000 ms once at 0.5 and once at 0.
        state.pauseV = 0.498f;
        state.pauseP = 0.495f;
        CStageScene scene(13);
        int         rests = 0;
        for (int frame = 0; frame < 10; ++frame) {
            const float before = state.pauseV;
            m_clock.Advance(16);
            scene.Update();
            rests += state.pauseV == before ? 1 : 0;
        }
        EXPECT_EQ(rests, 9) << "one step past 0.5, then at rest";
        // Together with the frames already spent at rest this exceeds the 2000 ms. The value is
        // still close to 0.5 afterwards, so the second update shows that the same point does not
        // start another rest.
        m_clock.Advance(2000);
        scene.Update();
        const float moved = state.pauseV;
        m_clock.Advance(16);
        scene.Update();
        EXPECT_GT(state.pauseV, moved) << "past the rest it scrolls every frame";
    }
}

TEST_F(StageSceneTest, CareExpressionsPlayOnceAndTheLaterCareShows) {
    CPackBuilder      builder;
    const std::string plant = "Datas\\scene\\Mapobj\\cohabitFirst\\Plant\\";
    ASSERT_TRUE(builder.AddFile(plant + "huapen.msh", EncodeSquareMesh(), EntryStore::Plain));
    ASSERT_TRUE(builder.AddFile(plant + "101013_hua10.hrc", EncodeHrc({HrcBoneRecord{"Root"}}),
                                EntryStore::Plain));
    // Three frames per expression; row r of the picture is expression r.
    std::string       set      = "texture PlantExpr\\e.png 48 96 ff40a040\n";
    const char* const names[6] = {"expr100",       "exprjiaoshui", "exprshifei",
                                  "exprzhuochong", "exprother",    "exprshouhuo"};
    for (int e = 0; e < 6; ++e) {
        // The cells are 16 pixels square, three across and six down in a picture of 48 by 96. A
        // frame's position therefore tells both numbers: top 32 and left 16 mean expression 2,
        // frame 1.
        set += std::string("anim PlantExpr\\") + names[e] + ".an\n";
        for (int f = 0; f < 3; ++f) {
            set += "frame PlantExpr\\e.png " + std::to_string(16 * f) + " " +
                   std::to_string(16 * e) + " " + std::to_string(16 * f + 16) + " " +
                   std::to_string(16 * e + 16) + "\n";
        }
    }
    AddPicSet(builder, "PlantExpr\\", set);
    BuildAndStart(builder);
    CUIPicMgr pictures;
    // The UI pack is current just while the pictures are loaded and is reset afterwards, all
    // before the scene that uses them is constructed.
    SetCurrentPack("Datas\\UI.bin");
    ASSERT_TRUE(pictures.LoadPics("PlantExpr\\"));
    ResetCurrentPack();
    StageHouseInfo& house = StageHouseData();
    house                 = {};
    house.houseId = house.roomHouseId = 7;  // the house's own room

    CStageScene                  scene(39);
    // A reference into the scene, so later reads see the pot's state after the updates and
    // rebuilds below.
    const CStageScene::PotState& pot = scene.m_pots[0];
    ASSERT_NE(pot.billboard, nullptr);
    const auto shown = [&] {
        const TexFrame& frame = pot.billboard->GetTexFrame();
        return std::pair<int, int>{frame.top / 16, frame.left / 16};  // expression, frame
    };
    scene.StampPlantTimer(4, 0);  // watering
    m_clock.Advance(50);
    scene.StampPlantTimer(3, 0);  // fertilising, 50 ms later
    scene.Update();
    EXPECT_EQ(shown(), (std::pair<int, int>{2, 0})) << "fertilising shows over watering";
    std::vector<std::pair<int, int>> seen;
    // Twelve steps of 50 ms give both expressions time to finish. Seeing frame 2 of expression 2
    // proves that fertilising ran to its last frame and was not merely cleared.
    for (int step = 0; step < 12; ++step) {
        m_clock.Advance(50);
        scene.Update();
        seen.push_back(shown());
    }
    EXPECT_EQ(pot.careFlag[0], 0) << "watering played once";
    EXPECT_EQ(pot.careFlag[1], 0) << "fertilising played once";
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::pair<int, int>{2, 2}), seen.end());

    // An empty pot's loop stands on its second frame; a seed planted in it starts afresh, so
    // the pot emptied again shows the loop's first frame.
    scene.StampPlantTimer(4, 0);
    m_clock.Advance(150);
    scene.Update();
    ASSERT_EQ(pot.emptyFrame, 1);
    scene.CreatePlantPot(0);
    EXPECT_EQ(pot.careFlag[0], 0) << "the watering of the old pot stops";
    scene.RebuildPlantPot(0);
    EXPECT_EQ(shown(), (std::pair<int, int>{0, 0}));
    house = {};
}

// The wall shows the wallpaper of the house's layout, and the house effect stands on the left,
// with a twin on the right in the largest house; an item past the four of its kind shows none.
TEST_F(StageSceneTest, TheWallpaperAndHouseEffectFollowTheLayout) {
    CPackBuilder builder;
    AddMapObject(builder, "CohabitSecondary\\", "qiangzhi");
    // The second layout's papers, told apart by their widths.
    const struct {
        const char* name;
        uint32_t    width;
    } papers[] = {
        {"wallpaper5.dds", 4}, {"wallpaper6.dds", 8}, {"wallpaper7.dds", 12}, {"wallpaper8.dds", 16}};
    for (const auto& paper : papers) {
        ASSERT_TRUE(
            builder.AddFile(std::string("Datas\\scene\\Mapobj\\CohabitSet\\wallpaper\\") + paper.name,
                            MakePlaceholderPng(paper.width, 4, 0xFF806040), EntryStore::Plain));
    }
    BuildAndStart(builder);
    StageHouseInfo& house = StageHouseData();
    house                 = {};
    house.inHouseState    = true;
    house.layout          = 2;
    house.wallpaperItem   = 400104;  // the fourth paper
    house.houseEffectItem = 400203;  // the third effect

    CStageScene scene(40);
    ASSERT_NE(scene.GetMapObject(12), nullptr);
    // The wall object itself does not say which paper it carries, so the width of the swapped-in
    // texture stands for it. A width of 0 means that no texture swap is set.
    const auto wallWidth = [&]() -> uint32_t {
        for (const auto& o : scene.GetMapObject(12)->GetInstance()->GetOverrides()) {
            if (o->Kind() == OverrideKind::TextureSwap) {
                return m_textures->GetImageWidth(static_cast<CTextureSwapOverride&>(*o).m_texture);
            }
        }
        return 0;
    };
    // The item's last digit picks a place in the layout's own order, which is not the numerical
    // one: in layout 2 the second paper is wallpaper5 and the fourth is wallpaper6.
    EXPECT_EQ(wallWidth(), 8u) << "the fourth paper of the second layout is wallpaper6";
    scene.SetWallpaper(400105);
    EXPECT_EQ(wallWidth(), 8u) << "a fifth paper does not exist: the wall keeps its paper";
    scene.SetWallpaper(400102);
    EXPECT_EQ(wallWidth(), 4u) << "the second paper of the second layout is wallpaper5";

    const auto* stage = dynamic_cast<const CHouseStage*>(scene.GetStageObject());
    ASSERT_NE(stage, nullptr);
    const struct {
        const char* what;
        uint8_t     layout;
        int32_t     item, effect;
        bool        right;
    } cases[] = {
        {"at load", 2, 0, 119, false},
        {"the largest house", 3, 400201, 118, true},
        {"the smallest house", 1, 400204, 121, false},
        {"a fifth effect", 3, 400205, -1, false},
        {"no effect", 3, 0, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        house.layout = c.layout;
        // The first row has item 0 but expects effect 119, so it skips the call and checks what
        // loading made of houseEffectItem. The last row also has item 0 but expects -1, so there
        // the call is made to remove the effect.
        if (c.item != 0 || c.effect == -1) {
            scene.SetHouseEffect(c.item);
        }
        EXPECT_EQ(stage->GetLeft().GetNumber(), c.effect);
        EXPECT_EQ(stage->GetRight().GetNumber(), c.right ? c.effect : -1);
        if (c.effect != -1) {
            EXPECT_EQ(stage->GetLeft().GetPosition(), (Vec3{-70, 0, 0}));
            EXPECT_EQ(stage->GetLeft().GetScale(), (Vec3{25, 25, 25}));
        }
        if (c.right) {
            EXPECT_EQ(stage->GetRight().GetPosition(), (Vec3{70, 0, 0}));
        }
    }
    house = {};
}

// Checks the copy from the house record into the stage's own, with no scene involved and on a
// local record, so the shared house data stays untouched. Pot 2 must stay pot 2, and several
// fields change their names on the way: kind becomes type, m_sceneKind becomes layout and
// m_decoration becomes houseEffectItem. Filling the record also marks the player as being in a
// house.
TEST(StageHouseData, TheHouseRecordGivesTheStageItsPotsSetAndWallpaper) {
    CHouseRoomData house;
    house.m_pots[2].kind   = 3;
    house.m_pots[2].stage  = 2;
    house.m_potLevel       = 1;
    house.m_info.m_houseId = 77;
    house.m_sceneKind      = 3;
    house.m_wallpaper      = 400104;
    house.m_decoration     = 400205;
    StageHouseInfo stage;
    FillStageHouseData(stage, house, nullptr);
    EXPECT_EQ(stage.plants[2].type, 3);
    EXPECT_EQ(stage.plants[2].stage, 2);
    EXPECT_EQ(stage.potLevel, 1);
    EXPECT_EQ(stage.layout, 3);
    EXPECT_EQ(stage.wallpaperItem, 400104);
    EXPECT_EQ(stage.houseEffectItem, 400205);
    EXPECT_EQ(stage.houseId, 77);
    EXPECT_TRUE(stage.inHouseState);
}

}  // namespace
