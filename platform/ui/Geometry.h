#pragma once
// Float geometry of the control tree: points, sizes, rectangles (left, top, right,
// bottom), the four-sided bounds of margins and padding, and a 2D affine matrix.

#include <cmath>

namespace ui {

struct PointF {
    float x = 0;
    float y = 0;
    constexpr PointF() = default;
    constexpr PointF(float ax, float ay) : x(ax), y(ay) {}
    constexpr PointF operator+(PointF o) const { return {x + o.x, y + o.y}; }
    constexpr PointF operator-(PointF o) const { return {x - o.x, y - o.y}; }
    constexpr PointF operator*(float f) const { return {x * f, y * f}; }
    constexpr bool operator==(const PointF&) const = default;
};

struct SizeF {
    float width = 0;
    float height = 0;
    constexpr SizeF() = default;
    constexpr SizeF(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const SizeF&) const = default;
};

struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    constexpr RectF() = default;
    constexpr RectF(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    static constexpr RectF FromSize(float l, float t, float w, float h) { return {l, t, l + w, t + h}; }

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    constexpr PointF TopLeft() const { return {left, top}; }
    constexpr PointF BottomRight() const { return {right, bottom}; }
    constexpr PointF Center() const { return {(left + right) / 2, (top + bottom) / 2}; }
    constexpr SizeF Size() const { return {Width(), Height()}; }
    constexpr bool IsEmpty() const { return !(right > left) || !(bottom > top); }
    // Left and top edges belong to the rectangle, right and bottom do not.
    constexpr bool Contains(PointF p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr RectF Offset(float dx, float dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    constexpr RectF Inflate(float dx, float dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    constexpr bool IntersectsWith(const RectF& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    // The common part; an empty rectangle at the origin when there is none.
    RectF Intersect(const RectF& o) const;
    // The smallest rectangle holding both (an empty one counts as nothing).
    RectF Union(const RectF& o) const;
    constexpr bool operator==(const RectF&) const = default;
};

// Margins or padding: a distance per side.
struct Bounds {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    constexpr Bounds() = default;
    constexpr Bounds(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr explicit Bounds(float all) : left(all), top(all), right(all), bottom(all) {}
    // `r` shrunk by these distances (padding of a parent, margins of a child).
    constexpr RectF Deflate(const RectF& r) const { return {r.left + left, r.top + top, r.right - right, r.bottom - bottom}; }
    constexpr bool operator==(const Bounds&) const = default;
};

// Affine matrix mapping (x, y) to (x*m11 + y*m21 + dx, x*m12 + y*m22 + dy).
struct Matrix {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    static constexpr Matrix Identity() { return {}; }
    static constexpr Matrix Translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static constexpr Matrix Scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Matrix Rotation(float radians);
    // A rotation about `center`.
    static Matrix RotationAbout(float radians, PointF center);

    constexpr PointF Map(PointF p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
    // The bounding box of the mapped corners.
    RectF MapRect(const RectF& r) const;
    // First this, then `o`.
    constexpr Matrix operator*(const Matrix& o) const {
        return {m11 * o.m11 + m12 * o.m21, m11 * o.m12 + m12 * o.m22, m21 * o.m11 + m22 * o.m21,
                m21 * o.m12 + m22 * o.m22, dx * o.m11 + dy * o.m21 + o.dx, dx * o.m12 + dy * o.m22 + o.dy};
    }
    Matrix Inverted() const;
    constexpr bool IsIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
    constexpr bool operator==(const Matrix&) const = default;
};

// Equal within a ten-thousandth, the tolerance of the framework's geometry setters.
inline bool SameValue(float a, float b) { return std::fabs(a - b) <= 0.0001f; }

}  // namespace ui
