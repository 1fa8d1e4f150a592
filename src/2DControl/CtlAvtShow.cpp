/*
 * Holds up to three kinds of figure, a main model, a second one and a companion, under one scene
 * root, and turns calls and mouse drags into the fields that describe the view. An adopting call
 * takes ownership of its models, swaps them in through Replace, links them to the root, lets
 * ApplyViewMode position them, and resets the turn and zoom last. Scales from PlacePet or
 * PlaceBaby and zooms from SetViewCamera therefore belong after the adoption. The 2D effect is
 * separate from the models and has its own backdrop label.
 */
#include "2DControl/CtlAvtShow.h"

// Adopting, placing and clearing the preview's models, its view modes, the mouse turning and
// zooming, and the 2D effect display. Every adoption ends with the figure facing the viewer.

#include <algorithm>
#include <cmath>

#include "2DControl/CtlLabel.h"
#include "2DControl/UITime.h"
#include "avatar/AvatarModel.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "system/HierarchyResource.h"
#include "system/MeshResource.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace Ctl2D {

namespace {

constexpr uint32_t kAvtBackdropColour = 0x80000000u;
constexpr int32_t  kAvtEffectSlots    = 31;
// Degrees turned per pixel dragged: 100 pixels turn the figure by 40 degrees.
constexpr float    kAvtDragTurn       = 0.4f;
constexpr float    kAvtDragZoom       = 0.001f;

}  // namespace

Matrix AvtShowProjection(float width, float height, float zn, float zf) {
    // A view volume `width` x `height` wide at the near plane.
    const float w = std::max(width, 1.0f), h = std::max(height, 1.0f);
    // The angle is chosen so that the view is exactly h units high at distance zn, which makes one
    // unit there one pixel. With h 600 and zn 800 it is 2 * atan(0.375), about 41 degrees. The
    // floor of 1 keeps an empty rectangle from dividing by zero.
    return MatrixPerspectiveFovLH(2.0f * std::atan(h * 0.5f / zn), w / h, zn, zf);
}

CCtlAvtShow::CCtlAvtShow()
    : m_sceneRoot(std::make_unique<CSceneNode>()),
      m_ownPet(std::make_unique<CAvatarInfo>()),
      m_ownBaby(std::make_unique<CAvatarLook>()) {
    m_onCommand.Add(NewDelegate(this, &CCtlAvtShow::OnChildNotify));  // the picture's drags
}

// The main and second models are deleted while the scene root still exists. Resetting the root
// first would take its children along, and the two deletes would then free them a second time.
CCtlAvtShow::~CCtlAvtShow() {
    m_ownPet.reset();
    m_ownBaby.reset();
    delete mainModel;
    delete secondModel;
    m_sceneRoot.reset();  // companions and attachments go with it
    m_itemPicture.reset();
    if (!m_effect.IsFinished()) {
        m_effect.Reset();
    }
    m_effectBackdrop.reset();
}

bool CCtlAvtShow::Create(const char* background, const DevRect* area, CCtlWindow* parent) {
    // The rectangle is stored first because the backdrop is created from it below. With a null
    // area both use the rectangle already held. The backdrop has no parent, and the result reports
    // only the control's own creation.
    if (area != nullptr) {
        rect = *area;
    }
    m_effectBackdrop = std::make_unique<CCtlLabel>();
    m_effectBackdrop->Create("", &rect, nullptr);
    m_effectBackdrop->SetFillColour(kAvtBackdropColour);
    m_effectBackdrop->Show(false);
    return CCtlStatic::Create(background, area, parent, -1);
}

// --- adopting -------------------------------------------------------------------------------

void CCtlAvtShow::LinkToRoot(CAvatarModel* model) {
    // A model already under the root is left alone, so adopting the same one again does not add it
    // twice.
    if (model != nullptr && model->GetParent() != m_sceneRoot.get()) {
        m_sceneRoot->AddChild(model);
    }
}

void CCtlAvtShow::CreateEffectsOf(CAvatarModel* model) {
    if (model == nullptr) {
        return;
    }
    for (int32_t slot = 0; slot < kAvtEffectSlots; ++slot) {
        model->CreateItemEffect(1, slot, 0);
    }
}

