#pragma once

// Textured quads that turn to face the camera: names and pictures above avatars, seat markers,
// stage decorations. Every set takes its billboards from one process-wide pool of 256, filled
// when the first set is made and freed when the last one dies; a set keeps its billboards for
// its whole life and draws them with one call per frame.

#include <cstdint>
#include <vector>

#include "system/RenderObject.h"
#include "system/SceneNode.h"
#include "system/TextureMgr.h"

constexpr uint32_t BILLBOARD_POOL_SIZE = 256;

struct Billboard {
    Vec3     position;
    float    width = 0, height = 0;
    float    rotation = 0;  // about the view axis, radians
    uint32_t colour   = 0xFFFFFFFFu;
};
static_assert(sizeof(Billboard) == 28);

enum class BillboardFacing : int32_t {
    Camera      = 0,  // turned to the camera at the billboard's position
    CameraFrame = 1,  // the position is given in the camera's frame
    Flat        = 2,  // neither turned nor moved: the set's own plane
};

class CBillboardSet : public CSceneNode {
public:
    CBillboardSet();
    ~CBillboardSet() override;

    static CBillboardSet* New();
    // Null, logged, when the pool is empty.
    Billboard*      CreateBillboard(Vec3 position, Vec2 size);
    void            SetTexFrame(const TexFrame& frame) { m_frame = frame; }
    const TexFrame& GetTexFrame() const { return m_frame; }

    void Update() override;
    void Collect() override;

    const std::vector<Billboard*>& GetBillboards() const { return m_billboards; }
    static uint32_t                GetFreeCount();  // billboards left in the pool

    void Draw();  // what the render member draws

    CNodeDrawMember<CBillboardSet> m_render{this};
    BillboardFacing                m_facing = BillboardFacing::Camera;

private:
    std::vector<Billboard*> m_billboards;
    Matrix                  m_setMatrix = MatrixIdentity();
    TexFrame                m_frame;
};
