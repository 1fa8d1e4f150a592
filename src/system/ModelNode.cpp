/*
 * Joins a mesh instance to a scene node and drives its bones. Update refreshes the node's world
 * matrix, advances the hierarchy's motion player and then places the bones under that matrix.
 * Without a hierarchy the motion calls do nothing.
 */
#include "system/ModelNode.h"

#include "platform/LogMgr.h"
#include "system/HierarchyResource.h"
#include "system/MeshResource.h"
#include "system/MotionPlayer.h"
#include "system/SceneTime.h"

CModelNode::CModelNode(CMeshResource* mesh, CHierarchyResource* hierarchy)
    : m_instance(std::make_unique<CMeshInstance>(mesh, hierarchy)) {
    m_instance->m_owner = this;
}

CModelNode::~CModelNode() {
    // The instance first: its parts draw for the hierarchy it releases.
    m_instance.reset();
}

CModelNode* CModelNode::New(CMeshResource* mesh, CHierarchyResource* hierarchy) {
    if (mesh == nullptr) {
        MRV_LOG_ERROR("a model node needs a mesh");
        // The caller has already handed this reference over, so it is dropped here or the
        // hierarchy would leak.
        if (hierarchy != nullptr) {
            hierarchy->Release();
        }
        return nullptr;
    }
    return new CModelNode(mesh, hierarchy);
}

void CModelNode::Update() {
    // A frozen node, or one with an external matrix, keeps the world it has, such as one given to
    // SetWorld.
    if (m_dirty != 0 && m_frozen == 0 && m_externalMatrix == 0) {
        GetWorldMatrix(&m_world);
    }
    CHierarchyResource* const hierarchy = GetHierarchy();
    if (hierarchy == nullptr) {
        return;
    }
    // The motion writes the bones' local matrices first; placed before it, the bones would show
    // the previous frame's pose.
    hierarchy->GetMotionPlayer()->Update(static_cast<float>(SceneFrameDeltaMs()));
    hierarchy->UpdateWorld(m_world);
}

CMotionPlayer* CModelNode::GetMotionPlayer() {
    CHierarchyResource* const hierarchy = GetHierarchy();
    return hierarchy != nullptr ? hierarchy->GetMotionPlayer() : nullptr;
}

void CModelNode::PlayMotion(const CMotionResource* motion, bool loop, bool blend, float start,
                            float end) {
    CMotionPlayer* const player = GetMotionPlayer();
    if (player == nullptr) {
        return;
    }
    player->m_loop = loop;
    player->SetMotion(motion, blend ? MotionBlend::CrossFade : MotionBlend::Cut, start, end);
}
