/*
 * Places the figure and its riders, starts its motions and walks its part slots. PlaceAt and
 * PlaceHeadAt settle the world matrix and pass it to the skeleton; UpdateAttachments reads bone
 * world matrices from that skeleton, so it has to run once the bones are current. Motions end in
 * PlayMotion, which gives the skeleton's player a clip and, when both skeleton numbers are named,
 * a correction block; the pet calls reach it through a looked-up name. The part calls pass over
 * empty slots.
 */
#include "avatar/AvatarModel.h"

// What the model does with its skeleton: attached models riding on the owner's bones, placing
// the figure by its head, body shape, motions (retargeted between the preloaded skeletons),
// and the parts as a set: tint, picking, culling and the two drawing orders.

#include "avatar/MotionLib.h"
#include "platform/LogMgr.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/SceneTime.h"

namespace {

// Both angles are in radians, half a turn and a negative quarter turn. PlaceAttached builds its
// fixed rotations from them.
constexpr float kHalfTurn    = 3.1415927f;
constexpr float kQuarterBack = -1.5707964f;

// Each order table is a permutation of slots 0 to 19; a number repeated or dropped would draw a
// part twice or not at all. Here slot 1 waits until slot 10 is queued, while the direct order puts
// 1 after 3 and holds 4 back until after 11.
constexpr int32_t kQueuedOrder[20] = {0, 2,  3,  4,  5,  6,  7,  8,  9,  10,
                                      1, 11, 12, 13, 14, 15, 16, 17, 18, 19};
constexpr int32_t kDirectOrder[20] = {0,  5, 6,  7,  8,  10, 2,  3,  1,  9,
                                      11, 4, 12, 13, 14, 15, 16, 17, 18, 19};

// Bones in this list take the amplified scale in SetBodyShape, those in the second list the plain
// factor. Keep a name in one list only: each loop assigns the scale outright, so the later one
// would win.
constexpr const char* kShapeListA[] = {"Bip01_Pelvis",  "Bip01_Spine",      "Bip01_Neck",
                                       "Bip01_L_Thigh", "Bip01_R_Thigh",    "Bip01_L_Calf",
                                       "Bip01_R_Calf",  "Bip01_L_UpperArm", "Bip01_R_UpperArm"};
constexpr const char* kShapeListB[] = {"Bip01_Spine1", "Bip01_L_Clavicle", "Bip01_L_Forearm",
                                       "Bip01_L_Hand", "Bip01_R_Clavicle", "Bip01_R_Forearm",
                                       "Bip01_R_Hand"};

Matrix RotationOf(Quat q) {
    return MatrixRotationQuaternion(q);
}

}  // namespace

// --- attachments ---------------------------------------------------------------------------

void CAvatarModel::AttachModelA(CAvatarModel* model) {
    // A model already hanging on this figure is left alone, so a second call neither links it
    // twice nor moves it between the two places.
    if (model == nullptr || model->GetParent() == this) {
        return;
    }
    // A null answer from AddChild means the model was linked, and the place is taken just then. A
    // model that held the place before stays a child; RiderOf still finds it if it follows a bone.
    if (AddChild(model) == nullptr) {
        attachedModelA = model;
    }
}

void CAvatarModel::AttachModelB(CAvatarModel* model) {
    if (model == nullptr || model->GetParent() == this) {
        return;
    }
    if (AddChild(model) == nullptr) {
        attachedModelB = model;
    }
}

// A child model that rides on one of the figure's bones (apart from its parent's transform):
// an attached one, or a tail whose place among the two an upper-arm piece worn with it took.
CAvatarModel* CAvatarModel::RiderOf(CSceneNode* child) {
    // The cast gives null for children that are not models. m_ignoreParent belongs to the test
    // because RemoveAttachedModels deletes what this returns, and a child that takes its parent's
    // transform must survive that.
    auto* const model = dynamic_cast<CAvatarModel*>(child);
    const bool  rides =
        model != nullptr && model->m_ignoreParent != 0 &&
        (model->followHead != 0 || model->followSpine != 0 || model->followPelvis != 0);
    return rides ? model : nullptr;
}

