#pragma once

// A player's figure in the social scenes (room, match rooms, houses, star agency): it owns the
// avatar model and its companions (pet or mount, baby, zodiac fairy), walks one axis at a time
// on the scene's walk mask, plays the idles and walks of the player's mode, poses, emotes and
// chat-word motions, and carries the status, couple, emote, timed and trail effects that float
// over it. The owning state calls, every frame and in this order: UpdateStatusEffects,
// UpdateWalk, Update, UpdateMotion, then the companion, effect and trail updates it offers.
//
// The one rule: without a model every motion, placement and projection does nothing, and each
// companion operation checks its own model first; values from the server only ever select
// inside their tables.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "avatar/AvatarMarks.h"
#include "gamedata/chat/ChatViews.h"
#include "platform/Delegate.h"
#include "platform/MrvMath.h"
#include "platform/RenderDevice.h"
#include "system/InputEvent.h"
#include "system/TextureMgr.h"
#include "world/EffectEmitter.h"

class CAvatarModel;
class CSceneNode;
class CAvatarInfo;
class CBillboardAnim;
class CAvatarLook;
class CPlayerInfo;
class CWalkMask;
struct HierarchyBone;

constexpr int32_t ROOM_AVATAR_MODE_FLAGS  = 31;
constexpr int32_t ROOM_AVATAR_TRAIL_POOL  = 200;
constexpr int32_t ROOM_AVATAR_SPARKLES    = 20;
constexpr int32_t ROOM_AVATAR_EMITTERS    = 12;
constexpr int32_t ROOM_AVATAR_SEATED      = 7;  // the mode entry that is the seated flag
constexpr int32_t ROOM_AVATAR_NO_FIGURE   = -1;
constexpr uint8_t ROOM_AVATAR_NO_COMMAND  = 255;
constexpr int32_t ROOM_AVATAR_CHAT_WORD_N = 8;

// What the avatar needs of the program around it; the system root fills them, tests set their
// own. Unset hooks do nothing (state 0, no local player, silence).
struct RoomAvatarHooks {
    std::function<int32_t()>            stateId;
    std::function<const CPlayerInfo*()> localPlayer;
    std::function<void(int32_t)>        playSound;       // an index of the sound table, once
    // A mount's sound: the sound kind of its word, the mount kind and its stage.
    std::function<void(int32_t, int32_t, uint8_t)> playMountSound;
    std::function<void(const char*)>    playVoice;       // a whole sample, by path
    // The control the UI manager holds for the screen, given back once a couple pose has played.
    std::function<void(bool)> enableHeldControl;
    // The UI manager's switch word, which a couple pose clears.
    std::function<void(int32_t)> setUISwitch;
    // The control that draws a companion's name tag; unset, the tags are kept but not drawn.
    std::function<std::unique_ptr<IAvatarNameTag>()> makeNameTag;
};
void                   SetRoomAvatarHooks(RoomAvatarHooks hooks);
const RoomAvatarHooks& GetRoomAvatarHooks();
void                   RoomAvatarSound(int32_t index);  // through the hook, when set

// One of the trail pools: emitters used in turn.
template <int32_t N>
struct RoomTrailPool {
    CEffectEmitter emitters[N];
    int32_t        counter    = 0;
    uint8_t        active     = 0;
    uint8_t        clearing   = 0;
    uint32_t       clearStart = 0;
};

// A companion's name tag: the figure keeps its name, where it stands and whether it shows; the
// control the hooks make draws it.
class CRoomAvatarNameTag {
public:
    explicit CRoomAvatarNameTag(std::unique_ptr<IAvatarNameTag> view) : m_view(std::move(view)) {}

    void               SetName(std::string_view name);  // GBK
    void               Show(bool show);
    bool               IsShown() const { return m_shown; }
    void               PlaceAt(float x, float y);
    const std::string& GetName() const { return m_name; }
    float              GetX() const { return m_x; }
    float              GetY() const { return m_y; }
    IAvatarNameTag*    GetView() const { return m_view.get(); }  // null without the hook

private:
    std::unique_ptr<IAvatarNameTag> m_view;
    std::string                     m_name;
    float                           m_x = 0, m_y = 0;
    bool                            m_shown = false;
};

class CRoomAvatar : public IChatSeatAvatar {
public:
    CRoomAvatar(CPlayerInfo* player, CAvatarModel* model, const CWalkMask* mask, uint8_t sceneId);
    ~CRoomAvatar() override;
    CRoomAvatar(const CRoomAvatar&)            = delete;
    CRoomAvatar& operator=(const CRoomAvatar&) = delete;

