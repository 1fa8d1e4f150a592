// The base rules' judgement of a bar: the move the typed keys complete, the grade the judge
// script gives the press, the level and finish that follow from them, and the report to the
// server (4080). A judgement reports the finish state it began with, so the values at entry
// are kept before anything changes.

#include <algorithm>
#include <cstdlib>

#include "KXKeySeqNormal.h"
#include "KXMode.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "script/JudgeScript.h"

namespace {

// The template argument fixes how many raw bytes go out, so changing a T shifts each field written
// after it.
template <class T>
void Put(CMsg& msg, T value) {
    msg.WriteData(&value, sizeof value);
}

}  // namespace

// Copies the values, the level included though it sits behind a pointer, so later changes to the
// members leave the entry as it was.
CKXMode::SEntry CKXMode::TakeEntry() const {
    return {m_hardFinish, m_finishReady, m_finishMode, m_power, *m_level};
}

float CKXMode::JudgementOffset(int32_t grade) const {
    static constexpr float OFFSETS[5] = {0.0f, 0.01f, 0.05f, 0.15f, 0.78f};
    // A grade outside perfect..miss takes the offset of the nearer end instead of reading past the
    // table.
    const float            offset     = OFFSETS[std::clamp(grade, KX_GRADE_PERFECT, KX_GRADE_MISS)];
    // The same bar and half bar: the press came before the bar line.
    return m_bar == m_halfBar ? -offset : offset;
}

// Packs two numbers in one: five typed keys and a match result of 3 give 5 * 256 + 3 = 1283.
// Without a beat display the code is 0.
int32_t CKXMode::DisplayCode() const {
    if (!m_beatDisplay) {
        return 0;
    }
    const auto typed = static_cast<uint8_t>(m_beatDisplay->GetTypedMove().keyCount);
    return static_cast<int32_t>(typed) * 256 + m_beatDisplay->MatchMove();
}

// The order and width of the writes are the message's layout. The entry supplies the state before
// the judgement, but seat, half bar and streak are read from the members, so the streak must be up
// to date before the call.
void CKXMode::WriteJudgement(CMsg& msg, const SEntry& entry, int32_t grade, int32_t levelField,
                             int32_t judged, int32_t shown, bool eightKeys, bool mark) const {
    msg.ID(MSG_KX_JUDGEMENT);
    Put<uint8_t>(msg, m_ownSeat);
    Put<uint8_t>(msg, 0);
    Put<uint8_t>(msg, entry.hardFinish ? 1 : 0);
    Put<uint8_t>(msg, entry.finishReady ? 1 : 0);
    Put<uint8_t>(msg, entry.finishMode ? 1 : 0);
    Put<uint8_t>(msg, static_cast<uint8_t>(entry.power));
    Put<uint8_t>(msg, static_cast<uint8_t>(std::min(levelField, KX_MAX_LEVEL)));
    Put<int16_t>(msg, static_cast<int16_t>(judged));
    // If the bar began with a finish ready, the finish numbers -3, -4 and -5 go out as 0, 1 and 2;
    // otherwise the move number goes out as it is.
    Put<int16_t>(msg, static_cast<int16_t>(entry.finishReady ? std::abs(shown) % 3 : shown));
    Put<uint32_t>(msg, 0);
    Put<uint8_t>(msg, static_cast<uint8_t>(entry.level));
    Put<uint8_t>(msg, static_cast<uint8_t>(grade));
    Put<uint16_t>(msg, static_cast<uint16_t>(m_halfBar));
    Put<uint8_t>(msg, m_perfectStreak);
    Put<uint8_t>(msg, eightKeys ? 1 : 0);
    Put<uint8_t>(msg, mark ? 1 : 0);
    Put<float>(msg, JudgementOffset(grade));
}

