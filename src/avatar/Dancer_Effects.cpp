/*
 * Play states call the show and hide methods, which mainly flip a flag and create or reset an
 * emitter; the position comes later, when UpdateEffects reads the bones and moves every emitter
 * whose flag is set. The hand trails run beside this on their own clock: SetHandTrail looks up the
 * hand bones and prepares two strips, UpdateHandTrail feeds them, and RenderHandTrails draws them.
 * Both halves hold raw bone pointers into the current model's skeleton, so ReplaceModel has to
 * look them up again whenever the figure changes.
 */
#include "avatar/Dancer.h"

// The dancer's decoration: effects switched on and off by the play states and placed on bones
// every frame, and the two ribbon trails behind its hands, each dropping a small effect at an
// interval that shortens as the motion speeds up. A show creates its effect once; a hide resets
// the emitter.

#include "avatar/AvatarModel.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"

namespace {

// UpdateHandTrail relies on this order: entries 0 and 1 span the left ribbon, 3 and 4 the right.
// Entries 2 and 5 add no point to a ribbon, but the trails stay off if either bone is missing.
constexpr const char* kHandBoneNames[6] = {"Bip01_L_Hand", "Bip01_L_Finger2", "Bip01_L_Finger21",
                                           "Bip01_R_Hand", "Bip01_R_Finger2", "Bip01_R_Finger21"};
// Indexed by rank 0 to 4, both when the effect is shown and on each later placement.
constexpr float       kRankScales[5]    = {30, 20, 30, 30, 35};

// The flag makes repeated calls harmless, but it also means a call with another effect number is
// ignored while the first is still shown.
void Show(CEffectEmitter& emitter, bool& shown, int32_t number, int32_t kind, int32_t mode) {
    if (shown) {
        return;
    }
    shown = true;
    EmitterCreate(emitter, number, kind, mode, nullptr);
}

void Hide(CEffectEmitter& emitter, bool& shown) {
    if (!shown) {
        return;
    }
    shown = false;
    EmitterReset(emitter);
}

void PlaceUniform(CEffectEmitter& emitter, Vec3 at, float scale) {
    EmitterPlace(emitter, at, {}, {scale, scale, scale});
}

}  // namespace

// The translation sits in the fourth row of the bone's world matrix. The bone is not checked here,
// so callers test it for null first.
Vec3 CDancer::BonePos(const HierarchyBone* bone) const {
    return {bone->world.m[3][0], bone->world.m[3][1], bone->world.m[3][2]};
}

void CDancer::ShowHitEffect() {
    static constexpr int32_t kHitEffects[4] = {0, 5, 6, 7};
    // The mask keeps the index within the four entries: variant 6 gives index 2 and so effect 6.
    Show(m_hit, m_hitShown, kHitEffects[m_hitVariant & 3], 0, 1);
}

void CDancer::ShowHitEffectNumber(int32_t effect) {
    // Without this hide, Show would find the flag set and keep the effect already running.
    HideHitEffect();
    Show(m_hit, m_hitShown, effect, 0, 1);
}

void CDancer::HideHitEffect() {
    Hide(m_hit, m_hitShown);
}

// Unlike the effects that go through Show, a new rank restarts the emitter even while an earlier
// one is up. Rank 1, for example, becomes effect 13 at scale 20; ranks outside 0 to 4 change
// nothing.
void CDancer::ShowRankEffect(int32_t rank) {
    if (rank < 0 || rank > 4) {
        return;
    }
    m_rankShown = true;
    EmitterReset(m_rank);
    EmitterCreate(m_rank, 12 + rank, 0, 1, nullptr);
    m_rankIndex = rank;
    // Placed at once, so the effect does not have to wait for the next UpdateEffects to reach the
    // dancer.
    if (m_bonePelvis != nullptr) {
        const Vec3 pelvis = BonePos(m_bonePelvis);
        PlaceUniform(m_rank, {pelvis.x, 0.1f, pelvis.z}, kRankScales[rank]);
    }
}

