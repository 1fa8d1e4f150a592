// The server's answers during a beat-battle song: every seat's judgement comes back as an echo
// with the score the server gave, and turns into the seat's grade picture, its score, its
// dancer's move (queued for its moment in the bar) or stumble, and a line of the replay; score
// bonuses flash and make faces; a seat leaving takes its dancer off the stage; the result is
// kept until the result dialog exists. Every handler reads its whole message before it changes
// anything; the own seat's grade is not shown from its echo (the rules showed it at once).

#include <algorithm>
#include <bit>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "avatar/KXDancer.h"
#include "avatar/MotionLib.h"
#include "dialog/IUIHost.h"
#include "dialog/statis/StatisticDlg_KX.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "system/UIPicMgr.h"

using namespace playscreen;

namespace {

constexpr const char* kKxEchoWords[5] = {"Perfect", "Great", "Cool", "Bad", "Miss"};
constexpr const char* kKxFaces[5]     = {nullptr, "PlayingExp\\laugh.an", "PlayingExp\\cry.an",
                                         "PlayingExp\\happy.an", "PlayingExp\\surprise.an"};

std::string KxSeatName(const std::string& name, uint8_t seat) {
    return name + std::to_string(seat);
}

// The server's scores are outside input: a sum wraps as the 32-bit counters always did, never
// overflows.
void KxAddScore(int32_t& total, int32_t add) {
    total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(add));
}

DancerCompanion KxSeatCompanion(uint8_t seat) {
    DancerCompanion          companion;
    const CPlayerInfo* const player =
        g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
    if (const CAvatarInfo* const pet = player != nullptr ? player->GetCarriedPet() : nullptr) {
        companion.petKind  = pet->kind;
        companion.petLevel = pet->stage;
    }
    return companion;
}

}  // namespace

bool CStateGamePlay_KX::OnFamilySideA(uint8_t seat) const {
    return seat == m_room.familySeats[0] || seat == m_room.familySeats[1] ||
           seat == m_room.familySeats[2];
}

void CStateGamePlay_KX::RollNumber(const std::string& name, int32_t value) {
    if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control(name))) {
        number->RollTo(value);
    }
}

void CStateGamePlay_KX::AddFamilyScore(uint8_t seat, const CKXDancer& dancer, int32_t score) {
    const bool sideA = OnFamilySideA(seat);
    const bool sideB = seat == m_room.familySeats[3] || seat == m_room.familySeats[4] ||
                       seat == m_room.familySeats[5];
    if (!sideA && !sideB) {
        return;
    }
    int32_t&          total  = sideA ? m_teamScoreA : m_teamScoreB;
    const std::string prefix = sideA ? "PKscore1_team" : "PKscore2_team";
    KxAddScore(total, score);
    for (int32_t d = 1; d <= 3; ++d) {
        const std::string name = prefix + std::to_string(d);
        RollNumber(name, total);
        if (d == dancer.team) {
            ShowNamed(name, true);
            if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control(name))) {
                number->SetAnimating(true);
            }
        }
    }
}

// Another seat's grade picture from its start, and its PERFECT combo.
void CStateGamePlay_KX::ShowSeatGrade(uint8_t seat, uint8_t grade, uint8_t streak) {
    if (seat == m_room.ownSeat || seat >= KX_PLAYER_SEATS_N || grade > 4) {
        return;
    }
    for (const char* word : kKxEchoWords) {
        ShowNamed(KxSeatName(std::string("WinEft") + word, seat), false);
    }
    const std::string word = kKxEchoWords[grade];
    for (const std::string& part :
         {"Scale" + word + "In", "Scale" + word + "Out", "Alpha" + word + "Out",
          "Alpha" + word + "StarIn", "Alpha" + word + "StarOut"}) {
        StopFx(KxSeatName(part, seat));
    }
    StartFx(KxSeatName("Scale" + word + "In", seat));
    ShowNamed(KxSeatName("WinEft" + word, seat), true);
    if (grade != 0) {
        return;
    }
    const KXCombo combo = KXComboOf(streak);
    ShowNamed(KxSeatName("WinCombo", seat), combo.shown);
    if (!combo.shown || !combo.change) {
        return;
    }
    const auto digit = [this, seat](const char* name, bool shown, int32_t value) {
        const std::string named = KxSeatName(name, seat);
        if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control(named))) {
            number->SetNumber(static_cast<uint32_t>(value));
        }
        ShowNamed(named, shown);
    };
    digit("NumCombo1", combo.digits == 1, combo.first);
    digit("NumCombo2", combo.digits == 2, combo.first);
    digit("NumCombo3", combo.digits == 2, combo.second);
}

