/*
 * Tests the resource cache: motions shared by reference count, skeletons handed out as copies,
 * failed loads tried again, loading from several threads, and motions fitted from one skeleton to
 * another. SetUp turns short text sources into skeleton and motion bytes, packs them and names the
 * Avatar pack, so that tests can load by short names. A motion from the cache carries a reference,
 * and the cached entry goes with the last Release. Retargeting works on a table of skeletons that
 * PreloadSkeletons has to fill first.
 */
#include "system/Resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ArchiveFixture.h"
#include "ModelWriter.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"

namespace {

// Checks with EXPECT because ASSERT cannot be used in a function that returns a value. A source
// that fails to parse marks the test as failed, and the code goes on.
std::string SkeletonBytes(const std::string& source) {
    SkeletonSource skeleton;
    std::string    error;
    EXPECT_TRUE(ParseSkeletonSource(source, &skeleton, &error)) << error;
    return EncodeHrc(BuildHrcBones(skeleton));
}

// Each line gives a bone, its parent (- for the root) and its offset from that parent. Offsets add
// up down the chain, so the head rests at x = 1 and y = 30 + 5 + 20 = 55.
const char* const FEMALE =
    "bone Bip01 - 0 30 0\nbone Bip01_Spine Bip01 0 5 0\n"
    "bone Bip01_Head Bip01_Spine 1 20 0\n";
// The same bones in the same order as FEMALE with other offsets, which is what retargeting needs.
const char* const MALE =
    "bone Bip01 - 0 33 0\nbone Bip01_Spine Bip01 0 6 0\n"
    "bone Bip01_Head Bip01_Spine -1 22 2\n";

// A chain of `count` bones, for skeletons too long to retarget.
std::string ChainSource(int count) {
    std::string source = "bone B0 - 0 0 0\n";
    for (int b = 1; b < count; ++b) {
        source += "bone B" + std::to_string(b) + " B" + std::to_string(b - 1) + " 0 1 0\n";
    }
    return source;
}

// The skeleton is parsed first because the motion source refers to bones by name.
std::string MotionBytes(const std::string& skeletonSource, const std::string& motionSource) {
    SkeletonSource skeleton;
    MotionSource   motion;
    std::string    error;
    EXPECT_TRUE(ParseSkeletonSource(skeletonSource, &skeleton, &error)) << error;
    EXPECT_TRUE(ParseMotionSource(motionSource, skeleton, &motion, &error)) << error;
    return EncodeMot(motion.tracks, motion.length);
}

class ResourceCache : public ArchiveTest {
protected:
    void SetUp() override {
        CPackBuilder builder;
        // ASSERT_TRUE returns from this lambda only, so SetUp goes on after an entry that could
        // not be added.
        const auto   add = [&](const std::string& name, const std::string& bytes) {
            ASSERT_TRUE(builder.AddFile(name, bytes, EntryStore::Scrambled));
        };
        add("Datas\\Avatar\\female.hrc", SkeletonBytes(FEMALE));
        add("Datas\\Avatar\\male.hrc", SkeletonBytes(MALE));
        // This skeleton and the next have equal counts of 101 bones, so only their length can be
        // the reason when retargeting between them is refused.
        add("Datas\\petavatar\\xiongmao_bone_3.hrc", SkeletonBytes(ChainSource(101)));
        add("Datas\\petavatar\\tianshixiong_bone_3.hrc", SkeletonBytes(ChainSource(101)));
        add("Datas\\petavatar\\maonv_bone_3.hrc", SkeletonBytes(ChainSource(4)));
        // girl_bone_3.hrc is missing.
        const std::string idle = MotionBytes(FEMALE, "length 30\nrot Bip01_Spine 0 0 0 0\n");
        add("Datas\\Avatar\\idle.mot", idle);
        // The same bytes under another pack's folder, so only the path can tell the two motions
        // apart.
        add("Datas\\Stage\\idle.mot", idle);
        // Cut off after 30 bytes: the file is found but cannot be loaded.
        add("Datas\\Avatar\\bad.mot", idle.substr(0, 30));
        BuildAndStart(builder);
        SetCurrentPack("Datas\\Avatar.bin");
    }

