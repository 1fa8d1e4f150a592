/*
 * Places the play screen's flat effects by fixed coordinates and swaps them as play events arrive.
 * Most events end in Show, which refills one of the class's emitters using the camera chosen at
 * construction; the drum bands bypass it for a camera of their own. Step is fed frame by frame and
 * compares the frame with two stored flags, so starts and ends are acted on once, while the
 * clean-up at the song's end repeats harmlessly. BindLeanEffects links the note engine's lean
 * events to the stored lean value, which a move must set before a judgement can show it.
 */
#include "state/gameplay/StateGameplay_Effects.h"

#include "note/NewNote.h"
#include "platform/Delegate.h"
#include "world/EffectMgr.h"
#include "state/gameplay/StateGameplay_Session.h"

namespace {

constexpr int32_t kKindAlways = 2;  // shown whatever the effect options say
constexpr int32_t kPassScreen = 2;

constexpr int32_t kFriendFlame = 226, kFriendFlare = 228;
constexpr int32_t kLeanCentre = 170, kLeanRight = 171, kLeanLeft = 172, kLeanStart = 165;
constexpr int32_t kShowTimeBurst = 45, kShowTimeSide = 39;
constexpr int32_t kSegmentPassed = 53;
constexpr int32_t kDrumBand      = 61;
constexpr int32_t kMonsterStrike = 154;
constexpr int32_t kLevelUp[3]    = {54, 56, 57};

constexpr uint8_t kTilted = 1;

// Flat effects turned half round keep facing the camera: the turn is about the view axis.
constexpr Vec3 kNoTurn{0, 0, 0};
constexpr Vec3 kHalfTurn{0, 0, 180};

struct Placement {
    Vec3 position, rotation;
};

// Removing what was never shown leaves the effect manager alone: the removals run every frame
// once the song is over.
void Remove(CEffectEmitter& emitter) {
    if (emitter.IsCreated()) {
        emitter.Reset();
    }
}

}  // namespace

// Only direction 1 gets the tilted camera; 0 and 2 share the upright one.
PlayEffectCamera PlayScreenEffectCamera(uint8_t noteDirection) {
    if (noteDirection == kTilted) {
        // This eye looks towards negative z, so world +x appears on the left of the screen: x 275
        // is left of the centre at -25, and x -305 right of it.
        return {MatrixLookAtLH({-25, -300, 1700}, {-25, 0, -1000}, {0, 1, 0}),
                MatrixPerspectiveLH(800, 600, 1056, 3300)};
    }
    // The view is 800 by 600 at the near distance of 800, so at z 0, 1000 from the eye, it spans
    // 1000 by 750. Effects placed at y -400 therefore have their origin just below the lower edge
    // at -375.
    return {MatrixLookAtLH({0, 0, -1000}, {0, 0, 0}, {0, 1, 0}),
            MatrixPerspectiveLH(800, 600, 800, 1200)};
}

int32_t PlayLeanEffect(int32_t value) {
    switch (value) {
        case 1:
            return kLeanLeft;
        case 2:
        case 4:
            return kLeanCentre;
        case 3:
            return kLeanRight;
        default:
            return 0;
    }
}

// The camera is worked out once from the setup, so a note direction that changes later would not
// reach it.
CPlayScreenEffects::CPlayScreenEffects(const PlayEffectsSetup& setup)
    : m_setup(setup), m_camera(PlayScreenEffectCamera(setup.noteDirection)) {}

CPlayScreenEffects::~CPlayScreenEffects() {
    // Besides the emitters, this hands back the effect manager's space if the drum power is still
    // on, since the manager is global and not owned here.
    RemoveAll();
}

void CPlayScreenEffects::Show(CEffectEmitter& emitter, int32_t effect, const Vec3& position,
                              const Vec3& rotation, const Vec3& scale) {
    emitter.Reset();
    emitter.Create(effect, kKindAlways, kPassScreen, 1, m_camera.view, m_camera.projection);
    emitter.SetTransform(position, rotation, scale);
}

// --- the friend period ------------------------------------------------------------------------

