// The frame step and the judgement frame the variant rules share, the Normal rules, and the
// choice of class by sub-mode. A variant judges a press only in a half bar it has not judged
// yet, and ends a bar without a press by judging it as missed once the judge window is over.

#include <cmath>
#include <memory>
#include <utility>

#include "KXModeVariants.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "script/JudgeScript.h"

// Sub-modes 2 to 4 share one class, which tells them apart later by m_subMode. 0 and unknown
// numbers fall to Normal, so the result is never null.
std::unique_ptr<CKXMode> CreateKXMode(uint8_t subMode, SKXModeInputs inputs) {
    switch (subMode) {
        case 1:
            return std::make_unique<CKXModeFree>(std::move(inputs));
        case 2:
        case 3:
        case 4:
            return std::make_unique<CKXModeSync>(std::move(inputs));
        case 5:
        case 6:
            return std::make_unique<CKXModeCrazy>(std::move(inputs));
        case 7:
        case 8:
            return std::make_unique<CKXModePet>(std::move(inputs));
        case 9:
            return std::make_unique<CKXModeFamily>(std::move(inputs));
        default:
            return std::make_unique<CKXModeNormal>(std::move(inputs));
    }
}

void CKXModeNormal::OnPlayBar(KXKeyEvents& arrows) {
    CKXMode::OnPlayBar(arrows);
    if (GetCountdown() != 0 || m_barJudged || m_lastGrade == KX_GRADE_MISS || !IsMissNow()) {
        return;
    }
    // Of the bars that pass without a press, this override judges only those where a finish is
    // waiting.
    if (m_finishReady) {
        JudgeBar(0);
    }
}

int32_t CKXModeNormal::TakeLevelMove() {
    if (m_keySequence) {
        m_keySequence->ResetLibraryUse(-1);
    }
    return CKXMode::TakeLevelMove();
}

void CKXModeVariant::Init(uint8_t subMode, uint32_t seed) {
    CKXMode::Init(subMode, seed);
    *m_level = StartLevel();
    // In a replay the sequence is left as it is. Otherwise the seed goes in before the first
    // Advance, and the typed keys are cleared last so that play starts with none.
    if (!m_replayMode && m_keySequence) {
        m_keySequence->Prepare(seed);
        m_keySequence->SetLevel(*m_level);
        m_keySequence->Advance(FirstAdvance(), *m_level);
        m_keySequence->ClearTyped();
    }
    m_lastJudgedHalfBar = 0;
    m_variantBarJudged  = false;
    m_missSeen          = false;
    m_judgedOnce        = false;
    m_judgeCount        = 0;
    m_pendingSkip       = false;
}

void CKXModeVariant::Update() {
    bool spacePressed = false;
    if (!BeginFrame(spacePressed)) {
        return;
    }
    // A skipped judgement with the countdown running takes no keys.
    if (m_pendingSkip && GetCountdown() != 0) {
        spacePressed = false;
        m_spacePresses.clear();
        m_arrowPresses.clear();
    }
    LocateInBar();
    // Up to the end bar a replay only draws: neither the countdown nor the judging below runs.
    if (m_replayMode && m_bar <= m_endBar) {
        Render(m_newPhase);
        DrawOverlay();
        return;
    }
    StepPhase();
    // The phase shifted by half a bar wraps in the middle of the bar: 0.48 gives 0.98 and 0.52
    // gives 0.02. The judge is armed there, so one window spans the next bar line and takes both
    // early and late presses.
    const float halfPhase = std::fmod(m_phase + 0.5f, 1.0f);
    // A phase smaller than the last one means that a bar line was crossed. The countdown drops
    // before OnBarLine and before the arming test, so a countdown that reaches 0 here lets the
    // judge arm in the middle of the new bar.
    if (m_phase < m_lastPhase) {
        const bool counting = GetCountdown() != 0;
        if (counting) {
            m_arrowPresses.clear();
            SetCountdown(GetCountdown() - 1);
        }
        OnBarLine(counting);
    }
    if (halfPhase < m_lastHalfPhase) {
        if (GetCountdown() != 0 || IsOnlooker() || (m_bar > m_endBar && !ArmsAfterEnd())) {
            m_judgeArmed = false;
        } else {
            m_judgeArmed       = true;
            m_variantBarJudged = false;
        }
    }
    m_lastHalfPhase = halfPhase;
    m_lastPhase     = m_phase;
    // The window flag and the half-bar comparison together hold each window to one judgement.
    if (!m_variantBarJudged && spacePressed && m_halfBar != m_lastJudgedHalfBar &&
        GetCountdown() == 0 && m_judgeArmed && m_bar > m_startBar) {
        Judge(0);
    }
    DispatchBar(true);
    if (m_bar > m_startBar && m_bar < m_endBar) {
        AfterPlayBar();
    }
    EndFrame();
    DrawOverlay();
}

