/*
 * Builds small meshes in memory and checks how an instance turns material flags into draw states,
 * how a scene queues the parts, and how overrides change materials over time. Each mesh is encoded
 * to bytes and loaded back through CMeshResource before an instance is made from it. Overrides
 * follow a cycle: set on the instance, moved by elapsed time, applied, then restored. Applying
 * writes into the mesh's own materials, so the tests look for the effect there and not on the
 * instance.
 */
#include "system/ModelNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Gfx2dFixture.h"
#include "ModelWriter.h"
#include "SceneClock.h"
#include "system/HierarchyResource.h"
#include "system/MeshInstance.h"
#include "system/SceneMgr.h"

namespace {

// Makes one subset with one material and one part, so the nth subset of a mesh gives the nth
// material and the nth part. The reference point is set apart from the corners, which lets a test
// choose a part's sorting distance without moving its geometry.
MshSubsetRecord FlaggedSquare(uint32_t flags, Vec3 reference) {
    MshSubsetRecord s;
    const Vec3      corners[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    // A vertex here is a bare position: the four Vec3 are copied as raw bytes, with nothing
    // between them.
    s.vertices.assign(reinterpret_cast<const char*>(corners), sizeof(corners));
    s.indices = {0, 1, 2, 2, 1, 3};
    MshMaterialRecord material;
    material.material.diffuse = {1, 1, 1, 1};
    material.flags            = flags;
    s.materials               = {material};
    MshPartRecord part;
    part.triangleCount = 2;
    part.vertexCount   = 4;
    part.palette       = {0};
    part.reference     = reference;
    s.parts            = {part};
    return s;
}

class ModelNodeTest : public Gfx2dTest {
protected:
    // A new mesh from subsets, with one reference for the caller.
    static CMeshResource* Mesh(const std::vector<MshSubsetRecord>& subsets) {
        auto*             mesh  = new CMeshResource;
        const std::string bytes = EncodeMsh(subsets);
        std::string       error;
        // EXPECT_TRUE, because ASSERT_TRUE returns without a value and does not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(mesh->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size(), false, 0, &error))
            << error;
        mesh->OnLoaded();
        return mesh;
    }

    static CHierarchyResource* Root() {
        auto*             hierarchy = new CHierarchyResource;
        const std::string bytes     = EncodeHrc({HrcBoneRecord{"Root"}});
        std::string       error;
        EXPECT_TRUE(hierarchy->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              bytes.size(), false, 0, &error));
        return hierarchy;
    }

    // Declared before the scene, so it is built first and outlives it.
    CTestSceneClock m_clock{5000, 1000};  // frames of a second
    CSceneMgr       m_scene;
};

// The states are read straight after construction, so they must be settled by the instance's
// constructor and not by a later update or draw.
TEST_F(ModelNodeTest, MaterialFlagsChooseThePartsStatesAndBuckets) {
    struct Case {
        uint32_t    flags;
        int32_t     bucket;
        BlendFactor dest;
        CompareFunc alpha;
        uint32_t    bias;
        CullMode    cull;
    };
    // Flags combine: 0x1 alone blends in bucket 2 and 0x2 alone tests alpha in bucket 1, while 0x3
    // keeps both effects but goes to bucket 1. Adding 0x20 to 0x1 changes only the bucket, from 2
    // to 3.
    const Case cases[] = {
        {0x1, 2, BlendFactor::InvSrcAlpha, CompareFunc::Always, 0, CullMode::CounterClockwise},
        {0x8, 2, BlendFactor::One, CompareFunc::Always, 0, CullMode::CounterClockwise},
        {0x2, 1, BlendFactor::Zero, CompareFunc::Greater, 0, CullMode::CounterClockwise},
        {0x3, 1, BlendFactor::InvSrcAlpha, CompareFunc::Greater, 0, CullMode::CounterClockwise},
        {0x21, 3, BlendFactor::InvSrcAlpha, CompareFunc::Always, 0, CullMode::CounterClockwise},
        {0x14, 0, BlendFactor::Zero, CompareFunc::Always, 1, CullMode::None},
    };
    std::vector<MshSubsetRecord> subsets;
    for (const Case& c : cases) {
        subsets.push_back(FlaggedSquare(c.flags, {0, 0, 0}));
    }
    CMeshInstance instance(Mesh(subsets), nullptr);
    // Fatal on a mismatch, since the loop pairs parts and cases by index.
    ASSERT_EQ(instance.GetParts().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].flags);
        const CMeshPartInstance& part = *instance.GetParts()[i];
        EXPECT_EQ(part.GetMaterial()->flags, cases[i].flags);
        EXPECT_EQ(part.m_bucket, cases[i].bucket);
        EXPECT_EQ(part.m_destBlend, cases[i].dest);
        EXPECT_EQ(part.m_alphaFunc, cases[i].alpha);
        EXPECT_EQ(part.m_depthBias, cases[i].bias);
        EXPECT_EQ(part.m_cullMode, cases[i].cull);
    }
}

