#pragma once

// The note field's animation slots: the countdown before the clock moves, grade and combo
// animations, hit and hold effects, item gains. Until the field is drawn this keeps only the
// state the engine's rules read back (the countdown steps) and the last animation of each kind,
// with fixed countdown steps in place of the animation lists' lengths.

#include <array>
#include <cstdint>

#include "note/NotePackage.h"

enum class NoteLayerState : int32_t {
    Idle           = 0,  // the countdown starts on the next update
    Countdown1     = 1,
    Countdown1Done = 2,
    Countdown2     = 3,
    Running        = 4,  // the clock moves
};

class CNoteEffectLayer {
public:
    static constexpr uint32_t COUNTDOWN_STEP_MS = 1000;

    void           Reset();
    NoteLayerState GetState() const { return m_state; }
    void           SetCountdownStepMs(uint32_t ms) { m_stepMs = ms; }

    void StartCountdownStep1(uint32_t nowMs);
    void StartCountdownStep2(uint32_t nowMs);
    void Advance(uint32_t nowMs);  // ends a countdown step whose time has passed

    void StartGradeAnimation(int32_t animation, int32_t frameMs);
    void StartComboAnimation(int32_t combo, int32_t frameMs);
    void ClearComboAnimation() { m_combo = 0; }
    void StartHitEffect(int32_t lane, int32_t animation);
    void StartHoldEffect(int32_t lane, int32_t animation);
    void StopHoldEffect(int32_t lane);
    void StopSlots(int32_t first, int32_t last);
    void ShowItemGain(int32_t kind, int32_t frameMs);
    void StartNumberBanner(int32_t banner, int32_t frameMs, int32_t value) {
        m_banner      = banner;
        m_bannerValue = value;
        (void)frameMs;
    }
    int32_t GetBanner() const { return m_banner; }
    int32_t GetBannerValue() const { return m_bannerValue; }

    int32_t GetGradeAnimation() const { return m_gradeAnimation; }
    int32_t GetGradeFrameMs() const { return m_gradeFrameMs; }
    int32_t GetShownCombo() const { return m_combo; }
    int32_t GetHitEffectCount() const { return m_hitEffects; }
    bool    IsHolding(int32_t lane) const;
    int32_t GetItemGain() const { return m_itemGain; }

private:
    NoteLayerState                  m_state          = NoteLayerState::Idle;
    uint32_t                        m_stepMs         = COUNTDOWN_STEP_MS;
    uint32_t                        m_stepStart      = 0;
    int32_t                         m_gradeAnimation = -1;
    int32_t                         m_gradeFrameMs   = 0;
    int32_t                         m_combo          = 0;
    int32_t                         m_hitEffects     = 0;
    int32_t                         m_itemGain       = -1;
    int32_t                         m_banner         = -1;
    int32_t                         m_bannerValue    = 0;
    std::array<uint8_t, NOTE_LANES> m_holding{};
};
