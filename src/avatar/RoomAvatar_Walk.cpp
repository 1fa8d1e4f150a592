/*
 * Moves the avatar over the scene floor and picks its walking and idling motions. StartWalk sets
 * direction, state and clock; UpdateWalk then advances the position by elapsed time until
 * StopWalkAt ends the walk or leaves a target for UpdateWalk to reach. walkState and hasStopTarget
 * carry this between calls, and lastWalkTick must be fresh whenever a walk begins. The category
 * functions read the mode flags and the figure, and are shared with the idle code.
 */
#include "avatar/RoomAvatar.h"

// Walking: one axis at a time in four directions, a step per frame in proportion to the time
// since the last one, taken only onto walkable ground of the scene's walk mask; the walk and
// idle motions of the player's mode (mounts and special items change both, a figure replaces
// them); and the stop, either at once or at a point still ahead.

#include "avatar/AvatarModel.h"
#include "avatar/Dancer_local.h"
#include "avatar/MotionLib.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "platform/CrtRand.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"
#include "system/SceneTime.h"
#include "world/WalkMask.h"

namespace {

// One switch for the whole process, not one per avatar. It affects only scenes whose rowWidth is
// 0, where IsWalkableAt logs the mask coordinates.
bool s_walkTrace = false;

// Where a scene's mask lies under the world: X = x + xOffset, Z = zOrigin - z.
struct WalkMaskScene {
    // Unused places are zero, and FindWalkMaskScene skips them so that scene 0 does not match a
    // row by its padding.
    uint8_t ids[4];
    float   xOffset, zOrigin;
    float   xMin, xMax, zMin, zMax;
    int32_t rowWidth;  // 0: the rectangle alone decides
};

// The floors of scenes 46-48 are 548 cells wide: X at or past the width is off the floor
// rather than a cell of the next row.
constexpr WalkMaskScene kWalkMaskScenes[] = {
    {{38, 41}, 348.3f, 192.0f, 0, 724, 0, 485, 724},
    {{39}, 373.024f, 220.789f, 0, 563, 0, 602, 563},
    {{40}, 350.721f, 219.019f, 0, 633, 0, 564, 633},
    {{44, 45}, 564.4f, 247.0f, 307, 796, 200, 589, 0},
    {{46, 47, 48}, 278.0f, 279.0f, 0, 548, 0, 2000, 548},
    {{50}, 767.4f, 600.0f, 0, 1535, 0, 1199, 1535},
    {{52, 53, 60, 61}, 468.0f, 540.7f, 45, 720, 360, 754, 778},
};

// Null means the scene has no floor data, which IsWalkableAt treats as nowhere walkable.
const WalkMaskScene* FindWalkMaskScene(uint8_t sceneId) {
    for (const WalkMaskScene& row : kWalkMaskScenes) {
        for (const uint8_t id : row.ids) {
            if (id != 0 && id == sceneId) {
                return &row;
            }
        }
    }
    return nullptr;
}

// The rows of the mode table that walk and idle share: entry, walk, idle.
struct ModeRow {
    // Entry is an index into modeFlags. The rows are searched in table order, so where several
    // flags are set the earliest row decides: with 16 and 17 both set, 17 wins and the walk is
    // 145.
    int8_t  entry;
    int16_t walk, idle;
};
constexpr ModeRow kModeRows[] = {
    {10, 47, 46},   {11, 101, 102}, {12, 51, 50},   {13, 109, 108}, {14, 127, 127}, {15, 131, 130},
    {17, 145, 144}, {16, 146, 146}, {18, 135, 134}, {19, 133, 132}, {20, 139, 138}, {21, 141, 140},
    {22, 111, 110}, {23, 126, 125}, {24, 115, 114}, {25, 117, 116}, {26, 119, 118}, {27, 121, 120},
    {28, 124, 123}, {29, 53, 52},   {30, 55, 54},
};
// Both tables are indexed by the figure, 0 to 4; ROOM_AVATAR_NO_FIGURE has to be ruled out before
// they are read.
constexpr int16_t kWalkFigure[5] = {6, 29, 29, 6, 29};
constexpr int16_t kIdleFigure[5] = {0, 17, 17, 0, 17};

// Direction 0 walks +z, 1 -x, 2 -z, 3 +x.
bool AlongX(int32_t direction) {
    return direction == 1 || direction == 3;
}
float Forward(int32_t direction) {
    return direction == 0 || direction == 3 ? 1.0f : -1.0f;
}
// Returns a reference into the vector, so callers can write the walking axis and leave the other
// one alone.
float& AxisOf(Vec3& v, int32_t direction) {
    return AlongX(direction) ? v.x : v.z;
}
// True when `to` lies strictly ahead of `from` along the walking axis.
bool IsAhead(Vec3 from, Vec3 to, int32_t direction) {
    return (AxisOf(to, direction) - AxisOf(from, direction)) * Forward(direction) > 0.0f;
}

}  // namespace

