// The end of a beat-battle song: the family's victory banner, one win or lose motion for every
// dancer with the own sound, a wait until every end motion has played, and the result dialog,
// which the frame then runs until it closes; the replay is saved when it closes with its save
// flag and the player danced. The wait is bounded: a dancer without an end motion counts as
// done, and the result comes at the latest ten seconds after the motions began.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "avatar/AvatarModel.h"
#include "avatar/KXDancer.h"
#include "avatar/MotionLib.h"
#include "dialog/statis/StatisticDlg_KX.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "note/KXMode.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"

namespace {

// Milliseconds from the start of the end motions after which phase 5 of UpdateGameEnd stops
// waiting, however many dancers are still moving.
constexpr uint32_t kKxEndWaitMs      = 10000;
// Given to the dancers' end motions and also set as the companions' motion speed, so both advance
// by the same step.
constexpr float    kKxEndFrameStep   = 0.03f;
// The higher family score must reach this for the banner in UpdateGameEnd and for the emblem in
// KXFamilyEndOf; exactly 10000 is enough.
constexpr int32_t  kKxFamilyWinScore = 10000;

}  // namespace

// True for a level missing from the list, which includes values outside its range: 20 gives true,
// 19 gives false, and 0 or 99 give true. OpenResultDialog turns the answer into the dialog's level
// flag.
bool KXIsOrdinaryLevel(int32_t level) {
    static constexpr int32_t kNotOrdinary[] = {3,  5,  7,  9,  11, 13, 15, 17, 19,
                                               22, 24, 29, 34, 39, 41, 44, 49, 54,
                                               59, 64, 69, 74, 79, 84, 89, 94, 98};
    return std::find(std::begin(kNotOrdinary), std::end(kNotOrdinary), level) ==
           std::end(kNotOrdinary);
}

// Picks the lowest scorer other than the leader, and only if that score is below the leader's and
// nobody else but the leader shares it. With leader 0, {500, 300, 400} gives 1, while {500, 300,
// 300} gives nothing because the lowest place is tied. A single score or a leader index outside
// the list gives nothing too.
std::optional<uint8_t> KXFinalePartner(const std::vector<int32_t>& scores, uint8_t leader) {
    if (scores.size() <= 1 || leader >= scores.size()) {
        return std::nullopt;
    }
    std::optional<uint8_t> partner;
    for (size_t i = 0; i < scores.size(); ++i) {
        // With at least two scores and a valid leader this sets partner at least once, so the
        // dereferences after the loop hold a value. The strict comparison keeps the first of equal
        // scores; the second loop then finds the tie.
        if (i != leader && (!partner || scores[i] < scores[*partner])) {
            partner = static_cast<uint8_t>(i);
        }
    }
    if (scores[*partner] >= scores[leader]) {
        return std::nullopt;
    }
    for (size_t i = 0; i < scores.size(); ++i) {
        if (i != leader && i != *partner && scores[i] == scores[*partner]) {
            return std::nullopt;
        }
    }
    return partner;
}

// Gives the partner's place relative to the leader's front place: further along x, nearer along
// -z, by an amount that depends on both genders. A flying partner aims 15 lower than the front
// height.
Vec3 KXFinaleSpot(Vec3 front, bool partnerMale, bool leaderMale, bool partnerFlying) {
    // dx, dz by partner and leader: female-female, female-male, male-female, male-male.
    static constexpr float kOffsets[4][2] = {
        {23.695f, 20.783f}, {20.569f, 11.525f}, {22.693f, 19.140f}, {19.567f, 9.882f}};
    // The partner counts 2 and the leader 1, so a male partner with a female leader reads row 2:
    // from front (0, 0, 0) the spot is (22.693, 0, -19.14). Reordering the rows means changing
    // this index as well.
    const float* const d = kOffsets[(partnerMale ? 2 : 0) + (leaderMale ? 1 : 0)];
    return {front.x + d[0], partnerFlying ? front.y - 15.0f : front.y, front.z - d[1]};
}

