#pragma once

// A 3D effect played at a place of the screen: effect files, particles and their drawing come
// with the stage effects. Only what the controls need is here yet: the emitter keeps what it
// was asked to play, where and with which view, so that callers and tests can see it.

#include <cstdint>

#include "platform/MrvMath.h"
#include "platform/RenderDevice.h"

class CRenderObject;

class CEffectEmitter {
public:
    // Plays effect `number` of `kind` in render pass `pass`, at the stored transform; with
    // `ownCamera` through the given matrices; drawn with `owner` when one is given. The new
    // instance id.
    int32_t Create(int32_t number, int32_t kind, int32_t pass, int32_t ownCamera,
                   const Matrix* view, const Matrix* projection, CRenderObject* owner);
    // True once nothing of the effect plays any more.
    bool IsFinished() const;
    // Plays effect `number` of `kind`; a and b are the effect's own arguments.
    bool Create(int32_t number, int32_t kind, int32_t a, int32_t b, const Matrix& view,
                const Matrix& projection);
    void SetTransform(const Vec3& position, const Vec3& rotation, const Vec3& scale);
    void SetRotation(float x, float y, float z);  // degrees; the place and scale stay
    int32_t SetTransform(float px, float py, float pz, float rx, float ry, float rz, float sx,
                         float sy, float sz);
    // The screen rectangle the effect is drawn into.
    void SetParentMatrix(const DevRect& viewport);
    void Reset();

    bool           IsCreated() const { return m_created; }
    int32_t        GetNumber() const { return m_number; }
    const Vec3&    GetPosition() const { return m_position; }
    const Vec3&    GetScale() const { return m_scale; }
    int32_t        GetKind() const { return m_kind; }
    const DevRect& GetViewport() const { return m_viewport; }

private:
    bool    m_created = false;
    int32_t m_number  = 0;
    int32_t m_kind    = 0;
    int32_t m_a = 0, m_b = 0;
    Matrix  m_view{};
    Matrix  m_projection{};
    Vec3    m_position{};
    Vec3    m_rotation{};
    Vec3    m_scale{1, 1, 1};
    DevRect m_viewport{};
};
