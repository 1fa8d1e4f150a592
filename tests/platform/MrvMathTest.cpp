/*
 * Checks the matrix, quaternion and vector helpers against hand-computed values and against each
 * other. Most tests fill a table of labelled cases, evaluate the helpers while building it, and
 * pass each row to one of the Expect functions, which compare component by component within a
 * tolerance. The conventions being pinned are a left-handed space, row vectors with the
 * translation in the fourth row, and products that apply the left factor first. Where no constant
 * is practical, two routes to the same result are compared instead.
 */
#include "platform/MrvMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr float EPS = 1e-5f;

// Row by row, as Direct3D stores it.
struct Rows {
    float m[4][4];
};

void ExpectMatrix(const Matrix& actual, const Rows& expected, const std::string& what) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], EPS)
                << what << " at row " << r << " col " << c;
        }
    }
}

// Signs count here: q and -q describe the same rotation but do not compare equal, so the expected
// values also fix which of the two a helper returns.
void ExpectQuat(Quat actual, Quat expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, EPS) << what;
    EXPECT_NEAR(actual.y, expected.y, EPS) << what;
    EXPECT_NEAR(actual.z, expected.z, EPS) << what;
    EXPECT_NEAR(actual.w, expected.w, EPS) << what;
}

// The tolerance can be widened for screen coordinates: near 400 neighbouring floats are about 3e-5
// apart, which is already more than EPS.
void ExpectVec3(Vec3 actual, Vec3 expected, const std::string& what, float eps = EPS) {
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.z, expected.z, eps) << what;
}

// Expected values worked out by hand from the D3DX formulas.
TEST(MrvMath, MatrixHelpersMatchTheD3DXFormulas) {
    // Sine and cosine of 45 degrees, the half angle that a quaternion for a 90 degree turn is
    // built from.
    const float s45 = std::sqrt(0.5f);
    // The perspective rows can be checked by hand. With fov 90 the scale is 1 / tan(45) = 1, and
    // the depth terms are 101 / 100 = 1.01 and -1 * 1.01. For the 800x600 one they are 2 * 800 /
    // 800 = 2, 2 * 800 / 600, 1200 / 400 = 3 and -800 * 3 = -2400. In "translate then scale" the
    // offset (1, 2, 3) is doubled to (2, 4, 6), which holds only if the left factor applies first.
    // The yaw pitch roll row yields the identity only when both sides use the same order.
    const struct {
        const char* what;
        Matrix      actual;
        Rows        expected;
    } cases[] = {
        {"perspective fov 90, aspect 1, 1..101",
         MatrixPerspectiveFovLH(MRV_PI / 2, 1.0f, 1.0f, 101.0f),
         {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}}}},
        {"perspective of the effects camera: fov 45, 4:3, 5..75000",
         MatrixPerspectiveFovLH(MRV_PI / 4, 4.0f / 3.0f, 5.0f, 75000.0f),
         {{{1.8106602f, 0, 0, 0},
           {0, 2.4142136f, 0, 0},
           {0, 0, 75000.0f / 74995.0f, 1},
           {0, 0, -5.0f * 75000.0f / 74995.0f, 0}}}},
        {"perspective of the screen effects: 800x600 at 800, far 1200",
         MatrixPerspectiveLH(800, 600, 800, 1200),
         {{{2, 0, 0, 0}, {0, 1600.0f / 600, 0, 0}, {0, 0, 3, 1}, {0, 0, -2400, 0}}}},
        {"look-at down +z",
         MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}),
         {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}}},
        {"look-at down +x",
         MatrixLookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
         {{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}}}},
        {"look-at from an offset eye",
         MatrixLookAtLH({3, 4, 5}, {3, 4, 6}, {0, 1, 0}),
         {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-3, -4, -5, 1}}}},
        {"ortho 800x600, 0..100",
         MatrixOrthoLH(800, 600, 0, 100),
         {{{0.0025f, 0, 0, 0}, {0, 2.0f / 600, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, 0, 1}}}},
        {"ortho 2D screen: 0..800, 600..0, -150..150",
         MatrixOrthoOffCenterLH(0, 800, 600, 0, -150, 150),
         {{{0.0025f, 0, 0, 0}, {0, -2.0f / 600, 0, 0}, {0, 0, 1.0f / 300, 0}, {-1, 1, 0.5f, 1}}}},
        {"rotation x 90",
         MatrixRotationX(MRV_PI / 2),
         {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}}},
        {"rotation y 90",
         MatrixRotationY(MRV_PI / 2),
         {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}}},
        {"rotation z 90",
         MatrixRotationZ(MRV_PI / 2),
         {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
        {"rotation about (1,1,0) scaled",
         MatrixRotationAxis({2, 2, 0}, MRV_PI),
         {{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}}},
        {"rotation from quaternion y 90",
         MatrixRotationQuaternion({0, s45, 0, s45}),
         {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}}},
        {"translate then scale",
         MatrixTranslation(1, 2, 3) * MatrixScaling(2, 2, 2),
         {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {2, 4, 6, 1}}}},
        {"transpose",
         MatrixTranspose(MatrixTranslation(1, 2, 3)),
         {{{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}}}},
        {"inverse of a translation",
         *MatrixInverse(MatrixTranslation(1, 2, 3)),
         {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}}}},
        {"yaw pitch roll is roll, then pitch, then yaw",
         MatrixRotationYawPitchRoll(0.3f, 0.2f, 0.1f) *
             *MatrixInverse(MatrixRotationZ(0.1f) * MatrixRotationX(0.2f) * MatrixRotationY(0.3f)),
         {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
    };
    for (const auto& c : cases) {
        ExpectMatrix(c.actual, c.expected, c.what);
    }
    // A zero scale on y makes the determinant 0, so there is no inverse and the result must be
    // empty; the table above dereferences only invertible ones.
    EXPECT_FALSE(MatrixInverse(MatrixScaling(1, 0, 1)).has_value());
}

