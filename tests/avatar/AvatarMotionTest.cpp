// Motions on avatar models: cross-fades from the pose showing, retargeting between the
// preloaded skeletons (female to male, and the pet skeletons the dancers pass), and a mirrored
// motion on a reshaped body carrying its attached models and item effects along.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ArchiveFixture.h"
#include "AvatarTestSupport.h"
#include "PackBuilder.h"
#include "SceneClock.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

// Each bone line gives a name, a parent ("-" for the root) and an offset from that parent, so
// world rest positions are running sums: root y 30, spine y 35, head (1, 55, 0). The male offsets
// differ on every bone, so a pose that kept female lengths would show in the checks.
const char* const kFemaleSource =
    "bone Bip01 - 0 30 0\nbone Bip01_Spine Bip01 0 5 0\nbone Bip01_Head Bip01_Spine 1 20 0\n";
const char* const kMaleSource =
    "bone Bip01 - 0 33 0\nbone Bip01_Spine Bip01 0 6 0\nbone Bip01_Head Bip01_Spine -1 22 2\n";
const char* const kPetSource =
    "bone Bip01 - 0 10 0\nbone Bip01_Spine Bip01 0 2 0\nbone Bip01_Head Bip01_Spine 0 4 1\n";
// The tail makes four bones against the female skeleton's three, which is what gets a retarget
// between the two refused.
const char* const kLongPetSource =
    "bone Bip01 - 0 10 0\nbone Bip01_Spine Bip01 0 2 0\nbone Bip01_Head Bip01_Spine 0 4 1\n"
    "bone Bip01_Tail Bip01 0 0 -3\n";

// EXPECT_TRUE is used because a fatal ASSERT cannot stand in a function that returns a value. A
// source that fails to parse is reported with its error text, and the helper still returns.
SkeletonSource ParsedSkeleton(const char* source) {
    SkeletonSource skeleton;
    std::string    error;
    EXPECT_TRUE(ParseSkeletonSource(source, &skeleton, &error)) << error;
    return skeleton;
}

std::string HrcBytes(const char* source) {
    return EncodeHrc(BuildHrcBones(ParsedSkeleton(source)));
}

// A motion resource made on a skeleton, with one reference.
CMotionResource* Motion(const char* skeletonSource, const std::string& motionSource) {
    // Tracks name their bones, so the motion is parsed against the skeleton it was made for. In
    // the sources below, the first number after a bone name is the key's time and the next three
    // are its value.
    MotionSource motion;
    std::string  error;
    EXPECT_TRUE(ParseMotionSource(motionSource, ParsedSkeleton(skeletonSource), &motion, &error))
        << error;
    const std::string bytes    = EncodeMot(motion.tracks, motion.length);
    auto*             resource = new CMotionResource;
    EXPECT_TRUE(resource->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size(), false, 0, &error))
        << error;
    return resource;
}

