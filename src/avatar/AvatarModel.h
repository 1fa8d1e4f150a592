#pragma once

// The 3D figure of every avatar, pet, baby, fairy and star: one skeleton dressed with up to 22
// part meshes, the effect emitters of special items (placed on bones every frame), the hand
// trails, the eye blink on the face, skin-tone textures, and up to two attached models (wings,
// tails, arm pieces, a pet's head ornament) that ride on the owner's bones.
//
// The one rule: the model owns what hangs on it. Part meshes, loaded textures and attached
// models (its children in the scene tree) go with it; emitters are reset before they go.

#include <cstdint>
#include <span>
#include <vector>

#include "avatar/ItemEffectTables.h"
#include "system/ModelNode.h"
#include "system/RenderObject.h"
#include "world/EffectEmitter.h"

class CHierarchyResource;
class CMeshResource;
class CMotionResource;
class CMtRandom;
class CPlayerInfo;

constexpr int32_t  AVATAR_TRAIL_POOL     = 9;
constexpr int32_t  AVATAR_SPECIAL_WEAR   = 22;  // flag bytes 0..21, numbered as the record's
constexpr int32_t  AVATAR_BLINK_FRAMES   = 4;
constexpr int32_t  AVATAR_SUIT_CODE_BASE = 100984;
constexpr uint32_t AVATAR_BLINK_FIRST_MS = 4000;

class CAvatarModel;

// The render-object part of the model: item effects made "attached" are drawn with it.
class CAvatarRenderPart : public CRenderObject {
public:
    explicit CAvatarRenderPart(CAvatarModel* model) : m_model(model) {}
    void Render() override;

private:
    CAvatarModel* m_model;
};

class alignas(16) CAvatarModel : public CModelNode {
public:
    // Poses a copy of the skeleton of its own, so that models built on one skeleton never pose
    // each other; the caller keeps and releases its own reference.
    explicit CAvatarModel(CHierarchyResource* skeleton);
    ~CAvatarModel() override;

    // --- per frame ---------------------------------------------------------------------
    void Update() override;   // pose, blink, attachments, item effects
    void Collect() override;  // queues the parts in the scene's order
    void Render();            // the parts in the scene's order, when visible
    void DrawParts();         // the parts at once, in the previews' order

    // --- parts -------------------------------------------------------------------------
    // Replaces a part; with a mesh, selects the item's effect and creates or resets it.
    void SetPart(int32_t slot, CMeshResource* mesh, bool scroll, int32_t itemCode);
    // The part of a dress-table item, without any item effect step.
    void SetPartByItem(int32_t slot, int32_t itemCode, bool scroll);
    void SetPetPart(int32_t slot, CMeshResource* mesh, bool scroll);
    void RemoveAllParts();
    void SetBaseParts(const CPlayerInfo& player);
    void SetTint(uint32_t colour);
    void ClearTint();
    bool HitTest(int32_t screenX, int32_t screenY, const Matrix* extra) const;
    void SetNoCull();
    // One of the six fixed outfits (gender 1 male); 6 or more changes nothing.
    void WearPresetOutfit(uint8_t preset, uint8_t gender);

    // --- item effects ------------------------------------------------------------------
    bool SelectItemEffect(int32_t itemCode, int32_t partSlot);
    void ClearItemEffects();
    void ResetItemEffects();
    void CreateItemEffect(uint8_t mode, int32_t entry, uint8_t propFlag);
    void PlaceItemEffects(const uint8_t* mode);

    // --- attachments and shape ---------------------------------------------------------
    void AttachModelA(CAvatarModel* model);
    void AttachModelB(CAvatarModel* model);
    // Unlinks and deletes the attached models (the wings', the tail's, the upper arm's), as
    // dressing the figure again makes new ones.
    void RemoveAttachedModels();
    void UpdateAttachments();
    void SetHeadEarTransform(float px, float py, float pz, float rx, float ry, float rz, float sx,
                             float sy, float sz);
    void PlaceHeadAt(Vec3 position);
    // At a local position with its world matrix and bones at once, outside the scene's update
    // (the portraits put a figure back with it after drawing it head first).
    void PlaceAt(Vec3 position);
    void AttachFollower(CSceneNode* node);
    void SetBodyShape(float unused, float factor);
    // The motion player's flags: bit 0 while a motion plays (0 without a skeleton).
    uint32_t GetMotionFlags() const;
    // Skeletons: -1, or an index of the preloaded table (0 female, 1 male, 2..5 pets).
    void PlayMotion(CMotionResource* motion, int32_t loop, int32_t blend, float startFrame,
                    float endFrame, int32_t targetSkeleton, int32_t sourceSkeleton);
    // A pet's motion for an action, by the motion library's name, from the current pack; an
    // empty or missing name leaves the motion playing.
    void PlayPetMotion(uint8_t action, uint32_t petKind, uint8_t level, int32_t loop,
                       int32_t restart, bool male);
    // The owner's motion with a levelled pet, the same way.
    void PlayPetPlayMotion(uint8_t action, uint32_t petKind, uint8_t level, int32_t loop,
                           int32_t restart, bool male);

