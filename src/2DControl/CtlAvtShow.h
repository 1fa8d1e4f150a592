#pragma once

// The avatar preview: 3D figures drawn inside a dialog's rectangle. It owns a private scene root
// under which every shown model hangs (an avatar, a couple, an avatar with its pet or baby, a pet
// or baby alone, or one shop item on a bare shop skeleton), frames the root by view mode and by
// the shown item, turns it by the mouse and the auto-turn, and keeps the figures moving with
// motions picked by view mode.
//
// The one rule: a model handed to the control becomes the control's. The main and second models
// are deleted when replaced; companions and attachments go with the scene root.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/CtlPicture.h"
#include "world/EffectEmitter.h"

class CAvatarInfo;
class CAvatarLook;
class CAvatarModel;
struct CPetHeadEarInfo;
class CHierarchyResource;
class CMotionResource;
class CSceneNode;

namespace Ctl2D {

class CCtlLabel;

// The place of a picture of pw x ph fitted inside w x h, centred on the long side; false for
// an unknown picture or an empty rectangle.
bool FitItemPicture(int32_t w, int32_t h, int32_t pw, int32_t ph, DevRect* out);

// A perspective whose view volume is width x height at the near plane.
Matrix AvtShowProjection(float width, float height, float zn, float zf);

// Where the preview finds its motions. Each answer carries one reference, which the preview
// hands to the model it plays on; null when there is none.
class IAvtShowMotions {
public:
    virtual ~IAvtShowMotions() = default;
    virtual CMotionResource* RandomMotion(int32_t category, bool male)                  = 0;
    virtual CMotionResource* RandomKindMotion(int32_t action, int32_t petKind)          = 0;
    virtual CMotionResource* PetMotion(int32_t action, int32_t petKind, int32_t level)  = 0;
    virtual CMotionResource* RandomBabyMotion(int32_t action, int32_t babyKind)         = 0;
};

class CCtlAvtShow : public CCtlPicture {
public:
    static constexpr float   TURN          = 0.523f;  // radians, as the framing tables expect
    static constexpr int32_t NO_CLOSE_UP   = 255;
    static constexpr int32_t MALL_STATE    = 14;
    static constexpr int32_t SHOP_SETS     = 3;

    CCtlAvtShow();
    ~CCtlAvtShow() override;

    bool Create(const char* background, const DevRect* rect, CCtlWindow* parent);

    // --- adopting models (each becomes the control's) -----------------------------------
    void LoadModel(const char* skeletonName, uint8_t male);
    void LoadModelOn(CHierarchyResource* skeleton, uint8_t male);
    // A shop skeleton for garment `code` shown alone: the view frames the part it is dressed in.
    void LoadGarmentModel(const char* skeletonName, uint8_t male, int32_t code);
    void SetModel(CAvatarModel* model, uint8_t male);
    void SetModelKeepMode(CAvatarModel* model);
    void SetModelPair(CAvatarModel* model, CAvatarModel* second, int32_t mode, uint8_t male);
    void SetModelPairEx(CAvatarModel* model, CAvatarModel* second, int32_t mode, uint8_t male,
                        uint8_t secondMale);
    void SetCouple(CAvatarModel* model, CAvatarModel* second, uint8_t male);
    // Only flag 1 shows them; otherwise the caller keeps the models.
    void SetCoupleSideBySide(CAvatarModel* model, CAvatarModel* second, uint8_t male, int32_t flag);
    void SetModelWithPet(CAvatarModel* model, CAvatarModel* pet, uint8_t male, const CAvatarInfo* info);
    void SetModelWithBaby(CAvatarModel* model, CAvatarModel* baby, uint8_t male, const CAvatarLook* info);

    void Clear();  // empties every model; pair views fall back to view 2
    void ResetToBaseParts();

    // --- view -----------------------------------------------------------------------------
    void SetViewMode(uint8_t mode);
    void SetPropMode(uint8_t flag);
    void SetKind(uint8_t kind);  // 0..21 frames one part slot; larger values are ignored
    void SetModelOffset(float x, float y, float z) { m_rootOffset = {x, y, z}; }
    // The camera of the control's own drawing: it stands magnification times closer than usual,
    // looks at lift above the middle, and the figures take the zoom. Pictures drawn off screen
    // keep their own cameras. A magnification that is not a positive number changes nothing.
    void SetViewCamera(float magnification, float lift, float zoomValue);
    void OffsetXUp() { m_rootOffset.x += 1; }
    void OffsetXDown() { m_rootOffset.x -= 1; }
    void OffsetYUp() { m_rootOffset.y += 1; }
    void OffsetYDown() { m_rootOffset.y -= 1; }
    void OffsetZUp() { m_rootOffset.z += 1; }
    void OffsetZDown() { m_rootOffset.z -= 1; }
    void RotateStep();
    void RotateStepBack();
    void StartAutoTurn(uint32_t intervalMs);
    void StopAutoTurn();
    void PlacePet(const CAvatarInfo* pet);
    void PlaceBaby(const CAvatarLook* baby);

