#pragma once

// The render device: the part of Direct3D 9 the engine draws with, in our own names. State is
// kept here; a backend (OpenGL 3.3, or the recording device of the tests) turns draws into
// pixels. Numeric values of states follow Direct3D's, so the engine's tables keep their meaning.
//
// Threads: textures and buffers may be created, locked, filled and released on any thread; the
// handle is valid at once and the data stays in memory. Everything else, drawing above all,
// belongs to the thread that created the device. Objects finished on another thread are
// uploaded by that thread at the next BeginScene; a draw that needs an object still pending or
// locked draws nothing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/MrvMath.h"

enum class DevResult : uint32_t {
    Ok,
    DeviceLost,
    DeviceNotReset,
    InvalidCall,
    NotAvailable,
    OutOfMemory,
};
const char* DevResultName(DevResult result);  // the text that ends error messages

using TextureId    = uint32_t;  // 0 = none
using BufferId     = uint32_t;  // 0 = none
using StateBlockId = uint32_t;  // 0 = none
// A texture id names that texture's level 0; two names stand for the device's own surfaces.
using SurfaceId                        = uint32_t;
constexpr SurfaceId SURFACE_NONE       = 0;
constexpr SurfaceId SURFACE_BACKBUFFER = 0xFFFFFFFFu;
constexpr SurfaceId SURFACE_AUTODEPTH  = 0xFFFFFFFEu;

enum class TransformType : uint32_t { World, View, Projection, Texture0, Texture1, Count };

enum class RenderState : uint32_t {
    ZEnable,
    ZWriteEnable,
    ZFunc,
    AlphaTestEnable,
    AlphaRef,
    AlphaFunc,
    AlphaBlendEnable,
    SrcBlend,
    DestBlend,
    BlendOp,
    CullMode,
    Lighting,
    Ambient,
    SpecularEnable,
    NormalizeNormals,
    DiffuseMaterialSource,
    AmbientMaterialSource,
    DepthBias,
    ClipPlaneEnable,
    TextureFactor,
    ColorWriteEnable,
    VertexBlend,               // a DevVertexBlend value
    IndexedVertexBlendEnable,  // blend matrices named by the vertex's UBYTE4 indices
    Count
};

// Values of the render states (Direct3D's numbers).
namespace DevBlend {
enum : uint32_t {
    Zero = 1,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor,
    SrcAlphaSat,
};
}
namespace DevCmp {
enum : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
}
namespace DevCull {
enum : uint32_t { None = 1, Clockwise, CounterClockwise };
}
namespace DevBlendOp {
enum : uint32_t { Add = 1, Subtract, RevSubtract, Min, Max };
}
namespace DevVertexBlend {
// n weights blend n + 1 matrices, the last weight being 1 minus the others; Weights0 is one
// matrix at full weight (with indexed blending, the one the vertex names).
enum : uint32_t { Disable = 0, Weights1 = 1, Weights2 = 2, Weights3 = 3, Weights0 = 256 };
}  // namespace DevVertexBlend
namespace DevMaterialSource {
enum : uint32_t { Material = 0, Color1, Color2 };
}
constexpr uint32_t DEV_FORCE_DWORD = 0x7FFFFFFFu;

enum class TextureStageState : uint32_t {
    ColorOp,
    ColorArg1,
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    TexCoordIndex,
    TextureTransformFlags,
    Count
};
namespace DevTexOp {
enum : uint32_t {
    Disable = 1,
    SelectArg1,
    SelectArg2,
    Modulate,
    Modulate2x,
    Modulate4x,
    Add,
    AddSigned,
    AddSigned2x,
    Subtract,
    AddSmooth,
    BlendDiffuseAlpha,
    BlendTextureAlpha,
    BlendFactorAlpha,
    BlendTextureAlphaPm,
    BlendCurrentAlpha,
};
}
namespace DevTexArg {
enum : uint32_t {
    Diffuse    = 0,
    Current    = 1,
    Texture    = 2,
    TFactor    = 3,
    Specular   = 4,
    Complement = 0x10,  // modifier: 1 - arg
    AlphaRep   = 0x20,  // modifier: the arg's alpha in every channel
};
}
namespace DevTexTransform {
enum : uint32_t { Disable = 0, Count2 = 2 };
}

