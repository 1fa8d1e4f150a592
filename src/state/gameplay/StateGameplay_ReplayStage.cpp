// The play state as the replay's stage: the replay dancers take the slot dancers' place in the
// scene once the results are in, dance the recorded groups and take the recorded events.

#include <algorithm>

#include "2DControl/CtlWindow.h"
#include "avatar/AvatarModel.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "dialog/cohabit/PhotoFrameDlg.h"
#include "gamedata/room/ReplayRecorder.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Lover.h"
#include "state/gameplay/StateGameplay_Modes.h"
#include "state/gameplay/StateGameplay_Session.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "system/CameraMgr.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"
#include "world/EffectEmitter.h"

namespace {

// The love test's replay: the dancers not tested stand aside, the tested couple in front.
constexpr Vec3  REPLAY_ASIDE{0.0f, -50.0f, -150.0f};
// Distance of each tested dancer from the middle along x: one stands at 20, the other at -20, so
// 40 apart.
constexpr float REPLAY_COUPLE_X = 20.0f;

// Does nothing for null or for a node without a parent, so it can be called for a dancer without a
// companion or for a figure already off the scene.
void Unlink(CSceneNode* node) {
    if (node != nullptr && node->GetParent() != nullptr) {
        node->GetParent()->RemoveChild(node);
    }
}

}  // namespace

// Gives null for a seat out of range, an empty seat and one marked in m_left. The methods below
// fetch their dancer here, so events for a seat that left change no figure. The session keeps the
// dancer itself.
CDancer* CPlayStateReplayStage::ReplayDancer(uint8_t seat) {
    return seat < PLAY_SEATS && !m_left[seat] ? m_state.m_session->replays[seat].get() : nullptr;
}

// A round's own sequence goes before the song's. GroupCount and StartGroup both ask here, so a
// group number is checked against the same dance it is then taken from.
const CDanceSequence* CPlayStateReplayStage::Dance() const {
    return m_state.m_replayRoundSequence != nullptr ? m_state.m_replayRoundSequence
                                                    : m_state.m_sequence.get();
}

uint32_t CPlayStateReplayStage::GroupCount() const {
    const CDanceSequence* const dance = Dance();
    return dance != nullptr ? dance->GetGroupCount() : 0;
}

// The group number is not checked here: the caller compares it with GroupCount first. The returned
// interval comes from the beats and not from `duration`: 8 beats of 500 ms give 4000 ms before the
// next step.
float CPlayStateReplayStage::StartGroup(uint8_t seat, uint32_t group, float duration) {
    CDancer* const              d     = ReplayDancer(seat);
    const CDanceSequence* const dance = Dance();
    if (d == nullptr || dance == nullptr) {
        return 0.0f;
    }
    d->SetDanceGroup(dance->GetGroup(group), duration);
    d->StepDance();
    return float(dance->GetGroupBeatCount(group)) * float(m_state.m_beatLength);
}

bool CPlayStateReplayStage::Steps(uint8_t seat) const {
    const uint8_t kind = m_state.m_sel.gameKind;
    if (kind != 1 && kind != 7) {
        return true;
    }
    const CPlaySession& s = *m_state.m_session;
    const CDancer* const d = seat < PLAY_SEATS ? s.replays[seat].get() : nullptr;
    return d != nullptr && (d == s.rounds.left || d == s.rounds.right);
}

std::optional<float> CPlayStateReplayStage::RoundSong(uint32_t round) {
    return m_state.BeginReplayRound(round);
}

void CPlayStateReplayStage::RoundOver(uint32_t next) {
    m_state.EndReplayRound(next);
}

