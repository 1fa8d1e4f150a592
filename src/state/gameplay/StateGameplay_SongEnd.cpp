// The song-end sequence of the ordinary kinds after the chart's last note: the face-off of the
// leader and the lowest score below it, the winners' and losers' poses with their pets and
// babies, and the idles that follow once every pose has ended. The result screen comes after.

#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_local.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"

#include <algorithm>

#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "sound/SoundMgr.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"

namespace {

// StepSongEndWait holds the sequence until this many milliseconds have passed since m_faceOffTime.
constexpr uint32_t kFaceOffWaitMs  = 1000;
constexpr float    kEndFrameStep   = 0.03f;
// StepFaceOff takes this off the target height while the rival's raisedFlag is set.
constexpr float    kAirborneDrop   = 15.0f;
constexpr int32_t  kSoundWin       = 13, kSoundLose = 14;
constexpr int32_t  kSoundDegreeWin = 286, kSoundDegreeLose = 287;
constexpr int32_t  kSoundPetChange = 142;

// The rival's place beside the first stand, by the rival's and the leader's sex.
constexpr float kFaceOffOffsets[2][2][2] = {
    {{23.695f, -20.783f}, {20.569f, -11.525f}},  // female rival: female, male leader
    {{22.693f, -19.140f}, {19.567f, -9.882f}},   // male rival
};

}  // namespace

// Turns a dancer's role into motion numbers, and PoseSongEnd plays them. The hunt is settled
// first, then the winner or the winning team, and whoever is left loses. Because the winner's slot
// is tested before the team, a winning leader gets the leader's pose and not a teammate's.
PlayEndPose PlayEndPoseOf(const PlayEndRole& r) {
    PlayEndPose p;
    if (r.hunter) {
        p.category = r.hunting ? 85 : 4;
        p.event    = p.category;
        p.pet      = false;
        return p;
    }
    const bool pets = r.gameKind == 5;
    if (r.winnerSlot || (r.teams && r.winnerTeam)) {
        p.winner     = true;
        p.kindMotion = 5;
        p.baby       = 3;
        if (r.winnerSlot) {
            // The face-off outranks the pet kind for the leader's own motion, but the recorded
            // event ignores it: a winner in a face-off plays 42 while event 5 is recorded.
            p.category  = r.faceOff ? 42 : pets ? 35 : 5;
            p.event     = pets ? 35 : 5;
            p.petAction = pets ? 0 : 20;
            p.petLoop   = true;
        } else {
            p.category  = pets ? 35 : 5;
            // PoseSongEnd records no event for a negative value. This is the teammate of the
            // winner in game kind 5, who still plays category 35.
            p.event     = pets ? -1 : 5;
            p.petAction = pets ? 22 : 20;
        }
        p.endScene = p.category == 42;
        return p;
    }
    p.loser      = true;
    p.category   = 4;
    p.event      = 4;
    p.petAction  = 15;
    p.kindMotion = 4;
    p.petLoop    = true;
    p.baby       = 4;
    // Only a solo rival gets the face-off losing pose and the end scene. Other solo losers take
    // their motion from the female set whatever their gender, while team losers keep their own.
    if (!r.teams && r.faceOff && r.rival) {
        p.category = 43;
        p.endScene = true;
    } else if (!r.teams) {
        p.femaleSet = true;
    }
    return p;
}

// Shifts the first stand by an offset in x and z and keeps its height. For a male rival and a
// female leader with the stand at x 0 and z 0, the target is x 22.693 and z -19.140.
Vec3 PlayFaceOffTarget(const Vec3& firstStand, bool rivalMale, bool leaderMale) {
    const float* const d = kFaceOffOffsets[rivalMale ? 1 : 0][leaderMale ? 1 : 0];
    return {firstStand.x + d[0], firstStand.y, firstStand.z + d[1]};
}

// Without teams the first leader wins and the scores are ignored. With teams the highest leader
// score wins, and only a strictly higher score replaces the best, so a tie goes to the lower team
// index: 500 against 500 returns leaders[0]. A missing score counts as 0 for team 0 and is passed
// over for the others.
int32_t PlayEndWinnerSeat(const std::array<int32_t, PLAY_TEAMS>& leaders, bool teams,
                          const std::array<std::optional<uint32_t>, PLAY_TEAMS>& scores) {
    if (!teams) {
        return leaders[0];
    }
    size_t   best      = 0;
    uint32_t bestScore = scores[0].value_or(0);
    for (size_t t = 1; t < PLAY_TEAMS; ++t) {
        if (scores[t] && *scores[t] > bestScore) {
            best      = t;
            bestScore = *scores[t];
        }
    }
    return leaders[best];
}

