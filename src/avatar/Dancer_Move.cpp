/*
 * Turns walk, pose and room state into where the dancer and its companion stand and which motion
 * they play. StartWalk opens a free walk, UpdateWalk gives it an end point, and Update places the
 * figures and then lets UpdateWalkMove advance the walk by the clock. These methods share
 * basePosition, yaw and the walking and stopAtTarget flags. stepOffset is added only while a
 * figure is being placed, so it does not build up in basePosition. A pose stops the walk first,
 * and the hunt's attack and miss motions write the player's speed before they start the motion.
 */
#include "avatar/Dancer.h"

// The dancer's movement: walking across the stage inside the bounds of its scene, facing,
// poses, doll and hunt motions, the per-frame placement of the figure and its companion, and
// the projection of its head to the 800 x 600 screen.

#include <algorithm>

#include "avatar/AvatarModel.h"
#include "avatar/Dancer_local.h"
#include "avatar/MotionLib.h"
#include "gamedata/room/RoomData.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/SceneTime.h"

namespace {

// Limits for x and z, both ends included. Height has no limit here because Update sets it.
struct StageBounds {
    int32_t xMin, zMin, xMax, zMax;
};

// Per scene id 0-33; scenes 256 and 257 use rows 32 and 33.
constexpr StageBounds kStageBounds[34] = {
    {-130, -6, 130, 220},  {-160, 5, 160, 310},   {-122, 18, 125, 144},  {-105, 0, 168, 120},
    {-168, -2, 168, 255},  {-130, -5, 125, 240},  {-150, 15, 150, 130},  {-160, 18, 185, 144},
    {-160, 10, 160, 90},   {-130, 10, 130, 120},  {-122, 10, 103, 100},  {-150, 12, 160, 148},
    {-150, 12, 160, 148},  {-489, 0, 440, 484},   {-489, 0, 440, 484},   {-126, 64, 126, 148},
    {-251, 0, 184, 264},   {-200, 200, 160, 270}, {-132, 177, 135, 223}, {-114, 194, 112, 314},
    {-100, 100, 70, 174},  {-131, 188, 191, 260}, {-113, 110, 62, 178},  {-127, 113, 110, 174},
    {-150, 170, 110, 225}, {-184, 81, 116, 197},  {-184, 81, 116, 197},  {-141, 114, 136, 201},
    {-200, 84, 198, 200},  {-186, 160, 136, 270}, {62, 278, 250, 442},   {-177, 110, 155, -43},
    {-148, 334, 218, 199}, {-100, 110, 98, 152},
};

constexpr float kDegreesToRadians = 0.017453292f;

// Outside a room the mode reads as 0, which is none of the modes 1, 2 and 7 tested below, so the
// companion is then placed to the side.
uint8_t RoomTeamMode() {
    return g_pRoomData != nullptr ? g_pRoomData->m_teamMode : 0;
}

void StopMotion(CAvatarModel* model) {
    if (CMotionPlayer* const player = DancerMotionPlayer(model)) {
        player->Stop();
    }
}

}  // namespace

// The yaw is in degrees and Update converts it to radians. Direction 3 gives 270; a value above 3
// leaves the old yaw standing.
void CDancer::SetFacing(uint8_t direction) {
    static constexpr float kYaw[4] = {180.0f, 90.0f, 0.0f, 270.0f};
    if (direction < 4) {
        yaw = kYaw[direction];
    }
}

// Changes x and z in place and leaves y alone. In scene 0 a point at x 200, z -10 comes back as x
// 130, z -6. Without room data nothing is limited.
void CDancer::ClampToStage(float position[3]) {
    if (g_pRoomData == nullptr) {
        return;
    }
    const uint16_t scene = g_pRoomData->m_sceneId;
    const uint32_t row   = scene == 256 ? 32 : scene == 257 ? 33 : scene;
    if (row >= std::size(kStageBounds)) {
        return;  // a scene without bounds leaves the figure where it is
    }
    const StageBounds& b = kStageBounds[row];
    position[0]          = std::min(std::max(position[0], float(b.xMin)), float(b.xMax));
    position[2]          = std::min(std::max(position[2], float(b.zMin)), float(b.zMax));
}

