/*
 * Starting methods record an effect's kind and start time and usually create its emitter, and the
 * update methods then move live emitters with the bones and end them by elapsed scene time.
 * Status, couple, emote and timed effects hold fixed slots in the shared emitters array, so
 * reusing a slot means resetting what it held. Trails and sparkles cycle through their own pools,
 * with a counter choosing the next slot. Both trails and the sparkles share one last-spawn time,
 * so a spawn by one of them delays the others. The trail pools also depend on marks in the model,
 * which must stay set while a trail runs.
 */
#include "avatar/RoomAvatar.h"

// The effects that float over a room avatar: the status effect and its placement table, the
// couple-item effects with their intro and 8-second show, the emote icon, the timed emote
// effects on the right hand, and the hand trails, walking-prop trails and sparkles, which
// come from fixed pools used in turn so that nothing is allocated per frame.

#include "avatar/AvatarModel.h"
#include "avatar/Dancer_local.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/CrtRand.h"
#include "system/SceneTime.h"

namespace {

// Both fields go unchanged to EmitterCreate. The table has no bounds check of its own;
// ShowStatusEffect admits only 0-32.
struct StatusEffect {
    int16_t number;
    int8_t  kind;
};

// By status index 0-32.
constexpr StatusEffect kStatusEffects[33] = {
    {37, 0},  {37, 0},  {37, 0},  {37, 0},  {88, 2},  {89, 2},  {160, 2}, {173, 2}, {175, 2},
    {177, 2}, {176, 0}, {177, 0}, {178, 0}, {233, 0}, {253, 0}, {254, 0}, {255, 0}, {270, 0},
    {301, 2}, {319, 2}, {320, 2}, {321, 2}, {334, 2}, {335, 2}, {344, 0}, {344, 2}, {427, 2},
    {429, 2}, {430, 2}, {431, 2}, {443, 2}, {444, 2}, {445, 2},
};

// The scale applies to all three axes. When the effect is pinned, pinnedHeight replaces height and
// the direction turn is dropped.
struct StatusPlace {
    float height, scale;
    bool  turned;  // when not pinned
    float pinnedHeight;
};

// Indices without their own case, 0-5 and 10-15, take the last row. Index 12, for example, gets
// height 1.3 and scale 20.
StatusPlace StatusPlacement(int32_t index) {
    if (index == 6)
        return {1.3f, 58, true, 0.1f};
    if (index >= 7 && index <= 9)
        return {1.3f, 27, true, 0.1f};
    if (index == 16)
        return {1.3f, 30, true, 0.1f};
    if (index == 17)
        return {1.3f, 15, true, 0.1f};
    if (index == 18)
        return {1.1f, 47, false, 1.1f};
    if (index >= 19 && index <= 21)
        return {1.1f, 52, true, 1.1f};
    if (index == 22 || index == 23)
        return {1.1f, 103, false, 1.1f};
    if (index >= 24 && index <= 32)
        return {1.1f, 102, false, 1.1f};
    return {1.3f, 20, true, 0.1f};
}

Vec3 Uniform(float s) {
    return {s, s, s};
}

// This asks about the local player, not the avatar being drawn. A missing hook or player gives
// false.
bool LocalMale() {
    const RoomAvatarHooks& hooks = GetRoomAvatarHooks();
    const CPlayerInfo*     local = hooks.localPlayer ? hooks.localPlayer() : nullptr;
    return local != nullptr && local->gender == 1;
}

int32_t LocalHandItem() {
    const RoomAvatarHooks& hooks = GetRoomAvatarHooks();
    const CPlayerInfo*     local = hooks.localPlayer ? hooks.localPlayer() : nullptr;
    return local != nullptr ? local->worn[WORN_HAND_PROP] : ITEM_CODE_EMPTY;
}

// With finishedToo false, emitters that have already finished are left alone. The pool's flags and
// counter are not touched, so the caller must update them.
template <int32_t N>
void ResetPool(RoomTrailPool<N>& pool, bool finishedToo) {
    for (CEffectEmitter& e : pool.emitters) {
        if (finishedToo || !e.IsFinished()) {
            EmitterReset(e);
        }
    }
}

}  // namespace