    CResourceMgr m_cache;
};

TEST_F(ResourceCache, MotionsAreSharedPerPackPathAndFreedByTheLastRelease) {
    CMotionResource* const first = m_cache.GetMotion("idle.mot");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_cache.GetMotion("IDLE.mot"), first) << "paths are found in any case";
    EXPECT_EQ(first->GetRefCount(), 2);
    SetCurrentPack("Datas\\Stage.bin");
    CMotionResource* const other = m_cache.GetMotion("idle.mot");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first) << "the same name under another pack is another resource";
    EXPECT_EQ(m_cache.GetCachedCount(), 2u);

    // Two requests gave two references, so the first release leaves the motion cached. After the
    // second, `first` must not be used.
    first->Release();
    EXPECT_EQ(m_cache.GetCachedCount(), 2u);
    first->Release();
    EXPECT_EQ(m_cache.GetCachedCount(), 1u) << "the last release takes it out";
    other->Release();
    EXPECT_EQ(m_cache.GetCachedCount(), 0u);
}

TEST_F(ResourceCache, HierarchiesAreHandedOutAsCopies) {
    CHierarchyResource* const cached = m_cache.GetHierarchy("female.hrc");
    ASSERT_NE(cached, nullptr);
    // The cached skeleton is posed before the second request, so a copy that took over its current
    // state would show up below.
    cached->GetBone(1).boneScale   = {2, 2, 2};
    cached->SetAnimated();
    CHierarchyResource* const copy = m_cache.GetHierarchy("female.hrc");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, cached);
    EXPECT_EQ(cached->GetRefCount(), 1) << "a copy is not a reference to the cached one";
    EXPECT_EQ(copy->GetRefCount(), 1);
    ASSERT_EQ(copy->GetBoneCount(), 3u);
    EXPECT_STREQ(copy->GetBone(2).name, "Bip01_Head");
    EXPECT_EQ(copy->GetBone(1).boneScale.x, 1.0f) << "a copy starts at rest, not in the pose";
    EXPECT_FALSE(copy->IsAnimated());
    EXPECT_NE(copy->GetMotionPlayer(), cached->GetMotionPlayer());
    copy->Release();  // deletes the copy alone
    EXPECT_EQ(m_cache.GetCachedCount(), 1u);
    cached->Release();
    EXPECT_EQ(m_cache.GetCachedCount(), 0u);
}

TEST_F(ResourceCache, FailedLoadsGiveNullAndALaterRequestTriesAgain) {
    // A failed load must leave nothing behind in the cache, or the second request would go on
    // giving null.
    EXPECT_EQ(m_cache.GetMotion("late.mot"), nullptr);
    EXPECT_FALSE(m_log.Holds("late.mot")) << "a missing file is not an error";
    // The file appears as a loose file: the next request loads it.
    std::filesystem::create_directories(m_dir / "Datas" / "Avatar");
    WriteWholeFile(m_dir / "Datas" / "Avatar" / "late.mot",
                   MotionBytes(FEMALE, "length 3\nrot Bip01 0 0 0 0\n"));
    CMotionResource* const late = m_cache.GetMotion("late.mot");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetLength(), 3.0f);

    EXPECT_EQ(m_cache.GetMotion("bad.mot"), nullptr);
    EXPECT_TRUE(m_log.Holds("bad.mot")) << "a damaged file is logged with its name";
    EXPECT_EQ(m_cache.GetHierarchy("idle.mot"), nullptr) << "cached as another kind";
    late->Release();
}