// The result is 2 when A leads, 1 on a tie and 0 when B leads. The emblem repeats it once the
// higher score reaches the limit, else it is 255: 12000 to 9000 gives 2 and 2, 8000 to 9000 gives
// 0 and 255.
KXFamilyEnd KXFamilyEndOf(int32_t scoreA, int32_t scoreB) {
    KXFamilyEnd end;
    end.result = scoreA > scoreB ? 2 : scoreA == scoreB ? 1 : 0;
    end.emblem = std::max(scoreA, scoreB) >= kKxFamilyWinScore ? end.result : 255;
    return end;
}

// Runs the ending as phases 1, 4, 5, 6 and back to 0, at most one phase per call, since each case
// breaks after setting the next. Phase 4 repeats until StepFinale returns true, phase 5 until the
// motions end or time runs out, and phase 6 until the dialog can open. Other values of m_endPhase
// do nothing.
void CStateGamePlay_KX::UpdateGameEnd() {
    switch (m_endPhase) {
        case 1: {
            // Onlookers get this call here; PlayEndMotions makes the same one later for a player
            // who had no end sound, and leaves onlookers out.
            if (m_spectator && g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlayBGM(-1, 1);
            }
            if (m_room.subMode == 9) {
                const int32_t a = m_teamScoreA, b = m_teamScoreB;
                const uint8_t own = m_room.ownSeat;
                // Tests three neighbouring entries of familySeats: on(0) covers side A and on(3)
                // side B.
                const auto    on  = [this, own](size_t first) {
                    return own == m_room.familySeats[first] ||
                           own == m_room.familySeats[first + 1] ||
                           own == m_room.familySeats[first + 2];
                };
                // A winning side's banner shows only to its own three seats, but a tie at or above
                // the limit shows it to any player seat. At 12000 to 9000 a player in
                // familySeats[4] sees none; at 10000 to 10000 he does.
                if ((a > b && a >= kKxFamilyWinScore && on(0)) ||
                    (b > a && b >= kKxFamilyWinScore && on(3)) ||
                    (a == b && a >= kKxFamilyWinScore && own < KX_PLAYER_SEATS_N)) {
                    StartFx("TransFamillywin1");
                    // A nonzero time also tells OpenResultDialog that the first banner ran, so
                    // that it starts the second one.
                    m_familyBannerTime = Now();
                }
            }
            // The server asks for the finale once; the next song asks again.
            m_finale = g_pRoomData != nullptr ? g_pRoomData->m_playFlags[0] != 0 : m_room.finale;
            // Cleared only after the read above, otherwise the request would be lost before
            // m_finale took it.
            if (g_pRoomData != nullptr) {
                g_pRoomData->m_playFlags[0] = 0;
            }
            m_endPhase = 4;
            if (m_finale) {
                // StepFinale measures its wait from this time. The timer stays set even if
                // StepFinale then cancels the finale, so the delay before the end motions still
                // applies.
                m_finaleTimed = true;
                m_finaleStart = Now();
            }
            break;
        }
        case 4:
            if (!StepFinale()) {
                break;
            }
            PlayEndMotions();
            // The counters are reset as the motions start, so phase 5 measures its time limit from
            // here and counts every dancer afresh.
            m_endPhase       = 5;
            m_endPhaseTime   = Now();
            m_endMotionsDone = 0;
            m_endMotionEnded.fill(false);
            break;
        case 5: {
            // The clamp keeps i within the player seats, as i also indexes m_endMotionEnded.
            const int32_t count = std::min<int32_t>(m_playerCount, KX_PLAYER_SEATS_N);
            for (int32_t i = 0; i < count; ++i) {
                CKXDancer* const dancer = GetDancer(static_cast<size_t>(i));
                // An empty position falls through and counts as ended, so it can't hold up the
                // result.
                if (m_endMotionEnded[i] || (dancer != nullptr && dancer->IsMotionPlaying())) {
                    continue;
                }
                // The flag lets each position be counted and sent idle only once; whatever the
                // dancer plays afterwards no longer affects the wait.
                m_endMotionEnded[i] = true;
                ++m_endMotionsDone;
                if (dancer != nullptr) {
                    ReturnToIdle(*dancer);
                }
            }
            // With no players, 0 >= 0 ends the wait at once. After a timeout, dancers still in
            // motion are not sent idle, because phase 5 does not run again.
            if (m_endMotionsDone >= count || Now() - m_endPhaseTime >= kKxEndWaitMs) {
                if (m_endMotionsDone < count) {
                    MRV_LOG_WARNING(
                        "beat-battle: %d of %d end motions still played after %u ms; "
                        "the result comes anyway",
                        count - m_endMotionsDone, count, kKxEndWaitMs);
                }
                m_endPhase = 6;
            }
            break;
        }
        case 6:
            if (m_finale && g_pCameraMgr != nullptr) {
                g_pCameraMgr->StopListC();
            }
            // An open dialog or a running gift keeps the phase at 6, and the test is made again on
            // the next call. Setting the phase to 0 first means the dialog is opened once;
            // StepResultDialog runs it from then on.
            if (!m_resultDialog && !m_giftRunning) {
                m_endPhase = 0;
                OpenResultDialog();
            }
            break;
        default:
            break;
    }
}

