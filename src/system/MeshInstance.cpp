/*
 * Draws a shared mesh with one model's own changes to its materials. Each frame Collect moves the
 * overrides on and queues the instance and its part instances with the scene manager; their Render
 * methods then bracket the draw with ApplyOverrides and RestoreOverrides. The overrides write into
 * materials that belong to the mesh, so a setter should run between draws, not inside such a
 * bracket. The setters look an override up by material and kind first, which keeps at most one of
 * each kind per material.
 */
#include "system/MeshInstance.h"

#include <algorithm>
#include <cmath>

#include "platform/LogMgr.h"
#include "system/HierarchyResource.h"
#include "system/SceneMgr.h"
#include "system/SceneTime.h"

namespace {

constexpr float    SCROLL_WRAP     = 16.0f;
constexpr int32_t  PART_ALPHA_REF  = 160;
constexpr uint32_t PART_BLEND      = 0x1;
constexpr uint32_t PART_ALPHA_TEST = 0x2;
constexpr uint32_t PART_DEPTH_BIAS = 0x4;
constexpr uint32_t PART_ADDITIVE   = 0x8;
constexpr uint32_t PART_NO_CULL    = 0x10;
constexpr uint32_t PART_DRAWN_LAST = 0x20;

float WrapScroll(float offset) {
    // In a repeating texture a jump of 16 whole tiles does not show: 17.5 becomes 1.5 and -16.25
    // becomes -0.25.
    return std::fabs(offset) > SCROLL_WRAP ? std::fmod(offset, SCROLL_WRAP) : offset;
}

}  // namespace

// --- overrides ------------------------------------------------------------------------------

void CTextureSwapOverride::Apply() {
    // While the swap is in place m_texture holds the mesh's own texture, so each Apply needs one
    // Restore; a second Apply would put the old texture back.
    std::swap(m_material->texture, m_texture);
}

void CTextureSwapOverride::Restore() {
    std::swap(m_material->texture, m_texture);
}

CTextureScrollOverride::CTextureScrollOverride(MeshMaterial* material, float speedU, float speedV)
    : CMaterialOverride(material), m_speedU(speedU), m_speedV(speedV) {
    m_material->flags |= MTL_TEXTURE_OFFSET;
}

void CTextureScrollOverride::Update(float frameSeconds) {
    m_offsetU = WrapScroll(m_offsetU + m_speedU * frameSeconds);
    m_offsetV = WrapScroll(m_offsetV + m_speedV * frameSeconds);
}

void CTextureScrollOverride::Apply() {
    m_material->offsetU = m_offsetU;
    m_material->offsetV = m_offsetV;
}

// The texture to return to is taken once, here, so the override has to be made while the material
// still shows its own.
CTextureAnimOverride::CTextureAnimOverride(MeshMaterial* material, const MeshTextureAnim& animation)
    : CMaterialOverride(material), m_ownTexture(material->texture), m_animation(animation) {}

void CTextureAnimOverride::SetAnimation(const MeshTextureAnim& animation) {
    m_animation = animation;
    m_frame     = 0;
    m_startTime = -1;
}

// Shows the current frame and then decides what the next draw shows. With 100 ms frames, a first
// draw at 1000 starts the clock on frame 0, a draw at 1100 still shows frame 0 but moves on to
// frame 1, and the draw after that shows it. One call moves at most one frame, so a long pause
// does not skip images.
void CTextureAnimOverride::Apply() {
    const auto count = static_cast<uint32_t>(m_animation.frames.size());
    if (count == 0) {
        return;
    }
    m_frame             = std::min(m_frame, count - 1);
    m_material->texture = m_animation.frames[m_frame];
    const uint32_t now  = SceneNowMs();
    if (m_startTime < 0) {
        m_startTime = now;
        return;
    }
    // The subtraction is done in 32 bits, so it stays right when the millisecond clock wraps; the
    // field has 64 bits so that -1 cannot be mistaken for a clock value.
    if (now - static_cast<uint32_t>(m_startTime) < m_animation.frameTimeMs) {
        return;
    }
    m_startTime = now;
    if (++m_frame >= count) {
        m_frame = m_animation.loop ? 0 : count - 1;
    }
}

void CTextureAnimOverride::Restore() {
    m_material->texture = m_ownTexture;
}

CTintOverride::CTintOverride(MeshMaterial* material, uint32_t colour)
    : CMaterialOverride(material), m_colour(colour) {
    m_material->flags |= MTL_ADD_SMOOTH;
    m_material->addSmoothFactor = colour;
}

void CTintOverride::Apply() {
    m_material->flags |= MTL_ADD_SMOOTH;
    m_material->addSmoothFactor = m_colour;
}

void CTintOverride::Restore() {
    m_material->flags &= ~static_cast<uint32_t>(MTL_ADD_SMOOTH);
}

// --- part instances -------------------------------------------------------------------------