TEST_F(ResourceCache, LoadingThreadsShareOneMotion) {
    std::atomic<CMotionResource*> loaded[4] = {};
    std::vector<std::thread>      threads;
    for (auto& slot : loaded) {
        // Each thread writes to its own slot, and all are joined before the array is read.
        threads.emplace_back([&slot] {
            SetCurrentPack("Datas\\Avatar.bin");  // each thread names its own pack
            slot = g_pResourceMgr->GetMotion("idle.mot");
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    CMotionResource* const shared = g_pResourceMgr->GetMotion("idle.mot");
    ASSERT_NE(shared, nullptr);
    for (auto& slot : loaded) {
        EXPECT_EQ(slot.load(), shared);
    }
    // One reference for each of the four threads and one for the request above.
    EXPECT_EQ(shared->GetRefCount(), 5);
    EXPECT_EQ(GetResourceFolder(), "") << "the resource folder is the loading thread's own";
}

TEST_F(ResourceCache, PreloadedSkeletonsRetargetFemaleMotionsToTheMaleBindPose) {
    // Must come before the retarget calls, which look skeletons up by their index in the table
    // filled here.
    m_cache.PreloadSkeletons();
    EXPECT_EQ(m_cache.GetSkeletonMatrices(1).size(), 3u);
    EXPECT_TRUE(m_cache.GetSkeletonMatrices(5).empty());
    EXPECT_TRUE(m_log.Holds("girl_bone_3.hrc")) << "the missing skeleton is named";

    // A refusal gives an empty block. Index 5 is the missing skeleton, 4 has four bones against
    // the three of index 0, and 2 and 3 are the long chains.
    const struct {
        const char* what;
        uint32_t    source, target;
    } refused[] = {
        {"a missing skeleton", 0, 5},
        {"an index past the table", 7, 0},
        {"unequal bone counts", 0, 4},
        {"more bones than the buffer", 2, 3},
    };
    for (const auto& c : refused) {
        EXPECT_TRUE(m_cache.BuildRetargetMatrices(c.source, c.target).empty()) << c.what;
    }

    // A motion made on the female skeleton: every bone keyed at its female rest offset.
    const std::string female =
        "length 10\nrot Bip01 0 0 0 0\nrot Bip01_Spine 0 0 0 0\n"
        "rot Bip01_Head 0 0 0 0\n";
    // A local object outside the cache. `male` is released at the end of the test, before this
    // goes out of scope, so its player does not outlast the motion.
    CMotionResource motion;
    std::string     bytes = MotionBytes(FEMALE, female), error;
    ASSERT_TRUE(motion.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                      false, 0, &error));
    SetCurrentPack("Datas\\Avatar.bin");
    CHierarchyResource* const male = m_cache.GetHierarchy("male.hrc");  // a copy: preloaded
    ASSERT_NE(male, nullptr);
    const RetargetBlock block = m_cache.BuildRetargetMatrices(1, 0);
    ASSERT_EQ(block.size(), 3u);
    male->GetMotionPlayer()->SetMotion(&motion, MotionBlend::Cut, 0, 0, block);
    // Update sets the bones for the motion's time and UpdateWorld then carries them down the
    // chain, so the world matrices are right only after both.
    male->GetMotionPlayer()->Update(0);
    male->UpdateWorld(MatrixIdentity());
    // The male offsets added from the root: y is 33, then 33 + 6 = 39, then 39 + 22 = 61.
    const Vec3 expected[] = {{0, 33, 0}, {0, 39, 0}, {-1, 61, 2}};
    for (uint32_t b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        const Matrix& world = male->GetBone(b).world;
        // Row 3 of the matrix holds the translation.
        EXPECT_NEAR(world.m[3][0], expected[b].x, 1e-4f);
        EXPECT_NEAR(world.m[3][1], expected[b].y, 1e-4f);
        EXPECT_NEAR(world.m[3][2], expected[b].z, 1e-4f);
    }
    // Without the retarget the same motion shows the female pose.
    male->GetMotionPlayer()->SetMotion(&motion, MotionBlend::Cut, 0, 0);
    male->GetMotionPlayer()->Update(0);
    male->UpdateWorld(MatrixIdentity());
    // 30 + 5 + 20: the motion's own offsets replace those of the male skeleton.
    EXPECT_NEAR(male->GetBone(2).world.m[3][1], 55.0f, 1e-4f);
    male->Release();
}

}  // namespace
