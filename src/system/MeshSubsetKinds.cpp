/*
 * Places the parts of mesh subsets on the device and picks the triangles they show. The skinned
 * kind loads a palette of world matrices per part and switches vertex blending on and off; the
 * rigid kind sets one world matrix. The octree kind inherits the rigid placement and chooses its
 * triangles anew in each visibility pass. That pass works on tables Prepare builds from the loaded
 * image, so Prepare has to run first; it then rewrites the ranges in m_parts and the index buffer
 * together, since neither fits without the other.
 */
#include <algorithm>
#include <cstring>

#include "system/HierarchyResource.h"
#include "system/HwBufferMgrD3D.h"
#include "system/MeshSubsetKinds_local.h"
#include "system/RenderSysD3D.h"

// --- skinned --------------------------------------------------------------------------------

bool CMeshSubsetSkinned::PlacePart(const CHierarchyResource* hierarchy, uint32_t part) {
    if (hierarchy == nullptr) {
        return false;
    }
    CRenderDevice&               device  = *g_pRenderSys->GetDevice();
    const std::vector<uint32_t>& palette = m_parts[part].palette;
    // Bones are checked against the hierarchy drawn with, which need not be the one the mesh
    // was made for.
    for (uint32_t slot = 0; slot < palette.size(); ++slot) {
        const uint32_t bone = palette[slot];
        // An empty slot still uses up its number: vertices name matrices by slot, so the bones
        // after it must not move down.
        if (bone == MSH_NO_BONE) {
            continue;
        }
        if (bone >= hierarchy->GetBoneCount()) {
            return false;
        }
        device.SetWorldMatrix(
            slot, m_image.offsets[m_image.boneTable[bone]] * hierarchy->GetBone(bone).world);
    }
    return true;
}

void CMeshSubsetSkinned::BeginBlending() {
    CRenderDevice& device  = *g_pRenderSys->GetDevice();
    // Direct3D works out the last weight as 1 minus the others, so the blend state is one less
    // than the count: 4 weights give 3, 2 give 1. No weights turn both states off.
    const uint32_t weights = m_image.blendWeights;
    device.SetRenderState(RenderState::VertexBlend,
                          weights >= 2 ? std::min(weights - 1, 3u) : DevVertexBlend::Disable);
    device.SetRenderState(RenderState::IndexedVertexBlendEnable, weights >= 1 ? 1 : 0);
}

void CMeshSubsetSkinned::EndBlending() {
    // Render states stay on the device until changed; without this reset the next thing drawn
    // would be blended too.
    CRenderDevice& device = *g_pRenderSys->GetDevice();
    device.SetRenderState(RenderState::VertexBlend, DevVertexBlend::Disable);
    device.SetRenderState(RenderState::IndexedVertexBlendEnable, 0);
}

bool CMeshSubsetSkinned::GetModelMatrix(const CHierarchyResource* hierarchy, Matrix* model) const {
    if (hierarchy == nullptr) {
        return false;
    }
    // One matrix stands for the whole subset here: that of the last bone in the last part's
    // palette which the hierarchy has. The subset needs at least one part, and model stays
    // untouched when no bone fits.
    const std::vector<uint32_t>& palette = m_parts.back().palette;
    for (auto it = palette.rbegin(); it != palette.rend(); ++it) {
        if (*it != MSH_NO_BONE && *it < hierarchy->GetBoneCount()) {
            *model = m_image.offsets[m_image.boneTable[*it]] * hierarchy->GetBone(*it).world;
            return true;
        }
    }
    return false;
}

// --- rigid ----------------------------------------------------------------------------------

bool CMeshSubsetRigid::PlacePart(const CHierarchyResource* hierarchy, uint32_t part) {
    // Only palette slot 0 counts. An empty palette places the part at the identity; a failed bone
    // lookup returns before the device's world matrix changes.
    const std::vector<uint32_t>& palette = m_parts[part].palette;
    Matrix                       world   = MatrixIdentity();
    if (!palette.empty() && !BoneWorld(hierarchy, palette[0], &world)) {
        return false;
    }
    g_pRenderSys->GetDevice()->SetTransform(TransformType::World, world);
    return true;
}

// --- octree ---------------------------------------------------------------------------------