void CKXModeVariant::OnPlayBar(KXKeyEvents& arrows) {
    CKXMode::OnPlayBar(arrows);
    if (GetCountdown() != 0 || m_variantBarJudged || m_lastGrade == KX_GRADE_MISS || !IsMissNow()) {
        return;
    }
    // The first miss noticed since Init is only noted and disarms the judge; from the next call
    // on, a miss goes to OnMissedBar.
    if (!m_missSeen) {
        m_judgeArmed = false;
        m_missSeen   = true;
        return;
    }
    OnMissedBar();
}

void CKXModeVariant::OnMissedBar() {
    // A count function in the inputs wins over the room's count, and without either the player
    // counts as alone.
    const int32_t players = m_in.playerCount         ? m_in.playerCount()
                            : g_pRoomData != nullptr ? g_pRoomData->GetPlayerCount()
                                                     : 1;
    // A player who is alone is not judged for letting bars pass until a first judgement has been
    // made.
    if (!m_judgedOnce && players == 1) {
        return;
    }
    Judge(0);
}

void CKXModeVariant::RunJudgement(int32_t value) {
    if (m_stopped || !m_keySequence) {
        return;
    }
    SVariantEntry entry;
    static_cast<SEntry&>(entry) = TakeEntry();
    entry.sel                   = m_bar == m_halfBar ? 1 : 0;
    // Runs before the count is raised, so a turn worked out from m_judgeCount is the turn of this
    // judgement.
    PrepareEntry(entry);
    if (CountsJudgement()) {
        ++m_judgeCount;
    }
    entry.number = m_keySequence->Evaluate();
    m_keySequence->GetMoveLength(entry.number);
    entry.grade = CheckedGrade(m_judgeScript->GetCurrentJudge(), "judgement");
    // A move index the script calls invalid is judged as MISS, whatever grade was read above.
    if (m_judgeScript->IsInvalidIndex(entry.number)) {
        entry.grade = SetMissGrade();
    }
    if (!m_pendingSkip) {
        FireJudged(entry);
    }
    ApplyLevelRule(entry);
    // The level rule has run, so this is the level of the next move, three lower when the pet is
    // next: 6 becomes 3. The hooks below still find the judged move's own level in entry.
    m_keySequence->SetLevel(entry.petNext ? *m_level - 3 : *m_level);
    m_keySequence->ClearTyped();
    // Called even with a skip pending, so that the sender can report the skip in place of the
    // judgement.
    SendJudgement(entry);
    if (!m_pendingSkip) {
        OnJudgeDone(value);
    }
    m_lastJudgedHalfBar = m_halfBar;
    m_variantBarJudged  = true;
    m_judgedOnce        = true;
    if (DisarmsOnJudgement()) {
        m_judgeArmed = false;
    }
    // Comes after the events and the sender, which test whether this judgement is skipped; a
    // change made here applies to the next one.
    UpdatePendingSkip(entry);
    FireLevelChanged(entry);
}

