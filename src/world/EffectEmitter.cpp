#include "world/EffectEmitter.h"

bool CEffectEmitter::Create(int32_t number, int32_t kind, int32_t a, int32_t b, const Matrix& view,
                            const Matrix& projection) {
    m_created    = true;
    m_number     = number;
    m_kind       = kind;
    m_a          = a;
    m_b          = b;
    m_view       = view;
    m_projection = projection;
    return true;
}

void CEffectEmitter::SetTransform(const Vec3& position, const Vec3& rotation, const Vec3& scale) {
    m_position = position;
    m_rotation = rotation;
    m_scale    = scale;
}

void CEffectEmitter::SetRotation(float x, float y, float z) {
    m_rotation = {x, y, z};
}

void CEffectEmitter::SetParentMatrix(const DevRect& viewport) {
    m_viewport = viewport;
}

void CEffectEmitter::Reset() {
    *this = CEffectEmitter();
}