// Works out the winner, then gives each dancer an end motion, in one way for the family sub-mode
// and in another for all the rest. Must run after StepFinale, which settles m_finale,
// m_finalePartner and the dancers' flying state that are used here.
void CStateGamePlay_KX::PlayEndMotions() {
    const bool family = m_room.subMode == 9;
    int32_t    winner = m_leadSeats[0];
    if (m_room.teamLayout != 0 && !family) {
        // In a team layout the lead seat with the highest score wins. Negative seats are skipped,
        // a seat without a dancer scores 0, and a tie keeps the earlier entry: leads at 300, 450
        // and 450 give the second.
        int32_t best = -1;
        for (const int32_t seat : m_leadSeats) {
            const CKXDancer* const d =
                seat >= 0 ? GetDancer(SeatToPosition(static_cast<uint8_t>(seat))) : nullptr;
            const int32_t score = d != nullptr ? d->totalScore : 0;
            if (seat >= 0 && (best < 0 || score > best)) {
                best   = score;
                winner = seat;
            }
        }
    }
    const uint32_t t        = GetElapsedMs();
    bool           endSound = false;
    const uint8_t  winnerPos =
        winner >= 0 ? SeatToPosition(static_cast<uint8_t>(winner)) : KX_NO_POSITION;
    const CKXDancer* const winnerDancer = GetDancer(winnerPos);
    if (family) {
        // Any listed family member hears sound 13, whichever side won; this also holds back the
        // PlayBGM call further down.
        const bool ownListed = m_ownDancer != nullptr &&
                               std::find(m_room.familySeats.begin(), m_room.familySeats.end(),
                                         m_ownDancer->seat) != m_room.familySeats.end();
        if (ownListed) {
            PlaySE(13);
            endSound = true;
        }
        SetCurrentPack("Datas\\Motion.bin");
        for (size_t k = 0; k < 6; ++k) {
            CKXDancer* const dancer = GetDancer(SeatToPosition(m_room.familySeats[k]));
            if (dancer == nullptr || g_pMotionLib == nullptr) {
                continue;
            }
            const bool sideA = k < 3;
            // On a tie both sides win. Otherwise the side must match the comparison: at 12000 to
            // 9000, k = 1 gives true == true and wins, while k = 4 gives false == true and loses.
            const bool wins =
                m_teamScoreA == m_teamScoreB || (sideA == (m_teamScoreA > m_teamScoreB));
            dancer->PlayEndMotion(wins ? g_pMotionLib->GetMotion(57, 0, dancer->gender != 0)
                                       : g_pMotionLib->GetMotion(9, 1, dancer->gender != 0),
                                  kKxEndFrameStep);
        }
    } else {
        const int32_t count = std::min<int32_t>(m_playerCount, KX_PLAYER_SEATS_N);
        for (int32_t i = 0; i < count; ++i) {
            CKXDancer* const dancer = GetDancer(static_cast<size_t>(i));
            if (dancer == nullptr || dancer->GetModel() == nullptr) {
                continue;
            }
            // Without teams only the winner's position wins; with teams, everyone on the winner's
            // team does.
            const bool win = i == winnerPos || (m_room.teamLayout != 0 && winnerDancer != nullptr &&
                                                winnerDancer->team == dancer->team);
            const CPlayerInfo* const player =
                g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(dancer->seat) : nullptr;
            const CAvatarInfo* const pet  = player != nullptr ? player->GetCarriedPet() : nullptr;
            const bool               pets = KXPetMode(m_room.subMode);
            const bool               male = dancer->gender != 0;
            CMotionResource*         end  = nullptr;
            int32_t                  category = win ? 5 : 4;
            // The finale pair gets its own categories, 42 for the leader and 43 for the partner,
            // in place of the usual 5 and 4.
            if (m_finale && !pets && (i == winnerPos || i == m_finalePartner)) {
                category       = i == winnerPos ? 42 : 43;
                m_finalePlayed = true;
                dancer->GetModel()->SetScale(1, 1, 1);
            } else if (pets && pet != nullptr && pet->stage != 0 && g_pMotionLib != nullptr) {
                dancer->flying = 0;
                SetCurrentPack("Datas\\KXMotion.bin");
                end      = CMotionLib::LoadNamedMotion(g_pMotionLib->GetPetPlayMotionName(
                         win ? 14 : 15, static_cast<uint32_t>(pet->kind), pet->stage, male));
                category = 0;
                // The pack is put back before anything else is looked up, so later motions aren't
                // sought in the KX pack.
                ResetCurrentPack();
            }
            if (category != 0 && g_pMotionLib != nullptr) {
                end = g_pMotionLib->GetRandomMotion(category, male);
            }
            // Without a motion library end is still null here, and the call is made all the same.
            dancer->PlayEndMotion(end, kKxEndFrameStep);
            PlayCompanionEndMotion(*dancer, win);
            // The recorded value is the plain 5 or 4, even when a finale or pet motion was played.
            RecordPositionEvent(t, static_cast<uint8_t>(i), win ? 5 : 4, 255);
            if (dancer == m_ownDancer) {
                PlaySE(win ? 13 : 14);
                endSound = true;
            }
            if (win) {
                dancer->ShowEffect20();
            }
            if (dancer->GetCompanion() != nullptr) {
                // The companions left the stage as the song began; they come back to cheer.
                dancer->HideEffect55();
                // In the pet sub-modes the companion is not added to the scene here. Elsewhere the
                // effect is hidden before the companion joins the root and shown again after, the
                // same order as in SendCompanionsOff.
                if (!pets) {
                    if (CSceneNode* const root =
                            g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr) {
                        root->AddChild(dancer->GetCompanion());
                    }
                    dancer->ShowEffect55();
                }
            }
        }
    }
    if (!endSound && !m_spectator && g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGM(-1, 1);
    }
    ShowNamed("PetShow", false);
    if (!KXPetMode(m_room.subMode) && !m_endPetSoundDone) {
        // Set whether or not a sound follows, so the check for a carried pet is made once.
        m_endPetSoundDone = true;
        const CPlayerInfo* const local = LocalPlayerRecord();
        if (local != nullptr && local->GetCarriedPet() != nullptr && !m_spectator) {
            PlaySE(142);
        }
    }
}

