#include "system/RenderStateBatchMgrD3D.h"

#include <algorithm>

#include "platform/MrvException.h"
#include "system/RenderSysD3D.h"

CRenderStateBatchMgrD3D* g_pRenderStateBatchMgr = nullptr;

CRenderStateBlockD3D::CRenderStateBlockD3D(IStateBlockRecorder* recorder, CRenderDevice* device)
    : m_recorder(recorder), m_device(device) {}

CRenderStateBlockD3D::~CRenderStateBlockD3D() {
    ReleaseD3D();
    if (g_pRenderStateBatchMgr) {
        g_pRenderStateBatchMgr->Unregister(this);
    }
}

void CRenderStateBlockD3D::BeginBlock() {
    const DevResult result = m_device->BeginStateBlock();
    if (result != DevResult::Ok) {
        MRV_THROW("Can't begin state block\n%s", DevResultName(result));
    }
}

void CRenderStateBlockD3D::EndBlock() {
    ReleaseD3D();
    m_block = m_device->EndStateBlock();
    if (m_block == 0) {
        MRV_THROW("Can't end state block\n%s", DevResultName(DevResult::InvalidCall));
    }
}

void CRenderStateBlockD3D::Capture() {
    if (m_block == 0) {
        return;  // released by a device loss; nothing draws until the reset records it
    }
    const DevResult result = m_device->CaptureStateBlock(m_block);
    if (result != DevResult::Ok) {
        MRV_THROW("Can't Capture state block\n%s", DevResultName(result));
    }
}

void CRenderStateBlockD3D::Apply() {
    if (m_block == 0) {
        return;
    }
    const DevResult result = m_device->ApplyStateBlock(m_block);
    if (result != DevResult::Ok) {
        MRV_THROW("Can't apply state block\n%s", DevResultName(result));
    }
}

void CRenderStateBlockD3D::ReleaseD3D() {
    if (m_block != 0) {
        m_device->ReleaseStateBlock(m_block);
        m_block = 0;
    }
}

void CRenderStateBatchMgrD3D::CDefaultRecorder::RecordStates(CRenderStateBlockD3D* /*block*/) {
    if (g_pRenderSys) {
        g_pRenderSys->RecordDefaultStates();
    }
}

CRenderStateBatchMgrD3D::CRenderStateBatchMgrD3D() {
    g_pRenderStateBatchMgr = this;
}

CRenderStateBatchMgrD3D::~CRenderStateBatchMgrD3D() {
    // Deleted blocks unregister themselves.
    while (!m_blocks.empty()) {
        delete m_blocks.back();
    }
    if (g_pRenderStateBatchMgr == this) {
        g_pRenderStateBatchMgr = nullptr;
    }
}

CRenderStateBlockD3D* CRenderStateBatchMgrD3D::CreateBlock(int32_t /*kind*/,
                                                           IStateBlockRecorder* recorder) {
    return new CRenderStateBlockD3D(recorder, m_device);
}

void CRenderStateBatchMgrD3D::Initialize() {
    m_device       = g_pRenderSys ? g_pRenderSys->GetDevice() : nullptr;
    m_defaultBlock = CreateAndRegister(0, &m_defaultRecorder);
}

void CRenderStateBatchMgrD3D::Shutdown() {
    delete m_defaultBlock;
    m_defaultBlock = nullptr;
}

CRenderStateBlockD3D* CRenderStateBatchMgrD3D::CreateAndRegister(int32_t              kind,
                                                                 IStateBlockRecorder* recorder) {
    CRenderStateBlockD3D* const block = CreateBlock(kind, recorder);
    m_blocks.push_back(block);
    return block;
}

void CRenderStateBatchMgrD3D::Unregister(CRenderStateBlockD3D* block) {
    const auto it = std::find(m_blocks.begin(), m_blocks.end(), block);
    if (it != m_blocks.end()) {
        m_blocks.erase(it);
    }
    if (m_defaultBlock == block) {
        m_defaultBlock = nullptr;
    }
}

void CRenderStateBatchMgrD3D::ReleaseBlocks() {
    for (CRenderStateBlockD3D* block : m_blocks) {
        block->ReleaseD3D();
    }
}

void CRenderStateBatchMgrD3D::RecordBlocks() {
    // A recorder may make or delete blocks while it records; walk a copy.
    const std::list<CRenderStateBlockD3D*> blocks = m_blocks;
    for (CRenderStateBlockD3D* block : blocks) {
        if (std::find(m_blocks.begin(), m_blocks.end(), block) != m_blocks.end() &&
            block->GetRecorder()) {
            block->GetRecorder()->RecordStates(block);
        }
    }
}
