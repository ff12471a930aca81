/*
 * Computes overlaps and hulls of rectangles and builds, applies and inverts affine matrices,
 * treating points as row vectors so that products apply from left to right.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>

namespace ui {

RectF RectF::Intersect(const RectF& o) const {
    const RectF r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    return r.IsEmpty() ? RectF() : r;
}

RectF RectF::Union(const RectF& o) const {
    // An empty operand is skipped, or its coordinates would stretch the result: the default
    // 0,0,0,0 joined with 10,10,20,20 gives 10,10,20,20, not 0,0,20,20.
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

Matrix Matrix::Rotation(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

Matrix Matrix::RotationAbout(float radians, PointF center) {
    return Translation(-center.x, -center.y) * Rotation(radians) * Translation(center.x, center.y);
}

RectF Matrix::MapRect(const RectF& r) const {
    const PointF p[4] = {Map({r.left, r.top}), Map({r.right, r.top}), Map({r.left, r.bottom}), Map({r.right, r.bottom})};
    // Starts from a mapped corner, since zeros would pull the origin into the box.
    RectF out{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const PointF& q : p) {
        out.left = std::min(out.left, q.x);
        out.top = std::min(out.top, q.y);
        out.right = std::max(out.right, q.x);
        out.bottom = std::max(out.bottom, q.y);
    }
    return out;
}

Matrix Matrix::Inverted() const {
    const double det = double(m11) * m22 - double(m12) * m21;
    // A flattening matrix such as Scaling(0, 1) has no inverse and yields the identity.
    if (std::fabs(det) < 1e-12) return Identity();
    const double i11 = m22 / det, i12 = -m12 / det, i21 = -m21 / det, i22 = m11 / det;
    return {float(i11), float(i12), float(i21), float(i22), float(-(dx * i11 + dy * i21)), float(-(dx * i12 + dy * i22))};
}

}  // namespace ui