// --- the play state ------------------------------------------------------------------------

void CStateGameplay::BeginFaceOff() {
    CPlaySession& s = *m_session;
    m_faceOffRival.reset();
    // The room stands a face-off for every solo song with a clear lowest score.
    if (m_sel.gameKind == 6 || m_room.teamLayout != 0 || s.dancerCount <= 1) {
        m_faceOff = false;
        return;
    }
    std::vector<uint32_t> scores;
    for (uint32_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        const CDancer* const d = s.slots[slot].get();
        // A dancer knocked out is no rival (nor is an empty slot): it never scores below.
        const bool counts = d != nullptr && (m_sel.showTime == 1 || d->life > -150);
        scores.push_back(counts ? d->score : UINT32_MAX);
    }
    const CDancer* const leader = s.DancerAtSeat(s.leaders.seats[0]);
    size_t               lead   = scores.size();
    for (uint32_t slot = 0; slot < scores.size(); ++slot) {
        if (leader != nullptr && s.slots[slot].get() == leader) {
            lead = slot;
        }
    }
    m_faceOffRival = PlayFaceOffRival(scores, lead);
    if (!m_faceOffRival || scores[*m_faceOffRival] == UINT32_MAX) {
        m_faceOffRival.reset();
        m_faceOff = false;
        return;
    }
    const uint32_t formation = m_sel.showTime == 1 ? 1 : m_room.formation;
    const Vec3     first     = PlaySoloPlace(formation, s.dancerCount, 0).value_or(Vec3{});
    m_faceOffTarget = PlayFaceOffTarget(first, s.slots[*m_faceOffRival]->gender != 0,
                                        leader->gender != 0);
}

// Moves the pair a tenth of the remaining way on each call, so a gap of 10 shrinks to 9 and then
// to 8.1. The rival moves in all three axes, while the leader moves only in height and only while
// raised. StepSongEndWait calls this before it checks the time.
void CStateGameplay::StepFaceOff() {
    if (!m_faceOff || !m_faceOffRival) {
        return;
    }
    CPlaySession&  s      = *m_session;
    CDancer* const rival  = s.slots[*m_faceOffRival].get();
    CDancer* const leader = s.DancerAtSeat(s.leaders.seats[0]);
    if (rival != nullptr) {
        Vec3&       at = rival->basePosition;
        const float y  = rival->raisedFlag != 0 ? m_faceOffTarget.y - kAirborneDrop : m_faceOffTarget.y;
        at.x           = 0.9f * at.x + 0.1f * m_faceOffTarget.x;
        at.z           = 0.9f * at.z + 0.1f * m_faceOffTarget.z;
        at.y           = 0.9f * at.y + 0.1f * y;
        rival->Update();
    }
    if (leader != nullptr && leader->raisedFlag != 0) {
        leader->basePosition.y = 0.9f * leader->basePosition.y + 0.1f * m_faceOffTarget.y;
        if (leader->basePosition.y == 0.0f) {
            leader->raisedFlag = 0;
        }
        leader->Update();
    }
}

// The easing only approaches its target, so the end of the wait sets both heights to exactly 0 and
// clears the raised flags. Either dancer may be missing.
void CStateGameplay::LandFaceOff() {
    CPlaySession& s = *m_session;
    for (CDancer* const d : {m_faceOffRival ? s.slots[*m_faceOffRival].get() : nullptr,
                             s.DancerAtSeat(s.leaders.seats[0])}) {
        if (d != nullptr) {
            d->basePosition.y = 0.0f;
            d->raisedFlag     = 0;
            d->Update();
        }
    }
}

// Returns false while the face-off is still moving and true once the wait is over. Each call past
// the wait lands the pair and starts the camera list again, so the caller is expected to move on
// at the first true.
bool CStateGameplay::StepSongEndWait() {
    const uint32_t now = Now();
    StepFaceOff();
    // A time of 0 means no wait was started. The unsigned subtraction still gives the right
    // elapsed time if the clock wraps around.
    if (m_faceOffTime != 0 && now - m_faceOffTime < kFaceOffWaitMs) {
        return false;
    }
    if (m_faceOff) {
        LandFaceOff();
    }
    const bool freeView = g_pGameConfig == nullptr || g_pGameConfig->GetViewFixed() == 0;
    if (g_pCameraMgr != nullptr && freeView) {
        if (m_faceOff) {
            g_pCameraMgr->StartListC();
        } else if (m_sel.gameKind == 5) {
            g_pCameraMgr->StartListB();
        }
    }
    return true;
}

