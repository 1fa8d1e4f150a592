// The view's stage: what the replay state keeps of the recorded events (the couples' hearts, the
// rounds and their pairs, the love test's cameras, photo frame and placements, the mascot's
// motions) before the scene shows them.

#include "state/replay/StateReplay.h"
#include "state/replay/StateReplay_local.h"

#include "2DControl/CtlEffect.h"
#include "avatar/Dancer.h"
#include "dialog/IUIHost.h"
#include "dialog/cohabit/PhotoFrameDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "platform/LogMgr.h"
#include "platform/MtRandom.h"

namespace {

// CoupleFront parks every dancer here first and then brings only the chosen pair back, so the
// others keep this position until something places them again.
constexpr Vec3    REPLAY_OUT_OF_SIGHT{0.0f, -500.0f, -500.0f};
constexpr float   REPLAY_FRONT_COUPLE_X = 20.0f;
constexpr int32_t REPLAY_ANY_INDEX      = 255;  // an action drawn at random
constexpr uint8_t REPLAY_MALE           = 1;
constexpr int32_t REPLAY_PET_CHEER_MOTION       = 24;  // with action 4
constexpr int32_t REPLAY_PET_DANCE_CHEER_MOTION = 23;  // with action 85

// The love test's places of actions 38, 39 and 40: the first partner's x, the second's, both z.
constexpr float REPLAY_COUPLE_PLACES[3][3] = {
    {-29.958f, 4.5f, -20.0f},
    {-28.406f, 12.196f, 30.0f},
    {-23.87f, 10.663f, -10.0f},
};

}  // namespace

std::optional<ReplayCouplePlace> ReplayCouplePlaceOf(int32_t category, bool second) {
    if (category < 38 || category > 40) {
        return std::nullopt;
    }
    const float* const row = REPLAY_COUPLE_PLACES[category - 38];
    return ReplayCouplePlace{second ? row[1] : row[0], row[2], second ? 90.0f : -90.0f};
}

// Having none as -1 lets the same step start the cycle: -1 gives 0, 4 gives 5, and 5 would give 6,
// which reaches the limit and falls back to none.
int32_t ReplayNextPresetCamera(int32_t index) {
    return index + 1 >= REPLAY_PRESET_CAMERAS ? REPLAY_NO_PRESET_CAMERA : index + 1;
}

// --- the state's side -------------------------------------------------------------------------

void CStateReplay::ClosePhotoFrame() {
    // Resetting an empty pointer does nothing, so callers need not check whether a frame is open.
    m_photoFrame.reset();
}

bool CStateReplay::RoundTeamModeGame() const {
    return m_file && ReplayPairGame(ReplayTeamMode(m_file->header));
}

// Counts the players the file recorded, not those still present: SeatLeft marks m_seatLeft and
// leaves this list alone. The pair tables and the round count therefore stay the same when
// somebody leaves. Without a file the count is 0.
uint32_t CStateReplay::Players() const {
    uint32_t players = 0;
    if (m_file) {
        for (const auto& player : m_file->players) {
            players += player ? 1 : 0;
        }
    }
    return players;
}

// Sets the pair that Steps, Trails and the hit effects go by. A round without a pair in the table,
// or a missing scene, leaves the former pair in place.
void CStateReplay::TakePair(uint32_t round) {
    const uint32_t players = Players();
    const auto     seats   = ReplayPairSeats(players, round);
    if (!seats || !m_scene) {
        return;
    }
    for (size_t i = 0; i < 2; ++i) {
        const uint8_t seat = (*seats)[i];
        // A seat that left is not taken back into a pair.
        m_activePair[i]  = m_seatLeft[seat] ? REPLAY_NO_SEAT : seat;
        CDancer* const d = m_seatLeft[seat] ? nullptr : m_scene->ReplayDancer(seat);
        if (d == nullptr) {
            continue;
        }
        // A seat without a rotation in the table keeps the one it has.
        if (const auto yaw = ReplayPairRotation(players, seat)) {
            d->yaw = *yaw;
        }
    }
    // Goes over every seated dancer, not just the new pair, so that the former pair's hit effects
    // go out as the new ones come on.
    for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
        if (m_scene->ReplayDancer(seat) != nullptr) {
            m_scene->ShowHitEffect(seat, seat == m_activePair[0] || seat == m_activePair[1]);
        }
    }
}

