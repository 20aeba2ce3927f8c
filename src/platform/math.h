/*
 * Defines plain value types that are copied freely and own nothing, with the short arithmetic
 * inline and the longer rotation and matrix work defined separately. Local placement flows from
 * Euler angles to a Quaternion, then with position and scale into a Matrix4x4, whose products
 * chain transforms and whose inverse maps points back. Products of quaternions and of matrices
 * both apply the right operand first. Rotation functions expect unit quaternions and do not check
 * for them.
 */
#pragma once

#include <array>
#include <cmath>

// Small value types of the scene: vectors, quaternions, colours, 4x4 matrices and rectangles.
// World units are reference pixels, y up. Angles in the Euler helpers are degrees.
namespace bramble::platform {

// Starts at zero. The operators work per component, and scaling is by a single float; the product
// of two vectors has a named function, so it cannot be mistaken for a dot product.
struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Divides without a check; s = 0 gives infinities or NaN rather than an error.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    // Compares exactly, with no tolerance, so two results computed along different routes may
    // differ in the last bit. A NaN component makes a vector unequal even to itself.
    friend constexpr bool operator==(Vector2, Vector2) = default;

    // Component-wise product.
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // t is not clamped: between 0 and 10, t = 0.5 gives 5 and t = 1.5 gives 15. At t = 1 rounding
    // can leave the result slightly off b.
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
    float magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    // Two numbers are enough for a point in the plane; z is then 0.
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Explicit, so a Vector2 does not turn into a Vector3 unnoticed; the way back through xy()
    // drops z.
    constexpr explicit Vector3(Vector2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    friend constexpr bool operator==(Vector3, Vector3) = default;

    constexpr Vector2 xy() const { return {x, y}; }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order matters, as swapping the operands flips the sign: x cross y is (0, 0, 1), y cross
    // x is (0, 0, -1). Parallel vectors give zero.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    float magnitude() const { return std::sqrt(Dot(*this, *this)); }
    static constexpr Vector3 one() { return {1, 1, 1}; }
};

// Used with a matrix, w decides whether the translation counts: 1 for a point, 0 for a direction.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    friend constexpr bool operator==(Vector4, Vector4) = default;
};

// A unit quaternion (x, y, z, w). Euler angles are degrees applied about z, then x, then y.
struct Quaternion {
    // The default w of 1 makes a default quaternion the identity, not an all-zero value that
    // describes no rotation.
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Compares components, not rotations: q and its negation turn a vector the same way yet
    // compare unequal.
    friend constexpr bool operator==(Quaternion, Quaternion) = default;

    static constexpr Quaternion identity() { return {}; }
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Angles in [0, 360) that Euler() turns back into the same rotation.
    Vector3 eulerAngles() const;
    // This is the conjugate, which equals the inverse only at length 1; normalize first when the
    // length may have drifted.
    Quaternion inverse() const { return {-x, -y, -z, w}; }
    Quaternion normalized() const;

    // (a * b) * v equals a * (b * v), so b turns first. Long chains of products gather rounding
    // error in the length, which normalized() removes.
    constexpr Quaternion operator*(Quaternion o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vector3 operator*(Vector3 v) const;  // rotates v
};

// Linear RGBA, each channel 0..1.
struct Color {
    // The default is opaque black, unlike clear(), which has alpha 0.
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    friend constexpr bool operator==(Color, Color) = default;

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    // Blends alpha like the other channels and leaves t unclamped, so a t outside 0..1 can leave
    // the channel range. Halfway from clear to white is 0.5 in all four channels.
    static constexpr Color Lerp(Color a, Color b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    // Tints channel by channel: white leaves a colour unchanged, and alphas multiply, so 0.5 over
    // 0.5 gives 0.25.
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

// Column-major 4x4 matrix: m[column * 4 + row]; points are column vectors (M * p).
struct Matrix4x4 {
    // Starts as the identity. Translate, Scale and Rotate depend on this, as they write only the
    // cells they change.
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Both indices must be 0..3; they are not checked. The row comes first here although storage
    // runs by column: at(1, 2) is m[9].
    float& at(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }
    friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;

    static Matrix4x4 identity() { return {}; }
    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Rotate(Quaternion q);
    static Matrix4x4 Scale(Vector3 s);
    // Translation * rotation * scale.
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(Vector4 v) const;
    Vector3 MultiplyPoint(Vector3 p) const;   // with translation (affine)
    Vector3 MultiplyVector(Vector3 v) const;  // without translation
    // The inverse; a singular matrix gives the zero matrix.
    Matrix4x4 inverse() const;
    // Reads the fourth column, the place where the origin lands under an affine matrix.
    Vector3 translation() const { return {m[12], m[13], m[14]}; }
};

// An axis-aligned rectangle: position of its minimum corner and its size.
struct Rect {
    // Sizes are not checked or reordered; with a negative width xMax() lies left of xMin().
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    friend constexpr bool operator==(Rect, Rect) = default;

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    // The minimum edges belong to the rectangle and the maximum edges do not, so a point on the
    // border of two adjoining rectangles falls in one of them. With x = 0 and width = 10, 0 is
    // inside and 10 is outside; a zero size contains nothing.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
};

}  // namespace bramble::platform
