/*
 * Turns the item codes stored per entry into running emitters, in stages that depend on their
 * order. SelectItemEffect records a code the tables accept, CreateItemEffect starts the emitters
 * listed in the code's row, and PlaceItemEffects then moves them with the bones. Placing reads the
 * codes anew on each call and does not check that the emitters were created. The yaw and tail
 * offset chosen by the arrow keys stay in the model between frames. Create, reset and place calls
 * made here pass through three small functions that let a probe see them first.
 */
#include "avatar/AvatarModel.h"

// Item effects: which worn item carries one, creating it on the model's emitters, and placing
// every emitter on its bone once a frame. The numbers come from the item effect tables; the
// rules with behaviour of their own (the hand prop, the arrow keys, the hand trail, models on
// the owner's wings) are the cases of RunPlaceRule.

#include <cmath>

#include "gamedata/pet/PartnerMgr.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "system/HierarchyResource.h"
#include "system/InputMgrDInput.h"

namespace {

// Not owned: whoever sets a probe must set null before destroying it, because the three emitter
// functions below call through this pointer.
IEmitterProbe* g_emitterProbe = nullptr;

constexpr int32_t kEffectKindAlways = 2;
constexpr int32_t kPassWithOwner    = 3;
constexpr int32_t kPassInScene      = 4;
constexpr int32_t kTrailEffect      = 708;

bool IsArrowPressed(uint32_t key) {
    return g_pInputMgr != nullptr && g_pInputMgr->IsKeyPressed(key);
}

// Offset along the bone's own axes: the translation row of T(offset) x bone.
Vec3 PointOnBone(const Matrix& bone, Vec3 offset) {
    // The matrix rows are the bone's axes in world space, so a turned or scaled bone turns or
    // scales the offset too. With the x row at (0, 1, 0) and the bone at (10, 20, 30), offset (5,
    // 0, 0) lands at (10, 25, 30).
    return {
        offset.x * bone.m[0][0] + offset.y * bone.m[1][0] + offset.z * bone.m[2][0] + bone.m[3][0],
        offset.x * bone.m[0][1] + offset.y * bone.m[1][1] + offset.z * bone.m[2][1] + bone.m[3][1],
        offset.x * bone.m[0][2] + offset.y * bone.m[1][2] + offset.z * bone.m[2][2] + bone.m[3][2]};
}

}  // namespace

void SetEmitterProbe(IEmitterProbe* probe) {
    g_emitterProbe = probe;
}

void EmitterCreate(CEffectEmitter& emitter, int32_t number, int32_t kind, int32_t pass,
                   CRenderObject* owner) {
    // The probe is told before the emitter changes, so it can still read the earlier state. Reset
    // and place keep the same order.
    if (g_emitterProbe != nullptr) {
        g_emitterProbe->OnCreate(&emitter, number, kind, pass, owner);
    }
    emitter.Create(number, kind, pass, 0, nullptr, nullptr, owner);
}

void EmitterReset(CEffectEmitter& emitter) {
    if (g_emitterProbe != nullptr) {
        g_emitterProbe->OnReset(&emitter);
    }
    emitter.Reset();
}

void EmitterPlace(CEffectEmitter& emitter, Vec3 position, Vec3 rotation, Vec3 scale) {
    if (g_emitterProbe != nullptr) {
        g_emitterProbe->OnTransform(&emitter, position, rotation, scale);
    }
    emitter.SetTransform(position, rotation, scale);
}

bool CAvatarModel::SelectItemEffect(int32_t itemCode, int32_t partSlot) {
    // A refused item leaves the slot's earlier code in place. An accepted one is stored but starts
    // nothing until CreateItemEffect runs.
    if (!GetItemEffectTables().IsSelected(partSlot, itemCode)) {
        return false;
    }
    itemEffectCode[partSlot] = itemCode;
    return true;
}

void CAvatarModel::ClearItemEffects() {
    // Resetting alone keeps the codes, and PlaceItemEffects would go on placing those emitters;
    // zeroing the codes ends that.
    ResetItemEffects();
    for (int32_t& code : itemEffectCode) {
        code = 0;
    }
}

void CAvatarModel::ResetItemEffects() {
    for (CEffectEmitter& emitter : itemEffectEmitter) {
        EmitterReset(emitter);
    }
}

