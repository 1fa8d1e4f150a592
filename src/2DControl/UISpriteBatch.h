#pragma once

// The only path from 2D elements to the render system: textured quads, coloured primitives,
// text runs and 3D objects shown in a viewport rectangle. Immediate mode draws each at once;
// deferred mode queues them and draws them at Flush in the order of their depth keys. The
// batch also owns the pool from which every sprite takes its world matrix.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MrvMath.h"
#include "platform/RenderDevice.h"

class CRenderSysD3D;
class CHwVtxBufferD3D;

struct UIRectF {
    float left = 0, top = 0, right = 0, bottom = 0;
};

enum UIPrimitiveKind : int32_t {
    UIPRIM_LINE          = 0,
    UIPRIM_TRIANGLE      = 1,
    UIPRIM_TRIANGLE_EDGE = 2,
    UIPRIM_RECT          = 3,  // p0 top left, p1 bottom right
};

constexpr uint32_t UI_VIEWPORT_DEPTH_THRESHOLD = 4000;

// A 3D preview (avatar, note field) drawn inside a rectangle of the interface.
class IUIViewportObject {
public:
    virtual ~IUIViewportObject() = default;
    virtual void Render()        = 0;

    // 1 the front camera, 2 the low camera with the close projection, any other the near one.
    uint8_t m_cameraPreset = 0;
};

// Blocks of 64 matrices handed out one by one; blocks are freed only with the pool.
class CMatrixPool {
public:
    CMatrixPool() = default;
    ~CMatrixPool();
    CMatrixPool(const CMatrixPool&)            = delete;
    CMatrixPool& operator=(const CMatrixPool&) = delete;

    Matrix* Get();  // contents as they were left
    void    Release(Matrix* matrix);
    size_t  GetBlockCount() const { return m_blocks.size(); }

private:
    struct alignas(16) Block {
        Matrix matrices[64];
    };
    std::vector<Matrix*>                m_free;
    std::vector<std::unique_ptr<Block>> m_blocks;
};

class CUISpriteBatch {
public:
    explicit CUISpriteBatch(CRenderSysD3D* renderSys);
    virtual ~CUISpriteBatch();
    CUISpriteBatch(const CUISpriteBatch&)            = delete;
    CUISpriteBatch& operator=(const CUISpriteBatch&) = delete;

    virtual void SetDeferred(bool deferred) { m_deferred = deferred; }
    // Colours of the top-left, top-right, bottom-left and bottom-right corners.
    virtual void AddQuad4(const UIRectF& dest, uint32_t depth, const UIRectF& uv, uint32_t texture,
                          const uint32_t colours[4], const Matrix* world);
    virtual void AddQuad(const UIRectF& dest, uint32_t depth, const UIRectF& uv, uint32_t texture,
                         uint32_t colour, const Matrix* world);
    virtual void AddPrimitive(const Vec2 points[3], uint32_t depth, uint32_t colour,
                              const Matrix* world, int32_t kind);
    // Light preset 1 lights the view from the side, any other from the front.
    virtual void AddViewportObject(const DevRect& rect, uint32_t depth, IUIViewportObject* object,
                                   int32_t lightPreset);
    virtual void AddText(const DevRect& rect, uint32_t depth, uint32_t font, const char* text,
                         int32_t length, uint32_t flags, uint32_t colour, int32_t style,
                         uint32_t outlineColour, const Matrix* world);
    virtual void Begin();
    virtual void Flush();

    // Four explicit corners (top left, top right, bottom left, bottom right); always at once.
    void DrawQuadCorners(const Vec2 corners[4], const UIRectF& uv, uint32_t texture,
                         const uint32_t colours[4], const Matrix* world);

    bool         IsDeferred() const { return m_deferred; }
    CMatrixPool& GetMatrixPool() { return m_matrixPool; }
    // The depth range a viewport object's depth key selects.
    static void ViewportDepthRange(uint32_t depth, float* minZ, float* maxZ);

private:
    struct QuadRecord {
        UIRectF       dest;
        UIRectF       uv;
        uint32_t      texture    = 0;
        uint32_t      colours[4] = {};
        const Matrix* world      = nullptr;
        uint32_t      depth      = 0;
        bool          placed     = false;  // the world is in the prepared vertices
    };
    struct PrimitiveRecord {
        Vec2          points[3];
        int32_t       kind   = 0;
        uint32_t      colour = 0;
        const Matrix* world  = nullptr;
        uint32_t      depth  = 0;
    };
    struct ViewportRecord {
        DevRect            rect;
        IUIViewportObject* object      = nullptr;
        int32_t            lightPreset = 0;
        uint32_t           depth       = 0;
    };
    struct TextRecord {
        DevRect       rect;
        size_t        textAt        = 0;  // in m_textBytes, NUL-terminated
        uint32_t      font          = 0;
        int32_t       length        = -1;
        uint32_t      flags         = 0;
        uint32_t      colour        = 0;
        uint32_t      outlineColour = 0;
        int32_t       style         = 0;
        uint32_t      depth         = 0;
        const Matrix* world         = nullptr;
    };

    void     DrawQuadNow(const QuadRecord& quad);
    void     DrawPrimitiveNow(const PrimitiveRecord& primitive);
    void     BeginViewports();
    void     DrawViewportNow(const ViewportRecord& record);
    void     EndViewports();
    void     SetViewportLight(int32_t preset);
    void     DrawTextNow(const TextRecord& record, const char* text);
    void     SetWorld(const Matrix* world);
    void     PrepareQuads();
    void     PreparePrimitives();
    bool     EnsureCapacity(CHwVtxBufferD3D** buffer, uint32_t stride, uint32_t vertices);
    uint32_t PrimitiveVertexCountOf(int32_t kind) const;

    bool                         m_deferred           = true;
    bool                         m_quadsPrepared      = true;
    bool                         m_primitivesPrepared = true;
    std::vector<QuadRecord>      m_quads;
    std::vector<PrimitiveRecord> m_primitives;
    std::vector<ViewportRecord>  m_viewports;
    std::vector<TextRecord>      m_texts;
    std::vector<char>            m_textBytes;  // the queued texts, kept from frame to frame
    CHwVtxBufferD3D*             m_quadBuffer      = nullptr;
    CHwVtxBufferD3D*             m_primitiveBuffer = nullptr;
    uint32_t                     m_quadFirst       = 0;  // first vertex of the prepared quads
    uint32_t                     m_primitiveFirst  = 0;
    std::vector<uint32_t>        m_primitiveStarts;  // per prepared primitive
    CRenderSysD3D*               m_renderSys;
    CMatrixPool                  m_matrixPool;

    static constexpr auto SCREEN_STATES = static_cast<uint32_t>(RenderState::Count);
    Matrix                m_screenProjection;  // the screen's, kept over a run of views
    uint32_t              m_screenStates[SCREEN_STATES] = {};
};

void            SetSpriteBatch(CUISpriteBatch* batch);
CUISpriteBatch* GetSpriteBatch();
