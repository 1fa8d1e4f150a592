/*
 * Drives one avatar and an optional companion through a song. A dance group arrives with a time
 * budget; UpdateDance waits for the avatar's current motion to end and then starts the next step,
 * which takes its duration out of the budget. Seeking enters a group midway and leaves the index
 * and budget ready for normal stepping. When the steps run out, idle motions take over, and steps
 * and idles alike start a glide of the step offset. Names and motions are read through the current
 * pack, so the pack is set before such calls. The dancer owns both models.
 */
#include "avatar/Dancer.h"

// The dancer's life, counters and dancing: sequences bound to the motion library, steps played
// as frame ranges over the group's remaining time, seeking into a group, idles and actions.

#include <cmath>
#include <cstdio>

#include "avatar/AvatarModel.h"
#include "avatar/Dancer_local.h"
#include "avatar/MotionLib.h"
#include "gamedata/room/RoomData.h"
#include "platform/CrtRand.h"
#include "platform/LogMgr.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"

namespace {

// Motion category for each idle pose: pose 5 gives category 3. An index of 10 or more must not
// reach this array; UpdateDance uses IdleCategory() for it.
constexpr int32_t kIdlePoseCategories[10] = {0, 17, 17, 0, 17, 3, 17, 17, 3, 17};

uint8_t TeamMode() {
    return g_pRoomData != nullptr ? g_pRoomData->m_teamMode : 0;
}

// Frames per unit of step time; a reversed range counts its span, a step without a usable
// duration plays nothing.
bool StepSpeed(const CDanceStep& step, float* speed) {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // durations; infinity needs the second test.
    if (!(step.duration > 0.0f) || !std::isfinite(step.duration)) {
        return false;
    }
    // The smaller frame is taken from the larger because the fields are unsigned and would wrap.
    // Frames 30 to 90 in 2 seconds give a speed of 30, and so do frames 90 to 30.
    const uint32_t span = step.endFrame >= step.startFrame ? step.endFrame - step.startFrame
                                                           : step.startFrame - step.endFrame;
    *speed              = static_cast<float>(span) / step.duration;
    return true;
}

}  // namespace

// Takes ownership of both models, which the destructor deletes. The companion may be null.
CDancer::CDancer(uint8_t genderByte, CAvatarModel* model, CAvatarModel* companion)
    : gender(genderByte), m_model(model), m_companion(companion) {
    m_trailTime = SceneNowMs();
}

CDancer::~CDancer() {
    for (int32_t i = 0; i < DANCER_TRAIL_POOL; ++i) {
        EmitterReset(m_poolL[i]);
        EmitterReset(m_poolR[i]);
    }
    for (CEffectEmitter* emitter :
         {&m_hit, &m_rank, &m_effect20, &m_effect44, &m_companionA, &m_effect79, &m_effect146,
          &m_effect152, &m_effect151, &m_effect153, &m_effect155}) {
        EmitterReset(*emitter);
    }
    for (CEffectEmitter& mark : m_marks) {
        EmitterReset(mark);
    }
    // Deleting null does nothing, so a dancer without a companion needs no test here.
    delete m_model;
    delete m_companion;
    m_trailL.FreeBuffers();
    m_trailR.FreeBuffers();
    // A handle of 0 means there is no texture to give back, and the texture manager may already be
    // gone at shutdown.
    if (m_trailTexture != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->Release(m_trailTexture);
    }
}

void CDancer::FindBodyBones() {
    // Bones are looked up only when the skeleton exists; otherwise the stored values stay as they
    // were.
    if (m_model != nullptr && m_model->GetHierarchy() != nullptr) {
        CHierarchyResource* const bones = m_model->GetHierarchy();
        m_boneRoot                      = bones->FindBone("Bip01");
        m_bonePelvis                    = bones->FindBone("Bip01_Pelvis");
        m_boneSpine1                    = bones->FindBone("Bip01_Spine1");
    }
    if (m_companion != nullptr && m_companion->GetHierarchy() != nullptr) {
        m_companionRoot  = m_companion->GetHierarchy()->FindBone("Bip01");
        m_companionSpine = m_companion->GetHierarchy()->FindBone("Bip01_Spine");
    }
}