void CDancer::ShowEffect20() {
    m_effect20Shown = true;
    EmitterCreate(m_effect20, 20, 0, 1, nullptr);
    if (m_bonePelvis != nullptr) {
        const Vec3 pelvis = BonePos(m_bonePelvis);
        PlaceUniform(m_effect20, {pelvis.x, 0.1f, pelvis.z}, 10.0f);
    }
}

void CDancer::ShowEffect44() {
    Show(m_effect44, m_effect44Shown, 44, 0, 1);
}
void CDancer::HideEffect44() {
    Hide(m_effect44, m_effect44Shown);
}
void CDancer::ShowEffect55() {
    // This emitter also carries the hunt aura, under separate flags, so the two effects are not
    // independent of each other.
    Show(m_companionA, m_effect55Shown, 55, 2, 0);
}
void CDancer::HideEffect55() {
    Hide(m_companionA, m_effect55Shown);
}
void CDancer::ShowEffect146() {
    Show(m_effect146, m_effect146Shown, 146, 2, 0);
}
void CDancer::HideEffect146() {
    Hide(m_effect146, m_effect146Shown);
}
void CDancer::ShowCompanionEffect152() {
    Show(m_effect152, m_effect152Shown, 152, 2, 0);
}
void CDancer::HideCompanionEffect152() {
    Hide(m_effect152, m_effect152Shown);
}
void CDancer::ShowCompanionEffect151() {
    Show(m_effect151, m_effect151Shown, 151, 2, 0);
}
void CDancer::HideCompanionEffect151() {
    Hide(m_effect151, m_effect151Shown);
}
void CDancer::ShowHuntEffect() {
    Show(m_effect153, m_effect153Shown, 153, 2, 0);
}
void CDancer::HideHuntEffect() {
    Hide(m_effect153, m_effect153Shown);
}
void CDancer::ShowEffect155() {
    Show(m_effect155, m_effect155Shown, 155, 2, 0);
}
void CDancer::HideEffect155() {
    Hide(m_effect155, m_effect155Shown);
}

// The marks use the same effect number as ShowHuntEffect but have an emitter and a flag each, so
// several can show together. An index outside 0 to 5 is ignored.
void CDancer::ShowSeatHuntEffect(int32_t mark) {
    if (mark >= 0 && mark < DANCER_MARKS) {
        Show(m_marks[mark], m_markShown[mark], 153, 2, 0);
    }
}

void CDancer::HideSeatHuntEffect(int32_t mark) {
    if (mark >= 0 && mark < DANCER_MARKS) {
        Hide(m_marks[mark], m_markShown[mark]);
    }
}

namespace {
// Returns a reference to the caller's own flag, so writing to the result changes the member.
// Levels other than 2 and 3 share one flag.
uint8_t& AuraFlag(uint8_t level, uint8_t& level3, uint8_t& level2, uint8_t& other) {
    return level == 3 ? level3 : level == 2 ? level2 : other;
}
}  // namespace

void CDancer::ShowHuntAura(const DancerCompanion& companion) {
    uint8_t& flag = AuraFlag(companion.petLevel, m_auraLevel3, m_auraLevel2, m_auraOther);
    if (flag == 0) {
        flag = 1;
        EmitterCreate(m_companionA, 77, 2, 0, nullptr);
    }
}

// Needs the same pet level as the show: an aura shown at level 3 stays on if it is hidden with
// level 1, because that checks a different flag.
void CDancer::HideHuntAura(const DancerCompanion& companion) {
    uint8_t& flag = AuraFlag(companion.petLevel, m_auraLevel3, m_auraLevel2, m_auraOther);
    if (flag != 0) {
        flag = 0;
        EmitterReset(m_companionA);
    }
}

void CDancer::ResetItemEffects() {
    if (m_model != nullptr) {
        m_model->ResetItemEffects();
    }
}

