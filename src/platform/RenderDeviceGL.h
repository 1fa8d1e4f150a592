#pragma once

// The render device on OpenGL 3.3 core. The back buffer is an off-screen framebuffer of the
// game's size, stored top row first as Direct3D's is; Present scales it into the window's
// framebuffer with black bars so that the picture keeps its shape, then swaps.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/RenderContextGL.h"
#include "platform/RenderDevice.h"

class CRenderDeviceGL : public CRenderDevice {
public:
    // The context must be current on the calling thread, which becomes the device's owner.
    // Null with the reason in *error when the context is not usable.
    static std::unique_ptr<CRenderDeviceGL> Create(IGLContext& context, uint32_t backBufferWidth,
                                                   uint32_t backBufferHeight, std::string* error);
    ~CRenderDeviceGL() override;

    // Waits until the GL has drawn everything issued so far.
    void Finish();

private:
    struct Program;

    CRenderDeviceGL(IGLContext& context, uint32_t backBufferWidth, uint32_t backBufferHeight);
    bool     Initialize(std::string* error);
    Program* GetProgram(bool rhw, bool lighting, bool blend = false);
    void     ApplyState(Program& program);
    void     ApplyFixedState();
    void     BindTarget();

    DevResult DoBeginScene() override;
    DevResult DoPresent() override;
    void      DoClear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    void      DoDraw(const DrawCall& draw) override;
    void      DoUploadTexture(TextureObj& texture) override;
    void      DoUploadBuffer(BufferObj& buffer, uint32_t offset, uint32_t bytes) override;
    void      DoDeleteObject(uint32_t kind, uint32_t name) override;
    DevResult DoSetRenderTarget(SurfaceId color, SurfaceId depth) override;
    DevResult DoStretchRect(SurfaceId source, const DevRect& sourceRect, SurfaceId dest,
                            const DevRect& destRect, bool linear) override;
    DevResult DoReadPixels(SurfaceId surface, uint32_t width, uint32_t height,
                           uint8_t* bgra) override;
    // Attaches a surface to the scratch framebuffer for reading or blitting.
    bool AttachForRead(SurfaceId surface, uint32_t framebuffer);

    IGLContext&                           m_context;
    uint32_t                              m_backFbo                  = 0;
    uint32_t                              m_backColor                = 0;
    uint32_t                              m_depth                    = 0;
    uint32_t                              m_targetFbo                = 0;
    uint32_t                              m_scratchFbo[2]            = {};
    uint32_t                              m_vao                      = 0;
    uint32_t                              m_userVbo                  = 0;
    uint32_t                              m_userVboSize              = 0;
    uint32_t                              m_samplers[DEV_MAX_STAGES] = {};
    std::vector<std::unique_ptr<Program>> m_programs;         // by rhw | lighting << 1 | blend << 2
    uint32_t                              m_paletteSize = 0;  // blend matrices the shader holds
    std::vector<float>                    m_paletteRows;      // upload scratch, 12 per matrix
    Program*                              m_currentProgram = nullptr;
    uint64_t                              m_fixedVersion   = 0;  // state applied to GL
    bool                                  m_s3tc           = false;
};