// --- counters ------------------------------------------------------------------------------

void CDancer::AddLife(int32_t delta) {
    life += status != 0 ? 0 : delta;  // a knocked-out dancer keeps its life
    // Life may fall below zero but stops at -150: from -140, a loss of 30 gives -170 and is raised
    // to -150. Both limits apply even when status blocks the change.
    life = std::min(life, lifeMax);
    life = std::max(life, -150);
}

// In the Scaled kind, -1 and -2 are judgement codes that are swapped for a loss depending on how
// full the gauge is; other values are added as they stand. With thresholds 100, 200 and 300 and a
// gauge of 150, code -2 picks the second row and second column, -40, leaving 110.
int32_t CDancer::AddGauge(int32_t judge, DancerGauge kind) {
    if (kind == DancerGauge::Scaled && (judge == -2 || judge == -1)) {
        static constexpr int32_t kLoss[2][3] = {{-10, -15, -20}, {-30, -40, -50}};
        const int32_t            row         = judge == -2 ? 1 : 0;
        if (gauge <= gaugeThreshold[0]) {
            judge = kLoss[row][0];
        } else if (gauge <= gaugeThreshold[1]) {
            judge = kLoss[row][1];
        } else if (gauge <= gaugeThreshold[2]) {
            judge = kLoss[row][2];
        }
    }
    gauge += judge;
    gauge                = std::min(gauge, gaugeThreshold[2]);
    // The result is taken before the floor at zero, so the caller can tell an emptied gauge from
    // an overdrawn one: 5 with a loss of 10 returns -5 and stores 0.
    const int32_t result = gauge;
    gauge                = std::max(gauge, 0);
    return result;
}

uint8_t CDancer::GetGaugeLevel() const {
    // Equality is enough for the full level because AddGauge caps the gauge at this threshold.
    // With thresholds 100, 200 and 300, a gauge of 99 is level 0, 100 is level 1, 200 is level 2
    // and 300 is level 3.
    if (gauge == gaugeThreshold[2]) {
        return 3;
    }
    if (gauge < gaugeThreshold[1]) {
        return gauge >= gaugeThreshold[0] ? 1 : 0;
    }
    return 2;
}

int32_t CDancer::AddMeter(int32_t delta) {
    meter += delta;
    meter                = std::min(meter, meterMax);
    // As in AddGauge, the caller gets the value before the floor: a meter of 5 and a delta of -8
    // return -3 and store 0.
    const int32_t result = meter;
    meter                = std::max(meter, 0);
    return result;
}

void CDancer::UpdatePeak() {
    if (count > peak) {
        peak = count;
    }
}

// Returns the index of the lowest milestone crossed by this addition. Going from 8 to 11 gives 0;
// going from 8 to 23 passes both 10 and 20 but still gives 0. A dancer who is down has the misses
// counted but reports no milestone.
uint32_t CDancer::AddMisses(uint32_t n) {
    const uint32_t old = miss;
    miss += n;
    if (IsDown()) {
        return DANCER_NO_MILESTONE;
    }
    static constexpr uint32_t kMilestones[4] = {10, 20, 50, 100};
    for (uint32_t i = 0; i < 4; ++i) {
        if (old < kMilestones[i] && miss >= kMilestones[i]) {
            return i;
        }
    }
    return DANCER_NO_MILESTONE;
}

double CDancer::GetHitRate() const {
    // Summed as double, so the division keeps its fraction: 60 perfect, 20 cool, 10 bad and 10
    // miss give 80 percent. Before any judgement the rate is 0.
    const double all = double(perfect) + cool + bad + miss;
    return all > 0.0 ? (double(perfect) + cool) * 100.0 / all : 0.0;
}

