/*
 * Turns a mesh file image into subsets that can be drawn, culled and hit-tested. LoadFromMemory
 * has ReadMeshFile decode the bytes, loads the material textures and builds one subset object per
 * image, its class picked by kind. OnLoaded must follow, because it fills the transparent-part and
 * material lists that the later calls read. DrawOpaque draws what is not transparent, while the
 * caller draws transparent parts one by one through DrawTransparentPart; both routes bind the
 * buffers, place the part and end in DrawTriangles. Hit tests use the vertex and index bytes kept
 * in m_image, not the device buffers.
 */
#include "system/MeshResource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/HierarchyResource.h"
#include "system/HwBufferMgrD3D.h"
#include "system/MeshSubsetKinds_local.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The casts matter: tolower is undefined for a negative char, which a non-ASCII byte in a
        // name may be.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// "<digits>" ending with '_' or '.'; advances past the end mark.
bool ReadAnimNumber(std::string_view& text, uint32_t* value) {
    size_t digits = 0;
    *value        = 0;
    // Nine digits at most, so the value stays within 999999999 and cannot overflow 32 bits. With
    // ten digits the loop stops on the tenth, which is not an end mark, and the call fails.
    while (digits < text.size() && digits < 9 &&
           std::isdigit(static_cast<unsigned char>(text[digits]))) {
        *value = *value * 10 + static_cast<uint32_t>(text[digits] - '0');
        ++digits;
    }
    // On failure text is not advanced, but *value may already hold the digits read so far.
    if (digits == 0 || digits >= text.size() || (text[digits] != '_' && text[digits] != '.')) {
        return false;
    }
    text.remove_prefix(digits + 1);
    return true;
}

// A material's texture: none for a name beginning with '_', except "_TexAnimEx(NAME)A_B.ext",
// an animation of the textures listed in NAME.an, A ms a frame, looping when B is 1.
void LoadMaterialTexture(MeshMaterial& material, const std::string& name) {
    // Done before the early returns, so the name is kept even when no texture is loaded. A long
    // name is cut to leave the last byte of the array for the terminator.
    std::memcpy(material.textureName, name.data(),
                std::min(name.size(), sizeof(material.textureName) - 1));
    if (name.empty() || g_pTextureMgr == nullptr) {
        return;
    }
    const std::string& folder = GetResourceFolder();
    if (name[0] != '_') {
        material.texture = g_pTextureMgr->Load(folder + name, 1, true);
        return;
    }
    static constexpr std::string_view ANIM = "_TexAnimEx(";
    if (!StartsWithNoCase(name, ANIM)) {
        return;
    }
    // For "_TexAnimEx(fire)100_1.tga" rest starts as "fire)100_1.tga". The name is "fire", the
    // first number 100 ends at '_' and becomes the frame time, the second, 1, ends at '.' and
    // means looping. The list loaded is then "fire.an" in the resource folder.
    std::string_view rest  = std::string_view(name).substr(ANIM.size());
    const size_t     close = rest.find(')');
    if (close == std::string_view::npos || close == 0) {
        return;
    }
    const std::string animName(rest.substr(0, close));
    rest.remove_prefix(close + 1);
    MeshTextureAnim anim;
    uint32_t        loop = 0;
    if (!ReadAnimNumber(rest, &anim.frameTimeMs) || !ReadAnimNumber(rest, &loop)) {
        return;
    }
    anim.loop = loop == 1;
    g_pTextureMgr->LoadList(folder + animName + ".an", &anim.frames, 1, true);
    if (!anim.frames.empty() && anim.frames[0] != 0) {
        material.texture = anim.frames[0];
        // The first frame is now held twice, as material.texture and as frames[0].
        // ReleaseMaterialTextures releases both, so without this extra reference it would release
        // one too many.
        g_pTextureMgr->AddRef(material.texture);
    }
    material.animations.push_back(std::move(anim));
}

// Gives back one reference for the current texture and one for each non-zero frame. The handles
// are not zeroed, so this may run only once per material; the subset destructor is its caller.
void ReleaseMaterialTextures(MeshMaterial& material) {
    if (g_pTextureMgr == nullptr) {
        return;
    }
    if (material.texture != 0) {
        g_pTextureMgr->Release(material.texture);
    }
    for (const MeshTextureAnim& anim : material.animations) {
        for (const uint32_t frame : anim.frames) {
            if (frame != 0) {
                g_pTextureMgr->Release(frame);
            }
        }
    }
}

