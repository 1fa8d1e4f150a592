// Drawing the live particles of one pass: quads (camera-facing or placed by their matrix),
// rings and meshes, each under the camera and viewport of its instance. Every particle leaves
// the device's transforms and viewport as it found them.

#include <algorithm>
#include <cmath>

#include "platform/LogMgr.h"
#include "system/CameraMgr.h"
#include "system/MeshInstance.h"
#include "system/MeshResource.h"
#include "system/ModelNode.h"
#include "system/MotionPlayer.h"
#include "system/RenderStateBatchMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "world/EffectMgr.h"

namespace {

// What a particle changes of the device, put back when it is drawn.
class CParticleDrawScope {
public:
    // Saves only what it goes on to replace. The world matrix is kept every time because all
    // drawing paths change it; view, projection and viewport are kept only when the instance
    // brings its own.
    CParticleDrawScope(CRenderDevice& device, const EffectInstance& instance)
        : m_device(device),
          m_instance(instance),
          m_world(device.GetTransform(TransformType::World)) {
        if (instance.ownCamera != 0) {
            m_view       = device.GetTransform(TransformType::View);
            m_projection = device.GetTransform(TransformType::Projection);
            device.SetTransform(TransformType::View, instance.view);
            device.SetTransform(TransformType::Projection, instance.projection);
        }
        // The rectangle's edges become a corner and a size. Clamping happens before the unsigned
        // cast, so an inverted rectangle such as left 80, right 50 gives width 0 instead of a huge
        // wrapped number.
        if (instance.fullViewport == 0) {
            m_viewport          = device.GetViewport();
            const DevRect& rect = instance.viewport;
            Viewport       port;
            port.x      = static_cast<uint32_t>(std::max(rect.left, 0));
            port.y      = static_cast<uint32_t>(std::max(rect.top, 0));
            port.width  = static_cast<uint32_t>(std::max(rect.right - rect.left, 0));
            port.height = static_cast<uint32_t>(std::max(rect.bottom - rect.top, 0));
            device.SetViewport(port);
        }
    }
    // Tests the same two instance flags as the constructor, so they must not change while the
    // scope lives. Being a destructor, it also runs on the early returns of DrawParticle and when
    // drawing throws.
    ~CParticleDrawScope() {
        m_device.SetTransform(TransformType::World, m_world);
        if (m_instance.ownCamera != 0) {
            m_device.SetTransform(TransformType::View, m_view);
            m_device.SetTransform(TransformType::Projection, m_projection);
        }
        if (m_instance.fullViewport == 0) {
            m_device.SetViewport(m_viewport);
        }
    }
    CParticleDrawScope(const CParticleDrawScope&)            = delete;
    CParticleDrawScope& operator=(const CParticleDrawScope&) = delete;

private:
    // Both are held by reference and must outlive the scope.
    CRenderDevice&        m_device;
    const EffectInstance& m_instance;
    // View and projection are filled only with ownCamera set, the viewport below only with
    // fullViewport at 0.
    Matrix                m_world, m_view, m_projection;
    Viewport              m_viewport;
};

// Texture times vertex colour, for colour and alpha alike. Nothing set here is put back per
// particle: the next particle sets its own states, and Render applies the default block after the
// last one.
void SetBlendStates(CRenderDevice& device, int32_t blend) {
    device.SetTextureStageState(0, TextureStageState::ColorOp, DevTexOp::Modulate);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, DevTexArg::Texture);
    device.SetTextureStageState(0, TextureStageState::ColorArg2, DevTexArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, DevTexOp::Modulate);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, DevTexArg::Texture);
    device.SetTextureStageState(0, TextureStageState::AlphaArg2, DevTexArg::Diffuse);
    // Lit particles are drawn as solid geometry: opaque, depth-writing and with back faces culled.
    // Normals are renormalised because a scaled world matrix would otherwise change the lighting.
    // The blend factors can stay as they are, since blending is off.
    if (blend == static_cast<int32_t>(EftBlend::Lit)) {
        device.SetRenderState(RenderState::Lighting, 1);
        device.SetRenderState(RenderState::NormalizeNormals, 1);
        device.SetRenderState(RenderState::SpecularEnable, 0);
        device.SetRenderState(RenderState::CullMode, DevCull::CounterClockwise);
        device.SetRenderState(RenderState::ZWriteEnable, 1);
        device.SetRenderState(RenderState::AlphaTestEnable, 0);
        device.SetRenderState(RenderState::AlphaBlendEnable, 0);
        return;
    }
    device.SetRenderState(RenderState::SpecularEnable, 1);  // colour 2 is added
    device.SetRenderState(RenderState::Lighting, 0);
    // Depth is still tested, as Render enabled it, but not written, so one translucent particle
    // does not cut holes in those drawn after it.
    device.SetRenderState(RenderState::ZWriteEnable, 0);
    device.SetRenderState(RenderState::CullMode, DevCull::None);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, DevBlend::SrcAlpha);
    // Additive leaves the background whole and adds to it; otherwise the background is weighted by
    // what alpha leaves over. At alpha 0.25 the background counts 1.0 in the first case and 0.75
    // in the second.
    device.SetRenderState(RenderState::DestBlend, blend == static_cast<int32_t>(EftBlend::Additive)
                                                      ? DevBlend::One
                                                      : DevBlend::InvSrcAlpha);
}

