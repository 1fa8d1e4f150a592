/*
 * Keeps a tree of nodes as intrusive sibling lists and derives world transforms from local ones.
 * Setters only mark a node dirty; UpdateWorldTransform later walks from parent to child,
 * recomputes what is dirty and passes the need to recompute down. World values are therefore stale
 * between a setter and the next update. AddChild, RemoveChild and the destructor keep the parent
 * and sibling links consistent.
 */
#include "system/SceneNode.h"

#include "platform/LogMgr.h"

// Unlinking comes first, so the parent's list never holds a node that is half destroyed.
CSceneNode::~CSceneNode() {
    if (m_parent != nullptr) {
        m_parent->RemoveChild(this);
    }
    DeleteChildren();
}

// Walks up from the node's parent, so a node is not its own ancestor, and null gives false.
bool CSceneNode::IsAncestorOf(const CSceneNode* node) const {
    for (const CSceneNode* up = node != nullptr ? node->m_parent : nullptr; up != nullptr;
         up                   = up->m_parent) {
        if (up == this) {
            return true;
        }
    }
    return false;
}

CSceneNode* CSceneNode::AddChild(CSceneNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    // A cycle would make the recursive walks over the tree endless.
    if (node == this || node->IsAncestorOf(this)) {
        MRV_LOG_ERROR("a scene node cannot be put under itself or one of its descendants");
        return node;
    }
    if (node->m_parent == this) {
        return node;
    }
    if (node->m_parent != nullptr) {
        node->m_parent->RemoveChild(node);
    }
    // Linking at the head needs no walk: adding A, B, C gives the list C, B, A.
    node->m_nextSibling = m_firstChild;
    node->m_parent      = this;
    node->m_dirty       = 1;  // its world now follows a different parent
    m_firstChild        = node;
    return nullptr;
}

CSceneNode* CSceneNode::RemoveChild(CSceneNode* node) {
    CSceneNode* previous = nullptr;
    for (CSceneNode* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        if (child != node) {
            previous = child;
            continue;
        }
        // A detached node forgets its parent, so that its destructor never reaches a parent
        // that has died in the meantime.
        CSceneNode* const next = child->m_nextSibling;
        child->m_nextSibling   = nullptr;
        child->m_parent        = nullptr;
        if (previous == nullptr) {
            m_firstChild = next;
            return next;
        }
        previous->m_nextSibling = next;
        return previous;
    }
    return nullptr;
}

// The loop ends only because each child's destructor calls RemoveChild on this node, which
// advances m_firstChild.
void CSceneNode::DeleteChildren() {
    while (m_firstChild != nullptr) {
        delete m_firstChild;  // its destructor unlinks it from this list
    }
}

void CSceneNode::SetPosition(Vec3 position) {
    m_localPosition = position;
    m_dirty         = 1;
}

void CSceneNode::SetPositionXYZ(float x, float y, float z) {
    SetPosition({x, y, z});
}

void CSceneNode::SetScale(float x, float y, float z) {
    m_localScale = {x, y, z};
    m_dirty      = 1;
}

void CSceneNode::SetRotation(Quat rotation) {
    m_localRotation = rotation;
    m_dirty         = 1;
}

void CSceneNode::SetRotationPYR(float pitch, float yaw, float roll) {
    // The quaternion function takes yaw first, so the arguments change order here.
    SetRotation(QuatRotationYawPitchRoll(yaw, pitch, roll));
}

void CSceneNode::UpdateWorldTransform(bool force) {
    if (force) {
        m_dirty = 1;
    }
    // A frozen node keeps its world values but still loses its dirty mark below, so a change made
    // while frozen shows only after another setter or a forced update.
    if (m_dirty != 0 && m_frozen == 0) {
        if (m_parent == nullptr || m_ignoreParent != 0) {
            m_worldScale    = m_localScale;
            m_worldPosition = m_localPosition;
            m_worldRotation = m_localRotation;
        } else {
            const CSceneNode& p = *m_parent;
            m_worldScale        = Vec3Modulate(m_localScale, p.m_worldScale);
            m_worldRotation     = QuatMultiply(m_localRotation, p.m_worldRotation);
            // The parent scales the offset, then rotates it, then adds its own position: offset
            // (1,0,0) under a parent at (10,0,0) with scale 2 and no rotation gives (12,0,0).
            m_worldPosition =
                p.m_worldPosition +
                Vec3RotateByQuat(Vec3Modulate(m_localPosition, p.m_worldScale), p.m_worldRotation);
        }
    }
    Update();
    for (CSceneNode* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        // m_dirty is cleared only after this loop, because the children need it to know that their
        // parent changed. A setter called in Update also reaches them in this pass.
        child->UpdateWorldTransform(m_dirty != 0);
    }
    m_dirty = 0;
}

void CSceneNode::CollectTree() {
    Collect();
    for (CSceneNode* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->CollectTree();
    }
}

void CSceneNode::GetWorldMatrix(Matrix* out) const {
    Matrix m = MatrixScaling(m_worldScale.x, m_worldScale.y, m_worldScale.z) *
               MatrixRotationQuaternion(m_worldRotation);
    // Row 3 holds the translation, as fits the row-vector order of scale before rotation.
    m(3, 0) = m_worldPosition.x;
    m(3, 1) = m_worldPosition.y;
    m(3, 2) = m_worldPosition.z;
    *out    = m;
}