// Runs in a fixed order: entry values, move number, end of a ready finish, level and power, then
// listeners, sequence and server. Each step reads what the earlier ones left in the members, so
// moving one changes the report.
void CKXMode::JudgeBar(int32_t value) {
    if (m_stopped || !m_keySequence) {
        return;
    }
    const SEntry entry  = TakeEntry();
    int32_t      number = m_keySequence->Evaluate();
    if (m_judgeScript->IsInvalidIndex(number)) {
        SetMissGrade();
    }
    m_keySequence->GetMoveLength(number);
    const bool     finish = CheckFinishNumber(number);
    int32_t* const count  = FinishCount();
    if (m_finishReady) {
        // A ready finish ends on a press that is not perfect, on a miss, or once the count stands
        // at 2. Setting m_skipAdvance sends the bar through OnSequenceMissed even when the press
        // was good, and that takes the level down.
        if (Grade() != KX_GRADE_PERFECT || (count != nullptr && *count == 2) || IsMissNow()) {
            SetFinishMode(false);
            m_skipAdvance = true;
            m_power       = 0;
            if (count != nullptr) {
                *count = -1;
            }
        } else {
            SetCountdown(4);
        }
    }
    // The calls below take number by reference and may replace it with the move to go on with;
    // this copy keeps the one just judged for the report.
    int32_t shownMove = number;
    if (!IsMissNow() && !m_skipAdvance) {
        // The level must rise first, because ApplyFinishPower tests the raised value: a good bar
        // at level 7 becomes 8 and enters finish mode in the same judgement.
        AdvanceLevel(number);
        ApplyFinishPower(number);
    } else {
        OnSequenceMissed(number, shownMove, finish);
    }
    int32_t grade   = CheckedGrade(m_judgeScript->GetCurrentJudge(), "judgement");
    m_perfectStreak = grade == KX_GRADE_PERFECT ? static_cast<uint8_t>(m_perfectStreak + 1) : 0;
    int32_t code    = DisplayCode();
    OnJudged.Invoke(&grade, &m_perfectStreak, &code);
    // Tests the entry value, since m_finishReady may have been set or cleared during this
    // judgement.
    if (entry.finishReady && grade != KX_GRADE_MISS) {
        uint8_t ready = 1;
        OnFinishPerformed.Invoke(&ready);
    }
    OnJudgeDone(value);
    // A bar that began in finish mode and ends with the count at -1 is passed on as -2. When the
    // hard gauge fills, the count has moved from -1 to 0, so the -3 set by ApplyFinishPower goes
    // through.
    const int32_t judged = count != nullptr && *count == -1 && entry.finishMode ? -2 : number;
    m_keySequence->Advance(judged, *m_level);
    m_keySequence->SetLevel(std::min(*m_level, KX_MAX_LEVEL));
    CMsg msg;
    WriteJudgement(msg, entry, grade, *m_level, judged, shownMove, EightKeysOn(),
                   MarksOn() && !entry.finishMode);
    Send(msg);
    m_judgeArmed  = false;
    m_barJudged   = true;
    uint8_t level = static_cast<uint8_t>(*m_level);
    // Finish mode is worth 256 and a ready finish 1, so both together give 257.
    int32_t modes = (m_finishMode ? 256 : 0) + (m_finishReady ? 1 : 0);
    OnLevelChanged.Invoke(&level, &modes, &m_gaugeTo);
    m_keySequence->ClearTyped();
}

// Also schedules display 2 with a countdown of 4 when the number is a finish; OnSequenceMissed
// leaves a pending 2 in place.
bool CKXMode::CheckFinishNumber(int32_t moveNumber) {
    if (m_keySequence && m_keySequence->IsFinishNumber(moveNumber) && !IsMissNow()) {
        m_pendingDisplay = 2;
        SetCountdown(4);
        return true;
    }
    return false;
}

void CKXMode::AdvanceLevel(int32_t& moveNumber) {
    int32_t& level = *m_level;
    // Slot n keeps the move that led to level n: a bar judged at level 4 fills slot 5. Nothing is
    // stored in finish mode, so the moves from before it remain for TakeLevelMove to fall back on.
    if (!m_finishMode && level + 1 < static_cast<int32_t>(m_levelMoves.size())) {
        m_levelMoves[static_cast<size_t>(std::max(level + 1, 0))] = moveNumber;
    }
    if (level < 10) {
        ++level;
    }
    if (level >= 7) {
        m_pendingDisplay = 1;
        SetCountdown(1);
        if (!m_finishMode) {
            PlaySE(226);
        }
    }
    // Comes after the level test so that display 2 replaces the 1 set there.
    if (m_finishReady) {
        m_pendingDisplay = 2;
        SetCountdown(4);
    }
}

