#pragma once

// A mesh (".msh"): the drawable geometry of one 3D object in subsets of three kinds: skinned to
// a hierarchy through palettes of blend matrices (avatars, pets), rigid parts that each follow
// one bone (props), and octree-culled static geometry whose index buffer is rebuilt each frame
// from the triangles the camera sees (large stage objects). Parts with a transparent material
// are left to the scene's transparent pass, which sorts them.
//
// Threads: a mesh may load on a loading thread; its buffers and textures are made there with
// their data in memory and reach the GPU on the main thread before the next frame draws.
// Drawing, culling and picking belong to the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/MrvMath.h"
#include "system/MeshReader.h"
#include "system/Resource.h"

class CHierarchyResource;
class CHwVtxBufferD3D;
class CHwIdxBufferD3D;

struct MeshTextureAnim {
    std::vector<uint32_t> frames;  // texture handles
    uint32_t              frameTimeMs = 0;
    bool                  loop        = false;
};

struct MeshMaterial {
    Material                     material;
    uint32_t                     texture         = 0;  // texture-manager handle, 0 for none
    uint32_t                     flags           = 0;
    uint32_t                     alphaFactor     = 0xFFFFFFFFu;  // set by scene code
    uint32_t                     addSmoothFactor = 0xFFFFFFFFu;
    uint32_t                     modulateFactor  = 0xFFFFFFFFu;
    float                        offsetU = 0.0f, offsetV = 0.0f;
    char                         textureName[MSH_TEXTURE_NAME_SIZE] = {};
    std::vector<MeshTextureAnim> animations;
};

// Six planes whose normals point into the view volume: a point p is inside when every
// PlaneDotCoord(plane, p) >= 0.
struct Frustum {
    Plane planes[6];
};
// The view volume of a view × projection matrix (Direct3D's depth 0..1).
Frustum FrustumFromMatrix(const Matrix& viewProjection);

class CMeshSubset;

class CMeshResource : public IResource {
public:
    CMeshResource();
    ~CMeshResource() override;

    bool LoadFromMemory(const uint8_t* data, size_t size, bool longNote, float stretch,
                        std::string* error) override;
    void OnLoaded() override;

    uint32_t     GetSubsetCount() const { return static_cast<uint32_t>(m_subsets.size()); }
    CMeshSubset* GetSubset(uint32_t index) const { return m_subsets[index].get(); }

    // Every opaque part of every subset; a null hierarchy places rigid and octree parts at the
    // origin and draws no skinned ones.
    void DrawOpaque(const CHierarchyResource* hierarchy);
    // Culls the octree subsets against the view volume; false when no subset shows anything.
    bool UpdateVisibility(const Frustum& frustum);

    uint32_t                      GetTransparentPartCount() const;
    std::pair<uint32_t, uint32_t> GetTransparentPart(uint32_t index) const;  // subset, part
    void          DrawTransparentPart(uint32_t index, const CHierarchyResource* hierarchy);
    MeshMaterial* GetTransparentMaterial(uint32_t index);
    // The part's reference point under its bone's world matrix, the depth its sort uses;
    // false for skinned parts.
    bool GetTransparentPartPoint(uint32_t index, const CHierarchyResource* hierarchy,
                                 Vec3* point) const;

    // Every material of every subset, in file order; scene code scrolls and tints them.
    uint32_t      GetMaterialCount() const { return static_cast<uint32_t>(m_materials.size()); }
    MeshMaterial* GetMaterial(uint32_t index) const { return m_materials[index]; }

    // True when the pick ray through the screen point hits a subset, with the view and
    // projection of the render device and its back-buffer size.
    bool HitTest(int32_t x, int32_t y, const CHierarchyResource* hierarchy,
                 const Matrix* extra = nullptr) const;
    bool HitTestWith(float x, float y, float width, float height, const Matrix& view,
                     const Matrix& projection, const CHierarchyResource* hierarchy,
                     const Matrix* extra) const;

private:
    void Clear();

    std::vector<std::unique_ptr<CMeshSubset>>  m_subsets;
    std::vector<std::pair<uint32_t, uint32_t>> m_transparent;
    std::vector<MeshMaterial*>                 m_materials;
};

// One subset; the kinds differ in how they place parts and which triangles they draw.
class CMeshSubset {
public:
    CMeshSubset(MeshSubsetImage&& image, std::vector<MeshMaterial>&& materials);
    virtual ~CMeshSubset();
    CMeshSubset(const CMeshSubset&)            = delete;
    CMeshSubset& operator=(const CMeshSubset&) = delete;

    // Makes the device buffers through the hardware buffer manager; false when there is none.
    bool CreateBuffers();

    void         DrawPart(const CHierarchyResource* hierarchy, uint32_t part);
    void         DrawOpaque(const CHierarchyResource* hierarchy);
    virtual void Prepare() {}
    virtual bool UpdateVisibility(const Frustum& /*frustum*/) { return true; }
    // The part's reference point under its bone's world; false for skinned parts.
    virtual bool GetPartPoint(const CHierarchyResource* hierarchy, uint32_t part,
                              Vec3* point) const;
    // The matrix that places the picking copy.
    virtual bool GetModelMatrix(const CHierarchyResource* hierarchy, Matrix* model) const;
    // Nearest hit of a ray in model space, or false.
    bool Intersect(Vec3 origin, Vec3 direction) const;

    MeshKind                     GetKind() const { return m_image.kind; }
    const MeshSubsetImage&       GetImage() const { return m_image; }
    std::vector<MeshMaterial>&   GetMaterials() { return m_materials; }
    const std::vector<MeshPart>& GetParts() const { return m_parts; }
    const CHwVtxBufferD3D*       GetVertexBuffer() const { return m_vertexBuffer.get(); }
    const CHwIdxBufferD3D*       GetIndexBuffer() const { return m_indexBuffer.get(); }

protected:
    // Sets the part's transforms; false when its bones are missing from the hierarchy.
    virtual bool PlacePart(const CHierarchyResource* hierarchy, uint32_t part) = 0;
    virtual void BeginBlending() {}
    virtual void EndBlending() {}
    bool         BindBuffers();
    void         DrawTriangles(uint32_t part);
    bool         BoneWorld(const CHierarchyResource* hierarchy, uint32_t bone, Matrix* world) const;

    MeshSubsetImage                  m_image;  // the file's records, kept for picking
    std::vector<MeshMaterial>        m_materials;
    std::vector<MeshPart>            m_parts;  // what draws: octree subsets rewrite the ranges
    std::unique_ptr<CHwVtxBufferD3D> m_vertexBuffer;
    std::unique_ptr<CHwIdxBufferD3D> m_indexBuffer;
};