// Motion clears m_trailsOn at actions 10 and 11, which ends the trails of all seats together. In a
// pair round only membership of the pair counts; the play state is asked for in the other modes.
bool CStateReplay::Trails(uint8_t seat) const {
    if (!m_trailsOn || !m_file || !m_scene || seat >= REPLAY_SEATS ||
        m_scene->ReplayDancer(seat) == nullptr) {
        return false;
    }
    const uint8_t teamMode = ReplayTeamMode(m_file->header);
    if (teamMode == 6) {
        return false;
    }
    if (ReplayPairGame(teamMode)) {
        return seat == m_activePair[0] || seat == m_activePair[1];
    }
    // Play state 4 is a dancer that has finished.
    return m_recorder->GetSeatPlayState(seat) != 4;
}

// The card is found by its name, so these strings must match the screen's effects letter for
// letter. Team mode 7 with kind 19 looks for "TransFamillywin1"; another mode with kind 20 looks
// for "TransPunish2".
void CStateReplay::StartBanner(int32_t kind) {
    // A family battle's win card, or the punishment's, in and then out again.
    const std::string name =
        std::string(ReplayTeamMode(m_file->header) == 7 ? "TransFamillywin" : "TransPunish") +
        (kind == 19 ? "1" : "2");
    Ctl2D::ICtlEffect* const effect =
        UI() != nullptr ? UI()->FindEffect(name) : nullptr;
    // The cast of a null pointer is null too, so a missing interface, an unknown name and an
    // effect of another type all end in the warning.
    if (auto* const move = dynamic_cast<Ctl2D::CEftPointBase*>(effect)) {
        move->Restart();
    } else {
        MRV_LOG_WARNING("the replay's screen has no moving card %s", name.c_str());
    }
}

void CStateReplay::OnShortcutKey(uint32_t key, uint32_t /*flags*/,
                                 Ctl2D::CCtlEventSink* /*sender*/) {
    if (key != REPLAY_CAMERA_KEY || !m_scene || !m_file || !m_freeCamera) {
        return;
    }
    // A couples' game of a newer file keeps its own cameras until its song has started.
    if (ReplayTeamMode(m_file->header) == 2 && m_tag != 1 && !m_shortcutOpen) {
        return;
    }
    m_presetCamera = ReplayNextPresetCamera(m_presetCamera);
    m_scene->UsePresetCamera(m_presetCamera);
}

// --- the view's stage -------------------------------------------------------------------------

CDancer* CReplayStageLink::ReplayDancer(uint8_t seat) {
    return m_scene.ReplayDancer(seat);
}

// Outside the pair games every seat steps. In a pair round a seat that leaves stops at once,
// because SeatLeft takes it out of m_activePair.
bool CReplayStageLink::Steps(uint8_t seat) const {
    if (!m_state.RoundTeamModeGame()) {
        return true;
    }
    return seat == m_state.m_activePair[0] || seat == m_state.m_activePair[1];
}

// The byte comes back as the file recorded it and may name no seated dancer. Callers compare it
// with a seat, or pass it to ReplayDancer and check the result for null.
uint8_t CReplayStageLink::CoupleSeat(size_t index) const {
    return index < REPLAY_SEATS ? m_state.m_file->header[REPLAY_AT_COUPLES + index]
                                : REPLAY_NO_SEAT;
}

void CReplayStageLink::SeatLeft(uint8_t seat) {
    m_scene.SeatLeft(seat);
    if (seat < REPLAY_SEATS) {
        m_state.m_seatLeft[seat] = true;
        for (uint8_t& active : m_state.m_activePair) {
            if (active == seat) {
                active = REPLAY_NO_SEAT;
            }
        }
    }
    // Asked before m_hearts.SeatLeft runs, so the answer does not depend on what that call
    // changes.
    const uint8_t couple = m_state.m_hearts.CoupleOf(seat);
    if (m_state.m_hearts.SeatLeft(seat) && couple < REPLAY_VIEW_COUPLES) {
        m_scene.DropHearts(couple);
    }
}

// m_hearts decides first, and the scene follows only when it accepts the event; LightSide and
// LightCouple work the same way.
void CReplayStageLink::MoveHeart(uint8_t couple, const Vec3& target) {
    if (m_state.m_hearts.Glide(couple)) {
        m_scene.MoveHeart(couple, target);
    }
}

void CReplayStageLink::LightSide(uint8_t side) {
    if (m_state.m_hearts.LightSide(side)) {
        m_scene.LightSide(side);
    }
}

void CReplayStageLink::LightCouple(uint8_t couple, bool base) {
    if (m_state.m_hearts.LightFlag(couple, base)) {
        m_scene.LightCouple(couple, base);
    }
}

void CReplayStageLink::End() {
    m_scene.End();
    m_state.m_ended = true;
    m_state.Finish();
}