    // --- skin, face and blink ----------------------------------------------------------
    void SetSkinTone(int32_t tone, bool male);
    void SetSkinToneAll(int32_t tone, int32_t faceIndex, bool male);
    void SetPartTexture(int32_t slot, const char* name);
    // The face paint `faceIndex` (1..15) on the expression part, in the player's tone.
    void ApplyFacePaint(const CPlayerInfo& player, int32_t faceIndex);
    void SetupBlink(int32_t tone, bool male);
    void StartBlink();  // on from now
    void ReleaseSkinTextures();
    void ReleaseBlinkTextures();
    void LoadSkinTexture(const char* name);
    void LoadSkinToneTextures(int32_t tone, bool male);
    void LoadFaceTextures(int32_t tone, int32_t faceIndex, bool male);
    void ApplySkinTextures(CMeshInstance* part, bool male);

    // Keeps a reference on a motion the model's own player plays, until the model goes.
    void HoldMotion(CMotionResource* motion);

    // The random source of the blink's open time (a process-wide one by default).
    static void SetBlinkRandom(CMtRandom* random);

    CAvatarRenderPart& GetRenderPart() { return m_renderPart; }
    CMeshInstance*     GetPart(int32_t slot) const { return part[slot]; }

    // --- fields other code reads and writes, named as the rest of the game names them ---
    CMeshInstance*        part[AVATAR_PART_SLOTS]             = {};
    int32_t               basePartCode[6]                     = {};
    int32_t               suitCode                            = 0x7fffffff;
    int32_t               itemEffectCode[ITEM_EFFECT_ENTRIES] = {};
    CEffectEmitter        itemEffectEmitter[ITEM_EFFECT_ENTRIES];
    uint8_t               itemEffectMode     = 0;
    uint8_t               itemEffectPropFlag = 0;
    uint8_t               itemEffectAltFlag  = 0;
    Vec3                  itemEffectKeyOffset{-25.0f, -26.0f, 7.0f};
    float                 itemEffectYaw  = 0.0f;
    CAvatarModel*         attachedModelA = nullptr;
    CAvatarModel*         attachedModelB = nullptr;
    Vec3                  attachBase{6.911f, 0.0f, 0.092f};
    Vec3                  attachPos{};
    Vec3                  attachRot{};
    Vec3                  attachScale{1.0f, 1.0f, 1.0f};
    int32_t               followHead       = 0;
    int32_t               followSpine      = 0;  // owner gender + 1 on sub-models
    int32_t               followPelvis     = 0;  // the motion set
    uint8_t               motionTrailFlag1 = 0;
    uint8_t               motionTrailFlag2 = 0;
    CEffectEmitter        handTrailPoolR[AVATAR_TRAIL_POOL];
    CEffectEmitter        handTrailPoolL[AVATAR_TRAIL_POOL];
    int32_t               handTrailFrames                  = 0;
    int32_t               handTrailSlot                    = 0;
    uint8_t               handTrailAttach                  = 0;
    uint8_t               specialWear[AVATAR_SPECIAL_WEAR] = {};
    uint8_t               blinkOn[2]                       = {};
    int32_t               blinkFrame                       = 0;
    uint32_t              blinkClock                       = 0;
    uint32_t              blinkTimes[AVATAR_BLINK_FRAMES]  = {};
    std::vector<uint32_t> skinTextures;
    std::vector<uint32_t> blinkTextures;
    std::vector<uint32_t> keptTextures;  // dropped from the skin list, released with it

private:
    bool ReplacePart(int32_t slot, CMeshResource* adoptedMesh, bool noCull, int32_t scrollSubset);
    void RunPlaceRule(std::span<const PlaceStep> rule, uint8_t mode);
    void RunHandTrail();
    void ReadArrowKeysInto(float* yaw) const;
    void UpdateBlink();
    void PlaceAttached(CAvatarModel* model) const;
    static CAvatarModel* RiderOf(CSceneNode* child);

    CAvatarRenderPart        m_renderPart;
    CMotionResource*         m_heldMotion   = nullptr;
    CHierarchyResource*      m_skeletonSource = nullptr;  // counted: keeps the cached file
    const Matrix*            m_followAnchor = nullptr;
    std::vector<CSceneNode*> m_followers;
};

// Builds a model on a skeleton; null without one.
CAvatarModel* CreateAvatarModel(CHierarchyResource* skeleton);
// Lets the stages of scenes 17 and 18 build their dancers as avatar models (called at start).
void InstallStageDancers();

// What the model does to its emitters, for tests and tools that watch it: every creation,
// reset and placement passes here first when a probe is installed.
class IEmitterProbe {
public:
    virtual ~IEmitterProbe()                            = default;
    virtual void OnCreate(const CEffectEmitter* emitter, int32_t number, int32_t kind, int32_t pass,
                          const CRenderObject* owner)   = 0;
    virtual void OnReset(const CEffectEmitter* emitter) = 0;
    virtual void OnTransform(const CEffectEmitter* emitter, Vec3 position, Vec3 rotation,
                             Vec3 scale)                = 0;
};
void SetEmitterProbe(IEmitterProbe* probe);

// The emitter calls the model makes, through the probe.
void EmitterCreate(CEffectEmitter& emitter, int32_t number, int32_t kind, int32_t pass,
                   CRenderObject* owner);
void EmitterReset(CEffectEmitter& emitter);
void EmitterPlace(CEffectEmitter& emitter, Vec3 position, Vec3 rotation, Vec3 scale);
