#include "system/BillboardSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Gfx2dFixture.h"
#include "system/SceneMgr.h"
#include "system/VertexFormat.h"

namespace {

class Billboards : public Gfx2dTest {
protected:
    // The vertices of the scene's one draw, in index order.
    std::vector<VtxPosColorTex> DrawOnce() {
        m_device->draws.clear();
        EXPECT_EQ(m_device->BeginScene(), DevResult::Ok);
        m_scene.Update();
        m_scene.Render();
        m_device->EndScene();
        std::vector<VtxPosColorTex> out;
        EXPECT_EQ(m_device->draws.size(), 1u);
        if (!m_device->draws.empty()) {
            const CapturedDraw& draw = m_device->draws[0];
            for (size_t i = 0; i < draw.VertexCount(); ++i) {
                out.push_back(draw.Vertex<VtxPosColorTex>(i));
            }
        }
        return out;
    }

    CSceneMgr m_scene;
};

void ExpectCorner(const VtxPosColorTex& v, Vec3 p, Vec2 uv) {
    EXPECT_NEAR(v.x, p.x, 1e-4f);
    EXPECT_NEAR(v.y, p.y, 1e-4f);
    EXPECT_NEAR(v.z, p.z, 1e-4f);
    EXPECT_FLOAT_EQ(v.u, uv.x);
    EXPECT_FLOAT_EQ(v.v, uv.y);
}

TEST_F(Billboards, ThePoolHoldsTwoHundredFiftySixAcrossAllSets) {
    std::unique_ptr<CBillboardSet> first(CBillboardSet::New());
    std::unique_ptr<CBillboardSet> second(CBillboardSet::New());
    for (uint32_t i = 0; i < 200; ++i) {
        ASSERT_NE(first->CreateBillboard({}, {1, 1}), nullptr);
    }
    for (uint32_t i = 0; i < 56; ++i) {
        ASSERT_NE(second->CreateBillboard({}, {1, 1}), nullptr);
    }
    EXPECT_EQ(second->CreateBillboard({}, {1, 1}), nullptr);
    EXPECT_TRUE(m_log.Holds("Billboard pool exhausted!"));
    EXPECT_EQ(first->GetBillboards().size(), 200u) << "existing billboards are untouched";

    first.reset();  // its billboards go back to the pool
    EXPECT_EQ(CBillboardSet::GetFreeCount(), 200u);
    Billboard* const again = second->CreateBillboard({1, 2, 3}, {4, 5});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->colour, 0xFFFFFFFFu);
    EXPECT_EQ(again->rotation, 0.0f);

    second.reset();  // the last set frees the pool; the next one fills it again
    EXPECT_EQ(CBillboardSet::GetFreeCount(), 0u);
    std::unique_ptr<CBillboardSet> third(CBillboardSet::New());
    EXPECT_EQ(CBillboardSet::GetFreeCount(), BILLBOARD_POOL_SIZE);
}

TEST_F(Billboards, QuadsFaceTheCameraAndUseTheirFrame) {
    auto* set = CBillboardSet::New();
    m_scene.GetRoot()->AddChild(set);
    set->CreateBillboard({3, 4, 5}, {2, 1});

    // An unturned camera: the quad spans one unit left and right, half a unit up and down.
    std::vector<VtxPosColorTex> v = DrawOnce();
    ASSERT_EQ(v.size(), 6u);  // (0, 2, 1) and (1, 2, 3)
    ExpectCorner(v[0], {2, 3.5f, 5}, {0, 1});
    ExpectCorner(v[1], {2, 4.5f, 5}, {0, 0});
    ExpectCorner(v[2], {4, 3.5f, 5}, {1, 1});
    ExpectCorner(v[5], {4, 4.5f, 5}, {1, 0});
    EXPECT_FALSE(m_device->GetRenderState(RenderState::Lighting));

    // A camera turned 90 degrees about y: the quad turns with it, around its own position.
    SceneView view           = m_scene.GetView();
    view.inverseViewRotation = MatrixRotationY(MRV_PI / 2);
    m_scene.SetView(view);
    v = DrawOnce();
    ASSERT_EQ(v.size(), 6u);
    ExpectCorner(v[0], {3, 3.5f, 6}, {0, 1});
    ExpectCorner(v[5], {3, 4.5f, 4}, {1, 0});

    // A frame with its flag takes the rectangle of the texture surface; the set moves them.
    TexFrame frame = m_textures->CreateFrame("board", 64, 32, TEXKIND_PLAIN, TexFormat::A8R8G8B8);
    frame.left = 16, frame.top = 8, frame.right = 48, frame.bottom = 24, frame.flag = 1;
    set->SetTexFrame(frame);
    set->m_facing = BillboardFacing::Flat;
    set->SetPositionXYZ(0, 10, 0);
    v = DrawOnce();
    ASSERT_EQ(v.size(), 6u);
    ExpectCorner(v[0], {-1, -0.5f, 0}, {0.25f, 0.75f});
    ExpectCorner(v[5], {1, 0.5f, 0}, {0.75f, 0.25f});
    EXPECT_EQ(m_device->draws[0].world(3, 1), 10.0f);
}

}  // namespace