// Möller and Trumbore, both faces.
bool RayHitsTriangle(Vec3 origin, Vec3 direction, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3  e1 = b - a, e2 = c - a;
    const Vec3  p   = Vec3Cross(direction, e2);
    const float det = Vec3Dot(e1, p);
    // A determinant near zero means that the ray runs parallel to the triangle's plane or that the
    // triangle has no area; dividing by it would give useless values. Taking the absolute value is
    // what lets both faces count.
    if (std::fabs(det) < 1e-12f) {
        return false;
    }
    const float inv = 1.0f / det;
    const Vec3  t   = origin - a;
    // u and v are the weights of corners b and c at the point where the ray meets the plane. The
    // point is inside when neither is negative and their sum is at most 1.
    const float u   = Vec3Dot(t, p) * inv;
    if (u < 0.0f || u > 1.0f) {
        return false;
    }
    const Vec3  q = Vec3Cross(t, e1);
    const float v = Vec3Dot(direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f) {
        return false;
    }
    // The distance along the ray, in units of direction's length; a negative one lies behind the
    // origin and is no hit.
    return Vec3Dot(e2, q) * inv >= 0.0f;
}

}  // namespace

// Points are row vectors, so a clip coordinate is the dot product of the point with a matrix
// column. Inside means -w <= x <= w, -w <= y <= w and 0 <= z <= w; each bound becomes one plane
// that is non-negative on the inner side, for example x >= -w gives column 3 + column 0. The order
// is left, right, bottom, top, near, far, and near is column 2 alone because depth starts at 0.
Frustum FrustumFromMatrix(const Matrix& m) {
    const auto column = [&m](int c) { return Vec4{m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]}; };
    const Vec4 c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
    const auto plane = [](Vec4 v) { return PlaneNormalize({v.x, v.y, v.z, v.w}); };
    const auto add   = [](Vec4 a, Vec4 b) {
        return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    };
    const auto sub = [](Vec4 a, Vec4 b) {
        return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    };
    return {{plane(add(c3, c0)), plane(sub(c3, c0)), plane(add(c3, c1)), plane(sub(c3, c1)),
             plane(c2), plane(sub(c3, c2))}};
}

// --- the resource ---------------------------------------------------------------------------

CMeshResource::CMeshResource() = default;

CMeshResource::~CMeshResource() {
    Clear();
}

// m_materials points into the subsets' own material vectors and m_transparent indexes m_subsets,
// so both are emptied before the subsets go.
void CMeshResource::Clear() {
    m_transparent.clear();
    m_materials.clear();
    m_subsets.clear();
}

bool CMeshResource::LoadFromMemory(const uint8_t* data, size_t size, bool longNote, float stretch,
                                   std::string* error) {
    // The old contents go first, so a failed load leaves the resource empty rather than with its
    // previous mesh.
    Clear();
    MeshReadOptions options;
    options.longNote = longNote;
    options.stretch  = stretch;
    // With no device the limit stays at the default in MeshReadOptions, so a mesh can still be
    // read without one.
    if (g_pRenderSys != nullptr && g_pRenderSys->GetDevice() != nullptr) {
        options.maxPalette = g_pRenderSys->GetDevice()->GetCaps().maxVertexBlendMatrices;
    }
    std::vector<MeshSubsetImage> images;
    if (!ReadMeshFile(data, size, options, &images, error)) {
        return false;
    }
    try {
        for (MeshSubsetImage& image : images) {
            std::vector<MeshMaterial> materials(image.materials.size());
            for (size_t m = 0; m < materials.size(); ++m) {
                materials[m].material = image.materials[m].material;
                materials[m].flags    = image.materials[m].flags;
                LoadMaterialTexture(materials[m], image.materials[m].texture);
            }
            std::unique_ptr<CMeshSubset> subset;
            // The kind is read before the image is moved from; after the move only the subset may
            // be asked about it.
            switch (image.kind) {
                case MeshKind::Skinned:
                    subset = std::make_unique<CMeshSubsetSkinned>(std::move(image),
                                                                  std::move(materials));
                    break;
                case MeshKind::Rigid:
                    subset =
                        std::make_unique<CMeshSubsetRigid>(std::move(image), std::move(materials));
                    break;
                case MeshKind::Octree:
                    subset =
                        std::make_unique<CMeshSubsetOctree>(std::move(image), std::move(materials));
                    break;
            }
            m_subsets.push_back(std::move(subset));
            // The result is not checked: a subset without buffers can still answer hit tests, and
            // BindBuffers keeps it from being drawn.
            m_subsets.back()->CreateBuffers();
        }
    } catch (const CMrvException& e) {
        // Drops the subsets built before the failure too, so no partly loaded mesh remains.
        Clear();
        *error = e.what();
        return false;
    }
    return true;
}

