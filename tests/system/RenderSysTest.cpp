/*
 * Tests the render system against a recording device, which keeps the states and calls it is
 * given, so a test can check what reached the device. Start creates the device, sets its
 * capabilities and hands it to a new CRenderSysD3D; the fixture keeps a raw pointer for looking at
 * the device and for making it fail. Tests that examine the call list clear it first, so that
 * earlier calls do not count. Others choose the results of presenting, resetting or reading pixels
 * to go through device loss and error handling.
 */
#include "system/RenderSysD3D.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "../support/TestSupport.h"
#include "platform/MrvException.h"
#include "platform/RenderDeviceRecording.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderObject.h"
#include "system/RenderStateBatchMgrD3D.h"
#include "system/VertexFormat.h"

namespace {

class RenderSys : public ::testing::Test {
protected:
    void SetUp() override { Start(); }

    // SetUp calls this with the default, and a test that needs other capabilities calls it again
    // to replace both objects. The capabilities are set before the device is handed over, so the
    // render system never sees other values.
    void Start(bool stretchCopies = true) {
        // Being static, this value would carry over from one test to the next.
        CRenderSysD3D::s_stretchCopyWorks             = false;
        auto device                                   = std::make_unique<CRecordingDevice>();
        device->MutableCaps().stretchRectFromTextures = stretchCopies;
        device->MutableCaps().nonPow2Conditional      = stretchCopies;
        // Taken before the move below, after which `device` is null.
        m_device                                      = device.get();
        m_sys                                         = std::make_unique<CRenderSysD3D>();
        m_sys->InitializeWithDevice(std::move(device));
    }

    uint32_t Rs(RenderState state) const { return m_device->GetRenderState(state); }