void CRoomAvatar::SetWalkTrace(bool on) {
    s_walkTrace = on;
}

int32_t CRoomAvatar::FigureIndex() const {
    return figure;
}

// The first rule that applies wins: figure, flag 0 while seated, the shared table, the short list
// below, and finally the plain walk 6.
int32_t CRoomAvatar::WalkCategory() const {
    if (figure != ROOM_AVATAR_NO_FIGURE) {
        return kWalkFigure[figure];
    }
    if (modeFlags[0] != 0 && modeFlags[ROOM_AVATAR_SEATED] != 0) {
        return 44;
    }
    for (const ModeRow& row : kModeRows) {
        if (modeFlags[row.entry] != 0) {
            return row.walk;
        }
    }
    static constexpr int16_t kMore[][2] = {{5, 104}, {4, 106}, {2, 59}, {3, 60},
                                           {8, 56},  {9, 49},  {6, 61}};
    for (const auto& [entry, category] : kMore) {
        if (modeFlags[entry] != 0) {
            return category;
        }
    }
    return 6;
}

// Flags 2, 3, 6 and 8 change the walk but have no idle of their own: flag 2 alone walks in 59 and
// idles in 0. With atStopTarget, flag 9 is tested before 5 and 4, so 9 and 5 together give 48 at a
// stop target and 105 elsewhere.
int32_t CRoomAvatar::IdleCategory(bool atStopTarget) const {
    int32_t category = -1;
    if (modeFlags[0] != 0 && modeFlags[ROOM_AVATAR_SEATED] != 0) {
        category = 45;
    }
    for (size_t i = 0; category < 0 && i < std::size(kModeRows); ++i) {
        if (modeFlags[kModeRows[i].entry] != 0) {
            category = kModeRows[i].idle;
        }
    }
    static constexpr int16_t kMore[][2]       = {{5, 105}, {4, 107}, {9, 48}};
    static constexpr int16_t kMoreAtStop[][2] = {{9, 48}, {5, 105}, {4, 107}};
    for (const auto& [entry, idle] : atStopTarget ? kMoreAtStop : kMore) {
        if (category < 0 && modeFlags[entry] != 0) {
            category = idle;
        }
    }
    if (figure != ROOM_AVATAR_NO_FIGURE) {
        // A figure walks on where a mode entry decided and idles as itself where none did.
        return category >= 0 ? kWalkFigure[figure] : kIdleFigure[figure];
    }
    return category >= 0 ? category : 0;
}

int32_t CRoomAvatar::IdleFigureCategory() const {
    return figure != ROOM_AVATAR_NO_FIGURE ? kIdleFigure[figure] : IdleCategory();
}

// Each call draws again from the category, so repeating it can change the motion even when the
// category stays the same.
void CRoomAvatar::PlayCategory(int32_t category, int32_t loop, int32_t restart) {
    if (model != nullptr && g_pMotionLib != nullptr) {
        model->PlayMotion(g_pMotionLib->GetRandomMotion(category, gender == 1), loop, restart, 0, 0,
                          -1, -1);
    }
}