// Takes ownership of the new model and deletes the old one. Passing the model already held changes
// nothing, otherwise it would be deleted and then kept as a dangling pointer. Linking to the root
// is left to the caller.
void CCtlAvtShow::Replace(CAvatarModel*& held, CAvatarModel* model) {
    if (held == model) {
        return;
    }
    // The attachment hanging on a model goes with it.
    if (held != nullptr && attachedModel != nullptr &&
        (attachedModel == held || held->IsAncestorOf(attachedModel))) {
        // attachedModel is a borrowed pointer into the old model's subtree, so it must be dropped
        // before the delete below frees what it points to.
        attachedModel = nullptr;
    }
    delete held;
    held = model;
}

// The common path for a single main model. The second model and the companions stay as they are,
// and the view mode is applied last because it positions the model just stored.
void CCtlAvtShow::Adopt(CAvatarModel* model) {
    propCloseUp = 0;
    m_itemAlone = false;
    Replace(mainModel, model);
    LinkToRoot(model);
    ApplyViewMode();
}

// Resets the view's own turn and zoom, not the model's rotation. The viewFactor and viewOffset of
// an earlier SetViewCamera call survive.
void CCtlAvtShow::FinishAdopt() {
    pitch = 0;
    yaw   = 0;
    zoom  = 1.0f;
}

void CCtlAvtShow::LoadModel(const char* skeletonName, uint8_t male) {
    mainIsMale                   = male;
    CHierarchyResource* skeleton = nullptr;
    if (g_pResourceMgr != nullptr && skeletonName != nullptr) {
        skeleton = g_pResourceMgr->GetHierarchy(skeletonName);
    }
    // A missing skeleton leaves the preview without a main model: nothing is linked.
    Adopt(CreateAvatarModel(skeleton));
    if (skeleton != nullptr) {
        // Gives back the reference obtained from GetHierarchy. LoadModelOn releases nothing, since
        // there the skeleton's reference belongs to the caller.
        skeleton->Release();
    }
    FinishAdopt();
}

void CCtlAvtShow::LoadModelOn(CHierarchyResource* skeleton, uint8_t male) {
    mainIsMale = male;
    Adopt(CreateAvatarModel(skeleton));
    CreateEffectsOf(mainModel);
    FinishAdopt();
}

void CCtlAvtShow::LoadGarmentModel(const char* skeletonName, uint8_t male, int32_t code) {
    LoadModel(skeletonName, male);
    // Must follow LoadModel, because Adopt clears m_itemAlone.
    m_itemAlone = true;
    m_garment   = code;
}

void CCtlAvtShow::SetModel(CAvatarModel* model, uint8_t male) {
    mainIsMale = male;
    Adopt(model);
    CreateEffectsOf(mainModel);
    FinishAdopt();
}

void CCtlAvtShow::SetModelKeepMode(CAvatarModel* model) {
    // Forgets the old attachment in every mode; only mode 5 then picks one up again from the new
    // main model.
    attachedModel = nullptr;
    Adopt(model);
    if (viewMode == 5 && mainModel != nullptr && mainModel->attachedModelA != nullptr) {
        attachedModel = mainModel->attachedModelA;
    }
    CreateEffectsOf(mainModel);
    FinishAdopt();
}

// Does not go through Adopt, because both models and the mode have to be in place before
// ApplyViewMode runs. Modes 8 and 9 also switch animation on, while other modes leave animate as
// it was.
void CCtlAvtShow::SetModelPair(CAvatarModel* model, CAvatarModel* second, int32_t mode,
                               uint8_t male) {
    mainIsMale  = male;
    propCloseUp = 0;
    m_itemAlone = false;
    Replace(secondModel, second);
    LinkToRoot(second);
    Replace(mainModel, model);
    LinkToRoot(model);
    viewMode = static_cast<uint8_t>(mode);
    ApplyViewMode();
    if (mode == 8 || mode == 9) {
        animate = 1;
    }
    CreateEffectsOf(mainModel);
    CreateEffectsOf(secondModel);
    FinishAdopt();
}