void CPlayScreenEffects::OnFriendPeriod(bool start) {
    if (!start) {
        RemoveFriendEffects();
        return;
    }
    // Emitters 0 and 1 are the flames on the two sides; 2 and 3 put the flares on the same two
    // spots.
    static constexpr int32_t kEffects[FRIEND] = {kFriendFlame, kFriendFlame, kFriendFlare,
                                                 kFriendFlare};
    if (m_setup.noteDirection == kTilted) {
        static constexpr Placement kTiltedAt[FRIEND] = {{{275, -500, 0}, {90, 0, 0}},
                                                        {{-305, -500, 0}, {90, 0, -1.2f}},
                                                        {{275, -500, 0}, {90, 0, 180}},
                                                        {{-305, -500, 0}, {90, 0, -1.2f}}};
        for (size_t i = 0; i < FRIEND; ++i) {
            Show(m_friend[i], kEffects[i], kTiltedAt[i].position, kTiltedAt[i].rotation,
                 {100, 210, 150});
        }
        return;
    }
    // Either side of the note field, which stands left or in the middle.
    const float     left       = m_setup.notePadPos == 0 ? -520.0f : -225.0f;
    // A left note field is flanked at x -520 and -100; any other pad position counts as centred,
    // at -225 and 205.
    const float     right      = m_setup.notePadPos == 0 ? -100.0f : 205.0f;
    const Placement at[FRIEND] = {{{left, -400, 0}, kNoTurn},
                                  {{right, -400, 0}, kNoTurn},
                                  {{left, -400, 0}, kHalfTurn},
                                  {{right, -400, 0}, kNoTurn}};
    for (size_t i = 0; i < FRIEND; ++i) {
        Show(m_friend[i], kEffects[i], at[i].position, at[i].rotation, {70, 70, 70});
    }
}

void CPlayScreenEffects::RemoveFriendEffects() {
    for (CEffectEmitter& emitter : m_friend) {
        Remove(emitter);
    }
}

// --- the new-lean boards ----------------------------------------------------------------------

void CPlayScreenEffects::PlaceLean(size_t i, int32_t effect) {
    // The tilted camera mirrors x, so side 0 appears on the right there (x -260) and on the left
    // in the upright view (x -213).
    if (m_setup.noteDirection == kTilted) {
        const Vec3 at = i == 0 ? Vec3{-260, -420, 0} : Vec3{190, -420, 0};
        Show(m_lean[i], effect, at, {91, 0, 0}, {100, 1700, 150});
    } else {
        const Vec3 at = i == 0 ? Vec3{-213, -380, 0} : Vec3{185, -380, 0};
        Show(m_lean[i], effect, at, kNoTurn, {80, 400, 70});
    }
}

void CPlayScreenEffects::OnLeanValue(int32_t value) {
    // Each move overwrites the last one, so only the latest board counts at the judgement.
    m_leanValue = value;
    RemoveLeanEffects();
}

void CPlayScreenEffects::OnLeanPeriodJudgement() {
    const int32_t effect = PlayLeanEffect(m_leanValue);
    // Cleared before the early return, so one move is shown at most once: value 4 puts effect 170
    // on both sides, and a second judgement without a new move finds 0 and changes nothing.
    m_leanValue          = 0;
    if (effect == 0) {
        return;
    }
    PlaceLean(0, effect);
    PlaceLean(1, effect);
}

void CPlayScreenEffects::ShowLeanPeriodEffects() {
    // The test uses the room's own key mode, not the mode of play that OnShowTimeStart checks.
    if (m_setup.roomKeyMode != 7) {
        return;
    }
    // The dance starts on the centre board, its mark on the first side; the second side
    // mirrors it with the start effect.
    PlaceLean(0, kLeanCentre);
    PlaceLean(1, kLeanStart);
}

void CPlayScreenEffects::RemoveLeanEffects() {
    for (CEffectEmitter& emitter : m_lean) {
        Remove(emitter);
    }
}

// --- the show time ----------------------------------------------------------------------------

void CPlayScreenEffects::OnShowTimeStart() {
    if (m_setup.noteDirection != kTilted) {
        Show(m_showTime[0], kShowTimeBurst, {-90, 333, 0}, {90, 0, 0}, {50, 50, 50});
    }
    // The side effects belong to four-key play and are made once a show time.
    if (m_setup.keyMode != 0 || m_showTime[1].IsCreated()) {
        return;
    }
    if (m_setup.noteDirection == kTilted) {
        Show(m_showTime[1], kShowTimeSide, {220, -500, 0}, {90, 0, 0}, {100, 210, 150});
        Show(m_showTime[2], kShowTimeSide, {-250, -500, 0}, {90, 0, 0}, {100, 210, 150});
    } else {
        Show(m_showTime[1], kShowTimeSide, {-490, -400, 0}, kNoTurn, {70, 70, 70});
        Show(m_showTime[2], kShowTimeSide, {-130, -400, 0}, kHalfTurn, {70, 70, 70});
    }
}

void CPlayScreenEffects::RemoveShowTimeEffects() {
    for (CEffectEmitter& emitter : m_showTime) {
        Remove(emitter);
    }
}

// --- move-up ---------------------------------------------------------------------------------

void CPlayScreenEffects::OnSegmentPassed() {
    Show(m_segment, kSegmentPassed, {-25, -90, 0}, kNoTurn, {25, 25, 25});
}

void CPlayScreenEffects::OnLevelUp(uint8_t level) {
    // The range check also guards the table index: levels 1, 2 and 3 give effects 54, 56 and 57,
    // and anything else is ignored.
    if (level >= 1 && level <= 3) {
        Show(m_levelUp, kLevelUp[level - 1], {-25, -250, 0}, kNoTurn, {200, 200, 200});
    }
}

