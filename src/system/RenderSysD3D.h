#pragma once

// The render system: owns the render device and is the only way the rest of the client talks
// to it. It makes the device on the main window, owns the buffer and state-block managers,
// runs the present / begin / end sequence of each frame, survives device loss, turns the
// engine's render-state enums into device values, copies the frame into textures, saves
// screenshots and draws into an 800x600 target while a video is recorded.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/RenderContextGL.h"
#include "platform/RenderDevice.h"

class CHwBufferMgrD3D;
class CHwVtxBufferD3D;
class CHwIdxBufferD3D;
class CRenderStateBatchMgrD3D;

// The engine's render-state enums; the render system maps them to device values.
enum class BlendFactor : int32_t {
    Zero,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor,
};
enum class CompareFunc : int32_t {
    Never,
    Always,
    Less,
    LessEqual,
    Equal,
    NotEqual,
    GreaterEqual,
    Greater,
};
enum class CullMode : int32_t { None, Clockwise, CounterClockwise };
enum class SamplerStateKind : int32_t { MinFilter, MagFilter, MipFilter };
enum class TextureFilter : int32_t { None, Point, Linear, Anisotropic };
enum class TextureAddress : int32_t { Wrap, Mirror, Clamp };
enum class BlendOp : int32_t { Add, Subtract, RevSubtract, Min, Max };

uint32_t MapBlendFactor(BlendFactor factor);
uint32_t MapCompareFunc(CompareFunc func);
uint32_t MapCullMode(CullMode mode);
uint32_t MapSamplerStateKind(SamplerStateKind kind);  // a SamplerState value, or DEV_FORCE_DWORD
uint32_t MapTextureFilter(TextureFilter filter);
uint32_t MapTextureAddress(TextureAddress address);
uint32_t MapBlendOp(BlendOp op);

struct RenderCaps {
    uint32_t maxTextureWidth         = 0;
    uint32_t maxTextureHeight        = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights         = 0;
    uint32_t maxBlendMatrices        = 0;  // never filled; the device caps bound mesh palettes
    bool     nonPow2Conditional      = false;
    bool     stretchRectFromTextures = false;
    bool     hardwareTransformLight  = false;
    bool     pureDevice              = false;
};

// What SetLight reads of a light node: kind 1 directional, 2 spot, any other a point light.
struct RenderLightDesc {
    int32_t    kind = 1;
    ColorValue diffuse, specular;
    Vec3       position;
    Vec3       direction = {0, 0, 1};
    float      range = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float      falloff = 0, theta = 0, phi = 0;
};

// What the render system needs of the texture manager: handles resolved to device textures
// (0 for a stale, out-of-range or 0 handle), blank textures, and the device-loss steps. Until a
// texture manager registers, a handle is the device's own texture id, which has the same form
// (index below, generation above).
class IRenderTextureSource {
public:
    virtual ~IRenderTextureSource() = default;

    virtual TextureId ResolveTexture(uint32_t handle) const              = 0;
    virtual uint32_t  CreateBlankTexture(const char* name, uint32_t width, uint32_t height,
                                         int32_t kind, TexFormat format) = 0;
    virtual void      OnLostDevice()                                     = 0;
    virtual void      OnResetDevice()                                    = 0;
};

class CRenderSysD3D {
public:
    CRenderSysD3D();
    virtual ~CRenderSysD3D();
    CRenderSysD3D(const CRenderSysD3D&)            = delete;
    CRenderSysD3D& operator=(const CRenderSysD3D&) = delete;

