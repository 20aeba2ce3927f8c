/*
 * Carries out the rotation and matrix arithmetic behind the scene's value types. Angles come in as
 * degrees, become quaternions through half-angle sines and cosines, and become matrices in Rotate,
 * which TRS and eulerAngles both build on. Euler, Rotate and eulerAngles share one convention:
 * eulerAngles reads cells that Rotate fills and undoes the turn order that Euler multiplies in, so
 * a change to one needs matching changes in the others. The functions work on values and keep no
 * state between calls.
 */
#include "platform/math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bramble::platform {
namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

// Uses half the angle because rotating a vector applies the quaternion on both sides. The axis
// must have length 1, or the result is not a unit quaternion. For 90 degrees about z the result is
// about (0, 0, 0.707, 0.707).
Quaternion AxisHalf(float degrees, float ax, float ay, float az) {
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return {ax * s, ay * s, az * s, std::cos(half)};
}

// fmod keeps the sign of its input, so -390 first becomes -30 and then 330.
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    // A tiny negative such as -0.000001 plus 360 rounds to exactly 360 in float; this turns it
    // into 0 and keeps 360 out of the range.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

}  // namespace

// The rightmost factor acts first. Euler(90, 0, 90) takes (1, 0, 0) to (0, 1, 0) by the z turn and
// then to (0, 0, 1) by the x turn.
Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // z first, then x, then y.
    return AxisHalf(yDeg, 0, 1, 0) * AxisHalf(xDeg, 1, 0, 0) * AxisHalf(zDeg, 0, 0, 1);
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const float len = axis.magnitude();
    // A zero axis has no direction and would divide by zero below, so it counts as no rotation.
    if (len == 0) return identity();
    return AxisHalf(degrees, axis.x / len, axis.y / len, axis.z / len);
}

Quaternion Quaternion::normalized() const {
    const float len = std::sqrt(x * x + y * y + z * z + w * w);
    // The finite test also catches NaN components and squares that overflow, so such input gives
    // the identity too.
    if (len == 0 || !std::isfinite(len)) return identity();
    return {x / len, y / len, z / len, w / len};
}

// For the order z, x, y the cell (1, 2) equals -sin(x), which gives x directly. asin only covers
// -90 to 90, so Euler(120, 0, 0) comes back as about (60, 180, 180): other numbers, same rotation.
Vector3 Quaternion::eulerAngles() const {
    const Matrix4x4 r = Matrix4x4::Rotate(normalized());
    const float m12 = r.at(1, 2);
    // Rounding can push the value slightly past 1, where asin would return NaN.
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    const float xr = std::asin(sx);
    float yr;
    float zr;
    // The other cells read here carry a factor cos(x), which atan2 cancels. Near 90 degrees that
    // factor approaches 0 and the quotient is mostly rounding noise, so from about 89.7 degrees on
    // the other branch takes over.
    if (std::abs(sx) < 0.99999f) {
        yr = std::atan2(r.at(0, 2), r.at(2, 2));
        zr = std::atan2(r.at(1, 0), r.at(1, 1));
    } else {
        // Looking straight up or down: z and y turn about the same axis; keep it all in y.
        yr = std::atan2(-r.at(2, 0), r.at(0, 0));
        // Only the combined turn can be recovered here: Euler(90, 50, 20) comes back as about (90,
        // 30, 0).
        zr = 0;
    }
    return {Wrap360(xr * kRadToDeg), Wrap360(yr * kRadToDeg), Wrap360(zr * kRadToDeg)};
}

// Gives the same result as q * v * inverse(q) with fewer products, for a unit quaternion only. For
// 90 degrees about z and v = (1, 0, 0), t is (0, 1.414, 0), t * w adds (0, 1, 0) and the last
// cross product adds (-1, 0, 0), leaving (0, 1, 0).
Vector3 Quaternion::operator*(Vector3 v) const {
    const Vector3 u{x, y, z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// Expects a unit quaternion, since the 1 - 2 * (...) diagonal relies on it; callers with drifted
// values normalize first, as eulerAngles does.
Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    Matrix4x4 r;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.at(0, 0) = 1 - 2 * (yy + zz);
    r.at(0, 1) = 2 * (xy - wz);
    r.at(0, 2) = 2 * (xz + wy);
    r.at(1, 0) = 2 * (xy + wz);
    r.at(1, 1) = 1 - 2 * (xx + zz);
    r.at(1, 2) = 2 * (yz - wx);
    r.at(2, 0) = 2 * (xz - wy);
    r.at(2, 1) = 2 * (yz + wx);
    r.at(2, 2) = 1 - 2 * (xx + yy);
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

// Scaling the columns of the rotation equals multiplying by a scale matrix on the right, without
// two full products. The translation is written afterwards, so it stays unscaled: with scale 2, no
// rotation and t.x = 5, a point at x = 1 lands at 7.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4x4 r = Rotate(q);
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) *= s.x;
        r.at(row, 1) *= s.y;
        r.at(row, 2) *= s.z;
    }
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// The right operand acts first on a point: (A * B) * p equals A * (B * p).
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += at(row, k) * o.at(k, c);
            r.at(row, c) = sum;
        }
    }
    return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
            at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

// Takes w as 1 and ignores the bottom row, with no divide by w; a projective matrix needs the
// Vector4 product instead.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactor expansion (column-major storage, same formulas as for row-major transposed).
    const auto& a = m;
    // Collects the adjugate, which becomes the inverse once divided by the determinant.
    std::array<float, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses the cofactors: the first column of the matrix times the first row of the adjugate.
    // Scale(2, 4, 1) gives inv[0] = 4 and det = 8, so the first cell becomes 0.5.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    if (det == 0 || !std::isfinite(det)) {
        // r starts as the identity, so it has to be cleared explicitly. A determinant that is not
        // finite ends here as well.
        r.m.fill(0);
        return r;
    }
    for (std::size_t i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

}  // namespace bramble::platform
