#pragma once

// Recorded state blocks that can be applied again in one call, and their manager, which lets
// every block's recorder record it again after a device reset (a reset drops them all).

#include <cstdint>
#include <list>

#include "platform/RenderDevice.h"

class CRenderStateBlockD3D;

class IStateBlockRecorder {
public:
    virtual ~IStateBlockRecorder() = default;
    // Records the recorder's states into the block (BeginBlock, states, EndBlock).
    virtual void RecordStates(CRenderStateBlockD3D* block) = 0;
};

class CRenderStateBlockD3D {
public:
    CRenderStateBlockD3D(IStateBlockRecorder* recorder, CRenderDevice* device);
    virtual ~CRenderStateBlockD3D();
    CRenderStateBlockD3D(const CRenderStateBlockD3D&)            = delete;
    CRenderStateBlockD3D& operator=(const CRenderStateBlockD3D&) = delete;

    virtual void BeginBlock();
    virtual void EndBlock();
    virtual void Capture();
    virtual void Apply();

    void                 ReleaseD3D();  // device loss: the block stays, its states go
    bool                 IsRecorded() const { return m_block != 0; }
    IStateBlockRecorder* GetRecorder() const { return m_recorder; }

private:
    IStateBlockRecorder* m_recorder;
    CRenderDevice*       m_device;
    StateBlockId         m_block = 0;
};

class CRenderStateBatchMgrD3D {
public:
    CRenderStateBatchMgrD3D();
    virtual ~CRenderStateBatchMgrD3D();
    CRenderStateBatchMgrD3D(const CRenderStateBatchMgrD3D&)            = delete;
    CRenderStateBatchMgrD3D& operator=(const CRenderStateBatchMgrD3D&) = delete;

    // A block that is not listed; the kind is not used.
    virtual CRenderStateBlockD3D* CreateBlock(int32_t kind, IStateBlockRecorder* recorder);
    // Takes the device from the render system and makes the default block, not yet recorded.
    virtual void                  Initialize();
    virtual void                  Shutdown();
    virtual CRenderStateBlockD3D* CreateAndRegister(int32_t kind, IStateBlockRecorder* recorder);
    virtual void                  Unregister(CRenderStateBlockD3D* block);
    virtual CRenderStateBlockD3D* GetDefaultBlock() const { return m_defaultBlock; }

    void   ReleaseBlocks();
    void   RecordBlocks();
    size_t GetBlockCount() const { return m_blocks.size(); }

private:
    // Records the render system's default states.
    class CDefaultRecorder : public IStateBlockRecorder {
    public:
        void RecordStates(CRenderStateBlockD3D* block) override;
    };

    std::list<CRenderStateBlockD3D*> m_blocks;  // every live block, in creation order
    CDefaultRecorder                 m_defaultRecorder;
    CRenderDevice*                   m_device       = nullptr;
    CRenderStateBlockD3D*            m_defaultBlock = nullptr;
};

extern CRenderStateBatchMgrD3D* g_pRenderStateBatchMgr;
