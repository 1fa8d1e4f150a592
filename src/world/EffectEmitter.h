#pragma once

// The handle through which any object owns one 3D effect: it remembers the effect number it
// shows, the transform last given, an optional spin and the id of the instance the effect
// manager made for it, and forwards everything to the one CEffectMgr. The manager knows an
// instance's emitter by its address, so an emitter never moves: it is neither copied nor moved.
// Destroying an emitter lets its particles play out, but ends their loops.

#include <cstdint>

#include "gamedata/GameEffect.h"
#include "platform/MrvMath.h"
#include "platform/RenderDevice.h"
#include "system/RenderObject.h"

class CEffectEmitter : public CRenderObject, public IGameEffect {
public:
    CEffectEmitter() = default;
    ~CEffectEmitter() override;
    CEffectEmitter(const CEffectEmitter&)            = delete;
    CEffectEmitter& operator=(const CEffectEmitter&) = delete;

    void Render() override {}  // the manager draws the particles

    // Effect `number` (0..711) at the stored transform. Kind 0 needs the player-effects option,
    // kind 1 the scene-effects option, other kinds always create. `pass` chooses the drawing
    // pass; with `ownCamera` the effect draws through the given view and projection. Asking for
    // the effect already shown does nothing. The new instance id when one was made, else the
    // stored id.
    int32_t Create(int32_t number, int32_t kind, int32_t pass, int32_t ownCamera,
                   const Matrix* view, const Matrix* projection,
                   const void* owner = nullptr) override;
    int32_t Create(int32_t number, int32_t kind, int32_t pass, int32_t ownCamera,
                   const Matrix& view, const Matrix& projection, const void* owner = nullptr) {
        return Create(number, kind, pass, ownCamera, &view, &projection, owner);
    }
    // The same at an explicit transform; the stored one stays.
    int32_t CreateAt(int32_t number, const Vec3* position, const Vec3* rotation, const Vec3* scale,
                     int32_t kind, int32_t pass, int32_t ownCamera, const Matrix* view,
                     const Matrix* projection, const void* owner = nullptr);
    // Releases every particle made through this emitter and clears it (the spin stays).
    void Reset();
    // Rotation in degrees; with spin on, the given rotation is replaced by the spun one.
    // 1 when the instance took it.
    int32_t SetTransform(float px, float py, float pz, float rx, float ry, float rz, float sx,
                         float sy, float sz);
    int32_t SetTransform(const Vec3& position, const Vec3& rotation, const Vec3& scale) override;
    void    SetRotation(float x, float y, float z);
    void    SetSpin(float x, float y, float z);  // degrees per SetTransform; never turned off
    bool    IsFinished() const;
    // Draws the instance into that screen rectangle instead of the whole window.
    int32_t SetParentMatrix(const DevRect& rect);
    // The sampler filter of every effect pass (0 point, 1 linear, 2 anisotropic).
    static void SetTextureFilter(uint32_t stage, uint32_t filter);

    int32_t     GetInstanceId() const { return m_instanceId; }
    int32_t     GetEffectNumber() const { return m_effectNumber; }
    int32_t     GetNumber() const { return m_effectNumber; }
    bool        IsCreated() const { return m_effectNumber != -1; }
    bool        IsResetPending() const { return m_resetPending != 0; }
    const Vec3& GetPosition() const { return m_position; }
    const Vec3& GetRotation() const { return m_rotation; }
    const Vec3& GetScale() const { return m_scale; }

private:
    int32_t CreateInstanceAt(int32_t number, const Vec3& position, const Vec3& rotation,
                             const Vec3& scale, int32_t kind, int32_t pass, int32_t ownCamera,
                             const Matrix* view, const Matrix* projection, const void* owner);

    int32_t m_instanceId   = -1;  // -1: none ever created
    int32_t m_effectNumber = -1;  // -1: none shown
    Vec3    m_position{};
    Vec3    m_rotation{};  // degrees
    Vec3    m_scale{1, 1, 1};
    Vec3    m_spinStep{};
    int32_t m_spin         = 0;
    int32_t m_resetPending = 0;
};
