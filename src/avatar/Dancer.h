#pragma once

// The figure that dances on the stage of the play states, one per seated (or replayed) player.
// It owns the player's avatar model and an optional companion (pet or baby), turns the steps
// of a dance group into motions, glides between the offsets the steps give, walks across the
// stage inside its bounds, plays poses, idles and actions from the motion library, keeps the
// player's life, gauge and meter, shows its effects and hand trails, and reports where on the
// screen it stands.
//
// The one rule: without an avatar model every motion, placement and screen operation does
// nothing; without a companion the companion's part is skipped.

#include <array>
#include <cstdint>
#include <memory>

#include "avatar/AvatarMarks.h"
#include "avatar/DanceSequence.h"
#include "platform/MrvMath.h"
#include "world/EffectEmitter.h"
#include "world/TrailStrip.h"

class CAvatarModel;
class CBillboardSet;
class CMotionResource;
struct HierarchyBone;
struct DancerHuntMarks;

// Frees the hunt marks where their controls are known.
struct DancerHuntMarksDelete {
    void operator()(DancerHuntMarks* marks) const;
};

constexpr int32_t  DANCER_TRAIL_POOL     = 20;
constexpr int32_t  DANCER_TRAIL_SEGMENTS = 16;
constexpr int32_t  DANCER_MARKS          = 6;
constexpr uint8_t  DANCER_NONE           = 255;  // companion level and idle pose index unset
constexpr uint32_t DANCER_NO_MILESTONE   = 0xFFFF;
constexpr int32_t  DANCER_LIFE_FLOOR     = -150;

// What a companion is, as the play states describe it: a pet (kind and level) or a baby.
struct DancerCompanion {
    int32_t petKind  = 0;  // 0 without a pet
    uint8_t petLevel = 0;  // 0 without levels
    int32_t babyKind = 0;
};

// How a gauge change counts: scaled, where a BAD (-1) or MISS (-2) costs more the fuller the
// gauge is, or flat (move-up), where every change counts as it is.
enum class DancerGauge : uint8_t { Scaled, Flat };

class CDancer {
public:
    CDancer(uint8_t gender, CAvatarModel* model, CAvatarModel* companion = nullptr);
    ~CDancer();
    CDancer(const CDancer&)            = delete;
    CDancer& operator=(const CDancer&) = delete;

    void FindBodyBones();
    // Puts the dancer on another figure (a preset outfit's skeleton): the old one leaves the
    // scene and is deleted, the new one takes its place under the same parent, and the body
    // and hand bones are found on it. The picture over the head went with the old figure.
    void ReplaceModel(CAvatarModel* model);

    // --- counters of the play rules ----------------------------------------------------
    // The play rules decide from their room whether the song keeps life and how its gauge
    // counts; the dancer only counts.
    void    AddLife(int32_t delta);
    int32_t AddGauge(int32_t judge, DancerGauge kind);  // the gauge before its lower clamp
    uint8_t GetGaugeLevel() const;
    int32_t AddMeter(int32_t delta);  // the meter before its lower clamp
    void    UpdatePeak();

    // --- the score record of the song ------------------------------------------------------
    // Counts the misses; returns the miss milestone crossed (0..3 for 10, 20, 50, 100 misses)
    // or DANCER_NO_MILESTONE, always none at the life floor.
    uint32_t AddMisses(uint32_t n);
    // Percentages of all judgements; 0 before the first judgement.
    double GetHitRate() const;
    double GetPerfectRate() const;
    void   StampJudgeTime(uint32_t now) { lastWarnTime = now; }
    bool   IsDown() const { return life < -149; }
    // The gauge threshold of level 0..2, 0 for any other level.
    int32_t GetCounter(int32_t level) const {
        return level >= 0 && level < 3 ? gaugeThreshold[level] : 0;
    }

    // --- dancing -----------------------------------------------------------------------
    void            LoadSequencesRandom();
    CDanceSequence* LoadSequence(uint8_t level, uint8_t number);
    CDanceSequence* GetSequence(uint8_t level) const {
        return level < 3 ? m_sequences[level].get() : nullptr;
    }
    // Group times and seek times are in seconds, as the sequences' step durations.
    void SetDanceGroup(const CDanceGroup* group, float time);
    void SetCompanionDanceGroup(const CDanceGroup* group, float time);
    void StepDance();
    void StepCompanionDance();
    void SeekDance(float time);
    void SeekCompanionDance(float time);
    void UpdateDance(uint8_t mode);
    void ClearStepFlag() { m_stepFlag = 0; }
    bool GetStepFlag() const { return m_stepFlag != 0; }
    void GlideToOrigin();

