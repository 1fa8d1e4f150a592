#include "system/RenderObject.h"

void CRenderObject::ApplyStates() const {
    CRenderSysD3D* const render = g_pRenderSys;
    if (!render) {
        return;
    }
    render->SetBlend(m_srcBlend, m_destBlend);
    render->SetDepthBias(m_depthBias);
    render->SetDepth(m_zTest, m_zWrite);
    render->SetLighting(m_lighting);
    render->SetAlphaTest(m_alphaFunc, m_alphaRef);
    render->SetCullMode(m_cullMode);
}