void CStateGamePlay_KX::OnJudgeEcho(CMsg& msg) {
    const std::optional<KXJudgeEcho> read = KXReadJudgeEcho(msg);
    if (!read) {
        MRV_LOG_WARNING("the beat-battle judgement echo (4081) is short: ignored");
        return;
    }
    const KXJudgeEcho& e = *read;
    if (e.grade > 4) {
        MRV_LOG_WARNING("the beat-battle judgement echo (4081) has grade %u: ignored",
                        static_cast<unsigned>(e.grade));
        return;
    }
    if (m_room.subMode == 9) {
        for (const auto& dancer : m_dancers) {
            if (dancer) {
                dancer->lastJudgeScore = -1;
            }
        }
    }
    if (e.grade != 4) {
        NoteJudged(e.grade, e.halfBar, e.seat);
    }
    const bool pet = KXPetMode(m_room.subMode);
    if (Recording()) {
        uint8_t flag = e.finishReady;
        if (pet) {
            flag = static_cast<uint8_t>((e.finishReady != 0 ? e.finishReady + 20 : 0) + e.level);
        }
        m_recorder->RecordBeatEvent29(GetElapsedMs(), e.seat, e.shownMove, e.score, e.grade,
                                      e.streak, e.halfBar, static_cast<int32_t>(e.offsetBits),
                                      flag);
    }
    const uint8_t    position = SeatToPosition(e.seat);
    CKXDancer* const dancer   = GetDancer(position);
    if (dancer == nullptr) {
        UpdateRankBoard();
        return;
    }
    dancer->lastJudgeScore          = e.score;
    const DancerCompanion companion = KxSeatCompanion(e.seat);
    if (pet) {
        dancer->HideEffect77(companion);
        if (companion.petKind != 0 && e.finishReady != 0 && e.grade == 0) {
            dancer->ShowEffect77(companion);
        }
        if (dancer->kxPetTurnPending != 0) {
            dancer->playerTurnMark   = 1;
            dancer->petTurnMark      = 0;
            dancer->turnTime         = Now();
            dancer->kxPetTurnPending = 0;
        }
    }
    if (m_room.subMode == 9) {
        KxAddScore(dancer->totalScore, e.score);
        KxAddScore(dancer->kxJudgeScore, e.score);
        AddFamilyScore(e.seat, *dancer, e.score);
    } else if (KXEchoAddsScore(m_room.subMode, m_room.teamLayout)) {
        KxAddScore(dancer->totalScore, e.score);
        KxAddScore(dancer->kxJudgeScore, e.score);
        if (e.seat == m_room.ownSeat) {
            RollNumber("myscore", dancer->kxJudgeScore);
        }
    }
    const float speed = KXDanceSpeed(m_room.bpm);
    if (e.grade == 4) {
        if (pet && e.level < 6) {
            dancer->PlayCompanionMissMotion(companion, speed);
        }
        if (m_room.subMode == 9 && e.finishReady == 0) {
            const size_t first = OnFamilySideA(e.seat) ? 0 : 3;
            for (size_t i = first; i < first + 3; ++i) {
                if (CKXDancer* const member = GetDancer(SeatToPosition(m_room.familySeats[i]))) {
                    member->PlayMissMotion(speed);
                }
            }
        }
        dancer->PlayMissMotion(speed);
    } else {
        KXPendingDance dance;
        dance.seat      = e.seat;
        dance.shownMove = static_cast<uint16_t>(e.shownMove);
        dance.halfBar   = e.halfBar;
        dance.offset    = std::bit_cast<float>(e.offsetBits);
        dance.special   = e.finishReady != 0 ? 1 : 0;
        dance.kind      = e.finishReady != 0 || e.level < 6 ? 2 : 0;
        QueueDance(dance);
    }
    ShowSeatGrade(e.seat, e.grade, e.streak);
    UpdateRankBoard();
}

