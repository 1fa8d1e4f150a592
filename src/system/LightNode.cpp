/*
 * Works out a light's world-space direction and enters the light in the frame's list. SetDirection
 * just stores the new direction and raises a flag; GetWorldDirection keeps giving the old result
 * until Update does the turning.
 */
#include "system/LightNode.h"

#include "system/SceneMgr.h"

void CLightNode::Update() {
    if (m_dirty != 0 || m_directionChanged != 0) {
        m_worldDirection = Vec3RotateByQuat(m_direction, m_worldRotation);
    }
    // m_dirty is left as it is: this method clears just the flag that SetDirection raised.
    m_directionChanged = 0;
}

void CLightNode::Collect() {
    if (m_render.m_visible && g_pSceneMgr != nullptr) {
        g_pSceneMgr->AddLight(this);
    }
}

void CLightNode::SetDirection(Vec3 direction) {
    m_direction        = direction;
    m_directionChanged = 1;
}

RenderLightDesc CLightNode::GetLightDesc() const {
    RenderLightDesc desc;
    desc.kind         = m_type;
    desc.diffuse      = m_diffuse;
    desc.specular     = m_specular;
    desc.position     = m_localPosition;
    desc.direction    = m_direction;
    desc.range        = m_range;
    desc.attenuation0 = m_attenuation0;
    desc.attenuation1 = m_attenuation1;
    desc.attenuation2 = m_attenuation2;
    desc.falloff      = m_falloff;
    desc.theta        = m_spotInner;
    desc.phi          = m_spotOuter;
    return desc;
}
