#pragma once

// The scene manager: one tree of scene nodes under an owned root. Once per frame Update moves
// the tree's transforms and Render collects every node's drawables into four buckets and its
// lights into the frame's light list, sets the lights and draws the buckets:
//   0 opaque, as queued; 1 alpha-tested, nearest first; 2 blended, farthest first, between the
//   effect passes 1 and 4; 3 drawn last, as queued.
// The buckets are cleared, not freed, each frame, so that a steady scene never allocates.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/MrvMath.h"
#include "system/MeshResource.h"

class CLightNode;
class CRenderObject;
class CSceneNode;

constexpr uint32_t SCENE_BUCKET_COUNT   = 4;
constexpr uint32_t SCENE_BUCKET_RESERVE = 512;
constexpr uint32_t SCENE_LIGHT_SLOTS    = 8;  // the slots a frame with fewer lights disables

// What the scene reads of the camera that looks at it this frame.
struct SceneView {
    Vec3    eye{};
    Frustum frustum{};              // a zero frustum keeps everything
    Matrix  inverseViewRotation{};  // billboards turn by it
};

class CSceneMgr {
public:
    CSceneMgr();
    ~CSceneMgr();
    CSceneMgr(const CSceneMgr&)            = delete;
    CSceneMgr& operator=(const CSceneMgr&) = delete;

    void ReserveBuckets();  // buckets 0..2 get room for 512 each
    void Update();
    void Render();
    void AddLight(CLightNode* light);
    void AddToBucket(CRenderObject* object);  // by the object's bucket number; outside 0..3: 0
    void ClearScene();                        // destroys every node under the root

    CSceneNode*                        GetRoot() const { return m_root.get(); }
    const std::vector<CLightNode*>&    GetLights() const { return m_lights; }
    const std::vector<CRenderObject*>& GetBucket(uint32_t index) const { return m_buckets[index]; }

    // The camera manager hands over the eye, view volume and billboard rotation each frame.
    void             SetView(const SceneView& view) { m_view = view; }
    const SceneView& GetView() const { return m_view; }

    // The effect system draws its passes 1 and 4 around the blended bucket.
    std::function<void(int32_t pass)> m_effectPass;
    uint8_t                           m_enabled = 1;

private:
    void DrawBucket(uint32_t index);

    std::unique_ptr<CSceneNode>                                 m_root;
    std::vector<CLightNode*>                                    m_lights;
    std::array<std::vector<CRenderObject*>, SCENE_BUCKET_COUNT> m_buckets;
    SceneView                                                   m_view;
};

extern CSceneMgr* g_pSceneMgr;
