#pragma once

// The sun glare of a stage: 19 screen-space sprites strung from the light's place on screen
// through the screen centre, brighter and larger the nearer the light is to the centre. It
// shows for the first 10 seconds after it is made, and only while a list camera looks within
// 40 degrees of the light. The stage loader draws its render member itself; the node is not
// linked into the scene tree.

#include <array>
#include <cstdint>

#include "system/RenderObject.h"
#include "system/SceneNode.h"

constexpr uint32_t LENS_FLARE_ELEMENTS = 19;
constexpr uint32_t LENS_FLARE_PERIOD   = 10000;  // milliseconds

struct LensFlareElement {
    float    v;         // top of the element's row in the atlas (rows 0.125 high)
    uint32_t colour;    // ARGB; alpha scales with the intensity
    float    position;  // 0 at the light, 1 at the centre, beyond on the far side
    float    halfSize;  // pixels
};
extern const LensFlareElement LENS_FLARE_TABLE[LENS_FLARE_ELEMENTS];

// Where the sprites go for a light at a screen point of a back buffer.
struct LensFlareLayout {
    float                                 intensity = 0;  // 0..1
    float                                 scale     = 1;
    std::array<Vec2, LENS_FLARE_ELEMENTS> centres{};
};
// False when nothing is drawn: the point off the back buffer, too far from the centre, or a
// back buffer too small to measure against.
bool LayOutLensFlare(Vec2 light, uint32_t width, uint32_t height, LensFlareLayout* layout);

class CLensFlareNode : public CSceneNode {
public:
    CLensFlareNode();
    ~CLensFlareNode() override;

    bool IsVisible() const;
    // The light's screen point through the camera manager's view and projection, on the
    // 800 × 600 screen the flare was laid out for.
    Vec2 ProjectLight() const;

    void Draw();  // what the render member draws

    CNodeDrawMember<CLensFlareNode> m_render{this};

private:
    uint32_t m_texture   = 0;
    uint32_t m_period    = LENS_FLARE_PERIOD;
    uint32_t m_startTime = 0;
};
