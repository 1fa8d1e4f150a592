#pragma once

// A mesh with its own copy of a bone hierarchy in the scene tree: avatars, pets, stage objects
// and plants build on it. Each update places the hierarchy under the node's world matrix and
// runs its motion player by the frame's time.

#include <cstdint>
#include <memory>

#include "system/MeshInstance.h"
#include "system/SceneNode.h"

class CHierarchyResource;
class CMeshResource;
class CMotionPlayer;
class CMotionResource;

class alignas(16) CModelNode : public CSceneNode {
public:
    // Adopts one reference on each; the hierarchy may be null.
    CModelNode(CMeshResource* mesh, CHierarchyResource* hierarchy);
    ~CModelNode() override;

    // Null without a mesh.
    static CModelNode* New(CMeshResource* mesh, CHierarchyResource* hierarchy);

    void Update() override;
    void Collect() override { m_instance->Collect(); }

    CMotionPlayer* GetMotionPlayer();  // null without a hierarchy
    void PlayMotion(const CMotionResource* motion, bool loop, bool blend, float start, float end);

    CMeshInstance*      GetInstance() const { return m_instance.get(); }
    CHierarchyResource* GetHierarchy() const { return m_instance->GetHierarchy(); }
    const Matrix&       GetWorld() const { return m_world; }
    void                SetWorld(const Matrix& world) { m_world = world; }  // external matrix

private:
    Matrix                         m_world = MatrixIdentity();
    std::unique_ptr<CMeshInstance> m_instance;
};
