// The effects step in whole steps: n = (now - last) / elapse, at most n per update, and the
// remainder of a partial step is dropped. A step count is checked against the repeat count
// before every step. Nothing here divides by a value a layout can make zero: an elapse of 0 is
// 1 ms, and a period shorter than the elapse is one step.

#include "2DControl/CtlEffect.h"

#include <algorithm>
#include <cmath>

#include "2DControl/IUIMgr.h"
#include "2DControl/UIPicFolder.h"
#include "platform/Clock.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

constexpr float DEGREE_TO_RADIAN = 0.017453292f;
constexpr float TWO_PI           = 6.2831853f;

// Steps in one period of `interval`-ms steps; never 0.
float StepsPerPeriod(uint32_t period, uint32_t interval) {
    const uint32_t steps = period / std::max<uint32_t>(interval, 1);
    return static_cast<float>(std::max<uint32_t>(steps, 1));
}

// At or beyond the larger end, or at or below the smaller.
bool Reached(float value, float a, float b) {
    return value >= std::max(a, b) || value <= std::min(a, b);
}

// One step of a two-value effect (a move, a scale) between its start and end points: forward
// to the end, then back when backward is on, or else back to the start in one jump. True when
// the step ended a cycle.
bool StepPoint(float& x, float& y, Vec2 start, Vec2 end, Vec2 step, bool backward, bool& forward) {
    const auto reached = [&] { return Reached(x, start.x, end.x) && Reached(y, start.y, end.y); };
    if (forward) {
        if (!backward && x == end.x && y == end.y) {
            x = start.x;
            y = start.y;
            return false;
        }
        x += step.x;
        y += step.y;
        if (!reached()) {
            return false;
        }
        x = end.x;
        y = end.y;
        if (backward) {
            forward = false;
            return false;
        }
        return true;
    }
    x -= step.x;
    y -= step.y;
    if (!reached()) {
        return false;
    }
    x       = start.x;
    y       = start.y;
    forward = true;
    return true;
}

std::vector<TexFrame> FramesOf(const std::string& name) {
    std::vector<TexFrame> frames;
    if (g_pUIPicMgr != nullptr && !name.empty()) {
        g_pUIPicMgr->GetAnim(InPicFolder(name), &frames);
    }
    return frames;
}

}  // namespace

// --- common --------------------------------------------------------------------------------------

CCtlEffect::CCtlEffect(CCtlSprite* target, uint32_t startTime, int32_t repeatTimes)
    : m_target(target), m_repeatTimes(repeatTimes), m_startTime(startTime) {
    m_onEnd.Add(NewDelegate(this, &CCtlEffect::OnOwnEnd));
    m_onCycle.Add(NewDelegate(this, &CCtlEffect::OnOwnCycle));
}

CCtlEffect::~CCtlEffect() {
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->ForgetEffect(m_name, this);  // unnamed effects are registered under ""
    }
}

void CCtlEffect::SetName(const std::string& name) {
    if (g_pUIMgr != nullptr && name != m_name) {
        g_pUIMgr->ForgetEffect(m_name, this);
    }
    m_name = name;
}

void CCtlEffect::Stop() {
    m_count   = 0;
    m_running = false;
}

bool CCtlEffect::CheckEnd() {
    if (m_repeatTimes == -1 || m_count < static_cast<uint32_t>(m_repeatTimes)) {
        return false;
    }
    if (!m_endNotified) {
        m_endNotified = true;
        m_onEnd.Invoke(this);
    }
    return true;
}

void CCtlEffect::BeginRun() {
    m_running     = true;
    m_started     = false;
    m_finished    = false;
    m_endNotified = false;
}

// --- frame animation -----------------------------------------------------------------------------

CEftAnimation::CEftAnimation(const EftAnimationParams& params)
    : CCtlEffect(params.target, params.startTime, params.repeatTimes),
      m_frames(FramesOf(params.animation)) {
    SetElapse(params.elapse);
}

void CEftAnimation::Stop() {
    m_count   = 0;
    m_index   = 0;
    m_running = false;
}