    // --- placement and the frame ---------------------------------------------------------
    void SetPosition(float x, float y, float z);
    void SetModelScale(float x, float y, float z);
    void Update();
    void GetHeadScreenPos(float out[2]);
    // The speech bubble (not owned): its typed lines come to OnChatLine; typing only for the
    // local player. The bubble and the seat label follow the head.
    void BindChatPanel(IAvatarBubble* chatBubble);
    void SetSeatLabel(IAvatarMark* label) { seatLabel = label; }
    // The click test over this frame's mouse events (the input manager's list): hover marks,
    // and the listeners of presses and clicks on the figure or its pet.
    void           UpdatePick(const std::vector<InputEvent>& events);
    const DevRect& GetAvatarRect() const { return avatarRect; }
    void           BeginInteraction();
    void           EndInteraction() { interaction = 0; }
    bool           IsInInteraction() const { return interaction != 0; }
    int32_t        GetPairState() const { return pairState; }
    void           SetPairState(int32_t state) { pairState = state; }
    void           SetSpecialItemFlag() { modeFlags[ROOM_AVATAR_SEATED] = 1; }
    // Takes the record's effect flags `flags` (the record's numbering) into the mode entries
    // again; with `othersOff` the entries of every other flag are cleared.
    void           CopyPlayerFlags(std::span<const int32_t> flags, bool othersOff);
    void           CopySpecialFlags();  // the player's item flags into the mode flags, seat kept
    void           StopActions();

    // --- walking (RoomAvatar_Walk.cpp) ---------------------------------------------------
    void SetFacing(int32_t direction);
    void StartWalk(uint32_t direction);
    void StopWalkAt(const Vec3* point);
    void UpdateWalk();
    bool IsWalkableAt(float x, float y, float z) const;
    bool IsOnWalkable() const { return IsWalkableAt(position.x, position.y, position.z); }
    // The scenes 44 and 45 write each walk test to the log while this is on (off by default).
    static void SetWalkTrace(bool on);

    // The player's figure index 0-4, or ROOM_AVATAR_NO_FIGURE.
    int32_t FigureIndex() const;
    // The categories of the player's mode, the figure rule applied.
    int32_t WalkCategory() const;
    int32_t IdleCategory(bool atStopTarget = false) const;
    float   ModeLift() const;

    // --- motions, emotes and chat words (RoomAvatar_Motion.cpp) ---------------------------
    void PlayEmote(int32_t emote, uint8_t gender);
    void PlayPose(uint8_t pose, uint8_t gender);
    void ShowEmoteEffect(int32_t n);
    void PlayChatWordMotion(std::string_view word) override;
    void PlayVoice(int32_t index, bool male);
    void ShowChatBubble(std::string_view text) override;
    void OnPetCommandWord(std::string_view word) override;
    void OnChatLine(const std::string& line);  // the local player's submitted bubble line
    void UpdateMotion();
    void PlayPetIdle();
    // The chat-word index 0-7 of a word for a gender, -1 when none.
    static int32_t FindChatWord(std::string_view word, bool male);
    // The code of a pet command word (ROOM_AVATAR_NO_COMMAND for the words without), and the
    // table index of the word; false when the word is none of them.
    static bool FindPetCommand(std::string_view word, uint8_t* code, int32_t* index);

    // --- IChatSeatAvatar ---------------------------------------------------------------
    uint32_t GetLastInteractionTime() const override { return lastInteractionTime; }
    void     SetLastInteractionTime(uint32_t ms) override { lastInteractionTime = ms; }
    bool     IsOneShotBusy() const override { return oneShotBusy != 0; }

    // Links the figure and its companions under `parent` to be drawn with the scene; null
    // unlinks them. A companion made later joins the figure's parent.
    void LinkModels(CSceneNode* parent);
    void LinkBesideFigure(CAvatarModel* companion);  // under the figure's parent, if it has one

    // --- companions and effects (RoomAvatar_Companions.cpp, RoomAvatar_Effects.cpp) -------
    void  CreatePet();
    void  DestroyPet();
    void  CreateBaby();
    void  DestroyBaby();
    void  CreateFairy();
    void  SetPet(CAvatarInfo* pet);
    void  SetBaby(CAvatarLook* baby);
    void  CreateCustomerModel(int32_t index);  // the star agency's customer figure
    // The customer model, handed over (to a preview that owns what it shows); null after.
    CAvatarModel* TakeCustomerModel();
    void  GetPetHeadScreenPos(int32_t out[2]);
    void  GetBabyHeadScreenPos(int32_t out[2]);
    void  UpdatePetFollow(float x, float y, float z);
    void  UpdateBabyFollow(float x, float y, float z);
    void  UpdateFairyFollow(float x, float y, float z);
    void  UpdateFairyWander();
    float StepFairyWander(float turnSign);
    void  UpdatePetMotion();
    void  UpdateBabyMotion();
    void  UpdateFairy();
    void  UpdatePetExpression();
    void  UpdateBabyExpression();
    void  ResetPetExpression();
    void  ResetBabyExpression();
    // Shows or hides the pet and baby name tags; a null flag changes nothing. The tags belong
    // to the avatar, made with the first pet or baby; the owning state may link their controls
    // into its screen (they leave it when deleted).
    void                SetNameTagVisible(const uint8_t* flag);
    CRoomAvatarNameTag* GetPetNameTag() const { return petNameTag.get(); }
    CRoomAvatarNameTag* GetBabyNameTag() const { return babyNameTag.get(); }
    // The expression billboards: 1 the expression, 2 the intro; null before the companion.
    const CBillboardAnim* GetExprBillboard(bool pet, int32_t index) const;