// Ends a running pose and drops waiting walk and pose requests before the walk begins. The new
// walk is free: it goes on until UpdateWalk names an end point or something else stops it.
void CDancer::StartWalk(uint8_t direction) {
    walkRequest = 0;
    poseRequest = 0;
    StopMotion(m_model);
    ResumeIdle();
    posePlaying   = 0;
    walkDirection = direction;
    // A walk that already has a target does not leave here but starts again as a free one. A free
    // walk keeps its lastWalkTime, so the time since the last step still counts, now along the new
    // direction.
    if (walking != 0 && stopAtTarget == 0) {
        return;  // already walking freely: only turn
    }
    walking                = 1;
    stopAtTarget           = 0;
    // The clock must start here, or the first step would cover the time spent standing: after 2000
    // ms at walkSpeed 1 the figure would jump 40 units.
    lastWalkTime           = SceneNowMs();
    // The first flag set wins, so the order of this chain decides when several are set: raisedFlag
    // together with flagB gives 44, not 49.
    const int32_t category = raisedFlag != 0 ? 44
                             : flagC != 0    ? 59
                             : flagE != 0    ? 60
                             : flagF != 0    ? 104
                             : flagD != 0    ? 106
                             : flagB != 0    ? 49
                             : flagG != 0    ? 61
                                             : 6;
    if (m_model != nullptr && g_pMotionLib != nullptr) {
        m_model->PlayMotion(g_pMotionLib->GetRandomMotion(category, gender != 0), 1, 1, 0, 0, -1,
                            -1);
    }
}

namespace {
// The axis a walk direction moves along, and its sign: 0 +z, 1 -x, 2 -z, 3 +x.
int32_t WalkAxis(int32_t direction) {
    // The result also indexes a float[3] position, so x is 0 and z is 2; 1 would be the height.
    return direction == 1 || direction == 3 ? 0 : 2;
}
float WalkSign(int32_t direction) {
    return direction == 0 || direction == 3 ? 1.0f : -1.0f;
}
float& Axis(Vec3& v, int32_t axis) {
    return axis == 0 ? v.x : v.z;
}
}  // namespace

// Gives a running walk its end point. Only the coordinate along the walking axis is compared or
// corrected; the other one stays as it is. A figure that is not walking keeps its place, though
// the request is still cleared.
void CDancer::UpdateWalk(const float target[3]) {
    walkRequest = 0;
    if (walking == 0) {
        return;
    }
    const int32_t axis  = WalkAxis(walkDirection);
    const float   sign  = WalkSign(walkDirection);
    const float   goal  = target[axis];
    float&        coord = Axis(basePosition, axis);
    // Multiplying by the sign makes "ahead" positive for either direction. Walking toward -x from
    // 50 to a goal of 20 gives (20 - 50) * -1 = 30, so the walk goes on; a goal of 60 gives -10,
    // so the figure is put back at 60 and stops.
    if ((goal - coord) * sign > 0.0f) {
        stopAtTarget = 1;
        walkTarget   = {target[0], target[1], target[2]};
    } else {
        coord   = goal;
        walking = 0;
    }
    if (stopAtTarget == 0 && walking == 0) {
        PlayIdleMotion(1);
    }
}