// Phase 4 calls this each frame until it returns true. Each call may cancel the finale, picks the
// partner anew from the current scores and moves the pair one step closer to their places.
bool CStateGamePlay_KX::StepFinale() {
    const uint8_t sub = m_room.subMode;
    // The pet and family sub-modes and team layouts have no finale. Once m_finale is false, later
    // calls skip the partner search and the movement.
    if (KXPetMode(sub) || sub == 9 || m_room.teamLayout != 0) {
        m_finale = false;
    }
    const int32_t w      = m_leadSeats[0];
    const uint8_t leader = w >= 0 ? SeatToPosition(static_cast<uint8_t>(w)) : KX_NO_POSITION;
    const int32_t count  = std::min<int32_t>(m_playerCount, KX_PLAYER_SEATS_N);
    // Scores are stored by position, the same index SeatToPosition gives for the leader. An empty
    // position scores 0 and may come out lowest; the dancer check then drops the finale. For
    // example, 800, empty, 300 picks position 1, finds no dancer and cancels.
    if (m_finale) {
        std::vector<int32_t> scores;
        for (int32_t i = 0; i < count; ++i) {
            const CKXDancer* const d = GetDancer(static_cast<size_t>(i));
            scores.push_back(d != nullptr ? d->totalScore : 0);
        }
        const auto partner = KXFinalePartner(scores, leader);
        m_finale        = partner && GetDancer(*partner) != nullptr && GetDancer(leader) != nullptr;
        m_finalePartner = m_finale ? *partner : KX_NO_POSITION;
    }
    CKXDancer* const lead = m_finale ? GetDancer(leader) : nullptr;
    CKXDancer* const walk = m_finale ? GetDancer(m_finalePartner) : nullptr;
    const auto       front =
        PlaySoloPlace(KXFormation(m_room.options), static_cast<uint32_t>(std::max(count, 1)), 0);
    if (lead != nullptr && walk != nullptr && front) {
        walk->basePosition =
            KXGlide(walk->basePosition,
                    KXFinaleSpot(*front, walk->gender != 0, lead->gender != 0, walk->flying != 0));
        if (lead->flying != 0) {
            // Each call closes a tenth of the height gap, so with a front height of 0 a height of
            // 10 becomes 9, then 8.1, then 7.29. The pace follows the number of calls, not the
            // clock.
            lead->basePosition.y = 0.9f * lead->basePosition.y + 0.1f * front->y;
            if (lead->basePosition.y == 0.0f) {
                lead->flying = 0;
            }
        }
    }
    // Without the timer set there is no wait at all. With it, every call before KX_LEAD_MOVE_MS
    // has passed only moves the pair and returns false.
    if (m_finaleTimed && Now() - m_finaleStart < KX_LEAD_MOVE_MS) {
        return false;
    }
    if (lead != nullptr && walk != nullptr) {
        // The gliding above may leave some height, so both are put at height 0 before the end
        // motions. Clearing flying also makes ReturnToIdle choose the standing idle for them
        // later.
        for (CKXDancer* const d : {lead, walk}) {
            d->basePosition.y = 0;
            d->flying         = 0;
        }
        // A missing configuration counts as a view that is not fixed. UpdateGameEnd stops this
        // camera list in phase 6.
        if (g_pCameraMgr != nullptr &&
            (g_pGameConfig == nullptr || g_pGameConfig->GetViewFixed() == 0)) {
            g_pCameraMgr->StartListC();
        }
    }
    return true;
}

