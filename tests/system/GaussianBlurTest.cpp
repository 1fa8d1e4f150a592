/*
 * Checks what a blur effect makes and gives back, using a render system that runs on a recording
 * device instead of real hardware. Each test first builds a BlurRig, whose arguments set the
 * texture stages and the largest texture size the device reports, then constructs a CGaussianBlur
 * and reads back its resources. The blur is not handed the rig, so the rig has to be constructed
 * first and destroyed last.
 */
#include "system/GaussianBlur.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/RenderDeviceRecording.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

struct BlurRig {
    explicit BlurRig(uint32_t stages = 2, uint32_t maxTexture = 4096) {
        // The flag is static and so outlives a rig; setting it here gives each test the same
        // start, whatever ran before.
        CRenderSysD3D::s_stretchCopyWorks             = false;
        auto device                                   = std::make_unique<CRecordingDevice>();
        device->MutableCaps().maxSimultaneousTextures = stages;
        device->MutableCaps().maxTextureWidth         = maxTexture;
        device->MutableCaps().maxTextureHeight        = maxTexture;
        device->MutableCaps().stretchRectFromTextures = false;  // the substitute is kept
        // The raw pointer is taken before the move empties the unique_ptr, and it is good for as
        // long as m_sys keeps the device.
        m_device                                      = device.get();
        m_sys.InitializeWithDevice(std::move(device));
        m_textures = std::make_unique<CTextureMgr>(&m_sys);
    }
    // Members are destroyed in reverse order, so the texture manager goes before the render system
    // it was given a pointer to.
    CRenderSysD3D                m_sys;
    CRecordingDevice*            m_device = nullptr;
    std::unique_ptr<CTextureMgr> m_textures;
};

TEST(GaussianBlur, TapsAreOddAndAtMostSeven) {
    BlurRig rig;
    // An even count goes up to the next odd one, 4 to 5, so that there is a centre tap; 9 is cut
    // to 7.
    const struct { int32_t taps, made; } cases[] = {{3, 3}, {4, 5}, {9, 7}, {1, 1}};
    for (const auto& c : cases) {
        CGaussianBlur blur(128, c.taps, 0);
        EXPECT_EQ(blur.GetTaps(), c.made) << c.taps;
        ASSERT_TRUE(blur.IsReady());
        ASSERT_EQ(blur.GetHorizontalKernel().size(), static_cast<size_t>(c.made));
        // Offsets are counted in texels from the centre tap: 5 taps run from -2/128 to 2/128, and
        // a single tap sits at 0.
        EXPECT_FLOAT_EQ(blur.GetHorizontalKernel()[0].u, static_cast<float>(-(c.made / 2)) / 128);
        EXPECT_FLOAT_EQ(blur.GetVerticalKernel().back().v, static_cast<float>(c.made / 2) / 128);
        EXPECT_FLOAT_EQ(blur.GetVerticalKernel().back().u, 0.0f);
    }
}

TEST(GaussianBlur, HoldsItsResourcesForItsLife) {
    BlurRig      rig;
    const size_t blocks = rig.m_sys.GetStateBlockMgr()->GetBlockCount();
    {
        CGaussianBlur blur(128, 3, 0);
        ASSERT_TRUE(blur.IsReady());
        EXPECT_EQ(g_pGaussianBlur, &blur);
        EXPECT_EQ(rig.m_textures->GetImageWidth(blur.GetTextureA()), 128u);
        EXPECT_NE(rig.m_textures->GetD3DTexture(blur.GetTextureB()), 0u);
        EXPECT_NE(rig.m_sys.GetStandInBackbuffer(), 0u);
        EXPECT_EQ(rig.m_sys.GetStateBlockMgr()->GetBlockCount(), blocks + 2);
        ASSERT_NE(blur.GetVertexBuffer(), nullptr);
        EXPECT_EQ(blur.GetVertexBuffer()->GetStride(), 36u);
        EXPECT_EQ(blur.GetVertexBuffer()->GetCount(), 16u);
        // Construction makes device calls of its own; clearing them leaves just those of Draw to
        // be counted.
        rig.m_device->ClearCalls();
        blur.Draw();  // draws nothing
        EXPECT_TRUE(rig.m_device->GetCalls().empty());
    }
    EXPECT_EQ(g_pGaussianBlur, nullptr);
    EXPECT_EQ(rig.m_sys.GetStandInBackbuffer(), 0u);
    EXPECT_EQ(rig.m_sys.GetStateBlockMgr()->GetBlockCount(), blocks);
    EXPECT_EQ(rig.m_textures->GetLoadedCount(), 0u);
}

TEST(GaussianBlur, PassBlockUsesTheStagesTheDeviceOffers) {
    for (const uint32_t stages : {1u, 2u}) {
        BlurRig       rig(stages);
        CGaussianBlur blur(128, 3, 0);
        ASSERT_TRUE(blur.IsReady());
        EXPECT_EQ(blur.GetStages(), static_cast<int32_t>(stages));
        CRenderDevice& d = *rig.m_sys.GetDevice();
        blur.GetPassBlock()->Apply();
        EXPECT_EQ(d.GetRenderState(RenderState::SrcBlend), DevBlend::One);
        EXPECT_EQ(d.GetRenderState(RenderState::DestBlend), DevBlend::One);
        EXPECT_EQ(d.GetSamplerState(0, SamplerState::AddressU), DevAddress::Clamp);
        EXPECT_EQ(d.GetTextureStageState(1, TextureStageState::ColorOp),
                  stages == 1 ? DevTexOp::Disable : 18u);
        // Applied after the pass block, so the values below show that it undoes the pass: Clamp
        // goes back to Wrap.
        blur.GetRestoreBlock()->Apply();
        EXPECT_EQ(d.GetRenderState(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(d.GetSamplerState(0, SamplerState::AddressU), DevAddress::Wrap);
        EXPECT_EQ(d.GetTextureStageState(1, TextureStageState::ColorOp), DevTexOp::Disable);
    }
}

TEST(GaussianBlur, WithoutItsTexturesNothingIsMade) {
    BlurRig       rig(2, 64);  // the textures cannot be that large
    const size_t  blocks = rig.m_sys.GetStateBlockMgr()->GetBlockCount();
    CGaussianBlur blur(128, 3, 0);
    EXPECT_FALSE(blur.IsReady());
    EXPECT_EQ(rig.m_sys.GetStandInHoldCount(), 0);
    EXPECT_EQ(rig.m_sys.GetStandInBackbuffer(), 0u);
    EXPECT_EQ(rig.m_sys.GetStateBlockMgr()->GetBlockCount(), blocks);
    EXPECT_EQ(blur.GetVertexBuffer(), nullptr);
}

}  // namespace
