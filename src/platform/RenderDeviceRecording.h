#pragma once

// A render device that draws nothing and keeps every call, for tests of the engine's drawing
// order and state handling. Its back buffer is memory: clears fill it, so read-back and
// screenshots see the clear colour; other surfaces read row r as bytes of r & 0xFF. Device loss and
// failing calls can be staged by hand.

#include <cstdint>
#include <vector>

#include "platform/RenderDevice.h"

struct DevCallRecord {
    DevCall  call;
    uint32_t a = 0, b = 0, c = 0;
};

class CRecordingDevice : public CRenderDevice {
public:
    CRecordingDevice(uint32_t backBufferWidth = 800, uint32_t backBufferHeight = 600);

    const std::vector<DevCallRecord>& GetCalls() const { return m_calls; }
    std::vector<DevCall>              GetCallKinds() const;
    void                              ClearCalls() { m_calls.clear(); }
    uint32_t                          GetDrawnPrimitives() const { return m_drawnPrimitives; }
    uint32_t                          GetDrawCount() const { return m_drawCount; }
    // Quads wait to join as on a device that merges them; the draws that reached the backend
    // texel exact.
    void     SetMergeQuads(bool merge) { m_mergeQuads = merge; }
    uint32_t GetTexelExactDraws() const { return m_texelExactDraws; }

    // Staged results: Present answers presentResult; TestCooperativeLevel and Reset answer
    // theirs until changed.
    void SetPresentResult(DevResult result) { m_presentResult = result; }
    void SetCooperativeLevel(DevResult result) { m_cooperativeLevel = result; }
    void SetResetResult(DevResult result) { m_resetResult = result; }
    void SetReadPixelsFail(bool fail) { m_readPixelsFail = fail; }
    // Capabilities to report; set before the render system reads them.
    DeviceCaps& MutableCaps() { return m_caps; }

    DevResult TestCooperativeLevel() override;
    DevResult Reset() override;

protected:
    void      Record(DevCall call, uint32_t a, uint32_t b, uint32_t c) override;
    DevResult DoPresent() override { return m_presentResult; }
    void      DoClear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    void      DoDraw(const DrawCall& draw) override;
    void      DoUploadTexture(TextureObj& texture) override;
    void      DoUploadBuffer(BufferObj& buffer, uint32_t offset, uint32_t bytes) override;
    void      DoDeleteObject(uint32_t /*kind*/, uint32_t /*name*/) override {}
    DevResult DoSetRenderTarget(SurfaceId /*color*/, SurfaceId /*depth*/) override {
        return DevResult::Ok;
    }
    DevResult DoStretchRect(SurfaceId /*source*/, const DevRect& /*sourceRect*/, SurfaceId /*dest*/,
                            const DevRect& /*destRect*/, bool /*linear*/) override {
        return DevResult::Ok;
    }
    DevResult DoReadPixels(SurfaceId surface, uint32_t width, uint32_t height,
                           uint8_t* bgra) override;

private:
    std::vector<DevCallRecord> m_calls;
    void                       FillPending();

    std::vector<uint8_t> m_backBuffer;                // BGRA
    bool                 m_fillPending      = false;  // a whole clear not yet written out
    uint32_t             m_fillColor        = 0;
    uint32_t             m_nextName         = 1;
    uint32_t             m_drawnPrimitives  = 0;
    uint32_t             m_drawCount        = 0;
    uint32_t             m_texelExactDraws  = 0;
    DevResult            m_presentResult    = DevResult::Ok;
    DevResult            m_cooperativeLevel = DevResult::Ok;
    DevResult            m_resetResult      = DevResult::Ok;
    bool                 m_readPixelsFail   = false;
};
