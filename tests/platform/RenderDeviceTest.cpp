#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "platform/RenderDeviceRecording.h"

namespace {

TEST(RenderDevice, StateBlocksRecordWithoutApplyingAndApplyOnlyTheirStates) {
    CRecordingDevice device;
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderState(RenderState::Lighting, 0);
    ASSERT_EQ(device.BeginStateBlock(), DevResult::Ok);
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetTextureStageState(1, TextureStageState::ColorOp, DevTexOp::Add);
    device.SetSamplerState(0, SamplerState::AddressU, DevAddress::Clamp);
    const StateBlockId block = device.EndStateBlock();
    ASSERT_NE(block, 0u);
    EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 0u) << "recording applies nothing";

    device.SetRenderState(RenderState::Lighting, 1);
    ASSERT_EQ(device.ApplyStateBlock(block), DevResult::Ok);
    EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(device.GetTextureStageState(1, TextureStageState::ColorOp), DevTexOp::Add);
    EXPECT_EQ(device.GetSamplerState(0, SamplerState::AddressU), DevAddress::Clamp);
    EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 1u) << "not in the block";

    // Capture takes the current values of the block's states.
    device.SetRenderState(RenderState::ZEnable, 0);
    ASSERT_EQ(device.CaptureStateBlock(block), DevResult::Ok);
    device.SetRenderState(RenderState::ZEnable, 1);
    device.ApplyStateBlock(block);
    EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 0u);

    device.ReleaseStateBlock(block);
    EXPECT_EQ(device.ApplyStateBlock(block), DevResult::InvalidCall);
}

TEST(RenderDevice, HandlesGoStaleWhenReleased) {
    CRecordingDevice device;
    const TextureId  first = device.CreateTexture({4, 4, 1, TexFormat::A8R8G8B8, 0});
    ASSERT_NE(first, 0u);
    device.ReleaseTexture(first);
    const TextureId second = device.CreateTexture({4, 4, 1, TexFormat::A8R8G8B8, 0});
    EXPECT_EQ(second & 0xFFFF, first & 0xFFFF) << "the slot is reused";
    EXPECT_NE(second, first) << "with a new generation";
    TextureDesc desc;
    EXPECT_FALSE(device.GetTextureDesc(first, &desc));
    EXPECT_TRUE(device.GetTextureDesc(second, &desc));
    EXPECT_EQ(device.LockTexture(first, 0, 0).bits, nullptr);
}

// A texture made without FilledWhole reads as zero in every level, even where its storage
// held another texture's pixels: pictures rely on it for their padding.
TEST(RenderDevice, TexturesNotFilledWholeReadAsZero) {
    CRecordingDevice device;
    for (const uint32_t side : {4u, 64u, 128u, 512u}) {
        SCOPED_TRACE("side " + std::to_string(side));
        for (int round = 0; round < 2; ++round) {
            const TextureId filled =
                device.CreateTexture({side, side, 1, TexFormat::A8R8G8B8, DevUsage::FilledWhole});
            const LockedRect dirty = device.LockTexture(filled, 0, 0);
            ASSERT_NE(dirty.bits, nullptr);
            std::memset(dirty.bits, 0xAB, size_t{dirty.pitch} * side);
            device.UnlockTexture(filled, 0);
            device.ReleaseTexture(filled);

            const TextureId clear = device.CreateTexture({side, side, 0, TexFormat::A8R8G8B8, 0});
            TextureDesc     desc;
            ASSERT_TRUE(device.GetTextureDesc(clear, &desc));
            for (uint32_t level = 0; level < desc.levels; ++level) {
                const LockedRect locked = device.LockTexture(clear, level, DevLock::ReadOnly);
                ASSERT_NE(locked.bits, nullptr);
                const auto*  bytes = static_cast<const uint8_t*>(locked.bits);
                const size_t size  = size_t{locked.pitch} * std::max(1u, side >> level);
                EXPECT_EQ(std::count(bytes, bytes + size, 0), static_cast<ptrdiff_t>(size))
                    << "level " << level;
                device.UnlockTexture(clear, level);
            }
            device.ReleaseTexture(clear);
        }
    }
}