double CDancer::GetPerfectRate() const {
    const double all = double(perfect) + cool + bad + miss;
    return all > 0.0 ? double(perfect) * 100.0 / all : 0.0;
}

// --- sequences -----------------------------------------------------------------------------

void CDancer::LoadSequencesRandom() {
    // Replacing the sequences destroys their groups, so a danceGroup taken from an old one must be
    // set again before the next UpdateDance.
    for (auto& sequence : m_sequences) {
        sequence = std::make_unique<CDanceSequence>();
    }
    SetCurrentPack("Datas\\Dance.bin");
    // Level E draws from 1 to 6, N and H from 1 to 8. The braces fix the order of the three draws,
    // which keeps the results repeatable for a given random state.
    const int32_t numbers[3] = {CrtRand() % 6 + 1, (CrtRand() & 7) + 1, (CrtRand() & 7) + 1};
    const char    levels[3]  = {'E', 'N', 'H'};
    for (int32_t level = 0; level < 3; ++level) {
        char name[32];
        std::snprintf(name, sizeof(name), "breaking_%c_%d.dps", levels[level], numbers[level]);
        m_sequences[level]->Load(name);
        // Each pass overwrites this, so the zero-based number of the H sequence remains: draws of
        // 3, 5 and 8 leave 7.
        lastSequenceNumber = static_cast<uint8_t>(numbers[level] - 1);
    }
    ResetCurrentPack();
    SetCurrentPack("Datas\\Motion.bin");
    for (auto& sequence : m_sequences) {
        sequence->BindMotions();
    }
    ResetCurrentPack();
}

// Empties all three levels and loads just one. The returned sequence belongs to the dancer and
// lasts until the next load; a level above 2 returns null with all three empty.
CDanceSequence* CDancer::LoadSequence(uint8_t level, uint8_t number) {
    for (auto& sequence : m_sequences) {
        sequence = std::make_unique<CDanceSequence>();
    }
    if (level > 2) {
        return nullptr;
    }
    const char    levels[3] = {'E', 'N', 'H'};
    // Any number is folded into the files' range: 7 becomes file 2 at level 0 (7 % 6 + 1) and file
    // 8 at the other levels.
    const int32_t n         = level == 0 ? number % 6 + 1 : (number & 7) + 1;
    char          name[32];
    std::snprintf(name, sizeof(name), "breaking_%c_%d.dps", levels[level], n);
    SetCurrentPack("Datas\\Dance.bin");
    m_sequences[level]->Load(name);
    ResetCurrentPack();
    SetCurrentPack("Datas\\Motion.bin");
    m_sequences[level]->BindMotions();
    ResetCurrentPack();
    return m_sequences[level].get();
}

// --- dancing -------------------------------------------------------------------------------

void CDancer::SetDanceGroup(const CDanceGroup* group, float time) {
    // The group is borrowed and must outlive its use here. Nothing plays yet: UpdateDance starts
    // the first step once the current motion has ended. The time is in the same unit as the step
    // durations.
    danceGroup = group;
    stepIndex  = 0;
    remaining  = time;
}

void CDancer::SetCompanionDanceGroup(const CDanceGroup* group, float time) {
    companionGroup     = group;
    companionStepIndex = 0;
    companionRemaining = time;
}

CMotionResource* CDancer::CompanionDanceMotion(const CDanceStep& step, int32_t* target) const {
    *target = -1;
    // A null result makes PlayDanceStep start nothing, which is also the outcome for a level-3
    // companion of a kind not named below.
    if (g_pMotionLib == nullptr) {
        return nullptr;
    }
    if (companionLevel == 3) {
        // Level-3 pets dance the avatar dances, retargeted from the female skeleton.
        if (companionKind == 1000122) {
            *target = 4;
        } else if (companionKind == 1000123) {
            *target = 5;
        } else {
            return nullptr;
        }
        return g_pMotionLib->GetDanceMotion(step.motionIndex, gender);
    }
    return g_pMotionLib->GetPetDanceMotion(step.motionIndex);
}