void CRoomAvatar::SetFacing(int32_t facing) {
    // Indexed by walking direction: 0, toward +z, turns the avatar to 180 degrees. A value outside
    // 0 to 3 keeps the present yaw.
    static constexpr float kYaw[4] = {180.0f, 90.0f, 0.0f, 270.0f};
    if (facing >= 0 && facing < 4) {
        yawDegrees = kYaw[facing];
    }
}

// Converts the world point to mask coordinates, tests the scene's rectangle, then looks up one
// cell. In scene 38 the world origin becomes X 348.3, Z 192, which is cell 192 * 724 + 348 =
// 139356.
bool CRoomAvatar::IsWalkableAt(float x, float /*y*/, float z) const {
    const WalkMaskScene* const row = FindWalkMaskScene(sceneId);
    if (row == nullptr) {
        return false;
    }
    const float X      = x + row->xOffset;
    const float Z      = row->zOrigin - z;
    const bool  inside = X >= row->xMin && X < row->xMax && Z >= row->zMin && Z < row->zMax;
    if (row->rowWidth == 0) {
        if (s_walkTrace) {
            MRV_LOG_INFO("%s x: %f, z: %f", inside ? "2." : "1.", double(X), double(Z));
        }
        return inside;
    }
    // The rectangle has to pass first: it rules out negative coordinates, so the casts below round
    // down, and it keeps X from running into the next row of cells.
    if (!inside || walkMask == nullptr) {
        return false;
    }
    const int64_t cell = int64_t(int32_t(Z)) * row->rowWidth + int32_t(X);
    return cell >= 0 && cell <= int64_t(UINT32_MAX) && walkMask->Test(uint32_t(cell));
}

void CRoomAvatar::StartWalk(uint32_t walkDirection) {
    walkStartPending = 0;
    // The companions are set to follow before the checks below, so this holds even when the avatar
    // itself may not start walking.
    petArriveIdle = 1, petStuck = 0, petFollow = 1, petMoving = 1;
    babyArriveIdle = 1, babyStuck = 0, babyFollow = 1, babyFollowEnabled = 1;
    fairyArriveIdle = 1, fairyStuck = 0, fairyState = 1;
    StopActions();
    if (oneShotBusy != 0 || interaction != 0 || couplePoseBusy != 0) {
        return;
    }
    // The mask keeps the direction within 0 to 3, the range that AxisOf, Forward and SetFacing
    // work with.
    direction = static_cast<int32_t>(walkDirection & 3);
    // A walk that is heading for a stop target does not return here: it starts afresh, and the
    // target is dropped.
    if (walkState != 0 && hasStopTarget == 0) {
        return;  // a turn while walking keeps the walk motion
    }
    walkState     = 1;
    hasStopTarget = 0;
    // Without this the first step would cover all the time spent standing.
    lastWalkTick  = SceneNowMs();
    PlayCategory(WalkCategory(), 1, 1);
    if (petModel != nullptr && player != nullptr && player->GetCarriedPet() != nullptr &&
        g_pMotionLib != nullptr) {
        const CAvatarInfo& pet = *player->GetCarriedPet();
        // Kinds 1000120 and 1000121 match neither branch and start no walk motion here.
        if (pet.kind < 1000120) {
            petModel->PlayMotion(g_pMotionLib->GetRandomKindMotion(2, uint32_t(pet.kind)), 1, 1, 0,
                                 0, -1, -1);
        } else if (pet.kind > 1000121) {
            const CScopedPack pets("Datas\\petmotion.bin");
            petModel->PlayPetMotion(2, uint32_t(pet.kind), pet.stage, 1, 1, gender == 1);
        }
        randomIdlePlaying = 0;
    }
    if (babyModel != nullptr && player != nullptr && player->GetBaby() != nullptr &&
        g_pMotionLib != nullptr) {
        const int32_t kind = player->GetBaby()->kind;
        if (kind >= 1100000 && kind <= 1109999) {
            babyModel->PlayMotion(g_pMotionLib->GetRandomBabyMotion(2, kind), 1, 1, 0, 0, -1, -1);
        }
    }
    // Runs at once, so the fairy reacts to the new walk without waiting for another update.
    if (HasFairy()) {
        UpdateFairyWander();
    }
}