void CMeshSubsetOctree::Prepare() {
    const uint32_t count = m_image.IndexCount() / 3;
    // Frame 0 means not added yet, as UpdateVisibility raises m_frame to 1 before its first
    // comparison.
    m_triangles.assign(count, Triangle{{0, 0, 0}, UINT32_MAX, 0});
    for (uint32_t t = 0; t < count; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            m_triangles[t].index[k] = m_image.Index(t * 3 + k);
        }
    }
    for (uint32_t p = 0; p < m_image.parts.size(); ++p) {
        const MeshPart& part = m_image.parts[p];
        for (uint32_t t = part.firstTriangle; t < part.firstTriangle + part.triangleCount; ++t) {
            m_triangles[t].part = p;
        }
    }
    // Room for all triangles of a part is reserved once, so the pushes of each frame need not grow
    // the lists: 200 triangles reserve 600 indices.
    std::vector<uint32_t> perPart(m_image.parts.size(), 0);
    for (const Triangle& triangle : m_triangles) {
        if (triangle.part != UINT32_MAX) {
            ++perPart[triangle.part];
        }
    }
    m_lists.assign(m_image.parts.size(), {});
    for (size_t p = 0; p < m_lists.size(); ++p) {
        m_lists[p].reserve(size_t{perPart[p]} * 3);
    }
    m_pending.reserve(m_image.nodes.size());
    m_lowest.assign(m_image.parts.size(), 65535);
    m_highest.assign(m_image.parts.size(), 0);
}

bool CMeshSubsetOctree::UpdateVisibility(const Frustum& frustum) {
    // A new number outdates the stamps of all triangles at once, with no pass over the table.
    ++m_frame;
    std::vector<uint32_t>& lowest  = m_lowest;
    std::vector<uint32_t>& highest = m_highest;
    std::fill(lowest.begin(), lowest.end(), 65535u);
    std::fill(highest.begin(), highest.end(), 0u);
    for (std::vector<uint32_t>& list : m_lists) {
        list.clear();
    }
    const auto outside = [&frustum](const MeshOctreeNode& node) {
        for (const Plane& plane : frustum.planes) {
            // The corner furthest along the plane's normal decides for the whole box. For the
            // plane x - 5 = 0, a box from 0 to 4 gives -1 and is dropped, one reaching 6 gives 1
            // and stays. A box outside the volume that no single plane rejects still counts as
            // visible.
            const Vec3 far{plane.a >= 0 ? node.boxMax.x : node.boxMin.x,
                           plane.b >= 0 ? node.boxMax.y : node.boxMin.y,
                           plane.c >= 0 ? node.boxMax.z : node.boxMin.z};
            if (PlaneDotCoord(plane, far) < 0) {
                return true;  // the whole box lies behind this plane
            }
        }
        return false;
    };
    m_pending.clear();
    if (!m_image.nodes.empty()) {
        m_pending.push_back(0);
    }
    while (!m_pending.empty()) {
        const MeshOctreeNode& node = m_image.nodes[m_pending.back()];
        m_pending.pop_back();
        if (outside(node)) {
            continue;
        }
        // A node without entries is an inner one. Child 0 means none, since node 0 is the root.
        if (node.entryCount == 0) {
            for (const uint32_t child : node.children) {
                if (child != 0) {
                    m_pending.push_back(child);
                }
            }
            continue;
        }
        for (uint32_t e = node.firstEntry; e < node.firstEntry + node.entryCount; ++e) {
            Triangle& triangle = m_triangles[m_image.triangleRefs[e]];
            // Several leaves can refer to the same triangle; the stamp lets it in once per frame,
            // or it would be drawn twice.
            if (triangle.frame == m_frame || triangle.part == UINT32_MAX) {
                continue;
            }
            triangle.frame   = m_frame;
            const uint32_t p = triangle.part;
            for (const uint32_t index : triangle.index) {
                m_lists[p].push_back(index);
                lowest[p]  = std::min(lowest[p], index);
                highest[p] = std::max(highest[p], index);
            }
        }
    }
    uint32_t total = 0;
    // Ranges are packed in part order, the order the lists are copied in below: counts of 10, 0
    // and 5 start at triangles 0, 10 and 10. Indices from 12 to 40 span 29 vertices.
    for (size_t p = 0; p < m_parts.size(); ++p) {
        MeshPart&      part  = m_parts[p];
        const uint32_t count = static_cast<uint32_t>(m_lists[p].size() / 3);
        part.firstTriangle   = total;
        part.triangleCount   = count;
        part.lowestVertex    = count != 0 ? lowest[p] : 0;
        part.vertexCount     = count != 0 ? highest[p] - lowest[p] + 1 : 0;
        total += count;
    }
    // Discard gives up the old contents, so the visible set is written whole from offset 0; 15
    // triangles of 16-bit indices take 90 bytes. With nothing visible there is nothing to write,
    // and the part counts are already 0.
    if (total != 0 && m_indexBuffer) {
        const uint32_t size = m_image.index32 ? 4 : 2;
        auto* const    out =
            static_cast<uint8_t*>(m_indexBuffer->Lock(0, total * 3 * size, HwLockMode::Discard));
        size_t at = 0;
        for (const std::vector<uint32_t>& list : m_lists) {
            for (const uint32_t index : list) {
                if (size == 4) {
                    std::memcpy(out + at, &index, 4);
                } else {
                    const auto small = static_cast<uint16_t>(index);
                    std::memcpy(out + at, &small, 2);
                }
                at += size;
            }
        }
        m_indexBuffer->Unlock();
    }
    return total != 0;
}
