// The dancers of scenes 17 and 18 are avatar models of their skeleton wearing their body, made
// through the factory the avatar library installs, and start their dances in three waves.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "AvatarTestSupport.h"
#include "SceneClock.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "world/StageScene.h"

namespace {

// The names serve twice: as the files put into the motion pack and as the text Playing() returns,
// so expected and actual waves compare as plain strings.
constexpr const char* MAN_DANCE   = "mdance0002_changjing.mot";
constexpr const char* WOMAN_DANCE = "wdance0001_changjing.mot";
constexpr const char* DJ_DANCE    = "mdance0001_changjing.mot";

// The constructor installs the dancer factory and the destructor replaces it with an empty one, so
// no later test builds dancers through it. The held motions are released in the destructor's body,
// which runs before the members, the resource manager among them, are destroyed.
class StageDancersTest : public ArchiveTest {
protected:
    StageDancersTest() { InstallStageDancers(); }
    ~StageDancersTest() override {
        SetStageDancerFactory({});
        for (CMotionResource* motion : m_held) {
            motion->Release();
        }
    }

    // The avatar and motion packs; the women's skeleton has one bone more than the men's. An
    // incomplete pack lacks the women's skeleton and the DJ's body.
    void BuildPacks(bool complete) {
        CPackBuilder builder;
        const auto   add = [&](const std::string& path, const std::string& bytes) {
            ASSERT_TRUE(builder.AddFile(path, bytes, EntryStore::Plain)) << path;
        };
        // Both skeletons start from the same bones; the one added to the woman's is what lets the
        // bone count show which skeleton a dancer was given.
        std::vector<TestBone> man = DancerBones(), woman = DancerBones();
        woman.push_back({"Bip01_Ponytail1", 5, {0, 2, -2}});
        add("Datas\\Avatar\\mdance0001_changjing.hrc", EncodeHrc(SkeletonRecords(man)));
        // Leaving these two out covers two different losses: without a skeleton a dancer is not
        // built, without a body it is built but has no part 0.
        if (complete) {
            add("Datas\\Avatar\\wdance0001_changjing.hrc", EncodeHrc(SkeletonRecords(woman)));
            add("Datas\\Avatar\\changjingdj.msh", SquareMeshBytes());
        }
        for (const char* body :
             {"changjingnan1.msh", "changjingnan2.msh", "changjingnv1.msh", "changjingnv2.msh"}) {
            add(std::string("Datas\\Avatar\\") + body, SquareMeshBytes());
        }
        // One track with a single rotation key is enough, since the tests ask which motion is
        // playing and not how it moves the bones.
        std::vector<MotTrackRecord> tracks(1);
        tracks[0].rotations.push_back({QuatRotationYawPitchRoll(0.5f, 0, 0), 0});
        for (const char* motion : {MAN_DANCE, WOMAN_DANCE, DJ_DANCE}) {
            add(std::string("Datas\\motion\\") + motion, EncodeMot(tracks, 30));
        }
        // The archive has to be built and started before the motions below can be fetched from it.
        BuildAndStart(builder);
        SetCurrentPack("Datas\\motion.bin");
        for (const char* name : {MAN_DANCE, WOMAN_DANCE, DJ_DANCE}) {
            CMotionResource* const motion = m_resources.GetMotion(name);
            ASSERT_NE(motion, nullptr) << name;
            // Players report a motion by pointer, so this map turns the pointer back into a name.
            // That works because a scene asking for the same file gets the same resource object.
            m_motions[motion] = name;
            // The reference keeps the pointer valid as a map key after a scene has let go of the
            // motion, and it is the single one left when the counts are checked at the end.
            m_held.push_back(motion);  // one reference until the test ends
        }
        ResetCurrentPack();
    }

    // The motion each dancer plays, by name; "" for none, "-" for no dancer, "once" after the
    // name of a motion that does not loop.
    std::vector<std::string> Playing(const CStageScene& scene) {
        std::vector<std::string> names;
        for (CModelNode* dancer : scene.GetDancers()) {
            // An empty place in the dancer list and a dancer without a motion player both end up
            // as "-".
            const CMotionPlayer* player = dancer != nullptr ? dancer->GetMotionPlayer() : nullptr;
            if (player == nullptr) {
                names.push_back("-");
            } else if (player->GetMotion() == nullptr) {
                names.push_back("");
            } else {
                // A motion that plays once gets a suffix, so comparing with the bare names also
                // proves that the dances loop.
                names.push_back(m_motions[player->GetMotion()] + (player->m_loop ? "" : " once"));
            }
        }
        return names;
    }