TEST(MrvMath, QuaternionHelpersMatchTheD3DXFormulas) {
    const float s45 = std::sqrt(0.5f);
    // The axis (0, 3, 0) is not of unit length, so the helper has to normalize it. For z 170
    // degrees the rotation's diagonal sums to about -0.97; adding 1 leaves 0.0304, and w =
    // sqrt(0.0304) / 2 = 0.0872. The second slerp target is the negated quaternion of a 45 degree
    // turn: its dot product with the identity is negative, so it must be flipped first, and half
    // way is then 22.5 degrees with y = sin(11.25) = 0.195.
    const struct {
        const char* what;
        Quat        actual;
        Quat        expected;
    } cases[] = {
        {"axis y 90", QuatRotationAxis({0, 3, 0}, MRV_PI / 2), {0, s45, 0, s45}},
        // w stays positive while the trace is positive, even where x is the largest part.
        {"from matrix: x -100 degrees",
         QuatRotationMatrix(MatrixRotationX(ToRadian(-100))),
         {-0.76604444f, 0, 0, 0.64278761f}},
        {"from matrix: z 170 degrees",
         QuatRotationMatrix(MatrixRotationZ(ToRadian(170))),
         {0, 0, 0.99619470f, 0.08715574f}},
        {"from matrix: y 90", QuatRotationMatrix(MatrixRotationY(MRV_PI / 2)), {0, s45, 0, s45}},
        {"slerp half way",
         QuatSlerp(QuatIdentity(), {0, s45, 0, s45}, 0.5f),
         {0, 0.38268343f, 0, 0.92387953f}},
        {"slerp takes the shorter arc",
         QuatSlerp(QuatIdentity(), {0, -0.38268343f, 0, -0.92387953f}, 0.5f),
         {0, 0.19509032f, 0, 0.98078528f}},
        {"yaw pitch roll", QuatRotationYawPitchRoll(MRV_PI / 2, 0, 0), {0, s45, 0, s45}},
        {"conjugate", QuatConjugate({1, 2, 3, 4}), {-1, -2, -3, 4}},
        {"normalize", QuatNormalize({0, 0, 3, 4}), {0, 0, 0.6f, 0.8f}},
    };
    for (const auto& c : cases) {
        ExpectQuat(c.actual, c.expected, c.what);
    }
    // a then b, as a matrix product a * b.
    const Quat   a        = QuatRotationAxis({1, 0, 0}, 0.7f);
    const Quat   b        = QuatRotationAxis({0, 1, 0}, 0.4f);
    const Matrix product  = MatrixRotationQuaternion(QuatMultiply(a, b));
    const Matrix expected = MatrixRotationQuaternion(a) * MatrixRotationQuaternion(b);
    Rows         rows;
    // ExpectMatrix wants its expected side as Rows, so the computed matrix is copied over whole.
    std::memcpy(rows.m, expected.m, sizeof(rows.m));
    ExpectMatrix(product, rows, "quaternion product order");
    const Matrix ypr = MatrixRotationQuaternion(QuatRotationYawPitchRoll(0.3f, 0.2f, 0.1f));
    std::memcpy(rows.m, MatrixRotationYawPitchRoll(0.3f, 0.2f, 0.1f).m, sizeof(rows.m));
    // Comparing as matrices leaves the sign of the quaternion out of it.
    ExpectMatrix(ypr, rows, "yaw pitch roll as quaternion and matrix");
}