// The three parts differ in flags and reference point: the two with 0x1 land in bucket 2, and
// their z values of 10 and 3 are listed far to near.
TEST_F(ModelNodeTest, CollectQueuesTheInstanceAndItsPartsByDistance) {
    auto* node = new CModelNode(
        Mesh({FlaggedSquare(0, {}), FlaggedSquare(0x1, {0, 0, 10}), FlaggedSquare(0x1, {0, 0, 3})}),
        Root());
    m_scene.GetRoot()->AddChild(node);
    node->SetPositionXYZ(0, 4, 0);
    SceneView view = m_scene.GetView();
    // The eye stands where the node does, so the distances come from the reference points alone.
    view.eye       = {0, 4, 0};
    m_scene.SetView(view);
    // World matrices are brought up to date here; the position set above is not checked before
    // this call.
    m_scene.Update();
    EXPECT_EQ(node->GetWorld()(3, 1), 4.0f);
    EXPECT_EQ(node->GetHierarchy()->GetBone(0).world(3, 1), 4.0f) << "bones follow the node";

    m_scene.Render();
    ASSERT_EQ(m_scene.GetBucket(0).size(), 1u);
    ASSERT_EQ(m_scene.GetBucket(2).size(), 2u);
    // Keys are squared distances measured in world space: 10 * 10 = 100 and 3 * 3 = 9. If the
    // node's height of 4 were left out, they would be 116 and 25.
    EXPECT_EQ(m_scene.GetBucket(2)[0]->m_sortKey, 100.0f) << "farthest first";
    EXPECT_EQ(m_scene.GetBucket(2)[1]->m_sortKey, 9.0f);

    // An invisible instance queues nothing, while its overrides still move.
    node->GetInstance()->m_visible = false;
    node->GetInstance()->SetTextureScroll(0, 1, 0);
    // The cast relies on the scroll being the override added last.
    auto* scroll =
        static_cast<CTextureScrollOverride*>(node->GetInstance()->GetOverrides().back().get());
    m_scene.Render();
    EXPECT_TRUE(m_scene.GetBucket(0).empty());
    EXPECT_TRUE(m_scene.GetBucket(2).empty());
    // One frame of one second at speed 1 moves the offset from 0 to 1, although nothing was drawn.
    EXPECT_EQ(scroll->m_offsetU, 1.0f);
}

TEST_F(ModelNodeTest, OverridesApplyAndRestore) {
    CMeshInstance instance(Mesh({FlaggedSquare(0, {}), FlaggedSquare(0, {})}), nullptr);
    // References into the mesh, so they show what applying and restoring do to it.
    MeshMaterial& first  = *instance.GetMesh()->GetMaterial(0);
    MeshMaterial& second = *instance.GetMesh()->GetMaterial(1);
    first.texture        = 7;

    instance.SetTexture(11);
    instance.SetTexture(12);         // replaces the one swap
    instance.SetPartTexture(9, 13);  // no such material: logged, nothing added
    ASSERT_EQ(instance.GetOverrides().size(), 1u);
    instance.ApplyOverrides();
    EXPECT_EQ(first.texture, 12u);
    instance.RestoreOverrides();
    EXPECT_EQ(first.texture, 7u);
    // Applying with no swap left must not bring back texture 12.
    instance.ClearTextureSwaps();
    instance.ApplyOverrides();
    EXPECT_EQ(first.texture, 7u);

    instance.SetTint(0xFF102030);
    instance.ApplyOverrides();
    // Checked on the second material to show that the tint is not limited to the first.
    EXPECT_EQ(second.addSmoothFactor, 0xFF102030u);
    EXPECT_NE(second.flags & MTL_ADD_SMOOTH, 0u);
    instance.RestoreOverrides();
    EXPECT_EQ(second.flags & MTL_ADD_SMOOTH, 0u);
    instance.ClearTint();
    EXPECT_TRUE(instance.GetOverrides().empty());

    // Scroll offsets wrap past 16 either way.
    struct Scroll {
        float start, speed, after;
    };
    instance.SetTextureScroll(1, 0, 0);
    // The flag is already set before any apply, even with both speeds at 0.
    EXPECT_NE(second.flags & MTL_TEXTURE_OFFSET, 0u);
    auto* scroll = static_cast<CTextureScrollOverride*>(instance.GetOverrides().back().get());
    for (const Scroll s : {Scroll{15.5f, 2, 1.5f}, Scroll{-15.5f, -2, -1.5f}, Scroll{3, 2, 5}}) {
        scroll->m_offsetU = s.start;
        scroll->m_speedU  = s.speed;
        // One second passes: 15.5 + 2 = 17.5 wraps to 1.5, -17.5 wraps to -1.5, and 3 + 2 = 5
        // stays. Applying assigns the offset and does not add to it, so no restore is needed
        // between cases.
        instance.ForEachOverride(1.0f);
        instance.ApplyOverrides();
        EXPECT_FLOAT_EQ(second.offsetU, s.after) << s.start;
    }
}

TEST_F(ModelNodeTest, TextureAnimationsStepAndHold) {
    CMeshInstance instance(Mesh({FlaggedSquare(0, {})}), nullptr);
    MeshMaterial& material = *instance.GetMesh()->GetMaterial(0);
    material.texture       = 5;

    // No frames: the material keeps its own texture.
    instance.SetTextureAnim(0, MeshTextureAnim{});
    instance.ApplyOverrides();
    EXPECT_EQ(material.texture, 5u);

    struct Case {
        bool                  loop;
        std::vector<uint32_t> shown;
    };
    // With 100 ms between applies, the first texture shows twice at the start. After that each
    // apply steps on: without a loop 3 stays, with one it goes back to 1, which then shows once.
    for (const Case& c : {Case{false, {1, 1, 2, 3, 3, 3}}, Case{true, {1, 1, 2, 3, 1, 2}}}) {
        SCOPED_TRACE(c.loop);
        instance.SetTextureAnim(0, MeshTextureAnim{{1, 2, 3}, 100, c.loop});
        std::vector<uint32_t> shown;
        for (int frame = 0; frame < 6; ++frame) {
            instance.ApplyOverrides();
            shown.push_back(material.texture);
            instance.RestoreOverrides();
            // The material's own texture must return after each frame, or the next apply would
            // save an animation frame as the original.
            EXPECT_EQ(material.texture, 5u);
            m_clock.Advance(100);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

}  // namespace
