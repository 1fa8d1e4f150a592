#pragma once

// A bone hierarchy (".hrc"): the skeleton a mesh is skinned to, with every bone's animation
// state held in place so that an update allocates nothing. The first user of a file shares the
// cached object; every later one gets a private copy: the file's read-only data is shared, the
// pose starts at rest and the motion player is its own, whatever the source was playing.
//
// ".hrc": a 12-byte signature, uint32 bone count, then 112-byte bone records {64-byte local
// rest matrix, uint32 first child, uint32 next sibling, 12 unused bytes, 28-byte name}. Bone 0
// is the root; the tree is reached only through the links, 0 meaning none.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MrvMath.h"
#include "system/Resource.h"

class CMotionPlayer;

constexpr uint32_t HRC_HEADER_SIZE = 16;
constexpr uint32_t HRC_BONE_SIZE   = 112;
constexpr uint32_t HRC_NAME_SIZE   = 28;  // in the file, NUL included
constexpr uint32_t BONE_NAME_SIZE  = 36;  // in memory

// The three values of a blended channel: evaluated for the running motion, latched from the
// pose showing when a blended change began, and the cross-faded result.
template <class T>
struct BlendChannel {
    T current, latched, result;
};

struct alignas(16) HierarchyBone {
    Matrix             local;  // the rest matrix until a motion evaluates the bone
    Matrix             world;
    Matrix             mirror;  // identity, or the X mirror while a mirrored motion plays
    BlendChannel<Vec3> baseScale{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    BlendChannel<Quat> baseRotation;
    BlendChannel<Vec3> baseTranslation;
    Matrix             retarget;
    BlendChannel<Quat> keyRotation;
    BlendChannel<Vec3> keyTranslation;
    BlendChannel<Vec3> keyScale{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    Vec3               boneScale{1, 1, 1};  // this bone alone; its children do not inherit it
    uint32_t           firstChild           = 0;
    uint32_t           nextSibling          = 0;
    char               name[BONE_NAME_SIZE] = {};
};

class CHierarchyResource : public IResource {
public:
    CHierarchyResource();
    ~CHierarchyResource() override;

    bool       LoadFromMemory(const uint8_t* data, size_t size, bool longNote, float stretch,
                              std::string* error) override;
    IResource* Acquire() override;  // a private copy at rest with count 1, not cached

    uint32_t             GetBoneCount() const { return static_cast<uint32_t>(m_bones.size()); }
    HierarchyBone&       GetBone(uint32_t index) { return m_bones[index]; }
    const HierarchyBone& GetBone(uint32_t index) const { return m_bones[index]; }
    const Matrix&        GetRestMatrix(uint32_t index) const { return m_layout->rest[index]; }
    HierarchyBone*       FindBone(std::string_view name);  // first of that exact name, or null
    int32_t              FindBoneIndex(std::string_view name) const;  // -1 when none

    CMotionPlayer* GetMotionPlayer();  // made on first use
    bool           IsAnimated() const { return m_animated; }
    void           SetAnimated() { m_animated = true; }

    // Every world matrix from the root down, under the model matrix.
    void UpdateWorld(const Matrix& model);
    // Sets every bone's base channels from a retarget block, or back to identity without one.
    // Bones past the block's end get identity.
    void ApplyRetarget(RetargetBlock block);
    // The six result values of every bone become its latched values.
    void LatchPose();

private:
    CHierarchyResource(const CHierarchyResource& other);

    // What the file gives, read by every copy and changed by none.
    struct Layout {
        std::vector<HierarchyBone> restBones;  // names, links and rest matrices, nothing posed
        std::vector<Matrix>        rest;       // the file's matrices
        std::vector<uint32_t>      order;      // parents before children, as the links reach
        std::vector<uint32_t>      parent;     // by bone; the root's is itself
    };

    std::shared_ptr<const Layout>  m_layout;
    std::vector<HierarchyBone>     m_bones;
    std::vector<Matrix>            m_chain;  // world before the bone's own scale and mirror
    std::unique_ptr<CMotionPlayer> m_player;
    bool                           m_animated = false;
};
