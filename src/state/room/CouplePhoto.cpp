// A shared house's couple photo: what it draws and keeps (the one rule is in the header).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/room/CouplePhoto.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "system/VertexFormat.h"
#include "world/StageScene.h"

namespace {

// Takes one picture of two dressed figures and keeps it alive. Setup creates the render target and
// poses the residents in two borrowed views; the first Step that finds a device texture draws
// backdrop and figures, copies the pixels to memory and clears the views. Later Steps compare the
// device texture with m_target and write the copy back when it differs. m_taken chooses between
// these two paths, and Release, which Setup calls first, returns to the start.
constexpr const char* PHOTO_TEXTURE_NAME = "cohabitphoto1";
constexpr const char* PHOTO_BACKDROP_SET = "PhotoSticker\\";
constexpr const char* PHOTO_BACKDROP     = "PhotoSticker\\photo_bg.an";
constexpr uint8_t     PHOTO_VIEW_MODE    = 10;
constexpr int32_t     PHOTO_POSE_MOTIONS = 79;
constexpr size_t      PHOTO_WORN_SLOTS   = 20;
constexpr int32_t     COUPLE_PHOTO_BACKGROUNDS = 20;

// The photo's camera: straight at the pair from the front, an orthographic frame of 128 x 87.
constexpr Vec3  PHOTO_EYE{0.0f, 0.0f, -120.0f};
constexpr Vec3  PHOTO_AT{0.0f, 3.0f, 0.0f};
// One unit covers 408 / 128 = 3.19 pixels across and 280 / 87 = 3.22 down, so the figures keep
// their proportions to about one percent. Change the frame together with WIDTH and HEIGHT.
constexpr float PHOTO_VIEW_WIDTH  = 128.0f;
constexpr float PHOTO_VIEW_HEIGHT = 87.0f;
constexpr float PHOTO_NEAR        = 5.0f;
constexpr float PHOTO_FAR         = 75000.0f;
constexpr Vec3  PHOTO_LIGHT{-1.0f, -1.0f, 1.0f};

CRenderDevice* PhotoDevice() {
    return g_pRenderSys != nullptr ? g_pRenderSys->GetDevice() : nullptr;
}

// A resident of the photo as a player record the avatar builder can dress.
CPlayerInfo PhotoResident(const HousePhoto& photo, size_t index) {
    CPlayerInfo resident;
    // The bodies lie three values to a resident: the host's at 0 to 2, the partner's at 3 to 5.
    resident.gender    = photo.bodies[index * 3];
    resident.bodyClass = photo.bodies[index * 3 + 1];
    resident.skinTone  = photo.bodies[index * 3 + 2];
    const auto& items  = index == 0 ? photo.hostItems : photo.partnerItems;
    // Clearing has to come before the copy, or it would wipe the record's items; the default parts
    // follow once those are in place.
    resident.ClearWorn();
    for (size_t slot = 0; slot < PHOTO_WORN_SLOTS; ++slot) {
        resident.worn[slot] = items[slot];
    }
    resident.FillDefaultParts();
    return resident;
}

}  // namespace

bool CCouplePhoto::Setup(const HousePhoto& photo, const std::array<Ctl2D::CCtlAvtShow*, 2>& views) {
    // Drops the photo of an earlier Setup. It must come before the views are stored, because
    // Release empties m_views.
    Release();
    m_views = views;
    CreatePhotoTexture();
    if (m_frame.texture == 0) {
        return false;
    }
    SetCurrentPack("Datas\\avatar.bin");
    for (size_t i = 0; i < m_views.size(); ++i) {
        PoseResident(photo, i);
    }
    ResetCurrentPack();
    return true;
}

void CCouplePhoto::CreatePhotoTexture() {
    if (g_pTextureMgr == nullptr) {
        return;
    }
    m_frame = g_pTextureMgr->CreateFrame(PHOTO_TEXTURE_NAME, WIDTH, HEIGHT, TEXKIND_RENDERTARGET,
                                         TexFormat::A8R8G8B8);
    if (m_frame.texture == 0) {
        MRV_LOG_WARNING("the couple photo has no render target; the house sign stays bare");
    }
}

