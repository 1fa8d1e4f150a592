/*
 * Loads a tree of bones from a binary file and computes their world matrices. LoadFromMemory
 * checks the records and links, then publishes a constant layout with the rest pose, the visiting
 * order and the parents. Copies made by Acquire share that layout but have their own bones and
 * chain matrices, so they can be posed independently. UpdateWorld depends on the order found at
 * load, in which a parent comes before its children; ApplyRetarget and LatchPose change the bones'
 * animation channels without touching world matrices.
 */
#include "system/HierarchyResource.h"

#include <cstring>

#include "platform/LogMgr.h"
#include "system/MotionPlayer.h"

namespace {

// Copies the bytes because a field in the file data need not be aligned. The value is read in the
// machine's own byte order.
uint32_t ReadHrcU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

Matrix ReadHrcMatrix(const uint8_t* p) {
    Matrix m;
    std::memcpy(m.m, p, sizeof(m.m));
    return m;
}

}  // namespace

CHierarchyResource::CHierarchyResource() : m_layout(std::make_shared<const Layout>()) {}
CHierarchyResource::~CHierarchyResource() = default;

// The copy starts from the rest pose, not from the other's current one, and gets no motion player
// from it. Each member is built from the one before, so the class must declare m_layout, m_bones
// and m_chain in this order.
CHierarchyResource::CHierarchyResource(const CHierarchyResource& other)
    : m_layout(other.m_layout),
      m_bones(m_layout->restBones),
      m_chain(m_bones.size(), MatrixIdentity()) {}

IResource* CHierarchyResource::Acquire() {
    return new CHierarchyResource(*this);
}

// The old contents are dropped first, so a failed load leaves an empty hierarchy. `error` must not
// be null, since it is written without a test on failure.
bool CHierarchyResource::LoadFromMemory(const uint8_t* data, size_t     size, bool /*longNote*/,
                                        float /*stretch*/, std::string* error) {
    m_layout = std::make_shared<const Layout>();
    m_bones.clear();
    m_chain.clear();
    if (size < HRC_HEADER_SIZE) {
        *error = "a hierarchy needs a 16-byte header, the file has " + std::to_string(size);
        return false;
    }
    const uint32_t count = ReadHrcU32(data + 12);
    // Dividing the space left avoids the overflow that multiplying a huge count could cause, and
    // the header test above keeps the subtraction from wrapping. Bytes after the last record are
    // accepted. Zero bones are refused because the walk starts at bone 0.
    if (count == 0 || count > (size - HRC_HEADER_SIZE) / HRC_BONE_SIZE) {
        *error = "the header promises " + std::to_string(count) + " bones (" +
                 std::to_string(uint64_t{count} * HRC_BONE_SIZE + HRC_HEADER_SIZE) +
                 " bytes), the file has " + std::to_string(size);
        return false;
    }
    std::vector<HierarchyBone> bones(count);
    std::vector<Matrix>        rest(count);
    for (uint32_t b = 0; b < count; ++b) {
        const uint8_t* const record = data + HRC_HEADER_SIZE + size_t{b} * HRC_BONE_SIZE;
        HierarchyBone&       bone   = bones[b];
        rest[b]                     = ReadHrcMatrix(record);
        bone.local                  = rest[b];
        bone.world = bone.mirror = bone.retarget = MatrixIdentity();
        bone.firstChild                          = ReadHrcU32(record + 64);
        bone.nextSibling                         = ReadHrcU32(record + 68);
        const char* const name                   = reinterpret_cast<const char*>(record + 84);
        const size_t      length                 = strnlen(name, HRC_NAME_SIZE);
        // strnlen returns the full field size only when it found no terminating zero.
        if (length == HRC_NAME_SIZE) {
            *error = "bone " + std::to_string(b) + " has a name without its end in 28 bytes";
            return false;
        }
        std::memcpy(bone.name, name, length);
        // Link 0 means "none", as bone 0 is the root. This test lets the walk below index by link
        // without further checks.
        if (bone.firstChild >= count || bone.nextSibling >= count) {
            *error = "bone " + std::to_string(b) + " links to bone " +
                     std::to_string(std::max(bone.firstChild, bone.nextSibling)) + " of " +
                     std::to_string(count);
            return false;
        }
    }
    // Walk the links once: a bone reached twice means a loop or a shared child.
    std::vector<uint32_t> order;
    std::vector<uint32_t> parent(count, 0);
    std::vector<uint8_t>  seen(count, 0);
    // An explicit stack replaces recursion, so a deep chain cannot exhaust the call stack. If bone
    // 0 has children 1 and 2, and bone 1 has child 3, the order is 0, 2, 1, 3 and the parents are
    // 0, 0, 0, 1. Bones the links do not reach are not an error; they are left out of the order,
    // so UpdateWorld skips them.
    std::vector<uint32_t> pending{0};
    seen[0] = 1;
    while (!pending.empty()) {
        const uint32_t b = pending.back();
        pending.pop_back();
        order.push_back(b);
        for (uint32_t c = bones[b].firstChild; c != 0; c = bones[c].nextSibling) {
            // Refusing a second visit also guarantees the end of the walk, since a bone enters the
            // stack at most once.
            if (seen[c]) {
                *error = "bone " + std::to_string(c) + " is reached twice through the links";
                return false;
            }
            seen[c]   = 1;
            parent[c] = b;
            pending.push_back(c);
        }
    }
    // Copied before the layout takes `bones` by move, which would leave nothing to copy.
    m_bones  = bones;
    m_layout = std::make_shared<const Layout>(
        Layout{std::move(bones), std::move(rest), std::move(order), std::move(parent)});
    m_chain.assign(count, MatrixIdentity());
    m_animated = false;
    return true;
}