void CCtlAvtShow::SetModelPairEx(CAvatarModel* model, CAvatarModel* second, int32_t mode,
                                 uint8_t male, uint8_t secondMale) {
    // Stored before the pair is adopted, since ApplyViewMode compares it with mainIsMale to
    // resolve mode 8.
    secondIsMale = secondMale;
    SetModelPair(model, second, mode, male);
}

void CCtlAvtShow::SetCouple(CAvatarModel* model, CAvatarModel* second, uint8_t male) {
    SetModelPair(model, second, 3, male);
}

void CCtlAvtShow::SetCoupleSideBySide(CAvatarModel* model, CAvatarModel* second, uint8_t male,
                                      int32_t flag) {
    // With any other flag nothing is adopted, and both models stay with the caller.
    if (flag == 1) {
        SetModelPair(model, second, 9, male);
    }
}

// held is a reference to petModel or babyModel, so one routine serves both kinds of companion. The
// slot not passed in keeps its model. Mode 7 is forced, and attachedModel is taken from the
// companion rather than from the main model.
void CCtlAvtShow::AdoptWithCompanion(CAvatarModel* model, CAvatarModel* companion,
                                     CAvatarModel*& held, uint8_t male) {
    mainIsMale    = male;
    attachedModel = nullptr;
    propCloseUp   = 0;
    m_itemAlone   = false;
    Replace(mainModel, model);
    Replace(held, companion);
    LinkToRoot(model);
    LinkToRoot(companion);
    viewMode = 7;
    ApplyViewMode();
    CreateEffectsOf(mainModel);
    CreateEffectsOf(secondModel);
    if (held != nullptr && held->attachedModelA != nullptr) {
        attachedModel = held->attachedModelA;
    }
    FinishAdopt();
}

void CCtlAvtShow::SetModelWithPet(CAvatarModel* model, CAvatarModel* pet, uint8_t male,
                                  const CAvatarInfo* /*info*/) {
    AdoptWithCompanion(model, pet, petModel, male);
}

void CCtlAvtShow::SetModelWithBaby(CAvatarModel* model, CAvatarModel* baby, uint8_t male,
                                   const CAvatarLook* /*info*/) {
    AdoptWithCompanion(model, baby, babyModel, male);
}

// --- clearing -------------------------------------------------------------------------------

void CCtlAvtShow::Clear() {
    // Strips the parts but keeps the models adopted and linked.
    for (CAvatarModel* model : {mainModel, secondModel, petModel, attachedModel, babyModel}) {
        if (model != nullptr) {
            model->RemoveAllParts();
        }
    }
    // Only the field changes here; the models keep their positions until ApplyViewMode next runs.
    if (viewMode == 8 || viewMode == 9) {
        viewMode = 2;
    }
    animate = 0;
    HideEffect();
}

void CCtlAvtShow::ResetToBaseParts() {
    if (mainModel == nullptr) {
        return;
    }
    // Two passes: slots 0 to 19 are first set with an empty name, then slots 0 to 5 get the
    // picture found for the model's own base part codes. Reversing them would wipe the base parts
    // again.
    for (int32_t slot = 0; slot < 20; ++slot) {
        SetPart(slot, "", 0, 0);
    }
    for (int32_t slot = 0; slot < 6; ++slot) {
        SetPart(slot, FindDressInfo(mainModel->basePartCode[slot]).pictureName.c_str(), 0, 0);
    }
}

// --- view -----------------------------------------------------------------------------------

void CCtlAvtShow::SetViewMode(uint8_t mode) {
    viewMode = mode;
    ApplyViewMode();
}

void CCtlAvtShow::SetPropMode(uint8_t flag) {
    propCloseUp = flag;
    // In mode 5 the flag does not last, because ApplyViewMode sets it back to 0.
    ApplyViewMode();
}

void CCtlAvtShow::SetKind(uint8_t kind) {
    // A kind above 21 is ignored and the previous one stays.
    if (kind <= 21) {
        closeUpKind = kind;
    }
}

