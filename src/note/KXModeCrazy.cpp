// The Crazy rules: from level 6 every fourth judgement raises the level; level 9 and level 11
// ready a finish move, and level 10 runs the crazy count-in over three bars, drawn as an overlay.

#include "KXModeVariants.h"
#include "note/NoteBoard.h"

void CKXModeCrazy::FireJudged(SVariantEntry& entry) {
    m_perfectStreak = Grade() == KX_GRADE_PERFECT ? static_cast<uint8_t>(m_perfectStreak + 1) : 0;
    int32_t code    = DisplayCode();
    OnJudged.Invoke(&entry.grade, &m_perfectStreak, &code);
    // m_crazyFlag still holds here because ApplyLevelRule runs later in the same judgement; that
    // rule reports the level 11 finish through the crazy events instead.
    if (entry.finishReady && entry.grade != KX_GRADE_MISS && !m_crazyFlag) {
        uint8_t ready = 1;
        OnFinishPerformed.Invoke(&ready);
    }
}

void CKXModeCrazy::ApplyLevelRule(SVariantEntry& entry) {
    int32_t& level = *m_level;
    // Comes before the m_finishReady test because both flags are set while the level 11 finish
    // waits; the other branch would make the level 12, for which there is no rule.
    if (m_crazyFlag) {
        m_perfectStreak =
            Grade() == KX_GRADE_PERFECT ? static_cast<uint8_t>(m_perfectStreak + 1) : 0;
        if (m_pendingSkip) {
            uint8_t pending = 1;
            OnCrazyReset.Invoke(&pending);
        } else {
            uint8_t flag = 1;
            OnCrazyGauge.Invoke(&flag, &entry.grade);
        }
        level        = 6;
        m_judgeCount = 0;
        m_keySequence->Advance(0, level);
        m_crazyFlag   = false;
        m_finishReady = false;
        SetCountdown(entry.sel + 4);
        return;
    }
    if (m_finishReady) {
        ++level;
        m_judgeCount = 0;
        m_keySequence->Advance(0, level);
        m_finishReady    = false;
        m_finishConsumed = true;
        SetCountdown(entry.sel + 4);
        return;
    }
    if (level == 9 || level == 11) {
        if (m_judgeCount >= 4) {
            m_crazyFlag   = level == 11;
            m_judgeCount  = 0;
            m_finishReady = true;
            m_keySequence->Advance(-3, level);
        } else {
            m_keySequence->Advance(0, level);
        }
        SetCountdown(entry.sel + 1);
    } else if ((level >= 6 && level <= 8) || level == 10) {
        if (m_judgeCount >= 4) {
            Up();
        }
        m_keySequence->Advance(0, level);
        SetCountdown(entry.sel + 1);
    }
}

// A miss right after a finish move is forgiven once.
void CKXModeCrazy::UpdatePendingSkip(const SVariantEntry& entry) {
    if (m_pendingSkip) {
        m_pendingSkip = false;
    } else if (entry.grade == KX_GRADE_MISS) {
        // ApplyLevelRule sets m_finishConsumed earlier in the same judgement, so a missed level 9
        // finish can use up the pardon itself. After a hit finish the flag stays until a miss
        // comes, however many judgements later.
        if (m_finishConsumed) {
            m_finishConsumed = false;
        } else {
            m_pendingSkip = true;
        }
    }
}

void CKXModeCrazy::OnBarLine(bool countedDown) {
    uint8_t zero = 0;
    // Stage 3 lasts one bar. It is ended before the return below because the countdown can already
    // be 0 by then.
    if (m_crazyStage3) {
        m_crazyStage3 = false;
        OnCrazyStage4.Invoke(&zero);
    }
    if (!countedDown || *m_level != 10) {
        return;
    }
    const int32_t left = GetCountdown();
    // Entering level 10 sets the countdown to 4 or 5, so it passes 2, 1 and 0 on successive bar
    // lines and steps through the stages. Later judgements at level 10 set at most 2, which the
    // bar line makes 1; m_judgeCount, by then above 0, keeps stage 2 from starting again.
    if (left == 2) {
        m_crazyStage1 = true;
        PlaySE(255, 1, 0);
        OnCrazyStage1.Invoke(&zero);
    } else if (left == 1 && m_judgeCount == 0) {
        m_crazyStage1 = false;
        m_crazyStage2 = true;
        OnCrazyStage2.Invoke(&zero);
    } else if (left == 0 && m_crazyStage2) {
        m_crazyStage2 = false;
        m_crazyStage3 = true;
        OnCrazyStage3.Invoke(&zero);
    }
}

void CKXModeCrazy::DrawOverlay() {
    if (!m_beatDisplay || !(m_crazyStage1 || m_crazyStage2 || m_crazyStage3)) {
        return;
    }
    SetScreenOrthoProjection();
    if (m_crazyStage1) {
        m_beatDisplay->DrawCrazyReady();
        m_beatDisplay->DrawCrazyDanceTime();
    }
    if (m_crazyStage2) {
        m_beatDisplay->DrawCrazyDanceTime();
        m_beatDisplay->DrawCrazyStart();
    }
    if (m_crazyStage3) {
        m_beatDisplay->DrawCrazyCountdown(m_phase);
    }
    RestoreSpriteRenderState();
}

void CKXModeCrazy::DrawMoveBoards(float phase) {
    if (*m_level > 9) {
        m_beatDisplay->DrawCrazyBoards(*m_level, phase, MoveRows(), m_finishReady);
    } else {
        CKXModeVariant::DrawMoveBoards(phase);
    }
}

void CKXModeCrazy::DrawIndicator(float) {
    if (*m_level >= 6 && *m_level <= 11) {
        // The count is 0 to 3 between judgements, since the fourth resets it, so the scale goes 0,
        // 0.33, 0.67, 1.
        m_gaugeScale = static_cast<float>(m_judgeCount) / 3.0f;
    }
    const float gauge = m_replayMode ? m_recordedGauge : EasedGauge();
    m_beatDisplay->DrawLevelIndicator(m_finishMode, *m_level, gauge, m_finishReady,
                                      m_replayMode ? 1.0f : m_gaugeScale);
}

// In a replay Update returns before OnBarLine up to the end bar, so the recorded events 6 to 9
// make the same stage changes here.
void CKXModeCrazy::SetRecordedCrazyStage(uint8_t event) {
    switch (event) {
        case 6:
            m_crazyStage1 = true;
            break;
        case 7:
            m_crazyStage2 = true;
            m_crazyStage1 = false;
            break;
        case 8:
            m_crazyStage2 = false;
            m_crazyStage3 = true;
            break;
        case 9:
            m_crazyStage3 = false;
            break;
        default:
            break;
    }
}