void CKXModeVariant::FireJudged(SVariantEntry& entry) {
    m_perfectStreak = Grade() == KX_GRADE_PERFECT ? static_cast<uint8_t>(m_perfectStreak + 1) : 0;
    int32_t code    = DisplayCode();
    if (entry.petTurn) {
        OnPetJudged.Invoke(&entry.grade, &m_perfectStreak, &code);
    } else {
        OnJudged.Invoke(&entry.grade, &m_perfectStreak, &code);
    }
    if (entry.finishReady && entry.grade != KX_GRADE_MISS) {
        uint8_t ready = 1;
        OnFinishPerformed.Invoke(&ready);
    }
}

void CKXModeVariant::SendJudgement(const SVariantEntry& entry) {
    CMsg msg;
    if (m_pendingSkip) {
        msg.ID(MSG_KX_JUDGEMENT_SKIPPED);
        Send(msg);
        return;
    }
    if (!ReportsJudgement(entry)) {
        return;
    }
    WriteJudgement(msg, entry, entry.grade, entry.level, entry.number, entry.number,
                   EightKeysField(), MarkField(entry));
    Send(msg);
}

void CKXModeVariant::UpdatePendingSkip(const SVariantEntry& entry) {
    if (m_pendingSkip) {
        m_pendingSkip = false;
    } else if (entry.grade == KX_GRADE_MISS) {
        m_pendingSkip = true;
    }
}

void CKXModeVariant::FireLevelChanged(const SVariantEntry&) {
    uint8_t level = static_cast<uint8_t>(*m_level);
    int32_t modes = (m_finishMode ? 256 : 0) + (m_finishReady ? 1 : 0);
    OnLevelChanged.Invoke(&level, &modes, &m_recordedGauge);
}

// The finish move performed: the game goes on from level 6 after four bars.
void CKXModeVariant::FinishBackToSix(const SVariantEntry& entry) {
    *m_level     = 6;
    m_judgeCount = 0;
    m_keySequence->Advance(0, *m_level);
    m_finishReady = false;
    SetCountdown(entry.sel + 4);
}

// Callers pass the raised level on to Advance, so this has to come before it. Nothing here limits
// the level; the callers' range checks do.
void CKXModeVariant::Up() {
    ++*m_level;
    m_judgeCount = 0;
}

void CKXModeVariant::Sound(const SVariantEntry& entry) {
    // A MISS can still complete the count and raise the level, but then without the sound.
    if (entry.grade != KX_GRADE_MISS) {
        PlaySE(226);
    }
}

// Level 4 goes 0, 0.33, 0.67, 1 and is full just before the fourth judgement raises it; level 6
// does the same in fifths. Levels outside 1 to 9 keep the last scale.
void CKXModeVariant::UpdateGaugeScale() {
    const auto count = static_cast<float>(m_judgeCount);
    switch (*m_level) {
        case 1:
            m_gaugeScale = 1.0f;
            break;
        case 2:
            m_gaugeScale = count;
            break;
        case 3:
            m_gaugeScale = count * 0.5f;
            break;
        case 4:
            m_gaugeScale = count / 3.0f;
            break;
        case 5:
            m_gaugeScale = count * 0.25f;
            break;
        case 6:
        case 7:
        case 8:
        case 9:
            m_gaugeScale = count * 0.2f;
            break;
        default:
            break;
    }
}

void CKXModeVariant::DrawIcons() {
    if (m_keySequence) {
        m_beatDisplay->DrawChance(m_keySequence->GetMarkState());
    }
}

void CKXModeVariant::DrawIndicator(float) {
    UpdateGaugeScale();
    const float gauge = m_replayMode ? m_recordedGauge : EasedGauge();
    m_beatDisplay->DrawLevelIndicator(m_finishMode, *m_level, gauge, m_finishReady,
                                      m_replayMode ? 1.0f : m_gaugeScale);
}