bool CDancer::PlayDanceStep(CAvatarModel* model, const CDanceStep& step, float start, float end,
                            int32_t loop, int32_t restart, bool companion) {
    CMotionResource* motion = nullptr;
    int32_t          target = -1;
    if (companion) {
        motion = CompanionDanceMotion(step, &target);
    } else {
        motion = g_pMotionLib != nullptr ? g_pMotionLib->GetDanceMotion(step.motionIndex, gender)
                                         : nullptr;
        target = gender != 0 ? 1 : -1;
    }
    // With no motion the model keeps what it was doing, but the callers still move on to the next
    // step.
    if (motion == nullptr) {
        return false;
    }
    model->PlayMotion(motion, loop, restart, start, end, target, target == -1 ? -1 : 0);
    return true;
}

namespace {

// The end frame a step plays to in the time left, taking its time from it. False when the step
// is passed over: no usable duration, or no time left for it.
bool PlanStep(const CDanceStep& step, float* timeLeft, float* speed, float* end) {
    if (!StepSpeed(step, speed)) {
        return false;
    }
    // The step fits whole: with 5 seconds left, a 2-second step plays to its end frame and leaves
    // 3. A step exactly as long as the time left also fits and leaves 0.
    if (step.duration <= *timeLeft) {
        *end = static_cast<float>(step.endFrame);
        *timeLeft -= step.duration;
        return true;
    }
    // Past this test the step is cut short. With 0.5 seconds left, start frame 0 and speed 30, it
    // ends at frame 15, unless playToEnd lets it run to its last frame at the same speed. Either
    // way no time remains for later steps.
    if (*timeLeft <= 0.0f) {
        return false;
    }
    *end      = step.playToEnd != 0 ? static_cast<float>(step.endFrame)
                                    : static_cast<float>(step.startFrame) + *speed * *timeLeft;
    *timeLeft = 0.0f;
    return true;
}

}  // namespace

void CDancer::StepDance() {
    // The index may stand one past the last step, which is how a finished group looks.
    if (m_model == nullptr || danceGroup == nullptr || stepIndex >= danceGroup->steps.size()) {
        return;
    }
    const CDanceStep& step  = *danceGroup->steps[stepIndex];
    float             speed = 0.0f, end = 0.0f;
    if (!PlanStep(step, &remaining, &speed, &end)) {
        // A step that cannot play costs one call; the next step is tried on the next update.
        ++stepIndex;
        return;
    }
    // The plan counts frames per second while the player counts per millisecond, so 30 becomes
    // 0.03.
    DancerMotionPlayer(m_model)->m_speed = speed * 0.001f;
    PlayDanceStep(m_model, step, static_cast<float>(step.startFrame), end, 0, 1, false);
    startFrame    = static_cast<float>(step.startFrame);
    endFrame      = end;
    actionState   = 0;
    // Kept for the time after the last step, when BeginIdleMove glides to this offset.
    stepEndOffset = step.stepVector;
    // Has to follow PlayDanceStep, since it reads the blend speed of the motion that is now in the
    // player.
    BeginStepMove(step);
    ++stepIndex;
}

// Keeps its own step index and time left, apart from the avatar's. UpdateDance calls it right
// after StepDance, so it moves on when the avatar's motion ends, not when its own does.
void CDancer::StepCompanionDance() {
    if (m_companion == nullptr || companionGroup == nullptr ||
        companionStepIndex >= companionGroup->steps.size()) {
        return;
    }
    const CDanceStep& step  = *companionGroup->steps[companionStepIndex];
    float             speed = 0.0f, end = 0.0f;
    if (!PlanStep(step, &companionRemaining, &speed, &end)) {
        ++companionStepIndex;
        return;
    }
    DancerMotionPlayer(m_companion)->m_speed = speed * 0.001f;
    PlayDanceStep(m_companion, step, static_cast<float>(step.startFrame), end, 0, 1, true);
    stepEndOffset = step.stepVector;
    ++companionStepIndex;
}

