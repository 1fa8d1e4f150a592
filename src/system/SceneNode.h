#pragma once

// A node of the 3D scene tree: a local transform under its parent and the world transform the
// tree's update derives from it. A node owns its children; destroying one destroys its subtree.
// A node lives in one tree at a time: adding it elsewhere takes it out of its old parent first,
// and a node is never put under itself or one of its descendants.

#include <cstdint>

#include "platform/MrvMath.h"
#include "system/RenderObject.h"

class CSceneNode {
public:
    CSceneNode() = default;
    virtual ~CSceneNode();
    CSceneNode(const CSceneNode&)            = delete;
    CSceneNode& operator=(const CSceneNode&) = delete;

    virtual void Update() {}   // after the node's world transform is known, before its children
    virtual void Collect() {}  // queues the node's drawables and lights for this frame

    // Links `node` at the head of the child list and returns null. Returns `node` and changes
    // nothing when it already is a child, or when it is this node or one of its ancestors.
    CSceneNode* AddChild(CSceneNode* node);
    // Unlinks a child and detaches it; returns the new head when it was the head, the previous
    // sibling otherwise, null when it is not a child.
    CSceneNode* RemoveChild(CSceneNode* node);
    void        DeleteChildren();

    void SetPosition(Vec3 position);
    void SetPositionXYZ(float x, float y, float z);
    void SetScale(float x, float y, float z);
    void SetRotation(Quat rotation);
    void SetRotationPYR(float pitch, float yaw, float roll);  // radians

    // Pre-order: a dirty node (or one under a moved parent) recomputes its world transform.
    void UpdateWorldTransform(bool force);
    // The node's Collect, then its children's, most recently added first.
    void CollectTree();
    // Scale × rotation, with the world position as translation.
    void GetWorldMatrix(Matrix* out) const;

    CSceneNode* GetParent() const { return m_parent; }
    CSceneNode* GetFirstChild() const { return m_firstChild; }
    CSceneNode* GetNextSibling() const { return m_nextSibling; }
    bool        IsAncestorOf(const CSceneNode* node) const;

    Vec3 GetLocalScale() const { return m_localScale; }
    Vec3 GetLocalPosition() const { return m_localPosition; }
    Quat GetLocalRotation() const { return m_localRotation; }
    Vec3 GetWorldScale() const { return m_worldScale; }
    Vec3 GetWorldPosition() const { return m_worldPosition; }
    Quat GetWorldRotation() const { return m_worldRotation; }
    bool IsDirty() const { return m_dirty != 0; }

    int32_t  m_frozen         = 0;  // non-zero: the world transform is left as it is
    uint32_t m_externalMatrix = 0;  // model nodes: the owner sets the world matrix
    uint8_t  m_ignoreParent   = 0;  // non-zero: world = local even under a parent

protected:
    CSceneNode* m_firstChild  = nullptr;
    CSceneNode* m_nextSibling = nullptr;
    CSceneNode* m_parent      = nullptr;
    Vec3        m_localScale{1, 1, 1};
    Vec3        m_localPosition{};
    Quat        m_localRotation{};
    Vec3        m_worldScale{1, 1, 1};
    Vec3        m_worldPosition{};
    Quat        m_worldRotation{};
    int32_t     m_dirty = 1;
};

// The render object a node embeds to be drawn through its own Draw (billboards, the flare).
template <class Owner>
class CNodeDrawMember : public CRenderObject {
public:
    explicit CNodeDrawMember(Owner* owner) : m_owner(owner) {}
    void Render() override { m_owner->Draw(); }

private:
    Owner* m_owner;
};
