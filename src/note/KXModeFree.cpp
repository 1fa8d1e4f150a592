// The Free rules: the game starts in the finish phase at level 6 and rises on power, which
// each graded press adds to; at level 9 a full gauge readies the finish move.

#include <algorithm>

#include "KXKeySeqNormal.h"
#include "KXModeVariants.h"

namespace {

// The power a level needs to rise, by level 6..9.
int32_t FreeThreshold(int32_t level) {
    // Asked only for levels 6 to 8; level 9 compares with its own 30 in ApplyLevelRule, so a
    // change to that limit has to be made there too.
    switch (level) {
        case 6:
            return 15;
        case 7:
            return 20;
        case 8:
            return 25;
        default:
            return 30;
    }
}

}  // namespace

void CKXModeFree::Init(uint8_t subMode, uint32_t seed) {
    m_finishMode = true;
    CKXModeVariant::Init(subMode, seed);
    // Set again so that it holds whatever the shared Init did to the flag.
    m_finishMode = true;
    m_power      = 0;
    m_freeGauge  = 0;
}

void CKXModeFree::OnMissedBar() {
    // A bar without a press costs nothing unless a finish is waiting; then it is judged, provided
    // there has been a judgement before.
    if (m_judgedOnce && m_finishReady) {
        Judge(0);
    }
}

void CKXModeFree::ApplyLevelRule(SVariantEntry& entry) {
    int32_t&       level = *m_level;
    int32_t* const count = FinishCount();
    if (entry.grade == KX_GRADE_MISS) {
        // A MISS at 6, 7 or 8 leads to 6 and a MISS at 9 to 7, and the power starts over.
        level         = level <= 8 ? 6 : 7;
        m_power       = 0;
        m_freeGauge   = 0;
        m_finishReady = false;
        m_finishMode  = true;
        m_keySequence->ResetLibraryUse(-1);
        m_keySequence->Advance(-2, level);
        SetCountdown(entry.sel + 1);
        return;
    }
    if (m_finishReady) {
        // Starting from 0, three PERFECT finishes in a row are the limit: the first two raise the
        // count to 1 and 2, and the third finds 2 and goes back to level 7. Without a counter only
        // a grade other than PERFECT ends the run.
        if ((count != nullptr && *count == 2) || entry.grade != KX_GRADE_PERFECT) {
            level = 7;
            m_keySequence->ResetLibraryUse(-1);
            m_keySequence->Advance(-2, level);
            SetCountdown(entry.sel + 4);
            m_finishMode  = true;
            m_finishReady = false;
            if (count != nullptr) {
                *count = 0;
            }
            m_power = 0;
        } else {
            if (count != nullptr) {
                ++*count;
            }
            m_keySequence->Advance(-3, level);
            SetCountdown(4);
        }
        return;
    }
    static constexpr int32_t GAIN[4] = {5, 2, 1, -2};
    // The MISS branch has returned, so the grade must index 0 to 3. The floor matters for the last
    // entry: power 1 with -2 gives 0, not -1.
    m_power                          = std::max(m_power + GAIN[entry.grade], 0);
    if (level >= 6 && level <= 8) {
        m_finishMode        = true;
        m_finishReady       = false;
        const int32_t needs = FreeThreshold(level);
        if (m_power < needs) {
            m_freeGauge = static_cast<float>(m_power) / static_cast<float>(needs);
        } else {
            // Power beyond the limit is dropped: at level 6, 14 + 5 = 19 passes 15 and level 7
            // still starts from 0.
            m_power     = 0;
            m_freeGauge = 0;
            ++level;
            PlaySE(226);
        }
        m_keySequence->Advance(-2, level);
    } else if (level == 9) {
        if (m_power < 30) {
            m_finishMode  = true;
            m_finishReady = false;
            m_freeGauge   = static_cast<float>(m_power) / 30.0f;
            m_keySequence->Advance(-2, level);
        } else {
            m_finishMode  = false;
            m_finishReady = true;
            m_power       = 0;
            m_freeGauge   = 0;
            m_keySequence->Advance(-3, level);
            PlaySE(226);
        }
    }
    SetCountdown(entry.sel + 1);
}

void CKXModeFree::FireLevelChanged(const SVariantEntry&) {
    uint8_t level = static_cast<uint8_t>(*m_level);
    // The two flags share one number: 256 while power is being gathered, 1 while a finish is
    // ready.
    int32_t modes = (m_finishMode ? 256 : 0) + (m_finishReady ? 1 : 0);
    OnLevelChanged.Invoke(&level, &modes, &m_freeGauge);
}

void CKXModeFree::DrawIcons() {
    if (m_keySequence) {
        m_beatDisplay->DrawKeyCountIcon(m_keySequence->GetEightKeyState());
    }
}

void CKXModeFree::DrawIndicator(float) {
    m_beatDisplay->DrawFreeLevelIndicator(*m_level, m_freeGauge, m_finishReady);
}