TEST(MrvMath, VectorTransforms) {
    const float  s45   = std::sqrt(0.5f);
    const Matrix proj  = MatrixPerspectiveFovLH(MRV_PI / 2, 1.0f, 1.0f, 101.0f);
    const Matrix world = MatrixTranslation(10, 0, 0);
    // Vec3TransformCoord divides by w, which this projection sets to the view depth. For (5, 5, 5)
    // that gives x = 5 / 5 = 1 and z = (5 * 1.01 - 1.01) / 5 = 0.808. Vec3TransformNormal leaves
    // out the fourth row, so directions do not move with the world. Normalizing a zero vector must
    // give zero, not the NaN of a division by its length.
    const struct {
        const char* what;
        Vec3        actual;
        Vec3        expected;
    } cases[] = {
        {"near plane at depth 0", Vec3TransformCoord({0, 0, 1}, proj), {0, 0, 0}},
        {"far plane at depth 1", Vec3TransformCoord({0, 0, 101}, proj), {0, 0, 1}},
        {"edge of the field of view", Vec3TransformCoord({5, 5, 5}, proj), {1, 1, 0.808f}},
        {"normals ignore translation", Vec3TransformNormal({0, 1, 0}, world), {0, 1, 0}},
        {"points take translation", Vec3TransformCoord({0, 1, 0}, world), {10, 1, 0}},
        {"modulate", Vec3Modulate({1, 2, 3}, {4, 5, 6}), {4, 10, 18}},
        {"rotate by quaternion y 90", Vec3RotateByQuat({1, 0, 0}, {0, s45, 0, s45}), {0, 0, -1}},
        {"rotate by quaternion matches the matrix",
         Vec3RotateByQuat({1, 2, 3}, QuatRotationAxis({1, 1, 1}, 0.9f)),
         Vec3TransformNormal({1, 2, 3}, MatrixRotationAxis({1, 1, 1}, 0.9f))},
        {"cross is left-handed x cross y = z", Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}},
        {"normalize zero stays zero", Vec3Normalize({0, 0, 0}), {0, 0, 0}},
    };
    for (const auto& c : cases) {
        ExpectVec3(c.actual, c.expected, c.what);
    }

    const Viewport vp     = {0, 0, 800, 600, 0.0f, 1.0f};
    const Matrix   view   = MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    // The origin lies 10 in front of the eye, on the view axis, so it lands in the middle of the
    // 800 by 600 viewport with the depth of a point at z = 10.
    const Vec3     centre = Vec3Project({0, 0, 0}, vp, proj, view, MatrixIdentity());
    ExpectVec3(centre, {400, 300, Vec3TransformCoord({0, 0, 10}, proj).z}, "project the centre",
               1e-3f);
    const Vec3 point = {1.5f, -2.0f, 3.0f};
    // Both calls must get the same matrices, since the second undoes the first. The world offset
    // takes the point to x = 11.5 at view depth 13, so it is in front of the eye and within the
    // field of view.
    ExpectVec3(Vec3Unproject(Vec3Project(point, vp, proj, view, world), vp, proj, view, world),
               point, "project and unproject", 1e-3f);
    // At distance 10 a height of 10 is exactly the upper edge of a 90 degree view, which is screen
    // row 0.
    const Vec3 top = Vec3Project({0, 10, 0}, vp, proj, view, MatrixIdentity());
    EXPECT_NEAR(top.y, 0.0f, 1e-3f) << "screen y grows downwards";
}

TEST(MrvMath, DecomposeMatrix) {
    Vec3         scale, translation;
    Quat         rotation;
    // Scale, then rotation, then translation is the order the decomposition assumes; the 30 degree
    // turn comes back as z = sin(15) and w = cos(15).
    const Matrix m =
        MatrixScaling(2, 3, 4) * MatrixRotationZ(ToRadian(30)) * MatrixTranslation(5, 6, 7);
    ASSERT_TRUE(DecomposeMatrix(&scale, &rotation, &translation, m));
    ExpectVec3(scale, {2, 3, 4}, "scale");
    ExpectVec3(translation, {5, 6, 7}, "translation");
    ExpectQuat(rotation, {0, 0, 0.25881905f, 0.96592583f}, "rotation");

    // With a zero scale the rotation cannot be recovered, so the call reports failure, yet the
    // translation from the fourth row is still written.
    EXPECT_FALSE(DecomposeMatrix(&scale, &rotation, &translation,
                                 MatrixScaling(1, 0, 1) * MatrixTranslation(1, 2, 3)));
    ExpectVec3(translation, {1, 2, 3}, "translation is still given");
}

}  // namespace