TEST(RenderDevice, BufferLocksStayInsideTheBuffer) {
    CRecordingDevice device;
    const BufferId   buffer = device.CreateVertexBuffer(64, DevUsage::Dynamic);
    EXPECT_EQ(device.LockBuffer(buffer, 48, 32, 0), nullptr);
    EXPECT_EQ(device.LockBuffer(buffer, 0xFFFFFFF0u, 32, 0), nullptr) << "no wrap-around";
    void* data = device.LockBuffer(buffer, 32, 32, DevLock::NoOverwrite);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(device.LockBuffer(buffer, 0, 16, 0), nullptr) << "already locked";
    EXPECT_EQ(device.UnlockBuffer(buffer), DevResult::Ok);
    EXPECT_EQ(device.UnlockBuffer(buffer), DevResult::InvalidCall);
}

TEST(RenderDevice, DrawsWaitForObjectsMadeOnOtherThreads) {
    CRecordingDevice device;
    BufferId         buffer = 0;
    std::thread([&] {
        buffer     = device.CreateVertexBuffer(3 * 16, 0);
        void* data = device.LockBuffer(buffer, 0, 0, 0);
        std::memset(data, 0, 48);
        device.UnlockBuffer(buffer);
    }).join();
    device.SetFvf(DevFvf::Xyz | DevFvf::Diffuse);
    device.SetStreamSource(buffer, 0, 16);
    ASSERT_EQ(device.BeginScene(), DevResult::Ok);  // uploads it
    EXPECT_FALSE(device.IsBufferPending(buffer));
    device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    EXPECT_EQ(device.GetDrawCount(), 1u);

    // Filled again on another thread during the frame: this frame skips it.
    std::thread([&] {
        device.LockBuffer(buffer, 0, 0, 0);
        device.UnlockBuffer(buffer);
    }).join();
    device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    EXPECT_EQ(device.GetDrawCount(), 1u);
    device.EndScene();
    device.BeginScene();
    device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    EXPECT_EQ(device.GetDrawCount(), 2u);

    // A buffer the owner thread holds locked is not drawn either.
    device.LockBuffer(buffer, 0, 0, 0);
    device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    EXPECT_EQ(device.GetDrawCount(), 2u);
    device.UnlockBuffer(buffer);
}

TEST(RenderDevice, DrawsOutsideASceneDrawNothing) {
    CRecordingDevice device;
    const float      tri[9] = {};
    device.SetFvf(DevFvf::Xyz);
    device.DrawPrimitiveUp(PrimitiveType::TriangleList, 1, tri, 12);
    EXPECT_EQ(device.GetDrawCount(), 0u);
    device.BeginScene();
    device.DrawPrimitiveUp(PrimitiveType::TriangleList, 1, tri, 12);
    EXPECT_EQ(device.GetDrawCount(), 1u);
    EXPECT_EQ(device.GetState().streamSource, 0u) << "a draw from memory forgets the stream";
}

