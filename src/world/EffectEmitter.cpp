/*
 * Ties one emitter object to an effect instance in the effect manager. The create calls all end in
 * CreateInstanceAt, which keeps the effect number and instance id; the transform calls store their
 * values and pass them on with that id, and Reset releases the instance so that the same number
 * can start anew. Each use of the manager is guarded, so an emitter also works as an inert object
 * without one.
 */
#include "world/EffectEmitter.h"

#include "world/EffectMgr.h"

CEffectEmitter::~CEffectEmitter() {
    // The manager received this pointer when the instance was created, so it is told before the
    // object goes. An id of -1 means there is nothing to detach.
    if (g_pEffectMgr != nullptr && m_instanceId != -1) {
        g_pEffectMgr->DetachEmitter(this);
    }
}

int32_t CEffectEmitter::CreateInstanceAt(int32_t number, const Vec3& position, const Vec3& rotation,
                                         const Vec3& scale, int32_t kind, int32_t pass,
                                         int32_t ownCamera, const Matrix* view,
                                         const Matrix* projection, const void* owner) {
    // A repeated call with the same number ignores its other arguments, including a new position;
    // use SetTransform to move the instance, or Reset to restart it.
    if (number == m_effectNumber) {
        return m_instanceId;  // the running instance goes on
    }
    // This comes before the number is stored; otherwise the test above would turn the later
    // attempt away. Kinds other than 0 and 1 are not subject to the option.
    if ((kind == 0 || kind == 1) && g_pEffectMgr != nullptr && !g_pEffectMgr->IsKindEnabled(kind)) {
        return m_instanceId;  // the option is off; a later call tries again
    }
    if (number >= 0 && number < EFFECT_DEFINITIONS) {
        m_effectNumber = number;
        if (g_pEffectMgr != nullptr) {
            m_instanceId = g_pEffectMgr->CreateInstance(number, position, rotation, scale, this,
                                                        static_cast<uint8_t>(pass), ownCamera, view,
                                                        projection, owner);
        }
    }
    m_resetPending = 0;
    return m_instanceId;
}

int32_t CEffectEmitter::Create(int32_t number, int32_t kind, int32_t pass, int32_t ownCamera,
                               const Matrix* view, const Matrix* projection, const void* owner) {
    return CreateInstanceAt(number, m_position, m_rotation, m_scale, kind, pass, ownCamera, view,
                            projection, owner);
}

int32_t CEffectEmitter::CreateAt(int32_t number, const Vec3* position, const Vec3* rotation,
                                 const Vec3* scale, int32_t kind, int32_t pass, int32_t ownCamera,
                                 const Matrix* view, const Matrix* projection, const void* owner) {
    // The transform goes to the manager but is not stored here, so a later SetRotation sends the
    // emitter's own position and scale instead.
    return CreateInstanceAt(
        number, position != nullptr ? *position : Vec3{}, rotation != nullptr ? *rotation : Vec3{},
        scale != nullptr ? *scale : Vec3{1, 1, 1}, kind, pass, ownCamera, view, projection, owner);
}

void CEffectEmitter::Reset() {
    if (g_pEffectMgr != nullptr) {
        g_pEffectMgr->ReleaseInstance(this);
    }
    m_position     = {};
    m_rotation     = {};
    m_scale        = {1, 1, 1};
    // Clearing the number lets the next create call with the same effect get past the early
    // return. The spin settings survive a reset.
    m_effectNumber = -1;
    m_resetPending = 1;
}

int32_t CEffectEmitter::SetTransform(float px, float py, float pz, float rx, float ry, float rz,
                                     float sx, float sy, float sz) {
    m_position = {px, py, pz};
    m_scale    = {sx, sy, sz};
    // While spinning, the rotation arguments are ignored and each call adds one step, so the
    // turning speed depends on how often this is called.
    if (m_spin == 0) {
        m_rotation = {rx, ry, rz};
    } else {
        // A component past 360 starts again at 0; exactly 360 stays.
        const auto spun = [](float angle, float step) {
            const float next = angle + step;
            // With a step of 15, 350 gives 365 and becomes 0, not 5. Negative steps are not
            // wrapped and keep falling below 0.
            return next > 360.0f ? 0.0f : next;
        };
        m_rotation = {spun(m_rotation.x, m_spinStep.x), spun(m_rotation.y, m_spinStep.y),
                      spun(m_rotation.z, m_spinStep.z)};
    }
    if (g_pEffectMgr == nullptr) {
        return 0;
    }
    return g_pEffectMgr->SetInstanceTransform(m_instanceId, this, m_position, m_rotation, m_scale);
}

int32_t CEffectEmitter::SetTransform(const Vec3& position, const Vec3& rotation,
                                     const Vec3& scale) {
    return SetTransform(position.x, position.y, position.z, rotation.x, rotation.y, rotation.z,
                        scale.x, scale.y, scale.z);
}

void CEffectEmitter::SetRotation(float x, float y, float z) {
    m_rotation = {x, y, z};
    if (g_pEffectMgr != nullptr) {
        g_pEffectMgr->SetInstanceTransform(m_instanceId, this, m_position, m_rotation, m_scale);
    }
}

// A step of zero stops the turning but leaves the spin on, so SetTransform still ignores its
// rotation arguments.
void CEffectEmitter::SetSpin(float x, float y, float z) {
    m_spinStep = {x, y, z};
    m_spin     = 1;
}

bool CEffectEmitter::IsFinished() const {
    // The id is tested first: without an instance the effect counts as finished even while a reset
    // is pending. With one, a pending reset reads as unfinished until the next create call clears
    // it.
    if (m_instanceId == -1) {
        return true;
    }
    if (m_resetPending != 0) {
        return false;
    }
    return g_pEffectMgr == nullptr || g_pEffectMgr->IsInstanceFinished(this) != 0;
}

int32_t CEffectEmitter::SetParentMatrix(const DevRect& rect) {
    return g_pEffectMgr != nullptr ? g_pEffectMgr->SetInstanceParent(m_instanceId, this, rect) : 0;
}

// No emitter or id is passed along, so the filter is not tied to this instance.
void CEffectEmitter::SetTextureFilter(uint32_t stage, uint32_t filter) {
    if (g_pEffectMgr != nullptr) {
        g_pEffectMgr->SetTextureFilter(stage, filter);
    }
}