namespace {

// Where a seek lands in a group: the step whose cumulative duration passes the time, the time
// that step began, and the frame range and remaining time that follow.
struct SeekResult {
    uint32_t index = 0;
    float    start = 0, end = 0, speed = 0;
    bool     found = false;
};

// On entry remainingTime counts from the group's start. Take steps of 1 and 2 seconds, a seek to
// 2.5 and 4 seconds in all: the second step began at 1, so 3 seconds remain. With frames 10 to 70
// its speed is 30, playback starts at 10 + 1.5 * 30 = 55 and runs to 70, and 1 second is left for
// the steps after it.
SeekResult SeekInGroup(const CDanceGroup& group, float time, float* remainingTime) {
    SeekResult result;
    // Starts past the end, so a time beyond the last step leaves the group finished and
    // UpdateDance turns to idling.
    result.index     = static_cast<uint32_t>(group.steps.size());
    float cumulative = 0.0f;
    for (uint32_t i = 0; i < group.steps.size(); ++i) {
        const CDanceStep& step = *group.steps[i];
        cumulative += step.duration;
        if (cumulative > time) {
            float speed = 0.0f;
            if (!StepSpeed(step, &speed)) {
                continue;  // a step without a usable duration is passed over
            }
            const float began = cumulative - step.duration;
            *remainingTime -= began;
            result.index = i;
            result.speed = speed;
            result.start = static_cast<float>(step.startFrame) + (time - began) * speed;
            if (*remainingTime > step.duration) {
                result.end = static_cast<float>(step.endFrame);
                *remainingTime -= step.duration;
            } else {
                // The cut is measured from the step's start frame, not from the seek point,
                // because the remaining time was just rebased to the moment the step began.
                result.end     = step.playToEnd != 0
                                     ? static_cast<float>(step.endFrame)
                                     : static_cast<float>(step.startFrame) + speed * *remainingTime;
                *remainingTime = 0.0f;
            }
            result.found = true;
            return result;
        }
    }
    return result;
}

}  // namespace

void CDancer::SeekDance(float time) {
    if (m_model == nullptr || danceGroup == nullptr) {
        return;
    }
    // Seeking to or past the end of the budget leaves the index alone. With no time left, PlanStep
    // then passes over the remaining steps, one per update.
    if (remaining <= time) {
        remaining = 0.0f;
        return;
    }
    const SeekResult seek = SeekInGroup(*danceGroup, time, &remaining);
    // Stored even when nothing was found, since the index past the end marks the group as
    // finished.
    stepIndex             = seek.index;
    if (!seek.found) {
        return;
    }
    const CDanceStep& step               = *danceGroup->steps[seek.index];
    DancerMotionPlayer(m_model)->m_speed = seek.speed * 0.001f;
    PlayDanceStep(m_model, step, seek.start, seek.end, 0, 0, false);
    startFrame    = seek.start;
    endFrame      = seek.end;
    actionState   = 0;
    stepEndOffset = step.stepVector;
    BeginStepMove(step);
    // The sought step is already playing, so the next StepDance must take the one after it.
    ++stepIndex;
}

void CDancer::SeekCompanionDance(float time) {
    if (m_companion == nullptr || companionGroup == nullptr) {
        return;
    }
    if (companionRemaining <= time) {
        companionRemaining = 0.0f;
        return;
    }
    const SeekResult seek = SeekInGroup(*companionGroup, time, &companionRemaining);
    companionStepIndex    = seek.index;
    if (!seek.found) {
        return;
    }
    const CDanceStep& step                   = *companionGroup->steps[seek.index];
    DancerMotionPlayer(m_companion)->m_speed = seek.speed * 0.001f;
    // A companion below level 3 gets the loop argument 1 here, while normal stepping passes 0 for
    // every companion.
    PlayDanceStep(m_companion, step, seek.start, seek.end, companionLevel == 3 ? 0 : 1, 1, true);
    stepEndOffset = step.stepVector;
    ++companionStepIndex;
}

