// The Pet rules: up to level 5 the player alone rises; from level 6 the player and the pet take
// turns, the pet's judgements reported as its own (4094) one level band lower, and only the
// pet's judgements count toward the next level.

#include <cstdlib>

#include "KXModeVariants.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

// The value goes out exactly as wide as T, so each call names its type; the order and width of
// these calls are the message layout.
template <class T>
void PutPet(CMsg& msg, T value) {
    msg.WriteData(&value, sizeof value);
}

}  // namespace

void CKXModePet::ApplyLevelRule(SVariantEntry& entry) {
    int32_t&      level  = *m_level;
    const int32_t number = entry.number;
    if (m_finishReady) {
        FinishBackToSix(entry);
        m_petTurn = false;
        return;
    }
    if (level >= 6) {
        // From level 6 CountsJudgement is false, so the count is kept here, before the turn flips:
        // player 0, pet 1, player 1, pet 2. Six counts therefore take twelve judgements.
        if (m_petTurn) {
            ++m_judgeCount;
        }
        m_petTurn     = !m_petTurn;
        entry.petNext = m_petTurn;
    }
    switch (level) {
        case 1:
            if (m_judgeCount >= 1) {
                Up();
            }
            m_keySequence->Advance(number, level);
            break;
        case 2:
            if (m_judgeCount >= 2) {
                Up();
                // level refers to *m_level, so after Up() this passes 3.
                m_keySequence->AdvancePet(number, level, 0);
            } else {
                m_keySequence->Advance(number, level);
            }
            break;
        case 3:
        case 4:
            if (m_judgeCount >= level) {
                Up();
            }
            m_keySequence->AdvancePet(number, level, 0);
            break;
        case 5:
            if (m_judgeCount >= 5) {
                if (!m_pendingSkip) {
                    // A MISS on the judgement that ends level 5 also sets m_pendingSkip, and the
                    // two flags together skip the next two judgements: the player's first at level
                    // 6 and then the pet's. With another grade UpdatePendingSkip clears this flag
                    // again.
                    m_keepPending = true;
                }
                Up();
                m_keySequence->Advance(number, level);
                Sound(entry);
            } else {
                m_keySequence->AdvancePet(number, 5, 0);
            }
            break;
        case 6:
        case 7:
        case 8:
            if (m_judgeCount >= 6) {
                Up();
                Sound(entry);
            }
            if (entry.petNext) {
                // The pet's move is taken three levels lower, 3 to 5 for levels 6 to 8, in step
                // with the SetLevel call in RunJudgement.
                m_keySequence->AdvancePet(number, level - 3, 1);
            } else {
                m_keySequence->Advance(number, level);
            }
            break;
        case 9:
            if (m_judgeCount >= 6) {
                m_judgeCount  = 0;
                m_finishReady = true;
                m_keySequence->AdvancePet(-3, 9, 0);
                m_petTurn     = false;
                entry.petNext = false;
                Sound(entry);
                return;
            }
            if (entry.petNext) {
                m_keySequence->AdvancePet(number, 6, 1);
            } else {
                m_keySequence->Advance(number, level);
                m_petTurn = false;
            }
            break;
        default:
            return;
    }
    SetCountdown(entry.sel);
}

void CKXModePet::SendJudgement(const SVariantEntry& entry) {
    // A skipped judgement on the player's own turn sends nothing; the shared sender runs only when
    // no skip is pending.
    if (!entry.petTurn) {
        if (!m_pendingSkip) {
            CKXModeVariant::SendJudgement(entry);
        }
        return;
    }
    CMsg msg;
    if (m_pendingSkip) {
        msg.ID(MSG_KX_PET_SKIPPED);
        PutPet<uint8_t>(msg, m_ownSeat);
        Send(msg);
        return;
    }
    msg.ID(MSG_KX_PET_JUDGEMENT);
    PutPet<uint8_t>(msg, m_ownSeat);
    PutPet<int16_t>(
        msg, static_cast<int16_t>(entry.finishReady ? std::abs(entry.number) % 3 : entry.number));
    // The pet's turns come at levels 6 to 9, which are sent as 3 to 6.
    PutPet<uint8_t>(msg, static_cast<uint8_t>(entry.level - 3));
    PutPet<uint8_t>(msg, static_cast<uint8_t>(entry.grade));
    PutPet<uint16_t>(msg, static_cast<uint16_t>(m_halfBar));
    PutPet<uint8_t>(msg, m_perfectStreak);
    PutPet<float>(msg, JudgementOffset(entry.grade));
    Send(msg);
}

void CKXModePet::UpdatePendingSkip(const SVariantEntry& entry) {
    if (m_pendingSkip) {
        // m_keepPending uses up this pass and leaves the skip standing for one more judgement.
        if (m_keepPending) {
            m_keepPending = false;
        } else {
            m_pendingSkip = false;
        }
    } else if (entry.grade == KX_GRADE_MISS && !entry.petTurn && !entry.finishReady) {
        m_pendingSkip = true;
    } else {
        m_keepPending = false;
    }
}

void CKXModePet::FireLevelChanged(const SVariantEntry& entry) {
    if (!entry.petNext) {
        CKXModeVariant::FireLevelChanged(entry);
        return;
    }
    uint8_t level = static_cast<uint8_t>(*m_level);
    uint8_t turn  = m_petTurn ? 1 : 0;
    OnPetLevelChanged.Invoke(&level, &turn);
}

void CKXModePet::DrawIndicator(float phase) {
    if (!m_petTurn) {
        CKXModeVariant::DrawIndicator(phase);
        return;
    }
    UpdateGaugeScale();
    m_beatDisplay->DrawPetRound(*m_level - 3, m_gaugeScale);
}
