/*
 * Turns elapsed milliseconds into a position in a motion and has that motion pose the owning
 * hierarchy. SetMotion fixes the range, direction and fade; each Update then moves m_time, derives
 * m_wrappedTime from it, lowers the fade weight and applies the motion, even after playback has
 * stopped.
 */
#include "system/MotionPlayer.h"

#include <cmath>

#include "system/HierarchyResource.h"

void CMotionPlayer::SetMotion(const CMotionResource* motion, MotionBlend blend, float start,
                              float end, RetargetBlock retarget) {
    if (motion == nullptr) {
        return;
    }
    m_motion = motion;
    m_flags |= MOTION_PLAYING | MOTION_ZERO_STEP;
    if (start == 0.0f && end == 0.0f) {
        end = motion->GetLength();
    }
    m_startFrame = start;
    m_endFrame   = end;
    if (start <= end) {
        m_flags &= ~MOTION_BACKWARDS;
    } else {
        m_flags |= MOTION_BACKWARDS;
    }
    m_time        = start;
    m_wrappedTime = WrapTime(start);
    // Only a hierarchy that was posed before has something to fade from. Weight 1 shows the
    // latched pose, 0 the new motion alone.
    if (blend == MotionBlend::CrossFade && m_owner->IsAnimated()) {
        m_owner->LatchPose();
        m_flags |= MOTION_BLENDING;
        m_blendWeight = 1.0f;
    }
    m_owner->ApplyRetarget(retarget);
}

float CMotionPlayer::WrapTime(float time) const {
    const float length = m_motion ? m_motion->GetLength() : 0.0f;
    if (length <= 0.0f) {
        return 0.0f;
    }
    if (time > length) {
        // As subtracting the length while the time lies past it would, without the loop.
        time = std::fmod(time, length);
        // A whole multiple shows the last frame, not the first: with length 30, time 60 gives 30
        // and 75 gives 15.
        if (time == 0.0f) {
            time = length;
        }
    }
    return time;
}

void CMotionPlayer::Update(float elapsedMs) {
    if (m_motion == nullptr) {
        return;
    }
    if (m_flags & MOTION_PLAYING) {
        if (m_flags & MOTION_ZERO_STEP) {
            m_flags &= ~MOTION_ZERO_STEP;
            // This holds the fade below as well, so a blended motion's first update keeps its full
            // weight.
            elapsedMs = 0.0f;
        }
        const float step      = elapsedMs * m_speed;
        const bool  backwards = (m_flags & MOTION_BACKWARDS) != 0;
        m_time += backwards ? -step : step;
        if (backwards ? m_time < m_endFrame : m_time > m_endFrame) {
            if (m_loop) {
                // The overshoot is dropped: with the range 0 to 30, a step from 29.5 to 30.5 goes
                // to 0, not 0.5.
                m_time = m_startFrame;
            } else {
                m_time = m_endFrame;
                m_flags &= ~MOTION_PLAYING;
            }
        }
        m_wrappedTime = WrapTime(m_time);
    }
    // The fade runs on after a motion stops, so a short motion never keeps half the old pose.
    if (m_flags & MOTION_BLENDING) {
        m_blendWeight -= elapsedMs * m_motion->GetBlendSpeed();
        if (m_blendWeight < 0.0f) {
            m_blendWeight = 0.0f;
            m_flags &= ~MOTION_BLENDING;
        }
    }
    m_motion->Apply(m_wrappedTime, m_blendWeight, *m_owner, m_mirror);
}