    // --- motions ----------------------------------------------------------------------------
    void SetMotion(int32_t category, uint8_t animate);
    void SetMotionWithPet(int32_t category, const CAvatarInfo* pet, uint8_t animate);
    void SetMotionWithBaby(int32_t category, const CAvatarLook* baby, uint8_t animate);
    void SetPetMotion(int32_t action, int32_t petKind, uint8_t on, uint8_t restart);
    void SetPetMotionEx(int32_t action, int32_t petKind, uint8_t on, uint8_t restart, int32_t stage);
    void SetBabyMotion(int32_t action, int32_t babyKind, uint8_t on, uint8_t restart);
    void SetMotionFlag(int32_t flag);

    // --- parts and items ------------------------------------------------------------------
    void SetPartByItem(int32_t slot, int32_t itemCode, uint8_t shaderFlag);
    void SetFaceMesh(const char* meshName);
    // One mesh of the current pack into one slot (kinds 58..66 are slots 11..19), with the
    // model's special-item flags.
    void SetPart(int32_t slotOrKind, const char* meshName, uint8_t renderOverride, int32_t itemCode);
    void ShowItem(int32_t itemCode, uint8_t male);
    void ShowPet(int32_t partKind, int32_t itemCode, int32_t notRead, uint8_t override,
                 CAvatarInfo* pet);
    void ShowPetItem(int32_t partKind, int32_t itemCode, uint8_t textureOnly, uint8_t override);
    void SetItemImage(const char* pictureName);  // an empty name only removes the picture
    // The six shop skeletons, once; raises the engine's exception for a missing one.
    static void CreateHierarchy();
    static void ReleaseHierarchy();  // for tests and shutdown

    // --- 2D effect ------------------------------------------------------------------------
    void ShowEffect(int32_t effectNumber, float scale, bool showBackdrop);
    void HideEffect();

    // --- frame ----------------------------------------------------------------------------
    void Tick() override;  // Update: motions and the screen rectangle
    bool Render(CCtlSprite* parent) override;
    // The figures posed and framed as Render frames them, drawn with the caller's target,
    // viewport, camera and lights: for pictures made off screen. False without a figure.
    bool DrawFigures();
    bool OnInput(const InputEvent& event) override;
    void OnChildNotify(int32_t code, CCtlEventSink* sender, uint32_t data) override;
    // The drag codes 32..35 at a point in control coordinates.
    void OnDrag(int32_t code, float x, float y);

    // The motions of every preview; null restores the default: the motion library's, else
    // the avatar pack's idle or dance.
    static void SetMotions(IAvtShowMotions* motions);
    static IAvtShowMotions* GetDefaultMotions();
    // The running state's id, for the mall's idle motion and framing.
    static inline int32_t (*s_currentStateId)() = nullptr;
    static int32_t GetPairCounter();
    static void    SetPairCounter(int32_t counter);