// The round index is not advanced here: the song is that of the round m_roundIndex already names.
// Games without rounds ignore the event.
void CReplayStageLink::NextRound() {
    const uint8_t teamMode = ReplayTeamMode(m_state.m_file->header);
    if (!ReplayRoundsGame(teamMode)) {
        return;
    }
    m_state.StartRoundSong(m_state.m_roundIndex);
    m_scene.NextRound();
    if (m_state.m_view) {
        m_state.m_view->RestartSteps();
    }
}

void CReplayStageLink::RoundEnded() {
    m_scene.RoundEnded();
    // Must come before the test below, which reads m_roundIndex as EndRound leaves it. With four
    // players there are 2 rounds, so index 1 still brings a pair and index 2 does not.
    m_state.EndRound();
    // The next pair takes the floor while rounds remain.
    if (m_state.RoundTeamModeGame() &&
        m_state.m_roundIndex <
            ReplayRoundCount(ReplayTeamMode(m_state.m_file->header), m_state.Players())) {
        m_state.TakePair(m_state.m_roundIndex);
    }
}

void CReplayStageLink::PlaceInCouple(uint8_t seat, int32_t category, int32_t index) {
    size_t slot = 0;
    while (slot < REPLAY_SEATS && CoupleSeat(slot) != seat) {
        ++slot;
    }
    CDancer* const d = m_scene.ReplayDancer(seat);
    if (slot == REPLAY_SEATS || d == nullptr) {
        return;  // not one of a couple
    }
    // Partners sit side by side in the couple table: slots 2 and 3 are couple 1, and the odd slot
    // is the second partner.
    const bool second = slot % 2 == 1;
    if (category >= 14 && category <= 16) {
        const ReplayCoupleNudge nudge = ReplayCoupleNudgeOf(category, index, second);
        // Added to the present position, so repeated actions add up, unlike the fixed places of
        // actions 38 to 40 below.
        d->basePosition.x += nudge.dx;
        if (nudge.effect) {
            m_scene.HeartBurst(true);
        }
    }
    if (const auto place = ReplayCouplePlaceOf(category, second)) {
        d->basePosition.x = place->x;
        d->basePosition.z = place->z;
        d->yaw            = place->yaw;
    }
}

void CReplayStageLink::Motion(uint8_t seat, int32_t category, int32_t index) {
    if (m_scene.ReplayDancer(seat) == nullptr) {
        return;
    }
    if (category == 10 || category == 11) {
        for (uint8_t other = 0; other < REPLAY_SEATS; ++other) {
            if (CDancer* const dancer = m_scene.ReplayDancer(other)) {
                dancer->SetStartFlags(0);
            }
        }
        m_state.m_trailsOn = false;
        m_scene.TrailsOff();
        m_scene.ShowHitEffect(seat, false);
    }
    // Every action brings the stage camera back and ends a photo.
    m_scene.UseCamera(ReplayCamera::Fixed);
    // Cleared at every action and set again only by 39, so CoupleFront and PhotoCamera use the
    // love test's camera only until the next action.
    m_state.m_cameraVariant = false;
    m_state.ClosePhotoFrame();
    PlaceInCouple(seat, category, index);
    if (category == 39) {
        m_state.m_cameraVariant = true;
    }
    const uint32_t round  = m_state.m_roundIndex;
    const bool     mascot = m_state.m_mascot && seat == 0;
    int32_t        played = index;
    switch (category) {
        case 12: {
            // Both partners answer with one action.
            if (played == REPLAY_ANY_INDEX) {
                // Drawn once, before the loop, so that both partners get the same variant, 0 to 2.
                played = int32_t((GetMtRandom().Next() >> 17) % 3);
            }
            size_t first = 0;
            while (first < REPLAY_SEATS && CoupleSeat(first) != seat) {
                ++first;
            }
            // Rounds down to the couple's first slot: slot 3 becomes 2, and slots 2 and 3 play. A
            // seat that was not found keeps the value REPLAY_SEATS only while that constant is
            // even, and the check below relies on it.
            first -= first % 2;
            if (first >= REPLAY_SEATS) {
                MRV_LOG_WARNING("replay action 12 for seat %u, which is in no couple: played alone",
                                unsigned(seat));
                m_scene.Motion(seat, category, played);
                return;
            }
            for (size_t i = first; i < first + 2; ++i) {
                const uint8_t partner = CoupleSeat(i);
                if (m_scene.ReplayDancer(partner) != nullptr) {
                    m_scene.Motion(partner, category, played);
                }
            }
            return;
        }
        case 7:
            if (played == REPLAY_ANY_INDEX) {
                const uint32_t rounds =
                    ReplayRoundCount(ReplayTeamMode(m_state.m_file->header), m_state.Players());
                // With six players in a pair game there are 3 rounds, so seats 0 to 2 play variant
                // 0 and seats 3 to 5 variant 1. A recorded index is kept.
                played = seat < rounds ? 0 : 1;
            }
            break;
        case 5:
            if (mascot) {
                m_scene.MascotMotion(seat, true, round);
            }
            if (ReplayTeamMode(m_state.m_file->header) == REPLAY_TEAM_MODE_PETS) {
                // A game of pets poses with the seat's own pet.
                const CPlayerInfo* const player = m_state.m_file->players[seat].get();
                const CAvatarInfo* const pet =
                    player != nullptr ? player->GetCarriedPet() : nullptr;
                m_scene.PetAction(seat, category, pet != nullptr ? pet->kind : 0,
                                  pet != nullptr ? pet->stage : 0);
            } else {
                // The recorded index is not used for a pose; one is drawn instead.
                m_scene.Motion(seat, category, REPLAY_ANY_INDEX);
            }
            m_scene.ShowEffect20(seat);
            return;
        case 4:
            if (mascot) {
                m_scene.MascotMotion(seat, false, round);
            }
            break;
        default:
            break;
    }
    m_scene.Motion(seat, category, played);
    // The pet of a pet show cheers with the dancers.
    if (category == 4) {
        m_state.PetShowCheer(REPLAY_PET_CHEER_MOTION);
    } else if (category == 85) {
        m_state.PetShowCheer(REPLAY_PET_DANCE_CHEER_MOTION);
    }
    if (category == 8 || category == 9) {
        // The win and lose actions end the round's song.
        m_scene.StopSong();
        // The span ends at the frames captured so far: 400 frames at 20 a second give 20000 ms.
        // Closing it here keeps the later close in FinishCapture from stretching the song over the
        // rest of the video.
        m_state.CloseAudioSpan();
    }
}