void CRoomAvatar::UpdateWalk() {
    if (walkState != 1 || interaction != 0 || couplePoseBusy != 0) {
        return;
    }
    SetFacing(direction);
    // Speed 5 needs flag 2 or 6, with flag 0 clear and no figure; everything else walks at 3.
    walkSpeed           = (modeFlags[2] != 0 || modeFlags[6] != 0) && modeFlags[0] == 0 &&
                        figure == ROOM_AVATAR_NO_FIGURE
                              ? 5.0f
                              : 3.0f;
    const uint32_t now  = SceneNowMs();
    // At speed 3 a frame of 50 ms moves 50 * 0.02 * 3 = 3 units; at speed 5 it moves 5.
    const float    step = float(now - lastWalkTick) * 0.02f * walkSpeed;  // wraps as unsigned
    lastWalkTick        = now;
    Vec3 candidate      = position;
    AxisOf(candidate, direction) += step * Forward(direction);
    // Tested before the walk mask, so the stop point is accepted without asking whether it is
    // walkable. Only the walking axis snaps to it, which prevents overshoot after a long frame.
    if (hasStopTarget != 0 && !IsAhead(candidate, stopTarget, direction)) {
        AxisOf(position, direction) = AxisOf(stopTarget, direction);
        walkState                   = 0;
        hasStopTarget               = 0;
        PlayCategory(IdleCategory(true), 1, 1);
        return;
    }
    // Blocked ground holds the position but not the walk, whose motion goes on. The clock has
    // already advanced, so time spent against an obstacle does not turn into a jump later.
    if (IsWalkableAt(candidate.x, candidate.y, candidate.z)) {
        position = candidate;
    }
}

void CRoomAvatar::StopPass(const Vec3* point, bool reporting) {
    walkStartPending = oneShotBusy = couplePoseBusy = 0;
    interaction                                     = 0;
    // Without a point the target is the present position, which is not ahead of itself, so a walk
    // ends right here.
    Vec3 target                                     = point != nullptr ? *point : position;
    // A reporting pass only settles position and target: it either walks on to a point still ahead
    // or snaps to one already reached. It returns before the idle motion is chosen.
    if (reporting) {
        if (walkState != 0) {
            if (IsAhead(position, target, direction)) {
                hasStopTarget = 1;
                stopTarget    = target;
            } else {
                AxisOf(position, direction) = AxisOf(target, direction);
                walkState                   = 0;
            }
        }
        return;
    }
    if (walkState != 0) {
        if (IsAhead(position, target, direction)) {
            hasStopTarget = 1;
        } else {
            walkState = 0;
        }
    }
    // With a target still pending the idle motion waits, and UpdateWalk plays it on arrival.
    if (walkState == 0 && hasStopTarget == 0) {
        PlayCategory(IdleCategory(), 1, 1);
        petArriveIdle = babyArriveIdle = fairyArriveIdle = 1;
        randomIdlePlaying                                = 0;
        // Picks one of the three values 0, 1 and 2.
        petRestSlot                                      = CrtRand() % 3;
    }
}

// Makes two passes, one judged by the house data and one by the room data, and the second works on
// what the first left behind. A target that is stored in the first pass keeps walkState set, so
// the second does not start an idle too early. Missing data counts as no difference, and without a
// state hook the state is 0.
void CRoomAvatar::StopWalkAt(const Vec3* point) {
    const RoomAvatarHooks& hooks       = GetRoomAvatarHooks();
    const int32_t          state       = hooks.stateId ? hooks.stateId() : 0;
    // A stop of another seat's figure names its walker in the records: it goes on to the point.
    const bool houseDiffer = g_pHouseRoomData != nullptr &&
                             g_pHouseRoomData->m_ownIndex != g_pHouseRoomData->m_walkingIndex;
    const bool roomDiffer =
        g_pRoomData != nullptr && g_pRoomData->m_ownSeat != g_pRoomData->m_ownWalkSeat;
    StopPass(point, houseDiffer && state != 15 && state != 6);
    StopPass(point, roomDiffer && state != 15 && state != 26);
}