void CCouplePhoto::PoseResident(const HousePhoto& photo, size_t index) {
    Ctl2D::CCtlAvtShow* const view = m_views[index];
    // A missing view costs only its own figure; the other resident is still posed and the photo
    // still taken.
    if (view == nullptr) {
        MRV_LOG_WARNING("the couple photo has no view for its %s", index == 0 ? "host" : "partner");
        return;
    }
    const CPlayerInfo resident = PhotoResident(photo, index);
    const bool        male     = resident.gender != 0;
    view->SetViewMode(PHOTO_VIEW_MODE);
    view->SetModel(CreatePlayerAvatar(resident, true, true, false), male ? 1 : 0);
    view->SetModelOffset(photo.positions[index * 3], photo.positions[index * 3 + 1],
                         photo.positions[index * 3 + 2]);
    view->yaw   = photo.views[index * 3];
    view->pitch = photo.views[index * 3 + 1];
    view->zoom  = photo.views[index * 3 + 2];
    if (view->mainModel != nullptr && g_pMotionLib != nullptr) {
        // A negative pose counts as 0; cast directly, -1 would become 4294967295.
        const uint32_t pose = static_cast<uint32_t>(std::max(photo.poses[index], 0));
        view->mainModel->PlayMotion(g_pMotionLib->GetMotion(PHOTO_POSE_MOTIONS, pose, male), 1, 1,
                                    0, 0, -1, -1);
    }
    view->SetMotionFlag(photo.flags[index]);
    view->rootScale = 1.0f;
}

// --- the frame's side ----------------------------------------------------------------------------

void CCouplePhoto::Step(CStageScene* stage) {
    if (m_frame.texture == 0 || g_pTextureMgr == nullptr) {
        return;
    }
    // The manager's handle stays the same while the device texture behind it may change, so it is
    // looked up on each call.
    const TextureId target = g_pTextureMgr->GetD3DTexture(m_frame.texture);
    if (target == 0) {
        return;  // the device is between losing and re-creating its targets
    }
    if (m_taken == 0) {
        RenderCouplePhoto(target);
        if (stage != nullptr) {
            // The sign gets the manager's handle, not the device texture, so it need not be told
            // when the target is made anew.
            stage->SetHouseSignTexture(m_frame.texture);
        }
        // Only after the drawing, which needs the posed figures. From here on the kept pixels are
        // the only source of the photo.
        ClearPhotoViews();
        m_taken = 1;
    } else if (target != m_target) {
        RestorePixels(target);
    }
}

void CCouplePhoto::RenderCouplePhoto(TextureId target) {
    CRenderDevice* const device = PhotoDevice();
    if (device == nullptr) {
        return;
    }
    // The room's own drawing continues after the photo with the states it left.
    const DeviceState saved      = device->GetState();
    const SurfaceId   mainTarget = device->GetRenderTarget(0);
    // Nothing has been changed yet when this fails, so there is nothing to restore.
    if (device->SetRenderTarget(0, target) != DevResult::Ok) {
        MRV_LOG_WARNING("the couple photo's target cannot be drawn into");
        return;
    }
    device->SetViewport({0, 0, WIDTH, HEIGHT, 0.0f, 1.0f});
    device->Clear(DevClear::Target | DevClear::ZBuffer, 0, 1.0f, 0);
    DrawBackground();

    device->SetTransform(TransformType::View, MatrixLookAtLH(PHOTO_EYE, PHOTO_AT, {0, 1, 0}));
    device->SetTransform(TransformType::Projection,
                         MatrixOrthoLH(PHOTO_VIEW_WIDTH, PHOTO_VIEW_HEIGHT, PHOTO_NEAR, PHOTO_FAR));
    RenderLightDesc light;
    light.kind      = 1;
    light.diffuse   = {1, 1, 1, 1};
    light.direction = PHOTO_LIGHT;
    g_pRenderSys->SetLight(0, &light);
    g_pRenderSys->SetAmbient(0x60, 0x60, 0x60);  // as the previews light their figures
    // DrawBackground may have switched lighting and depth off for its flat quad; the figures need
    // both again.
    g_pRenderSys->SetLighting(true);
    g_pRenderSys->SetDepth(true, true);
    // Partner first, host second; the depth test still decides which one is in front where they
    // overlap.
    for (Ctl2D::CCtlAvtShow* const view : {m_views[1], m_views[0]}) {
        if (view != nullptr) {
            view->DrawFigures();
        }
    }
    // Has to be set before the save, which reads back from m_target.
    m_target = target;
    SaveCouplePhotoPixels();

    // The target goes back before the viewport: in Direct3D 9 setting a render target resets the
    // viewport to the whole surface, which would undo the saved one.
    device->SetRenderTarget(0, mainTarget);
    device->SetViewport(saved.viewport);
    device->SetTransform(TransformType::View, saved.transforms[size_t(TransformType::View)]);
    device->SetTransform(TransformType::Projection,
                         saved.transforms[size_t(TransformType::Projection)]);
    // All render states return, but only texture stage 0, light 0 and texture 0. Drawing added
    // here that touches another stage or light must restore it itself.
    for (uint32_t i = 0; i < static_cast<uint32_t>(RenderState::Count); ++i) {
        device->SetRenderState(static_cast<RenderState>(i), saved.renderStates[i]);
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(TextureStageState::Count); ++i) {
        device->SetTextureStageState(0, static_cast<TextureStageState>(i), saved.stageStates[0][i]);
    }
    device->SetLight(0, saved.lights[0]);
    device->LightEnable(0, saved.lightEnabled[0]);
    device->SetTexture(0, saved.textures[0]);
}