void CAvatarModel::CreateItemEffect(uint8_t mode, int32_t entry, uint8_t propFlag) {
    // Both values are stored before the entry is checked, so a refused call updates them too. The
    // Prop case of RunPlaceRule reads the flag later.
    itemEffectMode     = mode;
    itemEffectPropFlag = propFlag;
    if (entry < 0 || entry >= ITEM_EFFECT_ENTRIES) {
        MRV_LOG_ERROR("item effect entry %d: the model has entries 0..%d", entry,
                      ITEM_EFFECT_ENTRIES - 1);
        return;
    }
    const int32_t code = itemEffectCode[entry];
    // An empty entry stops here when the effect would be tied to the owner and no prop is flagged.
    // With mode 0 or a prop flag, code 0 still goes on to the table lookup and the emblem below.
    if (code == 0 && mode != 0 && propFlag == 0) {
        return;
    }
    const int32_t  pass  = mode != 0 ? kPassWithOwner : kPassInScene;
    CRenderObject* owner = mode != 0 ? &m_renderPart : nullptr;
    if (code == 102027 || code == 102035) {
        handTrailAttach = mode;  // the trail itself is made frame by frame
    } else if (const CreateRow* row = GetItemEffectTables().FindCreateRow(code)) {
        // Resets come before creations: an emitter named in both lists would otherwise lose the
        // effect it was just given.
        for (uint8_t i = 0; i < row->resetCount; ++i) {
            EmitterReset(itemEffectEmitter[row->reset[i]]);
        }
        for (uint8_t i = 0; i < row->effectCount; ++i) {
            EmitterCreate(itemEffectEmitter[row->emitter[i]], row->effect[i], kEffectKindAlways,
                          pass, owner);
        }
    }
    if (itemEffectCode[25] != 0) {
        EmitterReset(itemEffectEmitter[25]);
        if (g_pPartnerMgr != nullptr) {
            // The manager gets the address of a copy, so it cannot alter the stored code through
            // it. This block runs for whichever entry was asked for, not for 25 alone.
            int32_t suit = itemEffectCode[25];
            g_pPartnerMgr->AttachEmblemEffect(&itemEffectEmitter[22], &suit, mode != 0, owner);
        }
    }
}

void CAvatarModel::PlaceItemEffects(const uint8_t* mode) {
    const CItemEffectTables& tables = GetItemEffectTables();
    for (int32_t k = 0; k < ITEM_EFFECT_ENTRIES; ++k) {
        const int32_t code = itemEffectCode[k];
        if (code <= 0) {
            continue;
        }
        const std::span<const PlaceStep> rule = tables.FindPlaceRule(code);
        // RunPlaceRule reads the first step straight away, so an empty rule must not reach it. A
        // null mode counts as 0 here, while the emblem call below gets the pointer as it came.
        if (!rule.empty()) {
            RunPlaceRule(rule, mode != nullptr ? *mode : 0);
        }
    }
    if (itemEffectCode[25] != 0 && g_pPartnerMgr != nullptr) {
        g_pPartnerMgr->PlaceEmblemEffect(this, &itemEffectEmitter[22], mode);
    }
}

// The yaw the arrow keys choose; the last of up, left, right, down pressed this frame wins.
void CAvatarModel::ReadArrowKeysInto(float* yaw) const {
    // With no key pressed the value is left alone, so the last direction holds. The tests are
    // separate, not a chain: up and right together give 180 and then 90.
    if (IsArrowPressed(KC_UP)) {
        *yaw = 180.0f;
    }
    if (IsArrowPressed(KC_LEFT)) {
        *yaw = 270.0f;
    }
    if (IsArrowPressed(KC_RIGHT)) {
        *yaw = 90.0f;
    }
    if (IsArrowPressed(KC_DOWN)) {
        *yaw = 0.0f;
    }
}