enum class SamplerState : uint32_t {
    AddressU,
    AddressV,
    AddressW,
    MinFilter,
    MagFilter,
    MipFilter,
    Count
};
namespace DevAddress {
enum : uint32_t { Wrap = 1, Mirror, Clamp, Border };
}
namespace DevFilter {
enum : uint32_t { None = 0, Point, Linear, Anisotropic };
}

// Flexible vertex format bits (Direct3D's).
namespace DevFvf {
enum : uint32_t {
    Xyz      = 0x002,
    XyzRhw   = 0x004,
    Normal   = 0x010,
    Diffuse  = 0x040,
    Specular = 0x080,
    Tex1     = 0x100,
    Tex2     = 0x200,
    TexMask  = 0xF00,
    // Positions followed by 1..5 blend betas; with LastBetaUbyte4 the last beta holds four
    // byte-sized matrix indices.
    XyzB1          = 0x006,
    XyzB2          = 0x008,
    XyzB3          = 0x00A,
    XyzB4          = 0x00C,
    XyzB5          = 0x00E,
    PositionMask   = 0x400E,
    LastBetaUbyte4 = 0x1000,
};
}
uint32_t FvfVertexSize(uint32_t fvf);
uint32_t FvfBetaCount(uint32_t fvf);  // 0..5, the index beta included

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList,
    LineStrip,
    TriangleList,
    TriangleStrip,
    TriangleFan,
};
uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t primitiveCount);

namespace DevClear {
enum : uint32_t { Target = 1, ZBuffer = 2, Stencil = 4 };
}

enum class TexFormat : uint32_t {
    A8R8G8B8,
    X8R8G8B8,
    R5G6B5,
    A1R5G5B5,
    A4R4G4B4,
    A8,
    L8,
    Dxt1,
    Dxt3,
    Dxt5,
};
bool     TexFormatIsCompressed(TexFormat format);
uint32_t TexFormatBytesPerPixel(TexFormat format);  // 0 for block formats
// Bytes of one row of pixels (or of 4x4 blocks) and of a whole level.
uint32_t TexLevelPitch(TexFormat format, uint32_t width);
uint32_t TexLevelSize(TexFormat format, uint32_t width, uint32_t height);

namespace DevUsage {
// FilledWhole: the creator writes every level whole before the texture is drawn, so its storage
// is not cleared first. Without it a texture's storage reads as zero.
enum : uint32_t { RenderTarget = 1, Dynamic = 2, WriteOnly = 4, FilledWhole = 8 };
}
namespace DevLock {
enum : uint32_t { ReadOnly = 1, Discard = 2, NoOverwrite = 4 };
}

struct TextureDesc {
    uint32_t  width  = 0;
    uint32_t  height = 0;
    uint32_t  levels = 1;
    TexFormat format = TexFormat::A8R8G8B8;
    uint32_t  usage  = 0;
};

struct LockedRect {
    void*    bits  = nullptr;
    uint32_t pitch = 0;
};

enum class IndexFormat : uint32_t { Index16, Index32 };

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};
ColorValue ColorFromArgb(uint32_t argb);

enum class LightType : uint32_t { Point = 1, Spot, Directional };

struct Light {
    LightType  type = LightType::Directional;
    ColorValue diffuse, specular, ambient;
    Vec3       position;
    Vec3       direction = {0, 0, 1};
    float      range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float      theta = 0, phi = 0;
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float      power = 0;
};

struct DevRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

constexpr uint32_t DEV_MAX_STAGES      = 2;  // the engine combines at most two textures
constexpr uint32_t DEV_MAX_LIGHTS      = 8;
constexpr uint32_t DEV_MAX_CLIP_PLANES = 6;
// World matrices a blended vertex can name, as Direct3D's software vertex processing offers.
constexpr uint32_t DEV_MAX_BLEND_MATRICES = 256;