void CAvatarModel::RemoveAttachedModels() {
    for (CAvatarModel** attached : {&attachedModelA, &attachedModelB}) {
        // A model that has since moved to another parent belongs there, so it is not deleted and
        // just the pointer is dropped.
        if (*attached != nullptr && (*attached)->GetParent() == this) {
            RemoveChild(*attached);
            delete *attached;  // unlinked, it is no one's child: the figure owned it
        }
        *attached = nullptr;
    }
    for (CSceneNode* child = GetFirstChild(); child != nullptr;) {
        // The sibling is read first, since the child and its link may be gone by the end of this
        // step.
        CSceneNode* const next = child->GetNextSibling();
        if (CAvatarModel* const rider = RiderOf(child)) {
            RemoveChild(rider);
            delete rider;
        }
        child = next;
    }
}

void CAvatarModel::SetHeadEarTransform(float px, float py, float pz, float rx, float ry, float rz,
                                       float sx, float sy, float sz) {
    // Nothing moves yet: PlaceAttached reads these values the next time it places a model that
    // follows the head.
    attachPos   = {px, py, pz};
    attachRot   = {rx, ry, rz};
    attachScale = {sx, sy, sz};
}

void CAvatarModel::UpdateAttachments() {
    PlaceAttached(attachedModelA);
    PlaceAttached(attachedModelB);
    // A rider that lost its place among the two would stand at the scene's origin.
    for (CSceneNode* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        CAvatarModel* const rider = RiderOf(child);
        if (rider != nullptr && rider != attachedModelA && rider != attachedModelB) {
            PlaceAttached(rider);
        }
    }
}

// The three follow tests are not exclusive. Each SetWorld replaces the one before, so with several
// flags set the pelvis beats the spine and the spine beats the head, provided the bone is found. A
// rider whose bone is missing keeps the world matrix it had. The figure must have its skeleton by
// now.
void CAvatarModel::PlaceAttached(CAvatarModel* x) const {
    if (x == nullptr) {
        return;
    }
    CHierarchyResource* const skeleton = GetHierarchy();
    if (x->followHead != 0) {
        if (const HierarchyBone* head = skeleton->FindBone("Bip01_Head")) {
            x->m_externalMatrix = 1;
            // The builder takes yaw, pitch, roll, so attachRot.y is passed before x. The
            // adjustable rotation sits between two fixed ones, and since rotations do not commute
            // the order has to stay.
            Quat q              = QuatMultiply(QuatRotationYawPitchRoll(kHalfTurn, 0, 0),
                                               QuatRotationYawPitchRoll(attachRot.y, attachRot.x, attachRot.z));
            q                   = QuatMultiply(q, QuatRotationYawPitchRoll(0, 0, kQuarterBack));
            Matrix m  = MatrixScaling(attachScale.x, attachScale.y, attachScale.z) * RotationOf(q);
            // The offset is measured from attachBase with z negated: attachPos (2, 3, 5) over a
            // base of (0, 0, 1) gives (2, 3, -4). It is written after scale and rotation are
            // combined, so attachScale does not stretch it.
            m.m[3][0] = attachPos.x - attachBase.x;
            m.m[3][1] = attachPos.y - attachBase.y;
            m.m[3][2] = -(attachPos.z - attachBase.z);
            x->SetWorld(m * head->world);
        }
    }
    if (x->followSpine != 0) {
        if (const HierarchyBone* spine = skeleton->FindBone("Bip01_Spine1")) {
            x->m_externalMatrix = 1;
            Matrix m            = RotationOf(QuatMultiply(QuatRotationYawPitchRoll(kHalfTurn, 0, 0),
                                                          QuatRotationYawPitchRoll(0, 0, kQuarterBack)));
            // Values other than 1 and 2 leave the translation at zero, which puts the rider on the
            // bone's own origin. With attachBase.x at 1, value 1 gives x = -39 and value 2 gives x
            // = -41.
            if (x->followSpine == 1) {
                m.m[3][0] = -38.0f - attachBase.x;
                m.m[3][1] = -attachBase.y;
                m.m[3][2] = 1.0f - attachBase.z;
            } else if (x->followSpine == 2) {
                m.m[3][0] = -40.0f - attachBase.x;
                m.m[3][1] = -attachBase.y;
                m.m[3][2] = -1.0f - attachBase.z;
            }
            x->SetWorld(m * spine->world);
        }
    }
    if (x->followPelvis != 0) {
        if (const HierarchyBone* pelvis = skeleton->FindBone("Bip01_Pelvis")) {
            x->m_externalMatrix = 1;
            Matrix m            = RotationOf(QuatRotationYawPitchRoll(0, 0, kQuarterBack));
            if (x->followPelvis == 1 || x->followSpine == 2) {
                m.m[3][0] -= 35.0f;
                m.m[3][2] -= 3.5f;
            }
            x->SetWorld(m * pelvis->world);
        }
    }
}