// Matrices here follow the row-vector convention: the translation is in the fourth row, and a
// local matrix stands to the left of its parent's world matrix in a product.
Vec3 Translation(const Matrix& m) {
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// Each test gets a freshly built set of packs, a resource manager with the skeletons preloaded,
// and a clock with a fixed step, so blend times can be counted in updates.
class AvatarMotionTest : public ArchiveTest {
protected:
    void SetUp() override {
        CPackBuilder builder;
        // The ASSERT inside leaves only this lambda, not SetUp; a failed add still marks the test
        // as failed.
        const auto   add = [&](const std::string& name, const std::string& bytes) {
            ASSERT_TRUE(builder.AddFile(name, bytes, EntryStore::Plain));
        };
        // The folder in an entry's name matches the pack the tests select: this one is later
        // reached as female.hrc while Datas\Avatar.bin is current.
        add("Datas\\Avatar\\female.hrc", HrcBytes(kFemaleSource));
        add("Datas\\Avatar\\male.hrc", HrcBytes(kMaleSource));
        add("Datas\\petavatar\\xiongmao_bone_3.hrc", HrcBytes(kPetSource));
        add("Datas\\petavatar\\tianshixiong_bone_3.hrc", HrcBytes(kPetSource));
        // This is the one preloaded skeleton with four bones; the refused retarget in the male
        // test depends on it.
        add("Datas\\petavatar\\maonv_bone_3.hrc", HrcBytes(kLongPetSource));
        add("Datas\\petavatar\\girl_bone_3.hrc", HrcBytes(kPetSource));
        add("Datas\\petavatar\\1000101_pet_one_1.hrc", HrcBytes(kPetSource));  // not preloaded
        // The packs must be in place before the preload, which takes its skeletons from them.
        BuildAndStart(builder);
        m_resources.PreloadSkeletons();
    }

    // A model on a skeleton of the pack, posed once.
    std::unique_ptr<CAvatarModel> Model(const char* pack, const char* name) {
        // The pack stays current after this helper returns, so a test that cares which pack is
        // current has to set it again afterwards.
        SetCurrentPack(pack);
        CHierarchyResource* skeleton = m_resources.GetHierarchy(name);
        EXPECT_NE(skeleton, nullptr) << name;
        std::unique_ptr<CAvatarModel> model(CreateAvatarModel(skeleton));
        // This gives back the reference from GetHierarchy; the model goes on using the skeleton
        // without it.
        skeleton->Release();
        return model;
    }

    CResourceMgr    m_resources;
    CTestSceneClock m_clock{0, 250};  // frames of a quarter second
};

TEST_F(AvatarMotionTest, ABlendedMotionFadesInFromThePoseShowingOverHalfASecond) {
    auto                             model = Model("Datas\\Avatar.bin", "female.hrc");
    std::unique_ptr<CMotionResource> still(
        Motion(kFemaleSource, "length 30\nrot Bip01_Spine 0 0 0 0\n"));
    std::unique_ptr<CMotionResource> bent(
        Motion(kFemaleSource, "length 30\nrot Bip01_Spine 0 0 0 90\n"));
    const auto head = [&] {
        return Translation(model->GetHierarchy()->FindBone("Bip01_Head")->world);
    };
    const auto spine = [&] {
        return Translation(model->GetHierarchy()->FindBone("Bip01_Spine")->world);
    };

    // The second argument is the loop flag and the third asks for a blend. The last two are
    // skeleton numbers for retargeting, with -1 for none, so this motion plays as keyed.
    model->PlayMotion(still.get(), 1, 0, 0, 0, -1, -1);
    model->UpdateWorldTransform(true);
    // Taking the head relative to the spine leaves out the root and the spine's own place, so only
    // the spine's rotation shows: at rest this is the head's offset, (1, 20, 0).
    const Vec3 from = head() - spine();
    model->PlayMotion(bent.get(), 1, 1, 0, 0, -1, -1);
    model->UpdateWorldTransform(true);  // 0 ms: the old pose still shows
    ExpectNear(head() - spine(), from);
    model->UpdateWorldTransform(true);  // 250 ms: half way round
    const Vec3 half = head() - spine();
    model->UpdateWorldTransform(true);  // 500 ms: the new pose
    const Vec3 to = head() - spine();
    EXPECT_GT(std::fabs(to.x - from.x), 10.0f) << "the spine turned";
    const Vec3  bisector = from + to;
    // Half way through a rotation the vector lies on the bisector of both ends and keeps its
    // length. Blending positions in a straight line would give the right direction but too short a
    // vector, about 14 instead of 20 for a quarter turn, so the sum is scaled back to the length
    // of the start.
    const float scale    = std::sqrt(Vec3LengthSq(from) / Vec3LengthSq(bisector));
    ExpectNear(half, bisector * scale);
    EXPECT_EQ(model->motionTrailFlag1, 0);
}

TEST_F(AvatarMotionTest, FemaleMotionsShowTheMaleBindPoseOnAMaleModel) {
    auto male = Model("Datas\\Avatar.bin", "male.hrc");
    // Keyed at the female rest pose on every bone.
    std::unique_ptr<CMotionResource> motion(
        Motion(kFemaleSource,
               "length 10\nrot Bip01 0 0 0 0\nrot Bip01_Spine 0 0 0 0\nrot Bip01_Head 0 0 0 0\n"));
    // The pet pack is made current on purpose, so that the file check below can tell whether
    // PlayMotion switched to the avatar pack.
    SetCurrentPack("Datas\\petavatar.bin");
    // Set to a nonzero value first, so that the zero expected later proves that playing the motion
    // cleared it.
    male->motionTrailFlag2 = 1;
    // The last two arguments are the model's skeleton and the motion's: 1 is male, 0 is female.
    // Numbers 2 to 5 are the preloaded pets, in the order SetUp adds them.
    male->PlayMotion(motion.get(), 1, 0, 0, 0, 1, 0);
    male->UpdateWorldTransform(true);
    // Sums of the male offsets: 33, then 33 + 6 = 39, then 39 + 22 = 61 with the head's x of -1
    // and z of 2. Female lengths would put the head at (1, 55, 0).
    const Vec3 expected[] = {{0, 33, 0}, {0, 39, 0}, {-1, 61, 2}};
    for (uint32_t b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        ExpectNear(Translation(male->GetHierarchy()->GetBone(b).world), expected[b]);
    }
    EXPECT_EQ(male->motionTrailFlag2, 0);
    // male.hrc was added only under the avatar folder, so opening it by its bare name works only
    // while that pack is current.
    CPackFile file;
    EXPECT_TRUE(file.Open("male.hrc")) << "the avatar pack stays the current one";

    // The pet skeletons the dancers pass retarget alike; a pair of unequal bone counts is
    // refused and leaves the motion that plays.
    auto pet = Model("Datas\\petavatar.bin", "xiongmao_bone_3.hrc");
    pet->PlayMotion(motion.get(), 1, 0, 0, 0, 2, 0);
    pet->UpdateWorldTransform(true);
    // The pet's own offsets add up to 10 + 2 + 4 = 16, with the head's z of 1.
    ExpectNear(Translation(pet->GetHierarchy()->GetBone(2).world), {0, 16, 1});
    auto longPet = Model("Datas\\petavatar.bin", "maonv_bone_3.hrc");
    longPet->PlayMotion(motion.get(), 1, 0, 0, 0, 4, 0);
    // This model had played nothing before, so a refused motion leaves its player with none.
    EXPECT_EQ(longPet->GetHierarchy()->GetMotionPlayer()->GetMotion(), nullptr);
    EXPECT_TRUE(m_log.Holds("retarget"));
    for (const int32_t bad : {-2, 6}) {
        male->PlayMotion(motion.get(), 1, 0, 0, 0, bad, 0);
        EXPECT_TRUE(m_log.Holds("skeletons are -1 or 0..5"));
    }
    // The loop flag is passed as 0 while the playing motion loops, so a flag that is still true
    // shows that the call returned before storing anything.
    male->PlayMotion(nullptr, 0, 0, 0, 0, -1, -1);
    EXPECT_EQ(male->GetHierarchy()->GetMotionPlayer()->GetMotion(), motion.get());
    EXPECT_TRUE(male->GetHierarchy()->GetMotionPlayer()->m_loop) << "a null motion changes nothing";
}

// The hall's figure and a dialog's preview of the same pet: every model poses its own bones,
// whether it was built on the very skeleton another model got or is a later user of the file.
TEST_F(AvatarMotionTest, ModelsOnOneSkeletonKeepTheirOwnPoses) {
    std::unique_ptr<CMotionResource> lifted(
        Motion(kPetSource, "length 30\nmove Bip01 0 0 40 0\nrot Bip01_Spine 0 0 0 90\n"));
    std::unique_ptr<CMotionResource> bowed(
        Motion(kPetSource, "length 30\nrot Bip01_Head 0 60 0 0\n"));
    // The bones' world positions of a model playing `motion` on a skeleton no one else has.
    const auto alone = [&](CMotionResource* motion) {
        // The skeleton is loaded directly, not through m_resources, so no other model can touch
        // its bones and the result can serve as the reference pose.
        CHierarchyResource* const own = new CHierarchyResource;
        const std::string         bytes = HrcBytes(kPetSource);
        std::string               error;
        EXPECT_TRUE(own->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size(), false, 0, &error));
        std::unique_ptr<CAvatarModel> model(CreateAvatarModel(own));
        own->Release();
        model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
        model->UpdateWorldTransform(true);
        std::vector<Vec3> bones;
        for (uint32_t b = 0; b < 3; ++b) {
            bones.push_back(Translation(model->GetHierarchy()->GetBone(b).world));
        }
        return bones;
    };
    const std::vector<Vec3> liftedPose = alone(lifted.get());
    const std::vector<Vec3> bowedPose  = alone(bowed.get());
    // If both motions left the root in the same place, the comparisons below could pass even with
    // shared bones. The lifted motion moves the root, while the bowed one only turns the head.
    ASSERT_NE(liftedPose[0], bowedPose[0]) << "the two motions pose the root apart";
    const auto expectPose = [](CAvatarModel& model, const std::vector<Vec3>& pose) {
        for (uint32_t b = 0; b < 3; ++b) {
            SCOPED_TRACE(b);
            ExpectNear(Translation(model.GetHierarchy()->GetBone(b).world), pose[b]);
        }
    };

    SetCurrentPack("Datas\\petavatar.bin");
    CHierarchyResource* const skeleton = m_resources.GetHierarchy("1000101_pet_one_1.hrc");
    ASSERT_NE(skeleton, nullptr);
    std::unique_ptr<CAvatarModel> figure(CreateAvatarModel(skeleton));
    figure->PlayMotion(lifted.get(), 1, 1, 0, 0, -1, -1);
    // The figure is posed before the second model is created from the same skeleton, so the
    // preview starts from a resource already in use.
    figure->UpdateWorldTransform(true);
    std::unique_ptr<CAvatarModel> sameSkeleton(CreateAvatarModel(skeleton));
    skeleton->Release();
    auto laterUser = Model("Datas\\petavatar.bin", "1000101_pet_one_1.hrc");
    for (CAvatarModel* preview : {sameSkeleton.get(), laterUser.get()}) {
        SCOPED_TRACE(preview == sameSkeleton.get() ? "same skeleton" : "later user");
        preview->PlayMotion(bowed.get(), 1, 1, 0, 0, -1, -1);
        preview->UpdateWorldTransform(true);
        expectPose(*preview, bowedPose);
    }
    // Updated again after both previews have posed: bones or a player shared with them would now
    // show the bowed pose. The lifted motion has a single key per track, so the later time does
    // not change its pose.
    figure->UpdateWorldTransform(true);
    SCOPED_TRACE("figure");
    expectPose(*figure, liftedPose);
    EXPECT_EQ(figure->GetHierarchy()->GetMotionPlayer()->GetMotion(), lifted.get());
}