void CCtlAvtShow::SetViewCamera(float magnification, float lift, float zoomValue) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // One bad argument rejects the whole call, so the camera is never half changed.
    if (!(magnification > 0.0f) || !std::isfinite(magnification) || !std::isfinite(lift) ||
        !std::isfinite(zoomValue)) {
        return;
    }
    // The factor is the reciprocal: a magnification of 2 stores 0.5.
    viewFactor   = 1.0f / magnification;
    viewOffset.y = lift;
    zoom         = zoomValue;
}

void CCtlAvtShow::RotateStep() {
    yaw += 5;
    // Dragging does not wrap yaw, so it may be several turns out: 800 becomes 805, then 445, then
    // 85.
    while (yaw >= 360) {
        yaw -= 360;
    }
}

void CCtlAvtShow::RotateStepBack() {
    yaw -= 5;
    while (yaw < 0) {
        yaw += 360;
    }
}

void CCtlAvtShow::StartAutoTurn(uint32_t intervalMs) {
    autoTurnLast     = static_cast<int32_t>(UINowMs());
    autoTurnInterval = intervalMs;
    // The clock is stored as a signed number, so a reading of 0xFFFFFFFF would look like the off
    // mark.
    if (autoTurnLast == -1) {
        autoTurnLast = 0;  // -1 means off
    }
}

void CCtlAvtShow::StopAutoTurn() {
    autoTurnLast     = -1;
    autoTurnInterval = 0;
}

// Positions the adopted models for the current mode and does nothing without a main model. A case
// sets only what it names, so a scale or rotation from an earlier mode remains until something
// else sets it. The prop close-up overrides every mode except 5, which cancels it.
void CCtlAvtShow::ApplyViewMode() {
    if (mainModel == nullptr) {
        return;
    }
    if (viewMode == 5) {
        propCloseUp = 0;
    }
    if (propCloseUp != 0) {
        mainModel->SetPositionXYZ(0, -37, 0);
        mainModel->SetRotationPYR(0, 0, 0);
        return;
    }
    const auto place = [](CAvatarModel* model, float x, float y) {
        if (model != nullptr) {
            model->SetPositionXYZ(x, y, 0);
        }
    };
    // Mode 8 is resolved in a local copy, so viewMode stays 8 and is decided afresh on each call.
    // Equal sex flags give mode 9, with the figures at x -10 and 10; different flags give mode 3,
    // with both at x 0.
    uint8_t mode = viewMode;
    if (mode == 8) {
        mode = mainIsMale == secondIsMale ? 9 : 3;
    }
    switch (mode) {
    case 0:
    case 4:
        mainModel->SetRotationPYR(0, TURN, 0);
        break;
    case 1:
        place(mainModel, 0, -37);
        if (mainIsMale == 0) {
            mainModel->SetScale(1, 1, 1);
        }
        mainModel->SetRotationPYR(0, TURN, 0);
        break;
    case 2:
    case 10:
        place(mainModel, 0, -37);
        if (mainIsMale == 0) {
            mainModel->SetScale(1.05f, 1.05f, 1.05f);
        }
        break;
    case 3:
    case 11:
        place(mainModel, 0, -37);
        place(secondModel, 0, -37);
        break;
    case 5:
        place(mainModel, 0, -25);
        mainModel->SetScale(1, 1, 1);
        break;
    case 7:
        place(mainModel, 5, -37);
        // A companion at x 20 moves the main figure from 5 to -3 to make room.
        if (petModel != nullptr || babyModel != nullptr) {
            place(mainModel, -3, -37);
        }
        place(petModel, 20, -37);
        place(babyModel, 20, -37);
        break;
    case 9:
        place(mainModel, -10, -37);
        place(secondModel, 10, -37);
        break;
    default:
        break;
    }
}