void CDancer::SetHandTrail(const char* texture, uint8_t trailKind) {
    m_trailKind = trailKind;
    if (m_model == nullptr || m_model->GetHierarchy() == nullptr) {
        return;
    }
    if (g_pTextureMgr != nullptr) {
        // The new texture is loaded before the old reference is released, so setting the same
        // texture again never lets go of the last reference in between.
        const uint32_t loaded =
            texture != nullptr && texture[0] != '\0' ? g_pTextureMgr->Load(texture) : 0;
        if (m_trailTexture != 0) {
            g_pTextureMgr->Release(m_trailTexture);
        }
        m_trailTexture = loaded;
    }
    m_trailL.Create(DANCER_TRAIL_SEGMENTS, m_trailTexture, 0xFFFFFFFF);
    m_trailR.Create(DANCER_TRAIL_SEGMENTS, m_trailTexture, 0xFFFFFFFF);
    // One missing bone is enough to keep both trails off, which lets UpdateHandTrail read all six
    // without checking them.
    m_trailReady = true;
    for (int32_t i = 0; i < 6; ++i) {
        m_handBones[i] = m_model->GetHierarchy()->FindBone(kHandBoneNames[i]);
        m_trailReady   = m_trailReady && m_handBones[i] != nullptr;
    }
}

void CDancer::ReplaceModel(CAvatarModel* model) {
    // The current model must be turned away here, as it would otherwise be deleted below and then
    // kept as the new one.
    if (model == nullptr || model == m_model) {
        return;
    }
    // The parent is read before the old model is deleted. If there is none, the new model is not
    // attached to any scene node.
    CSceneNode* const parent = m_model != nullptr ? m_model->GetParent() : nullptr;
    if (parent != nullptr) {
        parent->RemoveChild(m_model);
    }
    delete m_model;
    m_model       = model;
    headBillboard = nullptr;
    if (parent != nullptr) {
        parent->AddChild(m_model);
    }
    // These pointers lead into the deleted skeleton, so they are cleared before the new lookup.
    m_boneRoot = m_bonePelvis = m_boneSpine1 = nullptr;
    FindBodyBones();
    // Trails that were never set up stay off. If the new skeleton lacks a hand bone they go off
    // too, until SetHandTrail is called again.
    if (m_trailReady && m_model->GetHierarchy() != nullptr) {
        ClearHandTrails();
        for (int32_t i = 0; i < 6; ++i) {
            m_handBones[i] = m_model->GetHierarchy()->FindBone(kHandBoneNames[i]);
            m_trailReady   = m_trailReady && m_handBones[i] != nullptr;
        }
    }
}

void CDancer::ClearHandTrails() {
    m_trailL.Reset();
    m_trailR.Reset();
}

void CDancer::RenderHandTrails(CRenderSysD3D* render) {
    m_trailL.Render(render);
    m_trailR.Render(render);
}

void CDancer::UpdateHandTrail() {
    if (m_model == nullptr || !m_trailReady) {
        return;
    }
    const CMotionPlayer* const player = m_model->GetHierarchy()->GetMotionPlayer();
    const float                step   = player->m_speed;
    if (step > 0.0f) {  // a still motion lays no trail
        // The interval is in milliseconds: a speed of 0.03 gives 26 and 0.06 gives 13. Above 0.8
        // it truncates to 0, so every call adds a segment.
        const uint32_t interval = static_cast<uint32_t>(0.79999995f / step);
        const uint32_t now      = SceneNowMs();
        if (now - m_trailTime >= interval) {
            m_trailTime = now;
            Vec3 at[6];
            for (int32_t i = 0; i < 6; ++i) {
                at[i] = BonePos(m_handBones[i]);
            }
            // Both strips move along before the new head is written, each head spanning from the
            // first finger bone to the hand.
            m_trailL.Shift();
            m_trailR.Shift();
            m_trailL.SetHead(nullptr, at[1], at[0]);
            m_trailR.SetHead(nullptr, at[4], at[3]);
            if (m_trailKind != 0) {
                // Kind 0 drops no effects, and kinds other than 2, 3 and 4 use 81.
                const int32_t effect = m_trailKind == 2   ? 82
                                       : m_trailKind == 3 ? 83
                                       : m_trailKind == 4 ? 235
                                                          : 81;
                // The pool is a ring, so the slot may still hold the drop from 20 steps ago, which
                // is reset before reuse. The new drop sits midway between hand and finger and is
                // not moved afterwards.
                EmitterReset(m_poolL[m_trailIndex]);
                EmitterCreate(m_poolL[m_trailIndex], effect, 2, 1, nullptr);
                PlaceUniform(m_poolL[m_trailIndex], (at[0] + at[1]) * 0.5f, 1.0f);
                EmitterReset(m_poolR[m_trailIndex]);
                EmitterCreate(m_poolR[m_trailIndex], effect, 2, 1, nullptr);
                PlaceUniform(m_poolR[m_trailIndex], (at[3] + at[4]) * 0.5f, 1.0f);
            }
            ++m_trailIndex;
        }
    }
    // Slots run from 0 to 19; after the last one the oldest drop is next to be replaced.
    if (m_trailIndex > DANCER_TRAIL_POOL - 1) {
        m_trailIndex = 0;
    }
}

