/*
 * Builds the pet, baby and fairy from the player's record, moves them around or after their owner,
 * and runs the expression billboards and name tags. The follow updates share one stepping routine,
 * which walks a companion to its target and then settles it: it idles, takes its resting direction
 * and drops the flag that let it follow. The motion updates read those same flags, so they start a
 * new idle only when no follow holds the companion. Expressions run as a small state machine that
 * advances by at most one step per call, timed by the scene clock. The create calls must come
 * before expressions or tags can show, because they make the billboards and the tag.
 */
#include "avatar/RoomAvatar.h"

// The companions of a room avatar: the pet or mount, the baby and the zodiac fairy (a model
// for marks 12 and 13, an effect for the twelve signs). Pet and baby follow a walking owner
// and rest beside a standing one; the fairy follows a walking owner and otherwise circles it,
// bobbing, in states drawn every few seconds. Pet and baby show expression sequences drawn
// from their two values.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/BillboardAnim.h"
#include "avatar/Dancer_local.h"
#include "avatar/MotionLib.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/CrtRand.h"
#include "system/BillboardSet.h"
#include "system/PackFile.h"
#include "system/SceneTime.h"
#include "system/UIPicMgr.h"

namespace {

constexpr float kPi = 3.14159265f;

// The frames both billboards hold when they are made and again after each sequence is reset.
constexpr const char* kEmptyExpr = "room\\empty.an";

// Both ends of the range count as a baby kind; the idle motion and the billboard placement skip a
// baby outside it.
bool IsBabyKind(int32_t kind) {
    return kind >= 1100000 && kind <= 1109999;
}

// The companion's facing once it stands beside its owner, by the owner's direction.
float RestYaw(int32_t direction) {
    // Masking with 3 keeps the index inside the table for any direction, so 5 reads entry 1 and -1
    // reads entry 3. The last entry is three quarters of a turn.
    static constexpr float kYaw[4] = {kPi, kPi / 2, 0.0f, 4.712389f};
    return kYaw[direction & 3];
}

// Turns a follower at (fx, fz) towards (tx, tz); unchanged when it stands on the target.
void FaceTowards(float fx, float fz, float tx, float tz, float* yaw) {
    // The differences run from target to follower, so yaw 0 means the target lies towards smaller
    // z. The arctangent covers only half a circle, and the added half turn supplies the rest: from
    // (0, 0) to (10, 10) both differences are -10, which gives 45 + 180 = 225 degrees. The
    // branches for dz of zero avoid the division.
    const float dz = fz - tz;
    const float dx = fx - tx;
    if (dz < 0.0f) {
        *yaw = std::atan(dx / dz) + kPi;
    } else if (dz > 0.0f) {
        *yaw = std::atan(dx / dz);
    } else if (dx > 0.0f) {
        *yaw = kPi / 2;
    } else if (dx < 0.0f) {
        *yaw = -kPi / 2;
    }
}

// Height counts too, so a companion far above or below its target has not arrived even when it
// stands at the same x and z.
float Distance(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// One hundredth of the way to the target, at the target's height; none within 5.
Vec3 FollowStep(Vec3 from, Vec3 target, float d) {
    if (d < 5.0f) {
        return from;
    }
    // The step is a share of the remaining way and is taken per call, not per unit of time. From
    // 100 away the first call moves 1, the next 0.99, and about 300 calls pass before the distance
    // falls under 5. The height is not eased but taken over at once.
    return {from.x + (target.x - from.x) * 0.01f, target.y, from.z + (target.z - from.z) * 0.01f};
}

// Brings v into [lo, hi] by steps of `step`, at most 11 of them; `fallback` when still out.
float BringInto(float v, float step, float lo, float hi, float fallback) {
    // The sign of the step is ignored; it is turned towards the range. A small or zero step may
    // not get there in 11 tries, and then the fallback applies: 0.16 with a step of 0.16 reaches
    // only 1.92, short of a lower bound of 5.
    for (int32_t i = 0; i < 11 && (v < lo || v > hi); ++i) {
        v += v < lo ? std::fabs(step) : -std::fabs(step);
    }
    return v < lo || v > hi ? fallback : v;
}

// A companion's busy mark falls once its motion stops; a companion neither busy nor held by a
// follow whose motion stopped idles again.
bool CompanionMotionEnded(CAvatarModel* companion, uint8_t& busy, bool held) {
    // Without a motion player nothing counts as stopped, so the busy mark stays and no idle is
    // requested.
    const CMotionPlayer* const p       = DancerMotionPlayer(companion);
    const bool                 stopped = p != nullptr && !p->IsPlaying();
    if (busy != 0) {
        if (stopped) {
            busy = 0;
        }
        // Clearing the mark and asking for an idle never happen in the same call; the idle comes
        // on the next call if the motion is still stopped.
        return false;
    }
    return !held && stopped;
}

// One step of a companion after its owner: turned towards the target, a hundredth of the way
// there when walkable; on unwalkable ground it settles once (with a model only, where
// `stuckNeedsModel`), and on arrival beside a standing owner it settles too.
template <class Place, class Settle>
void StepFollower(const CRoomAvatar& owner, Vec3 target, Vec3& position, float& yaw, int32_t& stuck,
                  int32_t& arriveIdle, bool hasModel, bool stuckNeedsModel, Place place,
                  Settle settle) {
    // The yaw is set before either settle call, because settling replaces it with the resting
    // direction.
    FaceTowards(position.x, position.z, target.x, target.z, &yaw);
    // Measured before the move, so the arrival test below judges where the companion stood at the
    // start of this call.
    const float d         = Distance(position, target);
    const Vec3  candidate = FollowStep(position, target, d);
    const bool  standing  = owner.walkState == 0;
    // The walk mask is asked about the new spot, not the current one. A refused step leaves the
    // position unchanged, and the companion tries again on the next call that gets this far.
    if (owner.IsWalkableAt(candidate.x, candidate.y, candidate.z)) {
        position = candidate;
        place();
        stuck = 0;
    } else if ((hasModel || !stuckNeedsModel) && stuck == 0 && standing) {
        // The mark keeps a blocked companion from settling again on every call; the next walkable
        // step clears it.
        stuck = 1;
        settle();
    }
    // Arrival settles once per raised arriveIdle, which must be set to 1 again before another
    // arrival can settle. While the owner still walks, the flag is kept for later.
    if (d <= 5.0f && hasModel && arriveIdle != 0 && standing) {
        arriveIdle = 0;
        settle();
    }
}

}  // namespace

bool CRoomAvatar::HasFairy() const {
    // A fairy is either a model or the effect in emitter 10, and callers rely on this: when this
    // is true and there is no model, the emitter exists.
    return fairyModel != nullptr || emitters[10].IsCreated();
}

void CRoomAvatar::PlayPetIdleMotion() {
    const CAvatarInfo* const pet = player != nullptr ? player->GetCarriedPet() : nullptr;
    if (petModel == nullptr || pet == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    // Kinds below 1000120 draw a random motion from the library, and kinds above 1000121 play
    // theirs from the pet motion pack by kind, stage and the owner's gender. The two kinds
    // between, 1000120 and 1000121, get no idle here.
    if (pet->kind < 1000120) {
        petModel->PlayMotion(g_pMotionLib->GetRandomKindMotion(0, uint32_t(pet->kind)), 1, 1, 0, 0,
                             -1, -1);
    } else if (pet->kind > 1000121) {
        // The chosen pack is shared state, so each load here is followed by a reset before
        // anything else runs; an early return between the two would leave the wrong pack selected.
        SetCurrentPack("Datas\\petmotion.bin");
        petModel->PlayPetMotion(0, uint32_t(pet->kind), pet->stage, 0, 1, gender == 1);
        ResetCurrentPack();
    }
}

void CRoomAvatar::PlayBabyIdleMotion() {
    const CAvatarLook* const baby = player != nullptr ? player->GetBaby() : nullptr;
    if (babyModel != nullptr && baby != nullptr && IsBabyKind(baby->kind) &&
        g_pMotionLib != nullptr) {
        babyModel->PlayMotion(g_pMotionLib->GetRandomBabyMotion(1, baby->kind), 1, 1, 0, 0, -1, -1);
    }
}

void CRoomAvatar::CreatePet() {
    CAvatarInfo* const pet = player != nullptr ? player->GetCarriedPet() : nullptr;
    // Without a carried pet the call does nothing, so an earlier pet model stays; removing it is
    // the job of DestroyPet.
    if (pet == nullptr) {
        return;
    }
    // The avatar owns the model, so the old one is deleted before its replacement is made. The
    // billboards are made anew as well, while the name tag is kept and only renamed.
    delete petModel;
    SetCurrentPack("Datas\\petavatar.bin");
    petModel = CreatePetModel(*pet, true, 0);
    ResetCurrentPack();
    LinkBesideFigure(petModel);
    MakeExprBillboards(true);
    MakeNameTag(petNameTag, pet->name);
}

void CRoomAvatar::DestroyPet() {
    // The tag is hidden, not deleted, because owning states may have linked its control into their
    // screen; the next CreatePet renames and shows the same tag.
    if (petModel != nullptr && petNameTag != nullptr) {
        petNameTag->Show(false);
    }
    delete petModel;
    petModel = nullptr;
}

void CRoomAvatar::CreateBaby() {
    CAvatarLook* const baby = player != nullptr ? player->GetBaby() : nullptr;
    if (baby == nullptr) {
        return;
    }
    // Same order as for the pet: old model out, load from the baby pack, pack reset, then linking,
    // billboards and tag.
    delete babyModel;
    SetCurrentPack("Datas\\Baby\\BabyAvatar.bin");
    babyModel = CreateBabyModel(*baby);
    ResetCurrentPack();
    LinkBesideFigure(babyModel);
    MakeExprBillboards(false);
    MakeNameTag(babyNameTag, baby->name);
}

void CRoomAvatar::DestroyBaby() {
    if (babyModel != nullptr && babyNameTag != nullptr) {
        babyNameTag->Show(false);
    }
    delete babyModel;
    babyModel = nullptr;
}

void CRoomAvatar::CreateFairy() {
    if (player == nullptr) {
        return;
    }
    delete fairyModel;
    fairyModel = nullptr;
    // Both emitters are cleared before the mark is read, so a change from a sign effect to a
    // model, or back, does not leave the former effect beside the new fairy.
    EmitterReset(emitters[11]);
    if (emitters[10].IsCreated()) {
        EmitterReset(emitters[10]);
    }
    fairyPosition      = position + Vec3{6.0f, 10.0f, 6.0f};
    const uint8_t mark = player->constellationMark;
    const Vec3    scale{3.5f, 3.5f, 3.5f};
    if (mark <= 11) {
        // The effect number follows from the mark: mark 0 uses 210, mark 5 uses 215 and mark 11
        // uses 221.
        EmitterCreate(emitters[10], 210 + mark, 2, 0, nullptr);
        EmitterPlace(emitters[10], fairyPosition, {}, scale);
    } else if (mark == 12 || mark == 13) {
        SetCurrentPack("Datas\\Baby\\ZodiacAngel\\Avatar.bin");
        fairyModel = CreateFairyModel(mark);
        ResetCurrentPack();
        LinkBesideFigure(fairyModel);
        if (fairyModel != nullptr) {
            fairyModel->SetPosition(fairyPosition);
        }
        // The model's companion effect sits in emitter 11, apart from emitter 10, whose presence
        // means that the fairy itself is an effect. Marks above 13 make neither.
        EmitterCreate(emitters[11], mark == 12 ? 224 : 225, 2, 0, nullptr);
    }
    fairyNewState = 0;
}

void CRoomAvatar::CreateCustomerModel(int32_t index) {
    delete customerModel;
    SetCurrentPack("Datas\\customeravatar.bin");
    // The leading :: picks the free builder function; without it the name would find this method
    // itself.
    customerModel = ::CreateCustomerModel(index);
    ResetCurrentPack();
    LinkBesideFigure(customerModel);
    if (customerModel != nullptr) {
        customerModel->SetScale(1.3f, 1.3f, 1.3f);
    }
}

CAvatarModel* CRoomAvatar::TakeCustomerModel() {
    CAvatarModel* const taken = customerModel;
    // The model is unlinked from its scene parent before it is handed over, and the pointer is
    // cleared so that ownership passes wholly to the caller. Null comes back when there was no
    // customer.
    if (taken != nullptr && taken->GetParent() != nullptr) {
        taken->GetParent()->RemoveChild(taken);
    }
    customerModel = nullptr;
    return taken;
}

void CRoomAvatar::CompanionHeadScreenPos(CAvatarModel* companion, float raise, bool thirdBone,
                                         float* depth, int32_t out[2]) {
    // Callers get (0, 0) when there is no model, hierarchy or head bone, and in those cases the
    // stored depth keeps its last value.
    out[0] = out[1] = 0;
    if (companion == nullptr || companion->GetHierarchy() == nullptr) {
        return;
    }
    CHierarchyResource* const bones = companion->GetHierarchy();
    const HierarchyBone*      head  = bones->FindBone("Bip01_Head");
    // Skeletons name the head differently, so the names are tried in turn; the third is tried only
    // when the caller allows it, which the pet does and the baby does not.
    head                            = head != nullptr ? head : bones->FindBone("Bip01_Head01");
    head = head != nullptr || !thirdBone ? head : bones->FindBone("Bone02");
    if (head == nullptr) {
        return;
    }
    Vec3 p = BonePosition(head);
    p.y += raise;
    float screen[2];
    ProjectToScreen(p, screen, depth);
    out[0] = int32_t(screen[0]);
    out[1] = int32_t(screen[1]);
}

void CRoomAvatar::GetPetHeadScreenPos(int32_t out[2]) {
    CompanionHeadScreenPos(petModel, 19.0f, true, &petDepth, out);
}

void CRoomAvatar::GetBabyHeadScreenPos(int32_t out[2]) {
    CompanionHeadScreenPos(babyModel, 15.0f, false, &babyDepth, out);
}

void CRoomAvatar::SetPet(CAvatarInfo* pet) {
    if (player != nullptr) {
        for (size_t i = 0; pet != nullptr && i < PLAYER_MAX_PETS; ++i) {
            // The pet is matched by address, so a pet from outside the record changes no
            // selection. The placement below is reset in either case.
            if (player->GetPet(i) == pet) {
                player->SetCarriedPet(i);  // only ever one of the record's own pets
            }
        }
        if (pet == nullptr) {
            player->ClearCarriedPet();
        }
    }
    oneShotBusy = couplePoseBusy = 0;
    petFollow = petPositionSet = 0;
    petPlacePending = petArriveIdle = 1;
    // The pet starts 20 units behind on z, or on the owner's own spot when the walk mask refuses
    // that point, so it never begins on ground it could not leave by following.
    const Vec3 behind{position.x, position.y, position.z - 20.0f};
    petPosition    = IsWalkableAt(behind.x, behind.y, behind.z) ? behind : position;
    petPositionSet = 1;
}

void CRoomAvatar::SetBaby(CAvatarLook* baby) {
    (void)baby;  // the record keeps its own baby; the caller has replaced it
    oneShotBusy = couplePoseBusy = 0;
    babyBusy = 0, babyFollow = 0;
    babyPlacePending = babyArriveIdle = babyMoved = 1;
    const Vec3 behind{position.x, position.y, position.z - 20.0f};
    babyPosition   = IsWalkableAt(behind.x, behind.y, behind.z) ? behind : position;
    petPositionSet = 0;
}

void CRoomAvatar::UpdatePetFollow(float x, float y, float z) {
    // Settling clears this flag, so once the pet rests the calls do nothing until something sets
    // it again.
    if (petMoving == 0) {
        return;
    }
    StepFollower(
        *this, {x, y, z}, petPosition, petYaw, petStuck, petArriveIdle, petModel != nullptr, false,
        [this] {
            if (petModel != nullptr) {
                petModel->SetPosition(petPosition);
            }
        },
        [this] {
            // Settling works without a model too: the idle is skipped, but the flags still fall
            // and the follow ends.
            PlayPetIdleMotion();
            petMoving = 0, petBusy = 0;
            petYaw = RestYaw(direction);
        });
}

void CRoomAvatar::UpdateBabyFollow(float x, float y, float z) {
    // This flag does for the baby what petMoving does for the pet: it lets the follow run and is
    // dropped on settling.
    if (babyFollowEnabled == 0) {
        return;
    }
    StepFollower(
        *this, {x, y, z}, babyPosition, babyYaw, babyStuck, babyArriveIdle, babyModel != nullptr,
        false,
        [this] {
            if (babyModel != nullptr) {
                babyModel->SetPosition(babyPosition);
            }
        },
        [this] {
            // A babyId of -1 suppresses only the motion; the follow still ends.
            if (player != nullptr && player->babyId != -1) {
                PlayBabyIdleMotion();
            }
            babyFollowEnabled = 0, babyBusy = 0;
            babyYaw = RestYaw(direction);
        });
}

void CRoomAvatar::UpdateFairyFollow(float x, float y, float z) {
    if (fairyState == 0) {
        return;
    }
    StepFollower(
        *this, {x, y, z}, fairyPosition, fairyYaw, fairyStuck, fairyArriveIdle,
        fairyModel != nullptr, true,
        [this] {
            // Whichever form the fairy has is moved, the model first and otherwise the effect.
            if (fairyModel != nullptr) {
                fairyModel->SetPosition(fairyPosition);
            } else if (emitters[10].IsCreated()) {
                EmitterPlace(emitters[10], fairyPosition, {}, {3.5f, 3.5f, 3.5f});
            }
        },
        [this] {
            const uint8_t mark = player != nullptr ? player->constellationMark : 0;
            if (g_pMotionLib != nullptr && (mark == 12 || mark == 13)) {
                // The model needs no null test here, because the follower was started with
                // stuckNeedsModel set and arrival also requires a model, so settling cannot run
                // without one.
                fairyModel->PlayMotion(g_pMotionLib->GetRandomFairyMotion(0, mark), 1, 1, 0, 0, -1,
                                       -1);
            }
            fairyState = 0;
            fairyYaw   = RestYaw(direction);
        });
}

void CRoomAvatar::UpdateFairyWander() {
    if (!HasFairy()) {
        return;
    }
    const uint8_t kind = player != nullptr ? player->constellationMark : 0;
    if (walkState != 0) {
        if (fairyModel != nullptr && g_pMotionLib != nullptr) {
            fairyModel->PlayMotion(g_pMotionLib->GetRandomFairyMotion(1, kind), 1, 1, 0, 0, -1, -1);
        }
        return;
    }
    const uint32_t now = SceneNowMs();
    // The unsigned difference stays right when the clock wraps. The new interval is 0 to 9 whole
    // seconds, and a draw of 0 means another state is drawn on the next call.
    if (now - fairyStateTime >= fairyStateInterval) {
        fairyStateTime     = now;
        const int32_t r    = CrtRand() % 100;
        fairyStateInterval = uint32_t(CrtRand() % 10) * 1000;
        // Out of 100, 20 draws rest (0), 30 circle one way (2), 30 circle the other way (3) and 20
        // play the special motion (4). State 1 is never drawn here.
        fairyState         = r < 20 ? 0 : r < 50 ? 2 : r < 80 ? 3 : 4;
        fairyNewState      = 1;
    }
    if (fairyState == 1) {
        return;  // following
    }
    // States 0 and 4 keep the position and this neutral turn; only the circling states compute an
    // angle.
    float angle = 0.0f;
    Quat  turn  = QuatRotationAxis({0.0f, 1.0f, 0.0f}, 0.0f);
    if (fairyState == 2 || fairyState == 3) {
        angle = StepFairyWander(fairyState == 2 ? 1.0f : -1.0f);
        turn  = QuatRotationAxis({0.0f, 1.0f, 0.0f}, fairyState == 2 ? kPi - angle : angle);
    }
    if (fairyModel != nullptr) {
        fairyModel->SetPosition(fairyPosition);
        fairyModel->SetRotation(turn);
        const CMotionPlayer* const p = DancerMotionPlayer(fairyModel);
        // A new motion starts when the state has just changed or the last one ran out. The mark is
        // cleared only once a motion was requested, so a missing library leaves it pending.
        if (g_pMotionLib != nullptr && (fairyNewState != 0 || (p != nullptr && !p->IsPlaying()))) {
            fairyModel->PlayMotion(
                g_pMotionLib->GetRandomFairyMotion(fairyState == 4 ? 2 : 0, kind), 1, 1, 0, 0, -1,
                -1);
            fairyNewState = 0;
        }
    } else {
        const float degrees = fairyState == 2 || fairyState == 3 ? angle * 57.29578f : 0.0f;
        // HasFairy was true and there is no model, so emitter 10 exists at this point.
        EmitterPlace(emitters[10], fairyPosition, {0.0f, degrees, 0.0f}, {3.5f, 3.5f, 3.5f});
    }
}

// Moves the fairy in polar form around its owner: angle and radius are read from the current
// position, nudged by random speeds, limited and turned back into a position. The speeds are drawn
// anew on each call and scaled by the elapsed seconds. Returns the new angle in radians.
float CRoomAvatar::StepFairyWander(float turnSign) {
    const uint32_t now = SceneNowMs();
    // Takes the later of the two times, even across a clock wrap. With a last step at 9000 and a
    // state begun at 12000 the difference wraps to a huge value, so 12000 is used; otherwise the
    // resting time would count as one long jump.
    const uint32_t from =
        fairyLastStep - fairyStateTime < 0x80000000u ? fairyLastStep : fairyStateTime;
    const float dt = float(now - from) * 0.001f;
    const float dx = fairyPosition.x - position.x;
    const float dz = fairyPosition.z - position.z;
    const float w  = std::sqrt(dx * dx + dz * dz);
    float       v  = float(CrtRand() % 6) * 2.0f;
    // The farther out the fairy is, the likelier it turns inward: at a radius of 6 or less never,
    // at 15 in 9 of 20 draws, at 25 in 19 of 20.
    if (float(CrtRand() % 20) > 25.0f - w) {
        v = -v;
    }
    // A fairy standing on its owner has no direction yet: it starts at angle 0.
    float a = w > 0.0f ? std::asin(std::clamp(dz / w, -1.0f, 1.0f)) : 0.0f;
    // The arcsine only yields angles on the positive x side, so the left side is mirrored. For dx
    // -3 and dz 4 it gives 0.927, mirrored to 2.214, whose cosine is the expected -0.6.
    if (dx < 0.0f) {
        a = kPi - a;
    }
    // The turning speed is 0 to 5 tenths of a half turn per second, so at most 90 degrees per
    // second.
    const float newAngle = turnSign * float(CrtRand() % 6) * 0.31415927f * dt + a;
    // The radius is held between 5 and 25. A fairy right on its owner usually cannot climb to 5 in
    // the allowed small steps and is put at 25.
    const float r        = BringInto(v * dt + w, v * dt, 5.0f, 25.0f, 25.0f);
    float       u        = float(CrtRand() % 6) * 3.0f;
    // The same pull as for the radius, now for height: at 31 or lower it never turns down, at 50
    // in 19 of 40 draws, at 70 in 39 of 40.
    if (float(CrtRand() % 40) > 70.0f - fairyPosition.y) {
        u = -u;
    }
    // The limits 30 and 70 are scene heights, not heights above the owner. A fairy created at 10
    // is normally lifted straight to the fallback of 30.
    const float height = BringInto(fairyPosition.y + u * dt, u * dt, 30.0f, 70.0f, 30.0f);
    fairyLastStep      = now;
    fairyPosition      = {position.x + std::cos(newAngle) * r, height,
                          position.z + std::sin(newAngle) * r};
    // Keeps the place relative to the owner in step with the position just computed.
    fairyOffset        = fairyPosition - position;
    return newAngle;
}

void CRoomAvatar::UpdatePetMotion() {
    if (CompanionMotionEnded(petModel, petBusy, petMoving != 0)) {
        PlayPetIdleMotion();
        randomIdlePlaying = 0;
    }
}

void CRoomAvatar::UpdateBabyMotion() {
    if (CompanionMotionEnded(babyModel, babyBusy, babyFollowEnabled != 0)) {
        PlayBabyIdleMotion();
        randomIdlePlaying = 0;
    }
}

void CRoomAvatar::UpdateFairy() {
    // A walking owner leaves the fairy to the follow and wander updates; this one only holds it in
    // place and renews its motion.
    if (walkState != 0) {
        return;
    }
    if (fairyModel != nullptr) {
        fairyModel->SetPosition(fairyPosition);
        const CMotionPlayer* const p    = DancerMotionPlayer(fairyModel);
        const uint8_t              mark = player != nullptr ? player->constellationMark : 0;
        if (p != nullptr && !p->IsPlaying() && (mark == 12 || mark == 13) &&
            g_pMotionLib != nullptr) {
            fairyModel->PlayMotion(g_pMotionLib->GetRandomFairyMotion(0, mark), 0, 0, 0, 0, -1, -1);
        }
    } else if (emitters[10].IsCreated()) {
        EmitterPlace(emitters[10], fairyPosition, {}, {3.5f, 3.5f, 3.5f});
    }
}

// --- expression sequences ----------------------------------------------------------------

void CRoomAvatar::MakeExprBillboards(bool pet) {
    static constexpr float kSize[2] = {20.0f, 20.0f};
    // The pairs let one loop serve both slots, with pet choosing which companion's members are
    // filled. Assigning the pointers frees any earlier billboards.
    const std::pair<std::vector<TexFrame>*, std::unique_ptr<CBillboardAnim>*> slots[2] = {
        {pet ? &petExprFrames1 : &babyExprFrames1, pet ? &petExprBillboard1 : &babyExprBillboard1},
        {pet ? &petExprFrames2 : &babyExprFrames2, pet ? &petExprBillboard2 : &babyExprBillboard2},
    };
    for (const auto& [frames, billboard] : slots) {
        *frames    = LoadUiAnimFrames(kEmptyExpr);
        *billboard = std::make_unique<CBillboardAnim>();
        (*billboard)->CreateFromFrames(*frames, kSize, 0.0f, 0.0f, 0.0f, 1.0f, nullptr);
        (*billboard)->SetVisible(false);  // hung on the scene only while a sequence runs
    }
}

void CRoomAvatar::MakeNameTag(std::unique_ptr<CRoomAvatarNameTag>& tag, const char* text) {
    if (tag == nullptr) {
        const auto& make = GetRoomAvatarHooks().makeNameTag;
        // The tag is made even when no hook supplies a control; it then keeps name, place and
        // visibility without drawing.
        tag              = std::make_unique<CRoomAvatarNameTag>(make ? make() : nullptr);
    }
    // Reads at most 16 bytes, so a name that fills its buffer without a terminating zero is still
    // cut off correctly.
    tag->SetName(std::string_view(text, strnlen(text, 16)));
    tag->Show(true);
}

void CRoomAvatarNameTag::SetName(std::string_view name) {
    m_name.assign(name);
    // The control is given the tag's own copy, not the caller's view, which may point into a
    // buffer that changes.
    if (m_view != nullptr) {
        m_view->SetName(m_name);
    }
}

void CRoomAvatarNameTag::Show(bool show) {
    m_shown = show;
    if (m_view != nullptr) {
        m_view->Show(show);
    }
}

void CRoomAvatarNameTag::PlaceAt(float x, float y) {
    m_x = x;
    m_y = y;
    if (m_view != nullptr) {
        m_view->PlaceMark(x, y);
    }
}

const CBillboardAnim* CRoomAvatar::GetExprBillboard(bool pet, int32_t index) const {
    if (pet) {
        // Any index other than 1 selects the second billboard.
        return (index == 1 ? petExprBillboard1 : petExprBillboard2).get();
    }
    return (index == 1 ? babyExprBillboard1 : babyExprBillboard2).get();
}

void CRoomAvatar::SetNameTagVisible(const uint8_t* flag) {
    if (flag == nullptr) {
        return;
    }
    for (auto* tag : {petNameTag.get(), babyNameTag.get()}) {
        if (tag != nullptr) {
            tag->Show(*flag != 0);
        }
    }
}

void CRoomAvatar::ShowExprFrame(bool pet, int32_t index, int32_t frame) {
    const auto& frames    = pet ? (index == 1 ? petExprFrames1 : petExprFrames2)
                                : (index == 1 ? babyExprFrames1 : babyExprFrames2);
    auto&       billboard = pet ? (index == 1 ? petExprBillboard1 : petExprBillboard2)
                                : (index == 1 ? babyExprBillboard1 : babyExprBillboard2);
    // A frame outside the loaded list is ignored, so an animation that loaded no frames leaves the
    // former picture in place.
    if (billboard != nullptr && frame >= 0 && frame < int32_t(frames.size())) {
        billboard->SetFrame(frames[size_t(frame)]);
    }
}

void CRoomAvatar::ResetExpression(bool pet) {
    for (int32_t index = 1; index <= 2; ++index) {
        // Only the frames and the picture are reset; the step and the request flag belong to
        // StepExpression.
        auto& frames = pet ? (index == 1 ? petExprFrames1 : petExprFrames2)
                           : (index == 1 ? babyExprFrames1 : babyExprFrames2);
        frames       = LoadUiAnimFrames(kEmptyExpr);
        ShowExprFrame(pet, index, 0);
    }
}

void CRoomAvatar::ResetPetExpression() {
    ResetExpression(true);
}

void CRoomAvatar::ResetBabyExpression() {
    ResetExpression(false);
}

void CRoomAvatar::PlaceExprBillboards() {
    if (petModel != nullptr && petExprBillboard1 != nullptr) {
        const CAvatarInfo* const pet = player != nullptr ? player->GetCarriedPet() : nullptr;
        // A negative height marks a pet that gets no placement. Kinds 1000137 to 1000140 use 60
        // whatever their stage; otherwise stage 0 gives 30, stage 2 gives 50 and stage 3 gives 60.
        float                    h   = -1.0f;
        if (pet != nullptr && pet->kind >= 1000137 && pet->kind <= 1000140) {
            h = 60.0f;
        } else if (pet != nullptr && pet->stage <= 3) {
            h = 30.0f + 10.0f * float(pet->stage);
        }
        if (h >= 0.0f) {  // other stages leave them where they were
            const Vec3 p = petPosition;
            // The expression sits 0.01 nearer on z than the intro, towards the default camera at z
            // -240, so the two do not lie in the same plane.
            petExprBillboard1->SetPosition({p.x, p.y + h, p.z - 0.01f});
            petExprBillboard2->SetPosition({p.x, p.y + h, p.z});
        }
    }
    const CAvatarLook* const baby = player != nullptr ? player->GetBaby() : nullptr;
    // A baby was found only through a player, so player can be read here without a test of its
    // own.
    if (babyExprBillboard1 != nullptr && baby != nullptr && player->babyId != -1 &&
        IsBabyKind(baby->kind)) {
        const Vec3 b = babyPosition;
        babyExprBillboard1->SetPosition({b.x, b.y + 30.0f, b.z - 0.01f});
        babyExprBillboard2->SetPosition({b.x, b.y + 30.0f, b.z});
    }
}

void CRoomAvatar::UpdatePetExpression() {
    if (petModel == nullptr || petExprRequest == 0) {
        return;
    }
    // Both values must lie in their ranges to count as content; 50 and 95 still start a sequence
    // because of the second value.
    if (petValueA >= 30 && petValueA <= 90 && petValueB >= 40 && petValueB <= 90) {
        return;  // content: nothing to show, the request stays
    }
    StepExpression(true);
}

void CRoomAvatar::UpdateBabyExpression() {
    if (babyModel == nullptr || babyExprRequest == 0) {
        return;
    }
    StepExpression(false);
}

void CRoomAvatar::StepExpression(bool pet) {
    ExprRun&       run       = pet ? petExpr : babyExpr;
    int32_t&       step      = pet ? petExprStep : babyExprStep;
    const uint32_t now       = SceneNowMs();
    const auto     nextFrame = [&](uint32_t period, int32_t after, int32_t billboard) {
        // Moves on by one frame per period. After the last frame the step changes but the picture
        // stays. An empty or one-frame file also ends after one period, so a file that fails to
        // yield frames cannot hold up the sequence.
        if (now - run.start >= period) {
            run.start = now;
            if (++run.frame >= run.frameCount) {
                step = after;
            } else {
                ShowExprFrame(pet, billboard, run.frame);
            }
        }
    };
    auto& frames1 = pet ? petExprFrames1 : babyExprFrames1;
    auto& frames2 = pet ? petExprFrames2 : babyExprFrames2;
    for (auto* b : {pet ? petExprBillboard1.get() : babyExprBillboard1.get(),
                    pet ? petExprBillboard2.get() : babyExprBillboard2.get()}) {
        // Repeated on each call while a sequence runs; the last step hides them again.
        if (b != nullptr) {
            b->SetVisible(true);
        }
    }
    switch (step) {
        case 1:
            frames2        = LoadUiAnimFrames("PetExpr\\expr0.an");
            run.frameCount = int32_t(frames2.size());
            ShowExprFrame(pet, 2, 0);
            run.frame          = 0;
            run.start          = now;
            // The list must be emptied here, since step 3 only appends to it.
            run.candidateCount = 0;
            step               = 2;
            break;
        case 2:
            nextFrame(500, 3, 2);
            break;
        case 3: {
            // The array holds four entries and no bounds are checked; the tests below add at most
            // two per sequence.
            const auto add = [&run](int32_t n) { run.candidates[run.candidateCount++] = n; };
            if (pet) {
                // The two values are judged separately, so a pet can have two candidates: values
                // 20 and 95 add 1 for the second and 4 for the first.
                if (petValueB >= 0 && petValueB < 40)
                    add(2);
                if (petValueB > 90)
                    add(1);
                if (petValueA >= 0 && petValueA <= 29)
                    add(4);
                if (petValueA >= 91)
                    add(3);
            } else {
                // A baby always adds two candidates, one per value, and they may be equal: 50 and
                // 50 add 3 twice, so 3 is certain.
                add(babyValueA < 40 ? 0 : babyValueA <= 90 ? 3 : 1);
                add(babyValueB < 30 ? 2 : babyValueB <= 70 ? 3 : 4);
            }
            step = 4;
            break;
        }
        case 4: {
            // Negative values can leave a pet without a candidate: the sequence then ends.
            if (run.candidateCount == 0) {
                step = 8;
                break;
            }
            // Each entry is equally likely, so a number listed twice has twice the chance.
            run.drawn = run.candidates[CrtRand() % run.candidateCount];
            if (pet && run.drawn == 3) {
                RoomAvatarSound(140);
            } else if (pet && run.drawn == 4) {
                RoomAvatarSound(141);
            }
            char file[40];
            // For a pet the drawn number follows the digit 1 already in the name, so 4 loads
            // expr14.an; for a baby it stands alone, as in Babyexpr4.an.
            std::snprintf(file, sizeof(file),
                          pet ? "PetExpr\\expr1%d.an" : "PetExpr\\Babyexpr%d.an", run.drawn);
            frames1        = LoadUiAnimFrames(file);
            run.frameCount = int32_t(frames1.size());
            run.frame      = 0;
            ShowExprFrame(pet, 1, 0);
            run.start = now;
            step      = 5;
            break;
        }
        case 5:
            nextFrame(100, 6, 1);
            break;
        case 6:
            // Restarts the clock so that step 7 holds the last picture for a full second, counted
            // from here and not from the last frame change.
            run.start = now;
            step      = 7;
            break;
        case 7:
            if (now - run.start >= 1000) {
                step = 8;
            }
            break;
        default:
            // Step 8 ends here: the frames are reset, the billboards hidden and the request
            // dropped, and step 1 makes the next request begin with the intro again.
            ResetExpression(pet);
            for (auto* b : {pet ? petExprBillboard1.get() : babyExprBillboard1.get(),
                            pet ? petExprBillboard2.get() : babyExprBillboard2.get()}) {
                if (b != nullptr) {
                    b->SetVisible(false);
                }
            }
            (pet ? petExprRequest : babyExprRequest) = 0;
            step                                     = 1;
            break;
    }
}