// Rebuilds both lists from scratch, so calling it again adds no duplicates. The stored material
// pointers hold only as long as the subsets live and their material vectors are not resized.
void CMeshResource::OnLoaded() {
    m_transparent.clear();
    m_materials.clear();
    for (uint32_t s = 0; s < m_subsets.size(); ++s) {
        CMeshSubset&               subset    = *m_subsets[s];
        std::vector<MeshMaterial>& materials = subset.GetMaterials();
        for (uint32_t p = 0; p < subset.GetParts().size(); ++p) {
            // Only the low six bits decide the pass: flags 0x20001 put a part on the transparent
            // list, while 0x20000, alpha blending alone, leaves it to DrawOpaque. The position in
            // m_transparent is the index that the transparent-part calls take.
            if (materials[subset.GetParts()[p].material].flags & MTL_TRANSPARENT_MASK) {
                m_transparent.emplace_back(s, p);
            }
        }
        for (MeshMaterial& material : materials) {
            m_materials.push_back(&material);
        }
        subset.Prepare();
    }
}

void CMeshResource::DrawOpaque(const CHierarchyResource* hierarchy) {
    for (const auto& subset : m_subsets) {
        subset->DrawOpaque(hierarchy);
    }
}

bool CMeshResource::UpdateVisibility(const Frustum& frustum) {
    bool any = false;
    for (const auto& subset : m_subsets) {
        // The call stands left of || so that it runs for each subset; the other way round, the
        // first visible subset would stop the rest from being updated.
        any = subset->UpdateVisibility(frustum) || any;
    }
    return any;
}

uint32_t CMeshResource::GetTransparentPartCount() const {
    return static_cast<uint32_t>(m_transparent.size());
}

std::pair<uint32_t, uint32_t> CMeshResource::GetTransparentPart(uint32_t index) const {
    // An index out of range gives {0, 0}, which is also a valid pair, so callers need to check
    // against GetTransparentPartCount.
    return index < m_transparent.size() ? m_transparent[index] : std::pair<uint32_t, uint32_t>{};
}

void CMeshResource::DrawTransparentPart(uint32_t index, const CHierarchyResource* hierarchy) {
    if (index < m_transparent.size()) {
        const auto [subset, part] = m_transparent[index];
        m_subsets[subset]->DrawPart(hierarchy, part);
    }
}

MeshMaterial* CMeshResource::GetTransparentMaterial(uint32_t index) {
    if (index >= m_transparent.size()) {
        return nullptr;
    }
    const auto [subset, part] = m_transparent[index];
    CMeshSubset& s            = *m_subsets[subset];
    return &s.GetMaterials()[s.GetParts()[part].material];
}

bool CMeshResource::GetTransparentPartPoint(uint32_t index, const CHierarchyResource* hierarchy,
                                            Vec3* point) const {
    if (index >= m_transparent.size()) {
        return false;
    }
    const auto [subset, part] = m_transparent[index];
    return m_subsets[subset]->GetPartPoint(hierarchy, part, point);
}

// Uses the view and projection currently set on the device, so those must be the ones the mesh was
// drawn with.
bool CMeshResource::HitTest(int32_t x, int32_t y, const CHierarchyResource* hierarchy,
                            const Matrix* extra) const {
    if (g_pRenderSys == nullptr || g_pRenderSys->GetDevice() == nullptr) {
        return false;
    }
    const CRenderDevice& device = *g_pRenderSys->GetDevice();
    return HitTestWith(static_cast<float>(x), static_cast<float>(y),
                       static_cast<float>(device.GetBackBufferWidth()),
                       static_cast<float>(device.GetBackBufferHeight()),
                       device.GetTransform(TransformType::View),
                       device.GetTransform(TransformType::Projection), hierarchy, extra);
}