    // The pet's face follows its mood and fullness on its next expression step.
    void ShowPetMood(int32_t mood, int32_t fullness) {
        petValueA      = mood;
        petValueB      = fullness;
        petExprRequest = 1;
    }
    void ShowStatusEffect(int32_t index, int32_t pinned);
    void HideStatusEffects();
    void UpdateStatusEffects();
    void StartCoupleEffect(int32_t itemCode, int32_t value);
    void StartTimedEffect(int32_t kind);
    void UpdateTimedEffect();
    void StartHandTrail();
    void StartTrail();
    void UpdateHandTrail();
    void UpdateTrail();
    void UpdateSparkles(int32_t rate);

    CAvatarModel*                                GetModel() const { return model; }
    CAvatarModel*                                GetPetModel() const { return petModel; }
    CAvatarModel*                                GetBabyModel() const { return babyModel; }
    CAvatarModel*                                GetFairyModel() const { return fairyModel; }
    CAvatarModel*                                GetCustomerModel() const { return customerModel; }
    CPlayerInfo*                                 GetPlayer() const { return player; }
    const CEffectEmitter&                        GetEmitter(int32_t i) const { return emitters[i]; }
    const RoomTrailPool<ROOM_AVATAR_TRAIL_POOL>& GetTrailPool() const { return trailPool; }
    const std::string&                           GetBubbleText() const { return bubbleText; }

    // --- fields the owning states read and write, named as the rest of the game names them
    uint32_t actionStartTime = 0;
    Vec3     position{};
    Vec3     modelOffset{};
    float    offsetBlend     = 0.0f;
    float    offsetBlendRate = 0.002f;
    Vec3     offsetStart{}, offsetEnd{};
    uint8_t  gender           = 0;
    float    yawDegrees       = 0.0f;
    uint32_t timedEffectStart = 0;
    int32_t  statusIndex      = 0;
    uint8_t  coupleActive = 0, coupleIntroShown = 0, coupleMainShown = 0;
    int32_t  coupleItemCode = 0, coupleValue = 0;
    uint32_t coupleStartTime = 0;
    uint8_t  emoteIconShown  = 0;
    uint32_t trailLastSpawn  = 0;
    int32_t  walkState       = 0;
    int32_t  petMoving       = 0;
    uint8_t  petBusy         = 0;
    int32_t  direction       = 0;
    float    walkSpeed       = 3.0f;
    uint32_t lastWalkTick    = 0;
    Vec3     stopTarget{};
    uint8_t  hasStopTarget    = 0;
    uint8_t  oneShotBusy      = 0;
    int32_t  statusShown      = 0;
    int32_t  statusPinned     = 1;
    int32_t  petHit           = 0;
    uint8_t  avatarHit        = 0;
    uint8_t  walkStartPending = 0;
    uint8_t  emoteRequested   = 0;
    Vec3     petPosition{};
    float    petYaw      = 0.0f;
    int32_t  petRestSlot = 0;
    int32_t  petExprStep = 1, petValueA = 0, petValueB = 0;
    uint8_t  petExprRequest = 0;
    int32_t  babyExprStep   = 1;
    uint8_t  babyValueA = 0, babyValueB = 0, babyExprRequest = 0;
    int32_t  randomIdlePlaying                 = 0;
    uint32_t randomIdleCheckTime               = 0xFFFFFFFFu;
    uint8_t  sceneId                           = 0;
    uint8_t  isLocal                           = 0;
    uint8_t  modeFlags[ROOM_AVATAR_MODE_FLAGS] = {};
    uint8_t  motionLock                        = 0;
    Vec3     lastPosition{};
    int32_t  petPlacePending = 1, petFollow = 0, petArriveIdle = 1, petStuck = 0;
    int32_t  babyPlacePending = 1, babyMoved = 0, babyFollow = 0, babyArriveIdle = 1, babyStuck = 0;
    Vec3     babyPosition{};
    float    babyYaw           = 0.0f;
    int32_t  babyFollowEnabled = 0;
    uint8_t  babyBusy          = 0;
    Vec3     cameraEye{0.0f, 90.0f, -240.0f};
    float    avatarDepth         = 0.0f;
    float    petDepth            = 0.0f;
    float    babyDepth           = 0.0f;
    uint32_t lastInteractionTime = 0;
    int32_t  timedEffectKind     = 0;
    uint8_t  couplePoseBusy      = 0;
    int32_t  interaction         = 0;
    int32_t  pairState           = 0;
    int32_t  noLift              = 0;
    int32_t  petPositionSet      = 0;
    float    fairyYaw            = 0.0f;
    int32_t  fairyArriveIdle = 1, fairyStuck = 0, fairyState = 0;
    Vec3     fairyPosition{}, fairyOffset{6.0f, 10.0f, 6.0f}, fairyScale{3.5f, 3.5f, 3.5f};
    uint8_t  fairyNewState  = 0;
    uint32_t fairyStateTime = 0, fairyStateInterval = 0, fairyLastStep = 0;
    char     name[16] = {};
    uint8_t  petHover = 0, avatarHover = 0;
    // Fired by UpdatePick with the avatar.
    CDelegateList<CRoomAvatar*> bothHitListeners, avatarClickListeners, avatarPressListeners,
        petClickListeners;

private:
    // The motion of a category for the avatar's gender, or one entry of it.
    void    PlayCategory(int32_t category, int32_t loop, int32_t restart);
    void    PlayCategoryEntry(int32_t category, uint32_t entry, bool male, int32_t loop,
                              int32_t restart);
    bool    ModelMotionStopped() const;
    int32_t IdleFigureCategory() const;
    bool    OneShotGuard();  // the common guard of poses, emotes and chat words
    void    StopPass(const Vec3* point, bool reporting);
    void    PlayPetIdleMotion();
    void    PlayBabyIdleMotion();
    void    FindBones();
    Vec3    BonePosition(const HierarchyBone* bone) const;
    bool    HasFairy() const;
    void CompanionHeadScreenPos(CAvatarModel* companion, float raise, bool thirdBone, float* depth,
                                int32_t out[2]);
    void PlaceStatusEffect(Vec3 bip);
    void PlaceCoupleEffect(Vec3 bip);
    void StepExpression(bool pet);
    void MakeExprBillboards(bool pet);
    void ShowExprFrame(bool pet, int32_t index, int32_t frame);
    void ResetExpression(bool pet);
    void PlaceExprBillboards();
    static void MakeNameTag(std::unique_ptr<CRoomAvatarNameTag>& tag, const char* text);