    // --- idles, poses and actions ------------------------------------------------------
    void ResumeIdle();
    void PlayIdle();
    void PlayIdleAfterDance();
    void PlayCompanionIdle(const DancerCompanion& companion);
    // The beat battle's companion idle, once the companion's motion has ended: the baby's idle,
    // else the pet's stage dance (its level not 0) or an idle of its kind, looping.
    void PlayCompanionIdleMotion(const DancerCompanion& companion);
    // The companion back at its place beside the dancer: its approach and retreat end.
    void ResetCompanionPose();
    // Before a motion that must play whatever the dancer was doing: no held pose, pose or walk
    // keeps it, and an idle follows once it has played.
    void ResetMotionFlags();
    void PlayAction(uint8_t category, uint8_t index, int32_t companionKind, uint8_t companionLevel);
    void PlayMotion(CMotionResource* motion);
    void PlayPose(uint8_t index);
    void PlayDollWalk(uint8_t n);
    void PlayDollMotion(uint8_t n);
    void StopPose();
    void PlayMotionFrom(CMotionResource* motion, uint32_t start, float speed);
    void PlayHuntAttack(float speed);
    void PlayHuntIdle();
    void PlayCompanionMotionFrom(const DancerCompanion& companion, CMotionResource* motion,
                                 uint32_t start, float speed);
    void PlayCompanionHuntIdle(const DancerCompanion& companion);
    // A missed bar: the stumble of category 41, and the companion's own miss.
    void PlayMissMotion(float speed);
    void PlayCompanionMissMotion(const DancerCompanion& companion, float speed);
    // The end of a song: a motion once at a fixed frame step, and whether one still plays.
    void PlayEndMotion(CMotionResource* motion, float frameStep);
    // The idle that follows it, looping at the same frame step.
    void PlayEndIdle(CMotionResource* motion, float frameStep);
    bool IsMotionPlaying() const;
    void PlayCompanionHuntAttack(const DancerCompanion& companion, float speed);

    // --- walking and placement ---------------------------------------------------------
    void        SetFacing(uint8_t direction);
    void        StartWalk(uint8_t direction);
    void        UpdateWalk(const float target[3]);
    void        UpdateWalkMove();
    static void ClampToStage(float position[3]);
    void        Update();
    void        GetScreenPos(float out[2]);
    void        GetCompanionScreenPos(float out[2], const char* boneName);

    // --- effects and trails ------------------------------------------------------------
    void ShowHitEffect();
    void ShowHitEffectNumber(int32_t effect);
    void HideHitEffect();
    bool IsHitEffectShown() const { return m_hitShown; }
    void ShowRankEffect(int32_t rank);
    int32_t GetShownRank() const { return m_rankShown ? m_rankIndex : -1; }  // -1 none
    void ShowEffect20();
    void ShowEffect44();
    void HideEffect44();
    void ShowEffect55();
    void HideEffect55();
    void ShowHuntAura(const DancerCompanion& companion);
    void HideHuntAura(const DancerCompanion& companion);
    // The beat battle's name for the same aura: the pet's PERFECT made with the finish ready.
    void ShowEffect77(const DancerCompanion& companion) { ShowHuntAura(companion); }
    void HideEffect77(const DancerCompanion& companion) { HideHuntAura(companion); }
    void ShowEffect146();
    void HideEffect146();
    void ShowCompanionEffect152();
    void HideCompanionEffect152();
    void ShowCompanionEffect151();
    void HideCompanionEffect151();
    void ShowHuntEffect();  // a hunt monster's glow, shown again on every catch
    void HideHuntEffect();
    void ShowSeatHuntEffect(int32_t seat);  // the mark a seat's hit leaves on the monster
    void HideSeatHuntEffect(int32_t seat);
    void ShowEffect155();
    void HideEffect155();
    void ResetItemEffects();
    void SetHandTrail(const char* texture, uint8_t trailKind);  // texture of the current pack
    void UpdateHandTrail();
    void ClearHandTrails();
    // Both ribbons, each once it is full; the draw hook of the play state calls it.
    void RenderHandTrails(CRenderSysD3D* render);
    void UpdateEffects();