    CLogCapture                                   m_log;
    CTestSceneClock                               m_clock{100000};
    CResourceMgr                                  m_resources;
    CSceneMgr                                     m_sceneMgr;
    std::map<const CMotionResource*, std::string> m_motions;
    std::vector<CMotionResource*>                 m_held;
};

TEST_F(StageDancersTest, ScenesDressTheirDancersAsAvatarsAndStartThemInThreeWaves) {
    BuildPacks(true);
    const std::string M = MAN_DANCE, W = WOMAN_DANCE, D = DJ_DANCE;
    // In kinds, 0 and 1 are men, 2 and 3 women and 4 the DJ; first is the position of dancer 0.
    struct Case {
        int32_t                               scene;
        std::vector<int32_t>                  kinds;
        Vec3                                  first;
        std::vector<std::vector<std::string>> waves;  // at start, then after each second
    };
    // The waves go by place in the list: dancer i joins in wave i % 3 + 1. In scene 17 places 0, 3
    // and 6 start first, then 1, 4 and 7, then 2, 5 and 8. The DJ at place 9 is outside this and
    // dances from the start.
    const Case cases[] = {
        {17,
         {0, 2, 1, 3, 0, 1, 2, 1, 3, 4},
         {-110.5f, -2, 176},
         {{"", "", "", "", "", "", "", "", "", D},
          {M, "", "", W, "", "", W, "", "", D},
          {M, W, "", W, M, "", W, M, "", D},
          {M, W, M, W, M, M, W, M, W, D}}},
        {18,
         {2, 1, 1, 0, 0, 3, 1, 0, 1},
         {-175, -15, 148},
         {{"", "", "", "", "", "", "", "", ""},
          {W, "", "", M, "", "", M, "", ""},
          {W, M, "", M, M, "", M, M, ""},
          {W, M, M, M, M, W, M, M, M}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // The scene lives for one turn of the loop, so its motions are given back before the next
        // scene is made and before the reference counts are read.
        CStageScene scene(c.scene);
        ASSERT_EQ(scene.GetDancers().size(), c.kinds.size());
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            SCOPED_TRACE(i);
            auto* const dancer = dynamic_cast<CAvatarModel*>(scene.GetDancers()[i]);
            ASSERT_NE(dancer, nullptr);
            EXPECT_NE(dancer->GetPart(0), nullptr) << "the body is part 0";
            EXPECT_EQ(dancer->GetParent(), m_sceneMgr.GetRoot());
            const bool woman = c.kinds[i] == 2 || c.kinds[i] == 3;
            EXPECT_EQ(dancer->GetHierarchy()->GetBoneCount(),
                      DancerBones().size() + (woman ? 1 : 0));
        }
        const Vec3 at = scene.GetDancers()[0]->GetLocalPosition();
        EXPECT_EQ(at.x, c.first.x);
        EXPECT_EQ(at.y, c.first.y);
        EXPECT_EQ(at.z, c.first.z);

        // No Update() has run yet, so what plays here was started while the scene was being built.
        EXPECT_EQ(Playing(scene), c.waves[0]);
        // Each turn checks a wave twice, on its first frame and half a second later, then moves on
        // to the full second. Counted from the first Update(), the waves fall at 0, 1000 and 2000
        // ms.
        for (size_t wave = 1; wave < c.waves.size(); ++wave) {
            SCOPED_TRACE(wave);
            scene.Update();  // the first wave starts on the first frame
            EXPECT_EQ(Playing(scene), c.waves[wave]);
            m_clock.Advance(500);
            scene.Update();
            EXPECT_EQ(Playing(scene), c.waves[wave]) << "one wave a second";
            m_clock.Advance(500);
        }
        // Ten more seconds leave room for a fourth wave or a restart, which would change the list.
        for (int frame = 0; frame < 10; ++frame) {
            m_clock.Advance(1000);
            scene.Update();
        }
        EXPECT_EQ(Playing(scene), c.waves.back()) << "no wave after the third";
    }
    for (const auto& [motion, name] : m_motions) {
        EXPECT_EQ(motion->GetRefCount(), 1) << name << ": the scenes gave their motions back";
    }
}

TEST_F(StageDancersTest, DancersWithoutASkeletonOrFactoryAreLeftOut) {
    BuildPacks(false);
    {
        // The block ends this scene before the factory is taken away below.
        const CStageScene scene(17);
        // Dancers that could not be built keep their place as null. Kinds 2 and 3 stand at places
        // 1, 3, 6 and 8, which leaves six of ten and the DJ still at place 9.
        ASSERT_EQ(scene.GetDancers().size(), 10u);
        size_t built = 0;
        for (CModelNode* dancer : scene.GetDancers()) {
            built += dancer != nullptr ? 1 : 0;
        }
        EXPECT_EQ(built, 6u) << "the four women have no skeleton";
        auto* const dj = dynamic_cast<CAvatarModel*>(scene.GetDancers()[9]);
        ASSERT_NE(dj, nullptr);
        EXPECT_EQ(dj->GetPart(0), nullptr) << "the DJ's body is missing; the DJ still dances";
        EXPECT_EQ(Playing(scene)[9], DJ_DANCE);
    }
    SetStageDancerFactory({});
    // Building a scene with no factory must not fail: its places stay null and the log tells why.
    const CStageScene bare(18);
    for (CModelNode* dancer : bare.GetDancers()) {
        EXPECT_EQ(dancer, nullptr);
    }
    EXPECT_TRUE(m_log.Holds("no dancer factory")) << m_log.Text();
}

}  // namespace