struct DeviceCaps {
    uint32_t maxTextureWidth         = 4096;
    uint32_t maxTextureHeight        = 4096;
    uint32_t maxSimultaneousTextures = DEV_MAX_STAGES;
    uint32_t maxActiveLights         = DEV_MAX_LIGHTS;
    bool     nonPow2Conditional      = true;
    bool     stretchRectFromTextures = true;
    bool     hardwareTransformLight  = true;
    bool     pureDevice              = false;
    uint32_t maxVertexBlendMatrices  = DEV_MAX_BLEND_MATRICES;  // palette entries a draw may use
};

// Everything a draw reads. State blocks record and apply parts of it.
struct DeviceState {
    Matrix    transforms[static_cast<size_t>(TransformType::Count)];
    uint32_t  renderStates[static_cast<size_t>(RenderState::Count)]                      = {};
    uint32_t  stageStates[DEV_MAX_STAGES][static_cast<size_t>(TextureStageState::Count)] = {};
    uint32_t  samplerStates[DEV_MAX_STAGES][static_cast<size_t>(SamplerState::Count)]    = {};
    TextureId textures[DEV_MAX_STAGES]                                                   = {};
    Light     lights[DEV_MAX_LIGHTS];
    bool      lightEnabled[DEV_MAX_LIGHTS] = {};
    Material  material;
    Plane     clipPlanes[DEV_MAX_CLIP_PLANES];
    Viewport  viewport;
    uint32_t  fvf          = 0;
    BufferId  streamSource = 0;
    uint32_t  streamOffset = 0;
    uint32_t  streamStride = 0;
    BufferId  indices      = 0;
};
DeviceState DefaultDeviceState(uint32_t backBufferWidth, uint32_t backBufferHeight);

// What the recording device keeps of each call.
enum class DevCall : uint32_t {
    SetTransform,
    SetViewport,
    SetRenderState,
    SetTextureStageState,
    SetSamplerState,
    SetTexture,
    SetLight,
    LightEnable,
    SetMaterial,
    SetClipPlane,
    SetFvf,
    SetStreamSource,
    SetIndices,
    Clear,
    DrawPrimitive,
    DrawIndexedPrimitive,
    DrawPrimitiveUp,
    BeginScene,
    EndScene,
    Present,
    TestCooperativeLevel,
    Reset,
    SetRenderTarget,
    SetDepthStencilSurface,
    StretchRect,
    GetRenderTargetData,
    BeginStateBlock,
    EndStateBlock,
    ApplyStateBlock,
    CaptureStateBlock,
    CreateTexture,
    CreateVertexBuffer,
    CreateIndexBuffer,
    LockBuffer,
    UnlockBuffer,
    ReadPixels,
};
const char* DevCallName(DevCall call);

// What a frame costs, pass by pass. The frame loop names the pass it is in; every draw, state
// and texture change counts to that pass. Counting is always on and costs a few additions;
// times (the processor's between pass changes, the GL's from timer queries) and pixels (from
// occlusion queries) are taken only while the statistics are switched on.
enum class FramePass : uint32_t { Other, Scene, Effects, Layers, Text, Count };
constexpr size_t FRAME_PASS_COUNT = static_cast<size_t>(FramePass::Count);
const char* FramePassName(FramePass pass);

struct FramePassStats {
    double   cpuMs          = 0;
    double   gpuMs          = 0;
    uint32_t draws          = 0;
    uint32_t stateChanges   = 0;
    uint32_t textureChanges = 0;
    uint64_t triangles      = 0;
    uint64_t pixels         = 0;  // samples that passed; 0 where they are not counted

    FramePassStats& operator+=(const FramePassStats& other) {
        cpuMs += other.cpuMs;
        gpuMs += other.gpuMs;
        draws += other.draws;
        stateChanges += other.stateChanges;
        textureChanges += other.textureChanges;
        triangles += other.triangles;
        pixels += other.pixels;
        return *this;
    }
};

struct FrameStats {
    FramePassStats passes[FRAME_PASS_COUNT];
    FramePassStats total;
    uint64_t       frame = 0;  // scenes begun since the device was made
    // The GL's results come a few frames late: `gpuFrame` is the frame its times and pixels
    // belong to, 0 while none has come (or the device counts no pixels, as the recording one).
    uint64_t gpuFrame = 0;
    bool     gpuTimed = false;  // the driver has timer queries
};
// One line of the statistics for the log or the overlay: "frame 12: 3.1 ms, 140 draws, ...".
// Writes into `out` (no allocation) and returns it.
const char* FormatFrameStats(const FrameStats& stats, char* out, size_t size);

