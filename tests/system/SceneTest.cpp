#include "system/SceneMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "platform/RenderDeviceRecording.h"
#include "system/LightNode.h"
#include "system/RenderObject.h"
#include "system/RenderSysD3D.h"
#include "system/SceneNode.h"

namespace {

void ExpectVec(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

std::vector<const CSceneNode*> Children(const CSceneNode& parent) {
    std::vector<const CSceneNode*> out;
    for (const CSceneNode* c = parent.GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        out.push_back(c);
    }
    return out;
}

// Counts its own destruction, to show what a parent's death takes with it.
class CCountedNode : public CSceneNode {
public:
    explicit CCountedNode(int* deaths) : m_deaths(deaths) {}
    ~CCountedNode() override { ++*m_deaths; }

private:
    int* m_deaths;
};

TEST(SceneNode, TransformsPropagateFromParentToChild) {
    CSceneNode parent;
    auto*      child = new CSceneNode;
    auto*      grand = new CSceneNode;
    parent.AddChild(child);
    child->AddChild(grand);
    parent.SetPositionXYZ(10, 0, 0);
    parent.SetScale(2, 2, 2);
    parent.SetRotationPYR(0, MRV_PI / 2, 0);  // yaw 90 degrees: +x turns to -z
    child->SetPositionXYZ(1, 0, 0);
    grand->SetPositionXYZ(0, 3, 0);
    parent.UpdateWorldTransform(false);
    ExpectVec(child->GetWorldPosition(), {10, 0, -2});
    ExpectVec(child->GetWorldScale(), {2, 2, 2});
    ExpectVec(grand->GetWorldPosition(), {10, 6, -2});
    EXPECT_FALSE(child->IsDirty());

    // Only the parent moves; its clean descendants follow in the same update.
    parent.SetPositionXYZ(0, 0, 0);
    parent.UpdateWorldTransform(false);
    ExpectVec(grand->GetWorldPosition(), {0, 6, -2});

    // Ignore parent keeps the local transform as the world one.
    grand->m_ignoreParent = 1;
    parent.SetPositionXYZ(50, 50, 50);
    parent.UpdateWorldTransform(false);
    ExpectVec(grand->GetWorldPosition(), {0, 3, 0});
    ExpectVec(grand->GetWorldScale(), {1, 1, 1});

    // A frozen node keeps its world transform.
    child->m_frozen = 1;
    parent.SetPositionXYZ(0, 0, 0);
    parent.UpdateWorldTransform(false);
    ExpectVec(child->GetWorldPosition(), {50, 50, 48});
}

TEST(SceneNode, ChildListLinksAndUnlinks) {
    CSceneNode parent;
    auto*      a = new CSceneNode;
    auto*      b = new CSceneNode;
    auto*      c = new CSceneNode;
    EXPECT_EQ(parent.AddChild(a), nullptr);
    EXPECT_EQ(parent.AddChild(b), nullptr);
    EXPECT_EQ(parent.AddChild(c), nullptr);
    EXPECT_EQ(parent.AddChild(b), b);  // already there: one entry
    EXPECT_EQ(Children(parent), (std::vector<const CSceneNode*>{c, b, a}));

    EXPECT_EQ(parent.RemoveChild(b), c);  // the previous sibling
    EXPECT_EQ(parent.RemoveChild(c), a);  // the new head
    EXPECT_EQ(parent.RemoveChild(c), nullptr);
    EXPECT_EQ(c->GetParent(), nullptr);
    delete b;  // detached nodes die without touching their old parent
    delete c;
    EXPECT_EQ(Children(parent), (std::vector<const CSceneNode*>{a}));
}

TEST(SceneNode, ANodeLivesInOneTreeAndNeverUnderItsOwnDescendant) {
    CLogCapture log;
    int         deaths = 0;
    {
        CSceneNode first, second;
        auto*      node  = new CCountedNode(&deaths);
        auto*      inner = new CCountedNode(&deaths);
        first.AddChild(node);
        node->AddChild(inner);
        EXPECT_EQ(second.AddChild(node), nullptr);
        EXPECT_TRUE(Children(first).empty());
        EXPECT_EQ(node->GetParent(), &second);

        // Under itself or under its own child: refused, logged, nothing changes.
        EXPECT_EQ(node->AddChild(node), node);
        EXPECT_EQ(inner->AddChild(node), node);
        EXPECT_EQ(node->GetParent(), &second);
        EXPECT_EQ(Children(*inner).size(), 0u);
        EXPECT_TRUE(log.Holds("descendants"));
    }
    EXPECT_EQ(deaths, 2);  // the second parent destroyed the subtree once
}

// A drawable that notes when it draws.
class CProbe : public CRenderObject {
public:
    CProbe(std::vector<int>* order, int id, int32_t bucket, float key) : m_order(order), m_id(id) {
        m_bucket  = bucket;
        m_sortKey = key;
    }
    void Render() override { m_order->push_back(m_id); }

private:
    std::vector<int>* m_order;
    int               m_id;
};

class CProbeNode : public CSceneNode {
public:
    CProbeNode(std::vector<int>* order, int id, int32_t bucket, float key)
        : m_probe(order, id, bucket, key) {}
    void Collect() override { g_pSceneMgr->AddToBucket(&m_probe); }

    CProbe m_probe;
};

class Scene : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<CRecordingDevice>();
        m_device    = device.get();
        m_render.InitializeWithDevice(std::move(device));
        m_scene.ReserveBuckets();
    }