// An effect already showing is not replaced: a second call then changes only statusPinned, and
// HideStatusEffects has to run before another effect can start. An index outside 0-32 likewise
// shows nothing but still updates the pin.
void CRoomAvatar::ShowStatusEffect(int32_t index, int32_t pinned) {
    if (statusShown == 0 && index >= 0 && index <= 32) {
        if (index == 18 || index == 25) {
            EmitterReset(emitters[0]);
        }
        EmitterCreate(emitters[0], kStatusEffects[index].number, kStatusEffects[index].kind, 0,
                      nullptr);
        statusShown = 1;
        if (pinned != 0) {
            emitters[0].SetSpin(0.0f, 0.5f, 0.0f);
        }
        // For 4 and 5 statusIndex keeps its earlier value, so PlaceStatusEffect goes on using the
        // previous index's placement.
        if (index != 4 && index != 5) {
            statusIndex = index;
        }
    }
    statusPinned = pinned;
}

void CRoomAvatar::HideStatusEffects() {
    if (statusShown != 0) {
        EmitterReset(emitters[0]);
        statusShown = 0;
    }
    // Clearing coupleActive also stops UpdateStatusEffects from calling PlaceCoupleEffect, which
    // could otherwise create the main pair again.
    if (coupleActive != 0) {
        for (int32_t i = 6; i <= 8; ++i) {
            EmitterReset(emitters[i]);
        }
        coupleActive = 0;
    }
}

void CRoomAvatar::PlaceStatusEffect(Vec3 bip) {
    const StatusPlace      place    = StatusPlacement(statusIndex);
    const bool             pinned   = statusPinned != 0;
    static constexpr float kTurn[4] = {180.0f, 90.0f, 0.0f, 270.0f};
    // The mask keeps the table index within 0-3: direction 5 becomes 1 and gives a yaw of 90
    // degrees.
    const float            yaw      = !pinned && place.turned ? kTurn[direction & 3] : 0.0f;
    // Only x and z follow the bone. The height is absolute, so the effect does not bob with the
    // motion.
    EmitterPlace(emitters[0], {bip.x, pinned ? place.pinnedHeight : place.height, bip.z},
                 {0.0f, yaw, 0.0f}, Uniform(place.scale));
}