void CEftAnimation::Restart() {
    m_count = 0;
    m_index = 0;
    BeginRun();
}

void CEftAnimation::SetAnimation(const std::string& name) {
    m_frames = FramesOf(name);
    m_index  = 0;
}

void CEftAnimation::SetAnimationFile(const std::string& name) {
    m_frames.clear();
    if (g_pUIPicMgr != nullptr && !name.empty()) {
        g_pUIPicMgr->GetAnimList(InPicFolder(name), &m_frames);
    }
    m_index = 0;
}

void CEftAnimation::SetFrame(const TexFrame& frame) {
    m_frames.assign(1, frame);
    m_index   = 0;
    m_started = false;
}

void CEftAnimation::SetFrames(const std::vector<TexFrame>& frames) {
    m_frames  = frames;
    m_index   = 0;
    m_started = false;
}

void CEftAnimation::ShowAndAdvance() {
    if (m_frames.empty()) {
        return;
    }
    m_index %= static_cast<uint32_t>(m_frames.size());
    m_target->SetTexture(m_frames[m_index]);
    m_index = (m_index + 1) % static_cast<uint32_t>(m_frames.size());
    if (m_index == 0) {
        ++m_count;
    }
}

void CEftAnimation::Resume() {
    if (!m_paused) {
        return;
    }
    m_paused = false;
    if (!m_frames.empty()) {
        const uint32_t shown = !m_started ? 0 : (m_index + static_cast<uint32_t>(m_frames.size()) - 1) %
                               static_cast<uint32_t>(m_frames.size());
        m_target->SetTexture(m_frames[shown]);
    }
}

void CEftAnimation::Update() {
    // An animation ignores the running flag: it plays from the moment it is attached.
    const uint32_t clock = m_target->m_elapsed;
    if (m_paused) {
        m_last = clock;  // resumes where it stood, without a burst of steps
        return;
    }
    const uint32_t steps = StepsDue(clock);
    CheckEnd();
    if (clock < m_startTime) {
        return;
    }
    if (!m_started) {
        m_onStart.Invoke(this);
        ShowAndAdvance();
        m_last    = clock;
        m_started = true;
        return;
    }
    for (uint32_t i = 0; i < steps; ++i) {
        if (CheckEnd()) {
            return;
        }
        ShowAndAdvance();
        m_last = clock;
    }
}

// --- fade ----------------------------------------------------------------------------------------

CEftAlphaBlend::CEftAlphaBlend(const EftAlphaBlendParams& params)
    : CCtlEffect(params.target, params.startTime, params.repeatTimes),
      m_startAlpha(params.startAlpha),
      m_endAlpha(params.endAlpha),
      m_period(params.period),
      m_backward(params.backward) {
    SetElapse(params.elapse);
}

void CEftAlphaBlend::SetElapse(uint32_t ms) {
    CCtlEffect::SetElapse(ms);
    const float k = m_backward ? 1.0f : 2.0f;
    m_step        = (m_endAlpha - m_startAlpha) * k / StepsPerPeriod(m_period, m_elapse);
}

void CEftAlphaBlend::Stop() {
    m_target->m_a = m_startAlpha;
    CCtlEffect::Stop();
}

void CEftAlphaBlend::Restart() {
    m_target->m_a = m_startAlpha;
    Stop();
    BeginRun();
    m_forward = true;
}

void CEftAlphaBlend::Update() {
    if (!m_running) {
        return;
    }
    const uint32_t clock = m_target->m_elapsed;
    const uint32_t steps = StepsDue(clock);
    CheckEnd();
    if (clock < m_startTime) {
        return;
    }
    float& alpha = m_target->m_a;
    if (!m_started) {
        alpha     = m_startAlpha;
        m_last    = clock;
        m_started = true;
        m_onStart.Invoke(this);
        return;
    }
    for (uint32_t i = 0; i < steps; ++i) {
        if (CheckEnd()) {
            return;
        }
        if (m_forward) {
            if (alpha == m_endAlpha) {
                alpha = m_startAlpha;  // back to the start, not a cycle
            } else {
                alpha += m_step;
                if (Reached(alpha, m_startAlpha, m_endAlpha)) {
                    alpha = m_endAlpha;
                    if (m_backward) {
                        m_forward = false;
                    } else {
                        m_onCycle.Invoke(this);
                    }
                }
            }
        } else {
            alpha -= m_step;
            if (Reached(alpha, m_startAlpha, m_endAlpha)) {
                alpha     = m_startAlpha;
                m_forward = true;
                m_onCycle.Invoke(this);
            }
        }
        m_last = clock;
    }
}