// Advances the walk by elapsed time and then places both figures. The placement also runs while
// standing, so a change of stepOffset or basePosition shows without a walk.
void CDancer::UpdateWalkMove() {
    if (walking != 0) {
        SetFacing(static_cast<uint8_t>(walkDirection));
        const uint32_t now      = SceneNowMs();
        // walkSpeed is the distance covered in 50 ms: a speed of 2 over 16 ms moves 2 * 16 * 0.02
        // = 0.64 units. The unsigned difference stays right when the millisecond clock wraps.
        const float    distance = walkSpeed * static_cast<float>(now - lastWalkTime) * 0.02f;
        lastWalkTime            = now;
        const int32_t axis      = WalkAxis(walkDirection);
        const float   sign      = WalkSign(walkDirection);
        Axis(basePosition, axis) += sign * distance;
        float position[3] = {basePosition.x, basePosition.y, basePosition.z};
        // The bounds are applied before the arrival test below, so in a scene with bounds a target
        // has to lie inside them to end the walk.
        ClampToStage(position);
        basePosition = {position[0], position[1], position[2]};
        // Reaching or passing the target counts as arrival, since a step seldom lands on it
        // exactly. The coordinate is then set to the target, so the end point does not depend on
        // the frame rate.
        if (stopAtTarget != 0 &&
            (Axis(basePosition, axis) - Axis(walkTarget, axis)) * sign >= 0.0f) {
            Axis(basePosition, axis) = Axis(walkTarget, axis);
            walking                  = 0;
            stopAtTarget             = 0;
            PlayIdleMotion(1);
        }
    }
    if (m_model != nullptr) {
        m_model->SetPositionXYZ(basePosition.x + stepOffset.x, basePosition.y + stepOffset.y + 1.0f,
                                basePosition.z + stepOffset.z);
    }
    if (m_companion != nullptr) {
        const uint8_t team  = RoomTeamMode();
        // Modes 1, 2 and 7 keep the companion straight behind the dancer; otherwise it stands 15
        // units to the side as well.
        const float   aside = team == 1 || team == 2 || team == 7 ? 0.0f : -15.0f;
        m_companion->SetPositionXYZ(basePosition.x + aside + stepOffset.x,
                                    basePosition.y + 1.0f + stepOffset.y,
                                    basePosition.z - 10.0f + stepOffset.z);
    }
}

// Sets rotation and height first, then the glide offset, then the companion, and takes the walk
// step last. Without a model it stops after the height, so neither glide nor walk advances from
// here.
void CDancer::Update() {
    const Quat turn = QuatRotationAxis({0, 1, 0}, yaw * kDegreesToRadians);
    if (m_companion != nullptr) {
        m_companion->SetRotation(turn);
    }
    if (raisedFlag != 0) {
        // Comparing with raiseHeight makes the lift a single change. m_effect79Shown outlasts it,
        // so losing and regaining height does not create the effect again while the flag stays
        // set.
        if (raiseAllowed != 0 && basePosition.y != raiseHeight) {
            basePosition.y = raiseHeight;
            if (!m_effect79Shown) {
                m_effect79Shown = true;
                EmitterCreate(m_effect79, 79, 2, 0, nullptr);
            }
        }
    } else {
        basePosition.y = 0.0f;
    }
    if (m_model == nullptr) {
        return;
    }
    // glideT runs down to 0 and is held there, so the offset cannot pass its target. With a rate
    // of 0.002 a frame of 16 ms takes off 0.032.
    if (glideT > 0.0f) {
        glideT = std::max(0.0f, glideT - glideRate * static_cast<float>(SceneFrameDeltaMs()));
    }
    // Blends between the two ends: glideT 1 gives glideStart, 0.5 the middle, 0 exactly
    // glideTarget.
    stepOffset = glideTarget + (glideStart - glideTarget) * glideT;
    m_model->SetRotation(turn);
    m_model->SetPosition(basePosition + stepOffset);

    if (m_companion != nullptr) {
        Vec3          at   = basePosition;
        const uint8_t team = RoomTeamMode();
        const bool    hunt = g_pRoomData != nullptr && g_pRoomData->m_subKind == 2;
        // In a hunt even modes 1, 2 and 7 skip this fixed place, so that the companion can
        // approach and retreat.
        if ((team == 1 || team == 2 || team == 7) && !hunt) {
            at.z -= 10.0f;
        } else if (companionApproach != 0 || companionRetreat != 0) {
            // The move lasts 300 ms; capping the elapsed time holds the end position until the
            // flags change.
            const int32_t e =
                static_cast<int32_t>(std::min<uint32_t>(SceneNowMs() - companionMoveStart, 300));
            if (companionApproach != 0) {
                // Goes from 0 to -15 in x and from -30 to +20 in z, in whole units because the
                // division is integer. At 150 ms x is -7 and z is 25 - 30 = -5.
                at.x -= static_cast<float>(e * 15 / 300);
                at.z += static_cast<float>(e * 50 / 300 - 30);
            } else {
                // The same path backwards: it begins at -15 and +20, where the approach ended, and
                // finishes at 0 and -30. If both flags are set the approach wins.
                at.x -= static_cast<float>(15 - e * 15 / 300);
                at.z += static_cast<float>(20 - e * 50 / 300);
            }
        } else {
            at.x -= 30.0f;
            at.z -= 10.0f;
        }
        if (companionRaisedFlag != 0) {
            // The copied position already holds the dancer's height, so raiseHeight is added only
            // from the floor. Otherwise a companion beside a raised dancer would be lifted twice.
            if (companionRaiseAllowed != 0 && at.y == 0.0f) {
                at.y += raiseHeight;
            }
        } else {
            // A companion that is not raised stays on the floor even when the dancer is in the
            // air.
            at.y = 0.0f;
        }
        m_companion->SetPosition(at + stepOffset);
    }
    UpdateWalkMove();
}

