/*
 * Flies an effect along one axis of a screen rectangle to show a value moving through three ranges
 * bounded by four keys. SetProgress turns the value into a target position for each range, and
 * Update moves all three there over time while a single emitter displays one of them. Positions
 * outside the track mean that the range is not the current one.
 */
#include "avatar/WingFlyEffect.h"

#include "system/SceneTime.h"

namespace {

constexpr float kParked = -10000.0f;

// Left-handed perspective from the view volume's width and height at the near plane.
Matrix PerspectiveByExtent(float width, float height, float zn, float zf) {
    Matrix m{};
    m.m[0][0] = width != 0.0f ? 2.0f * zn / width : 0.0f;
    m.m[1][1] = height != 0.0f ? 2.0f * zn / height : 0.0f;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

}  // namespace

CWingFlyEffect::CWingFlyEffect(const int32_t effects[3], int32_t left, int32_t top, int32_t right,
                               int32_t bottom, int32_t startValue, const int32_t keys[3],
                               float scale, bool vertical)
    : m_vertical(vertical), m_scale(scale) {
    m_keys[0] = startValue;
    for (int32_t i = 0; i < 3; ++i) {
        m_keys[i + 1] = keys[i];
        m_effects[i]  = effects[i];
    }
    m_rect       = {left, top, right, bottom};
    m_view       = MatrixLookAtLH({0, 0, -1000}, {0, 0, 0}, {0, 1, 0});
    m_projection = PerspectiveByExtent(static_cast<float>(right - left),
                                       static_cast<float>(bottom - top), 800.0f, 1200.0f);
    if (vertical) {
        // This is the edge of the visible area. The camera stands 1000 units from the origin and
        // the rectangle's size applies at distance 800, so the view there is 1.25 times as large
        // and half of it is 0.625. A height of 400 starts at -250.
        m_start = -0.625f * static_cast<float>(bottom - top);
    } else {
        m_start              = -0.625f * static_cast<float>(right - left);
        m_projection.m[1][1] = -m_projection.m[1][1];
    }
    CreateEffect(0);
    PlaceAt(kParked);
    // Equal start and end times make Update treat the movement as finished until SetProgress is
    // called.
    m_startTime = m_endTime = SceneNowMs();
    m_previous = m_displayed = m_targetValue = startValue;
    for (int32_t i = 0; i < 3; ++i) {
        m_phaseStart[i] = m_current[i] = m_target[i] = m_start;
    }
}

CWingFlyEffect::~CWingFlyEffect() {
    m_emitter.Reset();
}

void CWingFlyEffect::CreateEffect(int32_t number) {
    m_emitter.Create(number, 2, 0, 1, &m_view, &m_projection);
    m_emitter.SetParentMatrix(m_rect);
}

void CWingFlyEffect::PlaceAt(float p) {
    // The moving axis is y for a vertical track and x for a horizontal one; the extra -90 degree
    // turn lines the effect up with its path.
    if (m_vertical) {
        m_emitter.SetTransform(0, p, 0, -90, 90, 0, m_scale, m_scale, m_scale);
    } else {
        m_emitter.SetTransform(p, 0, 0, 0, 90, 0, m_scale, m_scale, m_scale);
    }
}

void CWingFlyEffect::SetProgress(int32_t value) {
    // A value outside the keys is ignored entirely, and a movement under way carries on to its old
    // target.
    if (value < m_keys[0] || value > m_keys[3]) {
        return;
    }
    m_previous    = m_displayed;
    m_targetValue = value;
    m_startTime   = SceneNowMs();
    m_endTime     = m_startTime + m_duration;
    for (int32_t i = 0; i < 3; ++i) {
        // Starts from where the phase is now, so a call in mid-flight changes course without a
        // jump.
        m_phaseStart[i]    = m_current[i];
        const int32_t span = m_keys[i + 1] - m_keys[i];
        // Equal keys hold no value between them: that phase stays off the track's far end.
        const float part = span != 0
                               ? static_cast<float>(value - m_keys[i]) / static_cast<float>(span)
                               : (value > m_keys[i] ? 2.0f : -1.0f);
        // With keys 0, 100, 200, 300 and value 150 the parts are 1.5, 0.5 and -0.5: only the
        // middle phase ends on the track, halfway along it.
        m_target[i]      = m_start + (m_end - m_start) * part;
    }
}

void CWingFlyEffect::Update() {
    const uint32_t now = SceneNowMs();
    // The signed difference stays right when the millisecond counter wraps. A zero duration goes
    // to the other branch, which avoids dividing by zero.
    if (static_cast<int32_t>(now - m_endTime) < 0) {
        const float f =
            static_cast<float>(now - m_startTime) / static_cast<float>(m_endTime - m_startTime);
        for (int32_t i = 0; i < 3; ++i) {
            m_current[i] = m_phaseStart[i] + (m_target[i] - m_phaseStart[i]) * f;
        }
        const float shownAt = m_current[m_shownPhase];
        // The emitter is rebuilt only once the shown phase has left the track. The first phase
        // found on it takes over; one still exactly at m_start does not count.
        if (shownAt < m_start || shownAt > m_end) {
            m_emitter.Reset();
            for (uint8_t i = 0; i < 3; ++i) {
                if (m_start < m_current[i] && m_current[i] <= m_end) {
                    m_shownPhase = i;
                    CreateEffect(m_effects[i]);
                    break;
                }
            }
        }
    } else {
        for (int32_t i = 0; i < 3; ++i) {
            m_current[i] = m_target[i];
        }
    }
    const float length = m_end - m_start;
    // Phase 0 is not clamped to the track, so it can stand for the whole value: at part 1.5 with
    // first keys 0 and 100 it gives 150. The added 0.1 keeps a slight rounding loss from being
    // truncated to one less.
    m_displayed        = m_keys[0] +
                  (length != 0.0f ? static_cast<int32_t>(static_cast<float>(m_keys[1] - m_keys[0]) *
                                                         (m_current[0] + 0.1f - m_start) / length)
                                  : 0);
    PlaceAt(m_current[m_shownPhase]);
    // Hiding only moves the emitter far away; the positions and the displayed value keep
    // advancing.
    if (!shown) {
        PlaceAt(kParked);
    }
}