// Charges and ends finish mode, or enters it at level 8 (normal) or 10 (hard). The normal gauge is
// full at 20 power, the hard one at 30.
void CKXMode::ApplyFinishPower(int32_t& moveNumber) {
    int32_t&       level = *m_level;
    int32_t* const count = FinishCount();
    if (m_finishMode) {
        // Power changes just while the count is -1; once a finish is running the gauge stays full.
        if (count != nullptr && *count == -1) {
            static constexpr int32_t GAIN[5] = {5, 2, 1, -1, 0};
            m_power                          = std::max(m_power + GAIN[Grade()], 0);
        }
        if (m_power < 20 || m_hardFinish) {
            if (m_power > 29 && m_hardFinish) {
                // From -1 the count becomes 0, then 1 and 2 on perfect bars, and JudgeBar ends the
                // finish when it finds 2: three ready bars at most.
                m_finishReady = true;
                level         = 9;
                moveNumber    = -3;
                if (count != nullptr) {
                    ++*count;
                }
                return;
            }
            m_gaugeTo   = static_cast<float>(m_power) / (m_hardFinish ? 30.0f : 20.0f);
            m_gaugeTime = LocalNow();
            // AdvanceLevel has just raised the level, so it is set back to 9 or 7 to hold it still
            // while the gauge fills. With 12 power the gauge shows 12 / 20 = 0.6, or 12 / 30 = 0.4
            // when hard.
            level       = m_hardFinish ? 9 : 7;
            return;
        }
        SetFinishMode(false);
        m_power = 0;
        level   = 8;
    } else if (level == 8 || level == 10) {
        // Read before the next line overwrites the level it depends on.
        const bool hard = level == 10;
        level           = hard ? 9 : 7;
        SetFinishMode(true);
        uint8_t from = hard ? 2 : 1;
        OnFinishEntered.Invoke(&from);
        m_hardFinish = hard;
        m_keySequence->SetHighRows(hard ? 1 : 0);
        m_levelMoves[0] = moveNumber;
        m_power         = 0;
        m_gaugeTo       = 0;
        m_gaugeTime     = LocalNow();
    } else {
        m_power     = 0;
        m_gaugeTo   = 0;
        m_gaugeTime = LocalNow();
        return;
    }
    PlaySE(226);
}

void CKXMode::OnSequenceMissed(int32_t& moveNumber, int32_t& shownMove, bool) {
    // A finish ended by JudgeBar with a valid move and no miss keeps its grade and shown move;
    // other cases become a miss. The peek must precede TakeLevelMove, which changes the level.
    if (!m_skipAdvance || moveNumber == -1 || IsMissNow()) {
        SetMissGrade();
        shownMove = PeekLevelMove();
    }
    if (m_pendingDisplay != 2 && !IsMissNow() && *m_level >= 6) {
        m_pendingDisplay = 1;
        SetCountdown(1);
    }
    // Must run before SetFinishMode(false), because the fallback level depends on the finish mode.
    moveNumber    = TakeLevelMove();
    m_skipAdvance = false;
    SetFinishMode(false);
    m_keySequence->SetHighRows(m_hardFinish ? 1 : 0);
}

// Drops the level and returns the move stored for the new one: 7 in normal finish goes to 4, 8 or
// 9 outside it and hard 9 go to 5, a ready finish goes to 6. Otherwise the level is 1 and the
// result -1.
int32_t CKXMode::TakeLevelMove() {
    const int32_t k     = !m_finishMode ? 0 : !m_hardFinish ? 1 : 2;
    int32_t&      level = *m_level;
    const auto    at    = [this](size_t i) {
        return static_cast<int32_t>(static_cast<uint16_t>(m_levelMoves[i]));
    };
    if (level == 7 && k == 1) {
        level = 4;
        return at(4);
    }
    if ((level == 8 || level == 9) && k == 0 && !m_finishReady) {
        level = 5;
        return at(5);
    }
    if (level == 9 && k == 2) {
        level = 5;
        return at(5);
    }
    // Reached with m_finishMode already off, as JudgeBar leaves it; with hard finish mode still
    // on, the test above would win.
    if (level == 9 && m_finishReady) {
        level         = 6;
        m_finishReady = false;
        return at(6);
    }
    level = 1;
    return -1;
}

// Tests the same cases as TakeLevelMove, and must stay in step with it, but changes nothing and
// reads one slot higher: 5, 6, 6 and 7.
int32_t CKXMode::PeekLevelMove() const {
    const int32_t k     = !m_finishMode ? 0 : !m_hardFinish ? 1 : 2;
    const int32_t level = *m_level;
    const auto    at    = [this](size_t i) {
        return static_cast<int32_t>(static_cast<uint16_t>(m_levelMoves[i]));
    };
    if (level == 7 && k == 1) {
        return at(5);
    }
    if ((level == 8 || level == 9) && k == 0 && !m_finishReady) {
        return at(6);
    }
    if (level == 9 && k == 2) {
        return at(6);
    }
    if (level == 9 && m_finishReady) {
        return at(7);
    }
    return -1;
}