// The hearts are settled before the dancer is looked up, so a couple's display goes even if the
// seat has no replay dancer.
void CPlayStateReplayStage::SeatLeft(uint8_t seat) {
    const uint8_t couple = m_hearts.CoupleOf(seat);
    if (m_hearts.SeatLeft(seat) && couple < PLAY_LOVER_COUPLES) {
        m_state.m_heartDisplays[couple].Destroy();  // the couple's last seat went
        m_state.m_winks[couple].reset();
    }
    CDancer* const d = ReplayDancer(seat);
    if (d == nullptr) {
        return;
    }
    Unlink(d->GetModel());
    Unlink(d->GetCompanion());
    d->HideHitEffect();
    d->ResetItemEffects();  // free effects would stay where the figure stood
    // From here on ReplayDancer gives null for the seat, which also keeps StepReplayView from
    // updating the figure.
    m_left[seat] = true;
    // Its name tag goes with it.
    const uint8_t slot = m_state.m_session->seatSlot[seat];
    // Name tags are kept by slot and dancers by seat, so the seat is translated first and the slot
    // checked before it is used.
    if (m_state.m_screen && slot < PLAY_SEATS) {
        if (Ctl2D::CCtlWindow* const tag = m_state.m_screen->NameTag(slot)) {
            tag->Show(false);
        }
    }
}

void CPlayStateReplayStage::Solo(uint8_t seat, uint8_t level, uint8_t number, int32_t ms) {
    if (CDancer* const d = ReplayDancer(seat))
        ReplaySoloDance(*d, level, number, ms);
}

void CPlayStateReplayStage::SoloEnd(uint8_t seat) {
    if (CDancer* const d = ReplayDancer(seat))
        d->HideEffect44();
}

// Seeks in the song's own sequence, not in the round's sequence that Dance() would prefer.
void CPlayStateReplayStage::SeekGroup(uint8_t seat, int32_t group, int32_t duration, int32_t at) {
    CDancer* const d = ReplayDancer(seat);
    if (d != nullptr && m_state.m_sequence)
        ReplaySeekGroup(*d, *m_state.m_sequence, group, duration, at);
}

void CPlayStateReplayStage::Pose(uint8_t seat, uint8_t pose) {
    if (CDancer* const d = ReplayDancer(seat))
        d->PlayPose(pose);
}

void CPlayStateReplayStage::Rank(uint8_t seat, int32_t rank) {
    if (CDancer* const d = ReplayDancer(seat))
        d->ShowRankEffect(rank);
}

void CPlayStateReplayStage::Walk(uint8_t seat, uint8_t direction, const Vec3& from) {
    if (CDancer* const d = ReplayDancer(seat)) {
        // The recorded place is set before the walk starts, so the walk sets out from there and
        // not from where the figure happened to stand.
        d->basePosition = from;
        d->StartWalk(direction);
    }
}

void CPlayStateReplayStage::Face(uint8_t seat, uint8_t direction, const Vec3& target) {
    if (CDancer* const d = ReplayDancer(seat)) {
        d->SetFacing(direction);
        const float to[3] = {target.x, target.y, target.z};
        d->UpdateWalk(to);
    }
}

void CPlayStateReplayStage::PetMotion(int32_t kind) {
    if (m_state.m_room.bytes.subKind != 2) {
        return;
    }
    const PlayModeHooks& hooks = m_state.m_session->modeHooks;
    if (kind == REPLAY_EVENT_MONSTER_HIT) {
        PlayCall(hooks.monsterMotion, uint8_t(25));
        m_monsterFlashing = true;
        // A stamp of 0 makes the next StepMonsterTint switch the tint without the 100 ms wait, so
        // a new hit shows at once.
        m_monsterFlashAt  = 0;
    } else if (kind == REPLAY_EVENT_MONSTER_STRIKE) {
        PlayCall(hooks.monsterMotion, uint8_t(26));
    }
}

void CPlayStateReplayStage::End() {
    if (m_state.m_room.bytes.subKind != 2) {
        return;
    }
    const PlayModeHooks& hooks = m_state.m_session->modeHooks;
    PlayCall(hooks.monsterMotion, uint8_t(0));
    // The flashing flag is cleared along with the tint; left set, the next StepMonsterTint would
    // switch the tint on again.
    m_monsterFlashing = m_monsterTinted = false;
    PlayCall(hooks.monsterTint, false);
}