    CAvatarModel*    model         = nullptr;
    CAvatarModel*    petModel      = nullptr;
    CAvatarModel*    babyModel     = nullptr;
    CAvatarModel*    fairyModel    = nullptr;
    CAvatarModel*    customerModel = nullptr;
    CPlayerInfo*     player        = nullptr;
    const CWalkMask* walkMask      = nullptr;
    HierarchyBone*   handBone      = nullptr;
    HierarchyBone*   handBone2     = nullptr;
    HierarchyBone*   fingerBone    = nullptr;
    HierarchyBone*   pelvisBone    = nullptr;
    HierarchyBone*   rootBone      = nullptr;
    int32_t          figure        = ROOM_AVATAR_NO_FIGURE;

    // Expression sequences: the frame being shown, the frames of the current file, its time.
    struct ExprRun {
        int32_t                frame = 0, frameCount = 0;
        uint32_t               start = 0;
        std::array<int32_t, 4> candidates{};
        int32_t                candidateCount = 0;
        int32_t                drawn          = -1;
    } petExpr, babyExpr;

    // Pet and baby expressions: the frames each billboard steps through (1 the expression, 2
    // the intro), the billboards, hung on the scene root only while a sequence runs, and the
    // name tags.
    std::vector<TexFrame>              petExprFrames1, petExprFrames2;
    std::vector<TexFrame>              babyExprFrames1, babyExprFrames2;
    std::unique_ptr<CBillboardAnim>    petExprBillboard1, petExprBillboard2;
    std::unique_ptr<CBillboardAnim>    babyExprBillboard1, babyExprBillboard2;
    std::unique_ptr<CRoomAvatarNameTag> petNameTag, babyNameTag;

    RoomTrailPool<ROOM_AVATAR_TRAIL_POOL>                       handTrailPool;
    RoomTrailPool<ROOM_AVATAR_TRAIL_POOL>                       trailPool;
    RoomTrailPool<ROOM_AVATAR_SPARKLES>                         sparklePool;
    CEffectEmitter                                              emitters[ROOM_AVATAR_EMITTERS];
    std::string                                                 bubbleText;
    IAvatarBubble*                                              bubble    = nullptr;
    IAvatarMark*                                                seatLabel = nullptr;
    DevRect                                                     avatarRect{};
    const void*                                                 bubbleListening = nullptr;
};
