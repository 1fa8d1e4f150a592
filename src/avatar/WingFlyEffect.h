#pragma once

// A gauge shown as a 3D effect travelling along a straight track inside a screen rectangle,
// drawn with a camera of its own: a value between four keys moves it through three phases,
// each shown with its own effect, gliding to the new place over 500 ms.

#include <cstdint>

#include "platform/MrvMath.h"
#include "world/EffectEmitter.h"

// The three phases' effects the play screens give their wings.
inline constexpr int32_t WING_FLY_EFFECTS[3] = {43, 40, 42};

class CWingFlyEffect {
public:
    CWingFlyEffect(const int32_t effects[3], int32_t left, int32_t top, int32_t right,
                   int32_t bottom, int32_t startValue, const int32_t keys[3], float scale,
                   bool vertical);
    ~CWingFlyEffect();
    CWingFlyEffect(const CWingFlyEffect&)            = delete;
    CWingFlyEffect& operator=(const CWingFlyEffect&) = delete;

    void SetProgress(int32_t value);
    // How long the next SetProgress glides, ms (500 until set).
    void SetGlide(uint32_t ms) { m_duration = ms == 0 ? 1 : ms; }
    void Update();

    uint8_t               GetShownPhase() const { return m_shownPhase; }
    float                 GetCurrent(int32_t phase) const { return m_current[phase]; }
    float                 GetTarget(int32_t phase) const { return m_target[phase]; }
    float                 GetStartPosition() const { return m_start; }
    float                 GetEndPosition() const { return m_end; }
    int32_t               GetDisplayedValue() const { return m_displayed; }
    const CEffectEmitter& GetEmitter() const { return m_emitter; }

    bool shown = false;  // the owner shows the gauge

private:
    void CreateEffect(int32_t number);
    void PlaceAt(float p);

    CEffectEmitter m_emitter;
    int32_t        m_keys[4]  = {};
    float          m_start    = 0.0f;
    float          m_end      = 0.0f;
    int32_t        m_previous = 0, m_displayed = 0, m_targetValue = 0;
    float          m_phaseStart[3] = {}, m_current[3] = {}, m_target[3] = {};
    uint32_t       m_startTime = 0, m_duration = 500, m_endTime = 0;
    uint8_t        m_shownPhase = 0;
    int32_t        m_effects[3] = {};
    Matrix         m_view{}, m_projection{};
    DevRect        m_rect;
    bool           m_vertical = false;
    float          m_scale    = 1.0f;
};