// Picks an offset, a root scale and a model scale by the pet's kind. The model scale goes to
// mainModel, not petModel, and without a main model the other two are still stored.
void CCtlAvtShow::PlacePet(const CAvatarInfo* pet) {
    if (pet == nullptr) {
        return;
    }
    struct Row {
        Vec3  offset;
        float root, model;
    };
    Row row{{0, 0, 0}, 2.0f, 2.5f};
    switch (pet->kind) {
    case 1000122:
    case 1000123: {
        static constexpr float kStageScale[] = {2.5f, 1.5f, 1.0f};
        // For example, stage 2 gives a model scale of 1.5. A stage outside 1 to 3 keeps the
        // default 2.5 and never indexes the table.
        if (pet->stage >= 1 && pet->stage <= 3) {
            row.model = kStageScale[pet->stage - 1];
        }
        break;
    }
    case 1000124:
    case 1000127: row = {{0, 0, 0}, 2.0f, 3.0f}; break;
    case 1000125: row = {{0, -25, 0}, 1.0f, 3.0f}; break;
    case 1000126:
    case 1000128: row = {{0, -20, 0}, 1.5f, 3.0f}; break;
    case 1000137:
    case 1000138:
    case 1000139: row = {{0, -120, 0}, 2.0f, 2.0f}; break;
    case 1000140: row = {{0, -160, 0}, 2.0f, 2.0f}; break;
    default: break;
    }
    m_rootOffset = row.offset;
    rootScale    = row.root;
    if (mainModel != nullptr) {
        mainModel->SetScale(row.model, row.model, row.model);
    }
}

void CCtlAvtShow::PlaceBaby(const CAvatarLook* baby) {
    if (baby == nullptr) {
        return;
    }
    m_rootOffset = {0, 0, 0};
    rootScale    = 2.0f;
    if (mainModel != nullptr) {
        mainModel->SetScale(2.5f, 2.5f, 2.5f);
    }
}

// --- motions --------------------------------------------------------------------------------

void CCtlAvtShow::SetMotion(int32_t category, uint8_t on) {
    motionCategory = category;
    animate        = on;
}

void CCtlAvtShow::SetMotionWithPet(int32_t category, const CAvatarInfo* pet, uint8_t on) {
    SetMotion(category, on);
    // A null pet still changes the motion but keeps the kind and level from before.
    if (pet != nullptr) {
        petKind  = pet->kind;
        petLevel = pet->stage;
    }
}

void CCtlAvtShow::SetMotionWithBaby(int32_t category, const CAvatarLook* baby, uint8_t on) {
    motionCategory = category;
    // The baby gets the same category as the main figure, whereas SetMotionWithPet leaves
    // petAction alone.
    babyAction     = category;
    animate        = on;
    if (baby != nullptr) {
        babyKind = baby->kind;
    }
}

void CCtlAvtShow::SetPetMotion(int32_t action, int32_t kind, uint8_t on, uint8_t restart) {
    petAction     = action;
    petKind       = kind;
    petMotionOn   = on;
    // Shared with SetBabyMotion, so the later call of the two decides it.
    motionRestart = restart;
}

void CCtlAvtShow::SetPetMotionEx(int32_t action, int32_t kind, uint8_t on, uint8_t restart,
                                 int32_t stage) {
    SetPetMotion(action, kind, on, restart);
    petLevel = stage;
}

void CCtlAvtShow::SetBabyMotion(int32_t action, int32_t kind, uint8_t on, uint8_t restart) {
    babyAction    = action;
    babyKind      = kind;
    babyMotionOn  = on;
    motionRestart = restart;
}

void CCtlAvtShow::SetMotionFlag(int32_t flag) {
    if (mainModel == nullptr || mainModel->GetHierarchy() == nullptr) {
        return;
    }
    mainModel->GetHierarchy()->GetMotionPlayer()->m_extraFlag = static_cast<uint8_t>(flag);
    mainModel->SetNoCull();
}

// --- pass-throughs --------------------------------------------------------------------------

void CCtlAvtShow::SetPartByItem(int32_t slot, int32_t itemCode, uint8_t shaderFlag) {
    if (mainModel != nullptr && slot >= 0 && slot < AVATAR_PART_SLOTS) {
        mainModel->SetPartByItem(slot, itemCode, shaderFlag != 0);
    }
}

void CCtlAvtShow::SetFaceMesh(const char* meshName) {
    if (mainModel == nullptr || g_pResourceMgr == nullptr || meshName == nullptr) {
        return;
    }
    CMeshResource* const mesh = g_pResourceMgr->GetMesh(meshName);
    // A mesh that was not found is still passed on as null; only a found one has a reference to
    // release.
    mainModel->SetPart(0, mesh, false, 0);
    if (mesh != nullptr) {
        mesh->Release();
    }
}