void CStateGamePlay_KX::OnPetJudgeEcho(CMsg& msg) {
    const std::optional<KXPetEcho> read = KXReadPetEcho(msg);
    if (!read) {
        MRV_LOG_WARNING("the beat-battle pet echo (4095) is short: ignored");
        return;
    }
    const KXPetEcho& e = *read;
    if (e.grade > 4) {
        MRV_LOG_WARNING("the beat-battle pet echo (4095) has grade %u: ignored",
                        static_cast<unsigned>(e.grade));
        return;
    }
    if (Recording()) {
        m_recorder->RecordBeatEvent33(GetElapsedMs(), e.seat, e.shownMove, e.score, e.grade,
                                      e.streak, e.halfBar, static_cast<int32_t>(e.offsetBits));
    }
    CKXDancer* const dancer = GetDancer(SeatToPosition(e.seat));
    if (dancer == nullptr) {
        UpdateRankBoard();
        return;
    }
    const DancerCompanion companion = KxSeatCompanion(e.seat);
    if (e.grade == 0) {
        dancer->ShowEffect77(companion);
    }
    dancer->kxPetTurnPending = 1;
    dancer->petTurnMark      = 1;
    dancer->playerTurnMark   = 0;
    dancer->turnTime         = Now();
    KxAddScore(dancer->totalScore, e.score);
    KxAddScore(dancer->kxPetScore, e.score);
    if (e.seat == m_room.ownSeat) {
        RollNumber("mypetscore", dancer->kxPetScore);
    }
    if (e.grade == 4) {
        dancer->PlayCompanionMissMotion(companion, KXDanceSpeed(m_room.bpm));
    } else {
        KXPendingDance dance;
        dance.seat      = e.seat;
        dance.shownMove = e.shownMove;
        dance.halfBar   = e.halfBar;
        dance.offset    = std::bit_cast<float>(e.offsetBits);
        dance.kind      = 1;
        QueueDance(dance);
    }
    ShowSeatGrade(e.seat, e.grade, e.streak);
    UpdateRankBoard();
}

void CStateGamePlay_KX::OnScoreBonus(CMsg& msg) {
    const std::optional<std::vector<KXScoreBonus>> read = KXReadScoreBonus(msg);
    if (!read) {
        MRV_LOG_WARNING("the beat-battle score bonus (4085) is short: ignored");
        return;
    }
    m_bonusFlashSeats.clear();
    const uint32_t now = Now();
    for (const KXScoreBonus& b : *read) {
        if (Recording()) {
            m_recorder->RecordBeatEvent29(GetElapsedMs(), b.seat, b.value, b.action, b.expression,
                                          255, 255, std::bit_cast<int32_t>(255.0f), 255);
        }
        const uint8_t    position = SeatToPosition(b.seat);
        CKXDancer* const dancer   = GetDancer(position);
        if (dancer == nullptr) {
            continue;
        }
        dancer->HideHitEffect();
        dancer->ShowHitEffect();
        KxAddScore(dancer->totalScore, b.value);
        if (b.seat == m_room.ownSeat) {
            RollNumber("myscore", dancer->totalScore);
        }
        if (b.action == 1) {
            dancer->ShowHitEffectNumber(73);
        } else if (b.action == 2) {
            dancer->ShowHitEffectNumber(75);
            m_bonusFlashSeats.push_back(position);
            m_bonusFlashOn   = 1;
            m_bonusFlashTime = now;
        }
        if (b.expression >= 1 && b.expression <= 4 && g_pUIPicMgr != nullptr) {
            m_expressionFrames[position].clear();
            g_pUIPicMgr->GetAnim(kKxFaces[b.expression], &m_expressionFrames[position]);
            m_expressionStart           = now;
            m_expressionFrameShown[position] = 0;
            m_expressionTimeB[position] = 0;
        }
    }
    UpdateRankBoard();
}

