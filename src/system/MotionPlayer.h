#pragma once

// The motion player a hierarchy owns: advances a motion's time in frames, loops or stops at
// the end frame, plays backwards when the start lies after the end, cross-fades from the pose
// that showed when a blended motion began (over 500 ms), and applies the motion every update.
// The model's owner sets the loop flag, the speed and the mirror directly.

#include <cstdint>

#include "system/MotionResource.h"
#include "system/Resource.h"

class CHierarchyResource;

enum MotionPlayerFlags : uint32_t {
    MOTION_PLAYING   = 1,
    MOTION_BLENDING  = 2,
    MOTION_ZERO_STEP = 4,  // the next update advances by nothing
    MOTION_BACKWARDS = 16,
};

enum class MotionBlend : uint8_t { Cut, CrossFade };

class CMotionPlayer {
public:
    explicit CMotionPlayer(CHierarchyResource* owner) : m_owner(owner) {}

    // Start and end 0 play the whole motion. A null motion changes nothing.
    void SetMotion(const CMotionResource* motion, MotionBlend blend, float start, float end,
                   RetargetBlock retarget = {});
    void Update(float elapsedMs);
    // The time inside the motion: 0 without one or for a length of 0; times past the length
    // wrap into (0, length].
    float WrapTime(float time) const;

    const CMotionResource* GetMotion() const { return m_motion; }
    float                  GetTime() const { return m_time; }
    float                  GetWrappedTime() const { return m_wrappedTime; }
    float                  GetStartFrame() const { return m_startFrame; }
    float                  GetEndFrame() const { return m_endFrame; }
    float                  GetBlendWeight() const { return m_blendWeight; }
    uint32_t               GetFlags() const { return m_flags; }
    bool                   IsPlaying() const { return (m_flags & MOTION_PLAYING) != 0; }
    void                   Stop() { m_flags &= ~MOTION_PLAYING; }  // holds the pose showing
    // Running forward and at its end frame (a loop passes it once per round).
    bool IsAtEnd() const {
        return m_motion != nullptr && (m_flags & MOTION_BACKWARDS) == 0 &&
               m_wrappedTime >= m_endFrame;
    }

    bool         m_loop   = true;
    float        m_speed  = 0.03f;  // frames per millisecond: 30 a second
    MotionMirror m_mirror = MotionMirror::Off;
    uint8_t      m_extraFlag = 0;  // kept for the owner (the previews' motion flag)

private:
    CHierarchyResource*    m_owner;
    const CMotionResource* m_motion      = nullptr;
    float                  m_time        = 0.0f;
    float                  m_wrappedTime = 0.0f;
    float                  m_startFrame  = 0.0f;
    float                  m_endFrame    = 0.0f;
    float                  m_blendWeight = 0.0f;
    uint32_t               m_flags       = 0;
};
