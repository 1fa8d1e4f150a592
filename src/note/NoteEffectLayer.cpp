#include "NoteEffectLayer.h"

#include "platform/Clock.h"

void CNoteEffectLayer::Reset() {
    m_state          = NoteLayerState::Idle;
    m_gradeAnimation = -1;
    m_gradeFrameMs   = 0;
    m_combo          = 0;
    m_hitEffects     = 0;
    m_itemGain       = -1;
    m_holding.fill(0);
}

void CNoteEffectLayer::StartCountdownStep1(uint32_t nowMs) {
    m_state     = NoteLayerState::Countdown1;
    m_stepStart = nowMs;
}

void CNoteEffectLayer::StartCountdownStep2(uint32_t nowMs) {
    m_state     = NoteLayerState::Countdown2;
    m_stepStart = nowMs;
}

void CNoteEffectLayer::Advance(uint32_t nowMs) {
    if (ClockElapsed(m_stepStart, nowMs) < m_stepMs) {
        return;
    }
    if (m_state == NoteLayerState::Countdown1) {
        m_state = NoteLayerState::Countdown1Done;
    } else if (m_state == NoteLayerState::Countdown2) {
        m_state = NoteLayerState::Running;
    }
}

void CNoteEffectLayer::StartGradeAnimation(int32_t animation, int32_t frameMs) {
    m_gradeAnimation = animation;
    m_gradeFrameMs   = frameMs;
}

void CNoteEffectLayer::StartComboAnimation(int32_t combo, int32_t /*frameMs*/) {
    m_combo = combo;
}

void CNoteEffectLayer::StartHitEffect(int32_t /*lane*/, int32_t /*animation*/) {
    ++m_hitEffects;
}

void CNoteEffectLayer::StartHoldEffect(int32_t lane, int32_t /*animation*/) {
    if (lane >= 0 && lane < NOTE_LANES) {
        m_holding[static_cast<size_t>(lane)] = 1;
    }
}

void CNoteEffectLayer::StopHoldEffect(int32_t lane) {
    if (lane >= 0 && lane < NOTE_LANES) {
        m_holding[static_cast<size_t>(lane)] = 0;
    }
}

void CNoteEffectLayer::StopSlots(int32_t /*first*/, int32_t /*last*/) {}

void CNoteEffectLayer::ShowItemGain(int32_t kind, int32_t /*frameMs*/) {
    m_itemGain = kind;
}

bool CNoteEffectLayer::IsHolding(int32_t lane) const {
    return lane >= 0 && lane < NOTE_LANES && m_holding[static_cast<size_t>(lane)] != 0;
}
