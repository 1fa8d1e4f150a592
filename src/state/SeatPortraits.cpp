// The play seats' portraits: the targets, the per-frame pass and the device's losses (the one
// rule is in the header).

#include "state/SeatPortraits.h"

#include <algorithm>
#include <string>

#include "2DControl/CtlStatic.h"
#include "avatar/AvatarModel.h"
#include "platform/LogMgr.h"
#include "platform/MrvMath.h"
#include "system/RenderSysD3D.h"

namespace {

// The portrait camera: a head at the origin seen from the front, a little from above.
constexpr Vec3  PORTRAIT_EYE{0.0f, 5.0f, -25.0f};
constexpr Vec3  PORTRAIT_AT{0.0f, 3.0f, 0.0f};
constexpr float PORTRAIT_FOV    = 0.7853982f;
constexpr float PORTRAIT_ASPECT = 1.2375f;  // 99 / 80
constexpr float PORTRAIT_NEAR   = 5.0f;
constexpr float PORTRAIT_FAR    = 75000.0f;
constexpr Vec3  PORTRAIT_LIGHT{0.3f, -0.4f, 1.0f};

// What the pass changes of the device, put back when it ends: the room's own drawing goes on
// after it with the states it left.
class CTargetPassScope {
public:
    explicit CTargetPassScope(CRenderDevice& device)
        : m_device(device), m_saved(device.GetState()), m_target(device.GetRenderTarget(0)) {}
    ~CTargetPassScope() {
        m_device.SetRenderTarget(0, m_target);
        m_device.SetViewport(m_saved.viewport);
        m_device.SetTransform(TransformType::World,
                              m_saved.transforms[size_t(TransformType::World)]);
        m_device.SetTransform(TransformType::View, m_saved.transforms[size_t(TransformType::View)]);
        m_device.SetTransform(TransformType::Projection,
                              m_saved.transforms[size_t(TransformType::Projection)]);
        for (uint32_t i = 0; i < static_cast<uint32_t>(RenderState::Count); ++i) {
            const auto state = static_cast<RenderState>(i);
            if (m_device.GetRenderState(state) != m_saved.renderStates[i]) {
                m_device.SetRenderState(state, m_saved.renderStates[i]);
            }
        }
        for (uint32_t i = 0; i < static_cast<uint32_t>(TextureStageState::Count); ++i) {
            m_device.SetTextureStageState(0, static_cast<TextureStageState>(i),
                                          m_saved.stageStates[0][i]);
        }
        m_device.SetLight(0, m_saved.lights[0]);
        m_device.LightEnable(0, m_saved.lightEnabled[0]);
        m_device.SetTexture(0, m_saved.textures[0]);
    }
    CTargetPassScope(const CTargetPassScope&)            = delete;
    CTargetPassScope& operator=(const CTargetPassScope&) = delete;

private:
    CRenderDevice&    m_device;
    const DeviceState m_saved;
    const SurfaceId   m_target;
};

}  // namespace

DevRect CSeatPortraits::PortraitCrop(int32_t viewWidth, int32_t viewHeight) {
    const auto w = static_cast<int32_t>(WIDTH), h = static_cast<int32_t>(HEIGHT);
    if (viewWidth <= 0 || viewHeight <= 0) {
        return {0, 0, w, h};
    }
    // The widest part of the picture with the view's shape, about the picture's middle.
    int32_t cropW = w, cropH = h;
    if (int64_t{viewWidth} * h > int64_t{viewHeight} * w) {
        cropH = std::max<int32_t>(1, static_cast<int32_t>(int64_t{w} * viewHeight / viewWidth));
    } else {
        cropW = std::max<int32_t>(1, static_cast<int32_t>(int64_t{h} * viewWidth / viewHeight));
    }
    const int32_t left = (w - cropW) / 2, top = (h - cropH) / 2;
    return {left, top, left + cropW, top + cropH};
}

