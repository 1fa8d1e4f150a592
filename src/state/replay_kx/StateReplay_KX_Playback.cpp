// The beat-battle replay's playback: each frame the recorder hands out the events whose time has
// come (before the recorded music start only the start pictures and the logo), and each repeats
// on the replay's screen and stage what the live state showed when it was recorded. The rules
// only draw: the move lists they show are fed from the file as the song reaches them.
//
// Every seat and value of an event is the file's: a seat without a dancer changes nothing, and
// a grade outside 0..4 is no judgement.

#include "state/replay_kx/StateReplay_KX.h"

#include <algorithm>

#include "2DControl/CtlNumLabel.h"
#include "avatar/AvatarModel.h"
#include "avatar/KXDancer.h"
#include "avatar/MotionLib.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "note/KXMode.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"
#include "system/UIPicMgr.h"

namespace {

constexpr float       kRkxBonusMark = 255.0f;
constexpr uint8_t     kRkxBonusByte = 255;
constexpr const char* kRkxFaces[5]  = {nullptr, "PlayingExp\\laugh.an", "PlayingExp\\cry.an",
                                       "PlayingExp\\happy.an", "PlayingExp\\surprise.an"};
constexpr const char* kRkxLogos[KX_SUB_MODES] = {
    "WinLogoNormal", "WinLogoFree",   "WinLogoSync4",     "WinLogoSync8",   nullptr,
    "WinLogoCrazy4", "WinLogoCrazy8", "WinLogoPetNormal", "WinLogoPetHard", "WinLogoKXFMWAR"};

void RkxAddScore(int32_t& total, int32_t add) {
    total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(add));
}

}  // namespace

DancerCompanion CStateReplay_KX::CompanionOf(uint8_t seat) const {
    DancerCompanion          companion;
    const CPlayerInfo* const player = SeatPlayer(seat);
    if (const CAvatarInfo* const pet = player != nullptr ? player->GetCarriedPet() : nullptr) {
        companion.petKind  = pet->kind;
        companion.petLevel = pet->stage;
    }
    if (const CAvatarLook* const baby = player != nullptr ? player->GetBaby() : nullptr) {
        companion.babyKind = baby->kind;
    }
    return companion;
}

float CStateReplay_KX::DanceSpeed() const {
    return KXDanceSpeed(m_room.bpm);
}

int32_t CStateReplay_KX::TeamLoserCategory(const CKXDancer& dancer) const {
    return dancer.flying != 0 ? 45 : 21;
}

bool CStateReplay_KX::FamilySideA(uint8_t seat) const {
    return OnFamilySideA(seat);
}

void CStateReplay_KX::PlayDueEvents() {
    if (!m_recorder) {
        return;
    }
    m_recorder->FireDueEventsKX(m_songStartTime, SongMs());
    ReplayEvent event;
    while (m_recorder->PopDueEventKX(&event)) {
        PlayEvent(event);
    }
}

void CStateReplay_KX::FeedRecordedMoves() {
    if (m_rules && m_recorder && m_recorder->GetState() == REPLAY_PLAYING) {
        m_rules->FeedRecordedMoves(m_rules->GetSongMs());
    }
}

