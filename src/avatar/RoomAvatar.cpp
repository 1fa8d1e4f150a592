/*
 * Sets up, steers and takes down one avatar in a room with its pet, baby and fairy. SetPosition
 * and the mode flags mostly store state that Update, run each frame, turns into model rotations,
 * the local player's camera and the companions' places. With a bubble or seat label Update also
 * calls GetHeadScreenPos, whose rectangle UpdatePick tests the mouse against. The avatar owns its
 * models and deletes them; the player record and chat bubble are only referred to, and the bubble
 * holds a listener pointing back here that must be unhooked in time.
 */
#include "avatar/RoomAvatar.h"

// The room avatar's life and frame: construction from the player's record, the mode flags,
// placement of the model and its companions, the follow camera and its limits per scene, and
// the projection of the head to the screen. Walking, motions and effects have their own files.

#include <algorithm>
#include <cstring>

#include "avatar/AvatarModel.h"
#include "avatar/BillboardAnim.h"
#include "avatar/Dancer_local.h"
#include "gamedata/player/PlayerInfo.h"
#include "system/BillboardSet.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/SceneTime.h"

namespace {

RoomAvatarHooks& Hooks() {
    static RoomAvatarHooks hooks;
    return hooks;
}

struct CameraLimits {
    // Shorter lists are filled up with 0, so a scene 0 would match the first row. There is no
    // upper limit for z because Update only applies a lower one.
    uint8_t ids[7];
    float   eyeXMin, eyeXMax, eyeZMin, lookXMin, lookXMax, lookZMin;
};

// Ids padded with 0, which no social scene uses.
constexpr CameraLimits kCameraLimits[] = {
    {{38, 41}, -250, 265, -432, -255, 270, -103},
    {{39}, -300, 115, -482, -305, 120, -103},
    {{40}, -270, 195, -492, -275, 200, -103},
    {{44, 45}, -215, 195, -421, -215, 195, -181},
    {{46, 47, 48, 52, 53, 60, 61}, -340, 180, -300, -340, 180, -201},
    {{50}, -6, 659, -502, -6, 659, -115},
};

// The record's effect flag behind each mode entry: entry 7 is the seated flag; flag 6 has no
// entry; entries 16 and 17 swap flags.
constexpr int8_t kFlagOfEntry[ROOM_AVATAR_MODE_FLAGS] = {0,  0,  1,  4,  2,  3,  5,  -1,
                                                         7,  8,  9,  10, 11, 12, 13, 14,
                                                         16, 15, 17, 18, 19, 20, 21, 22,
                                                         23, 24, 25, 26, 27, 28, 29};

const CameraLimits* FindCameraLimits(uint8_t sceneId) {
    for (const CameraLimits& row : kCameraLimits) {
        if (std::find(std::begin(row.ids), std::end(row.ids), sceneId) != std::end(row.ids)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

void SetRoomAvatarHooks(RoomAvatarHooks hooks) {
    Hooks() = std::move(hooks);
}

const RoomAvatarHooks& GetRoomAvatarHooks() {
    return Hooks();
}

void RoomAvatarSound(int32_t index) {
    if (Hooks().playSound) {
        Hooks().playSound(index);
    }
}

// Entry by entry, not flag by flag: entries 0 and 1 both read flag 0, and entry 16 reads flag 16
// while 17 reads 15. The entry marked -1 keeps its value, so the seated state survives a copy.
void CRoomAvatar::CopySpecialFlags() {
    if (player == nullptr) {
        return;
    }
    for (int32_t e = 0; e < ROOM_AVATAR_MODE_FLAGS; ++e) {
        if (kFlagOfEntry[e] >= 0) {
            modeFlags[e] = player->specialFlags[kFlagOfEntry[e]] != 0 ? 1 : 0;
        }
    }
}

// Takes over avatarModel, which the destructor deletes. Without a player the gender, figure and
// name keep their initial values; without a model the bone pointers do.
CRoomAvatar::CRoomAvatar(CPlayerInfo* playerInfo, CAvatarModel* avatarModel, const CWalkMask* mask,
                         uint8_t scene)
    : sceneId(scene), model(avatarModel), player(playerInfo), walkMask(mask) {
    if (player != nullptr) {
        gender = player->gender;
        CopySpecialFlags();
        const int8_t choice = static_cast<int8_t>(player->motionChoice);
        // An index past the figure tables selects no figure.
        figure                      = choice >= 0 && choice <= 4 ? choice : ROOM_AVATAR_NO_FIGURE;
        const std::string_view nick = TextOf(player->nickname);
        // Copies at most sizeof(name) - 1 bytes and writes no terminator, so name must be
        // zero-filled beforehand.
        std::memcpy(name, nick.data(), std::min(nick.size(), sizeof(name) - 1));
    }
    modeFlags[ROOM_AVATAR_SEATED] = 1;
    fairyStateTime = fairyLastStep = SceneNowMs();
    const int32_t state            = Hooks().stateId ? Hooks().stateId() : 0;
    if (state != 27) {
        CreatePet();
        CreateBaby();
        CreateFairy();
    }
    FindBones();
}

CRoomAvatar::~CRoomAvatar() {
    // The listener captured this avatar in BindChatPanel; left in place, the bubble would call
    // into a deleted object.
    if (bubble != nullptr) {
        bubble->StopListening(bubbleListening);
    }
    for (CEffectEmitter& e : emitters) {
        EmitterReset(e);
    }
    for (auto* pool : {&handTrailPool, &trailPool}) {
        for (CEffectEmitter& e : pool->emitters) {
            EmitterReset(e);
        }
        pool->active = pool->clearing = 0;
    }
    for (CEffectEmitter& e : sparklePool.emitters) {
        EmitterReset(e);
    }
    // The labels may sit in a screen's tree: hidden first, they leave it with their window.
    for (auto* tag : {petNameTag.get(), babyNameTag.get()}) {
        if (tag != nullptr) {
            tag->Show(false);
        }
    }
    delete customerModel;
    delete fairyModel;
    delete babyModel;
    delete petModel;
    delete model;
}

// flags holds flag numbers of the record, not mode entries. Listing flag 15 therefore sets entry
// 17, and flag 0 sets entries 0 and 1. Entries whose flag isn't listed are cleared with othersOff
// and otherwise left alone; the seated entry is passed over either way.
void CRoomAvatar::CopyPlayerFlags(std::span<const int32_t> flags, bool othersOff) {
    if (player == nullptr) {
        return;
    }
    for (int32_t e = 0; e < ROOM_AVATAR_MODE_FLAGS; ++e) {
        const int32_t flag = kFlagOfEntry[e];
        if (flag < 0) {
            continue;
        }
        if (std::find(flags.begin(), flags.end(), flag) != flags.end()) {
            modeFlags[e] = player->specialFlags[flag] != 0 ? 1 : 0;
        } else if (othersOff) {
            modeFlags[e] = 0;
        }
    }
}

void CRoomAvatar::LinkModels(CSceneNode* parent) {
    for (CAvatarModel* const m : {model, petModel, babyModel, fairyModel, customerModel}) {
        if (m == nullptr) {
            continue;
        }
        if (parent != nullptr) {
            parent->AddChild(m);
        } else if (m->GetParent() != nullptr) {
            m->GetParent()->RemoveChild(m);
        }
    }
}

// Does nothing while the figure is outside a tree; a companion made then gets its place when
// LinkModels is called, which covers all five models.
void CRoomAvatar::LinkBesideFigure(CAvatarModel* companion) {
    if (companion != nullptr && model != nullptr && model->GetParent() != nullptr) {
        model->GetParent()->AddChild(companion);
    }
}

// The bone pointers belong to this model's hierarchy, so they must be looked up again after the
// model is exchanged. Without a model or hierarchy the old pointers stay.
void CRoomAvatar::FindBones() {
    if (model == nullptr || model->GetHierarchy() == nullptr) {
        return;
    }
    rootBone            = model->GetHierarchy()->FindBone("Bip01");
    pelvisBone          = model->GetHierarchy()->FindBone("Bip01_Pelvis");
    handBone            = model->GetHierarchy()->FindBone("Bip01_R_Hand");
    sparklePool.counter = 0;
}

Vec3 CRoomAvatar::BonePosition(const HierarchyBone* bone) const {
    if (bone == nullptr) {
        return position;
    }
    return {bone->world.m[3][0], bone->world.m[3][1], bone->world.m[3][2]};
}

void CRoomAvatar::SetPosition(float x, float y, float z) {
    position       = {x, y, z};
    petPosition    = {x, y, z - 20.0f};
    babyPosition   = {x, y, z - 20.0f};
    // The models aren't moved here. Update makes the baby's jump to its new place; the pet's does
    // so only if petPlacePending is set as well.
    petPositionSet = babyPlacePending = babyMoved = 1;
    UpdateFairyWander();
}

void CRoomAvatar::SetModelScale(float x, float y, float z) {
    if (model != nullptr) {
        model->SetScale(x, y, z);
    }
}

void CRoomAvatar::BeginInteraction() {
    if (motionLock != 0 || oneShotBusy != 0 || interaction != 0) {
        return;
    }
    interaction = 1;
    walkState   = 0;
}

void CRoomAvatar::StopActions() {
    emoteRequested = 0;
    for (CAvatarModel* m : {model, petModel}) {
        if (CMotionPlayer* const p = DancerMotionPlayer(m)) {
            p->Stop();
        }
    }
    // Clearing oneShotBusy matters beyond the motion: Update returns early while it is set, so the
    // model and camera would stand still.
    oneShotBusy = couplePoseBusy = 0;
    interaction                  = 0;
}

// The lifts don't add up. The seated pair is tested first, then the rows from the top, and the
// first entry set decides: with entries 5 and 14 both on the result is 30, as the row for 5 comes
// last.
float CRoomAvatar::ModeLift() const {
    if (figure != ROOM_AVATAR_NO_FIGURE) {
        return 0.0f;  // a figure passes over every entry
    }
    if (modeFlags[0] != 0 && modeFlags[ROOM_AVATAR_SEATED] != 0) {
        return 10.0f;
    }
    struct Lift {
        int32_t first, last;
        float   lift;
    };
    static constexpr Lift kLifts[] = {{10, 10, 2}, {11, 13, 5}, {14, 14, 30}, {15, 15, 5},
                                      {16, 18, 5}, {19, 21, 3}, {22, 30, 5},  {5, 5, 10}};
    for (const Lift& l : kLifts) {
        for (int32_t e = l.first; e <= l.last; ++e) {
            if (modeFlags[e] != 0) {
                return l.lift;
            }
        }
    }
    return 0.0f;
}

// Also refreshes avatarDepth and avatarRect. Without a head bone out is 0, 0 and those two keep
// their last values.
void CRoomAvatar::GetHeadScreenPos(float out[2]) {
    out[0] = out[1] = 0.0f;
    if (model == nullptr || model->GetHierarchy() == nullptr) {
        return;
    }
    const HierarchyBone* head = model->GetHierarchy()->FindBone("Bip01_Head");
    if (head == nullptr) {
        return;
    }
    Vec3 p = BonePosition(head);
    p.y += 15.0f;
    ProjectToScreen(p, out, &avatarDepth);
    float top[2], bottom[2];
    // p is already 15 above the bone, so the box runs from 115 above it to 20 below and 10 to
    // either side. The corners are sorted because their order on the screen may differ from that
    // in the world.
    ProjectToScreen({p.x - 10.0f, p.y + 100.0f, p.z}, top, nullptr);
    ProjectToScreen({p.x + 10.0f, p.y - 35.0f, p.z}, bottom, nullptr);
    avatarRect = {int32_t(std::min(top[0], bottom[0])), int32_t(std::min(top[1], bottom[1])),
                  int32_t(std::max(top[0], bottom[0])), int32_t(std::max(top[1], bottom[1]))};
}

// petHit and avatarHit gather over the mouse events until one of kind 5 settles the click and
// clears them, so a click can count a model touched by an earlier event.
void CRoomAvatar::UpdatePick(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) {
        if (e.kind < INPUT_LBUTTON_DOWN || e.kind > INPUT_MBUTTON_DBLCLK) {
            continue;  // not a mouse event
        }
        const int32_t x = int32_t(uint16_t(e.word1));
        const int32_t y = int32_t(uint16_t(e.word2));
        if (x < avatarRect.left || x >= avatarRect.right || y < avatarRect.top ||
            y >= avatarRect.bottom) {
            petHover = avatarHover = 0;
        }
        if (petModel != nullptr && petModel->HitTest(x, y, nullptr)) {
            petHover = avatarHover = 0;
            petHit                 = 1;
        }
        if (model != nullptr && model->HitTest(x, y, nullptr)) {
            petHover = avatarHover = 0;
            avatarHit              = 1;
        }
        const bool pet = petHit != 0, avatar = avatarHit != 0;
        switch (e.kind) {
            case 1:
                if (pet && !avatar)
                    petHover = 1;
                break;
            case 2:
                if (avatar && !pet)
                    avatarHover = 1;
                break;
            case 4:
                if (avatar && !pet) {
                    petHover = 0;
                    avatarPressListeners.Invoke(this);
                }
                break;
            case 5:
                avatarHover = pet || avatar ? 0 : avatarHover;
                if (pet && !avatar) {
                    petClickListeners.Invoke(this);
                } else if (avatar && !pet) {
                    avatarClickListeners.Invoke(this);
                } else if (pet && avatar) {
                    // The nearer one takes the click; a tie takes none.
                    if (position.z < petPosition.z) {
                        avatarClickListeners.Invoke(this);
                    } else if (position.z > petPosition.z) {
                        petClickListeners.Invoke(this);
                    }
                }
                petHit = avatarHit = 0;
                break;
            case 8:
                if (pet && avatar)
                    bothHitListeners.Invoke(this);
                break;
            default:
                break;
        }
    }
}

// The old bubble is unhooked before the new one is taken, even when both are the same, so that one
// line isn't heard twice. Null just unbinds.
void CRoomAvatar::BindChatPanel(IAvatarBubble* chatBubble) {
    if (bubble != nullptr) {
        bubble->StopListening(bubbleListening);
    }
    bubble          = chatBubble;
    bubbleListening = nullptr;
    if (bubble == nullptr) {
        return;
    }
    // isLocal is read at this moment; it has to be set before the bubble is bound.
    bubble->SetMode(isLocal != 0);
    bubbleListening = bubble->ListenSay([this](const std::string& line) { OnChatLine(line); });
}

void CRoomAvatar::Update() {
    if (model != nullptr && (bubble != nullptr || seatLabel != nullptr)) {
        float head[2];
        GetHeadScreenPos(head);
        for (IAvatarMark* mark : {bubble != nullptr ? &bubble->BubbleMark() : nullptr, seatLabel}) {
            if (mark != nullptr) {
                mark->PlaceMark(head[0], head[1]);  // children sit relative to it
            }
        }
    }
    // The name tags stand over the companions' heads.
    const auto placeTag = [](CRoomAvatarNameTag* tag, const int32_t head[2]) {
        if (tag != nullptr) {
            tag->PlaceAt(float(head[0] - 60), float(head[1] - 20));
        }
    };
    int32_t companionHead[2];
    if (petModel != nullptr) {
        GetPetHeadScreenPos(companionHead);
        placeTag(petNameTag.get(), companionHead);
    }
    if (babyModel != nullptr) {
        GetBabyHeadScreenPos(companionHead);
        placeTag(babyNameTag.get(), companionHead);
    }
    // Everything below waits while a one-shot runs, the camera included; the marks and tags above
    // are placed already and keep following.
    if (oneShotBusy != 0) {
        return;
    }
    if (model == nullptr) {
        PlaceExprBillboards();
        return;
    }
    // offsetBlend is the share of offsetStart left, falling by the rate times milliseconds: at a
    // rate of 0.002, 16 ms take off 0.032. max keeps it from going below 0, which would overshoot
    // offsetEnd.
    if (offsetBlend > 0.0f) {
        offsetBlend = std::max(0.0f, offsetBlend - offsetBlendRate * float(SceneFrameDeltaMs()));
        modelOffset = offsetEnd + (offsetStart - offsetEnd) * offsetBlend;
    } else {
        modelOffset = offsetEnd;
    }
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // Only the avatar's yaw is in degrees; the companions' yaws go in as radians.
    model->SetRotation(QuatRotationAxis(up, yawDegrees * 0.017453292f));
    if (petModel != nullptr) {
        petModel->SetRotation(QuatRotationAxis(up, petYaw));
    }
    if (babyModel != nullptr) {
        babyModel->SetRotation(QuatRotationAxis(up, babyYaw));
    }
    if (fairyModel != nullptr) {
        fairyModel->SetRotation(QuatRotationAxis(up, fairyYaw));
    }
    if (isLocal != 0 && g_pCameraMgr != nullptr) {
        CCamera* const camera = g_pCameraMgr->GetActiveCamera();
        // Only the height survives from this sum, as x and z are overwritten below; the eye thus
        // rises and falls with the avatar from the height it had.
        cameraEye             = camera->GetEye() + (position - lastPosition);
        cameraEye.x           = position.x;
        cameraEye.z           = position.z - 280.0f;
        Vec3 look{position.x, position.y + 70.0f, position.z};
        if (const CameraLimits* l = FindCameraLimits(sceneId)) {
            // In scene 39 an avatar at x 200, z -300 wants its eye at 200, -580 and gets 115,
            // -482; the look point is held at 120, -103. Past a limit the avatar walks on and the
            // camera stays.
            cameraEye.x = std::clamp(cameraEye.x, l->eyeXMin, l->eyeXMax);
            cameraEye.z = std::max(cameraEye.z, l->eyeZMin);
            look.x      = std::clamp(look.x, l->lookXMin, l->lookXMax);
            look.z      = std::max(look.z, l->lookZMin);
        }
        camera->InitLookAt(cameraEye, look);  // the camera manager rebuilds from it
    }
    lastPosition = position;
    if (petPlacePending != 0 && petPositionSet != 0 && petModel != nullptr) {
        petModel->SetPosition(petPosition);
        PlayPetIdleMotion();
        petPlacePending = 0;
    }
    if (babyPlacePending != 0 && babyMoved != 0 && babyModel != nullptr) {
        babyModel->SetPosition(babyPosition);
        PlayBabyIdleMotion();
        babyPlacePending = 0;
    }
    // Offset and lift go to the model only; position, from which the camera and the companions'
    // targets are worked out, stays without them.
    Vec3 placed = position + modelOffset;
    if (noLift == 0) {
        placed.y += ModeLift();
    }
    // Comes on top of ModeLift and isn't held back by noLift.
    if (modeFlags[8] != 0 && figure == ROOM_AVATAR_NO_FIGURE) {
        placed.y += 2.0f;
    }
    model->SetPosition(placed);

    // Companions follow 20 behind a walking owner, or go to their rest beside a standing one.
    const Vec3             p             = position;
    static constexpr float kBehind[4][2] = {{0, -20}, {20, 0}, {0, 20}, {-20, 0}};
    static constexpr float kRest[3][2]   = {{-20, 0}, {20, 0}, {0, -20}};
    const float*           offset        = nullptr;
    if (walkState != 0) {
        // The mask keeps the index in 0-3. With direction 0 and the owner at z 100 the companion
        // heads for z 80.
        offset = kBehind[direction & 3];
    } else {
        offset = kRest[std::clamp(petRestSlot, 0, 2)];
    }
    if (petModel != nullptr && petPlacePending == 0 && (walkState != 0 || petFollow != 0)) {
        UpdatePetFollow(p.x + offset[0], p.y, p.z + offset[1]);
    }
    if (babyModel != nullptr && babyPlacePending == 0 && (walkState != 0 || babyFollow != 0)) {
        UpdateBabyFollow(p.x + offset[0], p.y, p.z + offset[1]);
    }
    if (HasFairy()) {
        if (walkState != 0) {
            UpdateFairyFollow(p.x + fairyOffset.x, p.y + fairyOffset.y, p.z + fairyOffset.z);
        } else {
            UpdateFairyWander();
        }
    }
    PlaceExprBillboards();
}