// Goes through the render system only when the device is the one it owns; any other device gets
// the handle directly, so the texture never lands on the wrong device.
void BindTexture(CRenderDevice& device, uint32_t handle) {
    if (g_pRenderSys != nullptr && g_pRenderSys->GetDevice() == &device) {
        g_pRenderSys->SetTexture(0, handle);
    } else {
        device.SetTexture(0, handle);
    }
}

}  // namespace

// Two lookups: the frame picks an entry of frameTexture, and that entry is an index into
// m_textures. A particle without frames, a negative index or one past the table all give handle 0.
uint32_t CEffectMgr::FrameTexture(const EffectParticle& p) const {
    if (p.frameCount <= 0) {
        return 0;
    }
    const int32_t index = p.frameTexture[std::clamp(p.frame, 0, EFFECT_FRAMES - 1)];
    return index >= 0 && static_cast<size_t>(index) < m_textures.size() ? m_textures[index] : 0;
}

// The owner is compared only in passes 3 and 5. In pass 3 it must match exactly, so a null owner
// there selects the instances that have none.
void CEffectMgr::Render(int32_t pass, const void* owner) {
    // Held for the whole pass, so other code taking this lock cannot change the list during the
    // walk.
    const Lock           lock(m_lock);
    CRenderDevice* const device = g_pRenderSys != nullptr ? g_pRenderSys->GetDevice() : nullptr;
    if (device == nullptr) {
        return;
    }
    // A stage number of DEV_MAX_STAGES or more leaves the samplers untouched.
    if (m_filterStage < DEV_MAX_STAGES) {
        const uint32_t filter = m_filter + 1;  // 0 point, 1 linear, 2 anisotropic
        device->SetSamplerState(m_filterStage, SamplerState::MinFilter, filter);
        device->SetSamplerState(m_filterStage, SamplerState::MagFilter, filter);
    }
    // SetBlendStates never touches ZEnable, so this one call has to serve the whole pass.
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetFvf(EFFECT_VERTEX_FVF);
    // The list is circular and ends where it began; when empty, the sentinel points at itself and
    // the loop body does not run.
    for (EffectRecord* r = m_sentinel.next; r != &m_sentinel; r = r->next) {
        const EffectInstance& instance = *r->instance;
        // Pass 5 draws every owned effect, or with an owner given that owner's alone.
        if (instance.pass != pass || (pass == 3 && instance.owner != owner) ||
            (pass == 5 &&
             (instance.owner == nullptr || (owner != nullptr && instance.owner != owner)))) {
            continue;
        }
        // Caught inside the loop, so one failing particle does not stop the rest. By the time the
        // handler logs, the draw scope has already put back transforms and viewport.
        try {
            DrawParticle(*device, *r);
        } catch (const std::exception& e) {
            MRV_LOG_ERROR("effect %d particle not drawn: %s", r->number, e.what());
        }
    }
    // The draw scope does not cover render and texture stage states, so the default block is
    // applied once at the end to take over from whatever the last particle set.
    if (g_pRenderSys != nullptr && g_pRenderSys->GetStateBlockMgr() != nullptr) {
        if (CRenderStateBlockD3D* const block =
                g_pRenderSys->GetStateBlockMgr()->GetDefaultBlock()) {
            block->Apply();
        }
    }
}