// --- move and scale ------------------------------------------------------------------------------

CEftPointBase::CEftPointBase(CCtlSprite* target, uint32_t startTime, int32_t repeatTimes,
                             Vec2 start, Vec2 end, uint32_t period, bool backward)
    : CCtlEffect(target, startTime, repeatTimes),
      m_start(start),
      m_end(end),
      m_period(period),
      m_backward(backward) {}

void CEftPointBase::ComputeSteps(uint32_t interval) {
    const float k     = m_backward ? 1.0f : 2.0f;
    const float steps = StepsPerPeriod(m_period, interval);
    m_step            = {(m_end.x - m_start.x) * k / steps, (m_end.y - m_start.y) * k / steps};
}

void CEftPointBase::Stop() {
    SetValue(m_start);
    CCtlEffect::Stop();
}

void CEftPointBase::Restart() {
    Stop();
    BeginRun();
    m_forward = true;
}

void CEftPointBase::RunSteps(uint32_t steps, uint32_t clock, bool finishOnEnd) {
    for (uint32_t i = 0; i < steps; ++i) {
        if (CheckEnd()) {
            m_finished = m_finished || finishOnEnd;
            return;
        }
        Vec2 value = GetValue();
        if (StepPoint(value.x, value.y, m_start, m_end, m_step, m_backward, m_forward)) {
            ++m_count;
        }
        SetValue(value);
        m_last = clock;
    }
}

CEftTransform::CEftTransform(const EftTransformParams& params)
    : CEftPointBase(params.target, params.startTime, params.repeatTimes,
                    {params.startX, params.startY}, {params.targetX, params.targetY},
                    params.period, params.backward),
      m_stepInterval(std::max<uint32_t>(params.elapse, 1)) {
    SetElapse(params.elapse);
}

Vec2 CEftTransform::GetValue() const {
    return {m_target->m_x, m_target->m_y};
}

void CEftTransform::SetValue(Vec2 v) {
    m_target->m_x = v.x;
    m_target->m_y = v.y;
}

void CEftTransform::SetElapse(uint32_t ms) {
    CCtlEffect::SetElapse(ms);
    ComputeSteps(m_stepInterval);  // the interval stays the one given at construction
}

void CEftTransform::Update() {
    if (!m_running) {
        return;
    }
    const uint32_t clock = m_target->m_elapsed;
    const uint32_t steps = StepsDue(clock);
    if (CheckEnd()) {
        m_finished = true;
        return;
    }
    if (clock < m_startTime) {
        return;
    }
    if (!m_started) {
        m_start   = GetValue();  // the move starts where the control stands
        SetElapse(m_elapse);
        m_last    = clock;
        m_started = true;
        m_onStart.Invoke(this);
        return;
    }
    RunSteps(steps, clock, true);
}

CEftScale::CEftScale(const EftScaleParams& params)
    : CEftPointBase(params.target, params.startTime, params.repeatTimes,
                    {params.startX, params.startY}, {params.endX, params.endY}, params.period,
                    params.backward),
      m_centreX(params.centreX),
      m_centreY(params.centreY) {
    SetElapse(params.elapse);
}

Vec2 CEftScale::GetValue() const {
    return {m_target->m_scaleX, m_target->m_scaleY};
}

void CEftScale::SetValue(Vec2 v) {
    m_target->m_scaleX = v.x;
    m_target->m_scaleY = v.y;
}

void CEftScale::SetElapse(uint32_t ms) {
    CCtlEffect::SetElapse(ms);
    ComputeSteps(m_elapse);
}