// Plays an end motion on the dancer's companion; a pet takes precedence over a baby. A pet past
// stage 0 uses petAction, while a stage 0 pet picks a random motion by kindMotion. The baby uses
// its own number and ignores petLoop.
void CStateGameplay::CompanionEndMotion(CDancer& dancer, uint8_t seat, uint8_t petAction,
                                        uint8_t kindMotion, bool petLoop, uint8_t babyMotion) {
    CAvatarModel* const      companion = dancer.GetCompanion();
    const CPlayerInfo* const player    = seat < PLAY_SEATS ? m_room.players[seat].get() : nullptr;
    if (companion == nullptr || player == nullptr) {
        return;
    }
    if (const CAvatarInfo* const pet = player->GetCarriedPet()) {
        // The pack is current only inside this branch, so the motion calls have to stay within it.
        const CScopedPack pack("Datas\\petmotion.bin");
        const auto        kind = static_cast<uint32_t>(pet->kind);
        if (pet->stage != 0) {
            companion->PlayPetMotion(petAction, kind, pet->stage, petLoop ? 1 : 0, 1, false);
        } else if (g_pMotionLib != nullptr) {
            companion->PlayMotion(g_pMotionLib->GetRandomKindMotion(kindMotion, kind),
                                  petLoop ? 1 : 0, 1, 0, 0, -1, -1);
        }
    } else if (const CAvatarLook* const baby = player->GetBaby(); baby != nullptr && g_pMotionLib) {
        const CScopedPack pack("Datas\\Baby\\BabyMotion.bin");
        companion->PlayMotion(g_pMotionLib->GetRandomBabyMotion(babyMotion, baby->kind), 1, 1, 0,
                              0, -1, -1);
    }
}

void CStateGameplay::HidePetShowForEnd() {
    if (m_screen) {
        playscreen::Show(m_screen->Control("PetShow"), false);
    }
    const CPlayerInfo* const own =
        m_room.ownSeat < PLAY_SEATS ? m_room.players[m_room.ownSeat].get() : nullptr;
    // PoseSongEnd and StepEndPoses call this for several dancers; the flag keeps the sound to a
    // single play.
    if (!m_petEndSound && own != nullptr && own->GetCarriedPet() != nullptr &&
        !m_session->rules.spectator) {
        m_petEndSound = true;
        PlaySound(kSoundPetChange);
    }
}

void CStateGameplay::PlaySound(int32_t index) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(index, 0, 0);
    }
}