HierarchyBone* CHierarchyResource::FindBone(std::string_view name) {
    const int32_t index = FindBoneIndex(name);
    return index < 0 ? nullptr : &m_bones[static_cast<size_t>(index)];
}

// Compares case-sensitively from the first bone on, so the lowest index wins among equal names.
// Returns -1 when there is no match, which FindBone turns into null.
int32_t CHierarchyResource::FindBoneIndex(std::string_view name) const {
    for (size_t b = 0; b < m_bones.size(); ++b) {
        if (name == m_bones[b].name) {
            return static_cast<int32_t>(b);
        }
    }
    return -1;
}

// Made on first use and owned by this object, whose address it is given.
CMotionPlayer* CHierarchyResource::GetMotionPlayer() {
    if (!m_player) {
        m_player = std::make_unique<CMotionPlayer>(this);
    }
    return m_player.get();
}

// Matrices apply from left to right: a bone's local matrix first, then its parent's chain, with
// `model` standing in as the root's parent. m_chain holds the result without bone scale or mirror,
// and children build on it. A scale of 2 on bone 1 therefore enlarges bone 1 but not its child 3.
void CHierarchyResource::UpdateWorld(const Matrix& model) {
    const std::vector<uint32_t>& parent = m_layout->parent;
    for (const uint32_t b : m_layout->order) {
        HierarchyBone& bone = m_bones[b];
        m_chain[b]          = bone.local * (b == 0 ? model : m_chain[parent[b]]);
        bone.world          = m_chain[b];
        const Vec3& s       = bone.boneScale;
        if (s.x != 1.0f || s.y != 1.0f || s.z != 1.0f) {
            // Multiplied on the left, the scale acts in the bone's own space; the mirror below is
            // on the right and acts after the model matrix.
            bone.world = MatrixScaling(s.x, s.y, s.z) * bone.world;
        }
        if (!MatrixIsIdentity(bone.mirror)) {
            bone.world = bone.world * bone.mirror;
        }
    }
}

// Splits each matrix into the current base scale, rotation and translation. Bones beyond the end
// of the block go back to identity, so a short block leaves no values from an earlier one.
void CHierarchyResource::ApplyRetarget(RetargetBlock block) {
    for (size_t b = 0; b < m_bones.size(); ++b) {
        HierarchyBone& bone = m_bones[b];
        if (b < block.size()) {
            bone.retarget = block[b];
            Vec3 scale{1, 1, 1}, translation;
            Quat rotation;
            // A matrix that cannot be split keeps only its translation, taken from the fourth row,
            // with unit scale and no rotation.
            if (!DecomposeMatrix(&scale, &rotation, &translation, block[b])) {
                scale       = {1, 1, 1};
                rotation    = QuatIdentity();
                translation = {block[b].m[3][0], block[b].m[3][1], block[b].m[3][2]};
            }
            bone.baseScale.current       = scale;
            bone.baseRotation.current    = rotation;
            bone.baseTranslation.current = translation;
        } else {
            bone.retarget                = MatrixIdentity();
            bone.baseScale.current       = {1, 1, 1};
            bone.baseRotation.current    = QuatIdentity();
            bone.baseTranslation.current = {};
        }
    }
}

// Saves the last results of the three base and three key channels, so the latched values stay as
// they are when later updates change the results.
void CHierarchyResource::LatchPose() {
    for (HierarchyBone& bone : m_bones) {
        bone.baseScale.latched       = bone.baseScale.result;
        bone.baseRotation.latched    = bone.baseRotation.result;
        bone.baseTranslation.latched = bone.baseTranslation.result;
        bone.keyRotation.latched     = bone.keyRotation.result;
        bone.keyTranslation.latched  = bone.keyTranslation.result;
        bone.keyScale.latched        = bone.keyScale.result;
    }
}
