// The sample installation's motions: every name the motion library lists is in its pack, and the
// motions made for the figures move their bones over time, a dance more than an idle.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ArchiveFixture.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "avatar/MotionLib.h"
#include "system/HierarchyResource.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

class SampleMotionsTest : public ::testing::Test {
protected:
    SampleMotionsTest() : m_cwd(TestGameDir()) {
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
    }
    ~SampleMotionsTest() override {
        m_lib.Release();
        CArcFile::EndArc();
        ResetCurrentPack();
    }

    CScopedCwd   m_cwd;
    CLogCapture  m_log;
    CResourceMgr m_resources;
    CMotionLib   m_lib;
};

TEST_F(SampleMotionsTest, EveryListedMotionIsInItsPack) {
    m_lib.LoadAll();
    EXPECT_FALSE(m_log.Holds("missing")) << m_log.Text();
    EXPECT_FALSE(m_log.Holds("refused")) << m_log.Text();
    for (const bool male : {false, true}) {
        for (int32_t category = 0; category < MOTION_CATEGORIES; ++category) {
            const uint32_t count = m_lib.GetMotionCount(category, male);
            EXPECT_GT(count, 0u) << "category " << category;
            for (uint32_t i = 0; i < count; ++i) {
                EXPECT_NE(m_lib.GetMotion(category, i, male), nullptr)
                    << (male ? "male" : "female") << " category " << category << " entry " << i;
            }
        }
    }
}

// Every motion the sandbox's monsters (the hunt's and the monster book's) are asked to play by
// name is in the pet motion pack. An action without a motion names the kind's prefix alone.
TEST_F(SampleMotionsTest, EveryMonsterMotionIsInThePetPack) {
    SetCurrentPack("Datas\\petmotion.bin");
    for (const uint32_t kind : {1000145u, 1000146u, 1000147u}) {
        for (uint8_t action = 0; action <= 28; ++action) {
            const std::string name = m_lib.GetPetMotionName(action, kind, 1, false);
            if (name.empty() || name.back() == '_') {
                continue;
            }
            CMotionResource* const motion = m_resources.GetMotion(name);
            EXPECT_NE(motion, nullptr) << name << " (action " << int{action} << ")";
            if (motion != nullptr) {
                motion->Release();
            }
        }
    }
}

// How far a bone's tip turns between two instants of a motion, in degrees.
class BoneSwing {
public:
    BoneSwing(CHierarchyResource& bones, const CMotionResource& motion)
        : m_bones(bones), m_motion(motion) {}

    float Degrees(const char* bone, float from, float to) const {
        const Vec3 a = Tip(bone, from), b = Tip(bone, to);
        const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
        return std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot))) * 180.0f / 3.14159265f;
    }

private:
    Vec3 Tip(const char* name, float time) const {
        m_motion.Apply(time, 0, m_bones, MotionMirror::Off);
        const HierarchyBone* const bone = m_bones.FindBone(name);
        EXPECT_NE(bone, nullptr) << name;
        return bone != nullptr ? Vec3TransformNormal({0, -1, 0}, bone->local) : Vec3{0, -1, 0};
    }

    CHierarchyResource&    m_bones;
    const CMotionResource& m_motion;
};

TEST_F(SampleMotionsTest, ADanceSwingsArmsAndLegsOnTheBeatAndAnIdleOnlyBreathes) {
    SetCurrentPack("Datas\\Avatar.bin");
    CHierarchyResource* const bones = m_resources.GetHierarchy("female.hrc");
    ASSERT_NE(bones, nullptr);
    SetCurrentPack("Datas\\Motion.bin");
    // A crowd dance and an idle of the library, both made by their kind.
    CMotionResource* const dance = m_resources.GetMotion("shrdanceg3.mot");
    CMotionResource* const idle  = m_resources.GetMotion("wrest0011.mot");
    ASSERT_NE(dance, nullptr);
    ASSERT_NE(idle, nullptr);

    // Four beats at 120 a minute, 15 frames each; the loop closes on itself.
    EXPECT_FLOAT_EQ(dance->GetLength(), 60.0f);
    const BoneSwing danced(*bones, *dance);
    for (const char* limb : {"Bip01_L_UpperArm", "Bip01_R_UpperArm", "Bip01_L_Calf"}) {
        SCOPED_TRACE(limb);
        float travel = 0;  // summed over half beats
        for (float t = 0; t < dance->GetLength(); t += 7.5f) {
            travel += danced.Degrees(limb, t, t + 7.5f);
        }
        EXPECT_GT(travel, 60.0f);
        EXPECT_LT(danced.Degrees(limb, 0, dance->GetLength()), 1.0f);
    }
    const BoneSwing idled(*bones, *idle);
    const float     breath = idled.Degrees("Bip01_Head", 0, idle->GetLength() / 2);
    EXPECT_GT(breath, 1.0f);
    EXPECT_LT(breath, 15.0f);
    EXPECT_LT(idled.Degrees("Bip01_L_Thigh", 0, idle->GetLength() / 2), 1.0f);

    dance->Release();
    idle->Release();
    bones->Release();
}

}  // namespace