void CStateReplay_KX::PlayEvent(const ReplayEvent& e) {
    switch (e.kind) {
        case REPLAY_EVENT_LEAVE:
            if (CKXDancer* const dancer = SeatDancer(e.seat)) {
                CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
                for (CSceneNode* const node : {static_cast<CSceneNode*>(dancer->GetModel()),
                                               static_cast<CSceneNode*>(dancer->GetCompanion())}) {
                    if (root != nullptr && node != nullptr && node->GetParent() == root) {
                        root->RemoveChild(node);
                    }
                }
                dancer->hidden = 1;
                dancer->HideHitEffect();
            }
            if (m_recorder) {
                m_recorder->ConsumeSeatEvents(e.seat);
            }
            return;
        case REPLAY_EVENT_PLACE:
            if (e.seat < KX_PLAYER_SEATS_N && SeatDancer(e.seat) != nullptr) {
                KXSeatMove& move = m_seatMoves[e.seat];
                move.active      = true;
                move.seat        = e.seat;
                move.target = {ReplayBitsFloat(e.p1), ReplayBitsFloat(e.p2), ReplayBitsFloat(e.p3)};
                move.start  = Now();
            }
            return;
        case REPLAY_EVENT_END:
            EndReplay();
            return;
        case 13:
            PlaySeatEvent(e);
            return;
        case 25:
            if (e.b1 != 0) {
                ShowNamed("WinStartMusic", true);
                StartFx("Start1");
            } else {
                StartFx("Start2");
            }
            return;
        case 26:
            if (e.b1 != 0) {
                if (m_room.subMode < KX_SUB_MODES && kRkxLogos[m_room.subMode] != nullptr) {
                    ShowNamed(kRkxLogos[m_room.subMode], true);
                }
                StartFx("ScaleLogoIn");
                ShowNamed("WinLogo", true);
            } else {
                StartFx("ScaleLogoOut");
                StartFx("AlphaLogoOut");
                StartReplayMusic();
            }
            return;
        case 28:
            PlayRuleEvent(e);
            return;
        case 29:
            PlayJudgement(e);
            return;
        case 30:
        case 34:
            ShowLocalGrade(e.p4, e.b1, (static_cast<int32_t>(e.b2) << 8) | e.b3, e.kind == 34);
            return;
        case 31:
            if (m_rules) {
                m_rules->SetRecordedLevel(e.b1, e.b2 != 0, e.b3 != 0);
                m_rules->SetRecordedGauge(ReplayBitsFloat(e.p1));
                if (KXPetMode(m_room.subMode)) {
                    m_rules->SetRecordedPetTurn(false);
                }
            }
            return;
        case 32:
            if (m_rules) {
                m_rules->SetRecordedLevel(e.b1, m_rules->IsFinishMode(), m_rules->IsFinishReady());
                m_rules->SetRecordedPetTurn(e.b2 != 0);
            }
            return;
        case 33:
            PlayPetJudgement(e);
            return;
        case 36:
            PlayDancerStart(e);
            return;
        default:
            return;  // 35 and the kinds of other games show nothing here
    }
}

void CStateReplay_KX::PlaySeatEvent(const ReplayEvent& e) {
    CKXDancer* const dancer = SeatDancer(e.seat);
    if (dancer == nullptr) {
        return;
    }
    const bool own = e.seat == m_room.ownSeat;
    if (e.b2 == 5) {
        dancer->PlayAction(5, 255, 0, 0);
        dancer->ShowEffect20();
        if (own) {
            PlaySE(13);
        }
    } else {
        dancer->PlayAction(e.b2, e.b3, 0, 0);
        if (e.b2 == 4 && own) {
            PlaySE(14);
        }
    }
}

void CStateReplay_KX::PlayRuleEvent(const ReplayEvent& e) {
    uint8_t value = e.b2;
    switch (e.b1) {
        case 0:
            if (m_rules) {
                m_rules->SetMovesShown(value != 0);
            }
            return;
        case 1:
        case 2:
            if (CKXKeySeq* const keys = m_rules ? m_rules->GetKeySequence() : nullptr) {
                if (e.b1 == 1) {
                    keys->SetEightKeyState(value);
                } else {
                    keys->SetMarkState(value);
                }
            }
            return;
        case 3:
            ShowFinishMove(&value);
            return;
        case 4:
            ShowFinishEntered(&value);
            return;
        case 5:
            if (value == 4) {
                ResetCrazyGauge();
            } else {
                uint8_t flag  = 0;
                int32_t grade = value;
                OnCrazyMove(&flag, &grade);
            }
            return;
        case 6:
        case 7:
        case 8:
        case 9:
            if (m_rules) {
                m_rules->SetRecordedCrazyStage(e.b1);
            }
            return;
        case 10:
            ResetCrazyGauge();
            return;
        default:
            return;
    }
}