    std::unique_ptr<CRenderSysD3D> m_sys;
    // Not owned: the device belongs to m_sys, so this pointer is good only as long as that object
    // keeps the device.
    CRecordingDevice*              m_device = nullptr;
};

TEST_F(RenderSys, FrameCallsArriveInOrder) {
    m_device->ClearCalls();
    // SwapBuffers accounts for the Present. BeginScene then makes two device calls, a Clear
    // followed by the device's own BeginScene.
    m_sys->SwapBuffers();
    ASSERT_TRUE(m_sys->BeginScene());
    m_sys->BeginStandInTarget();  // no substitute: nothing
    m_sys->Begin2D();
    const VtxScreenColorTex quad[4] = {};
    EXPECT_EQ(m_sys->DrawQuads(VtxFmtScreenColorTex, quad, 1), 1u);
    m_sys->PresentStandIn();
    m_sys->Clear(DevClear::ZBuffer, 0, 1.0f, 0);
    m_sys->EndScene();
    // Both buffers are written and unlocked before they are bound and drawn from. The draw is
    // followed directly by the second Clear, which shows that PresentStandIn made no call without
    // a substitute.
    const std::vector<DevCall> expected = {
        DevCall::Present,         DevCall::Clear,        DevCall::BeginScene,
        DevCall::SetTransform,    DevCall::SetTransform, DevCall::SetTransform,
        DevCall::SetRenderState,  DevCall::SetFvf,       DevCall::LockBuffer,
        DevCall::UnlockBuffer,    DevCall::LockBuffer,   DevCall::UnlockBuffer,
        DevCall::SetStreamSource, DevCall::SetIndices,   DevCall::DrawIndexedPrimitive,
        DevCall::Clear,           DevCall::EndScene,
    };
    EXPECT_EQ(m_device->GetCallKinds(), expected);
    // One quad is drawn as two triangles.
    EXPECT_EQ(m_device->GetDrawnPrimitives(), 2u);
    const DevCallRecord& firstClear = m_device->GetCalls()[1];
    EXPECT_EQ(firstClear.a, DevClear::Target | DevClear::ZBuffer);
    EXPECT_EQ(firstClear.b, 0u);
}

// The test sets nothing itself, so these values are what InitializeWithDevice leaves on the
// device. Code that relies on a default without setting it depends on them.
TEST_F(RenderSys, DefaultStatesAfterStart) {
    EXPECT_EQ(Rs(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(Rs(RenderState::ZEnable), 1u);
    EXPECT_EQ(Rs(RenderState::Lighting), 1u);
    EXPECT_EQ(Rs(RenderState::AlphaFunc), DevCmp::Always);
    EXPECT_EQ(Rs(RenderState::CullMode), DevCull::CounterClockwise);
    EXPECT_EQ(Rs(RenderState::Ambient), 0xFFAAAAAFu);
    EXPECT_EQ(Rs(RenderState::DiffuseMaterialSource), DevMaterialSource::Material);
    EXPECT_EQ(m_device->GetTextureStageState(0, TextureStageState::ColorArg2), DevTexArg::Diffuse);
    EXPECT_EQ(m_device->GetTextureStageState(0, TextureStageState::AlphaOp), DevTexOp::Modulate);
    // A disabled colour operation ends the chain of texture stages, so only stage 0 takes part by
    // default.
    EXPECT_EQ(m_device->GetTextureStageState(1, TextureStageState::ColorOp), DevTexOp::Disable);
    EXPECT_EQ(m_device->GetSamplerState(0, SamplerState::MinFilter), DevFilter::Linear);
    EXPECT_EQ(m_device->GetSamplerState(0, SamplerState::MipFilter), DevFilter::Point);
}

// Values past the end of an enum are covered too, and their results differ from one mapping to the
// next: compare function 8 gives 0, blend factor 10 gives DEV_FORCE_DWORD, and blend operation 5
// gives DEV_FORCE_DWORD while 9 gives Add.
TEST_F(RenderSys, EngineEnumsMapToDeviceValues) {
    const struct {
        uint32_t actual, expected;
    } cases[] = {
        {MapBlendFactor(BlendFactor::Zero), DevBlend::Zero},
        {MapBlendFactor(BlendFactor::InvDestColor), DevBlend::InvDestColor},
        {MapBlendFactor(static_cast<BlendFactor>(10)), DEV_FORCE_DWORD},
        {MapCompareFunc(CompareFunc::Never), DevCmp::Never},
        {MapCompareFunc(CompareFunc::Always), DevCmp::Always},
        {MapCompareFunc(CompareFunc::Greater), DevCmp::Greater},
        {MapCompareFunc(static_cast<CompareFunc>(8)), 0},
        {MapCullMode(CullMode::None), DevCull::None},
        {MapCullMode(CullMode::CounterClockwise), DevCull::CounterClockwise},
        {MapSamplerStateKind(static_cast<SamplerStateKind>(3)), DEV_FORCE_DWORD},
        {MapTextureFilter(TextureFilter::Anisotropic), DevFilter::Anisotropic},
        {MapTextureFilter(static_cast<TextureFilter>(4)), DEV_FORCE_DWORD},
        {MapTextureAddress(TextureAddress::Clamp), DevAddress::Clamp},
        {MapTextureAddress(static_cast<TextureAddress>(3)), DEV_FORCE_DWORD},
        {MapBlendOp(BlendOp::Max), DevBlendOp::Max},
        {MapBlendOp(static_cast<BlendOp>(5)), DEV_FORCE_DWORD},
        {MapBlendOp(static_cast<BlendOp>(9)), DevBlendOp::Add},
    };
    // The rows have no name, so the index is printed to find the one that failed.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
    }
}

TEST_F(RenderSys, BlendAndAlphaTestSwitchOffForTheirNeutralValues) {
    m_sys->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    EXPECT_EQ(Rs(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(Rs(RenderState::SrcBlend), DevBlend::SrcAlpha);
    EXPECT_EQ(Rs(RenderState::DestBlend), DevBlend::InvSrcAlpha);
    // One times the source plus zero times the target is the source itself, so blending is
    // switched off and no factors are sent.
    m_sys->SetBlend(BlendFactor::One, BlendFactor::Zero);
    EXPECT_EQ(Rs(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(Rs(RenderState::SrcBlend), DevBlend::SrcAlpha) << "factors left alone";

    m_sys->SetAlphaTest(CompareFunc::Greater, 0x40);
    EXPECT_EQ(Rs(RenderState::AlphaTestEnable), 1u);
    EXPECT_EQ(Rs(RenderState::AlphaRef), 0x40u);
    EXPECT_EQ(Rs(RenderState::AlphaFunc), DevCmp::Greater);
    // Always lets each pixel pass whatever the reference is, so the test is switched off. The new
    // reference 0x99 is not sent and 0x40 stays.
    m_sys->SetAlphaTest(CompareFunc::Always, 0x99);
    EXPECT_EQ(Rs(RenderState::AlphaTestEnable), 0u);
    EXPECT_EQ(Rs(RenderState::AlphaRef), 0x40u);
}

TEST_F(RenderSys, RenderObjectAppliesItsStatesInOrder) {
    // Render applies the states and draws nothing, so the call list holds state changes alone.
    struct CQuad : CRenderObject {
        void Render() override { ApplyStates(); }
    } object;
    m_device->ClearCalls();
    object.Render();
    std::vector<std::pair<uint32_t, uint32_t>> states;
    for (const DevCallRecord& call : m_device->GetCalls()) {
        // Stops at a call of another kind, whose a and b would not be a state and its value.
        ASSERT_EQ(call.call, DevCall::SetRenderState);
        states.emplace_back(call.a, call.b);
    }
    const auto rs = [](RenderState s) { return static_cast<uint32_t>(s); };
    // Compared as a list, so the order counts as well as the values. The object was left as
    // constructed, which makes these its defaults.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {rs(RenderState::AlphaBlendEnable), 0},
        {rs(RenderState::DepthBias), 0},
        {rs(RenderState::ZEnable), 1},
        {rs(RenderState::ZWriteEnable), 1},
        {rs(RenderState::Lighting), 1},
        {rs(RenderState::AlphaTestEnable), 0},
        {rs(RenderState::CullMode), DevCull::CounterClockwise},
    };
    EXPECT_EQ(states, expected);
}

TEST_F(RenderSys, StaleTextureHandlesUnbindTheStage) {
    const TextureId texture = m_device->CreateTexture({8, 8, 1, TexFormat::A8R8G8B8, 0});
    m_sys->SetTexture(0, texture);
    EXPECT_EQ(m_device->GetTexture(0), texture);
    // The texture is released at the device, without telling the render system, and the old handle
    // is then set again. The stage must end up empty, not bound to a texture that is gone.
    m_device->ReleaseTexture(texture);
    m_sys->SetTexture(0, texture);
    EXPECT_EQ(m_device->GetTexture(0), 0u);
    m_sys->SetTexture(0, 0x00070001u);  // out of range
    EXPECT_EQ(m_device->GetTexture(0), 0u);
}

TEST_F(RenderSys, LostDeviceSkipsFramesUntilItIsRestored) {
    // Kept to tell a buffer made anew after the reset from the old one.
    const BufferId ringBefore = m_sys->GetBufferMgr()->GetSharedVertexBuffer(0)->GetDeviceBuffer();
    m_sys->SetDepth(false, false);  // to see the default block applied again
    m_device->SetPresentResult(DevResult::DeviceLost);
    // A lost device is an expected state: it comes back as a result and sets the lost flag,
    // without an exception.
    EXPECT_EQ(m_sys->SwapBuffers(), DevResult::DeviceLost);
    EXPECT_TRUE(m_sys->IsLost());

    // While the device still reports DeviceLost it cannot be reset, so BeginScene only skips the
    // frame.
    m_device->SetCooperativeLevel(DevResult::DeviceLost);
    EXPECT_FALSE(m_sys->BeginScene());
    // DeviceNotReset means that a reset is now possible. BeginScene does it within this call,
    // which makes the buffers again and applies the default states, but it still returns false and
    // leaves the lost flag set.
    m_device->SetCooperativeLevel(DevResult::DeviceNotReset);
    EXPECT_FALSE(m_sys->BeginScene()) << "the restoring frame is skipped too";
    EXPECT_TRUE(m_sys->IsLost());
    EXPECT_NE(m_sys->GetBufferMgr()->GetSharedVertexBuffer(0)->GetDeviceBuffer(), ringBefore)
        << "default-pool buffers are made again";
    EXPECT_EQ(Rs(RenderState::ZEnable), 1u) << "the default block is recorded and applied";

    m_device->SetCooperativeLevel(DevResult::Ok);
    m_device->SetPresentResult(DevResult::Ok);
    // Only this call, which finds the device ready, clears the lost flag and lets drawing go on.
    EXPECT_TRUE(m_sys->BeginScene());
    EXPECT_FALSE(m_sys->IsLost());
    m_sys->EndScene();

    // InvalidCall is not a lost device, so waiting for a restore would not help and SwapBuffers
    // throws.
    m_device->SetPresentResult(DevResult::InvalidCall);
    EXPECT_THROW(m_sys->SwapBuffers(), CMrvException);
}

TEST_F(RenderSys, AFailedResetSetsThePendingFlagOnceThenThrows) {
    m_device->SetResetResult(DevResult::InvalidCall);
    // The first failure is only noted in the pending flag. A failure while the flag is set is the
    // one that throws.
    m_sys->RestoreLostDevice();
    EXPECT_TRUE(m_sys->IsResetPending());
    try {
        m_sys->RestoreLostDevice();
        FAIL() << "a second failing reset throws";
    } catch (const CMrvException& e) {
        // The message holds the failed call and the device's name for the result, on separate
        // lines.
        EXPECT_STREQ(e.what(), "Reset()\nD3DERR_INVALIDCALL");
    }
}

TEST_F(RenderSys, StateBlocksAreRecordedAgainAfterAReset) {
    CRenderStateBatchMgrD3D* const manager = m_sys->GetStateBlockMgr();
    // Counts how often it is asked to record. State blocks do not survive a device reset, so the
    // manager has to ask each registered recorder to fill its block again.
    struct CRecorder : IStateBlockRecorder {
        int  recorded = 0;
        void RecordStates(CRenderStateBlockD3D* block) override {
            ++recorded;
            // Between BeginBlock and EndBlock the state goes into the block, so the cull mode
            // takes effect only once the block is applied.
            block->BeginBlock();
            g_pRenderSys->SetCullMode(CullMode::None);
            block->EndBlock();
        }
    } kept, dropped;
    CRenderStateBlockD3D* keptBlock    = manager->CreateAndRegister(0, &kept);
    CRenderStateBlockD3D* droppedBlock = manager->CreateAndRegister(0, &dropped);
    // Registering records nothing by itself. The count of 2 checked below is this call plus the
    // one made after the reset.
    kept.RecordStates(keptBlock);
    // Deleting a block takes it off the manager's list; otherwise the reset would reach a block
    // that is gone.
    delete droppedBlock;
    // The kept block and one that was registered before the two of this test.
    EXPECT_EQ(manager->GetBlockCount(), 2u);
    m_sys->RestoreLostDevice();
    EXPECT_EQ(kept.recorded, 2);
    EXPECT_EQ(dropped.recorded, 0) << "a deleted block is no longer listed";
    EXPECT_TRUE(keptBlock->IsRecorded());
    keptBlock->Apply();
    EXPECT_EQ(Rs(RenderState::CullMode), DevCull::None);
}

TEST_F(RenderSys, SubstituteBackBufferIsHeldAndDropped) {
    Start(false);  // no stretch copies, power-of-two textures only
    m_sys->HoldStandInBackbuffer();
    const TextureId standIn = m_sys->GetStandInBackbuffer();
    ASSERT_NE(standIn, 0u);
    TextureDesc desc;
    ASSERT_TRUE(m_device->GetTextureDesc(standIn, &desc));
    // The back buffer is 800 by 600, and 512 is the largest power of two that fits into either
    // side.
    EXPECT_EQ(desc.width, 512u);
    EXPECT_EQ(desc.height, 512u);

    m_sys->BeginStandInTarget();
    EXPECT_EQ(m_device->GetRenderTarget(0), standIn);
    EXPECT_EQ(m_device->GetViewport().width, 512u);
    // Puts back both the target and the viewport; with the viewport left at 512, later drawing
    // would cover only part of the back buffer.
    m_sys->PresentStandIn();
    EXPECT_EQ(m_device->GetRenderTarget(0), SURFACE_BACKBUFFER);
    EXPECT_EQ(m_device->GetViewport().width, 800u);

    m_sys->HoldStandInBackbuffer();
    // The count covers the holds after the first one, so two holds give 1. Two drops are needed to
    // match them, and the texture stays until the second.
    EXPECT_EQ(m_sys->GetStandInHoldCount(), 1);
    m_sys->DropStandInBackbuffer();
    EXPECT_EQ(m_sys->GetStandInBackbuffer(), standIn);
    m_sys->DropStandInBackbuffer();
    EXPECT_EQ(m_sys->GetStandInBackbuffer(), 0u);
}

TEST_F(RenderSys, RecordedFramesComeBottomRowFirst) {
    m_sys->SetRecordRenderTarget();
    ASSERT_TRUE(m_sys->BeginScene());
    // Called while the scene is still open; the frame is read back only after EndScene.
    m_sys->EndRecordFrame();
    m_sys->EndScene();
    const std::vector<uint8_t> frame = m_sys->ReadRecordFrame();
    // 800 * 600 pixels of 4 bytes each.
    ASSERT_EQ(frame.size(), 1920000u);
    // The first byte of a row carries the low 8 bits of its surface row number, so row 599 gives
    // 87. A row takes 800 * 4 = 3200 bytes, which puts the last buffer row at 3200 * 599.
    EXPECT_EQ(frame[0], 599 & 0xFF) << "buffer row 0 is surface row 599";
    EXPECT_EQ(frame[3200 * 599], 0) << "buffer row 599 is surface row 0";
    EXPECT_EQ(m_device->GetRenderTarget(0), SURFACE_BACKBUFFER);
}

TEST_F(RenderSys, ScreenshotsGoToTheDataFolder) {
    CTempDir   home;
    // The screenshot folder is found through XDG_DATA_HOME, so pointing it at a temporary folder
    // keeps the test out of the user's own files.
    CScopedEnv data("XDG_DATA_HOME", home.Path().string());
    ASSERT_TRUE(m_sys->BeginScene());
    m_sys->Clear(DevClear::Target, 0xFF112233, 1.0f, 0);
    m_sys->EndScene();
    std::tm when{};
    // std::tm counts years from 1900 and months from 0 but days from 1, so these values mean 2
    // January 2024.
    when.tm_year = 2024 - 1900, when.tm_mon = 0, when.tm_mday = 2;
    when.tm_hour = 3, when.tm_min = 4, when.tm_sec = 5;
    EXPECT_EQ(ScreenshotFileName(when), "20240102_030405.bmp");
    ASSERT_TRUE(m_sys->SaveScreenshot(when));
    const std::string bmp = ReadWholeFile(home.Path() / "marivo/screensave/20240102_030405.bmp");
    // 54 bytes of headers, then three bytes per pixel. A row of 2,400 bytes is already a multiple
    // of four, so the format adds no padding.
    ASSERT_EQ(bmp.size(), 54u + 800 * 600 * 3);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bmp[54]), 0x33);  // blue, green, red
    EXPECT_EQ(static_cast<uint8_t>(bmp[55]), 0x22);
    EXPECT_EQ(static_cast<uint8_t>(bmp[56]), 0x11);
}

TEST_F(RenderSys, FailedScreenshotsAreLoggedAndTheClientGoesOn) {
    CTempDir   home;
    CScopedEnv data("XDG_DATA_HOME", home.Path().string());
    EXPECT_FALSE(m_sys->WriteScreenToFile((home.Path() / "shot.gif").string()));
    EXPECT_FALSE(m_sys->WriteScreenToFile((home.Path() / "shot").string()));
    // WriteScreenToFile does not create missing folders.
    EXPECT_FALSE(m_sys->WriteScreenToFile((home.Path() / "no/such/folder/shot.bmp").string()));
    // The extension picks the format, in any case: .bmp and .png are written, while .gif and a
    // name without an extension were refused above.
    EXPECT_TRUE(m_sys->WriteScreenToFile((home.Path() / "shot.BMP").string()));
    EXPECT_TRUE(m_sys->WriteScreenToFile((home.Path() / "shot.png").string()));

    std::tm when{};
    when.tm_year = 100;
    when.tm_mday = 1;
    std::filesystem::create_directories(home.Path() / "marivo");
    // A plain file holds the name of the screenshot folder, so that folder cannot be made. The
    // date above is a valid one, 1 January 2000, and is not the cause.
    WriteWholeFile(home.Path() / "marivo/screensave", "a file in the way");
    EXPECT_FALSE(m_sys->SaveScreenshot(when));

    m_device->SetReadPixelsFail(true);
    // Folder and extension are good here, so only the failing pixel read can stop it.
    EXPECT_FALSE(m_sys->WriteScreenToFile((home.Path() / "shot.bmp").string()));
}

TEST_F(RenderSys, DrawsLargerThanTheRingsAreSplit) {
    const uint32_t              quads = 2000;
    std::vector<VtxPosColorTex> vertices(quads * 4);
    ASSERT_TRUE(m_sys->BeginScene());
    m_device->ClearCalls();
    // The result is the total over all pieces, not the size of the last one.
    EXPECT_EQ(m_sys->DrawQuads(VtxFmtPosColorTex, vertices.data(), quads), quads);
    EXPECT_EQ(m_device->GetDrawnPrimitives(), quads * 2);
    uint32_t draws = 0;
    for (const DevCallRecord& call : m_device->GetCalls()) {
        draws += call.call == DevCall::DrawIndexedPrimitive;
    }
    // Rounded up: 2000 quads need 6 draws, five full ones for 1,705 quads and a sixth for the
    // other 295.
    EXPECT_EQ(draws, (quads + 340) / 341) << "pieces of at most 341 quads (2,046 indices)";

    std::vector<VtxPosColor> triangles(3 * 1000);
    EXPECT_EQ(m_sys->DrawTriangleList(VtxFmtPosColor, triangles.data(), 1000), 1000u);
    m_sys->EndScene();
}

TEST_F(RenderSys, LightsAndTheirLimit) {
    RenderLightDesc spot;
    // The kind is a plain number in this description; 2 has to arrive as LightType::Spot.
    spot.kind  = 2;
    spot.range = 50;
    spot.theta = 0.5f;
    m_sys->SetLight(0, &spot);
    EXPECT_TRUE(m_device->GetState().lightEnabled[0]);
    EXPECT_EQ(m_device->GetState().lights[0].type, LightType::Spot);
    EXPECT_EQ(m_device->GetState().lights[0].range, 50.0f);
    // A null description switches the light off.
    m_sys->SetLight(0, nullptr);
    EXPECT_FALSE(m_device->GetState().lightEnabled[0]);
    m_device->ClearCalls();
    // Valid indexes are 0 to 7. Index 8 is dropped before it reaches the device, so the call list
    // stays empty.
    m_sys->SetLight(8, &spot);  // the device reports 8 lights
    EXPECT_TRUE(m_device->GetCalls().empty());
}

}  // namespace
