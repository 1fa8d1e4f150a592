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

int32_t CEffectEmitter::Create(int32_t number, int32_t kind, int32_t pass, int32_t ownCamera,
                               const Matrix* view, const Matrix* projection,
                               CRenderObject* owner) {
    (void)owner;
    Create(number, kind, pass, ownCamera, view != nullptr ? *view : Matrix{},
           projection != nullptr ? *projection : Matrix{});
    return 0;
}

bool CEffectEmitter::IsFinished() const {
    return !m_created;
}

int32_t CEffectEmitter::SetTransform(float px, float py, float pz, float rx, float ry, float rz,
                                     float sx, float sy, float sz) {
    SetTransform(Vec3{px, py, pz}, Vec3{rx, ry, rz}, Vec3{sx, sy, sz});
    return m_created ? 1 : 0;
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