bool CMeshResource::HitTestWith(float x, float y, float width, float height, const Matrix& view,
                                const Matrix& projection, const CHierarchyResource* hierarchy,
                                const Matrix* extra) const {
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Maps pixels to -1..1 across the window. In an 800 by 600 window the point (600, 150) gives
    // sx = 0.5 and sy = -0.5.
    const float sx = 2 * x / width - 1, sy = 2 * y / height - 1;
    for (const auto& subset : m_subsets) {
        Matrix model;
        // A subset whose bone the hierarchy does not have is passed over; the others are still
        // tested.
        if (!subset->GetModelMatrix(hierarchy, &model)) {
            continue;
        }
        Matrix v = view, p = projection;
        if (extra) {
            model = model * *extra;
            v     = v * *extra;
            p     = p * *extra;
        }
        // Both values are divisors below.
        if (p.m[0][0] == 0 || p.m[1][1] == 0) {
            continue;
        }
        // The inverse takes view space back to model space, so one ray is transformed instead of
        // all the vertices. A matrix without an inverse, such as one with zero scale, skips the
        // subset.
        const std::optional<Matrix> toModel = MatrixInverse(model * v);
        if (!toModel) {
            continue;
        }
        // The view-space ray from the eye through the pixel, at depth 1. Pixel y grows downwards
        // and view y upwards, hence the minus: with both projection scales 1, the example above
        // gives (0.5, 0.5, 1). It is not normalised, which is fine because Intersect only asks
        // whether there is a hit.
        const Vec3 direction{sx / p.m[0][0], -sy / p.m[1][1], 1};
        if (subset->Intersect(Vec3TransformCoord({}, *toModel),
                              Vec3TransformNormal(direction, *toModel))) {
            return true;
        }
    }
    return false;
}

// --- subsets --------------------------------------------------------------------------------

CMeshSubset::CMeshSubset(MeshSubsetImage&& image, std::vector<MeshMaterial>&& materials)
    : m_image(std::move(image)), m_materials(std::move(materials)), m_parts(m_image.parts) {}

// The materials own their texture references, so a MeshMaterial copied elsewhere must not be
// released again.
CMeshSubset::~CMeshSubset() {
    for (MeshMaterial& material : m_materials) {
        ReleaseMaterialTextures(material);
    }
}

// Returns false and creates nothing when there is no buffer manager or no geometry. The octree
// kind alone gets a dynamic index buffer. The source bytes stay in m_image, where Intersect reads
// them.
bool CMeshSubset::CreateBuffers() {
    if (g_pHwBufferMgr == nullptr || m_image.VertexCount() == 0 || m_image.IndexCount() == 0) {
        return false;
    }
    const bool     dynamicIndices = m_image.kind == MeshKind::Octree;
    const uint32_t stride         = m_image.stride;
    m_vertexBuffer.reset(g_pHwBufferMgr->CreateVertexBuffer(stride, m_image.VertexCount(),
                                                            HWBUF_WRITEONLY, true, false));
    void* const vertices = m_vertexBuffer->Lock(0, 0, HwLockMode::Plain);
    // Copies whole vertices only, as VertexCount rounds down: 100 bytes at stride 32 give 3
    // vertices and 96 bytes. The size_t keeps the product from wrapping at 32 bits.
    std::memcpy(vertices, m_image.vertices.data(), size_t{stride} * m_image.VertexCount());
    m_vertexBuffer->Unlock();
    m_indexBuffer.reset(g_pHwBufferMgr->CreateIndexBuffer(
        m_image.index32 ? 4 : 2, m_image.IndexCount(),
        dynamicIndices ? HWBUF_DYNAMIC | HWBUF_WRITEONLY : HWBUF_WRITEONLY, !dynamicIndices,
        false));
    void* const indices = m_indexBuffer->Lock(0, 0, HwLockMode::Plain);
    std::memcpy(indices, m_image.indices.data(), m_image.indices.size());
    m_indexBuffer->Unlock();
    return true;
}

bool CMeshSubset::BoneWorld(const CHierarchyResource* hierarchy, uint32_t bone,
                            Matrix* world) const {
    // Without a hierarchy the mesh stands untransformed, whatever the bone index is.
    if (hierarchy == nullptr) {
        *world = MatrixIdentity();
        return true;
    }
    // Also turns away MSH_NO_BONE, the largest 32-bit value. *world is left as it was.
    if (bone >= hierarchy->GetBoneCount()) {
        return false;
    }
    *world = hierarchy->GetBone(bone).world;
    return true;
}

