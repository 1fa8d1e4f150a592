#pragma once

// UI effects: each animates one property of one control over time (its picture, position,
// opacity, scale or rotation), stepped by the control's own update in whole steps of `elapse`
// ms on the control's clock (the rotation on the client clock), so the speed does not depend
// on the frame rate. Effects report their start, cycles and end to delegate lists.
//
// An effect is owned by its target's effect list (CCtlSprite::AddEffect; Attach below makes and
// adds one). A removed effect is deleted at the target's next update; a finished one stays and
// is skipped until it is restarted.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Delegate.h"
#include "platform/MrvMath.h"
#include "system/TextureMgr.h"

namespace Ctl2D {

class CCtlSprite;
class ICtlEffect;

using EffectListeners = CDelegateList<ICtlEffect*>;

class ICtlEffect {
public:
    virtual ~ICtlEffect() = default;

    virtual void               Update()                        = 0;
    virtual bool               IsRemoved() const               = 0;
    virtual void               SetFinished(bool finished)      = 0;
    virtual bool               IsFinished() const              = 0;
    virtual const char*        GetTypeName() const             = 0;
    virtual void               SetName(const std::string& name) = 0;
    virtual void               SetRepeatTimes(int32_t times)   = 0;
    virtual const std::string& GetName() const                 = 0;
    virtual void               Stop()                          = 0;
    virtual void               SetElapse(uint32_t ms)          = 0;
};

class CCtlEffect : public ICtlEffect {
public:
    CCtlEffect(CCtlSprite* target, uint32_t startTime, int32_t repeatTimes);
    ~CCtlEffect() override;

    bool               IsRemoved() const override { return m_removed; }
    void               SetFinished(bool finished) override { m_finished = finished; }
    bool               IsFinished() const override { return m_finished; }
    void               SetName(const std::string& name) override;
    void               SetRepeatTimes(int32_t times) override { m_repeatTimes = times; }
    const std::string& GetName() const override { return m_name; }
    void               Stop() override;
    void               SetElapse(uint32_t ms) override { m_elapse = ms == 0 ? 1 : ms; }

    void        Remove() { m_removed = true; }  // deleted at the target's next update
    bool        IsRunning() const { return m_running; }
    // Running towards an end it has not reached (a fade in, a slide); a loop never is.
    bool        IsUnderway() const { return m_running && !m_finished && m_repeatTimes != -1; }
    uint32_t    GetCount() const { return m_count; }
    uint32_t    GetElapse() const { return m_elapse; }
    CCtlSprite* GetTarget() const { return m_target; }

    EffectListeners m_onStart;
    EffectListeners m_onEnd;    // its own first listener marks the effect finished
    EffectListeners m_onCycle;  // its own first listener counts the cycle

protected:
    // Runs the end listeners when the cycles are done, once per run; true when they are done.
    bool CheckEnd();
    // Whole steps due on `now`; a run that has not started has none.
    uint32_t StepsDue(uint32_t now) const { return m_started ? (now - m_last) / m_elapse : 0; }
    void     BeginRun();  // running, not finished, start step next

    void OnOwnEnd(ICtlEffect*) { m_finished = true; }
    void OnOwnCycle(ICtlEffect*) { ++m_count; }

    CCtlSprite* m_target;
    bool        m_running = false;
    bool        m_started = false;  // the start step has run: m_last is a stamp
    bool        m_removed = false;
    bool        m_finished = false;
    bool        m_endNotified = false;
    uint32_t    m_elapse      = 50;
    uint32_t    m_last        = 0;
    int32_t     m_repeatTimes = -1;  // -1: without end
    uint32_t    m_count       = 0;
    uint32_t    m_startTime   = 0;
    std::string m_name;
};

// Makes an effect on its target and hands it to the target's list.
template <class Effect, class Params>
Effect* Attach(const Params& params);

// --- frame animation ---------------------------------------------------------------------------

struct EftAnimationParams {
    CCtlSprite* target = nullptr;
    uint32_t    elapse = 50;
    std::string animation;  // under the current picture folder
    uint32_t    startTime   = 0;
    int32_t     repeatTimes = -1;
};

class CEftAnimation final : public CCtlEffect {
public:
    explicit CEftAnimation(const EftAnimationParams& params);

    void        Update() override;
    const char* GetTypeName() const override { return "Animation"; }
    void        Stop() override;
    void        Restart();  // from the first frame, running

    void SetAnimation(const std::string& name);      // the timing goes on
    void SetAnimationFile(const std::string& name);  // also loads a ".an" texture list
    void SetFrame(const TexFrame& frame);
    void SetFrames(const std::vector<TexFrame>& frames);
    const std::vector<TexFrame>& GetFrames() const { return m_frames; }
    uint32_t                     GetIndex() const { return m_index; }
    // A paused animation keeps its frame and draws nothing on its target; a control that
    // shows one of several pictures (a button's states) keeps the others paused.
    void Pause() { m_paused = true; }
    void Resume();  // shows its current frame at once
    bool IsPaused() const { return m_paused; }

private:
    void ShowAndAdvance();

    std::vector<TexFrame> m_frames;
    uint32_t              m_index  = 0;
    bool                  m_paused = false;
};

// --- fade ----------------------------------------------------------------------------------------

struct EftAlphaBlendParams {
    CCtlSprite* target     = nullptr;
    uint32_t    elapse     = 50;
    float       startAlpha = 0.0f;
    float       endAlpha   = 1.0f;
    uint32_t    startTime  = 0;
    uint32_t    period     = 1000;
    bool        backward   = false;
    int32_t     repeatTimes = 1;
};

class CEftAlphaBlend final : public CCtlEffect {
public:
    explicit CEftAlphaBlend(const EftAlphaBlendParams& params);