// Runs the show by time since StartCoupleEffect: the intro until 2000 ms, the main pair from 600
// ms, and the end at 8000 ms, so intro and main overlap for 1.4 seconds. The unsigned subtraction
// survives a clock wrap: a start at 4294967000 and a now of 704 give 1000 ms.
void CRoomAvatar::PlaceCoupleEffect(Vec3 bip) {
    const uint32_t now      = SceneNowMs();
    const uint32_t elapsed  = now - coupleStartTime;
    const bool     twinItem = coupleItemCode == 101150 || coupleItemCode == 101151;
    if (coupleIntroShown != 0) {
        if (twinItem) {
            emitters[5].SetSpin(0.0f, 0.3f, 0.0f);
            EmitterPlace(emitters[5], {bip.x - 80.0f, 30.0f, bip.z}, {}, Uniform(30));
        } else {
            EmitterPlace(emitters[5], {bip.x, 70.0f, bip.z}, {}, {8.0f, 5.0f, 8.0f});
        }
        if (elapsed >= 2000) {
            coupleIntroShown = 0;
            EmitterReset(emitters[5]);
        }
    }
    // coupleMainShown makes this happen once per show; without it the pair would be created anew
    // every frame.
    if (coupleMainShown == 0 && elapsed >= 600) {
        int32_t a = -1, b = -1;
        switch (coupleItemCode) {
            case 100928:
                a = 65, b = 66;
                break;
            case 100929:
                a = 67, b = 69;
                break;
            case 100930:
                a = 68, b = 69;
                break;
            case 101150:
                a = 182, b = 183;
                break;
            case 101151:
                a = 182, b = 184;
                break;
            default:
                break;
        }
        if (twinItem) {
            EmitterReset(emitters[6]);
            EmitterReset(emitters[7]);
        }
        // An item code without a case leaves a at -1, so nothing is created. The flag below is
        // still set, and the show simply runs out its time.
        if (a >= 0) {
            EmitterCreate(emitters[6], a, 2, 0, nullptr);
            EmitterCreate(emitters[7], b, 2, 0, nullptr);
        }
        coupleMainShown = 1;
    }
    if (coupleMainShown != 0) {
        // The base height depends on the local player's gender. For item 100928 and a male player,
        // slot 7 sits at 50 and slot 6 at 60.
        const float h = LocalMale() ? 50.0f : 40.0f;
        switch (coupleItemCode) {
            case 100928:
                EmitterPlace(emitters[7], {bip.x, h, bip.z}, {}, {30, 40, 40});
                EmitterPlace(emitters[6], {bip.x, h + 10, bip.z}, {}, {30, 40, 40});
                break;
            case 100929:
                EmitterPlace(emitters[7], {bip.x, h, bip.z}, {}, Uniform(40));
                EmitterPlace(emitters[6], {bip.x, h + 20, bip.z}, {}, Uniform(30));
                break;
            case 100930:
                EmitterPlace(emitters[7], {bip.x, h, bip.z}, {}, Uniform(40));
                emitters[6].SetSpin(0.0f, 0.3f, 0.0f);
                EmitterPlace(emitters[6], {bip.x, h + 25, bip.z}, {}, {13, 30, 20});
                break;
            case 101150:
            case 101151:
                EmitterPlace(emitters[6], {bip.x, h, bip.z}, {}, Uniform(40));
                EmitterPlace(emitters[7], {bip.x, h, bip.z - 100}, {}, Uniform(40));
                break;
            default:
                break;
        }
    }
    // coupleMainShown stays set here; StartCoupleEffect clears it before the next show.
    if (elapsed >= 8000) {
        for (int32_t i = 6; i <= 8; ++i) {
            EmitterReset(emitters[i]);
        }
        coupleActive = 0;
    }
}

void CRoomAvatar::UpdateStatusEffects() {
    const Vec3 bip = BonePosition(rootBone);
    if (statusShown != 0) {
        PlaceStatusEffect(bip);
    }
    if (coupleActive != 0) {
        PlaceCoupleEffect(bip);
    }
    if (emoteIconShown != 0) {
        const RoomAvatarHooks& hooks = GetRoomAvatarHooks();
        const int32_t          state = hooks.stateId ? hooks.stateId() : 0;
        // The icon drops to 40 only when the player has a nonzero itemSpareB and the state is
        // neither 26 nor 15. Without a state hook the state counts as 0, which allows the low
        // position.
        const bool low = player != nullptr && player->itemSpareB != 0 && state != 26 && state != 15;
        EmitterPlace(emitters[9], {bip.x - 20.0f, low ? 40.0f : 70.0f, bip.z}, {}, Uniform(20));
    }
}

// Clears any running show first, so a new item always starts from the beginning. Item 101198 plays
// a motion instead of emitters and leaves coupleActive at 0, so PlaceCoupleEffect does not run for
// it.
void CRoomAvatar::StartCoupleEffect(int32_t itemCode, int32_t value) {
    for (int32_t i = 5; i <= 8; ++i) {
        EmitterReset(emitters[i]);
    }
    // Item 100930 sets this slot spinning in PlaceCoupleEffect; zeroing the spin keeps it from
    // carrying over to the next item.
    emitters[6].SetSpin(0.0f, 0.0f, 0.0f);
    coupleActive = coupleIntroShown = coupleMainShown = 0;
    coupleItemCode                                    = 0;
    if (itemCode == 101198) {
        emoteRequested = 0;
        walkState      = 0;
        oneShotBusy    = 1;
        PlayCategoryEntry(37, 15, LocalMale(), 0, 1);
        if (GetRoomAvatarHooks().setUISwitch) {
            GetRoomAvatarHooks().setUISwitch(0);
        }
        couplePoseBusy = 1;
    } else {
        RoomAvatarSound(254);
        coupleActive = 1;
        EmitterCreate(emitters[5], itemCode == 101150 || itemCode == 101151 ? 181 : 70, 2, 0,
                      nullptr);
    }
    coupleIntroShown = 1;
    coupleStartTime  = SceneNowMs();
    coupleItemCode   = itemCode;
    coupleValue      = value;
}