// Takes only x and z from the bone and uses a fixed height, so the point does not bob with the
// motion. The depth goes to screenDepth, which keeps its former value when there is no model or
// bone.
void CDancer::GetScreenPos(float out[2]) {
    if (m_model == nullptr || m_boneRoot == nullptr) {
        out[0] = out[1] = 0.0f;
        return;
    }
    const Vec3  root   = BonePos(m_boneRoot);
    const float height = raisedFlag != 0 && raiseAllowed != 0 ? 85.0f : 70.0f;
    ProjectToScreen({root.x, height, root.z}, out, &screenDepth);
}

// The height is fixed at 40 whatever bone is named; the bone supplies x and z. A missing
// companion, skeleton or bone gives the corner 0, 0, and UpdateHuntMarks places its panel at
// whatever comes back.
void CDancer::GetCompanionScreenPos(float out[2], const char* boneName) {
    HierarchyBone* const bone = m_companion != nullptr && m_companion->GetHierarchy() != nullptr
                                    ? m_companion->GetHierarchy()->FindBone(boneName)
                                    : nullptr;
    if (bone == nullptr) {
        out[0] = out[1] = 0.0f;
        return;
    }
    const Vec3 at = BonePos(bone);
    ProjectToScreen({at.x, 40.0f, at.z}, out, nullptr);
}

// --- poses and one-off motions ---------------------------------------------------------------

void CDancer::PlayMotion(CMotionResource* motion) {
    // The second argument is the loop flag, as PlayAtFrameStep passes it, so this motion runs
    // once.
    if (m_model != nullptr) {
        m_model->PlayMotion(motion, 0, 1, 0, 0, -1, -1);
    }
}

// The request is cleared before the test, so one that comes during a pose is dropped, not kept for
// later. posePlaying then blocks further poses until it is reset, as StopPose and StartWalk do.
void CDancer::PlayPoseMotion(CMotionResource* motion) {
    poseRequest = 0;
    if (posePlaying != 0) {
        return;
    }
    StopWalking();
    posePlaying = 1;
    PlayMotion(motion);
}

void CDancer::PlayPose(uint8_t index) {
    PlayPoseMotion(g_pMotionLib != nullptr ? g_pMotionLib->GetMotion(1, index, gender != 0)
                                           : nullptr);
}

