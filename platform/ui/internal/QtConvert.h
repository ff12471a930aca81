#pragma once
// Conversions between our drawing types and Qt's, for the library's own use.

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/PathData.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>

namespace ui::internal {

inline QPointF ToQt(PointF p) { return {p.x, p.y}; }
inline QRectF ToQt(const RectF& r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }
inline RectF FromQt(const QRectF& r) { return {float(r.left()), float(r.top()), float(r.right()), float(r.bottom())}; }
inline QColor ToQColor(TAlphaColor c) { return QColor::fromRgba(c); }
inline QTransform ToQt(const Matrix& m) { return QTransform(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy); }

QFont ToQFont(const Font& font);
// `brush` for a shape whose bounding box is `bounds` (gradients span it).
QBrush ToQBrush(const Brush& brush);
QPen ToQPen(const Stroke& stroke);
QPainterPath ToQPainterPath(const PathData& path);
// A rectangle with the given corners rounded (or bevelled).
QPainterPath RoundRectPath(const RectF& rect, float xRadius, float yRadius, Corners corners, bool bevel);

// The outline of an icon-font glyph in a cell of 1 by 1 (nonzero fill); a letter
// without a drawing of its own gets a framed square.
const QPainterPath& IconGlyph(QChar letter);

}  // namespace ui::internal
