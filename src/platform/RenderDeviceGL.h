#pragma once

// The render device on OpenGL 3.3 core. The back buffer is an off-screen framebuffer of the
// game's size, stored top row first as Direct3D's is; Present scales it into the window's
// framebuffer with black bars so that the picture keeps its shape, then swaps.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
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
    // What a draw's fragments are made of: the stages' operations and arguments, which stages
    // have a texture, the alpha test's function and the specular sum. Each takes a program whose
    // fragment shader holds them as constants, so that a software rasterizer runs only what the
    // draw uses instead of every operation behind uniform switches.
    struct ProgramKey {
        uint8_t vertex = 0;  // rhw | lighting << 1 | blend << 2
        uint8_t colorStage[DEV_MAX_STAGES][3] = {};
        uint8_t alphaStage[DEV_MAX_STAGES][3] = {};
        uint8_t hasTex[DEV_MAX_STAGES]        = {};
        uint8_t alphaFunc                     = 0;
        uint8_t specularAdd                   = 0;
        bool    operator==(const ProgramKey&) const = default;
    };
    struct ProgramKeyHash {
        size_t operator()(const ProgramKey& key) const;
    };

    CRenderDeviceGL(IGLContext& context, uint32_t backBufferWidth, uint32_t backBufferHeight);
    bool     Initialize(std::string* error);
    ProgramKey MakeProgramKey(bool rhw, bool lighting, bool blend, const DrawCall* draw) const;
    Program*   GetProgram(const ProgramKey& key);
    void     ApplyState(Program& program);
    void     ApplyFixedState();
    // Stage filters as the state has them, or nearest for a draw whose quads are texel exact.
    void     ApplyFilters(uint32_t stage, bool nearest);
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

    // Statistics: each frame's passes as segments, a samples query each and a timestamp at its
    // end; read a few frames later, when the GL has them, so that no frame waits for its own.
    void DoStatsBegin(uint64_t frame, FramePass pass) override;
    void DoStatsPass(FramePass pass) override;
    void DoStatsEnd(FrameStats* stats) override;
    void DoStatsOff() override;
    void OpenSegment(FramePass pass);
    void CloseSegment();
    // Takes a finished frame's results into m_gpuResults; false when they have not come and
    // `wait` is false.
    bool ResolveStats(size_t slot, bool wait);

    struct StatsSegment {
        FramePass pass    = FramePass::Other;
        uint32_t  samples = 0;  // query names, made once and reused
        uint32_t  stamp   = 0;
    };
    struct StatsFrame {
        uint64_t                  frame   = 0;
        uint32_t                  start   = 0;  // timestamp query
        std::vector<StatsSegment> segments;
        size_t                    used    = 0;
        bool                      pending = false;
    };
    static constexpr size_t STATS_FRAMES = 3;
    StatsFrame              m_statsFrames[STATS_FRAMES];
    size_t                  m_statsSlot   = 0;
    bool                    m_segmentOpen = false;
    bool                    m_timerQueries = false;
    FrameStats              m_gpuResults;  // gpu times and pixels of the latest frame read

    IGLContext&                           m_context;
    uint32_t                              m_backFbo                  = 0;
    uint32_t                              m_backColor                = 0;
    uint32_t                              m_depth                    = 0;
    uint32_t                              m_targetFbo                = 0;
    uint32_t                              m_scratchFbo[2]            = {};
    uint32_t                              m_vao                      = 0;
    uint32_t                              m_userVbo                  = 0;
    uint32_t                              m_userVboSize              = 0;
    uint32_t                              m_userVboUsed              = 0;  // bytes since orphaned
    // Strips' 0 1 2 2 1 3, then fans' 0 1 2 0 2 3, each + 4 a quad.
    uint32_t                              m_quadIndices              = 0;
    uint32_t                              m_samplers[DEV_MAX_STAGES] = {};
    std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> m_programs;
    uint32_t                              m_paletteSize = 0;  // blend matrices the shader holds
    std::vector<float>                    m_paletteRows;      // upload scratch, 12 per matrix
    Program*                              m_currentProgram = nullptr;
    uint64_t                              m_fixedVersion   = 0;  // state applied to GL
    bool                                  m_s3tc           = false;
    bool                                  m_stage0Nearest  = false;  // filters set to nearest
    // The depth buffer as its last clear left it: nothing has written it since.
    bool                                  m_depthClean        = false;
    float                                 m_depthCleanZ       = 0;
    uint32_t                              m_depthCleanRect[4] = {};  // left, top, right, bottom
};
