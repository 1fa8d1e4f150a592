/*
 * Checks the path from motion keys to bone positions, and the binary readers for skeletons and
 * motions. The fixture parses short text sources, encodes them and loads the bytes, then plays the
 * motions on a three-bone arm whose hand position shows the result. Playing takes two steps in a
 * fixed order: the player's update poses the bones' local matrices, then UpdateWorld chains them
 * from parent to child. The reader tests instead write bytes by hand, so that a mistake shared by
 * encoder and reader cannot hide, and then damage single fields to see each refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "ModelWriter.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"

namespace {

// Root at the origin, an arm bone 10 up, its hand 10 further up.
constexpr const char* ARM_SKELETON =
    "bone Root - 0 0 0\n"
    "bone Arm Root 0 10 0\n"
    "bone Hand Arm 0 10 0\n";

// Appends the value's bytes as they lie in memory, without padding or conversion.
void Append(std::string& bytes, const void* data, size_t size) {
    bytes.append(static_cast<const char*>(data), size);
}
void AppendMotionU32(std::string& bytes, uint32_t v) {
    Append(bytes, &v, 4);
}
void AppendF32(std::string& bytes, float v) {
    Append(bytes, &v, 4);
}

// Callers that expect success may leave out the error pointer; the message then goes to a local
// string and is dropped.
bool Load(IResource& resource, const std::string& bytes, std::string* error = nullptr) {
    std::string ignored;
    return resource.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                   false, 0.0f, error ? error : &ignored);
}

SkeletonSource ArmSkeleton() {
    SkeletonSource skeleton;
    std::string    error;
    EXPECT_TRUE(ParseSkeletonSource(ARM_SKELETON, &skeleton, &error)) << error;
    return skeleton;
}

// Bone names in the source are looked up in the arm skeleton, so the encoded tracks refer to bones
// by index: Root 0, Arm 1, Hand 2.
std::string ArmMotionBytes(const std::string& source) {
    MotionSource motion;
    std::string  error;
    EXPECT_TRUE(ParseMotionSource(source, ArmSkeleton(), &motion, &error)) << error;
    return EncodeMot(motion.tracks, motion.length);
}

void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

// Translation sits in the fourth row, as vectors are multiplied from the left.
Vec3 Position(const HierarchyBone& bone) {
    return {bone.world.m[3][0], bone.world.m[3][1], bone.world.m[3][2]};
}

// Shares one arm and its player among the tests. A failed ASSERT in SetUp keeps the test body from
// running, so the bodies can rely on loaded resources.
class Motion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Load(m_arm, EncodeHrc(BuildHrcBones(ArmSkeleton()))));
        // The arm turns 90 degrees about z over 30 frames.
        ASSERT_TRUE(Load(m_turn, ArmMotionBytes("length 30\n"
                                                "rot Arm 0 0 0 0\n"
                                                "rot Arm 30 0 0 90\n")));
        // A single key at angle 0 holds the arm at rest, so any turn seen while this plays must
        // come from a fade.
        ASSERT_TRUE(Load(m_still, ArmMotionBytes("length 30\nrot Arm 0 0 0 0\n")));
        m_player = m_arm.GetMotionPlayer();
    }

    // Returns the hand's position because it depends on the whole chain: the hand has no keys of
    // its own here and moves only through the arm. UpdateWorld has to follow Update, or the
    // position would belong to the pose before.
    Vec3 HandAfter(float elapsedMs) {
        m_player->Update(elapsedMs);
        m_arm.UpdateWorld(MatrixIdentity());
        return Position(m_arm.GetBone(2));
    }

    CHierarchyResource m_arm;
    CMotionResource    m_turn, m_still;
    CMotionPlayer*     m_player = nullptr;
};

// The count limits how much of the shared array is seen, so {20, 3} asks for the last of three
// keys and gets the end of interval 1 to 2. With a fourth key, the same time would start the next
// interval, as 10 does here.
TEST(MotionKeys, FindKeyIntervalSearchesAndClamps) {
    const float times[] = {0, 10, 20, 40};
    const struct {
        float    time;
        uint32_t count, lower, upper;
        float    factor;
    } cases[] = {
        {5, 4, 0, 1, 0.5f},  {10, 4, 1, 2, 0.0f}, {30, 4, 2, 3, 0.5f},
        {50, 4, 2, 3, 1.0f},                      // past the last key: the end of the last interval
        {20, 3, 1, 2, 1.0f}, {7, 1, 0, 0, 0.0f},  // one key
        {7, 2, 0, 1, 0.7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << " of " << c.count << " keys");
        // Starting at 99 shows that both indices are written, even for a single key.
        uint32_t    lower = 99, upper = 99;
        const float factor = FindKeyInterval(c.time, times, c.count, &lower, &upper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
        EXPECT_NEAR(factor, c.factor, 1e-6f);
    }
    const float same[] = {5, 5};
    uint32_t    lower = 0, upper = 0;
    // An interval of no length would divide 0 by 0; the factor has to be 0 instead.
    EXPECT_EQ(FindKeyInterval(5, same, 2, &lower, &upper), 0.0f) << "keys at one time";
}

TEST_F(Motion, SamplingInterpolatesRotationKeysDownTheChain) {
    m_player->SetMotion(&m_turn, MotionBlend::Cut, 0, 0);
    EXPECT_EQ(m_player->GetEndFrame(), 30.0f) << "start and end 0 play the whole motion";
    // The first update advances nothing, whatever the time given.
    ExpectNear(HandAfter(5000), {0, 20, 0}, "frame 0");
    // 500 ms = 15 frames: the arm has turned 45 degrees, carrying the hand with it.
    const float s = std::sqrt(0.5f) * 10;
    // The hand hangs 10 along the arm's y axis, which at 45 degrees points to (-7.07, 7.07);
    // adding the arm's own height of 10 gives (-7.07, 17.07).
    ExpectNear(HandAfter(500), {-s, 10 + s, 0}, "frame 15");
    ExpectNear(Position(m_arm.GetBone(1)), {0, 10, 0}, "the arm keeps its rest offset");
    // 400 ms are 12 more frames, and 27 / 30 of 90 degrees is 81. This frame tells an even turn
    // from a normalised linear blend of the quaternions: both agree half way, but the blend would
    // be near 81.7 degrees here and put the hand about 0.1 off.
    ExpectNear(HandAfter(400), {-10 * std::sin(ToRadian(81)), 10 + 10 * std::cos(ToRadian(81)), 0},
               "frame 27");
}

TEST_F(Motion, LoopingRestartsAtTheStartAndAStoppedMotionKeepsItsLastPose) {
    m_player->SetMotion(&m_turn, MotionBlend::Cut, 6, 30);
    // Uses up the first update, which does not advance, so that the next one counts in full.
    HandAfter(0);
    // 27 frames from frame 6 overshoot frame 30: the loop goes back to 6 exactly.
    HandAfter(900);
    // The 3 frames of overshoot are dropped and not carried over, which would give 9.
    EXPECT_EQ(m_player->GetTime(), 6.0f);
    EXPECT_TRUE(m_player->IsPlaying());

    m_player->m_loop = false;
    HandAfter(900);
    // From 6 again to 33, but without the loop the time is held at the end frame and playing
    // stops.
    EXPECT_EQ(m_player->GetTime(), 30.0f);
    EXPECT_FALSE(m_player->IsPlaying());
    ExpectNear(HandAfter(1000), {-10, 10, 0}, "the end pose stays");
}

TEST_F(Motion, AStartAfterTheEndPlaysBackwards) {
    // Longer than the fixture's motions, to leave room for a range from 40 down to 10.
    CMotionResource long60;
    ASSERT_TRUE(Load(long60, ArmMotionBytes("length 60\nrot Arm 0 0 0 0\nrot Arm 60 0 0 90\n")));
    m_player->SetMotion(&long60, MotionBlend::Cut, 40, 10);
    EXPECT_TRUE(m_player->GetFlags() & MOTION_BACKWARDS);
    HandAfter(100);
    EXPECT_EQ(m_player->GetTime(), 40.0f);
    HandAfter(500);
    // 500 ms take 15 frames off 40.
    EXPECT_FLOAT_EQ(m_player->GetTime(), 25.0f);
    HandAfter(600);  // 18 frames back passes frame 10: loops to 40
    EXPECT_EQ(m_player->GetTime(), 40.0f);
}

TEST_F(Motion, CrossFadeStartsAtTheLatchedPoseAndEndsAfter500Ms) {
    // A blended start on a hierarchy that never played does not fade.
    m_player->SetMotion(&m_turn, MotionBlend::CrossFade, 30, 30);
    EXPECT_FALSE(m_player->GetFlags() & MOTION_BLENDING);
    ExpectNear(HandAfter(0), {-10, 10, 0}, "turned pose");

    m_player->SetMotion(&m_still, MotionBlend::CrossFade, 0, 0);
    EXPECT_TRUE(m_player->GetFlags() & MOTION_BLENDING);
    ExpectNear(HandAfter(0), {-10, 10, 0}, "weight 1 shows the latched pose");
    const float s = std::sqrt(0.5f) * 10;
    // After 250 of 500 ms the weight is 0.5, half way between the latched 90 degrees and the new
    // motion's 0.
    ExpectNear(HandAfter(250), {-s, 10 + s, 0}, "half way: 45 degrees");
    ExpectNear(HandAfter(250), {0, 20, 0}, "500 ms: the new motion alone");
    EXPECT_EQ(m_player->GetBlendWeight(), 0.0f);
    // At exactly 500 ms the weight is 0 but the flag is still set; a further 16 ms take it below 0
    // and clear it.
    HandAfter(16);
    EXPECT_FALSE(m_player->GetFlags() & MOTION_BLENDING) << "the fade ends below 0";
}

TEST_F(Motion, MirroringEndsEveryAnimatedWorldMatrixWithTheXMirror) {
    // Holding frame 15 keeps the pose the same over the three updates, so a difference between
    // them comes from the mirror setting.
    m_player->SetMotion(&m_turn, MotionBlend::Cut, 15, 15);
    const Vec3 plain   = HandAfter(0);
    m_player->m_mirror = MotionMirror::LeftRight;
    HandAfter(0);
    // A reference, so the check after switching the mirror off sees the bone's new state.
    const HierarchyBone& arm = m_arm.GetBone(1);
    EXPECT_EQ(arm.mirror.m[0][0], -1.0f);
    // At 45 degrees this element is cos 45 = 0.707 without the mirror, which negates it.
    EXPECT_NEAR(arm.world.m[0][0], -std::sqrt(0.5f), 1e-6f) << "the arm's x column is flipped";
    // The hand has no track, so it keeps no mirror of its own; its parent's mirror is applied
    // after the children were placed.
    EXPECT_TRUE(MatrixIsIdentity(m_arm.GetBone(2).mirror));
    ExpectNear(Position(m_arm.GetBone(2)), plain, "children use the unmirrored parent");
    m_player->m_mirror = MotionMirror::Off;
    HandAfter(0);
    EXPECT_TRUE(MatrixIsIdentity(arm.mirror));
}

// Matrix keys are not blended: each key's x translation equals its frame, so x tells which key was
// taken. Frame 5 still gives 0, while 5.01 already gives 10.
TEST_F(Motion, MatrixKeysSwitchAtTheMiddleTakingTheLowerKeyAtExactlyHalf) {
    std::string source = "length 10\n";
    for (const char* key : {"0", "10"}) {
        source +=
            std::string("matrix Arm ") + key + " 1 0 0 0  0 1 0 0  0 0 1 0  " + key + " 0 0 1\n";
    }
    CMotionResource matrices;
    ASSERT_TRUE(Load(matrices, ArmMotionBytes(source)));
    const struct { float time, x; } cases[] = {{0, 0}, {5, 0}, {5.01f, 10}, {10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // Applied directly, without the player, and read from the local matrix, so no UpdateWorld
        // is needed.
        matrices.Apply(c.time, 0, m_arm, MotionMirror::Off);
        EXPECT_EQ(m_arm.GetBone(1).local.m[3][0], c.x);
    }
    EXPECT_TRUE(m_arm.IsAnimated());
}

TEST_F(Motion, WrapTimeFoldsTimesPastTheLength) {
    m_player->SetMotion(&m_turn, MotionBlend::Cut, 0, 0);
    const struct {
        // A whole multiple of the length stays on the last frame: 60 gives 30, not 0. The largest
        // case checks that far times are folded in one go; its remainder is 10.
        float time, wrapped;
    } cases[] = {{0, 0}, {12, 12}, {30, 30}, {45, 15}, {60, 30}, {1e9f, std::fmod(1e9f, 30.0f)}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(m_player->WrapTime(c.time), c.wrapped) << c.time;
    }
    CMotionResource empty;
    ASSERT_TRUE(Load(empty, ArmMotionBytes("length 0\n")));
    m_player->SetMotion(&empty, MotionBlend::Cut, 0, 0);
    EXPECT_EQ(m_player->WrapTime(12), 0.0f) << "a length of 0 is valid and always frame 0";
}

TEST_F(Motion, TracksOfBonesTheHierarchyLacksAreSkipped) {
    SkeletonSource wide = ArmSkeleton();
    // Bone 3 comes after the arm's own bones, so indices 0 to 2 mean the same in both skeletons
    // and the motion fits the smaller one as far as it goes.
    wide.bones.push_back({"Extra", 2, {0, 5, 0}});
    MotionSource motion;
    std::string  error;
    ASSERT_TRUE(ParseMotionSource("length 5\nrot Extra 0 0 0 90\nrot Arm 0 0 0 90\n", wide, &motion,
                                  &error));
    CMotionResource forWide;
    ASSERT_TRUE(Load(forWide, EncodeMot(motion.tracks, motion.length)));
    forWide.Apply(0, 0, m_arm, MotionMirror::Off);  // bone 3 is not there
    m_arm.UpdateWorld(MatrixIdentity());
    ExpectNear(Position(m_arm.GetBone(2)), {-10, 10, 0}, "the arm's track still applies");
}

// --- readers ----------------------------------------------------------------------------------

// Two bones written from the format's table by hand: the root with one child "B" 5 up.
std::string HandMadeHrc() {
    // Construction from a literal stops at the first zero byte and yields 9 characters; the resize
    // below brings the zeros back, so that the count lands at offset 12.
    std::string bytes = "hierarchy\0\0\0";
    bytes.resize(12);
    AppendMotionU32(bytes, 2);
    for (int b = 0; b < 2; ++b) {
        // Element 13 is the y translation: 0 for the root, 5 for the child.
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, b * 5.0f, 0, 1};
        Append(bytes, matrix, 64);
        // Links are bone indices, and 0 means no link, as the root is never a child or sibling.
        AppendMotionU32(bytes, b == 0 ? 1 : 0);  // first child
        AppendMotionU32(bytes, 0);               // next sibling
        // Filler other than zero would show up if the reader took these bytes for something.
        bytes.append(12, '\x7F');          // not read
        char name[28] = {};
        std::strcpy(name, b == 0 ? "Root" : "B");
        Append(bytes, name, 28);
    }
    return bytes;
}

TEST(HierarchyReader, ReadsTheFormatAsTabled) {
    CHierarchyResource hierarchy;
    ASSERT_TRUE(Load(hierarchy, HandMadeHrc()));
    ASSERT_EQ(hierarchy.GetBoneCount(), 2u);
    EXPECT_STREQ(hierarchy.GetBone(1).name, "B");
    EXPECT_EQ(hierarchy.GetBone(0).firstChild, 1u);
    EXPECT_EQ(hierarchy.FindBone("B"), &hierarchy.GetBone(1));
    EXPECT_EQ(hierarchy.FindBone("b"), nullptr) << "names match case";
    hierarchy.UpdateWorld(MatrixTranslation(1, 0, 0));
    ExpectNear(Position(hierarchy.GetBone(1)), {1, 5, 0}, "child under the model matrix");
    // A 16-byte header, then 112 bytes a bone: matrix 64, links 8, unused 12, name 28. Three bones
    // make 352.
    EXPECT_EQ(EncodeHrc(BuildHrcBones(ArmSkeleton())).size(), 16u + 3 * 112u);
}

// Each case changes one thing in a good file and expects its own message, so that a file refused
// for another reason does not pass. A refused load must also leave no bones behind.
TEST(HierarchyReader, RefusesDamagedFiles) {
    const std::string good = HandMadeHrc();
    // Takes the bytes by value, so the good file stays intact for the next case.
    const auto        put  = [](std::string bytes, size_t offset, uint32_t value) {
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    std::string noEnd = good;
    // Fills the second bone's whole name field, leaving no zero byte to end it.
    std::memset(noEnd.data() + 16 + 112 + 84, 'x', 28);
    const struct {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"short header", good.substr(0, 15), "16-byte header"},
        {"no bones", put(good, 12, 0), "promises 0 bones"},
        {"more bones than bytes", put(good, 12, 3), "promises 3 bones"},
        {"huge count", put(good, 12, 0xFFFFFFFF), "promises 4294967295"},
        {"child out of range", put(good, 16 + 64, 2), "links to bone 2"},
        {"sibling out of range", put(good, 16 + 112 + 68, 7), "links to bone 7"},
        {"loop", put(good, 16 + 112 + 64, 1), "reached twice"},
        {"name without its end", noEnd, "without its end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHierarchyResource hierarchy;
        std::string        error;
        EXPECT_FALSE(Load(hierarchy, c.bytes, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(hierarchy.GetBoneCount(), 0u);
    }
}

// One track for bone 1: two rotation keys (w stored negated), no scale, one translation key.
std::string HandMadeMot(float length) {
    std::string bytes(12, 'm');
    AppendMotionU32(bytes, 1);
    // In order: the bone, a key count that is 0 here, then the counts of rotation, scale and
    // translation keys.
    for (const uint32_t v : {1u, 0u, 2u, 0u, 1u}) {
        AppendMotionU32(bytes, v);
    }
    // A rotation key is x, y, z, w and its frame, five floats; a translation key is x, y, z and
    // its frame, four.
    for (const float v : {0.0f, 0.0f, 0.0f, -1.0f, 0.0f}) {  // identity at frame 0
        AppendF32(bytes, v);
    }
    const float h = std::sqrt(0.5f);
    for (const float v : {0.0f, 0.0f, h, -h, 10.0f}) {  // 90 degrees about z at frame 10
        AppendF32(bytes, v);
    }
    for (const float v : {0.0f, 10.0f, 0.0f, 0.0f}) {
        AppendF32(bytes, v);
    }
    AppendF32(bytes, length);
    return bytes;
}

TEST(MotionReader, ReadsTheFormatAsTabled) {
    CMotionResource motion;
    ASSERT_TRUE(Load(motion, HandMadeMot(10)));
    ASSERT_EQ(motion.GetTracks().size(), 1u);
    EXPECT_EQ(motion.GetLength(), 10.0f);
    EXPECT_EQ(motion.GetTracks()[0].rotations.Count(), 2u);
    EXPECT_EQ(motion.GetTracks()[0].translations.values[0].y, 10.0f);
    // The source names only rotations, yet the bytes match a file with a translation key: the
    // arm's rest offset of 10 is written for it. The first 12 bytes are overwritten to match the
    // handmade header.
    EXPECT_EQ(
        HandMadeMot(10),
        ArmMotionBytes("length 10\nrot Arm 0 0 0 0\nrot Arm 10 0 0 90\n").replace(0, 12, 12, 'm'))
        << "the writer writes the same bytes";
}

TEST(MotionReader, RefusesDamagedFiles) {
    const std::string good = HandMadeMot(10);
    const auto        put  = [](std::string bytes, size_t offset, uint32_t value) {
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"too short", good.substr(0, 19), "20 bytes"},
        {"negative length", HandMadeMot(-1), "length"},
        {"length not a number", HandMadeMot(std::numeric_limits<float>::quiet_NaN()), "length"},
        {"endless length", HandMadeMot(std::numeric_limits<float>::infinity()), "length"},
        {"more tracks than bytes", put(good, 12, 5), "promises 5 tracks"},
        {"more keys than bytes", put(good, 16 + 8, 3), "bytes of keys"},
        {"huge key count", put(good, 16 + 4, 0x7FFFFFFF), "bytes of keys"},
        {"keys cut by the length", good.substr(0, good.size() - 8) + good.substr(good.size() - 4),
         "bytes of keys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMotionResource motion;
        std::string     error;
        EXPECT_FALSE(Load(motion, c.bytes, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_TRUE(motion.GetTracks().empty());
    }
}

}  // namespace