// Handles the pet and the baby in separate blocks, so if a player has both, the baby's motion is
// the last one started on the companion.
void CStateGamePlay_KX::PlayCompanionEndMotion(CKXDancer& dancer, bool win) {
    CAvatarModel* const companion = dancer.GetCompanion();
    if (companion == nullptr) {
        return;
    }
    const CPlayerInfo* const player =
        g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(dancer.seat) : nullptr;
    const CAvatarInfo* const pet  = player != nullptr ? player->GetCarriedPet() : nullptr;
    const CAvatarLook* const baby = player != nullptr ? player->GetBaby() : nullptr;
    if (CMotionPlayer* const motion = companion->GetHierarchy() != nullptr
                                          ? companion->GetHierarchy()->GetMotionPlayer()
                                          : nullptr) {
        motion->m_speed = kKxEndFrameStep;
    }
    if (pet != nullptr) {
        const auto kind = static_cast<uint32_t>(pet->kind);
        if (pet->stage != 0) {
            SetCurrentPack("Datas\\KXMotion.bin");
            // In the pet sub-modes the pet shows win or loss with motion 14 or 15, the same pair
            // its dancer uses. Elsewhere a staged pet plays 22, whatever the outcome.
            if (KXPetMode(m_room.subMode)) {
                dancer.ResetMotionFlags();
                companion->PlayPetMotion(win ? 14 : 15, kind, pet->stage, 0, 1, dancer.gender != 0);
            } else {
                companion->PlayPetMotion(22, kind, pet->stage, 1, 1, false);
            }
            // A pet at stage 0 has no staged motion and draws at random for its kind, from the
            // same categories 5 and 4 as the dancers.
            ResetCurrentPack();
        } else if (g_pMotionLib != nullptr) {
            companion->PlayMotion(g_pMotionLib->GetRandomKindMotion(win ? 5 : 4, kind), 1, 1, 0, 0,
                                  -1, -1);
        }
    }
    if (baby != nullptr && g_pMotionLib != nullptr) {
        SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
        companion->PlayMotion(g_pMotionLib->GetRandomBabyMotion(win ? 3 : 4, baby->kind), 1, 1, 0,
                              0, -1, -1);
        ResetCurrentPack();
    }
}