CMeshPartInstance::CMeshPartInstance(CMeshInstance* owner, uint32_t transparentIndex)
    : m_owner(owner), m_index(transparentIndex) {
    // CMeshInstance makes its parts inside its own constructor, after m_mesh is set, which is what
    // GetMaterial needs here. A null material counts as one without flags.
    const MeshMaterial* const material = GetMaterial();
    const uint32_t            flags    = material != nullptr ? material->flags : 0;
    // In this order, so that a later flag wins the bucket.
    if (flags & PART_BLEND) {
        m_srcBlend  = BlendFactor::SrcAlpha;
        m_destBlend = BlendFactor::InvSrcAlpha;
        m_bucket    = 2;
    }
    if (flags & PART_ADDITIVE) {
        m_srcBlend  = BlendFactor::SrcAlpha;
        m_destBlend = BlendFactor::One;
        m_bucket    = 2;
    }
    if (flags & PART_ALPHA_TEST) {
        m_alphaFunc = CompareFunc::Greater;
        m_alphaRef  = PART_ALPHA_REF;
        m_bucket    = 1;
    }
    if (flags & PART_DEPTH_BIAS) {
        m_depthBias = 1;
    }
    if (flags & PART_NO_CULL) {
        m_cullMode = CullMode::None;
    }
    // Flags 0x23 end as alpha blending with an alpha test in bucket 3: the blend asked for bucket
    // 2, the test for 1, and this step has the last word.
    if (flags & PART_DRAWN_LAST) {
        m_bucket = 3;
    }
}

MeshMaterial* CMeshPartInstance::GetMaterial() const {
    return m_owner->GetMesh()->GetTransparentMaterial(m_index);
}

void CMeshPartInstance::Render() {
    // The overrides of the whole instance go on, not just those of this part's material. They must
    // be in place before the draw, and the restore must follow it, because other models may draw
    // the same mesh next.
    m_owner->ApplyOverrides();
    ApplyStates();
    m_owner->GetMesh()->DrawTransparentPart(m_index, m_owner->GetHierarchy());
    m_owner->RestoreOverrides();
}

// --- the instance ---------------------------------------------------------------------------

CMeshInstance::CMeshInstance(CMeshResource* mesh, CHierarchyResource* hierarchy)
    : m_mesh(mesh), m_hierarchy(hierarchy) {
    const uint32_t parts = m_mesh->GetTransparentPartCount();
    m_parts.reserve(parts);
    for (uint32_t i = 0; i < parts; ++i) {
        m_parts.push_back(std::make_unique<CMeshPartInstance>(this, i));
    }
    // A material has one animation override, so when it lists several animations each replaces the
    // one before and the last is kept.
    for (uint32_t m = 0; m < m_mesh->GetMaterialCount(); ++m) {
        for (const MeshTextureAnim& animation : m_mesh->GetMaterial(m)->animations) {
            SetTextureAnim(m, animation);
        }
    }
}

CMeshInstance::~CMeshInstance() {
    // Parts read the mesh through their owner and overrides point at its materials, so both go
    // before the references are given up.
    m_parts.clear();
    m_overrides.clear();
    if (m_hierarchy != nullptr) {
        m_hierarchy->Release();
    }
    m_mesh->Release();
}

CMaterialOverride* CMeshInstance::FindOverride(const MeshMaterial* material,
                                               OverrideKind        kind) const {
    for (const std::unique_ptr<CMaterialOverride>& o : m_overrides) {
        if (o->GetMaterial() == material && o->Kind() == kind) {
            return o.get();
        }
    }
    return nullptr;
}

MeshMaterial* CMeshInstance::MaterialAt(uint32_t index, const char* function) const {
    if (index >= m_mesh->GetMaterialCount()) {
        MRV_LOG_ERROR("%s: material %u asked of a mesh with %u", function, index,
                      m_mesh->GetMaterialCount());
        return nullptr;
    }
    return m_mesh->GetMaterial(index);
}

void CMeshInstance::SetPartTexture(uint32_t materialIndex, uint32_t texture) {
    MeshMaterial* const material = MaterialAt(materialIndex, "SetPartTexture");
    if (material == nullptr) {
        return;
    }
    if (auto* swap =
            static_cast<CTextureSwapOverride*>(FindOverride(material, OverrideKind::TextureSwap))) {
        // Right between draws, when m_texture holds the replacement and the material has its own
        // texture.
        swap->m_texture = texture;
        return;
    }
    m_overrides.push_back(std::make_unique<CTextureSwapOverride>(material, texture));
}

void CMeshInstance::ClearTextureSwaps() {
    std::erase_if(m_overrides, [](const std::unique_ptr<CMaterialOverride>& o) {
        return o->Kind() == OverrideKind::TextureSwap;
    });
}

void CMeshInstance::SetTextureScroll(uint32_t materialIndex, float speedU, float speedV) {
    MeshMaterial* const material = MaterialAt(materialIndex, "SetTextureScroll");
    if (material == nullptr) {
        return;
    }
    if (auto* scroll = static_cast<CTextureScrollOverride*>(
            FindOverride(material, OverrideKind::TextureScroll))) {
        // Just the speeds change; the offset reached so far is kept, so the texture does not jump.
        scroll->m_speedU = speedU;
        scroll->m_speedV = speedV;
        return;
    }
    m_overrides.push_back(std::make_unique<CTextureScrollOverride>(material, speedU, speedV));
}