void CCouplePhoto::DrawBackground() {
    CRenderDevice* const device = PhotoDevice();
    if (g_pUIPicMgr == nullptr || device == nullptr) {
        return;
    }
    TexFrame backdrop;
    try {
        g_pUIPicMgr->LoadPics(PHOTO_BACKDROP_SET);
        // Index 7 loads "PhotoSticker\PS_BG_7.an"; -1, 20 or anything else outside 0 to 19 takes
        // the first frame of the plain backdrop.
        if (m_background >= 0 && m_background < COUPLE_PHOTO_BACKGROUNDS) {
            char name[48];
            std::snprintf(name, sizeof name, "PhotoSticker\\PS_BG_%d.an", m_background);
            backdrop = g_pUIPicMgr->GetAnim(name);
        } else {
            backdrop = LoadUiAnimFrames(PHOTO_BACKDROP).front();
        }
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the couple photo has no backdrop: %s", e.what());
        // Without a backdrop the figures are still drawn, over the cleared target.
        return;
    }
    const TextureId texture = g_pTextureMgr->GetD3DTexture(backdrop.texture);
    const float     sw      = static_cast<float>(g_pTextureMgr->GetSurfaceWidth(backdrop.texture));
    const float     sh      = static_cast<float>(g_pTextureMgr->GetSurfaceHeight(backdrop.texture));
    // The size test also guards the divisions below against zero.
    if (texture != 0 && sw > 0 && sh > 0) {
        // The picture's own rectangle when it shares its texture, else all of it.
        const bool  cut = backdrop.flag != 0;
        const float u0  = cut ? static_cast<float>(backdrop.left) / sw : 0.0f;
        const float v0  = cut ? static_cast<float>(backdrop.top) / sh : 0.0f;
        // An uncut picture ends where its image ends, not its surface: an image 408 wide on a 512
        // surface stops at u = 0.797, which leaves the padding out.
        const float u1 =
            cut ? static_cast<float>(backdrop.right) / sw
                : static_cast<float>(g_pTextureMgr->GetImageWidth(backdrop.texture)) / sw;
        const float v1 =
            cut ? static_cast<float>(backdrop.bottom) / sh
                : static_cast<float>(g_pTextureMgr->GetImageHeight(backdrop.texture)) / sh;
        // Direct3D 9 puts pixel centres at whole coordinates, so the quad runs from -0.5 to 407.5
        // and -0.5 to 279.5. It covers exactly 408 x 280 pixels, and a picture of that size maps
        // texel to pixel without blur.
        const float             w       = static_cast<float>(WIDTH) - 0.5f;
        const float             h       = static_cast<float>(HEIGHT) - 0.5f;
        const VtxScreenColorTex quad[4] = {
            {-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, u0, v0},
            {w, -0.5f, 0, 1, 0xFFFFFFFFu, u1, v0},
            {-0.5f, h, 0, 1, 0xFFFFFFFFu, u0, v1},
            {w, h, 0, 1, 0xFFFFFFFFu, u1, v1},
        };
        device->SetRenderState(RenderState::ZEnable, 0);
        device->SetRenderState(RenderState::ZWriteEnable, 0);
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device->SetRenderState(RenderState::Lighting, 0);
        // The texture's colour is taken alone here; Modulate is set again after the quad, for the
        // figures that follow.
        device->SetTextureStageState(0, TextureStageState::ColorOp, DevTexOp::SelectArg1);
        device->SetTextureStageState(0, TextureStageState::ColorArg1, DevTexArg::Texture);
        device->SetTexture(0, texture);
        device->SetFvf(VertexFormatTable.rows[VtxFmtScreenColorTex].fvf);
        device->DrawPrimitiveUp(PrimitiveType::TriangleStrip, 2, quad, sizeof(VtxScreenColorTex));
        device->SetTextureStageState(0, TextureStageState::ColorOp, DevTexOp::Modulate);
    }
    // Unloaded only now, because the quad above draws from this set's texture.
    g_pUIPicMgr->UnloadPics(PHOTO_BACKDROP_SET);
}