// After its end motion a dancer stands idle again, and so does its companion.
void CStateGamePlay_KX::ReturnToIdle(CKXDancer& dancer) {
    // Every branch below but the staged pet's uses the library, so without it both dancer and
    // companion are left as they are.
    if (g_pMotionLib == nullptr) {
        return;
    }
    if (CAvatarModel* const companion = dancer.GetCompanion()) {
        const CPlayerInfo* const player =
            g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(dancer.seat) : nullptr;
        const CAvatarInfo* const pet  = player != nullptr ? player->GetCarriedPet() : nullptr;
        const CAvatarLook* const baby = player != nullptr ? player->GetBaby() : nullptr;
        // Here a baby takes precedence over a pet, and only one idle motion is started on the
        // companion.
        if (baby != nullptr) {
            SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
            companion->PlayMotion(g_pMotionLib->GetRandomBabyMotion(1, baby->kind), 1, 1, 0, 0, -1,
                                  -1);
        } else if (pet != nullptr && pet->stage != 0) {
            SetCurrentPack("Datas\\KXMotion.bin");
            companion->PlayPetMotion(22, static_cast<uint32_t>(pet->kind), pet->stage, 1, 1, false);
        } else if (pet != nullptr) {
            companion->PlayMotion(
                g_pMotionLib->GetRandomKindMotion(0, static_cast<uint32_t>(pet->kind)), 1, 1, 0, 0,
                -1, -1);
        }
        // Comes before the dancer's own motion is drawn, so that the draw doesn't run with a
        // companion's pack still set.
        ResetCurrentPack();
    }
    if (CAvatarModel* const model = dancer.GetModel()) {
        model->PlayMotion(
            g_pMotionLib->GetRandomMotion(dancer.flying != 0 ? 45 : 21, dancer.gender != 0), 1, 1,
            0, 0, -1, -1);
    }
}

// As the song begins the companions step off the stage (outside the pet sub-modes, where they
// dance along); they come back for the ending.
void CStateGamePlay_KX::SendCompanionsOff() {
    // There is no sub-mode test here, so the caller must leave this out in the pet sub-modes. The
    // dancer keeps its companion pointer, and PlayEndMotions adds that same node back, so it has
    // to outlive its removal from the root.
    CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    for (const auto& dancer : m_dancers) {
        if (!dancer || dancer->GetCompanion() == nullptr) {
            continue;
        }
        dancer->HideEffect55();
        if (root != nullptr) {
            root->RemoveChild(dancer->GetCompanion());
        }
        dancer->ShowEffect55();
    }
}