class CRenderDevice {
public:
    CRenderDevice(uint32_t backBufferWidth, uint32_t backBufferHeight);
    virtual ~CRenderDevice();
    CRenderDevice(const CRenderDevice&)            = delete;
    CRenderDevice& operator=(const CRenderDevice&) = delete;

    const DeviceCaps& GetCaps() const { return m_caps; }
    uint32_t          GetBackBufferWidth() const { return m_backBufferWidth; }
    uint32_t          GetBackBufferHeight() const { return m_backBufferHeight; }
    bool              IsOwnerThread() const { return std::this_thread::get_id() == m_owner; }

    // --- frame ------------------------------------------------------------------------
    virtual DevResult TestCooperativeLevel();
    virtual DevResult Reset();
    DevResult         BeginScene();
    DevResult         EndScene();
    DevResult         Present();
    void              Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);
    // A frame nobody will look at: its clears and draws into the back buffer and its present
    // are left out, while the frame's work (uploads, other targets, read-backs) goes on.
    void SetScreenDiscarded(bool discarded) {
        FlushQuads();
        m_screenDiscarded = discarded;
    }

    // --- frame statistics -------------------------------------------------------------
    void SetFrameStatsEnabled(bool enabled);
    bool FrameStatsEnabled() const { return m_statsOn; }
    // The pass the frame is in from now on; returns the one it was in.
    FramePass SetFramePass(FramePass pass) {
        const FramePass was = m_pass;
        if (pass != was) {
            FlushQuads();
            if (m_statsOn && m_inScene) {
                ChangePass(pass);
            }
            m_pass = pass;
        }
        return was;
    }
    FramePass GetFramePass() const { return m_pass; }
    // The last frame ended: its counts and processor times, and the GL's results of the latest
    // frame they have come for.
    const FrameStats& GetFrameStats() const { return m_lastStats; }

    // --- state ------------------------------------------------------------------------
    void            SetTransform(TransformType type, const Matrix& matrix);
    const Matrix&   GetTransform(TransformType type) const;
    void            SetViewport(const Viewport& viewport);
    const Viewport& GetViewport() const { return m_state.viewport; }
    void            SetRenderState(RenderState state, uint32_t value);
    uint32_t        GetRenderState(RenderState state) const;
    void            SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value);
    uint32_t        GetTextureStageState(uint32_t stage, TextureStageState state) const;
    void            SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value);
    uint32_t        GetSamplerState(uint32_t sampler, SamplerState state) const;
    void            SetTexture(uint32_t stage, TextureId texture);
    TextureId       GetTexture(uint32_t stage) const;
    void            SetLight(uint32_t index, const Light& light);
    void            LightEnable(uint32_t index, bool enable);
    void            SetMaterial(const Material& material);
    void            SetClipPlane(uint32_t index, const Plane& plane);
    void            SetFvf(uint32_t fvf);
    void            SetStreamSource(BufferId buffer, uint32_t offset, uint32_t stride);
    void            SetIndices(BufferId buffer);
    const DeviceState& GetState() const { return m_state; }
    // The blend palette: world matrix `index`, where 0 is the World transform itself (recorded
    // as SetTransform of 256 + index, Direct3D's numbering). Indexes past the caps are ignored.
    void          SetWorldMatrix(uint32_t index, const Matrix& matrix);
    const Matrix& GetWorldMatrix(uint32_t index) const;

    // --- state blocks: the states set between Begin and End, applied again in one call ---
    DevResult    BeginStateBlock();
    StateBlockId EndStateBlock();
    DevResult    ApplyStateBlock(StateBlockId block);
    DevResult    CaptureStateBlock(StateBlockId block);
    void         ReleaseStateBlock(StateBlockId block);

    // --- drawing ----------------------------------------------------------------------
    void DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    void DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                              uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount);
    // Vertices from memory, copied at once.
    void DrawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride);

    // --- textures (any thread) --------------------------------------------------------
    TextureId CreateTexture(const TextureDesc& desc);
    void      ReleaseTexture(TextureId texture);
    bool      GetTextureDesc(TextureId texture, TextureDesc* desc) const;
    // Level of a texture in memory; read-only locks leave the texture unchanged.
    LockedRect LockTexture(TextureId texture, uint32_t level, uint32_t lockFlags);
    void       UnlockTexture(TextureId texture, uint32_t level);
    bool       IsTexturePending(TextureId texture) const;

    // --- buffers (any thread) ---------------------------------------------------------
    BufferId CreateVertexBuffer(uint32_t bytes, uint32_t usage);
    BufferId CreateIndexBuffer(uint32_t bytes, uint32_t usage, IndexFormat format);
    void     ReleaseBuffer(BufferId buffer);
    uint32_t GetBufferSize(BufferId buffer) const;
    // Null when the range lies outside the buffer or the buffer is already locked.
    void*     LockBuffer(BufferId buffer, uint32_t offset, uint32_t bytes, uint32_t lockFlags);
    DevResult UnlockBuffer(BufferId buffer);
    bool      IsBufferPending(BufferId buffer) const;

    // --- render targets and read-back -------------------------------------------------
    DevResult SetRenderTarget(uint32_t index, SurfaceId surface);
    SurfaceId GetRenderTarget(uint32_t index) const;
    void      SetDepthStencilSurface(SurfaceId surface);
    SurfaceId GetDepthStencilSurface() const { return m_depthSurface; }
    bool      GetSurfaceSize(SurfaceId surface, uint32_t* width, uint32_t* height) const;
    // Scaled copy between render targets and textures; null rectangles mean whole surfaces.
    DevResult StretchRect(SurfaceId source, const DevRect* sourceRect, SurfaceId dest,
                          const DevRect* destRect, bool linear);
    // Copies a render target's pixels into a texture's memory level 0 (same size).
    DevResult GetRenderTargetData(SurfaceId renderTarget, TextureId dest);
    // The surface's pixels as 32-bit BGRA (A8R8G8B8 in memory), top row first.
    DevResult ReadPixels(SurfaceId surface, std::vector<uint8_t>* bgra, uint32_t* width,
                         uint32_t* height);

    // Uploads everything finished on other threads; BeginScene runs it. Owner thread only.
    void UploadPending();