bool CMeshSubset::GetPartPoint(const CHierarchyResource* hierarchy, uint32_t part,
                               Vec3* point) const {
    // Skinned subsets have no reference points, so references must not be indexed for them.
    if (m_image.kind == MeshKind::Skinned || part >= m_parts.size()) {
        return false;
    }
    const std::vector<uint32_t>& palette = m_parts[part].palette;
    Matrix                       world   = MatrixIdentity();
    // The part follows the bone in its first palette slot; with an empty palette the reference
    // point is returned as stored.
    if (!palette.empty() && !BoneWorld(hierarchy, palette[0], &world)) {
        return false;
    }
    *point = Vec3TransformCoord(m_image.references[part], world);
    return true;
}

// One matrix stands for the whole subset: the bone in the first palette slot of the first part.
// There must be at least one part, since front() on an empty vector is undefined.
bool CMeshSubset::GetModelMatrix(const CHierarchyResource* hierarchy, Matrix* model) const {
    const std::vector<uint32_t>& palette = m_parts.front().palette;
    *model                               = MatrixIdentity();
    return palette.empty() || BoneWorld(hierarchy, palette[0], model);
}

// Expects the ray in model space. It stops at the first triangle hit in file order, which need not
// be the nearest.
bool CMeshSubset::Intersect(Vec3 origin, Vec3 direction) const {
    const MeshSubsetImage& image    = m_image;
    const auto             position = [&image](uint32_t vertex) {
        Vec3 p;
        // The position is taken from the first 12 bytes of a vertex. It is copied out because a
        // byte vector at an arbitrary stride promises no float alignment.
        std::memcpy(&p, image.vertices.data() + size_t{vertex} * image.stride, 12);
        return p;
    };
    // The ranges come from m_image.parts and m_image's indices, not from the m_parts copy that the
    // draw code uses.
    for (const MeshPart& part : image.parts) {
        for (uint32_t t = part.firstTriangle; t < part.firstTriangle + part.triangleCount; ++t) {
            // Three indices per triangle: triangle 10 uses indices 30, 31 and 32.
            if (RayHitsTriangle(origin, direction, position(image.Index(t * 3)),
                                position(image.Index(t * 3 + 1)),
                                position(image.Index(t * 3 + 2)))) {
                return true;
            }
        }
    }
    return false;
}

bool CMeshSubset::BindBuffers() {
    // The draw methods rely on this check: DrawTriangles uses g_pRenderSys without testing it
    // again.
    if (!m_vertexBuffer || !m_indexBuffer || g_pRenderSys == nullptr) {
        return false;
    }
    CRenderDevice& device = *g_pRenderSys->GetDevice();
    g_pRenderSys->SetStreamSource(0, m_vertexBuffer.get());
    g_pRenderSys->SetIndices(m_indexBuffer.get());
    device.SetFvf(m_image.fvf);
    return true;
}

