#include "platform/MrvMath.h"

#include <cmath>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// A row-major Direct3D matrix copied as-is into glm's column-major mat4 makes glm's column i
// our row i, so that glm's M * v computes our row-vector v * M. Products swap order for the
// same reason: our a * b is glm's b * a.
namespace {

glm::mat4 ToGlm(const Matrix& m) {
    glm::mat4 g;
    std::memcpy(&g[0][0], m.Data(), sizeof(float) * 16);
    return g;
}

Matrix FromGlm(const glm::mat4& g) {
    Matrix m;
    std::memcpy(&m.m[0][0], &g[0][0], sizeof(float) * 16);
    return m;
}

glm::vec3 ToGlm(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 FromGlm(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
glm::quat ToGlm(Quat q) {
    return glm::quat(q.w, q.x, q.y, q.z);
}
Quat FromGlm(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}

}  // namespace

float Vec2Length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
float Vec3Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Vec3Cross(Vec3 a, Vec3 b) {
    return FromGlm(glm::cross(ToGlm(a), ToGlm(b)));
}
float Vec3Length(Vec3 v) {
    return std::sqrt(Vec3Dot(v, v));
}
float Vec3LengthSq(Vec3 v) {
    return Vec3Dot(v, v);
}

Vec3 Vec3Normalize(Vec3 v) {
    const float length = Vec3Length(v);
    return length > 0.0f ? v / length : Vec3{};
}

Vec3 Vec3Lerp(Vec3 a, Vec3 b, float s) {
    return a + (b - a) * s;
}
Vec3 Vec3Minimize(Vec3 a, Vec3 b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
Vec3 Vec3Maximize(Vec3 a, Vec3 b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}
float Vec4Dot(Vec4 a, Vec4 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Vec4 Vec4Transform(Vec4 v, const Matrix& m) {
    const glm::vec4 r = ToGlm(m) * glm::vec4(v.x, v.y, v.z, v.w);
    return {r.x, r.y, r.z, r.w};
}

Vec4 Vec3Transform(Vec3 v, const Matrix& m) {
    return Vec4Transform({v.x, v.y, v.z, 1.0f}, m);
}

Vec3 Vec3TransformCoord(Vec3 v, const Matrix& m) {
    const Vec4 r = Vec3Transform(v, m);
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

Vec3 Vec3TransformNormal(Vec3 v, const Matrix& m) {
    const Vec4 r = Vec4Transform({v.x, v.y, v.z, 0.0f}, m);
    return {r.x, r.y, r.z};
}

Vec2 Vec2TransformCoord(Vec2 v, const Matrix& m) {
    const Vec4 r = Vec4Transform({v.x, v.y, 0.0f, 1.0f}, m);
    return {r.x / r.w, r.y / r.w};
}

Vec3 Vec3Project(Vec3 v, const Viewport& viewport, const Matrix& proj, const Matrix& view,
                 const Matrix& world) {
    const Vec3 c = Vec3TransformCoord(v, world * view * proj);
    return {static_cast<float>(viewport.x) + (1.0f + c.x) * static_cast<float>(viewport.width) / 2,
            static_cast<float>(viewport.y) + (1.0f - c.y) * static_cast<float>(viewport.height) / 2,
            viewport.minZ + c.z * (viewport.maxZ - viewport.minZ)};
}

Vec3 Vec3Unproject(Vec3 v, const Viewport& viewport, const Matrix& proj, const Matrix& view,
                   const Matrix& world) {
    const std::optional<Matrix> inverse = MatrixInverse(world * view * proj);
    if (!inverse) {
        return {};
    }
    const float depth = viewport.maxZ - viewport.minZ;
    const Vec3  c     = {
             2.0f * (v.x - static_cast<float>(viewport.x)) / static_cast<float>(viewport.width) - 1.0f,
             1.0f - 2.0f * (v.y - static_cast<float>(viewport.y)) / static_cast<float>(viewport.height),
        depth != 0.0f ? (v.z - viewport.minZ) / depth : 0.0f};
    return Vec3TransformCoord(c, *inverse);
}

Vec3 Vec3Modulate(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

Vec3 Vec3RotateByQuat(Vec3 v, Quat q) {
    const Vec3 u = {q.x, q.y, q.z};
    const Vec3 t = Vec3Cross(u, v) * 2.0f;
    return v + t * q.w + Vec3Cross(u, t);
}

Matrix MatrixIdentity() {
    return FromGlm(glm::mat4(1.0f));
}

bool MatrixIsIdentity(const Matrix& m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) {
                return false;
            }
        }
    }
    return true;
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    return FromGlm(ToGlm(b) * ToGlm(a));
}
Matrix MatrixTranspose(const Matrix& m) {
    return FromGlm(glm::transpose(ToGlm(m)));
}
float MatrixDeterminant(const Matrix& m) {
    return glm::determinant(ToGlm(m));
}

std::optional<Matrix> MatrixInverse(const Matrix& m) {
    const glm::mat4 g = ToGlm(m);
    if (glm::determinant(g) == 0.0f) {
        return std::nullopt;
    }
    return FromGlm(glm::inverse(g));
}

Matrix MatrixTranslation(float x, float y, float z) {
    Matrix m  = MatrixIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

Matrix MatrixScaling(float x, float y, float z) {
    Matrix m  = MatrixIdentity();
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

Matrix MatrixRotationX(float angle) {
    return MatrixRotationAxis({1, 0, 0}, angle);
}
Matrix MatrixRotationY(float angle) {
    return MatrixRotationAxis({0, 1, 0}, angle);
}
Matrix MatrixRotationZ(float angle) {
    return MatrixRotationAxis({0, 0, 1}, angle);
}

// Direct3D's row-vector rotation and glm's column-vector rotation are the same map, so the
// copied layout needs no transpose.
Matrix MatrixRotationAxis(Vec3 axis, float angle) {
    return FromGlm(glm::mat4_cast(glm::angleAxis(angle, glm::normalize(ToGlm(axis)))));
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
    return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

Matrix MatrixRotationQuaternion(Quat q) {
    return FromGlm(glm::mat4_cast(ToGlm(q)));
}

Matrix MatrixTransformation(Vec3 scale, Quat rotation, Vec3 translation) {
    return MatrixScaling(scale.x, scale.y, scale.z) * MatrixRotationQuaternion(rotation) *
           MatrixTranslation(translation.x, translation.y, translation.z);
}

Matrix MatrixLookAtLH(Vec3 eye, Vec3 at, Vec3 up) {
    const Vec3 zaxis = Vec3Normalize(at - eye);
    const Vec3 xaxis = Vec3Normalize(Vec3Cross(up, zaxis));
    const Vec3 yaxis = Vec3Cross(zaxis, xaxis);
    Matrix     m;
    m.m[0][0] = xaxis.x, m.m[0][1] = yaxis.x, m.m[0][2] = zaxis.x;
    m.m[1][0] = xaxis.y, m.m[1][1] = yaxis.y, m.m[1][2] = zaxis.y;
    m.m[2][0] = xaxis.z, m.m[2][1] = yaxis.z, m.m[2][2] = zaxis.z;
    m.m[3][0] = -Vec3Dot(xaxis, eye);
    m.m[3][1] = -Vec3Dot(yaxis, eye);
    m.m[3][2] = -Vec3Dot(zaxis, eye);
    m.m[3][3] = 1.0f;
    return m;
}

Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    Matrix      m;
    m.m[0][0] = yScale / aspect;
    m.m[1][1] = yScale;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

Matrix MatrixPerspectiveLH(float width, float height, float zn, float zf) {
    Matrix m;
    m.m[0][0] = 2.0f * zn / width;
    m.m[1][1] = 2.0f * zn / height;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

Matrix MatrixOrthoLH(float width, float height, float zn, float zf) {
    Matrix m;
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = 2.0f / height;
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][2] = zn / (zn - zf);
    m.m[3][3] = 1.0f;
    return m;
}

Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zn,
                              float zf) {
    Matrix m;
    m.m[0][0] = 2.0f / (right - left);
    m.m[1][1] = 2.0f / (top - bottom);
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][0] = (left + right) / (left - right);
    m.m[3][1] = (top + bottom) / (bottom - top);
    m.m[3][2] = zn / (zn - zf);
    m.m[3][3] = 1.0f;
    return m;
}

bool DecomposeMatrix(Vec3* scale, Quat* rotation, Vec3* translation, const Matrix& m) {
    Vec3 rows[3];
    for (int r = 0; r < 3; ++r) {
        rows[r] = {m.m[r][0], m.m[r][1], m.m[r][2]};
    }
    *scale       = {Vec3Length(rows[0]), Vec3Length(rows[1]), Vec3Length(rows[2])};
    *translation = {m.m[3][0], m.m[3][1], m.m[3][2]};
    if (scale->x == 0.0f || scale->y == 0.0f || scale->z == 0.0f) {
        return false;
    }
    const float lengths[3] = {scale->x, scale->y, scale->z};
    Matrix      normalised = MatrixIdentity();
    for (int r = 0; r < 3; ++r) {
        const Vec3 row     = rows[r] / lengths[r];
        normalised.m[r][0] = row.x;
        normalised.m[r][1] = row.y;
        normalised.m[r][2] = row.z;
    }
    *rotation = QuatRotationMatrix(normalised);
    return true;
}

Quat QuatIdentity() {
    return {0, 0, 0, 1};
}
float QuatDot(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quat QuatNormalize(Quat q) {
    const float length = std::sqrt(QuatDot(q, q));
    if (length == 0.0f) {
        return {0, 0, 0, 0};
    }
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Quat QuatConjugate(Quat q) {
    return {-q.x, -q.y, -q.z, q.w};
}

Quat QuatInverse(Quat q) {
    const float norm = QuatDot(q, q);
    if (norm == 0.0f) {
        return {0, 0, 0, 0};
    }
    const Quat c = QuatConjugate(q);
    return {c.x / norm, c.y / norm, c.z / norm, c.w / norm};
}

Quat QuatMultiply(Quat a, Quat b) {
    return FromGlm(ToGlm(b) * ToGlm(a));
}

Quat QuatRotationAxis(Vec3 axis, float angle) {
    return FromGlm(glm::angleAxis(angle, glm::normalize(ToGlm(axis))));
}

Quat QuatRotationYawPitchRoll(float yaw, float pitch, float roll) {
    return QuatMultiply(
        QuatMultiply(QuatRotationAxis({0, 0, 1}, roll), QuatRotationAxis({1, 0, 0}, pitch)),
        QuatRotationAxis({0, 1, 0}, yaw));
}

// Written out rather than glm::quat_cast, which makes the largest component positive; callers
// compare and blend the quaternions D3DX returns, whose w is positive for a positive trace.
Quat QuatRotationMatrix(const Matrix& m) {
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    Quat        q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w           = 0.25f * s;
        q.x           = (m.m[1][2] - m.m[2][1]) / s;
        q.y           = (m.m[2][0] - m.m[0][2]) / s;
        q.z           = (m.m[0][1] - m.m[1][0]) / s;
    } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2.0f;
        q.x           = 0.25f * s;
        q.y           = (m.m[0][1] + m.m[1][0]) / s;
        q.z           = (m.m[2][0] + m.m[0][2]) / s;
        q.w           = (m.m[1][2] - m.m[2][1]) / s;
    } else if (m.m[1][1] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2.0f;
        q.y           = 0.25f * s;
        q.x           = (m.m[0][1] + m.m[1][0]) / s;
        q.z           = (m.m[1][2] + m.m[2][1]) / s;
        q.w           = (m.m[2][0] - m.m[0][2]) / s;
    } else {
        const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2.0f;
        q.z           = 0.25f * s;
        q.x           = (m.m[2][0] + m.m[0][2]) / s;
        q.y           = (m.m[1][2] + m.m[2][1]) / s;
        q.w           = (m.m[0][1] - m.m[1][0]) / s;
    }
    return q;
}

Quat QuatSlerp(Quat a, Quat b, float t) {
    return FromGlm(glm::slerp(ToGlm(a), ToGlm(b), t));
}

Plane PlaneFromPointNormal(Vec3 point, Vec3 normal) {
    return {normal.x, normal.y, normal.z, -Vec3Dot(point, normal)};
}

Plane PlaneFromPoints(Vec3 a, Vec3 b, Vec3 c) {
    return PlaneFromPointNormal(a, Vec3Normalize(Vec3Cross(b - a, c - a)));
}

Plane PlaneNormalize(Plane p) {
    const float length = Vec3Length({p.a, p.b, p.c});
    if (length == 0.0f) {
        return p;
    }
    return {p.a / length, p.b / length, p.c / length, p.d / length};
}

float PlaneDotCoord(Plane p, Vec3 v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}