void CStateReplay_KX::PlayJudgement(const ReplayEvent& e) {
    CKXDancer* const dancer = SeatDancer(e.seat);
    if (dancer == nullptr) {
        return;
    }
    const bool pets = KXPetMode(m_room.subMode);
    // A score bonus travels as a judgement marked 255 in its offset and half bar; it is a bonus
    // and nothing more, as it was in the live game.
    if (ReplayBitsFloat(e.p1) == kRkxBonusMark && e.p6 == kRkxBonusByte) {
        ShowScoreBonus(e.seat, e.p4, e.p5, e.b1);
        return;
    }
    if (e.b1 > 4) {
        MRV_LOG_WARNING("beat-battle replay: a judgement of grade %u is skipped",
                        static_cast<unsigned>(e.b1));
        return;
    }
    const DancerCompanion companion = CompanionOf(e.seat);
    if (pets) {
        dancer->HideEffect77(companion);
        if (dancer->kxPetTurnPending != 0) {
            dancer->playerTurnMark   = 1;
            dancer->petTurnMark      = 0;
            dancer->turnTime         = Now();
            dancer->kxPetTurnPending = 0;
        }
    }
    switch (m_room.subMode) {
        case 0:
        case 1:
        case 7:
        case 8:
            RkxAddScore(dancer->totalScore, e.p5);
            RkxAddScore(dancer->kxJudgeScore, e.p5);
            if (e.seat == m_room.ownSeat) {
                RollNumber("myscore", dancer->kxJudgeScore);
            }
            break;
        case 9:
            RkxAddScore(dancer->totalScore, e.p5);
            RkxAddScore(dancer->kxJudgeScore, e.p5);
            ShowNamed("myscore", false);
            AddFamilyScore(e.seat, *dancer, e.p5);
            break;
        default:
            break;  // the Sync and Crazy games score nothing on a judgement
    }
    const float speed = DanceSpeed();
    if (e.b1 == 4) {
        if (pets) {
            const uint8_t level = e.b3 > 20 ? static_cast<uint8_t>(e.b3 - 20) : e.b3;
            if (level < 6) {
                dancer->PlayCompanionMissMotion(companion, speed);
            }
        }
        if (m_room.subMode == 9 && e.b3 == 0) {
            const size_t first = FamilySideA(e.seat) ? 0 : 3;
            for (size_t i = first; i < first + 3; ++i) {
                if (CKXDancer* const member = SeatDancer(m_room.familySeats[i])) {
                    member->PlayMissMotion(speed);
                }
            }
        }
        dancer->PlayMissMotion(speed);
    } else {
        NoteJudged(e.b1, static_cast<int16_t>(e.p6), e.seat);
        KXPendingDance dance;
        dance.seat      = e.seat;
        dance.shownMove = static_cast<uint16_t>(e.p4);
        dance.halfBar   = static_cast<int16_t>(e.p6);
        dance.offset    = ReplayBitsFloat(e.p1);
        dance.special   = e.b3 != 0 ? 1 : 0;
        if (pets) {
            // The pet games keep the finish flag and the level in one byte: 20 + level when
            // the finish was ready.
            dance.special = e.b3 >= 21 ? 1 : 0;
            dance.kind    = e.b3 >= 21 || e.b3 < 6 ? 2 : 0;
        }
        QueueDance(dance);
    }
    ShowSeatGrade(e.seat, e.b1, e.b2);
}

void CStateReplay_KX::PlayPetJudgement(const ReplayEvent& e) {
    CKXDancer* const dancer = SeatDancer(e.seat);
    if (dancer == nullptr || e.b1 > 4) {
        return;
    }
    const DancerCompanion companion = CompanionOf(e.seat);
    dancer->kxPetTurnPending        = 1;
    dancer->petTurnMark             = 1;
    dancer->playerTurnMark          = 0;
    dancer->turnTime                = Now();
    RkxAddScore(dancer->totalScore, e.p5);
    RkxAddScore(dancer->kxPetScore, e.p5);
    if (e.seat == m_room.ownSeat) {
        RollNumber("mypetscore", dancer->kxPetScore);
    }
    if (e.b1 == 0) {
        dancer->ShowEffect77(companion);
    }
    if (e.b1 == 4) {
        dancer->PlayCompanionMissMotion(companion, DanceSpeed());
    } else {
        KXPendingDance dance;
        dance.seat      = e.seat;
        dance.shownMove = static_cast<uint16_t>(e.p4);
        dance.halfBar   = static_cast<int16_t>(e.p6);
        dance.offset    = ReplayBitsFloat(e.p1);
        dance.kind      = 1;
        QueueDance(dance);
    }
    ShowSeatGrade(e.seat, e.b1, e.b2);
}

