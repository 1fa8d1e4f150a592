// The photo booth's preview: both figures drawn once into a 408 x 280 target over the chosen
// background, shown in the "preview" window. Drawn on request and after a device reset, never
// per frame, inside the owner's 3D pass.

#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "dialog/cohabit/CohabitDialogs_local.h"
#include "dialog/cohabit/PhotoStickerDlg.h"
#include "platform/LogMgr.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

constexpr const char* PREVIEW_TEXTURE = "Ps_Photo_preview";
constexpr uint32_t    PREVIEW_WIDTH   = 408;
constexpr uint32_t    PREVIEW_HEIGHT  = 280;
// The camera sits on the negative z axis and looks towards +z at the origin. Under the
// orthographic projection used below, this distance does not change the figures' size, only which
// depths get clipped.
constexpr Vec3        PREVIEW_EYE{0.0f, 0.0f, -120.0f};
constexpr Vec3        PREVIEW_LIGHT{-1.0f, -1.0f, 1.0f};

// A label that is absent or of another control type is skipped silently, so a changed layout loses
// a picture but does not crash.
void PutFrame(const char* label, const TexFrame& frame) {
    if (auto* const target = dynamic_cast<Ctl2D::CCtlLabel*>(cohabit::Find(label))) {
        const DevRect rect{frame.left, frame.top, frame.right, frame.bottom};
        target->SetPicture(frame.texture, &rect, frame.flag != 0);
        target->Show(true);
    }
}

}  // namespace

void CPhotoStickerDlg::OnPreview() {
    cohabit::Enable("Window", false);
    cohabit::Show("preview", true);
    m_rebuildPreview = 1;  // drawn in the frame's 3D pass, where the figures can be drawn
}

void CPhotoStickerDlg::Render3D() {
    if (m_rebuildPreview != 0) {
        // Cleared before the call because RenderPreview may set it again to ask for another try in
        // the next pass; clearing it afterwards would lose that retry.
        m_rebuildPreview = 0;
        RenderPreview();
    }
}

void CPhotoStickerDlg::OnPreviewClose() {
    cohabit::Enable("Window", true);
    cohabit::Show("preview", false);
}

void CPhotoStickerDlg::RenderPreview() {
    CRenderDevice* const device = g_pRenderSys != nullptr ? g_pRenderSys->GetDevice() : nullptr;
    if (device == nullptr || g_pTextureMgr == nullptr) {
        return;
    }
    // Created on the first preview and kept in m_previewTexture, so later previews draw into the
    // same texture.
    if (m_previewTexture == 0) {
        m_previewTexture = g_pTextureMgr
                               ->CreateFrame(PREVIEW_TEXTURE, PREVIEW_WIDTH, PREVIEW_HEIGHT,
                                             TEXKIND_RENDERTARGET, TexFormat::A8R8G8B8)
                               .texture;
    }
    const TextureId target = g_pTextureMgr->GetD3DTexture(m_previewTexture);
    if (target == 0) {
        m_rebuildPreview = 1;  // the device is between losing and making its targets
        return;
    }
    // State and target are read before the first change, so everything altered below can be put
    // back for the rest of the 3D pass.
    const DeviceState saved      = device->GetState();
    const SurfaceId   mainTarget = device->GetRenderTarget(0);
    if (device->SetRenderTarget(0, target) != DevResult::Ok) {
        MRV_LOG_WARNING("the photo booth's preview cannot be drawn into");
        return;
    }
    // This must follow SetRenderTarget, since Direct3D resets the viewport when target 0 changes;
    // the restore below keeps the same order.
    device->SetViewport({0, 0, PREVIEW_WIDTH, PREVIEW_HEIGHT, 0.0f, 1.0f});
    // Clearing to zero alpha leaves the area around the figures transparent; the background is a
    // separate picture in its own label.
    device->Clear(DevClear::Target | DevClear::ZBuffer, 0, 1.0f, 0);
    device->SetTransform(TransformType::View,
                         MatrixLookAtLH(PREVIEW_EYE, {0.0f, 0.0f, 0.0f}, {0, 1, 0}));
    // 128 x 87 units over 408 x 280 pixels gives about 3.2 pixels per unit both ways, so the
    // figures are not visibly stretched.
    device->SetTransform(TransformType::Projection, MatrixOrthoLH(128.0f, 87.0f, 5.0f, 75000.0f));
    RenderLightDesc light;
    light.kind      = 1;
    light.diffuse   = {1, 1, 1, 1};
    light.direction = PREVIEW_LIGHT;
    g_pRenderSys->SetLight(0, &light);
    g_pRenderSys->SetAmbient(0x60, 0x60, 0x60);
    g_pRenderSys->SetLighting(true);
    g_pRenderSys->SetDepth(true, true);
    for (Ctl2D::CCtlAvtShow* const figure : {OtherFigure(), OwnFigure()}) {
        if (figure != nullptr) {
            figure->DrawFigures();
        }
    }
    device->SetRenderTarget(0, mainTarget);
    device->SetViewport(saved.viewport);
    device->SetTransform(TransformType::View, saved.transforms[size_t(TransformType::View)]);
    device->SetTransform(TransformType::Projection,
                         saved.transforms[size_t(TransformType::Projection)]);
    // Ambient, lighting and depth are render states in Direct3D, so this loop also undoes those
    // settings. It relies on the enum running from 0 to Count without gaps.
    for (uint32_t i = 0; i < static_cast<uint32_t>(RenderState::Count); ++i) {
        device->SetRenderState(static_cast<RenderState>(i), saved.renderStates[i]);
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(TextureStageState::Count); ++i) {
        device->SetTextureStageState(0, static_cast<TextureStageState>(i), saved.stageStates[0][i]);
    }
    device->SetLight(0, saved.lights[0]);
    device->LightEnable(0, saved.lightEnabled[0]);
    device->SetTexture(0, saved.textures[0]);

    TexFrame frame;
    frame.texture = m_previewTexture;
    frame.right   = static_cast<int32_t>(PREVIEW_WIDTH);
    frame.bottom  = static_cast<int32_t>(PREVIEW_HEIGHT);
    frame.flag    = 1;
    PutFrame("lbl_Avt_photo", frame);
    char background[48];
    // The number is not padded: background 7 gives PS_BG_7.an. Even the longest int32_t fits, at
    // 34 bytes with the terminator.
    std::snprintf(background, sizeof background, "PhotoSticker\\PS_BG_%d.an", m_shownBackground);
    PutFrame("lbl_Avt_photo_BG", cohabit::FirstFrame(background));
}