protected:
    struct TextureObj;
    struct BufferObj;

    // One draw as the backend sees it: objects resolved to the backend's names.
    struct DrawCall {
        PrimitiveType type         = PrimitiveType::TriangleList;
        int32_t       baseVertex   = 0;  // first vertex, or the value added to each index
        uint32_t      startIndex   = 0;
        uint32_t      vertexCount  = 0;  // vertices or indices drawn
        bool          indexed      = false;
        const void*   userVertices = nullptr;
        uint32_t      userStride   = 0;
        uint32_t      streamName   = 0;
        uint32_t      indexName    = 0;
        bool          index32      = false;
        uint32_t      textureNames[DEV_MAX_STAGES]   = {};
        TexFormat     textureFormats[DEV_MAX_STAGES] = {};
        uint32_t      texture0Width = 0, texture0Height = 0;  // stage 0's top level
        // Every quad of the draw lays stage 0's texels onto pixels one to one, centre on centre,
        // so nearest sampling gives the pixels linear sampling would.
        bool texelExact = false;
        // Above 0: this many quads of four vertices each from baseVertex, as strips (top left,
        // top right, bottom left, bottom right) or, with `fans`, as fans round the quad, drawn
        // as triangles through the backend's own quad indices. Only a backend that sets
        // m_mergeQuads gets them.
        uint32_t quads = 0;
        bool     fans  = false;
    };
    // Quads past this many in one draw start another; their indices stay 16-bit.
    static constexpr uint32_t MAX_MERGED_QUADS = 16384;
    // Whether a quad of four vertices, as it is about to be drawn, maps stage 0's texels onto
    // whole pixels one to one: unscaled, unturned, at most mirrored, texel centres on pixel
    // centres, with no texture transform.
    bool QuadIsTexelExact(const DrawCall& draw) const;

    // Backend hooks, called on the owner thread.
    virtual void      Record(DevCall /*call*/, uint32_t /*a*/ = 0, uint32_t /*b*/ = 0,
                             uint32_t /*c*/ = 0) {}
    virtual DevResult DoBeginScene() { return DevResult::Ok; }
    virtual DevResult DoEndScene() { return DevResult::Ok; }
    virtual DevResult DoPresent() { return DevResult::Ok; }
    virtual void      DoClear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual void      DoDraw(const DrawCall& draw)                                       = 0;
    virtual void      DoUploadTexture(TextureObj& texture)                               = 0;
    virtual void      DoUploadBuffer(BufferObj& buffer, uint32_t offset, uint32_t bytes) = 0;
    virtual void      DoDeleteObject(uint32_t kind, uint32_t glName)                     = 0;
    virtual DevResult DoSetRenderTarget(SurfaceId color, SurfaceId depth)                = 0;
    virtual DevResult DoStretchRect(SurfaceId source, const DevRect& sourceRect, SurfaceId dest,
                                    const DevRect& destRect, bool linear)                = 0;
    virtual DevResult DoReadPixels(SurfaceId surface, uint32_t width, uint32_t height,
                                   uint8_t* bgra)                                        = 0;
    // Statistics hooks, while they are on: the scene began in `pass`; the pass changes; the
    // scene ended. A backend with queries fills `stats` with the results of an earlier frame
    // (times in gpuMs and pixels by pass, gpuFrame) when they have come.
    virtual void DoStatsBegin(uint64_t /*frame*/, FramePass /*pass*/) {}
    virtual void DoStatsPass(FramePass /*pass*/) {}
    virtual void DoStatsEnd(FrameStats* /*stats*/) {}
    virtual void DoStatsOff() {}
    // Counts toward the current pass.
    FramePassStats& PassCounts() { return m_stats.passes[static_cast<size_t>(m_pass)]; }

    // A level's bytes: zero unless its creator fills the level whole, so a picture need not
    // write the padding around it.
    class TexBytes {
    public:
        enum class Start { Zero, Unset };
        TexBytes(size_t size, Start start);
        TexBytes(TexBytes&& other) noexcept;
        TexBytes(const TexBytes&)            = delete;
        TexBytes& operator=(const TexBytes&) = delete;
        TexBytes& operator=(TexBytes&&)      = delete;
        ~TexBytes();

        uint8_t*       data() { return m_bytes; }
        const uint8_t* data() const { return m_bytes; }
        size_t         size() const { return m_size; }

    private:
        uint8_t* m_bytes = nullptr;
        size_t   m_size  = 0;
    };
    struct TextureObj {
        TextureDesc           desc;
        std::vector<TexBytes> levels;
        uint32_t                          gpuName    = 0;      // backend's name, 0 until uploaded
        uint32_t                          lockedMask = 0;      // bit per locked level
        bool                              dirty      = false;  // owner-thread change to upload
        bool                              pending    = false;  // other-thread change to upload
        bool                              gpuNewer   = false;  // render target drawn into
    };
    struct BufferObj {
        std::vector<uint8_t> data;
        uint32_t             usage     = 0;
        bool                 isIndex   = false;
        IndexFormat          format    = IndexFormat::Index16;
        uint32_t             gpuName   = 0;
        bool                 locked    = false;
        bool                 pending   = false;
        uint32_t             dirtyFrom = 0;  // owner-thread byte range to upload
        uint32_t             dirtyTo   = 0;
        bool                 orphan    = false;  // a discard lock since the last upload
    };

    // Looks an object up; the caller holds m_objectLock.
    TextureObj* FindTexture(TextureId texture) const;
    BufferObj*  FindBuffer(BufferId buffer) const;
    // Prepares an object for a draw on the owner thread: uploads owner-thread changes. False
    // when the object is locked or still pending, which skips the draw.
    bool PrepareTexture(TextureObj& texture);
    bool PrepareBuffer(BufferObj& buffer);
    // A draw or clear the discarded screen leaves out.
    bool ScreenSkipped() const { return m_screenDiscarded && m_renderTarget == SURFACE_BACKBUFFER; }

    DeviceCaps         m_caps;
    DeviceState        m_state;
    uint32_t           m_backBufferWidth;
    uint32_t           m_backBufferHeight;
    SurfaceId          m_renderTarget = SURFACE_BACKBUFFER;
    SurfaceId          m_depthSurface = SURFACE_AUTODEPTH;
    bool               m_inScene      = false;
    bool               m_screenDiscarded = false;
    uint64_t           m_stateVersion = 1;  // bumped by every state change a draw reads
    // Consecutive quads with the same state, textures and vertex source go to the backend as
    // one draw: a software rasterizer pays for each draw far more than for its vertices.
    bool               m_mergeQuads   = false;
    std::thread::id    m_owner;
    mutable std::mutex m_objectLock;
    // Blend palette entries 1.. (entry 0 is the World transform); the count is one past the
    // highest entry set, so a backend uploads only what draws can name.
    std::vector<Matrix> m_worldMatrices;
    uint32_t            m_worldMatrixCount = 1;