// Called repeatedly to keep the avatar moving. The mode matters only once the group has run out or
// when there is no group; while steps remain, they go first. A walking avatar is left alone, and
// so is one without a companion in team mode 6.
void CDancer::UpdateDance(uint8_t mode) {
    const uint8_t team = TeamMode();
    if ((team == 6 && m_companion == nullptr) || m_model == nullptr || walking != 0) {
        return;
    }
    // This comes before the test of the avatar's own motion, so a baby that stands still gets a
    // motion even while the avatar is dancing.
    if (team == 6 && m_companion != nullptr && !DancerMotionPlaying(m_companion) && babyKind != 0 &&
        mode == 6 && idlePoseIndex == DANCER_NONE && g_pMotionLib != nullptr) {
        SetCurrentPack("Datas\\Baby\\Babymotion.bin");
        m_companion->PlayMotion(g_pMotionLib->GetBabyMotion(1, babyKind, 0), 1, 1, 0, 0, -1, -1);
    }
    // This gate makes the steps follow one another: nothing below runs until the current motion is
    // over.
    if (DancerMotionPlaying(m_model)) {
        return;
    }
    m_stepFlag = 1;
    if (danceGroup != nullptr) {
        if (stepIndex < danceGroup->steps.size()) {
            StepDance();
            StepCompanionDance();
            return;
        }
        if (mode == 2) {
            PlayIdleAfterDance();
            return;
        }
        // DANCER_NONE and indices from 10 up both use the flag-based category; pose 3, for
        // example, reads category 0 from the table.
        const int32_t          category = idlePoseIndex == DANCER_NONE ? IdleCategory()
                                          : idlePoseIndex < 10 ? kIdlePoseCategories[idlePoseIndex]
                                                               : IdleCategory();
        CMotionResource* const motion   = g_pMotionLib != nullptr
                                              ? g_pMotionLib->GetRandomMotion(category, gender != 0)
                                              : nullptr;
        m_model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
        actionState = 0;
        BeginIdleMove(motion);
        if (mode == 6 && m_companion != nullptr && idlePoseIndex == DANCER_NONE &&
            g_pMotionLib != nullptr) {
            SetCurrentPack("Datas\\petmotion.bin");
            // Level 0 is treated as a baby here and looked up by babyKind; any other level plays
            // the pet motion of companionKind.
            if (companionLevel != 0) {
                m_companion->PlayPetMotion(22, static_cast<uint32_t>(companionKind), companionLevel,
                                           1, 1, false);
            } else {
                m_companion->PlayMotion(
                    g_pMotionLib->GetKindMotion(0, static_cast<uint32_t>(babyKind), 1), 1, 1, 0, 0,
                    -1, -1);
            }
        }
        return;
    }
    // With no group set, other modes start nothing. Mode 2 respects idleSuppressed, while modes 1
    // and 7 idle regardless of it.
    if (mode == 1 || mode == 7) {
        ResumeIdle();
    } else if (mode == 2) {
        PlayIdleAfterDance();
    }
}

void CDancer::GlideToOrigin() {
    // Only the progress and the target change; the start point and rate stay from the previous
    // glide.
    glideT      = 1.0f;
    glideTarget = {};
}

void CDancer::BeginStepMove(const CDanceStep& step) {
    glideT                            = 1.0f;
    // Starting from the current offset avoids a jump when the previous glide was not finished.
    glideStart                        = stepOffset;
    glideTarget                       = step.firstVector;
    const CMotionPlayer* const player = DancerMotionPlayer(m_model);
    // Without a motion in the player the previous rate stays in force.
    if (player != nullptr && player->GetMotion() != nullptr) {
        glideRate = player->GetMotion()->GetBlendSpeed();
    }
}

void CDancer::BeginIdleMove(const CMotionResource* motion) {
    glideT      = 1.0f;
    glideStart  = stepOffset;
    // The target is the end offset of the last step played, so the avatar settles where the dance
    // left it.
    glideTarget = stepEndOffset;
    if (motion != nullptr) {
        glideRate = motion->GetBlendSpeed();
    }
}