// Needs BindBuffers and PlacePart to have succeeded first, and an index within m_parts, which it
// does not check.
void CMeshSubset::DrawTriangles(uint32_t index) {
    const MeshPart& part = m_parts[index];
    // Leaves before any state is changed or the frame is copied.
    if (part.triangleCount == 0) {
        return;
    }
    MeshMaterial&  material = m_materials[part.material];
    CRenderDevice& device   = *g_pRenderSys->GetDevice();
    const uint32_t flags    = material.flags;
    // The states of each flag, in this order; restored after the draw.
    if (flags & MTL_COPY_FRAME) {
        g_pRenderSys->CopyFrmBufToTexture(material.texture);
    }
    if (flags & MTL_TEXTURE_OFFSET) {
        Matrix offset  = MatrixIdentity();
        // Two-component coordinates enter the texture matrix as (u, v, 1), so the third row is the
        // translation: offsetU 0.25 moves u from 0.5 to 0.75.
        offset.m[2][0] = material.offsetU;
        offset.m[2][1] = material.offsetV;
        device.SetTransform(TransformType::Texture0, offset);
        device.SetTextureStageState(0, TextureStageState::TextureTransformFlags,
                                    DevTexTransform::Count2);
    }
    if (flags & MTL_ALPHA_BLEND) {
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device.SetRenderState(RenderState::SrcBlend, DevBlend::SrcAlpha);
        device.SetRenderState(RenderState::DestBlend, DevBlend::InvSrcAlpha);
        // The texture factor is a single device state that three flags write, and the last write
        // stands. With alpha blend and modulate both set, the alpha stage reads the alpha of
        // modulateFactor.
        device.SetRenderState(RenderState::TextureFactor, material.alphaFactor);
        device.SetTextureStageState(0, TextureStageState::AlphaOp, DevTexOp::Modulate);
        device.SetTextureStageState(0, TextureStageState::AlphaArg1, DevTexArg::Texture);
        device.SetTextureStageState(0, TextureStageState::AlphaArg2, DevTexArg::TFactor);
    }
    if (flags & MTL_ADD_SMOOTH) {
        device.SetRenderState(RenderState::TextureFactor, material.addSmoothFactor);
        device.SetTextureStageState(0, TextureStageState::ColorOp, DevTexOp::AddSmooth);
        device.SetTextureStageState(0, TextureStageState::ColorArg1, DevTexArg::Texture);
        device.SetTextureStageState(0, TextureStageState::ColorArg2, DevTexArg::TFactor);
    }
    // Comes after the add-smooth block and writes the same colour stage, so modulate wins when
    // both flags are set.
    if (flags & MTL_MODULATE) {
        device.SetRenderState(RenderState::TextureFactor, material.modulateFactor);
        device.SetTextureStageState(0, TextureStageState::ColorOp, DevTexOp::Modulate);
        device.SetTextureStageState(0, TextureStageState::ColorArg1, DevTexArg::Texture);
        device.SetTextureStageState(0, TextureStageState::ColorArg2, DevTexArg::TFactor);
    }
    device.SetMaterial(material.material);
    g_pRenderSys->SetTexture(0, material.texture);
    // The base vertex is 0, so indices count from the start of the vertex buffer. Triangle numbers
    // become index positions by multiplying by 3.
    device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, part.lowestVertex, part.vertexCount,
                                part.firstTriangle * 3, part.triangleCount);
    // The states go back to fixed values, not to what was set before, so these are the defaults
    // that the next draw starts from. The texture matrix, blend factors and texture factor keep
    // their last values, which have no effect once the switches and stage operations that use them
    // are reset.
    if (flags & MTL_TEXTURE_OFFSET) {
        device.SetTextureStageState(0, TextureStageState::TextureTransformFlags,
                                    DevTexTransform::Disable);
    }
    if (flags & MTL_ALPHA_BLEND) {
        device.SetRenderState(RenderState::AlphaBlendEnable, 0);
        device.SetTextureStageState(0, TextureStageState::AlphaOp, DevTexOp::SelectArg1);
        device.SetTextureStageState(0, TextureStageState::AlphaArg1, DevTexArg::Texture);
    }
    // Both flags change the same three colour states, so one reset to texture times diffuse serves
    // either.
    if (flags & (MTL_ADD_SMOOTH | MTL_MODULATE)) {
        device.SetTextureStageState(0, TextureStageState::ColorOp, DevTexOp::Modulate);
        device.SetTextureStageState(0, TextureStageState::ColorArg1, DevTexArg::Texture);
        device.SetTextureStageState(0, TextureStageState::ColorArg2, DevTexArg::Diffuse);
    }
}

void CMeshSubset::DrawPart(const CHierarchyResource* hierarchy, uint32_t part) {
    if (part >= m_parts.size() || !BindBuffers()) {
        return;
    }
    BeginBlending();
    if (PlacePart(hierarchy, part)) {
        DrawTriangles(part);
    }
    // Runs even when the part could not be placed, so that each BeginBlending is matched.
    EndBlending();
}

void CMeshSubset::DrawOpaque(const CHierarchyResource* hierarchy) {
    bool bound  = false;
    bool placed = false;
    for (uint32_t p = 0; p < m_parts.size(); ++p) {
        if (m_materials[m_parts[p].material].flags & MTL_TRANSPARENT_MASK) {
            continue;
        }
        // Binding waits for the first opaque part, so a subset with only transparent parts touches
        // no device state.
        if (!bound) {
            if (!BindBuffers()) {
                return;
            }
            BeginBlending();
            bound = true;
            // Rigid and octree parts all stand where part 0's bone is.
            placed = m_image.kind != MeshKind::Skinned && PlacePart(hierarchy, 0);
        }
        // Skinned parts each have their own palette and are placed one by one. For the other kinds
        // the single placement above decides for all parts, so if it failed none are drawn.
        if (m_image.kind == MeshKind::Skinned ? PlacePart(hierarchy, p) : placed) {
            DrawTriangles(p);
        }
    }
    if (bound) {
        EndBlending();
    }
}