void CAvatarModel::PlaceHeadAt(Vec3 p) {
    // PlaceAt comes first because it passes the new world matrix to the skeleton, from which the
    // head bone is read next.
    PlaceAt(p);
    CHierarchyResource* const skeleton = GetHierarchy();
    const HierarchyBone* head = skeleton != nullptr ? skeleton->FindBone("Bip01_Head") : nullptr;
    if (head == nullptr) {
        return;  // nothing to stand on: the model stays at p
    }
    // Just the world position changes; m_localPosition keeps p. The matrix must be rebuilt and
    // sent to the skeleton again, or the bones would still stand where PlaceAt put them.
    m_worldPosition =
        m_worldPosition - Vec3{head->world.m[3][0], head->world.m[3][1], head->world.m[3][2]};
    Matrix world;
    GetWorldMatrix(&world);
    SetWorld(world);
    skeleton->UpdateWorld(world);
}

void CAvatarModel::PlaceAt(Vec3 p) {
    m_localPosition = p;
    // The world values are composed from the parent's, which must be current. A parent at (10, 0,
    // 0) with scale 2 and no rotation puts p (1, 0, 0) at 10 + 1 * 2 = 12 on x. A model that
    // ignores its parent takes p as a world position.
    if (m_parent != nullptr && m_ignoreParent == 0) {
        m_worldScale    = Vec3Modulate(m_localScale, m_parent->GetWorldScale());
        m_worldRotation = QuatMultiply(m_localRotation, m_parent->GetWorldRotation());
        m_worldPosition = m_parent->GetWorldPosition() +
                          Vec3RotateByQuat(Vec3Modulate(p, m_parent->GetWorldScale()),
                                           m_parent->GetWorldRotation());
    } else {
        m_worldScale    = m_localScale;
        m_worldRotation = m_localRotation;
        m_worldPosition = p;
    }
    Matrix world;
    GetWorldMatrix(&world);
    SetWorld(world);
    if (CHierarchyResource* const skeleton = GetHierarchy()) {
        skeleton->UpdateWorld(world);
    }
}

// --- shape and motion ----------------------------------------------------------------------

void CAvatarModel::SetBodyShape(float /*unused*/, float factor) {
    CHierarchyResource* const skeleton = GetHierarchy();
    // Scales are assigned, not multiplied in, so repeated calls do not pile up, and a factor of 1
    // gives 1 throughout. A factor of 1.1 makes d 0.1: the head gets 1.027 on y, the first list
    // 1.191 and the second 1.1 on y and z. Below a factor of about 0.477 the first list's scale
    // would turn negative.
    const float               d        = factor - 1.0f;
    if (HierarchyBone* head = skeleton->FindBone("Bip01_Head")) {
        head->boneScale = {1.0f, 1.0f + d * 0.2725275f, 1.0f};
    }
    const float a = 1.0f + d * 1.9128205f;
    for (const char* name : kShapeListA) {
        if (HierarchyBone* bone = skeleton->FindBone(name)) {
            bone->boneScale = {1.0f, a, a};
        }
    }
    const float b = d + 1.0f;
    for (const char* name : kShapeListB) {
        if (HierarchyBone* bone = skeleton->FindBone(name)) {
            bone->boneScale = {1.0f, b, b};
        }
    }
}

uint32_t CAvatarModel::GetMotionFlags() const {
    CHierarchyResource* const skeleton = GetHierarchy();
    const CMotionPlayer* const player =
        skeleton != nullptr ? skeleton->GetMotionPlayer() : nullptr;
    // A missing skeleton or player counts as not playing.
    return player != nullptr && player->IsPlaying() ? 1u : 0u;
}