    // The hunt marks over a monster with a model of its own (the companion): a panel on the
    // interface layer (made by `makePanel`) that follows its spine, the catch's success or
    // failure mark and the strike mark of a heavy strike. A shown mark grows in, holds a second
    // and hides; one shown while another of its kind still grows or holds is dropped.
    void         CreateJudgeMarks(const AvatarMarkPanelMaker& makePanel);
    void         CreateStrikeMark();
    void         ShowJudgeMark(int32_t which);  // 0 success, 1 failure
    void         ShowStrikeMark();
    IAvatarMark* GetHuntPanel() const;
    IAvatarMark* GetJudgeMark(int32_t which) const;  // nullptr outside 0-1
    IAvatarMark* GetStrikeMark() const;

    CAvatarModel*         GetModel() const { return m_model; }
    CAvatarModel*         GetCompanion() const { return m_companion; }
    const CTrailStrip&    GetTrail(bool left) const { return left ? m_trailL : m_trailR; }
    CTrailStrip&          GetTrail(bool left) { return left ? m_trailL : m_trailR; }
    const CEffectEmitter& GetTrailEmitter(bool left, int32_t slot) const {
        return left ? m_poolL[slot] : m_poolR[slot];
    }
    int32_t GetTrailIndex() const { return m_trailIndex; }

    // --- fields the play states read and write, named as the rest of the game names them --
    int32_t  life = 0, lifeMax = 0, gauge = 0;
    int32_t  gaugeThreshold[3] = {};
    int32_t  meter = 0, meterMax = 0;
    uint32_t count = 0, peak = 0;  // combo and maximum combo
    uint32_t perfect = 0, cool = 0, bad = 0, miss = 0;
    uint32_t score        = 0;
    uint32_t lastWarnTime = 0;
    uint8_t  status       = 0;  // 0 dancing; 1, 2 knocked out, not settled; 3 out
    uint8_t  hidden       = 0;  // off the stage for now: its trails are not drawn
    uint8_t  holdPose     = 0;  // a finished motion stays standing: no dance or idle follows
    uint8_t  activeItem   = 0;  // the first item: an attack running on it
    uint8_t  secondItem   = 0;  // its own item effect
    uint8_t  segmentPass  = 0;
    uint8_t  bench        = 0;  // standing aside in a round
    uint8_t  team         = 0;  // 0 none, 1..3
    uint8_t  teamIndex    = 0;  // the team's place on the stage, 0..2
    int32_t  energy       = 0;  // show time
    float    yaw          = 0.0f;

    const CDanceGroup* danceGroup         = nullptr;
    const CDanceGroup* companionGroup     = nullptr;
    uint32_t           stepIndex          = 0;
    uint32_t           companionStepIndex = 0;
    float              companionRemaining = 0.0f;
    float              remaining          = 0.0f;
    Vec3               basePosition{};
    Vec3               secondStand{};  // the couple modes' second point of the figure's stand
    Vec3               stepOffset{};
    Vec3               stepEndOffset{};
    float              glideT    = 0.0f;
    float              glideRate = 0.002f;
    Vec3               glideStart{};
    Vec3               glideTarget{};
    float              startFrame = 0.0f, endFrame = 0.0f;