// Records only the kind and start time. It does not create emitter 1, which UpdateTimedEffect
// places and later resets.
void CRoomAvatar::StartTimedEffect(int32_t kind) {
    timedEffectKind  = kind;
    timedEffectStart = SceneNowMs();
}

// Kind 216 lasts 7 seconds and all others 5. Once the time is up, every call returns before
// placing anything, and the IsCreated test keeps the reset from repeating on an empty slot.
void CRoomAvatar::UpdateTimedEffect() {
    const uint32_t lasts = timedEffectKind == 216 ? 7000 : 5000;
    if (SceneNowMs() - timedEffectStart >= lasts) {
        if (emitters[1].IsCreated()) {
            EmitterReset(emitters[1]);
            timedEffectKind = 0;
        }
        return;
    }
    const Vec3 bip  = BonePosition(rootBone);
    // Turns an offset in the hand bone's space into a world position, so the effect follows the
    // hand's rotation too. Without a hand bone it falls back to the avatar's position and ignores
    // the offset.
    const auto hand = [this](Vec3 local) {
        return handBone != nullptr ? Vec3TransformCoord(local, handBone->world) : position;
    };
    switch (timedEffectKind) {
        case 16:
            EmitterPlace(emitters[1], {bip.x, 50, bip.z}, {}, Uniform(12));
            break;
        case 20:
            EmitterPlace(emitters[1], {bip.x, 50, bip.z}, {}, Uniform(20));
            break;
        case 21:
            EmitterPlace(emitters[1], hand({18, 11, 2.5f}), {}, Uniform(7));
            break;
        case 22:
            EmitterPlace(emitters[1], hand({22, 15, 2.5f}), {}, Uniform(10));
            break;
        case 27:
            EmitterPlace(emitters[1], hand({19.5f, 9.5f, 2.5f}), {}, Uniform(16.5f));
            break;
        default:
            break;
    }
}

void CRoomAvatar::StartHandTrail() {
    if (model == nullptr || model->GetHierarchy() == nullptr) {
        return;
    }
    handBone = handBone2    = model->GetHierarchy()->FindBone("Bip01_R_Hand");
    fingerBone              = model->GetHierarchy()->FindBone("Bip01_R_Finger0");
    handTrailPool.active    = 1;
    handTrailPool.clearing  = 0;
    // StepTrail drops an active pool whose mark is 0, so the mark must be set together with
    // active.
    model->motionTrailFlag1 = 1;
}

void CRoomAvatar::StartTrail() {
    if (model == nullptr || model->GetHierarchy() == nullptr) {
        return;
    }
    handBone = handBone2    = model->GetHierarchy()->FindBone("Bip01_R_Hand");
    fingerBone              = model->GetHierarchy()->FindBone("Bip01_R_Finger0");
    trailPool.active        = 1;
    trailPool.clearing      = 0;
    // Starting at 0 makes the trail wait through the slots below firstSlot, ten steps of 80 ms or
    // about 0.8 seconds, before its first effect. StartHandTrail leaves its counter where it was.
    trailPool.counter       = 0;
    model->motionTrailFlag2 = 1;
}

