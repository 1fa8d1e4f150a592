#pragma once

// The full-screen blur the game manager steps once per frame. It prepares two render-target
// textures, the kernel offsets, its two state blocks and a small vertex buffer, and holds the
// render system's substitute back buffer for its life; its frame step draws nothing. The two
// flags the game states switch are stored and not read.

#include <cstdint>
#include <memory>
#include <vector>

#include "system/RenderStateBatchMgrD3D.h"

class CHwVtxBufferD3D;

struct BlurOffset {
    float u, v;
};

class CGaussianBlur : public IStateBlockRecorder {
public:
    // The game manager passes 128, 3 and 0; the third argument is not used.
    CGaussianBlur(int32_t textureSize, int32_t taps, int32_t unused);
    ~CGaussianBlur() override;
    CGaussianBlur(const CGaussianBlur&)            = delete;
    CGaussianBlur& operator=(const CGaussianBlur&) = delete;

    void RecordStates(CRenderStateBlockD3D* block) override;
    void Draw() {}

    bool                           m_enabled = false;  // switched by game states
    bool                           m_active  = false;
    bool                           IsReady() const { return m_ready; }
    int32_t                        GetTaps() const { return m_taps; }
    int32_t                        GetStages() const { return m_stages; }
    uint32_t                       GetTextureA() const { return m_textureA; }
    uint32_t                       GetTextureB() const { return m_textureB; }
    const std::vector<BlurOffset>& GetHorizontalKernel() const { return m_horizontal; }
    const std::vector<BlurOffset>& GetVerticalKernel() const { return m_vertical; }
    CRenderStateBlockD3D*          GetPassBlock() const { return m_passBlock; }
    CRenderStateBlockD3D*          GetRestoreBlock() const { return m_restoreBlock; }
    CHwVtxBufferD3D*               GetVertexBuffer() const { return m_vertexBuffer; }

private:
    void RecordPassStates();
    void RecordRestoreStates();

    bool                    m_ready    = false;
    uint32_t                m_textureA = 0;
    uint32_t                m_textureB = 0;
    int32_t                 m_textureSize;
    int32_t                 m_taps;
    int32_t                 m_stages       = 1;
    int32_t                 m_backWidth    = 0;
    int32_t                 m_backHeight   = 0;
    bool                    m_holdsStandIn = false;
    CRenderStateBlockD3D*   m_passBlock    = nullptr;
    CRenderStateBlockD3D*   m_restoreBlock = nullptr;
    std::vector<BlurOffset> m_horizontal;
    std::vector<BlurOffset> m_vertical;
    CHwVtxBufferD3D*        m_vertexBuffer = nullptr;
};

extern CGaussianBlur* g_pGaussianBlur;