// Returns true only if the particle got as far as being drawn; Render does not use the result.
bool CEffectMgr::DrawParticle(CRenderDevice& device, EffectRecord& record) {
    EffectParticle& p = record.p;
    // started is set by the first tick that gets past the delays. Before it the matrix is still
    // identity and both colours are 0, so there is nothing meaningful to show.
    if (p.delay != 0 || p.extraDelay != 0 || p.life == 0 || p.started == 0) {
        return false;
    }
    const EffectInstance&    instance = *record.instance;
    const CParticleDrawScope scope(device, instance);
    if ((p.flags & EftFlag::Hidden) != 0) {
        return false;
    }
    SetBlendStates(device, p.blend);

    // Mesh is tested first and wins over the ring and quad flags. The index and node are checked
    // here because DrawMesh uses both unchecked.
    if ((p.flags & EftFlag::Mesh) != 0) {
        if (p.mesh < 0 || static_cast<size_t>(p.mesh) >= m_meshes.size() ||
            m_meshes[p.mesh].node == nullptr) {
            return false;
        }
        DrawMesh(device, record);
        return true;
    }
    if ((p.flags & EftFlag::Animated) == 0) {
        return false;
    }
    // The rectangle holds left, top, right and bottom texture coordinates in that order.
    const int32_t frame = std::clamp(p.frame, 0, EFFECT_FRAMES - 1);
    const float*  rect  = p.frameRect[frame];
    BindTexture(device, FrameTexture(p));
    // Set again for each ring or quad, so the format chosen by Render need not survive a mesh
    // drawn in between.
    device.SetFvf(EFFECT_VERTEX_FVF);

    // Positions were built by InitParticle and stay put; colours and texture coordinates are
    // refreshed on every draw because tracks, scrolling and frame changes alter them between
    // ticks.
    if ((p.flags & EftFlag::Ring) != 0) {
        device.SetTransform(TransformType::World, p.world);
        const size_t segments = record.ring.size() / 4;
        for (size_t i = 0; i < segments; ++i) {
            EffectVertex* v        = &record.ring[i * 4];
            const float   uv[4][2] = {
                  {rect[0], rect[3]}, {rect[2], rect[3]}, {rect[2], rect[1]}, {rect[0], rect[1]}};
            for (int k = 0; k < 4; ++k) {
                v[k].diffuse  = p.colour1;
                v[k].specular = p.colour2;
                v[k].u        = uv[k][0];
                v[k].v        = uv[k][1];
            }
            device.DrawPrimitiveUp(PrimitiveType::TriangleFan, 2, v, sizeof(EffectVertex));
        }
        return true;
    }

    // A quad of side 1 around the origin, so the scale in the world matrix is directly its size.
    // The lower corners take rect[3] because texture v runs downwards.
    const EffectVertex quad[4] = {
        {{-0.5f, -0.5f, 0}, p.colour1, p.colour2, rect[0], rect[3]},
        {{0.5f, -0.5f, 0}, p.colour1, p.colour2, rect[2], rect[3]},
        {{0.5f, 0.5f, 0}, p.colour1, p.colour2, rect[2], rect[1]},
        {{-0.5f, 0.5f, 0}, p.colour1, p.colour2, rect[0], rect[1]},
    };
    Matrix world = p.world;
    // A facing quad takes only the position from p.world. Size and turn are rebuilt here, and of
    // the particle's rotation only z is used, as a spin within the screen plane.
    if ((p.flags & EftFlag::Facing) != 0) {
        Matrix turn;
        // The inverse view turns camera space into world space. It must come from the same camera
        // the scope set; a view that cannot be inverted falls back to identity.
        if (instance.ownCamera != 0) {
            turn = MatrixInverse(instance.view).value_or(MatrixIdentity());
        } else if (g_pCameraMgr != nullptr) {
            turn = g_pCameraMgr->GetInverseView();
        } else {
            turn =
                MatrixInverse(device.GetTransform(TransformType::View)).value_or(MatrixIdentity());
        }
        const Vec3 forward = Vec3Normalize({turn.m[2][0], turn.m[2][1], turn.m[2][2]});
        turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0;
        // One size serves all axes, so a facing quad stays square. Instance scale 2, size 3 and
        // axis size 0.5 give a side of 3.
        const float size                           = instance.scale.x * p.size.x * p.axisSize.x;
        world                                      = MatrixScaling(size, size, size);
        // The particle keeps its rotation in radians, while this call is given degrees: 1.5708
        // becomes 90.
        if (p.rotation.z != 0) {
            world = world * MatrixRotationZ(p.rotation.z * 57.295776f);
        }
        Vec3 at = {p.world.m[3][0], p.world.m[3][1], p.world.m[3][2]};
        if (p.facingOffset != 0) {
            at += forward * p.facingOffset;
        }
        // Applied from left to right: scale and spin, turn towards the camera, then move. Moving
        // any earlier would swing the position around the origin.
        world = world * turn * MatrixTranslation(at.x, at.y, at.z);
    }
    device.SetTransform(TransformType::World, world);
    device.DrawPrimitiveUp(PrimitiveType::TriangleFan, 2, quad, sizeof(EffectVertex));
    return true;
}