void CEftScale::Update() {
    if (!m_running) {
        return;
    }
    const uint32_t clock = m_target->m_elapsed;
    const uint32_t steps = StepsDue(clock);
    CheckEnd();
    if (clock < m_startTime) {
        return;
    }
    m_target->m_scaleCentreX = m_centreX;
    m_target->m_scaleCentreY = m_centreY;
    if (!m_started) {
        SetValue(m_start);
        m_last    = clock;
        m_started = true;
        m_onStart.Invoke(this);
        return;
    }
    RunSteps(steps, clock, false);
}

// --- rotation ------------------------------------------------------------------------------------

CEftCircumgyrate::CEftCircumgyrate(const EftCircumgyrateParams& params)
    : CCtlEffect(params.target, params.startTime, params.repeatTimes),
      m_startAngle(params.startDegrees * DEGREE_TO_RADIAN),
      m_endAngle(params.endDegrees * DEGREE_TO_RADIAN),
      m_period(params.period),
      m_backward(params.backward),
      m_axis(params.axis),
      m_centreX(params.centreX),
      m_centreY(params.centreY) {
    SetElapse(params.elapse);
}

void CEftCircumgyrate::SetElapse(uint32_t ms) {
    CCtlEffect::SetElapse(ms);
    const float k = m_backward ? 2.0f : 1.0f;
    m_step        = (m_endAngle - m_startAngle) * k / StepsPerPeriod(m_period, m_elapse);
    m_nominalStep = m_step;
    m_stepChange  = 0;
}

void CEftCircumgyrate::ApplyRotation() {
    const Vec3  axis = Vec3Normalize(m_axis);
    const float half = m_current / 2;
    m_target->m_rotation = {axis.x * std::sin(half), axis.y * std::sin(half),
                            axis.z * std::sin(half), std::cos(half)};
}

void CEftCircumgyrate::Start() {
    BeginRun();
    m_started = true;
    m_last    = ClockNowMs();
    m_current = m_startAngle;
    ApplyRotation();
    m_onStart.Invoke(this);
}

void CEftCircumgyrate::RotateTo(float targetDegrees, float startRadians, int32_t repeats) {
    m_slowArmed   = false;
    m_stopping    = false;
    m_rotateTo    = true;
    m_startAngle  = startRadians == KEEP_ANGLE ? m_current : startRadians;
    m_endAngle    = targetDegrees * DEGREE_TO_RADIAN;
    m_period      = 20;
    m_backward    = false;
    m_repeatTimes = repeats;
    m_count       = 0;
    BeginRun();
    m_started = true;
    m_last    = ClockNowMs();
    m_current = m_startAngle;
    if (m_elapse > m_period) {
        // Not one whole step fits in the turn: it is there at once.
        m_step = m_nominalStep = m_stepChange = 0;
        m_current = m_endAngle;
        m_onStart.Invoke(this);
        m_count = static_cast<uint32_t>(std::max(repeats, 0));
        ApplyRotation();
        CheckEnd();
        return;
    }
    m_step        = (m_endAngle - m_startAngle) / static_cast<float>(m_period / m_elapse);
    m_nominalStep = m_step;
    m_stepChange  = 0;
    ApplyRotation();
    m_onStart.Invoke(this);
}

void CEftCircumgyrate::StopAt(uint32_t time, float stopRadians) {
    m_stopAngle = stopRadians;
    m_stopStep  = 0;
    m_stopping  = false;
    if (time == 0) {
        // No time to slow down: the wheel stands at the stop angle now.
        m_slowArmed  = false;
        m_step       = m_stopStep;
        m_stepChange = 0;
        m_current    = stopRadians;
        ApplyRotation();
        return;
    }
    m_slowTime  = StepsIn(time);
    m_slowArmed = true;
}

void CEftCircumgyrate::SpeedUp(uint32_t time, float fromStep) {
    m_slowArmed = false;
    m_stopping  = false;
    if (time == 0) {
        m_step       = m_nominalStep;
        m_stepChange = 0;
        return;
    }
    m_step       = fromStep;
    m_stepChange = (m_nominalStep - fromStep) / static_cast<float>(StepsIn(time));
}

