#pragma once

// A 3D effect as the game data asks for one: which effect, how it is drawn and where it stands.
// The effects lie above the game data, so a record or manager names an effect only through this;
// the world's emitter (world/EffectEmitter.h) is one, and the root gives the managers the maker of
// their own (GameLinks::makeEffect).

#include <cstdint>

#include "platform/MrvMath.h"

class IGameEffect {
public:
    virtual ~IGameEffect() = default;

    // Effect `number` at the stored transform; the effect emitter's Create says the rest.
    virtual int32_t Create(int32_t number, int32_t kind, int32_t pass, int32_t ownCamera,
                           const Matrix* view, const Matrix* projection,
                           const void* owner = nullptr)                                         = 0;
    virtual int32_t SetTransform(const Vec3& position, const Vec3& rotation, const Vec3& scale) = 0;
};