    // --- fields dialogs read and write, named as the rest of the game names them ---------
    uint8_t       drawPass       = 0;
    uint8_t       closeUpKind    = NO_CLOSE_UP;
    uint8_t       viewMode       = 2;
    uint8_t       mainIsMale     = 0;
    uint8_t       secondIsMale   = 0;
    CAvatarInfo*  shownPet       = nullptr;
    int32_t       lastItemCode   = -1;
    CAvatarModel* attachedModel  = nullptr;
    CAvatarModel* mainModel      = nullptr;
    CAvatarModel* secondModel    = nullptr;
    CAvatarModel* petModel       = nullptr;
    int32_t       petLevel       = 1;
    DevRect       rect{};
    DevRect       screenRect{};
    uint8_t       animate         = 0;
    uint8_t       pairPhaseMain   = 0;
    uint8_t       pairPhaseSecond = 0;
    int32_t       motionCategory  = -1;
    uint8_t       petMotionOn     = 0;
    int32_t       petAction       = -1;
    int32_t       petKind         = 0;
    uint8_t       motionRestart   = 1;
    CAvatarModel* babyModel       = nullptr;
    uint8_t       babyMotionOn    = 0;
    int32_t       babyKind        = 0;
    int32_t       babyAction      = -1;
    int32_t       autoTurnLast    = -1;  // -1: off
    uint32_t      autoTurnInterval = 0;
    uint8_t       propCloseUp     = 0;
    uint8_t       dragEnabled     = 0;
    float         pitch           = 0;
    float         yaw             = 0;
    float         zoom            = 1.0f;
    float         lastDragDx = 0, lastDragDy = 0, lastZoomDy = 0;
    float         rootScale       = 1.0f;
    // The view's camera looks at viewOffset from viewFactor times its usual distance.
    Vec3          viewOffset{0, 0, 0};
    float         viewFactor = 1.0f;
    // The share of the box's height a standing figure takes: the camera then looks at the middle
    // of the framed figure from the distance that makes it so. 0 keeps viewOffset and viewFactor.
    // A garment shown alone on a shop skeleton is always framed so, its part filling the box.
    float         standingShare = 0;
    float         zoomMin = 0.8f, zoomMax = 1.2f;

    CSceneNode*         GetSceneRoot() const { return m_sceneRoot.get(); }
    CAvatarInfo&        GetOwnPet() { return *m_ownPet; }
    CAvatarLook&        GetOwnBaby() { return *m_ownBaby; }
    CCtlLabel*          GetItemPicture() const { return m_itemPicture.get(); }
    CCtlLabel*          GetEffectBackdrop() const { return m_effectBackdrop.get(); }
    const CEffectEmitter& GetEffect() const { return m_effect; }
    Vec3                GetRootOffset() const { return m_rootOffset; }
    static CHierarchyResource* GetShopSkeleton(int32_t set, bool male);

    // The frame Render gives the root this frame: false when the view has none.
    bool FrameRoot(Vec3* position, Vec3* scale);

private:
    void ApplyViewMode();
    // Deletes the current main model and links the new one; null leaves no main model.
    void Adopt(CAvatarModel* model);
    void Replace(CAvatarModel*& held, CAvatarModel* model);  // deletes the held one
    void AdoptWithCompanion(CAvatarModel* model, CAvatarModel* companion, CAvatarModel*& held,
                            uint8_t male);
    void FinishAdopt();
    void CreateEffectsOf(CAvatarModel* model);
    void LinkToRoot(CAvatarModel* model);
    void UpdateSpecialFlags(int32_t slot, int32_t itemCode);
    void ShowClothes(int32_t code, uint8_t male, int32_t kind);
    void ShowPetAlone(int32_t code);
    void ShowPetBoneSet(int32_t code, bool levelThree);
    void ShowProp(int32_t dressCode);
    void BuildHeadEar(const CPetHeadEarInfo& record, const std::string& mesh, int32_t slot,
                      bool withAttachment);
    void PetPart(int32_t slot, const std::string& mesh, uint8_t override);
    void PetTexture(int32_t slot, const std::string& name);
    void UpdateMotions();
    void PlayCoupleChoreography();
    void RestartSecond(bool mainWasIdle);
    void RestartMain();
    void PlayPetOrBabyAlone(bool anyKind);
    void DrawModels();
    // Where this frame's camera looks from: false keeps viewOffset and viewFactor.
    bool FitCamera(float width, float height, Vec3* target, float* distance) const;
    void DrawEffect();       // the effect ShowEffect started, in the control's place on screen
    void PlaceRoot();        // the root where this frame's framing puts it
    void TurnRoot();         // then turned, scaled and its tree updated
    void DrawShownModels();  // the figures the view mode shows, with the current states

    std::unique_ptr<CSceneNode>  m_sceneRoot;
    std::unique_ptr<CAvatarInfo> m_ownPet;
    std::unique_ptr<CAvatarLook> m_ownBaby;
    std::unique_ptr<CCtlLabel>   m_itemPicture;
    std::unique_ptr<CCtlLabel>   m_effectBackdrop;
    CEffectEmitter               m_effect;
    Vec3                         m_rootOffset{0, -132, 0};
    Vec3                         m_frameScale{1, 1, 1};  // the root's last framing, before the zoom
    bool                         m_itemAlone = false;    // a garment on a shop skeleton
    int32_t                      m_garment   = -1;       // and its code
};

}  // namespace Ctl2D
