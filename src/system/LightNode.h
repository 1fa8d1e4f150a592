#pragma once

// A Direct3D light in the scene tree. While its render member is visible, the light joins the
// frame's light list and the scene manager gives it the next device light slot.

#include <cstdint>

#include "platform/RenderDevice.h"
#include "system/RenderObject.h"
#include "system/SceneNode.h"

class CLightNode : public CSceneNode {
public:
    CLightNode()           = default;
    ~CLightNode() override = default;

    void Update() override;   // turns the direction by the world rotation when either changed
    void Collect() override;  // joins the frame's lights while visible

    void SetDirection(Vec3 direction);  // in the node's own frame
    Vec3 GetDirection() const { return m_direction; }
    Vec3 GetWorldDirection() const { return m_worldDirection; }
    // Directional along the direction; spot at the node's position along it; any other type a
    // point light at the position. Ambient stays 0.
    RenderLightDesc GetLightDesc() const;

    // Draws nothing; its visible flag switches the light.
    class CLightMember : public CRenderObject {
    public:
        void Render() override {}
    };

    CLightMember m_render;
    int32_t      m_type = 1;  // 1 directional, 2 spot, any other value point
    ColorValue   m_diffuse{0, 0, 0, 1};
    ColorValue   m_specular{0, 0, 0, 1};
    float        m_spotInner = 0, m_spotOuter = 0;
    float        m_falloff      = 1.0f;
    float        m_range        = 500.0f;
    float        m_attenuation0 = 0, m_attenuation1 = 0, m_attenuation2 = 0;

private:
    Vec3    m_direction{};
    Vec3    m_worldDirection{};
    uint8_t m_directionChanged = 0;
};