private:
    struct StateBlock;
    template <class T>
    struct Slot {
        std::unique_ptr<T> object;
        uint16_t           generation = 1;
    };
    template <class T>
    static T* FindIn(const std::vector<Slot<T>>& slots, uint32_t id);
    template <class T>
    static uint32_t AddTo(std::vector<Slot<T>>& slots, std::vector<uint32_t>& freeSlots,
                          std::unique_ptr<T> object);
    void            NoteState(uint32_t key);
    // A state a draw reads changes: the quads waiting for it are drawn first.
    void            ChangeState();
    bool            PrepareDraw(DrawCall* draw);
    // The waiting quads read bytes of the buffer that its next upload writes.
    bool            PendingReads(const BufferObj& buffer) const;
    // Draws a prepared draw, or keeps a quad to join the next ones.
    void            IssueDraw(DrawCall& draw, PrimitiveType type, uint32_t primitiveCount);
    void            FlushQuads();
    void            ChangePass(FramePass pass);
    void            CountDraw(PrimitiveType type, uint32_t primitiveCount);
    void            BeginFrameStats();
    void            EndFrameStats();

    FramePass  m_pass    = FramePass::Other;
    bool       m_statsOn = false;
    FrameStats m_stats;      // the frame under way
    FrameStats m_lastStats;  // the last one ended
    uint64_t   m_passStart = 0;  // nanoseconds on the steady clock, while on

    std::vector<Slot<TextureObj>>              m_textures;
    std::vector<uint32_t>                      m_freeTextures;
    std::vector<Slot<BufferObj>>               m_buffers;
    std::vector<uint32_t>                      m_freeBuffers;
    std::vector<std::pair<uint32_t, uint32_t>> m_deadNames;    // {kind, name} to delete on owner
    std::vector<std::unique_ptr<StateBlock>>   m_stateBlocks;  // index + 1 = id
    StateBlock*                                m_recording = nullptr;
    std::vector<uint8_t>                       m_readBack;
    DrawCall                                   m_pendingQuads;  // quads > 0 while some wait
    std::vector<uint8_t>                       m_pendingVertices;  // theirs, drawn from memory
    bool m_uploadsWaiting = false;  // some object may be pending; under m_objectLock
};

// The frame is in `pass` while the scope lasts, then in the pass it was in before.
class CFramePassScope {
public:
    CFramePassScope(CRenderDevice* device, FramePass pass)
        : m_device(device), m_was(device != nullptr ? device->SetFramePass(pass) : pass) {}
    ~CFramePassScope() {
        if (m_device != nullptr) {
            m_device->SetFramePass(m_was);
        }
    }
    CFramePassScope(const CFramePassScope&)            = delete;
    CFramePassScope& operator=(const CFramePassScope&) = delete;

private:
    CRenderDevice* m_device;
    FramePass      m_was;
};

constexpr uint32_t DEV_OBJECT_TEXTURE = 1;
constexpr uint32_t DEV_OBJECT_BUFFER  = 2;