// The node belongs to the mesh entry, and particles with the same mesh index share it. Pose,
// materials, texture and matrix must therefore all be set again before each draw.
void CEffectMgr::DrawMesh(CRenderDevice& device, EffectRecord& record) {
    EffectParticle& p     = record.p;
    MeshEntry&      entry = m_meshes[p.mesh];
    CModelNode&     node  = *entry.node;
    if (entry.motion != nullptr) {
        node.PlayMotion(entry.motion, p.meshLoops != 0, false, p.meshTime, p.meshTime);
    }
    // Every subset of the effect's own mesh shows the frame's texture offset and colour 1 as
    // its colour and alpha, as the particle's tracks make them from tick to tick.
    CMeshInstance* const mesh  = node.GetInstance();
    const int32_t        frame = std::clamp(p.frame, 0, EFFECT_FRAMES - 1);
    if (CMeshResource* const resource = mesh->GetMesh()) {
        for (uint32_t s = 0; s < resource->GetSubsetCount(); ++s) {
            for (MeshMaterial& material : resource->GetSubset(s)->GetMaterials()) {
                // Written into the mesh's own materials, not into a copy, so the values outlast
                // this draw until the next particle using the mesh overwrites them.
                material.flags |= MTL_TEXTURE_OFFSET | MTL_MODULATE;
                material.offsetU        = p.frameRect[frame][0];
                material.offsetV        = p.frameRect[frame][1];
                material.modulateFactor = p.colour1;
            }
        }
    }
    // Without frames the mesh keeps its own textures; FrameTexture would return 0 here.
    if (p.frameCount > 0) {
        mesh->SetTexture(FrameTexture(p));
    }
    // Mesh vertices do not carry the particle's colour, so its alpha reaches stage 0 through the
    // texture factor.
    device.SetRenderState(RenderState::TextureFactor, p.colour1);
    device.SetTextureStageState(0, TextureStageState::AlphaArg2, DevTexArg::TFactor);
    node.SetWorld(p.world);
    node.Update();
    mesh->Render();
    mesh->ForEachPart();
    // Must follow the rendering, and keeps this particle's frame texture from carrying over to the
    // next user of the mesh.
    mesh->ClearTextureSwaps();
    // SetBlendStates resets neither the texture transform nor the texture factor, so both are
    // cleared here for the quads and rings that follow.
    device.SetTextureStageState(0, TextureStageState::TextureTransformFlags,
                                DevTexTransform::Disable);
    device.SetRenderState(RenderState::TextureFactor, 0);
    device.SetTextureStageState(0, TextureStageState::AlphaArg2, DevTexArg::Diffuse);
}