// Switches the tint every 100 ms at most: after a hit first stepped at 5000 it is switched at
// 5000, 5100, 5200 and so on, until End clears the flag.
void CPlayStateReplayStage::StepMonsterTint(uint32_t now) {
    if (!m_monsterFlashing || (m_monsterFlashAt != 0 && now - m_monsterFlashAt < 100)) {
        return;
    }
    m_monsterFlashAt = now;
    m_monsterTinted  = !m_monsterTinted;
    PlayCall(m_state.m_session->modeHooks.monsterTint, m_monsterTinted);
}

void CPlayStateReplayStage::MoveHeart(uint8_t couple, const Vec3& target) {
    // Glide is called before the range check, so the heart state takes in the move even when no
    // display follows. The display is then set on the target in one go.
    if (m_hearts.Glide(couple) && couple < PLAY_LOVER_COUPLES) {
        if (CBillboardAnim* const big = m_state.m_heartDisplays[couple].big.get()) {
            big->SetPosition(target);
        }
    }
}

void CPlayStateReplayStage::LightSide(uint8_t side) {
    m_hearts.LightSide(side);
}

void CPlayStateReplayStage::LightCouple(uint8_t couple, bool base) {
    m_hearts.LightFlag(couple, base);
}

// Couple c owns sides 2c and 2c + 1, so couple 1 shows the counts of sides 2 and 3. The view calls
// this before it applies the frame's event, so a heart lit by that event shows in the next frame.
void CPlayStateReplayStage::StepHearts(uint32_t /*now*/) {
    for (uint32_t c = 0; c < PLAY_LOVER_COUPLES; ++c) {
        m_state.ShowHearts(c, m_hearts.Count(2 * c), m_hearts.Count(2 * c + 1),
                           m_hearts.Flag(c, true), m_hearts.Flag(c, false));
    }
    m_state.AnimateHearts();
}

void CPlayStateReplayStage::Motion(uint8_t seat, int32_t category, int32_t index) {
    CDancer* const d = ReplayDancer(seat);
    if (d == nullptr) {
        return;
    }
    const auto&   seats = m_state.m_loverStartSeats;
    const auto    at    = std::find(seats.begin(), seats.end(), seat);
    // The place in the start list, not the seat number, tells couple and side: a seat found at
    // index 3 is the odd side of couple 1. A seat not in the list gets -1, so it is not nudged but
    // still plays its action.
    const int32_t slot  = at != seats.end() ? int32_t(at - seats.begin()) : -1;
    if (m_state.m_sel.gameKind == 2 && slot >= 0 && uint32_t(slot) < 2 * PLAY_LOVER_COUPLES) {
        const ReplayCoupleNudge n = ReplayCoupleNudgeOf(category, index, slot % 2 == 1);
        // The nudge is added to the present position, so several motions in a row add up.
        d->basePosition.x += n.dx;
        if (n.effect) {
            m_state.m_loveEffect = std::make_unique<CEffectEmitter>();
            m_state.LoveEffectStep();
        }
    }
    d->PlayAction(uint8_t(category), uint8_t(index), 0, 0);
}

void CPlayStateReplayStage::DefaultCamera() {
    m_state.m_loverInput = false;
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    for (uint32_t c = 0; c < PLAY_LOVER_COUPLES; ++c) {
        m_state.m_heartDisplays[c].Destroy();
        m_state.m_winks[c].reset();
    }
}

