#pragma once

// A mesh as one model draws it. The instance draws the mesh's opaque parts in its own bucket;
// one part instance per transparent part draws that part in the bucket its material flags
// choose, sorted by its distance to the eye. Material overrides swap, scroll, animate and tint
// the shared mesh's materials around this instance's draws only: each applies right before the
// draw and restores right after.

#include <cstdint>
#include <memory>
#include <vector>

#include "system/MeshResource.h"
#include "system/RenderObject.h"

class CHierarchyResource;
class CMeshInstance;
class CModelNode;

enum class OverrideKind : int32_t { TextureSwap, TextureScroll, TextureAnim, Tint };

class CMaterialOverride {
public:
    explicit CMaterialOverride(MeshMaterial* material) : m_material(material) {}
    virtual ~CMaterialOverride() = default;

    virtual void         Update(float /*frameSeconds*/) {}
    virtual OverrideKind Kind() const = 0;
    virtual void         Apply() {}
    virtual void         Restore() {}

    MeshMaterial* GetMaterial() const { return m_material; }

protected:
    MeshMaterial* m_material;
};

class CTextureSwapOverride : public CMaterialOverride {
public:
    CTextureSwapOverride(MeshMaterial* material, uint32_t texture)
        : CMaterialOverride(material), m_texture(texture) {}
    OverrideKind Kind() const override { return OverrideKind::TextureSwap; }
    void         Apply() override;  // exchanges the two textures
    void         Restore() override;

    uint32_t m_texture;
};

// Offsets wrap into (-16, 16] so that long scrolls keep their precision.
class CTextureScrollOverride : public CMaterialOverride {
public:
    CTextureScrollOverride(MeshMaterial* material, float speedU, float speedV);
    void         Update(float frameSeconds) override;
    OverrideKind Kind() const override { return OverrideKind::TextureScroll; }
    void         Apply() override;

    float m_speedU, m_speedV;
    float m_offsetU = 0, m_offsetV = 0;
};

// Shows one frame of the animation per draw and steps on when the frame's time is up.
// An animation without frames leaves the material's texture alone.
class CTextureAnimOverride : public CMaterialOverride {
public:
    CTextureAnimOverride(MeshMaterial* material, const MeshTextureAnim& animation);
    OverrideKind Kind() const override { return OverrideKind::TextureAnim; }
    void         Apply() override;
    void         Restore() override;
    void         SetAnimation(const MeshTextureAnim& animation);

    uint32_t GetFrameIndex() const { return m_frame; }

private:
    uint32_t        m_frame     = 0;
    int64_t         m_startTime = -1;  // -1: not started
    uint32_t        m_ownTexture;
    MeshTextureAnim m_animation;
};

class CTintOverride : public CMaterialOverride {
public:
    CTintOverride(MeshMaterial* material, uint32_t colour);
    OverrideKind Kind() const override { return OverrideKind::Tint; }
    void         Apply() override;
    void         Restore() override;

    uint32_t m_colour;
};

class CMeshPartInstance : public CRenderObject {
public:
    CMeshPartInstance(CMeshInstance* owner, uint32_t transparentIndex);
    void          Render() override;
    MeshMaterial* GetMaterial() const;
    uint32_t      GetTransparentIndex() const { return m_index; }

private:
    CMeshInstance* m_owner;
    uint32_t       m_index;  // in the mesh's transparent-part list
};

class CMeshInstance : public CRenderObject {
public:
    // Adopts one reference on each (a null hierarchy places parts at the origin).
    CMeshInstance(CMeshResource* mesh, CHierarchyResource* hierarchy);
    ~CMeshInstance() override;
    CMeshInstance(const CMeshInstance&)            = delete;
    CMeshInstance& operator=(const CMeshInstance&) = delete;

    void Collect();  // queues the instance and its parts when visible
    void Render() override;
    bool HitTest(int32_t x, int32_t y, const Matrix* extra = nullptr) const;

    void SetPartTexture(uint32_t materialIndex, uint32_t texture);
    void SetTexture(uint32_t texture) { SetPartTexture(0, texture); }
    void ClearTextureSwaps();
    void SetTextureScroll(uint32_t materialIndex, float speedU, float speedV);
    void SetTextureAnim(uint32_t materialIndex, const MeshTextureAnim& animation);
    void SetTint(uint32_t colour);
    void ClearTint();
    void SetLighting(bool on);
    void SetNoCull();
    void ForEachOverride(float frameSeconds);
    void ForEachPart();  // draws every part instance, for models drawn outside the buckets
    void ApplyOverrides();
    void RestoreOverrides();

    CMeshResource*      GetMesh() const { return m_mesh; }
    CHierarchyResource* GetHierarchy() const { return m_hierarchy; }
    const std::vector<std::unique_ptr<CMeshPartInstance>>& GetParts() const { return m_parts; }
    const std::vector<std::unique_ptr<CMaterialOverride>>& GetOverrides() const {
        return m_overrides;
    }

    CModelNode* m_owner = nullptr;

private:
    CMaterialOverride* FindOverride(const MeshMaterial* material, OverrideKind kind) const;
    MeshMaterial*      MaterialAt(uint32_t index, const char* function) const;
    Vec3               PartPoint(uint32_t transparentIndex) const;

    CMeshResource*                                  m_mesh;
    CHierarchyResource*                             m_hierarchy;
    std::vector<std::unique_ptr<CMeshPartInstance>> m_parts;
    std::vector<std::unique_ptr<CMaterialOverride>> m_overrides;
};