// Creates the dialog and sets it up completely, with sub-mode, room, clock and spectator flag in
// place before the first FillResultDialog.
void CStateGamePlay_KX::OpenResultDialog() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    // The flag is 1 only when the local player danced, has a record and is at an ordinary level;
    // an onlooker gets 0.
    const uint8_t levelFlag =
        m_ownDancer != nullptr && local != nullptr && KXIsOrdinaryLevel(local->level) ? 1 : 0;
    if (m_room.subMode == 9) {
        const KXFamilyEnd end = KXFamilyEndOf(m_teamScoreA, m_teamScoreB);
        if (m_familyBannerTime != 0) {
            StartFx("TransFamillywin2");
        }
        m_resultDialog = std::make_unique<CStatisticDlg_KX>(levelFlag, end.result, end.emblem);
        // The first three family seats are side A and the last three side B, the same split as the
        // scores and the banner.
        m_resultDialog->SetFamilyTeams(
            {m_room.familySeats[0], m_room.familySeats[1], m_room.familySeats[2]},
            {m_room.familySeats[3], m_room.familySeats[4], m_room.familySeats[5]});
    } else {
        m_resultDialog = std::make_unique<CStatisticDlg_KX>(levelFlag);
    }
    m_resultDialog->SetSubMode(m_room.subMode);
    StatisRoom room;
    if (g_pRoomData != nullptr) {
        // The name is looked up only for a real player seat; any other seat passes an empty name.
        // Without room data, room keeps its defaults.
        room = StatisRoomOf(*g_pRoomData, m_room.ownSeat < KX_PLAYER_SEATS_N
                                              ? m_room.names[m_room.ownSeat]
                                              : std::string());
    }
    // These two are set after StatisRoomOf, whose result replaces the whole structure and would
    // overwrite them.
    room.teamPlay       = m_room.teamLayout;
    room.activityPrizes = m_actPrizes.pending;
    m_resultDialog->SetRoom(room);
    if (m_hooks.now) {
        m_resultDialog->SetClock(m_hooks.now);
    }
    m_resultDialog->SetSpectatorFlag(m_spectator ? 1 : 0);
    ShowNamed("WinGameMain", false);
    FillResultDialog();
}

// Runs one frame of the open dialog and, once it finishes, saves the replay if asked and leaves
// for the state the dialog chose. It does nothing without a dialog or after a state change has
// been requested, so the leaving steps don't repeat.
void CStateGamePlay_KX::StepResultDialog() {
    if (!m_resultDialog || m_stateRequested) {
        return;
    }
    m_resultDialog->Run();
    FillResultDialog();  // a result that came after the dialog was made
    if (!m_resultDialog->IsFinished()) {
        return;
    }
    // The result's save button asks for the replay; an onlooker has no game of its own.
    if (m_resultDialog->GetSaveReplay() != 0 && !m_spectator) {
        SaveReplay();
    }
    // Read from the dialog before LeaveTo, so the state change doesn't depend on the dialog still
    // being there.
    const int32_t next = m_resultDialog->GetNextState();
    LeaveTo(next);
}

// Turns the move records into plain byte arrays and hands them to the recorder. Without a recorder
// nothing happens; without rules both lists are saved empty.
void CStateGamePlay_KX::SaveReplay() {
    if (m_recorder) {
        std::vector<std::vector<ReplayKXMoveBytes>> snapshots;
        std::vector<ReplayKXMoveBytes>              records;
        if (m_rules) {
            // The records are copied byte for byte, so a change to the size of KXMoveRecord stops
            // the build here. Reordering fields of the same size would pass, yet alter the saved
            // bytes.
            static_assert(sizeof(KXMoveRecord) == REPLAY_KX_RECORD_BYTES);
            const auto bytes = [](const KXMoveRecord& r) {
                ReplayKXMoveBytes b{};
                std::memcpy(b.data(), &r, b.size());
                return b;
            };
            for (const auto& list : m_rules->GetMoveSnapshots()) {
                // Each snapshot gets its own inner list, even when it is empty, so the saved lists
                // keep the number and order of the snapshots.
                snapshots.emplace_back();
                std::transform(list.begin(), list.end(), std::back_inserter(snapshots.back()),
                               bytes);
            }
            std::transform(m_rules->GetMoveRecords().begin(), m_rules->GetMoveRecords().end(),
                           std::back_inserter(records), bytes);
        }
        // An empty return value means the save failed. That is only logged, and StepResultDialog
        // goes on to leave the state.
        if (m_recorder->Save(ReplayFolder(), &snapshots, &records).empty()) {
            MRV_LOG_WARNING("beat-battle: the replay could not be saved");
        }
    }
}