    virtual CRenderDevice* GetDevice() const { return m_device.get(); }
    // Makes the OpenGL device on the main window at the settings' client size.
    virtual void Initialize();
    // The same on a device made elsewhere (the recording device, a headless GL device).
    void              InitializeWithDevice(std::unique_ptr<CRenderDevice> device);
    virtual void      Shutdown();
    virtual DevResult SwapBuffers();
    // False: skip this frame (the device is lost or was just restored).
    virtual bool BeginScene();
    virtual void EndScene();
    virtual void Begin2D();
    virtual void End2D();
    virtual void SetTexture(uint32_t stage, uint32_t textureHandle);
    virtual void SetWorldTransform(const Matrix& matrix);
    virtual void SetViewTransform(const Matrix& matrix);
    virtual void SetProjectionTransform(const Matrix* matrix);
    virtual void SetViewport(const Viewport& viewport);
    // Flag bits 1 target, 2 depth, 4 stencil.
    virtual void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);
    virtual void SetStreamSource(uint32_t stream, const CHwVtxBufferD3D* buffer);
    virtual void SetIndices(const CHwIdxBufferD3D* buffer);
    virtual void SetLighting(bool enable);
    virtual void SetSamplerFilter(uint32_t sampler, SamplerStateKind kind, TextureFilter filter);
    virtual void SetLight(uint32_t index, const RenderLightDesc* light);
    virtual void SetAmbient(uint8_t red, uint8_t green, uint8_t blue);
    virtual void SetBlend(BlendFactor source, BlendFactor dest);
    virtual void SetDepth(bool zTest, bool zWrite);
    virtual void SetDepthBias(uint32_t value);
    virtual void SetAlphaTest(CompareFunc func, int32_t reference);
    virtual void SetCullMode(CullMode mode);
    virtual void SetNormalizeNormals(bool enable);
    virtual void SetTextureAddress(uint32_t sampler, TextureAddress address);
    virtual const RenderCaps* GetCaps() const { return &m_caps; }
    // Saves the back buffer; the type follows the extension (bmp, jpg, png). A failure is
    // logged and answered false; the client goes on.
    virtual bool      WriteScreenToFile(const std::string& fileName);
    virtual void      CopyFrmBufToTexture(uint32_t textureHandle);
    virtual void      HoldStandInBackbuffer();
    virtual void      DropStandInBackbuffer();
    virtual void      BeginStandInTarget();
    virtual void      PresentStandIn();
    virtual void      SetClipPlane(uint32_t index, const Plane& plane);
    virtual void      SetClipPlaneEnable(uint32_t mask);
    virtual SurfaceId GetRenderTarget(uint32_t index) const;
    virtual DevResult SetRenderTarget(uint32_t index, SurfaceId surface);
    virtual void      SetBlendOp(BlendOp op);
    virtual bool      IsResetPending() const { return m_resetPending; }
    virtual void      SetResetPending(bool pending) { m_resetPending = pending; }
    virtual void      RestoreLostDevice();
    // 800 x 600 x 4 bytes of the recorded frame, bottom row first; empty without a frame.
    virtual std::vector<uint8_t> ReadRecordFrame();
    virtual void                 SetRecordRenderTarget();
    virtual void                 EndRecordFrame();
    virtual void                 ReleaseRecordTargets();

    void DetectCapabilities();
    // Records the default state block and sets the states kept outside it.
    void RecordDefaultStates();
    // A render-target texture for the substitute back buffer; 0 (logged) when none can be
    // made.
    TextureId CreateStandInBackbuffer(uint32_t width, uint32_t height);

    // Immediate drawing through the shared rings, split into pieces the rings hold, so that
    // any count draws. Quads are four vertices each (top left, top right, bottom left, bottom
    // right). Returns the number of quads or triangles drawn.
    uint32_t DrawQuads(uint32_t formatRow, const void* vertices, uint32_t quadCount);
    uint32_t DrawTriangleList(uint32_t formatRow, const void* vertices, uint32_t triangleCount);

    // Saves the screen as screensave/YYYYMMDD_HHMMSS.bmp in the user's data folder.
    bool SaveScreenshot(const std::tm& localTime);

    void                     SetTextureSource(IRenderTextureSource* source) { m_textures = source; }
    IRenderTextureSource*    GetTextureSource() const { return m_textures; }
    CHwBufferMgrD3D*         GetBufferMgr() const { return m_bufferMgr.get(); }
    CRenderStateBatchMgrD3D* GetStateBlockMgr() const { return m_stateBlocks.get(); }
    bool                     IsLost() const { return m_lost; }
    TextureId                GetStandInBackbuffer() const { return m_standIn; }
    int32_t                  GetStandInHoldCount() const { return m_standInHolds; }
    TextureId                ResolveTexture(uint32_t handle) const;

    static bool s_stretchCopyWorks;  // a stretch-copy from the back buffer has worked once

private:
    void DrawScreenQuad(TextureId texture, uint32_t width, uint32_t height);

    std::unique_ptr<IGLContext>              m_context;
    std::unique_ptr<CRenderDevice>           m_device;
    std::unique_ptr<CHwBufferMgrD3D>         m_bufferMgr;
    std::unique_ptr<CRenderStateBatchMgrD3D> m_stateBlocks;
    IRenderTextureSource*                    m_textures = nullptr;
    RenderCaps                               m_caps;
    bool                                     m_lost             = false;
    bool                                     m_resetPending     = false;
    TextureId                                m_standIn          = 0;
    int32_t                                  m_standInHolds     = 0;
    TextureId                                m_recordTarget     = 0;
    uint32_t                                 m_dynamicHandle    = 0;
    TextureId                                m_dynamicTexture   = 0;
    bool                                     m_recordFrameReady = false;
    std::vector<uint16_t>                    m_quadIndices;  // 0 1 2 2 1 3, repeated
};

extern CRenderSysD3D* g_pRenderSys;

// "YYYYMMDD_HHMMSS.bmp" for a local time.
std::string ScreenshotFileName(const std::tm& localTime);
