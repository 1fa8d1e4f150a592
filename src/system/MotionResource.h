#pragma once

// A motion (".mot"): keyframe tracks per bone, in frames at 30 per second, shared by every
// model that plays it. Tracks name bones by index; a track whose bone the hierarchy lacks is
// skipped where the motion is applied.
//
// ".mot": a 12-byte signature, uint32 track count, the tracks, and a float32 length in frames
// as the last 4 bytes. A track is {uint32 bone, matrix-key count, rotation-key count,
// scale-key count, translation-key count}, then either its matrix keys {16 floats, time} alone,
// or its rotation keys {x, y, z, w, time}, scale keys {x, y, z, time} and translation keys
// {x, y, z, time}. Rotation keys are stored with w negated.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/MrvMath.h"
#include "system/Resource.h"

class CHierarchyResource;

constexpr uint32_t MOT_HEADER_SIZE       = 16;
constexpr uint32_t MOT_TRACK_HEADER_SIZE = 20;
constexpr float    MOTION_BLEND_SPEED    = 0.002f;  // weight per millisecond: a 500 ms fade

template <class T>
struct MotionKeys {
    std::vector<T>     values;
    std::vector<float> times;

    uint32_t Count() const { return static_cast<uint32_t>(times.size()); }
};

struct MotionTrack {
    uint32_t           bone = 0;
    MotionKeys<Matrix> matrices;
    MotionKeys<Quat>   rotations;
    MotionKeys<Vec3>   scales;
    MotionKeys<Vec3>   translations;
};

// The two keys around `time` and how far between them it lies: 0 at the lower key, 1 at the
// upper; a single key gives 0 and a time past the last key 1 on the last interval.
float FindKeyInterval(float time, const float* times, uint32_t count, uint32_t* lower,
                      uint32_t* upper);

enum class MotionMirror : uint8_t { Off, LeftRight };

class CMotionResource : public IResource {
public:
    bool LoadFromMemory(const uint8_t* data, size_t size, bool longNote, float stretch,
                        std::string* error) override;

    // Marks the hierarchy animated and evaluates every track into its bone; `weight` is how
    // much of the latched pose still shows (1 at the start of a cross-fade).
    void Apply(float time, float weight, CHierarchyResource& hierarchy, MotionMirror mirror) const;
    void EvaluateTrack(const MotionTrack& track, float time, float weight,
                       CHierarchyResource& hierarchy, MotionMirror mirror) const;

    float                           GetLength() const { return m_length; }
    float                           GetBlendSpeed() const { return m_blendSpeed; }
    const std::vector<MotionTrack>& GetTracks() const { return m_tracks; }

private:
    float                    m_length     = 0.0f;
    float                    m_blendSpeed = MOTION_BLEND_SPEED;
    std::vector<MotionTrack> m_tracks;
};