void CDancer::PlayDollWalk(uint8_t n) {
    PlayPoseMotion(g_pMotionLib != nullptr ? g_pMotionLib->GetDollWalkMotion(n) : nullptr);
}

void CDancer::PlayDollMotion(uint8_t n) {
    PlayPoseMotion(g_pMotionLib != nullptr ? g_pMotionLib->GetDollMotion(n) : nullptr);
}

void CDancer::StopPose() {
    poseRequest = 0;
    StopMotion(m_model);
    ResumeIdle();
    posePlaying = 0;
}

// --- the hunt's motions ----------------------------------------------------------------------

void CDancer::PlayMotionFrom(CMotionResource* motion, uint32_t start, float speed) {
    // Plays from a point inside the motion to its end. start is in thousandths of the motion's
    // time unit: 1500 begins at 1.5.
    if (m_model == nullptr || motion == nullptr) {
        return;
    }
    DancerMotionPlayer(m_model)->m_speed = speed * 0.04f;
    // The last two arguments go together: a gender other than 0 passes 1 and 0, gender 0 passes -1
    // and -1. The hunt motions below use the same pairing.
    const int32_t target                 = gender != 0 ? 1 : -1;
    m_model->PlayMotion(motion, 0, 1, static_cast<float>(start) * 0.001f, motion->GetLength(),
                        target, target == -1 ? -1 : 0);
}

