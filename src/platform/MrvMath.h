#pragma once

// Vector, matrix and quaternion math with Direct3D's conventions: row vectors (v' = v * M),
// left-handed spaces, clip depth 0..1, matrices stored row by row as m[row][col]. A product
// A * B applies A first, then B. glm does the arithmetic underneath.

#include <cstdint>
#include <optional>

constexpr float MRV_PI = 3.141592654f;

inline constexpr float ToRadian(float degree) {
    return degree * (MRV_PI / 180.0f);
}
inline constexpr float ToDegree(float radian) {
    return radian * (180.0f / MRV_PI);
}

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// (x, y, z) is the vector part, w the scalar part, as D3DXQUATERNION.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

// a x + b y + c z + d = 0
struct Plane {
    float a = 0, b = 0, c = 0, d = 0;
};

struct Matrix {
    float m[4][4] = {};

    float&       operator()(int row, int col) { return m[row][col]; }
    float        operator()(int row, int col) const { return m[row][col]; }
    const float* Data() const { return &m[0][0]; }
};

// The rectangle of the render target that clip space maps to, as D3DVIEWPORT9.
struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float    minZ = 0.0f, maxZ = 1.0f;
};

// --- vectors -------------------------------------------------------------------------------
inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(Vec3 a) {
    return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(float s, Vec3 a) {
    return a * s;
}
inline Vec3 operator/(Vec3 a, float s) {
    return {a.x / s, a.y / s, a.z / s};
}
inline Vec3& operator+=(Vec3& a, Vec3 b) {
    return a = a + b;
}
inline Vec3& operator-=(Vec3& a, Vec3 b) {
    return a = a - b;
}
inline bool operator==(Vec3 a, Vec3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

float Vec2Length(Vec2 v);
float Vec3Dot(Vec3 a, Vec3 b);
Vec3  Vec3Cross(Vec3 a, Vec3 b);
float Vec3Length(Vec3 v);
float Vec3LengthSq(Vec3 v);
Vec3  Vec3Normalize(Vec3 v);  // the zero vector stays zero, as in D3DX
Vec3  Vec3Lerp(Vec3 a, Vec3 b, float s);
Vec3  Vec3Minimize(Vec3 a, Vec3 b);
Vec3  Vec3Maximize(Vec3 a, Vec3 b);
float Vec4Dot(Vec4 a, Vec4 b);

// (x, y, z, 1) * m
Vec4 Vec3Transform(Vec3 v, const Matrix& m);
// (x, y, z, 1) * m, divided by the resulting w
Vec3 Vec3TransformCoord(Vec3 v, const Matrix& m);
// (x, y, z, 0) * m: directions and normals, no translation
Vec3 Vec3TransformNormal(Vec3 v, const Matrix& m);
Vec4 Vec4Transform(Vec4 v, const Matrix& m);
Vec2 Vec2TransformCoord(Vec2 v, const Matrix& m);

// Object space to the viewport's pixels and depth, through world, view and projection.
Vec3 Vec3Project(Vec3 v, const Viewport& viewport, const Matrix& proj, const Matrix& view,
                 const Matrix& world);
// Viewport pixels and depth back to object space.
Vec3 Vec3Unproject(Vec3 v, const Viewport& viewport, const Matrix& proj, const Matrix& view,
                   const Matrix& world);

// Component-wise product.
Vec3 Vec3Modulate(Vec3 a, Vec3 b);
// v rotated by the unit quaternion q.
Vec3 Vec3RotateByQuat(Vec3 v, Quat q);

// --- matrices ------------------------------------------------------------------------------
Matrix MatrixIdentity();
bool   MatrixIsIdentity(const Matrix& m);
// a then b: v * MatrixMultiply(a, b) == (v * a) * b
Matrix        MatrixMultiply(const Matrix& a, const Matrix& b);
inline Matrix operator*(const Matrix& a, const Matrix& b) {
    return MatrixMultiply(a, b);
}
Matrix MatrixTranspose(const Matrix& m);
float  MatrixDeterminant(const Matrix& m);
// Empty when the matrix is singular.
std::optional<Matrix> MatrixInverse(const Matrix& m);

Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
Matrix MatrixRotationAxis(Vec3 axis, float angle);
// Roll about z, then pitch about x, then yaw about y.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix MatrixRotationQuaternion(Quat q);
// Scale, then rotate, then translate.
Matrix MatrixTransformation(Vec3 scale, Quat rotation, Vec3 translation);

Matrix MatrixLookAtLH(Vec3 eye, Vec3 at, Vec3 up);
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf);
// The view volume's width and height at the near plane.
Matrix MatrixPerspectiveLH(float width, float height, float zn, float zf);
Matrix MatrixOrthoLH(float width, float height, float zn, float zf);
Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zn, float zf);

// Splits an affine matrix without shear into scale (lengths of the first three rows), rotation
// and translation (the fourth row). Fails when a scale is 0.
bool DecomposeMatrix(Vec3* scale, Quat* rotation, Vec3* translation, const Matrix& m);

// --- quaternions ---------------------------------------------------------------------------
Quat  QuatIdentity();
float QuatDot(Quat a, Quat b);
Quat  QuatNormalize(Quat q);
Quat  QuatConjugate(Quat q);
Quat  QuatInverse(Quat q);
// a then b, as D3DXQuaternionMultiply.
Quat QuatMultiply(Quat a, Quat b);
Quat QuatRotationAxis(Vec3 axis, float angle);
Quat QuatRotationYawPitchRoll(float yaw, float pitch, float roll);
// The rotation part of a matrix; w is the positive one when the trace is positive.
Quat QuatRotationMatrix(const Matrix& m);
// Spherical interpolation along the shorter arc.
Quat QuatSlerp(Quat a, Quat b, float t);

// --- planes --------------------------------------------------------------------------------
Plane PlaneFromPointNormal(Vec3 point, Vec3 normal);
Plane PlaneFromPoints(Vec3 a, Vec3 b, Vec3 c);
Plane PlaneNormalize(Plane p);
float PlaneDotCoord(Plane p, Vec3 v);
