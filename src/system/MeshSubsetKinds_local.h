#pragma once

// The three kinds of mesh subset, private to the mesh resource.

#include <vector>

#include "system/MeshResource.h"

// Bends with a hierarchy: each part sets its palette of blend matrices, offset × bone world.
class CMeshSubsetSkinned : public CMeshSubset {
public:
    using CMeshSubset::CMeshSubset;
    bool GetModelMatrix(const CHierarchyResource* hierarchy, Matrix* model) const override;

protected:
    bool PlacePart(const CHierarchyResource* hierarchy, uint32_t part) override;
    void BeginBlending() override;
    void EndBlending() override;
};

// Each part follows the first bone of its palette.
class CMeshSubsetRigid : public CMeshSubset {
public:
    using CMeshSubset::CMeshSubset;

protected:
    bool PlacePart(const CHierarchyResource* hierarchy, uint32_t part) override;
};

// Static geometry culled through an octree: each frame the parts draw only the triangles of
// the leaves the view volume reaches, rewritten into the dynamic index buffer.
class CMeshSubsetOctree : public CMeshSubsetRigid {
public:
    using CMeshSubsetRigid::CMeshSubsetRigid;
    void Prepare() override;
    bool UpdateVisibility(const Frustum& frustum) override;

private:
    struct Triangle {
        uint32_t index[3];
        uint32_t part;   // UINT32_MAX: in no part
        uint32_t frame;  // the last frame it was added in
    };
    std::vector<Triangle>              m_triangles;
    std::vector<std::vector<uint32_t>> m_lists;  // per part, the visible indices
    std::vector<uint32_t>              m_pending;
    std::vector<uint32_t>              m_lowest, m_highest;  // per part, this frame's range
    uint32_t                           m_frame = 0;
};