void CStateGamePlay_KX::OnGameResult(CMsg& msg) {
    std::optional<KXGameResult> read = KXReadGameResult(msg, m_room.subMode);
    if (!read) {
        MRV_LOG_WARNING("the beat-battle result (4083) is short or too long: ignored");
        return;
    }
    std::vector<KXResultEntry> kept;
    for (KXResultEntry& e : read->entries) {
        if (e.seat >= KX_PLAYER_SEATS_N) {
            MRV_LOG_WARNING("the beat-battle result names seat %u: the entry is skipped",
                            static_cast<unsigned>(e.seat));
            continue;
        }
        CPlayerInfo* const player =
            g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(e.seat) : nullptr;
        if (g_pRoomData != nullptr && player == nullptr) {
            MRV_LOG_WARNING("the beat-battle result names seat %u, which has no player: skipped",
                            static_cast<unsigned>(e.seat));
            continue;
        }
        e.team = player != nullptr ? player->teamByte : m_room.teams[e.seat];
        if (e.team == 255) {
            continue;  // not playing
        }
        if (e.team > 3) {
            MRV_LOG_WARNING("the beat-battle result's seat %u has team %u: skipped",
                            static_cast<unsigned>(e.seat), static_cast<unsigned>(e.team));
            continue;
        }
        if (player != nullptr) {
            player->level = static_cast<int16_t>(player->level + e.levelsGained);
        }
        e.nickname = m_room.names[e.seat];
        kept.push_back(std::move(e));
    }
    if (Recording()) {
        m_recorder->RecordEvent(GetElapsedMs(), -1, 7);
    }
    // The end motions come before the dialog: the latest result waits for it.
    m_resultRows = KXOrderResultRows(std::move(kept));
    m_resultFlag = read->flag;
    m_resultKept = true;
    if (m_resultDialog) {
        FillResultDialog();
    }
}

void CStateGamePlay_KX::FillResultDialog() {
    if (!m_resultDialog || !m_resultKept) {
        return;
    }
    m_resultDialog->SetRowCount(static_cast<int32_t>(m_resultRows.size()));
    int32_t index = 0;
    for (const KXResultEntry& e : m_resultRows) {
        StatisRow row;
        row.nickname      = e.nickname;
        row.seat          = e.seat;
        row.place         = e.rank;
        row.colour        = e.team;
        row.perfect       = static_cast<uint32_t>(e.columns[0]);
        row.good          = static_cast<uint32_t>(e.columns[1]);
        row.cool          = static_cast<uint32_t>(e.columns[2]);
        row.bad           = static_cast<uint32_t>(e.columns[3]);
        row.miss          = static_cast<uint32_t>(e.columns[4]);
        row.combo         = static_cast<uint32_t>(e.columns[5]);
        row.score         = static_cast<uint32_t>(e.score);
        row.emblemPicture = e.pictureA;
        row.emblemCount   = e.pictureB;
        row.expTotal      = static_cast<uint32_t>(e.experience);
        row.bonusB        = static_cast<uint32_t>(e.valueA);
        row.levelUp       = e.levelsGained;
        row.bonusC        = static_cast<uint32_t>(e.valueB);
        row.moneyA        = static_cast<uint32_t>(e.valuesEFG[0]);
        row.moneyB        = static_cast<uint32_t>(e.valuesEFG[1]);
        row.petScore      = static_cast<uint32_t>(e.petValue);
        row.petLevel      = e.petIndex;
        row.petExpTotal   = static_cast<uint32_t>(e.petExperience);
        m_resultDialog->FillRow(row, index++);
    }
    m_resultKept = false;
}

void CStateGamePlay_KX::OnSeatLeave(CMsg& msg) {
    uint8_t seat = 0;
    MsgReadByte(msg, seat);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the beat-battle seat leave (3007) is short: ignored");
        return;
    }
    if (seat == m_room.ownSeat) {
        LeaveTo(16);
    }
    RefreshObserverNames();
    if (m_startTime != 0 && Recording()) {
        m_recorder->RecordSeatEvent(GetElapsedMs(), seat, 1, 0, 0);
    }
    const uint8_t k = SeatToPosition(seat);
    if (k < m_dancers.size() && m_dancers[k]) {
        const size_t last = static_cast<size_t>(std::max(m_playerCount, 1) - 1);
        if (m_ownDancer == m_dancers[k].get()) {
            m_ownDancer = nullptr;
        }
        m_dancers[k].reset();
        if (k < last && last < m_dancers.size()) {
            m_dancers[k] = std::move(m_dancers[last]);
        }
        m_playerCount = std::max(m_playerCount - 1, 0);
        if (seat < m_seatWindows.size()) {
            playscreen::Show(m_seatWindows[seat], false);
        }
        for (uint8_t& position : m_seatPositions) {
            if (position == k) {
                position = KX_NO_POSITION;
            } else if (position == last) {
                position = k;
            }
        }
        // The dances still waiting for the seat go with its dancer.
        std::erase_if(m_pendingDances, [seat](const KXPendingDance& d) { return d.seat == seat; });
    }
    if (!m_spectator) {
        m_ownPosition = SeatToPosition(m_room.ownSeat);
        m_ownDancer   = GetDancer(m_ownPosition);
    }
    UpdateRankBoard();
}