// --- idles ---------------------------------------------------------------------------------

int32_t CDancer::IdleCategory() const {
    // The raised flag wins when both flags are set.
    return raisedFlag != 0 ? 45 : flagB != 0 ? 48 : 21;
}

void CDancer::PlayIdleMotion(int32_t loop) {
    if (m_model == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    // The lookup may give null; BeginIdleMove then keeps the old glide rate.
    CMotionResource* const motion = g_pMotionLib->GetRandomMotion(IdleCategory(), gender != 0);
    m_model->PlayMotion(motion, loop, 1, 0, 0, -1, -1);
    BeginIdleMove(motion);
}

void CDancer::PlayIdleAfterDance() {
    // Suppression skips everything, so actionState also keeps its value.
    if (idleSuppressed != 0) {
        return;
    }
    PlayIdleMotion(1);
    actionState = 0;
}

void CDancer::ResumeIdle() {
    if (m_model == nullptr || DancerMotionPlaying(m_model)) {
        return;
    }
    // Cleared only after the motion has ended, so a pose still being played is not reported as
    // over.
    posePlaying = 0;
    PlayIdleMotion(1);
}

void CDancer::Rearm() {
    // Lifts the ban on raising that PlayAction puts on both the avatar and the companion.
    rearmPending          = 0;
    raiseAllowed          = 1;
    companionRaiseAllowed = 1;
}

void CDancer::PlayIdle() {
    const bool levelled = companionKind == 1000122 || companionKind == 1000123;
    // Most dancers are rearmed at once, even while a motion is playing. With a companion of one of
    // the two levelled kinds, rearming waits until the avatar's motion has ended, which is tested
    // below.
    if (rearmPending != 0 && (m_companion == nullptr || !levelled)) {
        Rearm();
    }
    if (m_model == nullptr || DancerMotionPlaying(m_model)) {
        return;
    }
    if (rearmPending != 0 && levelled) {
        Rearm();
    }
    // Passes 0 for the loop, unlike ResumeIdle, so each call that finds the avatar standing picks
    // a fresh random motion.
    PlayIdleMotion(0);
}

void CDancer::PlayCompanionIdle(const DancerCompanion& companion) {
    if (m_companion == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    // Every frame asks: the pack is only chosen, and given back, for a companion that stands.
    if (DancerMotionPlaying(m_companion)) {
        return;
    }
    // A pet is considered before a baby when both kinds are set.
    if (companion.petKind != 0) {
        const CScopedPack pets("Datas\\petmotion.bin");
        // Rewinds the companion to its first step, so it begins its group afresh after idling. A
        // level-0 pet is rewound too but gets no motion here.
        companionStepIndex = 0;
        if (companion.petLevel != 0) {
            m_companion->PlayPetMotion(22, static_cast<uint32_t>(companion.petKind),
                                       companion.petLevel, 0, 1, false);
        }
    } else if (companion.babyKind != 0) {
        const CScopedPack babies("Datas\\Baby\\BabyMotion.bin");
        companionStepIndex = 0;
        m_companion->PlayMotion(g_pMotionLib->GetRandomBabyMotion(1, companion.babyKind), 1, 1, 0,
                                0, -1, -1);
    }
}

void CDancer::PlayCompanionIdleMotion(const DancerCompanion& companion) {
    if (m_companion == nullptr || g_pMotionLib == nullptr || DancerMotionPlaying(m_companion)) {
        return;
    }
    // Here a baby comes first, the reverse of PlayCompanionIdle, so a companion with both kinds
    // set is treated differently by the two methods.
    if (companion.babyKind != 0) {
        SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
        m_companion->PlayMotion(g_pMotionLib->GetRandomBabyMotion(1, companion.babyKind), 1, 1, 0,
                                0, -1, -1);
    } else if (companion.petKind != 0 && companion.petLevel != 0 &&
               companion.petLevel != DANCER_NONE) {
        SetCurrentPack("Datas\\KXMotion.bin");
        m_companion->PlayPetMotion(22, static_cast<uint32_t>(companion.petKind), companion.petLevel,
                                   1, 1, false);
    } else if (companion.petKind != 0) {
        // Reached by pets whose level is 0 or DANCER_NONE. No pack is chosen, so the caller's
        // current pack applies.
        m_companion->PlayMotion(
            g_pMotionLib->GetRandomKindMotion(0, static_cast<uint32_t>(companion.petKind)), 1, 1, 0,
            0, -1, -1);
    }
    // Runs after every branch, including those that chose no pack, so the caller's own choice does
    // not survive this call.
    ResetCurrentPack();
}

void CDancer::ResetCompanionPose() {
    companionApproach   = 0;
    companionRetreat    = 0;
    companionThird      = 0;
    companionRaisedFlag = 0;
}

void CDancer::ResetMotionFlags() {
    holdPose       = 0;
    posePlaying    = 0;
    poseRequest    = 0;
    idleSuppressed = 0;
    StopWalking();
}

// Index 255 asks for a random motion of the category; any other index picks that one. Kind 0 means
// the companion takes no part.
void CDancer::PlayAction(uint8_t category, uint8_t index, int32_t kind, uint8_t level) {
    // Both stay barred from raising until Rearm, which PlayIdle runs while rearmPending is set.
    raiseAllowed          = 0;
    companionRaiseAllowed = 0;
    poseRequest           = 0;
    StopWalking();
    if (g_pMotionLib == nullptr) {
        return;
    }
    const bool       male  = gender != 0;
    CMotionResource* own   = index == 255 ? g_pMotionLib->GetRandomMotion(category, male)
                                          : g_pMotionLib->GetMotion(category, index, male);
    CMotionResource* their = nullptr;
    if (kind != 0) {
        their = index == 255
                    ? g_pMotionLib->GetRandomKindMotion(category, static_cast<uint32_t>(kind))
                    : g_pMotionLib->GetKindMotion(category, static_cast<uint32_t>(kind), index);
        SetCurrentPack("Datas\\petmotion.bin");
        if (level != 0) {
            // Levelled pets know only two actions: category 5 maps to 14 and category 4 to 15. For
            // other categories the companion gets no new motion.
            const uint8_t action = category == 5 ? 14 : category == 4 ? 15 : 0;
            if (action != 0 && m_companion != nullptr) {
                m_companion->PlayPetMotion(action, static_cast<uint32_t>(kind), level, 1, 1, false);
            }
            if (action != 0 && m_model != nullptr && g_pResourceMgr != nullptr) {
                const std::string name = g_pMotionLib->GetPetPlayMotionName(
                    action, static_cast<uint32_t>(kind), level, male);
                if (CMotionResource* const withPet = CMotionLib::LoadNamedMotion(name)) {
                    m_model->PlayMotion(withPet, 0, 1, 0, 0, 1, 0);
                    m_model->HoldMotion(withPet);
                }
            }
        } else if (m_companion != nullptr) {
            // Only a level-0 companion plays the kind motion looked up above.
            m_companion->PlayMotion(their, 0, 1, 0, 0, -1, -1);
        }
    }
    if (m_model != nullptr) {
        m_model->PlayMotion(own, 0, 1, 0, 0, -1, -1);
    }
}

// --- the hunt dancer -------------------------------------------------------------------------

CHuntDancer::CHuntDancer(uint8_t genderByte, CAvatarModel* model, CAvatarModel* companion)
    : CDancer(genderByte, model, companion) {
    // With nothing pending, PlayIdle leaves the raise flags alone until something asks for a
    // rearm.
    rearmPending = 0;
}

CHuntDancer::~CHuntDancer() {
    // The base destructor resets this emitter again afterwards, so EmitterReset has to accept one
    // that was already reset.
    EmitterReset(m_companionA);
}