    bool LightOn(uint32_t slot) const { return m_device->GetState().lightEnabled[slot]; }

    CRenderSysD3D     m_render;
    CRecordingDevice* m_device = nullptr;
    CSceneMgr         m_scene;
};

TEST_F(Scene, BucketsDrawInTheirOrder) {
    std::vector<int> order;
    struct Row {
        int     id;
        int32_t bucket;
        float   key;
    };
    // Queued in reverse list order (the tree walks the newest child first).
    const Row rows[] = {
        {1, 0, 9}, {2, 1, 5}, {3, 2, 1}, {4, 3, 0},  {5, 0, 1},  {6, 1, 1},
        {7, 2, 7}, {8, 3, 0}, {9, 1, 3}, {10, 2, 4}, {11, 7, 0},  // an unknown bucket number draws
                                                                  // with the opaque ones
    };
    for (auto it = std::rbegin(rows); it != std::rend(rows); ++it) {
        m_scene.GetRoot()->AddChild(new CProbeNode(&order, it->id, it->bucket, it->key));
    }
    std::vector<int> passes;
    m_scene.m_effectPass = [&](int32_t pass) {
        passes.push_back(pass);
        order.push_back(-pass);
    };
    m_scene.Render();
    EXPECT_EQ(order, (std::vector<int>{1, 5, 11, 6, 9, 2, -1, 7, 10, 3, -4, 4, 8}));

    // Cleared, not freed, between frames.
    const size_t capacity = m_scene.GetBucket(1).capacity();
    order.clear();
    m_scene.Render();
    EXPECT_EQ(order.size(), 13u);
    EXPECT_EQ(m_scene.GetBucket(1).capacity(), capacity);
    EXPECT_GE(capacity, SCENE_BUCKET_RESERVE);

    m_scene.m_enabled = 0;
    order.clear();
    m_scene.Render();
    EXPECT_TRUE(order.empty());
}

TEST_F(Scene, LightNodesFeedTheDeviceLights) {
    struct Case {
        int      lights;
        uint32_t firstOff;  // slots below are on, from here to 7 off
    };
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{10, 10}}) {
        SCOPED_TRACE(c.lights);
        m_scene.ClearScene();
        for (uint32_t slot = 0; slot < SCENE_LIGHT_SLOTS; ++slot) {
            m_device->LightEnable(slot, true);
        }
        for (int i = 0; i < c.lights; ++i) {
            m_scene.GetRoot()->AddChild(new CLightNode);
        }
        m_device->ClearCalls();
        m_scene.Render();
        uint32_t disabled = 0;
        for (const DevCallRecord& call : m_device->GetCalls()) {
            disabled += call.call == DevCall::LightEnable && call.b == 0 ? 1 : 0;
        }
        EXPECT_EQ(disabled, SCENE_LIGHT_SLOTS - std::min<uint32_t>(c.firstOff, 8));
        for (uint32_t slot = 0; slot < SCENE_LIGHT_SLOTS; ++slot) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(LightOn(slot), slot < c.firstOff);
        }
    }

    // Kinds, and a hidden light leaves the list.
    m_scene.ClearScene();
    auto* point   = new CLightNode;
    point->m_type = 0;
    point->SetPositionXYZ(1, 2, 3);
    auto* hidden               = new CLightNode;
    hidden->m_render.m_visible = false;
    m_scene.GetRoot()->AddChild(point);
    m_scene.GetRoot()->AddChild(hidden);
    m_scene.Render();
    ASSERT_EQ(m_scene.GetLights().size(), 1u);
    EXPECT_EQ(m_device->GetState().lights[0].type, LightType::Point);
    ExpectVec(m_device->GetState().lights[0].position, {1, 2, 3});
    EXPECT_FALSE(LightOn(1));

    m_scene.ClearScene();
    m_scene.ClearScene();  // an empty scene: nothing to do
    EXPECT_EQ(m_scene.GetRoot()->GetFirstChild(), nullptr);
}

TEST(LightNode, DirectionTurnsWithTheWorldRotation) {
    CSceneNode parent;
    auto*      light = new CLightNode;
    parent.AddChild(light);
    light->SetDirection({0, 0, 1});
    parent.UpdateWorldTransform(false);
    ExpectVec(light->GetWorldDirection(), {0, 0, 1});
    parent.SetRotationPYR(0, MRV_PI / 2, 0);
    parent.UpdateWorldTransform(false);
    ExpectVec(light->GetWorldDirection(), {1, 0, 0});
    light->SetDirection({0, -1, 0});  // a new direction alone is turned at the next update
    parent.UpdateWorldTransform(false);
    ExpectVec(light->GetWorldDirection(), {0, -1, 0});
    EXPECT_EQ(light->GetLightDesc().kind, 1);
    ExpectVec(light->GetLightDesc().direction, {0, -1, 0});
}

}  // namespace