void CStateGamePlay_KX::OnActivityPrizeNotice(CMsg& msg) {
    if (KXCrazyMode(m_room.subMode)) {
        ShowNamed("WinCrazyMoveMain", false);
    }
    ActPendingAward prize;
    msg.ReadData(&prize.key, sizeof(prize.key));
    if (prize.key < 2) {
        msg.ReadData(&prize.value, sizeof(prize.value));
    } else {
        MsgReadByte(msg, prize.first);
        MsgReadByte(msg, prize.second);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the activity prize notice (2097) is short: ignored");
        return;
    }
    m_actPrizes.AddPendingPair(prize);
}

void CStateGamePlay_KX::NoteJudged(int32_t grade, int16_t halfBar, uint8_t seat) {
    if (m_judgedGrades.size() >= KX_JUDGED_WAITING) {
        if (!m_judgedFullLogged) {
            m_judgedFullLogged = true;
            MRV_LOG_WARNING("beat-battle: %zu judgements wait for their pair; the oldest go",
                            KX_JUDGED_WAITING);
        }
        m_judgedGrades.erase(m_judgedGrades.begin());
        m_judgedHalfBars.erase(m_judgedHalfBars.begin());
        m_judgedSeats.erase(m_judgedSeats.begin());
    }
    m_judgedGrades.push_back(grade);
    m_judgedHalfBars.push_back(halfBar);
    m_judgedSeats.push_back(seat);
}

void CStateGamePlay_KX::CompareTeamBars() {
    const size_t n = m_judgedHalfBars.size();
    size_t       i = n, j = n;
    for (size_t a = 0; a < n && i == n; ++a) {
        for (size_t b = a + 1; b < n; ++b) {
            if (m_judgedHalfBars[a] == m_judgedHalfBars[b]) {
                i = a;
                j = b;
                break;
            }
        }
    }
    if (i == n) {
        return;
    }
    const int16_t halfBar = m_judgedHalfBars[i];
    for (const KXPendingDance& d : m_pendingDances) {
        if (d.halfBar == halfBar && d.consumed == 0) {
            return;
        }
    }
    const uint8_t seatI = m_judgedSeats[i], seatJ = m_judgedSeats[j];
    const int32_t gradeI = m_judgedGrades[i], gradeJ = m_judgedGrades[j];
    m_judgedGrades.clear();
    m_judgedHalfBars.clear();
    m_judgedSeats.clear();
    if (gradeI == gradeJ) {
        return;
    }
    const uint8_t winner = gradeI < gradeJ ? seatI : seatJ;
    const uint8_t loser  = gradeI < gradeJ ? seatJ : seatI;
    const auto    sideOf = [this](uint8_t seat) -> int32_t {
        for (size_t k = 0; k < 6; ++k) {
            if (m_room.familySeats[k] == seat) {
                return k < 3 ? 0 : 1;
            }
        }
        return -1;
    };
    const int32_t side = sideOf(winner);
    if (side < 0 || g_pMotionLib == nullptr) {
        return;
    }
    const size_t first = side == 0 ? 3 : 0;  // the losing side
    for (size_t k = first; k < first + 3; ++k) {
        const uint8_t seat = m_room.familySeats[k];
        if (seat == loser) {
            continue;
        }
        if (CKXDancer* const dancer = GetDancer(SeatToPosition(seat));
            dancer != nullptr && dancer->GetModel() != nullptr) {
            dancer->PlayMotion(
                g_pMotionLib->GetRandomMotion(TeamLoserCategory(*dancer), dancer->gender != 0));
        }
    }
}