void CCouplePhoto::SaveCouplePhotoPixels() {
    CRenderDevice* const device = PhotoDevice();
    if (device == nullptr) {
        return;
    }
    if (m_offscreen == 0) {
        m_offscreen = device->CreateTexture({WIDTH, HEIGHT, 1, TexFormat::A8R8G8B8, 0});
    }
    // Emptied before the read-back, so each failure below leaves no pixels, which RestorePixels
    // takes as having no copy.
    m_pixels.clear();
    if (m_offscreen == 0 || device->GetRenderTargetData(m_target, m_offscreen) != DevResult::Ok) {
        MRV_LOG_WARNING("the couple photo does not read back; a device reset will blank it");
        return;
    }
    const LockedRect locked = device->LockTexture(m_offscreen, 0, DevLock::ReadOnly);
    if (locked.bits == nullptr) {
        return;  // no copy: the photo lasts until the next reset
    }
    m_pitch                 = locked.pitch;
    const auto* const bytes = static_cast<const uint8_t*>(locked.bits);
    // Whole rows are kept with their padding: at least 408 * 4 = 1632 bytes each, 456960 for 280
    // rows, and more when the pitch is larger. Readers must step by m_pitch, not by the width.
    m_pixels.assign(bytes, bytes + static_cast<size_t>(locked.pitch) * HEIGHT);
    device->UnlockTexture(m_offscreen, 0);
}

void CCouplePhoto::RestorePixels(TextureId target) {
    CRenderDevice* const device = PhotoDevice();
    m_target                    = target;  // once, whether or not there is a copy
    if (device == nullptr || m_pixels.empty() || m_offscreen == 0) {
        return;
    }
    const LockedRect locked = device->LockTexture(m_offscreen, 0, 0);
    // The copy is laid out for the old pitch; under another one the rows would be skewed or the
    // copy would run past the locked memory.
    if (locked.bits == nullptr || locked.pitch != m_pitch) {
        if (locked.bits != nullptr) {
            device->UnlockTexture(m_offscreen, 0);
        }
        return;
    }
    std::memcpy(locked.bits, m_pixels.data(), m_pixels.size());
    device->UnlockTexture(m_offscreen, 0);
    // The pixels go through the offscreen texture, and the null rectangles copy the whole surface
    // into the new target.
    if (device->StretchRect(m_offscreen, nullptr, target, nullptr, false) != DevResult::Ok) {
        MRV_LOG_WARNING("the couple photo could not be put back into its target");
    }
}

void CCouplePhoto::ClearPhotoViews() {
    for (Ctl2D::CCtlAvtShow* const view : m_views) {
        if (view == nullptr) {
            continue;
        }
        if (Ctl2D::CCtlLabel* const picture = view->GetItemPicture()) {
            picture->Show(false);
        }
        view->SetItemImage("");
        view->SetKind(255);
        view->SetViewMode(0);
    }
}

void CCouplePhoto::Release() {
    // The destructor calls this too, possibly after the device or the texture manager has gone, so
    // both are checked.
    if (m_offscreen != 0 && PhotoDevice() != nullptr) {
        PhotoDevice()->ReleaseTexture(m_offscreen);
    }
    if (m_frame.texture != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->Release(m_frame.texture);
    }
    // Zeroed handles make a second Release harmless. m_background is left alone, so a background
    // chosen before Setup survives the Release inside it.
    m_views     = {};
    m_frame     = {};
    m_target    = 0;
    m_offscreen = 0;
    m_pixels.clear();
    m_pitch = 0;
    m_taken = 0;
}