// --- 2D effect ------------------------------------------------------------------------------

void CCtlAvtShow::ShowEffect(int32_t effectNumber, float scale, bool showBackdrop) {
    const float  w    = static_cast<float>(rect.right - rect.left);
    const float  h    = static_cast<float>(rect.bottom - rect.top);
    const Matrix view = MatrixLookAtLH({0, 0, -1000}, {0, 0, 0}, {0, 1, 0});
    // With the eye at z -1000, the planes at 800 and 1200 cover z from -200 to 200 around the
    // effect.
    const Matrix projection = AvtShowProjection(w, h, 800, 1200);
    // One effect object is reused, so a running effect is reset before it is created again.
    if (!m_effect.IsFinished()) {
        m_effect.Reset();
    }
    m_effect.Create(effectNumber, 2, 5, 1, view, projection, &m_effect);
    m_effect.SetParentMatrix(rect);
    // Moves the effect by a twentieth of the size, less 4: a 200 by 300 rectangle gives x 6 and y
    // -11.
    m_effect.SetTransform({w * 0.05f - 4, 4 - h * 0.05f, 0}, {0, 0, 0},
                          {scale * 10, scale * 10, scale * 10});
    if (m_effectBackdrop) {
        m_effectBackdrop->Show(showBackdrop);
    }
}

void CCtlAvtShow::HideEffect() {
    if (!m_effect.IsFinished()) {
        m_effect.Reset();
    }
    // The backdrop exists only after Create, and Clear may come here earlier.
    if (m_effectBackdrop) {
        m_effectBackdrop->Show(false);
    }
}

// --- mouse ----------------------------------------------------------------------------------

bool CCtlAvtShow::OnInput(const InputEvent& event) {
    return dragEnabled != 0 ? CCtlPicture::OnInput(event) : false;
}

void CCtlAvtShow::OnChildNotify(int32_t code, CCtlEventSink* /*sender*/, uint32_t data) {
    if (dragEnabled == 0) {
        return;
    }
    // x is in the low 16 bits and y in the high 16, both signed. 0xFFF6000A is x 10, y -10;
    // without the int16_t cast y would read 65526.
    float xy[2] = {static_cast<float>(static_cast<int16_t>(data & 0xFFFF)),
                   static_cast<float>(static_cast<int16_t>(data >> 16))};
    ScreenToLocal(xy);
    OnDrag(code, xy[0], xy[1]);
}

// Offsets are measured from the press point, and only the part not yet applied is added. Pressing
// at x 100 and moving to 110, then 130, turns yaw by -4 and then by -8 more.
void CCtlAvtShow::OnDrag(int32_t code, float x, float y) {
    if (dragEnabled == 0) {
        return;
    }
    switch (code) {
    case CTL_CODE_DRAG_MOVE: {
        const Vec2  press = GetLeftPressPoint();
        const float dx    = x - press.x;
        const float dy    = y - press.y;
        yaw -= (dx - lastDragDx) * kAvtDragTurn;
        if (viewMode != 5) {
            pitch -= (dy - lastDragDy) * kAvtDragTurn;
        }
        lastDragDx = dx;
        lastDragDy = dy;
        // As each move adds only its own difference, turning back from a limit takes effect at
        // once, however far the mouse overshot.
        pitch      = std::clamp(pitch, -30.0f, 15.0f);
        break;
    }
    case CTL_CODE_DRAG_END:
        // Without this reset the next drag would begin by undoing the distance of the last one.
        lastDragDx = 0;
        lastDragDy = 0;
        break;
    case CTL_CODE_RIGHT_DRAG_MOVE: {
        const float dz = y - GetRightPressPoint().y;
        // Moving y up by 100 pixels in value lowers the zoom by 0.1, within zoomMin and zoomMax.
        zoom -= (dz - lastZoomDy) * kAvtDragZoom;
        lastZoomDy = dz;
        zoom       = std::clamp(zoom, zoomMin, zoomMax);
        break;
    }
    case CTL_CODE_RIGHT_DRAG_END:
        lastZoomDy = 0;
        break;
    default:
        break;
    }
}

}  // namespace Ctl2D