void CStateGamePlay_KX::UpdateRankBoard() {
    KXRankInput in;
    in.count      = std::min<int32_t>(m_playerCount, KX_PLAYER_SEATS_N);
    in.teamLayout = m_room.teamLayout;
    in.family     = m_room.subMode == 9;
    in.teamScoreA = m_teamScoreA;
    in.teamScoreB = m_teamScoreB;
    for (int32_t p = 0; p < in.count; ++p) {
        if (const CKXDancer* const dancer = GetDancer(static_cast<size_t>(p))) {
            in.scores[p] = dancer->totalScore;
        }
    }
    if (in.family) {
        for (size_t side = 0; side < 2; ++side) {
            int32_t best = -1;
            for (size_t k = side * 3; k < side * 3 + 3; ++k) {
                const uint8_t position = SeatToPosition(m_room.familySeats[k]);
                if (position >= in.count) {
                    continue;
                }
                in.group[position] = static_cast<uint8_t>(side);
                if (best < 0 || in.scores[position] > in.scores[best]) {
                    best = position;
                }
            }
            in.leaders[side] = best;
        }
    } else if (in.teamLayout != 0) {
        for (size_t g = 0; g < 3; ++g) {
            const int32_t seat = m_leadSeats[g];
            in.leaders[g]      = seat >= 0 ? SeatToPosition(static_cast<uint8_t>(seat)) : -1;
            if (in.leaders[g] >= in.count) {
                in.leaders[g] = -1;
            }
        }
        for (int32_t p = 0; p < in.count; ++p) {
            const CKXDancer* const dancer = GetDancer(static_cast<size_t>(p));
            for (size_t g = 0; g < 3 && dancer != nullptr; ++g) {
                const CKXDancer* const leader =
                    in.leaders[g] >= 0 ? GetDancer(static_cast<size_t>(in.leaders[g])) : nullptr;
                if (leader != nullptr && leader->team == dancer->team) {
                    in.group[p] = static_cast<uint8_t>(g);
                    break;
                }
            }
        }
    }
    const KXRankBoard board = KXRankDancers(in);
    m_room.teamLayout       = board.teamLayout;
    m_shownRanks.fill(255);
    for (int32_t s = 0; s < 6; ++s) {
        for (const char* name : {"nick", "score"}) {
            if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control(KxSeatName(name, s)))) {
                label->SetText("");
            }
        }
    }
    for (uint8_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
        const uint8_t position = SeatToPosition(seat);
        if (position >= in.count || board.shown[position] >= KX_PLAYER_SEATS_N) {
            continue;
        }
        const uint8_t r        = board.shown[position];
        m_shownRanks[position] = r;
        const uint32_t colour  = seat == m_room.ownSeat ? 0xFFFEFF96 : 0xFFFFAE11;
        if (auto* const nick = dynamic_cast<Ctl2D::CCtlLabel*>(Control(KxSeatName("nick", r)))) {
            nick->SetText(m_room.names[seat]);
            nick->SetTextColour(colour);
        }
        if (auto* const score = dynamic_cast<Ctl2D::CCtlLabel*>(Control(KxSeatName("score", r)))) {
            score->SetText(std::to_string(in.scores[position]));
            score->SetTextColour(colour);
        }
    }
    if (m_spectator) {
        return;
    }
    const bool        family = in.family;
    const uint8_t     own    = SeatToPosition(m_room.ownSeat);
    const std::string suffix = family ? "1" : "";
    int32_t           count  = in.count;
    int32_t           place  = own < in.count ? board.shown[own] + 1 : 0;
    if (m_room.teamLayout != 0) {
        count = 0;
        for (const int32_t leader : in.leaders) {
            count += leader >= 0 ? 1 : 0;
        }
        place = own < in.count && in.group[own] < 3 ? board.teamPlaces[in.group[own]] + 1 : 0;
    }
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control("PlayerCount" + suffix))) {
        label->SetNumber(count);
    }
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control("MyCurRank" + suffix))) {
        label->SetNumber(place);
    }
    ShowNamed("WinRank" + suffix, true);
}