// --- the drum power ---------------------------------------------------------------------------

void CPlayScreenEffects::OnDrumPower(bool start) {
    // The bands are created without Show and its reset, so a repeated start has to clear the old
    // ones here.
    RemoveDrumEffects();
    if (!start) {
        if (g_pEffectMgr != nullptr) {
            g_pEffectMgr->SetScreenSpace(0, 0);
        }
        return;
    }
    // The drum field lies across the screen whatever the note direction: the upright camera.
    const PlayEffectCamera camera = PlayScreenEffectCamera(0);
    static constexpr Placement kAt[DRUM] = {{{59, -250, 0}, kNoTurn}, {{59, -130, 0}, {180, 180, 0}}};
    for (size_t i = 0; i < DRUM; ++i) {
        if (g_pEffectMgr != nullptr) {
            // This setting stays on the manager after the loop, until OnDrumPower(false) puts back
            // 0, 0.
            g_pEffectMgr->SetScreenSpace(0, 2);
        }
        m_drum[i].Create(kDrumBand, kKindAlways, kPassScreen, 1, camera.view, camera.projection);
        m_drum[i].SetTransform(kAt[i].position, kAt[i].rotation, {44, 40, 40});
    }
}

// Takes the bands alone and leaves the manager's screen space as it is; ending the drum power has
// to go through OnDrumPower(false).
void CPlayScreenEffects::RemoveDrumEffects() {
    for (CEffectEmitter& emitter : m_drum) {
        Remove(emitter);
    }
}

// --- the hunt -------------------------------------------------------------------------------

void CPlayScreenEffects::OnMonsterStrike() {
    if (m_setup.noteDirection == kTilted) {
        Show(m_strike, kMonsterStrike, {20, -1000, 0}, {16, 0, -2}, {220, 40, 50});
    } else {
        Show(m_strike, kMonsterStrike, {-260, -610, 0}, kNoTurn, {76, 40, 50});
    }
}

void CPlayScreenEffects::RemoveAll() {
    // Band 0 stands for both. Without bands the manager's space is not touched.
    if (m_drum[0].IsCreated()) {
        OnDrumPower(false);  // the stage's space back for whatever comes next
    }
    RemoveFriendEffects();
    RemoveLeanEffects();
    RemoveShowTimeEffects();
    Remove(m_segment);
    Remove(m_levelUp);
    Remove(m_strike);
}

void CPlayScreenEffects::Step(const Frame& frame) {
    if (frame.phase == PLAY_PHASE_PLAYING && !m_danceStarted) {
        // Set for spectators too, so the start is handled once whoever is watching.
        m_danceStarted = true;
        if (!frame.spectator) {
            ShowLeanPeriodEffects();
        }
    }
    if (frame.showTimeActive != m_showTimeOn) {
        // Stored before acting, so the effects are started or removed only on the frame where the
        // flag flips.
        m_showTimeOn = frame.showTimeActive;
        if (m_showTimeOn) {
            OnShowTimeStart();
        } else {
            RemoveShowTimeEffects();
        }
    }
    // Later phases count as well, and the removal repeats each frame, which clears marks that a
    // late judgement may have put up.
    if (frame.phase >= PLAY_PHASE_OVER) {
        RemoveLeanEffects();
    }
    // Nothing of the song stays over the results, a show time still running included.
    if (frame.resultOpen) {
        // Running after the flag check above, this also takes a show time that starts on this very
        // frame; the stored flag stays set, so the next frame does not bring it back.
        RemoveFriendEffects();
        RemoveShowTimeEffects();
    }
}

// The handlers keep a reference to the pointer itself: its object may be reset at any time, but
// the unique_ptr must outlive the note's delegates.
void BindLeanEffects(CNewNote& note, const std::unique_ptr<CPlayScreenEffects>& effects) {
    // A move raises 1..4 (1 left, 2 and 4 centre, 3 right), the end of a lean on the target the
    // board again (1..3, the same marks); 8 only asks for a move.
    note.m_onLeanEvent.Add(NewDelegateFn<int32_t>([&effects](int32_t event) {
        // Without this range check a request (8) would wipe the marks and replace the stored board
        // with a value that has no mark.
        if (effects && event >= CNewNote::LEAN_ONTO_LEFT &&
            event <= CNewNote::LEAN_LEFT_ONTO_CENTRE) {
            effects->OnLeanValue(event);
        }
    }));
    // The event's own value is ignored; the mark comes from the board stored by the last move.
    note.m_onLeanDone.Add(NewDelegateFn<int32_t>([&effects](int32_t) {
        if (effects) {
            effects->OnLeanPeriodJudgement();
        }
    }));
}