    int32_t  actionState   = 0;
    int32_t  walking       = 0;
    int32_t  walkDirection = 2;
    float    walkSpeed     = 3.0f;
    uint32_t lastWalkTime  = 0;
    Vec3     walkTarget{};
    uint8_t  stopAtTarget       = 0;
    uint8_t  posePlaying        = 0;
    uint8_t  walkRequest        = 0;
    uint8_t  poseRequest        = 0;
    uint8_t  idleSuppressed     = 0;
    uint8_t  lastSequenceNumber = 0;
    float    raiseHeight        = 15.0f;
    uint8_t  rearmPending = 0, raiseAllowed = 0, companionRaiseAllowed = 0;
    uint8_t  raisedFlag = 0, flagB = 0, flagC = 0, flagD = 0, flagE = 0, flagF = 0, flagG = 0;
    uint8_t  companionRaisedFlag = 0;
    uint8_t  companionApproach = 0, companionRetreat = 0, companionThird = 0;
    uint32_t companionMoveStart = 0;
    float    screenDepth        = 0.0f;
    // The picture over the head; a child of the model, which frees it.
    CBillboardSet* headBillboard = nullptr;
    uint8_t  gender             = 0;
    int32_t  companionKind      = 0;
    uint8_t  companionLevel     = DANCER_NONE;
    int32_t  babyKind           = 0;
    uint8_t  idlePoseIndex      = DANCER_NONE;
    char     playerName[17]     = {};
    // The dance's two start flags, set as the song's opening has been played for the dancer (a
    // replay's first step sets them again, its end poses of categories 10 and 11 clear them),
    // and the opening flag of an owner who opened the song with its grown pet instead.
    std::array<uint8_t, 2> startFlags{};
    uint8_t                openingFlag = 0;
    void                   SetStartFlags(uint8_t value) { startFlags = {value, value}; }

protected:
    bool PlayDanceStep(CAvatarModel* model, const CDanceStep& step, float start, float end,
                       int32_t loop, int32_t restart, bool companion);
    CMotionResource* CompanionDanceMotion(const CDanceStep& step, int32_t* target) const;
    int32_t          IdleCategory() const;
    void             PlayIdleMotion(int32_t loop);
    void             PlayAtFrameStep(CMotionResource* motion, float frameStep, int32_t loop);
    void             BeginStepMove(const CDanceStep& step);
    void             BeginIdleMove(const CMotionResource* motion);
    void             Rearm();
    void             StopWalking() {
                    walking      = 0;
                    stopAtTarget = 0;
    }
    void PlayPoseMotion(CMotionResource* motion);
    void PlaceEffects();
    Vec3 BonePos(const HierarchyBone* bone) const;

    CAvatarModel*                                  m_model     = nullptr;
    CAvatarModel*                                  m_companion = nullptr;
    std::array<std::unique_ptr<CDanceSequence>, 3> m_sequences;
    uint8_t                                        m_stepFlag = 0;

    HierarchyBone* m_boneRoot       = nullptr;
    HierarchyBone* m_bonePelvis     = nullptr;
    HierarchyBone* m_boneSpine1     = nullptr;
    HierarchyBone* m_companionRoot  = nullptr;
    HierarchyBone* m_companionSpine = nullptr;
    HierarchyBone* m_handBones[6] =
        {};  // L hand, L finger2, L finger21, R hand, R finger2, R finger21

    uint8_t        m_trailKind = 0;
    CTrailStrip    m_trailL, m_trailR;
    CEffectEmitter m_poolL[DANCER_TRAIL_POOL];
    CEffectEmitter m_poolR[DANCER_TRAIL_POOL];
    int32_t        m_trailIndex   = 0;
    uint32_t       m_trailTime    = 0;
    uint32_t       m_trailTexture = 0;  // a reference held while the trails show it
    bool           m_trailReady   = false;

    CEffectEmitter m_hit, m_rank, m_effect20, m_effect44, m_companionA, m_effect79, m_effect146,
        m_effect152, m_effect151, m_effect153, m_effect155;
    CEffectEmitter m_marks[DANCER_MARKS];
    bool m_hitShown = false, m_rankShown = false, m_effect20Shown = false, m_effect44Shown = false,
         m_effect55Shown = false, m_effect79Shown = false, m_effect146Shown = false,
         m_effect152Shown = false, m_effect151Shown = false, m_effect153Shown = false,
         m_effect155Shown             = false;
    bool    m_markShown[DANCER_MARKS] = {};
    int32_t m_rankIndex               = 0;
    uint8_t m_hitVariant              = 0;
    uint8_t m_auraLevel3 = 0, m_auraLevel2 = 0, m_auraOther = 0;

    void UpdateHuntMarks();
    std::unique_ptr<DancerHuntMarks, DancerHuntMarksDelete> m_huntMarks;
};

// The dancer of the monster-hunt play.
class CHuntDancer : public CDancer {
public:
    CHuntDancer(uint8_t gender, CAvatarModel* model, CAvatarModel* companion);
    ~CHuntDancer();

    int32_t huntValueA = 0, huntValueB = 0;
    uint8_t huntFlag = 0;
};
