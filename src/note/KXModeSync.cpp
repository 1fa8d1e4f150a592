// The Sync and Family rules: a level rises after as many judgements as its table asks for;
// level 9 readies the finish move, which takes the game back to level 6. Family teams take
// turns: in each team only the seat whose turn it is reports its judgement.

#include "KXModeVariants.h"

void CKXModeSync::ApplyLevelRule(SVariantEntry& entry) {
    if (m_subMode == 4) {
        JudgeBarFromSix(entry);
    } else {
        JudgeBarByLevel(entry, 6);
    }
}

void CKXModeSync::JudgeBarByLevel(SVariantEntry& entry, int32_t levelNineCount) {
    int32_t&      level  = *m_level;
    const int32_t number = entry.number;
    if (m_finishReady) {
        FinishBackToSix(entry);
        return;
    }
    if (level >= 1 && level <= 4) {
        if (m_judgeCount >= level) {
            Up();
        }
        m_keySequence->Advance(number, level);
        SetCountdown(entry.sel);
    } else if (level == 5) {
        if (m_judgeCount >= 5) {
            Up();
            Sound(entry);
        }
        m_keySequence->Advance(number, level);
        SetCountdown(entry.sel);
    } else if (level >= 6 && level <= 8) {
        if (m_judgeCount >= 6) {
            Up();
            Sound(entry);
        }
        m_keySequence->Advance(number, level);
        SetCountdown(entry.sel + 1);
    } else if (level == 9) {
        if (m_judgeCount >= levelNineCount) {
            m_judgeCount  = 0;
            m_finishReady = true;
            m_keySequence->Advance(-3, level);
            Sound(entry);
        } else {
            m_keySequence->Advance(number, level);
        }
        SetCountdown(entry.sel + 1);
    }
}

void CKXModeSync::JudgeBarFromSix(SVariantEntry& entry) {
    if (m_finishReady || (*m_level >= 6 && *m_level <= 9)) {
        JudgeBarByLevel(entry, 7);
    }
}

void CKXModeFamily::Init(uint8_t subMode, uint32_t seed) {
    CKXModeSync::Init(subMode, seed);
    m_turn        = -1;
    m_turnStarted = true;
}

bool CKXModeFamily::HasTurnAt(int32_t count) const {
    const auto index = static_cast<size_t>(((count % 3) + 3) % 3);
    for (const auto& team : m_in.teams) {
        if (team[index] == m_ownSeat) {
            return true;
        }
    }
    return false;
}

void CKXModeFamily::PrepareEntry(SVariantEntry& entry) const {
    entry.ownTurn = HasTurnAt(m_judgeCount);
}

void CKXModeFamily::FireJudged(SVariantEntry& entry) {
    if (entry.finishReady || entry.ownTurn) {
        CKXModeVariant::FireJudged(entry);
    }
}

// Tested with the count the level rule left: after a level change the third seats report.
bool CKXModeFamily::ReportsJudgement(const SVariantEntry& entry) const {
    return entry.finishReady || HasTurnAt(m_judgeCount + 2);
}

void CKXModeFamily::OnBarLine(bool) {
    if (m_turn != -1) {
        ++m_turn;
    }
}

void CKXModeFamily::AfterPlayBar() {
    if (m_turnStarted) {
        ++m_turn;
        m_turnStarted = false;
    }
}

bool CKXModeFamily::ShowsMoveList() const {
    return !m_pendingSkip && (m_finishReady || HasTurnAt(m_judgeCount));
}