uint32_t CEftCircumgyrate::StepsIn(uint32_t ms) const {
    return std::max<uint32_t>(ms / m_elapse, 1);
}

// The slow-down starts at once with the deceleration that ends the turn on the stop angle within
// the slow-down time: the distance left is the way to the stop angle plus as many whole turns as
// that time covers. (Timing the start by a window around the stop angle left the wheel up to
// half a turn off it.)
void CEftCircumgyrate::PlanStop() {
    m_slowArmed       = false;
    const float speed = m_step;
    if (speed <= 0) {
        m_stepChange = 0;
        m_step       = m_stopStep;
        m_current    = m_stopAngle;
        ApplyRotation();
        return;
    }
    float ahead = std::fmod(m_stopAngle - m_current, TWO_PI);
    if (ahead < 0) {
        ahead += TWO_PI;
    }
    const float natural = speed * static_cast<float>(m_slowTime) / 2;
    const float turns   = std::max(std::floor((natural - ahead) / TWO_PI), 0.0f);
    float       distance = ahead + turns * TWO_PI;
    if (distance < speed) {
        distance += TWO_PI;  // too close to stop in time: once more round
    }
    m_remaining = distance;
    m_stopping  = true;
}

// The deceleration that covers what is left: n steps an update at speed s, each update slowing
// by n x change first, cover s^2 / (2 change) - n s / 2 before the speed reaches 0. Taken anew
// each update, it absorbs the uneven frames.
void CEftCircumgyrate::SteerStop(float n) {
    const float speed = m_step;
    m_stepChange      = -(speed * speed) / (2 * (std::max(m_remaining, 0.0f) + n * speed / 2));
    if (m_stepChange == 0) {
        m_stepChange = -speed;  // nothing left to cover
    }
}

void CEftCircumgyrate::Update() {
    if (!m_running) {
        return;
    }
    if (m_slowArmed) {
        PlanStop();
    }
    if (m_rotateTo && m_repeatTimes != -1 && m_count >= static_cast<uint32_t>(m_repeatTimes)) {
        return;
    }
    const uint32_t now   = ClockNowMs();
    const uint32_t steps = StepsDue(now);
    const float    n     = static_cast<float>(steps);
    if (m_stopping && steps > 0) {
        SteerStop(n);
    }
    if (m_stepChange > 0) {
        if (m_step < m_nominalStep) {
            m_step += n * m_stepChange;
        } else {
            m_step       = m_nominalStep;
            m_stepChange = 0;
        }
    } else if (m_stepChange < 0) {
        if (m_step > m_stopStep) {
            m_step += n * m_stepChange;
        } else {
            m_step       = m_stopStep;
            m_stepChange = 0;
        }
        if (m_stopping && m_step <= m_stopStep) {
            // At rest, on the stop angle itself rather than a rounding short of it.
            m_stopping   = false;
            m_step       = m_stopStep;
            m_stepChange = 0;
            m_current    = std::fmod(m_stopAngle, TWO_PI);
            if (m_current < 0) {
                m_current += TWO_PI;
            }
            ApplyRotation();
        }
    }
    CheckEnd();
    m_target->m_rotCentreX = m_centreX;
    m_target->m_rotCentreY = m_centreY;
    if (m_target->m_elapsed < m_startTime) {
        return;
    }
    for (uint32_t i = 0; i < steps; ++i) {
        if (CheckEnd()) {
            return;
        }
        if (m_forward) {
            m_current += m_step;
            m_remaining -= m_step;
            if (Reached(m_current, m_startAngle, m_endAngle)) {
                if (m_backward) {
                    m_forward = false;
                } else {
                    ++m_count;
                }
            }
            if (m_current >= TWO_PI) {
                m_current = std::fmod(m_current, TWO_PI);
            }
            ApplyRotation();
        } else {
            m_current -= m_step;
            ApplyRotation();
            if (m_current > std::max(m_startAngle, m_endAngle) ||
                m_current < std::min(m_startAngle, m_endAngle)) {
                ++m_count;
                m_forward = true;
            }
        }
        m_last = now;
    }
}

}  // namespace Ctl2D