void CMeshInstance::SetTextureAnim(uint32_t materialIndex, const MeshTextureAnim& animation) {
    MeshMaterial* const material = MaterialAt(materialIndex, "SetTextureAnim");
    if (material == nullptr) {
        return;
    }
    if (auto* anim =
            static_cast<CTextureAnimOverride*>(FindOverride(material, OverrideKind::TextureAnim))) {
        anim->SetAnimation(animation);
        return;
    }
    m_overrides.push_back(std::make_unique<CTextureAnimOverride>(material, animation));
}

void CMeshInstance::SetTint(uint32_t colour) {
    for (uint32_t m = 0; m < m_mesh->GetMaterialCount(); ++m) {
        MeshMaterial* const material = m_mesh->GetMaterial(m);
        if (auto* tint = static_cast<CTintOverride*>(FindOverride(material, OverrideKind::Tint))) {
            tint->m_colour = colour;
        } else {
            m_overrides.push_back(std::make_unique<CTintOverride>(material, colour));
        }
    }
}

void CMeshInstance::ClearTint() {
    for (uint32_t m = 0; m < m_mesh->GetMaterialCount(); ++m) {
        const MeshMaterial* const material = m_mesh->GetMaterial(m);
        const auto                found =
            std::find_if(m_overrides.begin(), m_overrides.end(),
                         [material](const std::unique_ptr<CMaterialOverride>& o) {
                             return o->GetMaterial() == material && o->Kind() == OverrideKind::Tint;
                         });
        if (found != m_overrides.end()) {
            (*found)->Restore();  // the shared material must not keep this model's tint
            m_overrides.erase(found);
        }
    }
}

void CMeshInstance::SetLighting(bool on) {
    m_lighting = on;
    // Each part applies its own states when it draws, so the setting has to be copied to it.
    for (const std::unique_ptr<CMeshPartInstance>& part : m_parts) {
        part->m_lighting = on;
    }
}

void CMeshInstance::SetNoCull() {
    m_cullMode = CullMode::None;
    for (const std::unique_ptr<CMeshPartInstance>& part : m_parts) {
        part->m_cullMode = CullMode::None;
    }
}

void CMeshInstance::ForEachOverride(float frameSeconds) {
    for (const std::unique_ptr<CMaterialOverride>& o : m_overrides) {
        o->Update(frameSeconds);
    }
}

// Draws in list order, with no visibility test and no sorting by distance.
void CMeshInstance::ForEachPart() {
    for (const std::unique_ptr<CMeshPartInstance>& part : m_parts) {
        part->Render();
    }
}

void CMeshInstance::ApplyOverrides() {
    for (const std::unique_ptr<CMaterialOverride>& o : m_overrides) {
        o->Apply();
    }
}

void CMeshInstance::RestoreOverrides() {
    for (const std::unique_ptr<CMaterialOverride>& o : m_overrides) {
        o->Restore();
    }
}

// Gives the world-space point that Collect sorts a part by: the mesh's point for the part, else
// the translation row of bone 0, else the origin.
Vec3 CMeshInstance::PartPoint(uint32_t transparentIndex) const {
    Vec3 point;
    if (m_mesh->GetTransparentPartPoint(transparentIndex, m_hierarchy, &point)) {
        return point;
    }
    // Skinned parts have no point of their own: the model's first bone stands for them.
    if (m_hierarchy != nullptr && m_hierarchy->GetBoneCount() != 0) {
        const Matrix& world = m_hierarchy->GetBone(0).world;
        return {world(3, 0), world(3, 1), world(3, 2)};
    }
    return {};
}

void CMeshInstance::Collect() {
    // Runs before the visibility test, so a scroll keeps moving while the model is hidden: at
    // speed 0.5 a 16 ms frame adds 0.008.
    ForEachOverride(static_cast<float>(SceneFrameDeltaMs()) / 1000.0f);
    CSceneMgr* const scene = g_pSceneMgr;
    if (!m_visible || scene == nullptr) {
        return;
    }
    // When the mesh fails the frustum test, the transparent parts are dropped along with the
    // opaque ones.
    if (!m_mesh->UpdateVisibility(scene->GetView().frustum)) {
        return;
    }
    scene->AddToBucket(this);
    const Vec3 eye = scene->GetView().eye;
    for (const std::unique_ptr<CMeshPartInstance>& part : m_parts) {
        if (part->m_bucket != 0) {
            // The squared distance sorts the same as the distance and saves a square root; bucket
            // 0 gets no key.
            part->m_sortKey = Vec3LengthSq(PartPoint(part->GetTransparentIndex()) - eye);
        }
        scene->AddToBucket(part.get());
    }
}

void CMeshInstance::Render() {
    ApplyOverrides();
    ApplyStates();
    m_mesh->DrawOpaque(m_hierarchy);
    RestoreOverrides();
}

bool CMeshInstance::HitTest(int32_t x, int32_t y, const Matrix* extra) const {
    return m_mesh->HitTest(x, y, m_hierarchy, extra);
}