TEST(RenderDevice, ADiscardedScreenKeepsItsPictureWhileOtherTargetsStillDraw) {
    CRecordingDevice device;
    const float      tri[9] = {};
    device.SetFvf(DevFvf::Xyz);
    device.BeginScene();
    device.Clear(DevClear::Target, 0xFF102030u, 1.0f, 0);
    device.SetScreenDiscarded(true);
    device.Clear(DevClear::Target, 0xFFFFFFFFu, 1.0f, 0);
    device.DrawPrimitiveUp(PrimitiveType::TriangleList, 1, tri, 12);
    EXPECT_EQ(device.GetDrawCount(), 0u);
    const TextureId target =
        device.CreateTexture({32, 32, 1, TexFormat::A8R8G8B8, DevUsage::RenderTarget});
    ASSERT_EQ(device.SetRenderTarget(0, target), DevResult::Ok);
    device.DrawPrimitiveUp(PrimitiveType::TriangleList, 1, tri, 12);
    EXPECT_EQ(device.GetDrawCount(), 1u) << "a portrait or photo target is drawn all the same";
    device.SetRenderTarget(0, SURFACE_BACKBUFFER);
    device.EndScene();
    device.SetPresentResult(DevResult::DeviceLost);
    EXPECT_EQ(device.Present(), DevResult::Ok) << "nothing is presented";

    std::vector<uint8_t> bgra;
    uint32_t             width = 0, height = 0;
    ASSERT_EQ(device.ReadPixels(SURFACE_BACKBUFFER, &bgra, &width, &height), DevResult::Ok);
    EXPECT_EQ(bgra[0], 0x30);
    EXPECT_EQ(bgra[2], 0x10) << "the screen holds its last drawn picture";

    device.SetScreenDiscarded(false);
    device.BeginScene();
    device.DrawPrimitiveUp(PrimitiveType::TriangleList, 1, tri, 12);
    EXPECT_EQ(device.GetDrawCount(), 2u);
    EXPECT_EQ(device.Present(), DevResult::DeviceLost);
}

TEST(RenderDevice, FormatSizes) {
    EXPECT_EQ(FvfVertexSize(DevFvf::Xyz | DevFvf::Diffuse), 16u);
    EXPECT_EQ(FvfVertexSize(DevFvf::Xyz | DevFvf::Diffuse | DevFvf::Tex1), 24u);
    EXPECT_EQ(FvfVertexSize(DevFvf::XyzRhw | DevFvf::Diffuse | DevFvf::Tex1), 28u);
    EXPECT_EQ(FvfVertexSize(DevFvf::Xyz | DevFvf::Normal | DevFvf::Tex2), 40u);
    // Blend betas follow the position; the index beta is one of them.
    EXPECT_EQ(FvfVertexSize(DevFvf::XyzB1), 16u);
    EXPECT_EQ(FvfVertexSize(DevFvf::XyzB2 | DevFvf::LastBetaUbyte4 | DevFvf::Normal | DevFvf::Tex1),
              40u);
    EXPECT_EQ(FvfVertexSize(DevFvf::XyzB5 | DevFvf::Diffuse), 36u);
    EXPECT_EQ(FvfBetaCount(DevFvf::XyzB4 | DevFvf::LastBetaUbyte4), 4u);
    EXPECT_EQ(FvfBetaCount(DevFvf::XyzRhw), 0u);
    EXPECT_EQ(TexLevelSize(TexFormat::Dxt1, 8, 8), 32u);
    EXPECT_EQ(TexLevelSize(TexFormat::Dxt5, 2, 2), 16u) << "a partial block is a whole block";
    EXPECT_EQ(TexLevelSize(TexFormat::R5G6B5, 3, 5), 30u);
}

TEST(RenderDevice, BlendPaletteEntryZeroIsTheWorldTransform) {
    CRecordingDevice device;
    const Matrix     moved = MatrixTranslation(1, 2, 3);
    device.SetWorldMatrix(0, moved);
    EXPECT_TRUE(device.GetTransform(TransformType::World).m[3][1] == 2.0f);
    device.SetWorldMatrix(7, MatrixTranslation(7, 0, 0));
    EXPECT_EQ(device.GetWorldMatrix(7).m[3][0], 7.0f);
    EXPECT_EQ(device.GetWorldMatrix(0).m[3][2], 3.0f);
    device.SetWorldMatrix(DEV_MAX_BLEND_MATRICES, moved);  // past the palette: ignored
    EXPECT_EQ(device.GetCalls().back().a, 256u + 7u);
}

}  // namespace