namespace {

// One step of a trail pool: the stop when another motion took the model, the fade after the
// motion ended, and a spawn every `period` ms at the hand while it runs.
struct TrailRule {
    uint32_t period, fadeMs;
    int32_t  firstSlot;  // slots below it never get an effect
    bool     resetAll;   // the stop and the fade reset finished emitters too
    int32_t  effect;
};

// The order matters: a lost mark clears the pool at once, a stopped motion begins the fade, a
// finished fade resets the emitters, and only then may a spawn happen. During the fade nothing new
// spawns, but emitters already placed live on until fadeMs has passed.
template <int32_t N>
void StepTrail(RoomTrailPool<N>& pool, const TrailRule& rule, uint8_t mark, bool stopped,
               uint32_t& lastSpawn, const HierarchyBone* hand) {
    const uint32_t now = SceneNowMs();
    if (mark == 0 && pool.active != 0 && pool.clearing == 0) {
        ResetPool(pool, rule.resetAll);
        pool.active = pool.clearing = 0;
    }
    // Clearing active here means this branch runs once per stop, so clearStart is not pushed
    // forward each frame and the fade can end.
    if (stopped && pool.active != 0) {
        pool.active = 0, pool.counter = 0, pool.clearing = 1;
        pool.clearStart = now;
    }
    if (pool.clearing != 0 && now - pool.clearStart >= rule.fadeMs) {
        ResetPool(pool, rule.resetAll);
        pool.clearing = 0;
    }
    if (pool.active == 0 || pool.clearing != 0 || now - lastSpawn < rule.period) {
        return;
    }
    lastSpawn = now;
    // The counter advances even when no effect is made, so the low slots act as a pause at the
    // start of every lap through the pool.
    if (pool.counter >= rule.firstSlot && hand != nullptr) {
        CEffectEmitter& e = pool.emitters[pool.counter];
        if (!e.IsFinished()) {
            EmitterReset(e);
        }
        EmitterCreate(e, rule.effect, 2, 0, nullptr);
        // The offset is in the hand bone's space. The effect is placed once and not moved again,
        // which is what leaves a trail behind the hand.
        EmitterPlace(e, Vec3TransformCoord({5.187f, 10.011f, 1.312f}, hand->world), {},
                     {5.0f, 5.0f, 5.0f});
    }
    if (++pool.counter >= N) {
        pool.counter = 0;
    }
}

}  // namespace

void CRoomAvatar::UpdateTrail() {
    if (model == nullptr) {
        return;
    }
    const int32_t hand   = LocalHandItem();
    // The effect depends on the local player's hand item, whichever avatar this is.
    const int32_t effect = hand == 28489 || hand == 28490 ? 585 : 168;
    StepTrail(trailPool, TrailRule{80, 600, 10, false, effect}, model->motionTrailFlag2,
              ModelMotionStopped(), trailLastSpawn, handBone);
}

void CRoomAvatar::UpdateHandTrail() {
    if (model == nullptr) {
        return;
    }
    // The first three slots stay empty, giving a pause of about 210 ms per lap.
    StepTrail(handTrailPool, TrailRule{70, 1000, 3, true, 91}, model->motionTrailFlag1,
              ModelMotionStopped(), trailLastSpawn, handBone);
}

// rate is the number of steps per second: 8 gives one every 125 ms. The check for rate <= 0 also
// protects the division below.
void CRoomAvatar::UpdateSparkles(int32_t rate) {
    if (model == nullptr || modeFlags[10] == 0 || rate <= 0) {
        return;
    }
    const uint32_t now = SceneNowMs();
    if (now - trailLastSpawn < uint32_t(1000 / rate)) {
        return;
    }
    trailLastSpawn = now;
    // Slots 0-2 never spawn, so a steady rate of 3 or less shows no sparkles, because the counter
    // wraps before reaching 3.
    if (sparklePool.counter > 2 && sparklePool.counter < ROOM_AVATAR_SPARKLES) {
        CEffectEmitter& e = sparklePool.emitters[sparklePool.counter];
        EmitterReset(e);
        EmitterCreate(e, 195, 2, 0, nullptr);
        // c is 1-10, so the modulo by c below cannot divide by zero. The x offset falls between
        // -26 and -35 and y between -9 and 0: c = 4 with a second draw of 1 gives -28 and -6.
        const int32_t c = CrtRand() % 10 + 1;
        const Vec3    at =
            BonePosition(pelvisBone) + Vec3{-float(c - CrtRand() % c + 25), float(c - 10), 0.0f};
        const Vec3 turn{float(CrtRand() % 360), float(CrtRand() % 360), float(CrtRand() % 360)};
        EmitterPlace(e, at, turn, Uniform(float(CrtRand() % 10 + 1)));
    }
    if (++sparklePool.counter >= std::min(rate, ROOM_AVATAR_SPARKLES)) {
        sparklePool.counter = 0;
    }
}