    void        Update() override;
    const char* GetTypeName() const override { return "AlphaBlend"; }
    void        Stop() override;
    void        SetElapse(uint32_t ms) override;
    void        Restart();
    float       GetStep() const { return m_step; }

private:
    float    m_startAlpha;
    float    m_endAlpha;
    uint32_t m_period;
    float    m_step = 0;
    bool     m_backward;
    bool     m_forward = true;
};

// --- move and scale ------------------------------------------------------------------------------

// An effect on two values of its target (the position, the scale ratios) that steps them from
// a start point to an end point and, with backward, back again.
class CEftPointBase : public CCtlEffect {
public:
    void Stop() override;  // the values back at the start
    void Restart();
    Vec2 GetStep() const { return m_step; }

protected:
    CEftPointBase(CCtlSprite* target, uint32_t startTime, int32_t repeatTimes, Vec2 start, Vec2 end,
                  uint32_t period, bool backward);

    virtual Vec2 GetValue() const   = 0;
    virtual void SetValue(Vec2 v)   = 0;
    void         ComputeSteps(uint32_t interval);
    // Up to `steps` steps on the target's clock; `finishOnEnd` marks the effect finished itself
    // when its cycles are done.
    void         RunSteps(uint32_t steps, uint32_t clock, bool finishOnEnd);

    Vec2     m_start;
    Vec2     m_end;
    uint32_t m_period;
    Vec2     m_step;
    bool     m_backward;
    bool     m_forward = true;
};

struct EftTransformParams {
    CCtlSprite* target = nullptr;
    uint32_t    elapse = 50;
    float       startX = 0, startY = 0;  // taken again from the target at the start step
    float       targetX = 0, targetY = 0;
    uint32_t    startTime   = 0;
    uint32_t    period      = 1000;
    bool        backward    = false;
    int32_t     repeatTimes = 1;
};

class CEftTransform final : public CEftPointBase {
public:
    explicit CEftTransform(const EftTransformParams& params);

    void        Update() override;
    const char* GetTypeName() const override { return "Transform"; }
    void        SetElapse(uint32_t ms) override;

private:
    Vec2 GetValue() const override;
    void SetValue(Vec2 v) override;

    uint32_t m_stepInterval;  // fixed at construction
};

struct EftScaleParams {
    CCtlSprite* target = nullptr;
    uint32_t    elapse = 50;
    float       centreX = 0, centreY = 0;
    float       startX = 1, startY = 1;
    float       endX = 1, endY = 1;
    uint32_t    startTime   = 0;
    uint32_t    period      = 1000;
    bool        backward    = false;
    int32_t     repeatTimes = 1;
};

class CEftScale final : public CEftPointBase {
public:
    explicit CEftScale(const EftScaleParams& params);

    void        Update() override;
    const char* GetTypeName() const override { return "Scale"; }
    void        SetElapse(uint32_t ms) override;

private:
    Vec2 GetValue() const override;
    void SetValue(Vec2 v) override;

    float m_centreX, m_centreY;
};

// --- rotation ------------------------------------------------------------------------------------

struct EftCircumgyrateParams {
    CCtlSprite* target = nullptr;
    uint32_t    elapse = 50;
    float       centreX = 0, centreY = 0;
    Vec3        axis{0, 0, 1};
    float       startDegrees = 0, endDegrees = 360;
    uint32_t    startTime   = 0;
    uint32_t    period      = 1000;
    bool        backward    = false;
    int32_t     repeatTimes = 1;
};

class CEftCircumgyrate final : public CCtlEffect {
public:
    static constexpr float KEEP_ANGLE = 10000.0f;  // RotateTo's start: from the current angle

    explicit CEftCircumgyrate(const EftCircumgyrateParams& params);

    void        Update() override;
    const char* GetTypeName() const override { return "Circumgyrate"; }
    void        SetElapse(uint32_t ms) override;

    void  Start();
    // Turns to the target angle (degrees) in 20 ms from `startRadians` (KEEP_ANGLE: from here).
    void  RotateTo(float targetDegrees, float startRadians, int32_t repeats);
    // Slows down over about `time` ms to rest on `stopRadians`.
    void  StopAt(uint32_t time, float stopRadians);
    // Speeds up from `fromStep` to the nominal step over `time` ms.
    void  SpeedUp(uint32_t time, float fromStep);
    float GetAngle() const { return m_current; }
    float GetStep() const { return m_step; }

private:
    void     ApplyRotation();
    uint32_t StepsIn(uint32_t ms) const;
    void     PlanStop();
    void     SteerStop(float n);

    float    m_startAngle, m_endAngle, m_current = 0;
    uint32_t m_period;
    float    m_step = 0;
    bool     m_backward;
    bool     m_forward = true;
    Vec3     m_axis;
    float    m_centreX, m_centreY;
    uint32_t m_slowTime    = 0;
    float    m_stopStep    = 0;
    float    m_nominalStep = 0;
    float    m_stepChange  = 0;
    float    m_stopAngle   = 0;
    float    m_remaining   = 0;
    bool     m_slowArmed   = false;
    bool     m_stopping    = false;  // slowing to rest on the stop angle
    bool     m_rotateTo    = false;
};

}  // namespace Ctl2D

#include "2DControl/CtlSprite.h"

template <class Effect, class Params>
Effect* Ctl2D::Attach(const Params& params) {
    if (params.target == nullptr) {
        return nullptr;
    }
    auto effect = std::make_unique<Effect>(params);
    Effect* const raw = effect.get();
    params.target->AddEffect(std::move(effect));
    return raw;
}
