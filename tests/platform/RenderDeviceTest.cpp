#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

// Quads drawn texel for texel sample with nearest on the GL: the check must take the engine's
// half-pixel corners, mirrors, parts of a texture and the 2D projection, and refuse any quad
// whose pixels would blend texels.
TEST(RenderDevice, OnlyQuadsDrawnTexelForTexelAreTexelExact) {
    struct Corner {
        float x, y, z, rhw;
        float u, v;
    };
    struct Case {
        const char* name;
        float       x0, y0, x1, y1;  // corners, pixels
        float       u0, v0, u1, v1;
        bool        screen;  // vertices in pixels with rhw, else through the transforms
        bool        perspective;
        float       farRhw;  // the right corners' rhw
        bool        texTransform;
        bool        exact;
    };
    const Case cases[] = {
        {"one to one", 9.5f, 19.5f, 25.5f, 35.5f, 0, 0, 1, 1, true, false, 1, false, true},
        {"part of the texture", 9.5f, 19.5f, 17.5f, 27.5f, 0.25f, 0.25f, 0.75f, 0.75f, true, false,
         1, false, true},
        {"mirrored", 9.5f, 19.5f, 25.5f, 35.5f, 1, 0, 0, 1, true, false, 1, false, true},
        {"half a pixel off", 10, 20, 26, 36, 0, 0, 1, 1, true, false, 1, false, false},
        {"twice the size", 9.5f, 19.5f, 41.5f, 51.5f, 0, 0, 1, 1, true, false, 1, false, false},
        {"squeezed across", 9.5f, 19.5f, 25.5f, 27.5f, 0, 0, 1, 1, true, false, 1, false, false},
        {"rhw differs", 9.5f, 19.5f, 25.5f, 35.5f, 0, 0, 1, 1, true, false, 0.5f, false, false},
        {"texture transform", 9.5f, 19.5f, 25.5f, 35.5f, 0, 0, 1, 1, true, false, 1, true, false},
        {"2D projection", 99.5f, 199.5f, 115.5f, 215.5f, 0, 0, 1, 1, false, false, 1, false, true},
        {"2D projection, off", 100, 200, 116, 216, 0, 0, 1, 1, false, false, 1, false, false},
        {"through a perspective camera", 99.5f, 199.5f, 115.5f, 215.5f, 0, 0, 1, 1, false, true, 1,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingDevice device;
        device.SetMergeQuads(true);
        const TextureId texture = device.CreateTexture({16, 16, 1, TexFormat::A8R8G8B8, 0});
        device.SetTexture(0, texture);
        const uint32_t position = c.screen ? DevFvf::XyzRhw : DevFvf::Xyz;
        device.SetFvf(position | DevFvf::Tex1);
        device.SetTransform(TransformType::Projection,
                            c.perspective ? MatrixPerspectiveFovLH(1.0f, 4.0f / 3.0f, 1, 100)
                                          : MatrixOrthoOffCenterLH(0, 800, 600, 0, 0, 1));
        if (c.perspective) {
            device.SetTransform(TransformType::World, MatrixTranslation(0, 0, 300));
        }
        device.SetTextureStageState(0, TextureStageState::TextureTransformFlags,
                                    c.texTransform ? 2u : 0u);
        const Corner strip[4] = {{c.x0, c.y0, 0.5f, 1, c.u0, c.v0},
                                 {c.x1, c.y0, 0.5f, c.farRhw, c.u1, c.v0},
                                 {c.x0, c.y1, 0.5f, 1, c.u0, c.v1},
                                 {c.x1, c.y1, 0.5f, c.farRhw, c.u1, c.v1}};
        // Without rhw the vertex is three floats and the texture coordinates follow.
        std::vector<float> vertices;
        for (const Corner& corner : strip) {
            vertices.insert(vertices.end(), {corner.x, corner.y, corner.z});
            if (c.screen) {
                vertices.push_back(corner.rhw);
            }
            vertices.insert(vertices.end(), {corner.u, corner.v});
        }
        const uint32_t stride = (c.screen ? 6 : 5) * sizeof(float);
        ASSERT_EQ(device.BeginScene(), DevResult::Ok);
        device.DrawPrimitiveUp(PrimitiveType::TriangleStrip, 2, vertices.data(), stride);
        device.EndScene();
        EXPECT_EQ(device.GetDrawCount(), 1u);
        EXPECT_EQ(device.GetTexelExactDraws(), c.exact ? 1u : 0u);

        // From a vertex buffer the same, and joined to a quad that is not, no longer.
        const BufferId buffer = device.CreateVertexBuffer(8 * stride, 0);
        auto* const    locked = static_cast<uint8_t*>(device.LockBuffer(buffer, 0, 8 * stride, 0));
        ASSERT_NE(locked, nullptr);
        std::memcpy(locked, vertices.data(), 4 * stride);
        std::memcpy(locked + 4 * stride, vertices.data(), 4 * stride);
        reinterpret_cast<float*>(locked + 4 * stride)[0] += 0.25f;  // its first corner moved
        device.UnlockBuffer(buffer);
        device.SetStreamSource(buffer, 0, stride);
        ASSERT_EQ(device.BeginScene(), DevResult::Ok);
        device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
        device.SetTexture(0, 0);  // draws it alone
        device.SetTexture(0, texture);
        device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
        device.DrawPrimitive(PrimitiveType::TriangleStrip, 4, 2);
        device.EndScene();
        EXPECT_EQ(device.GetDrawCount(), 3u);
        EXPECT_EQ(device.GetTexelExactDraws(), c.exact ? 2u : 0u);
    }
}

}  // namespace