// The lookup passes false for the gender; the dancer's own gender enters only through the target
// arguments. PlayMissMotion uses the same category 41 but takes entry 0 instead of a random one.
void CDancer::PlayHuntAttack(float speed) {
    if (m_model == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    DancerMotionPlayer(m_model)->m_speed = speed * 0.04f;
    const int32_t target                 = gender != 0 ? 1 : -1;
    m_model->PlayMotion(g_pMotionLib->GetRandomMotion(41, false), 0, 1, 0, 0, target,
                        target == -1 ? -1 : 0);
}

// Does nothing while a motion is playing, so it can be called repeatedly and an attack still runs
// to its end.
void CDancer::PlayHuntIdle() {
    if (m_model == nullptr || DancerMotionPlaying(m_model) || g_pMotionLib == nullptr) {
        return;
    }
    // The companion's moves are cleared before Rearm, so the next Update puts it at a resting
    // place. PlayCompanionHuntIdle does the same, and whichever idle gets here first does the
    // work.
    if (rearmPending != 0) {
        companionApproach = companionRetreat = companionThird = 0;
        Rearm();
    }
    const int32_t target = gender != 0 ? 1 : -1;
    m_model->PlayMotion(g_pMotionLib->GetRandomMotion(IdleCategory(), gender != 0), 0, 1, 0, 0,
                        target, target == -1 ? -1 : 0);
}

void CDancer::PlayCompanionMotionFrom(const DancerCompanion& companion, CMotionResource* motion,
                                      uint32_t start, float speed) {
    if (m_companion == nullptr || motion == nullptr) {
        return;
    }
    DancerMotionPlayer(m_companion)->m_speed = speed * 0.04f;
    int32_t target                           = -1;
    // At level 3 the pet's kind picks the target: 1000120 passes 3 and 0. A kind not listed plays
    // nothing, and other levels keep -1 and -1.
    if (companion.petLevel == 3) {
        switch (companion.petKind) {
            case 1000120:
                target = 3;
                break;
            case 1000121:
                target = 2;
                break;
            case 1000122:
                target = 4;
                break;
            case 1000123:
                target = 5;
                break;
            default:
                return;
        }
    }
    m_companion->PlayMotion(motion, 0, 1, static_cast<float>(start) * 0.001f, motion->GetLength(),
                            target, target == -1 ? -1 : 0);
}

void CDancer::PlayMissMotion(float speed) {
    CMotionPlayer* const player = DancerMotionPlayer(m_model);
    if (player == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    player->m_speed      = speed * 0.04f;
    const int32_t target = gender != 0 ? 1 : -1;
    m_model->PlayMotion(g_pMotionLib->GetMotion(41, 0, false), 0, 1, 0, 0, target,
                        target == -1 ? -1 : 0);
}

// Picks its motion by the same numbers as PlayCompanionHuntAttack: 12 for a pet with a level, a
// random one of kind group 4 otherwise. A petKind of 0 means there is nothing to play.
void CDancer::PlayCompanionMissMotion(const DancerCompanion& companion, float speed) {
    CMotionPlayer* const player = DancerMotionPlayer(m_companion);
    if (player == nullptr || companion.petKind == 0 || g_pMotionLib == nullptr) {
        return;
    }
    player->m_speed = speed * 0.04f;
    // The pack is made current before the motion is asked for, so the calls below run with it
    // selected.
    SetCurrentPack("Datas\\KXMotion.bin");
    if (companion.petLevel != 0) {
        m_companion->PlayPetMotion(12, static_cast<uint32_t>(companion.petKind), companion.petLevel,
                                   0, 1, false);
    } else {
        m_companion->PlayMotion(
            g_pMotionLib->GetRandomKindMotion(4, static_cast<uint32_t>(companion.petKind)), 0, 1, 0,
            0, -1, -1);
    }
}

// frameStep goes to the player unscaled, unlike the hunt motions, which multiply their speed by
// 0.04: a hunt speed of 1 equals a frameStep of 0.04.
void CDancer::PlayAtFrameStep(CMotionResource* motion, float frameStep, int32_t loop) {
    CMotionPlayer* const player = DancerMotionPlayer(m_model);
    if (player == nullptr || motion == nullptr) {
        return;
    }
    player->m_speed = frameStep;
    m_model->PlayMotion(motion, loop, 1, 0, 0, -1, -1);
}

void CDancer::PlayEndMotion(CMotionResource* motion, float frameStep) {
    PlayAtFrameStep(motion, frameStep, 0);
}

void CDancer::PlayEndIdle(CMotionResource* motion, float frameStep) {
    PlayAtFrameStep(motion, frameStep, 1);
}

bool CDancer::IsMotionPlaying() const {
    return DancerMotionPlaying(m_model);
}

// Waits for the companion's current motion as PlayHuntIdle does for the dancer's, then plays 22
// for a pet with a level or entry 0 of kind group 0.
void CDancer::PlayCompanionHuntIdle(const DancerCompanion& companion) {
    if (m_companion == nullptr || companion.petKind == 0 || DancerMotionPlaying(m_companion) ||
        g_pMotionLib == nullptr) {
        return;
    }
    if (rearmPending != 0) {
        companionApproach = companionRetreat = companionThird = 0;
        Rearm();
    }
    SetCurrentPack("Datas\\KXMotion.bin");
    if (companion.petLevel != 0) {
        m_companion->PlayPetMotion(22, static_cast<uint32_t>(companion.petKind), companion.petLevel,
                                   0, 1, false);
    } else {
        m_companion->PlayMotion(
            g_pMotionLib->GetKindMotion(0, static_cast<uint32_t>(companion.petKind), 0), 0, 1, 0, 0,
            -1, -1);
    }
}

void CDancer::PlayCompanionHuntAttack(const DancerCompanion& companion, float speed) {
    if (m_companion == nullptr || companion.petKind == 0 || g_pMotionLib == nullptr) {
        return;
    }
    DancerMotionPlayer(m_companion)->m_speed = speed * 0.04f;
    SetCurrentPack("Datas\\KXMotion.bin");
    if (companion.petLevel != 0) {
        m_companion->PlayPetMotion(12, static_cast<uint32_t>(companion.petKind), companion.petLevel,
                                   0, 1, false);
    } else {
        m_companion->PlayMotion(
            g_pMotionLib->GetRandomKindMotion(4, static_cast<uint32_t>(companion.petKind)), 0, 1, 0,
            0, -1, -1);
    }
}