bool CSeatPortraits::Create(const Views& views) {
    Release();
    m_views = views;
    if (g_pTextureMgr == nullptr) {
        HideViews();
        return false;
    }
    m_created = true;
    for (size_t seat = 0; seat < SEATS; ++seat) {
        m_frames[seat] =
            g_pTextureMgr->CreateFrame("Surface" + std::to_string(seat + 1), WIDTH, HEIGHT,
                                       TEXKIND_RENDERTARGET, TexFormat::A8R8G8B8);
        if (m_frames[seat].texture == 0) {
            MRV_LOG_WARNING("portrait target Surface%zu cannot be made; the seats show none",
                            seat + 1);
            HideViews();
            Release();
            return false;
        }
    }
    for (size_t seat = 0; seat < SEATS; ++seat) {
        if (Ctl2D::CCtlStatic* const view = m_views[seat]) {
            const DevRect crop = PortraitCrop(view->GetWidth(), view->GetHeight());
            view->SetPicture(m_frames[seat].texture, &crop, true);
            view->m_stretch = 1;  // the crop fills the view
        }
    }
    HideViews();
    m_targetsLost = true;
    return true;
}

void CSeatPortraits::CheckDevice() {
    if (g_pRenderSys != nullptr && g_pRenderSys->IsLost()) {
        m_targetsLost = true;
    }
}

void CSeatPortraits::FetchTargets() {
    for (size_t seat = 0; seat < SEATS; ++seat) {
        m_targets[seat] = g_pTextureMgr->GetD3DTexture(m_frames[seat].texture);
    }
    m_targetsLost = false;
}

void CSeatPortraits::Render(const Models& models) {
    CRenderDevice* const device = g_pRenderSys != nullptr ? g_pRenderSys->GetDevice() : nullptr;
    if (!m_created || device == nullptr || g_pTextureMgr == nullptr) {
        return;
    }
    if (m_targetsLost) {
        FetchTargets();
    }
    const CTargetPassScope scope(*device);
    device->SetViewport({0, 0, WIDTH, HEIGHT, 0.0f, 1.0f});
    device->SetTransform(TransformType::View,
                         MatrixLookAtLH(PORTRAIT_EYE, PORTRAIT_AT, {0.0f, 1.0f, 0.0f}));
    device->SetTransform(
        TransformType::Projection,
        MatrixPerspectiveFovLH(PORTRAIT_FOV, PORTRAIT_ASPECT, PORTRAIT_NEAR, PORTRAIT_FAR));
    RenderLightDesc light;
    light.kind      = 1;
    light.diffuse   = {1, 1, 1, 1};
    light.direction = PORTRAIT_LIGHT;
    g_pRenderSys->SetLight(0, &light);
    g_pRenderSys->SetAmbient(0x60, 0x60, 0x60);  // as the previews light their figures
    g_pRenderSys->SetLighting(true);
    g_pRenderSys->SetDepth(true, true);
    for (size_t seat = 0; seat < SEATS; ++seat) {
        CAvatarModel* const model = models[seat];
        ShowView(seat, model != nullptr && DrawSeat(*device, seat, *model));
    }
}

bool CSeatPortraits::DrawSeat(CRenderDevice& device, size_t seat, CAvatarModel& model) {
    const TextureId target = m_targets[seat];
    if (target == 0 || device.SetRenderTarget(0, target) != DevResult::Ok) {
        // A target the device no longer knows: look them up again next frame.
        m_targetsLost = true;
        return false;
    }
    device.Clear(DevClear::Target | DevClear::ZBuffer, 0, 1.0f, 0);
    const Vec3 position = model.GetLocalPosition();
    model.PlaceHeadAt({0.0f, 0.0f, 0.0f});
    model.DrawParts();
    // Back where the scene keeps it, and marked for the scene's next update.
    model.PlaceAt(position);
    model.SetPosition(position);
    return true;
}

void CSeatPortraits::ShowView(size_t seat, bool shown) {
    Ctl2D::CCtlStatic* const view = m_views[seat];
    if (view != nullptr && view->IsShown() != shown) {
        view->Show(shown);
    }
}

void CSeatPortraits::HideViews() {
    for (size_t seat = 0; seat < SEATS; ++seat) {
        ShowView(seat, false);
    }
}

void CSeatPortraits::Release() {
    for (size_t seat = 0; seat < SEATS; ++seat) {
        if (m_frames[seat].texture != 0 && g_pTextureMgr != nullptr) {
            g_pTextureMgr->Release(m_frames[seat].texture);
        }
    }
    m_views       = {};
    m_frames      = {};
    m_targets     = {};
    m_created     = false;
    m_targetsLost = true;
}