// Each refusal returns before the player is touched, so a motion that cannot be played leaves the
// running one and the trail flags as they were.
void CAvatarModel::PlayMotion(CMotionResource* motion, int32_t loop, int32_t blend,
                              float startFrame, float endFrame, int32_t targetSkeleton,
                              int32_t sourceSkeleton) {
    if (motion == nullptr) {
        return;
    }
    const auto valid = [](int32_t index) {
        return index >= -1 && index < static_cast<int32_t>(SKELETON_COUNT);
    };
    if (!valid(targetSkeleton) || !valid(sourceSkeleton)) {
        MRV_LOG_ERROR("motion for skeleton %d played on %d: skeletons are -1 or 0..%u",
                      sourceSkeleton, targetSkeleton, SKELETON_COUNT - 1);
        return;
    }
    RetargetBlock correction;
    // If either number is -1 the block stays empty and the motion goes to the player uncorrected.
    if (targetSkeleton != -1 && sourceSkeleton != -1) {
        SetCurrentPack("Datas\\Avatar.bin");
        if (g_pResourceMgr == nullptr) {
            return;
        }
        correction = g_pResourceMgr->BuildRetargetMatrices(static_cast<uint32_t>(targetSkeleton),
                                                           static_cast<uint32_t>(sourceSkeleton));
        // A block made for another bone count is refused, as its entries would not line up with
        // this model's bones.
        if (correction.empty() || correction.size() != GetHierarchy()->GetBoneCount()) {
            MRV_LOG_ERROR("motion for skeleton %d not played on a model of %u bones as %d",
                          sourceSkeleton, GetHierarchy()->GetBoneCount(), targetSkeleton);
            return;
        }
    }
    CMotionPlayer* const player = GetHierarchy()->GetMotionPlayer();
    player->m_loop              = loop != 0;
    player->SetMotion(motion, blend != 0 ? MotionBlend::CrossFade : MotionBlend::Cut, startFrame,
                      endFrame, correction);
    motionTrailFlag1 = 0;
    motionTrailFlag2 = 0;
}

// --- parts as a set ------------------------------------------------------------------------

void CAvatarModel::SetTint(uint32_t colour) {
    for (CMeshInstance* p : part) {
        if (p != nullptr) {
            p->SetTint(colour);
        }
    }
}

void CAvatarModel::ClearTint() {
    for (CMeshInstance* p : part) {
        if (p != nullptr) {
            p->ClearTint();
        }
    }
}

bool CAvatarModel::HitTest(int32_t screenX, int32_t screenY, const Matrix* extra) const {
    // The search stops at the first part hit, so the answer tells that the figure was hit but not
    // which part.
    for (const CMeshInstance* p : part) {
        if (p != nullptr && p->HitTest(screenX, screenY, extra)) {
            return true;
        }
    }
    return false;
}

void CAvatarModel::SetNoCull() {
    for (CMeshInstance* p : part) {
        if (p != nullptr) {
            p->SetNoCull();
        }
    }
}

void CAvatarModel::Collect() {
    // For a whole model the two calls are the same step: Render hands the parts to their own
    // Collect, while DrawParts is the path that calls their Render.
    Render();
}

void CAvatarModel::Render() {
    if (!m_renderPart.m_visible) {
        return;
    }
    for (const int32_t slot : kQueuedOrder) {
        if (part[slot] != nullptr) {
            part[slot]->Collect();
        }
    }
}

void CAvatarModel::DrawParts() {
    // Milliseconds become seconds, 16 giving 0.016. Unlike Render, this path does not test the
    // visibility flag, so that choice is left to the caller.
    const float frameSeconds = static_cast<float>(SceneFrameDeltaMs()) / 1000.0f;
    for (const int32_t slot : kDirectOrder) {
        CMeshInstance* const p = part[slot];
        if (p != nullptr) {
            p->ForEachOverride(frameSeconds);
            p->Render();
            p->ForEachPart();
        }
    }
}

namespace {
void PlayNamedMotion(CAvatarModel& model, const std::string& name, int32_t loop, int32_t restart) {
    CMotionResource* const motion = CMotionLib::LoadNamedMotion(name);
    if (motion == nullptr) {
        return;
    }
    // With -1 for both skeletons there is no retargeting, so the clip must already suit this
    // model's bones. restart lands in PlayMotion's blend argument: non-zero cross-fades, 0 cuts.
    model.PlayMotion(motion, loop, restart, 0.0f, 0.0f, -1, -1);
    model.HoldMotion(motion);
}
}  // namespace

void CAvatarModel::PlayPetMotion(uint8_t action, uint32_t petKind, uint8_t level, int32_t loop,
                                 int32_t restart, bool male) {
    // Without the motion library, or when the name loads no motion, the current motion goes on.
    // PlayPetPlayMotion differs just in the name it looks up.
    if (g_pMotionLib != nullptr) {
        PlayNamedMotion(*this, g_pMotionLib->GetPetMotionName(action, petKind, level, male), loop,
                        restart);
    }
}

void CAvatarModel::PlayPetPlayMotion(uint8_t action, uint32_t petKind, uint8_t level,
                                     int32_t loop, int32_t restart, bool male) {
    if (g_pMotionLib != nullptr) {
        PlayNamedMotion(*this, g_pMotionLib->GetPetPlayMotionName(action, petKind, level, male),
                        loop, restart);
    }
}