void CDancer::UpdateEffects() {
    if (m_model == nullptr) {
        return;
    }
    UpdateHuntMarks();
    PlaceEffects();
}

void CDancer::PlaceEffects() {
    if (m_boneRoot != nullptr) {
        // Most of the dancer's effects take only x and z from the bone and keep a fixed height, so
        // they stay level when the body rises or dips.
        const Vec3 root = BonePos(m_boneRoot);
        if (m_hitShown) {
            PlaceUniform(m_hit, {root.x, 0.1f, root.z}, 20.0f);
        }
        if (m_effect44Shown) {
            PlaceUniform(m_effect44, {root.x, 40.0f, root.z}, 20.0f);
        }
        if (m_effect155Shown) {
            PlaceUniform(m_effect155, {root.x, 0.1f, root.z}, 30.0f);
        }
    }
    if (m_bonePelvis != nullptr) {
        const Vec3 pelvis = BonePos(m_bonePelvis);
        if (m_rankShown) {
            PlaceUniform(m_rank, {pelvis.x, 0.1f, pelvis.z}, kRankScales[m_rankIndex]);
        }
        if (m_effect20Shown) {
            PlaceUniform(m_effect20, {pelvis.x, 0.1f, pelvis.z}, 5.0f);
        }
    }
    if (m_effect79Shown && m_boneSpine1 != nullptr) {
        const Vec3 spine = BonePos(m_boneSpine1);
        PlaceUniform(m_effect79, {spine.x, 0.0f, spine.z}, 9.0f);
    }
    if (m_companionRoot != nullptr) {
        const Vec3 c = BonePos(m_companionRoot);
        // Companion emitter A: the effect-55 place, then the auras; the last one set stands.
        if (m_effect55Shown) {
            PlaceUniform(m_companionA, {c.x, 0.1f, c.z}, 20.0f);
        }
        if (m_auraOther != 0) {
            EmitterPlace(m_companionA, {c.x, c.y + 10.0f, c.z}, {}, {30, 40, 40});
        }
        if (m_auraLevel2 != 0) {
            EmitterPlace(m_companionA, {c.x, c.y + 10.0f, c.z}, {}, {50, 60, 60});
        }
        if (m_auraLevel3 != 0) {
            EmitterPlace(m_companionA, {c.x, c.y + 10.0f, c.z}, {}, {60, 80, 80});
        }
        if (m_effect146Shown) {
            PlaceUniform(m_effect146, {c.x, 0.1f, c.z}, 15.0f);
        }
        if (m_effect152Shown) {
            PlaceUniform(m_effect152, c, 50.0f);
        }
        if (m_effect153Shown) {
            PlaceUniform(m_effect153, {c.x, c.y + 60.0f, c.z}, 40.0f);
        }
        // All the marks stand at the same point, 10 units above the hunt effect, so marks shown
        // together overlap.
        for (int32_t i = 0; i < DANCER_MARKS; ++i) {
            if (m_markShown[i]) {
                PlaceUniform(m_marks[i], {c.x, c.y + 70.0f, c.z}, 30.0f);
            }
        }
    }
    // This effect follows the companion's spine instead of its root, so it has its own bone check
    // outside the block above.
    if (m_effect151Shown && m_companionSpine != nullptr) {
        const Vec3 s = BonePos(m_companionSpine);
        PlaceUniform(m_effect151, {s.x, s.y + 20.0f, s.z}, 50.0f);
    }
}