void CReplayStageLink::Banner(int32_t kind) {
    m_scene.Banner(kind);
    m_state.StartBanner(kind);
}

void CReplayStageLink::DefaultCamera() {
    // From here on OnShortcutKey ignores the camera key.
    m_state.m_freeCamera = false;
    m_scene.DefaultCamera();
    for (uint8_t couple = 0; couple < REPLAY_VIEW_COUPLES; ++couple) {
        m_scene.DropHearts(couple);
    }
}

void CReplayStageLink::CoupleFront(uint8_t pair) {
    m_scene.UseCamera(m_state.m_cameraVariant ? ReplayCamera::LoverTest : ReplayCamera::Fixed);
    m_state.ClosePhotoFrame();
    m_scene.HeartBurst(false);
    // Everyone goes out of sight before the pair is placed; the other way round would hide the
    // pair as well.
    for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
        if (CDancer* const d = m_scene.ReplayDancer(seat)) {
            d->basePosition = REPLAY_OUT_OF_SIGHT;
        }
    }
    for (size_t side = 0; side < 2; ++side) {
        // Pair 1 reads slots 2 and 3; past the table CoupleSeat gives REPLAY_NO_SEAT.
        if (CDancer* const d = m_scene.ReplayDancer(CoupleSeat(size_t(pair) * 2 + side))) {
            const float x =
                d->gender == REPLAY_MALE ? REPLAY_FRONT_COUPLE_X : -REPLAY_FRONT_COUPLE_X;
            d->basePosition = {x, 0.0f, 0.0f};
            d->yaw          = 0.0f;
        }
    }
}

void CReplayStageLink::PhotoCamera() {
    m_scene.UseCamera(m_state.m_cameraVariant ? ReplayCamera::LoverTest : ReplayCamera::TakePhoto);
}

void CReplayStageLink::PhotoFrame(int32_t argument) {
    // A frame still open goes before the new one.
    m_state.ClosePhotoFrame();
    m_state.m_photoFrame = std::make_unique<CPhotoFrameDlg>(argument);
}

void CReplayStageLink::RoundCameras() {
    if (m_state.m_tag == 1) {
        return;  // older files load their round cameras at the start
    }
    const uint8_t teamMode = ReplayTeamMode(m_state.m_file->header);
    if (teamMode == 2) {
        m_scene.ClearCameraLists();
        // Six players load set 4, four players set 5. The lists are emptied first so that the
        // former round's cameras do not stay among the new ones.
        m_scene.LoadCameraSet(m_state.Players() > 4 ? 4 : 5);
        m_scene.StartMainCameras();
    } else if (ReplayPairGame(teamMode)) {
        m_scene.ClearCameraLists();
        m_scene.LoadCameraSet(3);
        m_scene.StartMainCameras();
        m_scene.PlayVoice(REPLAY_ROUND_VOICE);
    }
}
