// Trail strips: fill before drawing, the fading head and the draw call's size.

#include <gtest/gtest.h>

#include "platform/RenderDeviceRecording.h"
#include "system/RenderSysD3D.h"
#include "world/TrailStrip.h"

namespace {

// Gives each test a render system on top of a device that logs its calls, so a test can count
// draws without a real graphics device.
class TrailStrips : public ::testing::Test {
protected:
    TrailStrips() {
        auto device = std::make_unique<CRecordingDevice>();
        // The raw pointer is taken before the move, which empties the unique_ptr; the tests read
        // the call log through it afterwards.
        m_device    = device.get();
        m_render.InitializeWithDevice(std::move(device));
    }
    // The indexed draws of one Render, with the triangle count of the last.
    int Render(CTrailStrip& strip, uint32_t* triangles = nullptr) {
        // Clearing first makes the count belong to this Render alone, not to earlier SetHead or
        // Render calls. Without a draw, *triangles is left as the caller set it.
        m_device->ClearCalls();
        strip.Render(&m_render);
        int draws = 0;
        for (const DevCallRecord& call : m_device->GetCalls()) {
            if (call.call == DevCall::DrawIndexedPrimitive) {
                ++draws;
                if (triangles != nullptr) {
                    *triangles = call.c;
                }
            }
        }
        return draws;
    }

    CRenderSysD3D     m_render;
    CRecordingDevice* m_device = nullptr;
};

TEST_F(TrailStrips, AStripIsFirstDrawnAfterTwiceItsLengthInShifts) {
    CTrailStrip strip;
    ASSERT_TRUE(strip.Create(16, 0, 0xFFFFFFFF));
    for (int shift = 1; shift <= 32; ++shift) {
        strip.SetHead(&m_render, {0, 1, static_cast<float>(shift)},
                      {0, 0, static_cast<float>(shift)});
        // Pass k checks the state after k - 1 shifts, so the last check here follows 31 shifts and
        // the 32nd comes just after it. With 16 segments, 31 must draw nothing and 32 must draw.
        EXPECT_EQ(Render(strip), 0) << "after " << shift - 1 << " shifts";
        strip.Shift();
    }
    uint32_t triangles = 0;
    EXPECT_EQ(Render(strip, &triangles), 1);
    EXPECT_EQ(triangles, 4u * 16) << "4n triangles";
    EXPECT_TRUE(strip.IsFull());

    strip.Reset();
    EXPECT_EQ(Render(strip), 0) << "a reset strip fills again";
    // No SetHead is needed here: the shifts alone count towards filling the strip again.
    for (int shift = 0; shift < 32; ++shift) {
        strip.Shift();
    }
    EXPECT_EQ(Render(strip), 1);
    strip.FreeBuffers();
}

TEST_F(TrailStrips, TheHeadFadesInFromBlack) {
    CTrailStrip strip;
    ASSERT_TRUE(strip.Create(4, 0, 0xFF80C0FF));
    const VtxPosColorTex* v = strip.GetVertices();
    EXPECT_EQ(v[0].color, 0u);
    EXPECT_EQ(v[1].color, 0u);
    EXPECT_EQ(v[3].color, 0xFF80C0FFu) << "point 1 has the strip colour";
    EXPECT_FLOAT_EQ(v[3].u, 0.25f);
    EXPECT_FLOAT_EQ(v[2].u, 0.125f) << "the first centre sits halfway";
    // Each point takes three vertices: two edge vertices at 3k and 3k + 1, then the centre at 3k +
    // 2. Four segments end at point 4, vertex 12, and u is k / 4, so point 1 has 0.25.
    EXPECT_FLOAT_EQ(v[3 * 4].u, 1.0f) << "the tail at u 1";
    const uint16_t* i       = strip.GetIndices();
    // Four triangles fan round centre vertex 2 and cover the quad 0, 1, 4, 3. The next segment
    // begins 12 indices later with 3 added, as its first corner is vertex 3.
    const uint16_t  first[] = {0, 1, 2, 0, 2, 3, 2, 1, 4, 3, 2, 4};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(i[k], first[k]) << k;
    }
    EXPECT_EQ(i[12], 3) << "segment 1 starts at vertex 3";
}

TEST_F(TrailStrips, ShiftsMovePointsTowardsTheTail) {
    CTrailStrip strip;
    ASSERT_TRUE(strip.Create(3, 0, 0xFFFFFFFF));
    strip.SetHead(&m_render, {0, 2, 0}, {0, 0, 0});
    strip.Shift();
    strip.SetHead(&m_render, {1, 2, 0}, {1, 0, 0});
    const VtxPosColorTex* v = strip.GetVertices();
    EXPECT_EQ(v[3].x, 0.0f);
    EXPECT_EQ(v[3].y, 2.0f);
    EXPECT_EQ(v[0].x, 1.0f);
    // The centre equals the mean of its four corners: x is (1 + 1 + 0 + 0) / 4 and y is (2 + 0 + 2
    // + 0) / 4.
    EXPECT_FLOAT_EQ(v[2].x, 0.5f) << "the first centre between points 0 and 1";
    EXPECT_FLOAT_EQ(v[2].y, 1.0f);
}

TEST_F(TrailStrips, CountsTheSharedRingCannotHoldAreRefused) {
    CTrailStrip strip;
    EXPECT_FALSE(strip.Create(0, 0, 0));
    EXPECT_FALSE(strip.Create(CTrailStrip::MAX_SEGMENTS + 1, 0, 0));
    // The same object is used after two refusals, so a failed Create must leave it ready for
    // another try.
    EXPECT_TRUE(strip.Create(CTrailStrip::MAX_SEGMENTS, 0, 0));
    for (int shift = 0; shift < 2 * CTrailStrip::MAX_SEGMENTS; ++shift) {
        strip.Shift();
    }
    EXPECT_EQ(Render(strip), 1);
}

}  // namespace
