// The dancer by hand: the play rules' counters, steps played as frame ranges over a group's
// time, cross-fades between steps and cuts on a seek, the skeleton pairs of male dancers and
// level-3 pets, the stage bounds, the screen position, and the hand trails' rhythm.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "2DControl/CtlAvatarMarks.h"
#include "2DControl/CtlStatic.h"
#include "ArchiveFixture.h"
#include "AvatarTestSupport.h"
#include "DanceWriter.h"
#include "PackBuilder.h"
#include "SceneClock.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "gamedata/room/RoomData.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/SceneNode.h"

namespace {

// Drives a dancer through packed skeletons and motions, stepping dances, walks and effects by
// hand. DancerTest builds a small archive, registers two dance motions and hands the dancer groups
// made on the spot; calls to StepDance start motions, and world transform updates carry them into
// the bones the tests read. The two later fixtures use a sample skeleton instead and watch what
// UpdateEffects and UpdateHandTrail do to emitters and marks. The clock, the room and the motion
// library reach the dancer without being passed, so the fixtures hold them as members.
const char* const kFemale =
    "bone Bip01 - 0 30 0\nbone Bip01_Spine Bip01 0 5 0\nbone Bip01_Head Bip01_Spine 1 20 0\n";
// The three skeletons differ in height and head offset, so a head position tells whose rest pose
// is shown: the female head rests at y 30 + 5 + 20 = 55, the male at 33 + 6 + 22 = 61.
const char* const kMale =
    "bone Bip01 - 0 33 0\nbone Bip01_Spine Bip01 0 6 0\nbone Bip01_Head Bip01_Spine -1 22 2\n";
// The pet's head rests at y 10 + 2 + 4 = 16 and z 1.
const char* const kPet =
    "bone Bip01 - 0 10 0\nbone Bip01_Spine Bip01 0 2 0\nbone Bip01_Head Bip01_Spine 0 4 1\n";

SkeletonSource Skeleton(const char* source) {
    SkeletonSource skeleton;
    std::string    error;
    // An ASSERT needs a function returning void, so a bad source is reported here and the test
    // goes on.
    EXPECT_TRUE(ParseSkeletonSource(source, &skeleton, &error)) << error;
    return skeleton;
}

std::string Hrc(const char* source) {
    return EncodeHrc(BuildHrcBones(Skeleton(source)));
}

// A female motion of 60 frames keyed at the female rest pose, with a bend of `spine` degrees.
std::string DanceMot(float spine) {
    MotionSource motion;
    std::string  error;
    EXPECT_TRUE(ParseMotionSource("length 60\nrot Bip01 0 0 0 0\nrot Bip01_Spine 0 0 0 " +
                                      std::to_string(spine) + "\nrot Bip01_Head 0 0 0 0\n",
                                  Skeleton(kFemale), &motion, &error))
        << error;
    return EncodeMot(motion.tracks, motion.length);
}

// Reads the translation row of the bone's world matrix, which is current only after
// UpdateWorldTransform.
Vec3 BoneAt(CAvatarModel* model, const char* name) {
    const Matrix& m = model->GetHierarchy()->FindBone(name)->world;
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

CDanceStep Step(uint32_t start, uint32_t end, float duration, int32_t index = 0) {
    CDanceStep step;
    step.startFrame  = start;
    step.endFrame    = end;
    step.duration    = duration;
    step.motionIndex = index;
    return step;
}

// Copies each step onto the heap and sets stepCount to match the list. SetDanceGroup is given the
// group's address, so tests keep the group in a local of their own.
CDanceGroup Group(std::initializer_list<CDanceStep> steps) {
    CDanceGroup group;
    for (const CDanceStep& step : steps) {
        group.steps.push_back(std::make_unique<CDanceStep>(step));
    }
    group.stepCount = static_cast<uint32_t>(group.steps.size());
    return group;
}

class DancerTest : public ArchiveTest {
protected:
    void SetUp() override {
        CPackBuilder builder;
        const auto   add = [&](const std::string& name, const std::string& bytes) {
            ASSERT_TRUE(builder.AddFile(name, bytes, EntryStore::Plain));
        };
        add("Datas\\Avatar\\female.hrc", Hrc(kFemale));
        add("Datas\\Avatar\\male.hrc", Hrc(kMale));
        for (const char* pet :
             {"xiongmao_bone_3", "tianshixiong_bone_3", "maonv_bone_3", "girl_bone_3"}) {
            add(std::string("Datas\\petavatar\\") + pet + ".hrc", Hrc(kPet));
        }
        add("Datas\\motion\\wdance01.mot", DanceMot(0));
        add("Datas\\motion\\mdance01.mot", DanceMot(0));
        add("Datas\\motion\\wdance02.mot", DanceMot(90));
        add("Datas\\motion\\mdance02.mot", DanceMot(90));
        // The archive is built once all files are added, and the skeletons can be preloaded only
        // after that.
        BuildAndStart(builder);
        m_resources.PreloadSkeletons();
        SetCurrentPack("Datas\\motion.bin");
        // Index 0 becomes the straight motion and index 1 the one with the spine bent by 90
        // degrees; the steps below refer to them by these numbers. The names have no folder, so
        // the motion pack is made current first.
        ASSERT_EQ(m_lib.AddDanceMotion("wdance01.mot"), 0);
        ASSERT_EQ(m_lib.AddDanceMotion("wdance02.mot"), 1);
    }
    void TearDown() override { m_lib.ClearDanceMotions(); }

    CAvatarModel* Model(const char* pack, const char* name) {
        SetCurrentPack(pack);
        CHierarchyResource* skeleton = m_resources.GetHierarchy(name);
        EXPECT_NE(skeleton, nullptr) << name;
        CAvatarModel* model = CreateAvatarModel(skeleton);
        // GetHierarchy hands out a reference the caller must give back, which is done once the
        // model has been made from the skeleton.
        skeleton->Release();
        return model;
    }
    std::unique_ptr<CDancer> Dancer(uint8_t gender, bool pet = false) {
        // C++ does not fix the order in which the two models are made. Each call to Model sets its
        // own pack right before its lookup, so either order finds the right files.
        auto dancer = std::make_unique<CDancer>(
            gender, Model("Datas\\Avatar.bin", gender != 0 ? "male.hrc" : "female.hrc"),
            pet ? Model("Datas\\petavatar.bin", "maonv_bone_3.hrc") : nullptr);
        dancer->FindBodyBones();
        return dancer;
    }
    static CMotionPlayer* Player(CAvatarModel* model) {
        return model->GetHierarchy()->GetMotionPlayer();
    }

    CResourceMgr    m_resources;
    CMotionLib      m_lib;
    // ClampToStage is static and takes no room, yet its result follows the scene id set here.
    CRoomData       m_room;
    CTestSceneClock m_clock{1000, 250};
};

TEST_F(DancerTest, CountersKeepThePlayRules) {
    auto dancer               = Dancer(0);
    dancer->gaugeThreshold[0] = 10;
    dancer->gaugeThreshold[1] = 20;
    dancer->gaugeThreshold[2] = 30;
    dancer->gauge             = 15;
    // The result can lie below zero although the stored gauge stops there: 15 - 40 = -25 is
    // returned and 0 is kept.
    EXPECT_EQ(dancer->AddGauge(-2, DancerGauge::Scaled), -25) << "a miss takes 40 between the first two thresholds";
    EXPECT_EQ(dancer->gauge, 0);
    // At the top the result is capped too: 0 + 45 gives 30, the last threshold.
    EXPECT_EQ(dancer->AddGauge(45, DancerGauge::Scaled), 30);
    EXPECT_EQ(dancer->GetGaugeLevel(), 3);
    dancer->gauge = 5;
    EXPECT_EQ(dancer->AddGauge(-1, DancerGauge::Scaled), -5) << "a bad takes 10 below the first threshold";
    dancer->gauge = 15;
    EXPECT_EQ(dancer->AddGauge(-2, DancerGauge::Flat), 13) << "a flat gauge takes the judge as it is";
    // The level is the number of thresholds reached, and meeting one exactly counts: 19 is level 1
    // and 20 is level 2.
    for (const auto& [g, level] : {std::pair{0, 0}, {10, 1}, {19, 1}, {20, 2}, {29, 2}, {30, 3}}) {
        dancer->gauge = g;
        EXPECT_EQ(dancer->GetGaugeLevel(), level) << g;
    }

    dancer->lifeMax = 1000;
    dancer->life    = 990;
    dancer->AddLife(50);
    EXPECT_EQ(dancer->life, 1000);
    dancer->AddLife(-5000);
    // Life may go below zero, down to -150, the same floor at which AddMisses stops reporting
    // milestones.
    EXPECT_EQ(dancer->life, -150);
    dancer->status = 1;
    // Set above the maximum by hand so that the clamp shows even in this state.
    dancer->life   = 1200;
    dancer->AddLife(-10);
    EXPECT_EQ(dancer->life, 1000) << "knocked out: only the clamps";

    dancer->meterMax = 50;
    EXPECT_EQ(dancer->AddMeter(70), 50);
    // As with the gauge, 50 - 80 = -30 is returned while the meter stays at 0.
    EXPECT_EQ(dancer->AddMeter(-80), -30);
    EXPECT_EQ(dancer->meter, 0);
}

TEST_F(DancerTest, AStepPlaysTheFramesTheGroupsTimeAllows) {
    for (const uint8_t toEnd : {0, 1}) {
        SCOPED_TRACE(toEnd);
        auto       dancer       = Dancer(0);
        CDanceStep step         = Step(10, 40, 500);
        step.playToEnd          = toEnd;
        const CDanceGroup group = Group({step});
        dancer->SetDanceGroup(&group, 300);
        dancer->StepDance();
        CMotionPlayer* player = Player(dancer->GetModel());
        // The 30 frames from 10 to 40 over 500 ms make 0.06 frames per millisecond; the player's
        // speed is that divided by 1000.
        EXPECT_FLOAT_EQ(player->m_speed, 0.00006f);
        EXPECT_FLOAT_EQ(player->GetStartFrame(), 10.0f);
        // The group has 300 ms left, enough for 300 * 0.06 = 18 frames, so the step ends at 28.
        // With playToEnd set the range runs to 40 regardless.
        EXPECT_FLOAT_EQ(player->GetEndFrame(), toEnd != 0 ? 40.0f : 28.0f);
        EXPECT_FLOAT_EQ(dancer->remaining, 0.0f);
        EXPECT_EQ(dancer->stepIndex, 1u);
    }
    // With no time left a step is passed over; so is one without a usable duration.
    auto              dancer = Dancer(0);
    // The first step uses up all 100 of the group's time. The steps of duration 0 and NaN name
    // motion 1, so playing one would replace the motion compared below; NaN also needs care
    // because ordered comparisons with it are false.
    const CDanceGroup group  = Group({Step(0, 30, 100), Step(0, 30, 100), Step(0, 30, 0, 1),
                                      Step(0, 30, std::nanf(""), 1), Step(40, 10, 1000, 1)});
    dancer->SetDanceGroup(&group, 100);
    dancer->StepDance();
    const CMotionResource* first = Player(dancer->GetModel())->GetMotion();
    for (int i = 0; i < 3; ++i) {
        dancer->StepDance();
    }
    EXPECT_EQ(dancer->stepIndex, 4u);
    EXPECT_EQ(Player(dancer->GetModel())->GetMotion(), first) << "nothing else played";
    // Time is put back by hand so that the last step, running from 40 down to 10, can play.
    dancer->remaining = 2000;
    dancer->StepDance();
    EXPECT_FLOAT_EQ(Player(dancer->GetModel())->m_speed, 0.00003f)
        << "a reversed range counts its 30 frames";
}

TEST_F(DancerTest, StepsCrossFadeAndASeekCutsIn) {
    auto              dancer = Dancer(0);
    const CDanceGroup group  = Group({Step(0, 30, 1000, 0), Step(0, 30, 1000, 1)});
    CAvatarModel*     model  = dancer->GetModel();
    // The time covers both steps, so the second still has its full 1000 when its turn comes.
    dancer->SetDanceGroup(&group, 2000);
    dancer->StepDance();
    model->UpdateWorldTransform(true);
    model->UpdateWorldTransform(true);
    model->UpdateWorldTransform(true);  // the first step's pose, faded in
    // The difference between the two bones leaves out where the figure stands. Bending the spine
    // by 90 degrees swings the head's offset from mostly y to mostly x, so x shows how far the
    // fade has come.
    const Vec3 straight = BoneAt(model, "Bip01_Head") - BoneAt(model, "Bip01_Spine");
    dancer->StepDance();
    model->UpdateWorldTransform(true);  // 0 ms
    model->UpdateWorldTransform(true);  // 250 ms: half way to the bent spine
    const Vec3 half = BoneAt(model, "Bip01_Head") - BoneAt(model, "Bip01_Spine");
    EXPECT_TRUE(Player(model)->GetFlags() & MOTION_BLENDING);
    EXPECT_GT(std::fabs(half.x - straight.x), 1.0f);
    model->UpdateWorldTransform(true);
    model->UpdateWorldTransform(true);
    const Vec3 bent = BoneAt(model, "Bip01_Head") - BoneAt(model, "Bip01_Spine");
    EXPECT_GT(std::fabs(bent.x - half.x), 1.0f) << "still on its way at 250 ms";

    // A seek 1500 into the group starts half way through the second step, without a fade.
    auto other = Dancer(0);
    other->SetDanceGroup(&group, 2000);
    // The first step takes 1000 of the 1500, and the 500 left is half of the second: frame 0 + 30
    // / 2 = 15. stepIndex already names the step after it, hence 2.
    other->SeekDance(1500);
    EXPECT_EQ(other->stepIndex, 2u);
    EXPECT_FLOAT_EQ(Player(other->GetModel())->GetStartFrame(), 15.0f);
    EXPECT_FLOAT_EQ(Player(other->GetModel())->GetEndFrame(), 30.0f);
    EXPECT_FALSE(Player(other->GetModel())->GetFlags() & MOTION_BLENDING);
    other->SetDanceGroup(&group, 1000);
    other->SeekDance(1000);
    // Seeking to exactly the group's length already leaves no time, so no step is taken and
    // stepIndex stays 0.
    EXPECT_FLOAT_EQ(other->remaining, 0.0f) << "a seek past the group's time plays nothing";
    EXPECT_EQ(other->stepIndex, 0u);
}

TEST_F(DancerTest, MaleDancersAndLevelThreePetsDanceTheFemaleMotionsRetargeted) {
    const CDanceGroup group = Group({Step(0, 30, 1000)});
    auto              male  = Dancer(1, true);
    // The pet's pair follows from its kind and level, so both are set before the companion steps.
    male->companionKind     = 1000122;
    male->companionLevel    = 3;
    male->SetDanceGroup(&group, 1000);
    male->SetCompanionDanceGroup(&group, 1000);
    male->StepDance();
    male->StepCompanionDance();
    for (CAvatarModel* model : {male->GetModel(), male->GetCompanion()}) {
        model->UpdateWorldTransform(true);
        model->UpdateWorldTransform(true);
        model->UpdateWorldTransform(true);
    }
    const Vec3 head = BoneAt(male->GetModel(), "Bip01_Head");
    // The motion is keyed at the female rest pose, which would put the head at x 1 and y 55.
    // Seeing -1 and 61 shows that it was carried over to the male skeleton.
    EXPECT_NEAR(head.x, -1.0f, 1e-3f) << "the male rest pose, through the pair (1, 0)";
    EXPECT_NEAR(head.y, 61.0f, 1e-3f);
    const Vec3 petHead = BoneAt(male->GetCompanion(), "Bip01_Head");
    EXPECT_NEAR(petHead.y, 16.0f, 1e-3f) << "the pet's rest pose, through the pair (4, 0)";
    EXPECT_NEAR(petHead.z, 1.0f, 1e-3f);

    auto other            = Dancer(0, true);
    other->companionKind  = 1000121;
    other->companionLevel = 3;
    other->SetCompanionDanceGroup(&group, 1000);
    other->StepCompanionDance();
    // The step is used up although nothing plays, so a pet without a pair still moves through its
    // group.
    EXPECT_EQ(other->companionStepIndex, 1u);
    EXPECT_EQ(Player(other->GetCompanion())->GetMotion(), nullptr) << "no pair for that kind";
}

TEST_F(DancerTest, TheStageBoundsHoldTheFigureByScene) {
    const struct {
        uint16_t scene;
        float    x, z;
        float    wantX, wantZ;
    } cases[] = {
        {0, -500, 500, -130, 220}, {256, 0, 100, 0, 199},  // row 32: the z range pins z to 199
        {257, 500, 0, 98, 110},                            // row 33
        {34, 900, 900, 900, 900},                          // no row: left where it is
        {255, -900, 5, -900, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        m_room.m_sceneId  = c.scene;
        // Only x and z are clamped; the array holds x, y and z.
        float position[3] = {c.x, 0, c.z};
        CDancer::ClampToStage(position);
        // In scene 0, x -500 is raised to -130 and z 500 lowered to 220. Scene 256 has a row and
        // 255 has none, so the rows do not follow the id without gaps.
        EXPECT_EQ(position[0], c.wantX);
        EXPECT_EQ(position[2], c.wantZ);
    }
}

TEST_F(DancerTest, AWalkTowardsATargetBehindSnapsAndStops) {
    auto dancer      = Dancer(0);
    m_room.m_sceneId = 13;
    dancer->StartWalk(0);
    EXPECT_EQ(dancer->walking, 1);
    const float behind[3] = {0, 0, -40};
    // The target lies behind the direction of the walk, so the dancer is put on it within this
    // call, without waiting for Update.
    dancer->UpdateWalk(behind);
    EXPECT_EQ(dancer->walking, 0);
    EXPECT_EQ(dancer->basePosition.z, -40.0f);

    dancer->StartWalk(3);  // towards +x
    const float ahead[3] = {12, 0, 0};
    // With the target ahead, UpdateWalk just notes that the walk must stop there; the movement
    // itself comes from Update.
    dancer->UpdateWalk(ahead);
    EXPECT_EQ(dancer->stopAtTarget, 1);
    m_clock.Advance(100);  // 3 x 100 x 0.02 = 6
    dancer->Update();
    EXPECT_FLOAT_EQ(dancer->basePosition.x, 6.0f);
    EXPECT_EQ(dancer->yaw, 270.0f);
    m_clock.Advance(100);
    dancer->Update();
    // The second tick brings x to 6 + 6 = 12, the target, and ends the walk.
    EXPECT_FLOAT_EQ(dancer->basePosition.x, 12.0f);
    EXPECT_EQ(dancer->walking, 0);
}

TEST_F(DancerTest, AFigureAtTheScreenCentreProjectsToIt) {
    CCameraMgr cameras;
    CCamera    camera;
    camera.InitLookAt({0, 70, -200}, {0, 70, 0});
    cameras.ChangeCamera(&camera);
    // The manager has to take up the new camera before anything is projected through it.
    cameras.Update();
    auto dancer = Dancer(0);
    dancer->Update();
    dancer->GetModel()->UpdateWorldTransform(true);
    float screen[2] = {};
    // The camera looks straight along z at height 70. A point landing on the centre of 800 x 600
    // at a depth of 200 therefore lies 70 above the dancer's spot at the origin.
    dancer->GetScreenPos(screen);
    EXPECT_EQ(screen[0], 400.0f);
    EXPECT_EQ(screen[1], 300.0f);
    EXPECT_NEAR(dancer->screenDepth, 200.0f, 1e-3f);
}

// A dancer of the sample bones with fingers, for the trails and the effects.
class DancerEffectsTest : public ::testing::Test {
protected:
    DancerEffectsTest() {
        std::vector<TestBone> bones = DancerBones();
        // The numbers are parent indices. 20 and 22 refer to the two Finger2 bones appended here,
        // which holds as long as DancerBones returns 20 bones; a change in its count has to be
        // followed here.
        bones.push_back({"Bip01_L_Finger2", 9, {0, -3, 0}});
        bones.push_back({"Bip01_L_Finger21", 20, {0, -2, 0}});
        bones.push_back({"Bip01_R_Finger2", 13, {0, -3, 0}});
        bones.push_back({"Bip01_R_Finger21", 22, {0, -2, 0}});
        CHierarchyResource* skeleton = MakeSkeleton(bones);
        m_dancer                     = std::make_unique<CDancer>(0, CreateAvatarModel(skeleton));
        skeleton->Release();
        m_dancer->FindBodyBones();
        m_dancer->GetModel()->UpdateWorldTransform(true);
        m_recorder.calls.clear();  // the model's own
    }
    CMotionPlayer* Player() { return m_dancer->GetModel()->GetHierarchy()->GetMotionPlayer(); }

    CTestSceneClock          m_clock{1000, 16};
    // Declared before the dancer, so it already records while the dancer is being built and
    // outlives it.
    CEmitterRecorder         m_recorder;
    std::unique_ptr<CDancer> m_dancer;
};

TEST_F(DancerEffectsTest, TrailsStepAtAnIntervalThatShortensWithTheMotionsSpeed) {
    const struct {
        float    frameStep;
        uint32_t interval;
    } speeds[] = {{0.03f, 26}, {0.002f, 399}};
    // The slower motion is fifteen times slower and waits about fifteen times as long, 399 ms
    // against 26.
    for (const auto& s : speeds) {
        SCOPED_TRACE(s.interval);
        m_dancer->SetHandTrail(nullptr, 1);
        Player()->m_speed = s.frameStep;
        // A full second is more than either interval, so the next update steps the trail whatever
        // the last stamp was.
        m_clock.Advance(1000);
        m_dancer->UpdateHandTrail();  // due: steps and restamps the trail clock
        const int32_t stepped = m_dancer->GetTrailIndex();
        m_clock.Advance(s.interval - 1);
        // One millisecond short of the interval must not step; the following one must.
        m_dancer->UpdateHandTrail();
        EXPECT_EQ(m_dancer->GetTrailIndex(), stepped) << "not yet";
        m_clock.Advance(1);
        m_dancer->UpdateHandTrail();
        EXPECT_EQ(m_dancer->GetTrailIndex(), (stepped + 1) % DANCER_TRAIL_POOL);
    }
    // A still motion lays no trail.
    Player()->m_speed = 0.0f;
    const int32_t at  = m_dancer->GetTrailIndex();
    m_clock.Advance(5000);
    m_dancer->UpdateHandTrail();
    // A speed of zero has no interval at all, so even five seconds bring no step.
    EXPECT_EQ(m_dancer->GetTrailIndex(), at);
}

TEST_F(DancerEffectsTest, ThePoolsWrapAtTwentyAndKindZeroMakesNoEffects) {
    m_dancer->SetHandTrail(nullptr, 0);
    Player()->m_speed = 0.03f;
    for (int i = 0; i < 3; ++i) {
        // 26 ms is the interval found for speed 0.03, so each pass steps the trail exactly once.
        m_clock.Advance(26);
        m_dancer->UpdateHandTrail();
    }
    EXPECT_EQ(m_dancer->GetTrailIndex(), 3);
    // Kind 0 still moves the index and shifts the ribbon; it just creates no emitters.
    EXPECT_EQ(m_recorder.Count(EmitterCall::Create), 0u);
    EXPECT_EQ(m_dancer->GetTrail(true).GetShiftCount(), 3);

    m_dancer->SetHandTrail(nullptr, 3);
    // These 17 steps and the 3 before make 20, which brings the index back to 0.
    for (int i = 3; i < 20; ++i) {
        m_clock.Advance(26);
        m_dancer->UpdateHandTrail();
    }
    EXPECT_EQ(m_dancer->GetTrailIndex(), 0) << "wrapped after 20 steps";
    // From here the recorder holds one step's calls, so the first two can be checked by position:
    // slot 0 is reset before it is created anew.
    m_recorder.calls.clear();
    m_clock.Advance(26);
    m_dancer->UpdateHandTrail();
    ASSERT_GE(m_recorder.calls.size(), 2u);
    EXPECT_EQ(m_recorder.calls[0].kind, EmitterCall::Reset);
    EXPECT_EQ(m_recorder.calls[0].emitter, &m_dancer->GetTrailEmitter(true, 0));
    EXPECT_EQ(m_recorder.calls[1].kind, EmitterCall::Create);
    EXPECT_EQ(m_recorder.calls[1].number, 83);
    const EmitterCall* placed = m_recorder.LastPlacement(&m_dancer->GetTrailEmitter(true, 0));
    ASSERT_NE(placed, nullptr);
    const Vec3 hand = BoneAt(m_dancer->GetModel(), "Bip01_L_Hand");
    // The finger bone hangs 3 below the hand, so the point half way is 1.5 below it.
    EXPECT_NEAR(placed->position.y, hand.y - 1.5f, 1e-3f) << "between the hand and its finger";
}

TEST_F(DancerEffectsTest, AShowCreatesOnceAndEffectsFollowTheirBones) {
    m_dancer->ShowEffect44();
    // A second show or hide of the same effect does nothing, so it cannot be created twice or
    // reset while it is already gone.
    m_dancer->ShowEffect44();
    EXPECT_EQ(m_recorder.Count(EmitterCall::Create), 1u);
    m_dancer->HideEffect44();
    m_dancer->HideEffect44();
    EXPECT_EQ(m_recorder.Count(EmitterCall::Reset), 1u);
    m_dancer->ShowRankEffect(5);
    m_dancer->ShowRankEffect(-1);
    EXPECT_EQ(m_recorder.Count(EmitterCall::Create), 1u) << "ranks 0-4 only";
    m_dancer->ShowRankEffect(1);
    m_dancer->ShowHitEffect();
    m_recorder.calls.clear();
    m_dancer->UpdateEffects();
    const Vec3 root = BoneAt(m_dancer->GetModel(), "Bip01");
    // Just the rank effect and the hit effect are moved; the hidden effect 44 gets no transform.
    ASSERT_EQ(m_recorder.Count(EmitterCall::Transform), 2u);
    for (const EmitterCall& call : m_recorder.calls) {
        EXPECT_NEAR(call.position.x, root.x, 1e-3f);
        // The effects follow the root bone in x and z but lie at a fixed height of 0.1, whatever
        // the root's own height.
        EXPECT_FLOAT_EQ(call.position.y, 0.1f);
        EXPECT_FLOAT_EQ(call.scale.x, 20.0f) << "rank 1 and the hit both scale 20";
    }
}

// A monster: a model and a companion of the sample bones, with its hunt marks on a layer.
class DancerHuntMarksTest : public ::testing::Test {
protected:
    DancerHuntMarksTest() {
        CHierarchyResource* skeleton = MakeSkeleton(DancerBones());
        // Both models are made from one skeleton, and the local reference is released after the
        // second.
        m_dancer = std::make_unique<CDancer>(0, CreateAvatarModel(skeleton), CreateAvatarModel(skeleton));
        skeleton->Release();
        m_dancer->FindBodyBones();
        const DevRect rect{0, 0, 800, 600};
        m_layer.Create(nullptr, &rect, nullptr);
        m_dancer->CreateJudgeMarks(Ctl2D::MarkPanelsOn(&m_layer));
        m_dancer->CreateStrikeMark();
    }
    bool Shown(Ctl2D::CCtlWindow* mark) const { return mark != nullptr && mark->IsShown(); }
    // The control behind a mark the dancer carries.
    static Ctl2D::CCtlWindow* Window(IAvatarMark* mark) {
        // The cast gives null for a null mark and for one that is not a control, and Shown accepts
        // null.
        return dynamic_cast<Ctl2D::CCtlWindow*>(mark);
    }
    // Frames of 5 ms until the clock has moved `ms` on.
    void Run(uint32_t ms) {
        // Time moves in whole frames: Run(25) is five updates, and a value between multiples of 5
        // is rounded up.
        for (uint32_t t = 0; t < ms; t += 5) {
            m_clock.Advance(5);
            m_dancer->UpdateEffects();
        }
    }

    CTestSceneClock          m_clock{1000, 5};
    // Declared before the dancer, so the layer that carries the marks is destroyed after it.
    Ctl2D::CCtlStatic        m_layer;
    std::unique_ptr<CDancer> m_dancer;
};

TEST_F(DancerHuntMarksTest, MarksAreMadeOnceAndOnlyForAMonsterWithItsOwnModel) {
    Ctl2D::CCtlWindow* const panel = Window(m_dancer->GetHuntPanel());
    ASSERT_NE(panel, nullptr);
    // The panel shows from the start, whereas the judge and strike marks stay hidden until one is
    // called for.
    EXPECT_TRUE(panel->IsShown());
    EXPECT_EQ(panel->GetParent(), &m_layer) << "on the layer it was given";
    for (IAvatarMark* const mark :
         {m_dancer->GetJudgeMark(0), m_dancer->GetJudgeMark(1), m_dancer->GetStrikeMark()}) {
        ASSERT_NE(mark, nullptr);
        EXPECT_FALSE(mark->IsShown());
    }
    // There are two judge marks, 0 for success and 1 for failure; another index gives null.
    EXPECT_EQ(m_dancer->GetJudgeMark(2), nullptr);
    m_dancer->CreateJudgeMarks(Ctl2D::MarkPanelsOn(&m_layer));
    m_dancer->CreateStrikeMark();
    EXPECT_EQ(m_dancer->GetHuntPanel(), panel) << "a second call makes nothing";

    CHierarchyResource* skeleton = MakeSkeleton(DancerBones());
    CDancer             alone(0, CreateAvatarModel(skeleton));
    skeleton->Release();
    alone.CreateJudgeMarks(Ctl2D::MarkPanelsOn(&m_layer));
    alone.CreateStrikeMark();
    EXPECT_EQ(alone.GetHuntPanel(), nullptr) << "no companion, no panel";
    EXPECT_EQ(alone.GetStrikeMark(), nullptr);
    // With no marks made, both show calls must return without touching one.
    alone.ShowJudgeMark(0);
    alone.ShowStrikeMark();  // nothing to show: no fault
}

TEST_F(DancerHuntMarksTest, AJudgeMarkGrowsInFiftyMillisecondsHoldsASecondAndDropsOverlaps) {
    Ctl2D::CCtlWindow* const success = Window(m_dancer->GetJudgeMark(0));
    Ctl2D::CCtlWindow* const failure = Window(m_dancer->GetJudgeMark(1));
    for (const int32_t which : {-1, 2}) {
        m_dancer->ShowJudgeMark(which);
        // An index outside 0 and 1 is ignored and does not show the nearest mark.
        EXPECT_FALSE(Shown(success) || Shown(failure)) << which;
    }
    m_dancer->ShowJudgeMark(1);
    EXPECT_TRUE(Shown(failure));
    EXPECT_FLOAT_EQ(failure->m_scaleX, 0.0f);
    Run(25);
    // Half of the 50 ms have passed, so the scale is 25 / 50 = 0.5.
    EXPECT_NEAR(failure->m_scaleX, 0.5f, 1e-4f);
    m_dancer->ShowJudgeMark(0);
    EXPECT_FALSE(Shown(success)) << "a success while the failure grows is dropped";
    Run(25);
    EXPECT_NEAR(failure->m_scaleY, 1.0f, 1e-4f);
    // The mark was shown at 1000 and full at 1050; these frames end at 2040, ten short of the
    // second it is held, and the next ten reach 2050 and hide it.
    Run(990);
    EXPECT_TRUE(Shown(failure)) << "held";
    m_dancer->ShowJudgeMark(0);
    EXPECT_FALSE(Shown(success)) << "and still dropped while it holds";
    Run(10);
    EXPECT_FALSE(Shown(failure)) << "hidden a second after it reached full size";
    m_dancer->ShowJudgeMark(0);
    EXPECT_TRUE(Shown(success));
    EXPECT_FALSE(Shown(failure));
}

TEST_F(DancerHuntMarksTest, TheStrikeMarkGrowsByFrameAndHidesASecondAfterItWasShown) {
    Ctl2D::CCtlWindow* const critical = Window(m_dancer->GetStrikeMark());
    m_dancer->ShowStrikeMark();
    EXPECT_TRUE(Shown(critical));
    for (int frame = 1; frame <= 3; ++frame) {
        m_dancer->UpdateEffects();  // the clock stands still: it grows by frame, not by time
    }
    // Each update adds 0.1, so three give 0.3, and the seven frames of the next run complete the
    // scale to 1.
    EXPECT_NEAR(critical->m_scaleX, 0.3f, 1e-4f);
    Run(35);
    EXPECT_NEAR(critical->m_scaleX, 1.0f, 1e-4f);
    m_dancer->ShowStrikeMark();
    // The first show was at 1000 and the clock stands at 1035, so this ends at 1990 and the next
    // ten reach 2000. Had the second show restamped the mark, it would stay until 2035.
    Run(955);
    EXPECT_TRUE(Shown(critical)) << "a second show while it holds does not restamp it";
    Run(10);
    EXPECT_FALSE(Shown(critical));
    m_dancer->ShowStrikeMark();
    EXPECT_TRUE(Shown(critical)) << "shown again once idle";
}

// A dancer put on another figure: the old one leaves the scene, the new one takes its place
// under the same parent, and the body bones are the new figure's.
TEST(DancerModel, ReplacingTheFigureKeepsItsPlaceInTheScene) {
    std::vector<TestBone> plain = DancerBones(), marked = DancerBones();
    // The extra bone exists just in the second skeleton, so finding it shows that the dancer's
    // figure now stands on that one.
    marked.push_back({"Mark", 0, {0, 1, 0}});
    CHierarchyResource* const first  = MakeSkeleton(plain);
    CHierarchyResource* const second = MakeSkeleton(marked);
    CSceneNode                root;
    CAvatarModel* const       before = CreateAvatarModel(first);
    CAvatarModel* const       after  = CreateAvatarModel(second);
    first->Release();
    second->Release();
    root.AddChild(before);
    CDancer dancer(1, before);
    dancer.FindBodyBones();
    dancer.ReplaceModel(after);
    EXPECT_EQ(dancer.GetModel(), after);
    EXPECT_EQ(after->GetParent(), &root);
    size_t children = 0;
    // Walks the root's children to make sure that the old figure was taken out and the new one put
    // in once, rather than added beside it.
    for (CSceneNode* child = root.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        EXPECT_NE(child, static_cast<CSceneNode*>(before));
        ++children;
    }
    EXPECT_EQ(children, 1u);
    ASSERT_NE(after->GetHierarchy()->FindBone("Mark"), nullptr);
    dancer.ReplaceModel(nullptr);  // nothing to put it on: it keeps its figure
    EXPECT_EQ(dancer.GetModel(), after);
    // The dancer is declared after the root and so destroyed first; without this the root would
    // still point to a deleted figure.
    root.RemoveChild(after);  // the dancer deletes its figure
}

}  // namespace