// Finds the winner first, since each dancer's role depends on it, then poses, records and sounds
// each slot in turn. Dancers without a model are skipped. StepEndPoses takes over when these
// motions have ended.
void CStateGameplay::PoseSongEnd() {
    CPlaySession& s       = *m_session;
    const bool    teams   = m_room.teamLayout != 0;
    const uint8_t subKind = m_room.bytes.subKind;
    std::array<std::optional<uint32_t>, PLAY_TEAMS> leaderScores{};
    for (size_t t = 0; t < PLAY_TEAMS; ++t) {
        if (const CDancer* const d = s.DancerAtSeat(s.leaders.seats[t])) {
            leaderScores[t] = d->score;
        }
    }
    const int32_t        winnerSeat = PlayEndWinnerSeat(s.leaders.seats, teams, leaderScores);
    const CDancer* const winner     = s.DancerAtSeat(winnerSeat);
    // Replay events are timed from the recorder's time base, not from the raw clock.
    const uint32_t       time       = Now() - (m_recorder ? m_recorder->GetTimeBase() : 0);

    if (subKind == 2 && m_monster && m_room.monster && s.huntState.state != 2) {
        if (CAvatarModel* const monster = m_monster->GetCompanion()) {
            const CScopedPack pets("Datas\\petmotion.bin");
            monster->PlayPetMotion(s.huntState.state == 0 ? 24 : 23,
                                   static_cast<uint32_t>(m_room.monster->kind),
                                   m_room.monster->level, 1, 1, false);
            monster->ClearTint();
        }
    }

    bool           localSound = false;
    CSceneNode* const root    = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    for (uint8_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        CDancer* const dancer = s.slots[slot].get();
        if (dancer == nullptr || dancer->GetModel() == nullptr) {
            continue;
        }
        const uint8_t seat = s.SeatOfDancer(dancer);
        PlayEndRole   role;
        role.gameKind   = m_sel.gameKind;
        role.hunter     = subKind == 2;
        role.hunting    = seat < PLAY_SEATS && s.huntFlags[seat] != 0;
        role.teams      = teams;
        role.winnerSlot = dancer == winner;
        // When no dancer sits at the winning seat, winner is null and neither test matches.
        // Outside the hunt, everyone then takes a losing pose.
        role.winnerTeam = winner != nullptr && dancer->team == winner->team;
        role.faceOff    = m_faceOff;
        role.rival      = m_faceOffRival && *m_faceOffRival == slot;
        const PlayEndPose pose = PlayEndPoseOf(role);

        const bool male = pose.femaleSet ? false : dancer->gender != 0;
        dancer->PlayEndMotion(
            g_pMotionLib != nullptr ? g_pMotionLib->GetRandomMotion(pose.category, male) : nullptr,
            kEndFrameStep);
        if (pose.pet) {
            CompanionEndMotion(*dancer, seat, pose.petAction, pose.kindMotion, pose.petLoop,
                               pose.baby);
        }
        if (pose.endScene) {
            m_endScene = true;
            dancer->GetModel()->SetScale(1, 1, 1);
        }
        if (pose.event >= 0) {
            RecordSlotEvent(time, slot, static_cast<uint8_t>(pose.event), 255);
        }
        if (subKind != 2) {
            dancer->hidden = 0;
        }
        const bool local = dancer == s.rules.dancer;
        if (pose.winner) {
            dancer->ShowEffect20();
            if (local) {
                PlaySound(subKind == 1 ? kSoundDegreeWin : kSoundWin);
                localSound = true;
            }
        } else if (pose.loser && local) {
            PlaySound(subKind == 1 ? kSoundDegreeLose : kSoundLose);
            localSound = true;
        }
        HidePetShowForEnd();
        if (CAvatarModel* const companion = dancer->GetCompanion(); companion && m_sel.gameKind != 6) {
            // The companions left the stage with the song; they come back to cheer or sulk.
            dancer->HideEffect55();
            if (root != nullptr && companion->GetParent() != root) {
                root->AddChild(companion);
            }
            dancer->ShowEffect55();
        }
    }
    // A local dancer whose pose is neither winning nor losing plays no end sound, so the
    // background music call is made here instead. Spectators are left out.
    if (!localSound && !s.rules.spectator && g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGM(-1, 1);
    }
}

// Called repeatedly until it returns true. Each slot is counted once, when its motion has stopped,
// and then goes into its idle. An empty slot counts at once; otherwise the total could never reach
// dancerCount.
bool CStateGameplay::StepEndPoses() {
    CPlaySession& s = *m_session;
    for (uint8_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        CDancer* const dancer = s.slots[slot].get();
        if (m_endPoseDone[slot] || (dancer != nullptr && dancer->IsMotionPlaying())) {
            continue;
        }
        m_endPoseDone[slot] = true;
        ++m_endPosesFinished;
        if (dancer == nullptr) {
            continue;
        }
        const uint8_t seat = s.SeatOfDancer(dancer);
        // The idle uses pet action 0, kind motion 0 and baby motion 1, with the pet's motion
        // looping.
        CompanionEndMotion(*dancer, seat, 0, 0, true, 1);
        if (CAvatarModel* const model = dancer->GetModel(); model && g_pMotionLib) {
            const PlaySeatLook look = seat < PLAY_SEATS ? m_room.looks[seat] : PlaySeatLook{};
            const uint8_t      category = PlayEndIdleCategory(look);
            model->PlayMotion(g_pMotionLib->GetRandomMotion(category, dancer->gender != 0), 1, 1, 0,
                              0, -1, -1);
        }
        dancer->hidden = 0;
        HidePetShowForEnd();
    }
    return m_endPosesFinished >= s.dancerCount;
}

// The recorder stores events by seat, so the slot is turned back into the first seat that maps to
// it. Without a recorder or a matching seat, nothing is recorded.
void CStateGameplay::RecordSlotEvent(uint32_t time, uint8_t slot, uint8_t value, uint8_t extra) {
    if (!m_recorder) {
        return;
    }
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (m_session->seatSlot[seat] == slot) {
            m_recorder->RecordSeatEvent(time, seat, REPLAY_EVENT_MOTION, value, extra);
            return;
        }
    }
}