void CPlayStateReplayStage::CoupleFront(uint8_t pair) {
    if (g_pCameraMgr != nullptr && m_state.m_stageCamera) {
        m_state.m_stageCamera->Rewind();
        g_pCameraMgr->ChangeCamera(m_state.m_stageCamera.get());
    }
    m_state.m_photoFrame.reset();
    m_state.m_loveEffect.reset();
    // All dancers go aside first and the tested pair is then brought back, so nobody from an
    // earlier pair stays in front. With `pair` out of range the stage is left with everyone aside.
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (CDancer* const d = ReplayDancer(seat)) {
            d->basePosition = REPLAY_ASIDE;
        }
    }
    if (pair >= PLAY_LOVER_COUPLES) {
        return;
    }
    for (uint8_t side = 0; side < 2; ++side) {
        // Pair 1 reads entries 2 and 3 of the start list. The seat found there is checked before
        // use, and a seat whose dancer left is passed over.
        const uint8_t seat = m_state.m_loverStartSeats[2 * pair + side];
        if (CDancer* const d = seat < PLAY_SEATS ? ReplayDancer(seat) : nullptr) {
            d->basePosition = {d->gender == 1 ? REPLAY_COUPLE_X : -REPLAY_COUPLE_X, 0.0f, 0.0f};
            d->yaw          = 0.0f;
        }
    }
}

void CPlayStateReplayStage::PhotoCamera() {
    // The state's photo camera is preferred and the item's serves when there is none. With
    // neither, the present camera stays.
    CCamera* const camera = m_state.m_photoCamera ? m_state.m_photoCamera.get()
                                                  : m_state.m_itemPhotoCamera.get();
    if (g_pCameraMgr != nullptr && camera != nullptr) {
        camera->Rewind();
        g_pCameraMgr->ChangeCamera(camera);
    }
}

void CPlayStateReplayStage::PhotoFrame(int32_t style) {
    // A frame still held goes before the new one opens.
    m_state.m_photoFrame.reset();
    m_state.m_photoFrame = std::make_unique<CPhotoFrameDlg>(style);
}

void CStateGameplay::StartReplayView() {
    CPlaySession& s = *m_session;
    // A view already made blocks a second start, so the figures are swapped and the hearts reset
    // once per view.
    if (!m_recorder || m_replayView || s.rules.spectator) {
        return;
    }
    // The stage is made first because the view keeps references to it and to the recorder; both
    // must outlive the view.
    m_replayStage = std::make_unique<CPlayStateReplayStage>(*this);
    m_replayView  = std::make_unique<CPlayReplayView>(*m_recorder, *m_replayStage, m_sel.gameKind);
    if (!m_replayView->Start(Now(), s.rules.spectator)) {
        return;
    }
    s.replayPlaying = true;
    // The couples' hearts light again from nothing, as the recorded events say.
    ResetHeartsForReplay();
    m_replayStage->ResetHearts(m_loverStartSeats, m_lover.Couples());
    // The replay dancers take the stage from the slot dancers.
    CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    // The slot dancers only leave the scene here: the session still holds them.
    for (uint32_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        if (CDancer* const d = s.slots[slot].get()) {
            Unlink(d->GetModel());
            Unlink(d->GetCompanion());
            d->HideHitEffect();
            d->ResetItemEffects();  // its worn items' effects would stay on the empty stage
        }
    }
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        CDancer* const d = s.replays[seat].get();
        // A seat without a slot gets no figure in the scene, and StepReplayView leaves it out by
        // the same test.
        if (d == nullptr || s.seatSlot[seat] == PLAY_NO_SLOT) {
            continue;
        }
        for (CAvatarModel* const model : {d->GetModel(), d->GetCompanion()}) {
            if (root != nullptr && model != nullptr) {
                root->AddChild(model);
            }
        }
        d->PlayIdle();
    }
}

void CStateGameplay::StepReplayView() {
    if (!m_replayView) {
        return;
    }
    // Frame goes first, so a group, pose or position set by it is already in place when the
    // dancers are updated below.
    m_replayView->Frame(Now());
    m_replayStage->StepMonsterTint(Now());
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (CDancer* const d = m_replayStage->ReplayDancer(seat);
            d != nullptr && m_session->seatSlot[seat] != PLAY_NO_SLOT) {
            d->UpdateDance(m_sel.gameKind);
            if (m_room.bytes.subKind != 2) {
                d->Update();  // the hunters' tags and companions stay where the hunt put them
            }
        }
    }
}