TEST_F(AvatarMotionTest, AMirroredReshapedBodyCarriesItsAttachmentsAndEffects) {
    // The tables and the recorder are declared before the model, so they are in place when it
    // creates emitters and are destroyed after it.
    CSampleTables                 tables;
    CEmitterRecorder              recorder;
    CHierarchyResource*           skeleton = MakeSkeleton(DancerBones());
    std::unique_ptr<CAvatarModel> model(CreateAvatarModel(skeleton));
    skeleton->Release();
    CHierarchyResource* small = MakeSkeleton({{"Bip01", -1, {0, 0, 0}}});
    CAvatarModel*       wings = CreateAvatarModel(small);
    small->Release();
    wings->followSpine = 2;
    model->AttachModelA(wings);
    model->itemEffectCode[16] = 1424;

    // Turn the left forearm so that the mirror has something to swap.
    std::vector<MotTrackRecord> tracks(1);
    // Index 8 is Bip01_L_Forearm in DancerBones, the parent of the left hand checked below. Its
    // counterpart on the right is 12, so the mirror exchanges a turned arm with a straight one.
    tracks[0].bone = 8;
    tracks[0].rotations.push_back({QuatRotationYawPitchRoll(0, 0, 0.6f), 0});
    const std::string bytes = EncodeMot(tracks, 10);
    CMotionResource   motion;
    std::string       error;
    ASSERT_TRUE(motion.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                      false, 0, &error))
        << error;
    // The shape, the mirror, the attachment and the effect code are all set before the single
    // update, which has to apply them together in one frame.
    model->SetBodyShape(1.0f, 1.25f);
    model->GetHierarchy()->GetMotionPlayer()->m_mirror = MotionMirror::LeftRight;
    model->PlayMotion(&motion, 1, 0, 0, 0, -1, -1);
    model->UpdateWorldTransform(true);

    const HierarchyBone* spine = model->GetHierarchy()->FindBone("Bip01_Spine1");
    const HierarchyBone* hand  = model->GetHierarchy()->FindBone("Bip01_L_Hand");
    // Confirms that the reshape reached this bone; otherwise the placement checks would pass
    // without testing a scaled spine.
    EXPECT_NE(spine->boneScale.y, 1.0f);
    // The wings sit on this frame's spine, the ring's effect on this frame's hand.
    Matrix offset  = MatrixRotationQuaternion(QuatMultiply(
         QuatRotationYawPitchRoll(3.1415927f, 0, 0), QuatRotationYawPitchRoll(0, 0, -1.5707964f)));
    // The expected offset in the spine's space is (-46.911, 0, -1.092). Only translations are
    // compared, and the rotation of the left-hand matrix does not affect the translation of the
    // product.
    offset.m[3][0] = -40.0f - 6.911f;
    offset.m[3][2] = -1.0f - 0.092f;
    ExpectNear(Translation(wings->GetWorld()), Translation(offset * spine->world));
    // The pointer refers into the recorder's vector, so it holds only until another emitter call
    // is recorded. It is null if the emitter was never placed.
    const EmitterCall* ring = recorder.LastPlacement(&model->itemEffectEmitter[16]);
    ASSERT_NE(ring, nullptr);
    // The effect belongs at the point (4.5, 1, -1) in the hand's own space, carried to the world
    // by the hand's matrix after mirroring and reshaping.
    ExpectNear(ring->position, Translation(MatrixTranslation(4.5f, 1, -1) * hand->world));
}

}  // namespace