void CStateReplay_KX::PlayDancerStart(const ReplayEvent& e) {
    CKXDancer* const         dancer = SeatDancer(e.seat);
    const CPlayerInfo* const player = SeatPlayer(e.seat);
    const CAvatarInfo* const pet    = player != nullptr ? player->GetCarriedPet() : nullptr;
    if (dancer == nullptr) {
        return;
    }
    if (pet == nullptr || pet->stage == 0) {
        dancer->SetStartFlags(1);
        return;
    }
    PlayPetStartMotions(*dancer, *pet, pet->stage == 1 ? 19 : 9);
    dancer->openingFlag = 1;
}

void CStateReplay_KX::ShowScoreBonus(uint8_t seat, int32_t value, int32_t action,
                                     uint8_t expression) {
    const uint8_t    position = SeatToPosition(seat);
    CKXDancer* const dancer   = GetDancer(position);
    if (dancer == nullptr) {
        return;
    }
    dancer->HideHitEffect();
    dancer->ShowHitEffect();
    RkxAddScore(dancer->totalScore, value);
    m_bonusFlashSeats.clear();
    if (seat == m_room.ownSeat) {
        RollNumber("myscore", dancer->totalScore);
    }
    const uint32_t now = Now();
    if (action == 1) {
        dancer->ShowHitEffectNumber(73);
    } else if (action == 2) {
        dancer->ShowHitEffectNumber(75);
        m_bonusFlashSeats.push_back(position);
        m_bonusFlashOn   = 1;
        m_bonusFlashTime = now;
    }
    if (expression >= 1 && expression <= 4 && g_pUIPicMgr != nullptr) {
        m_expressionFrames[position].clear();
        g_pUIPicMgr->GetAnim(kRkxFaces[expression], &m_expressionFrames[position]);
        m_expressionStart                = now;
        m_expressionFrameShown[position] = 0;
        m_expressionTimeB[position]      = 0;
    }
}

void CStateReplay_KX::StartReplayMusic() {
    if (!KXPetMode(m_room.subMode)) {
        SendCompanionsOff();
        // The companions stepped off: their dancers start on their own.
        for (const auto& dancer : m_dancers) {
            if (!dancer) {
                continue;
            }
            if (dancer->GetCompanion() != nullptr) {
                dancer->startFlags[1] = 1;
            }
            dancer->startFlags[0] = 1;
        }
    }
    if (m_rules) {
        m_rules->StartMusic(m_room.music);
        if (CKXBeatDisplay* const display = m_rules->GetBeatDisplay()) {
            display->SetClockCorrection(m_rules->GetMusicStartTime(),
                                        ReplayGetU32(m_header.data(), KX_REPLAY_AT_MUSIC));
        }
    }
    if (m_recorder) {
        m_recorder->StartPlayback();
    }
    m_musicStartedAt = Now();
    m_playPhase      = 4;
}

void CStateReplay_KX::UpdateStagePositions() {
    const uint32_t now = Now();
    for (KXSeatMove& move : m_seatMoves) {
        if (!move.active || move.seat < 0) {
            continue;
        }
        CKXDancer* const dancer = SeatDancer(static_cast<uint8_t>(move.seat));
        if (dancer == nullptr) {
            move = KXSeatMove{};
            continue;
        }
        if (now - move.start >= KX_SEAT_MOVE_MS) {
            dancer->basePosition = move.target;
            if (m_room.subMode == 1 || m_room.subMode == 7) {
                dancer->ResetCompanionPose();
            }
            move = KXSeatMove{};
        } else {
            dancer->basePosition = KXGlide(dancer->basePosition, move.target);
        }
    }
    UpdateDancersAndTags();
}