void CAvatarModel::RunPlaceRule(std::span<const PlaceStep> rule, uint8_t mode) {
    // The first step's kind decides for the whole rule; the other steps of a trail rule are not
    // run.
    if (rule.front().kind == PlaceKind::Trail) {
        RunHandTrail();
        return;
    }
    bool yawAsked = false;
    for (const PlaceStep& step : rule) {
        // A negative guard means no condition; otherwise the step waits for that entry to have a
        // code. Here and inside the switch, continue skips the placing and leaves the emitter
        // where it was.
        if (step.guard >= 0 && itemEffectCode[step.guard] == 0) {
            continue;
        }
        CHierarchyResource* skeleton = GetHierarchy();
        Vec3                offset   = step.offset;
        Vec3                rotation = step.rotation;
        Vec3                scale    = step.scale;
        const char*         bone     = step.bone;
        switch (step.kind) {
            case PlaceKind::Attached:
                if (attachedModelA == nullptr) {
                    continue;
                }
                skeleton = attachedModelA->GetHierarchy();
                break;
            case PlaceKind::Prop:
                // The flag moves the emitter to the origin of another bone, while mode chooses the
                // scale on its own, so both changes can apply together.
                if (itemEffectPropFlag != 0) {
                    bone   = "daoju";
                    offset = {};
                }
                if (mode == 0) {
                    scale = step.extra;
                }
                break;
            case PlaceKind::AltFlag:
                if (itemEffectAltFlag != 0) {
                    offset = step.extra;
                }
                break;
            case PlaceKind::KeyTail: {
                // A key moves the tail in the frame it is pressed; the last one asked wins.
                static constexpr std::pair<uint32_t, Vec3> kKeys[] = {{KC_UP, {-26, 17, 7}},
                                                                      {KC_LEFT, {-10, 83, -40}},
                                                                      {KC_RIGHT, {-22, 2, 7}},
                                                                      {KC_DOWN, {-25, -26, 7}}};
                for (const auto& [key, keyOffset] : kKeys) {
                    if (IsArrowPressed(key)) {
                        itemEffectKeyOffset = keyOffset;
                    }
                }
                // itemEffectKeyOffset outlives the key press. x and y are subtracted but z is
                // taken as it is: up gives (-25 + 26, -1.5 - 17, 7), that is (1, -18.5, 7).
                offset = {-25.0f - itemEffectKeyOffset.x, -1.5f - itemEffectKeyOffset.y,
                          itemEffectKeyOffset.z};
                break;
            }
            case PlaceKind::Yaw:
                // Yaw and YawTurn steps share one reading of the keys per rule, so they agree on
                // the direction.
                if (!yawAsked) {
                    ReadArrowKeysInto(&itemEffectYaw);
                    yawAsked = true;
                }
                rotation.y = itemEffectYaw;
                break;
            case PlaceKind::YawTurn: {
                if (!yawAsked) {
                    ReadArrowKeysInto(&itemEffectYaw);
                    yawAsked = true;
                }
                const float yaw = itemEffectYaw;
                // Exact comparison works because the arrow keys assign these very literals and
                // nothing is computed. Another value skips the step.
                if (yaw == 0.0f) {
                    rotation.y = 279.0f;
                } else if (yaw == 90.0f) {
                    rotation.y = 180.0f;
                } else if (yaw == 180.0f) {
                    rotation.y = 99.0f;
                } else if (yaw == 270.0f) {
                    rotation.y = 0.0f;
                } else {
                    continue;
                }
                break;
            }
            case PlaceKind::YawCoat: {
                bool pressed = false;
                // Unlike ReadArrowKeysInto, the first key found wins, and the result overwrites
                // the yaw the other cases share. Pressing left gives yaw 90 with offset (-54, -2,
                // -29); in later frames without a key the yaw stays 90 and the offset drops to
                // (-27, -1, -11).
                for (const uint32_t key : {KC_UP, KC_LEFT, KC_RIGHT, KC_DOWN}) {
                    if (IsArrowPressed(key)) {
                        itemEffectYaw = key == KC_UP || key == KC_DOWN ? 0.0f : 90.0f;
                        pressed       = true;
                        break;
                    }
                }
                const bool turned = itemEffectYaw == 90.0f;
                offset            = pressed ? (turned ? Vec3{-54, -2, -29} : Vec3{-54, 0, 0})
                                            : (turned ? Vec3{-27, -1, -11} : Vec3{-27, 0, 0});
                rotation.y        = itemEffectYaw;
                break;
            }
            default:
                break;
        }
        const HierarchyBone* found = skeleton != nullptr ? skeleton->FindBone(bone) : nullptr;
        if (found == nullptr) {
            continue;  // a skeleton without the bone places nothing for this step
        }
        Vec3 position = PointOnBone(found->world, offset);
        // Just x and z follow the bone; the world height is pinned whatever the offset's y was.
        if (step.kind == PlaceKind::FixedHeight) {
            position.y = 2.0f;
        }
        EmitterPlace(itemEffectEmitter[step.emitter], position, rotation, scale);
    }
}

void CAvatarModel::RunHandTrail() {
    // From 0 the counter takes ten calls to reach 10; the eleventh makes a pair of trails and sets
    // it back to 0.
    if (handTrailFrames <= 9) {
        ++handTrailFrames;
        return;
    }
    const int32_t i = handTrailSlot;
    for (CEffectEmitter* emitter : {&handTrailPoolR[i], &handTrailPoolL[i]}) {
        // A trail that played out is cleared as well: its emitter still names the effect and
        // would take the new trail for the one that is running.
        if (!emitter->IsFinished() || emitter->GetNumber() == kTrailEffect) {
            EmitterReset(*emitter);
        }
    }
    CRenderObject* const owner = handTrailAttach != 0 ? &m_renderPart : nullptr;
    const int32_t        pass  = handTrailAttach != 0 ? kPassWithOwner : kPassInScene;
    EmitterCreate(handTrailPoolR[i], kTrailEffect, kEffectKindAlways, pass, owner);
    EmitterCreate(handTrailPoolL[i], kTrailEffect, kEffectKindAlways, pass, owner);
    CHierarchyResource* const skeleton = GetHierarchy();
    const Vec3                half{0.5f, 0.5f, 0.5f};
    // Each hand is placed on its own, so a missing bone on one side does not stop the other. This
    // method leaves the pair alone until its slot comes round again.
    if (const HierarchyBone* right = skeleton->FindBone("Bip01_R_Hand")) {
        EmitterPlace(handTrailPoolR[i], PointOnBone(right->world, {}), {}, half);
    }
    if (const HierarchyBone* left = skeleton->FindBone("Bip01_L_Hand")) {
        EmitterPlace(handTrailPoolL[i], PointOnBone(left->world, {}), {}, half);
    }
    handTrailFrames = 0;
    // The slots form a ring, so the next pair to be reused is the oldest.
    handTrailSlot   = i + 1 < AVATAR_TRAIL_POOL ? i + 1 : 0;
}
