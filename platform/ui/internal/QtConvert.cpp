/*
 * Builds Qt fonts, brushes, pens and painter paths from the toolkit's own drawing types. The
 * functions hold no state between calls and don't depend on one another. Values Qt could not use
 * are clamped, and a missing fill or line becomes Qt's empty brush or pen, so no error is
 * reported.
 */
#include "platform/ui/internal/QtConvert.h"

#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace ui::internal {

QFont ToQFont(const Font& font) {
    // The default replaces an empty family before the name is mapped, so the mapping applies to
    // both.
    QFont f(RenderedFontFamily(font.family.isEmpty() ? DefaultFontFamily() : font.family));
    // Logical points are device-independent pixels.
    f.setPixelSize(std::max(1, int(std::lround(font.size))));
    f.setBold(font.style & FontBold);
    f.setItalic(font.style & FontItalic);
    f.setUnderline(font.style & FontUnderline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QBrush ToQBrush(const Brush& brush) {
    switch (brush.kind) {
    case BrushKind::None: return Qt::NoBrush;
    case BrushKind::Solid: return QBrush(ToQColor(brush.color));
    case BrushKind::Gradient: {
        // Radial from the centre of the shape's box to its rim, stretched with the box.
        QRadialGradient g(0.5, 0.5, 0.5);
        g.setCoordinateMode(QGradient::ObjectMode);
        // Qt ignores a stop positioned outside 0 to 1, so clamping keeps its colour at the nearer
        // end.
        for (const GradientStop& s : brush.stops) g.setColorAt(std::clamp(double(s.offset), 0.0, 1.0), ToQColor(s.color));
        return QBrush(g);
    }
    }
    return Qt::NoBrush;
}

QPen ToQPen(const Stroke& stroke) {
    if (stroke.kind == BrushKind::None || stroke.thickness <= 0) return Qt::NoPen;
    QPen pen(ToQColor(stroke.color), stroke.thickness);
    switch (stroke.dash) {
    case StrokeDash::Solid: pen.setStyle(Qt::SolidLine); break;
    case StrokeDash::Dash: pen.setStyle(Qt::DashLine); break;
    case StrokeDash::Dot: pen.setStyle(Qt::DotLine); break;
    case StrokeDash::DashDot: pen.setStyle(Qt::DashDotLine); break;
    case StrokeDash::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    }
    pen.setCapStyle(stroke.cap == StrokeCap::Round ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(stroke.join == StrokeJoin::Round ? Qt::RoundJoin : stroke.join == StrokeJoin::Bevel ? Qt::BevelJoin : Qt::MiterJoin);
    return pen;
}

QPainterPath ToQPainterPath(const PathData& path) {
    QPainterPath out;
    const auto& pts = path.Points();
    for (size_t i = 0; i < pts.size(); ++i) {
        switch (pts[i].kind) {
        case PathPointKind::MoveTo: out.moveTo(ToQt(pts[i].point)); break;
        case PathPointKind::LineTo: out.lineTo(ToQt(pts[i].point)); break;
        case PathPointKind::Close: out.closeSubpath(); break;
        case PathPointKind::CurveTo:
            // A curve takes three consecutive points, two controls and the end; the loop's own
            // increment passes the first. A curve cut short by the end of the list adds nothing.
            if (i + 2 < pts.size()) {
                out.cubicTo(ToQt(pts[i].point), ToQt(pts[i + 1].point), ToQt(pts[i + 2].point));
                i += 2;
            }
            break;
        }
    }
    return out;
}

QPainterPath RoundRectPath(const RectF& rect, float xRadius, float yRadius, Corners corners, bool bevel) {
    // Normalizing makes width and height non-negative, which keeps the upper limits of the clamps
    // below from falling under zero. In a 100 by 20 box, radii of 15 become 15 across and 10 down.
    const QRectF r = ToQt(rect).normalized();
    const qreal rx = std::clamp<qreal>(xRadius, 0, r.width() / 2);
    const qreal ry = std::clamp<qreal>(yRadius, 0, r.height() / 2);
    QPainterPath p;
    if (rx <= 0 || ry <= 0 || corners == 0) {
        p.addRect(r);
        return p;
    }
    auto corner = [&](Corner c) { return (corners & c) != 0; };
    // Clockwise from the top-left corner.
    p.moveTo(r.left() + (corner(CornerTopLeft) ? rx : 0), r.top());
    auto turn = [&](bool on, QPointF cornerPt, qreal startAngle, QPointF end) {
        if (!on) {
            p.lineTo(cornerPt);
        } else if (bevel) {
            p.lineTo(end);
        } else {
            // The box bounds the corner's whole ellipse, pulled inward from the right and bottom
            // edges. Qt's angles run counter-clockwise, so -90 turns clockwise. With a 100 by 40
            // rectangle at 0,0 and radii of 10, the bottom-right box starts at 80,20 and the arc
            // runs from 100,30 to 90,40.
            const QRectF box(cornerPt.x() - (cornerPt.x() > r.center().x() ? 2 * rx : 0),
                             cornerPt.y() - (cornerPt.y() > r.center().y() ? 2 * ry : 0), 2 * rx, 2 * ry);
            p.arcTo(box, startAngle, -90);
        }
    };
    p.lineTo(r.right() - (corner(CornerTopRight) ? rx : 0), r.top());
    turn(corner(CornerTopRight), r.topRight(), 90, QPointF(r.right(), r.top() + ry));
    p.lineTo(r.right(), r.bottom() - (corner(CornerBottomRight) ? ry : 0));
    turn(corner(CornerBottomRight), r.bottomRight(), 0, QPointF(r.right() - rx, r.bottom()));
    p.lineTo(r.left() + (corner(CornerBottomLeft) ? rx : 0), r.bottom());
    turn(corner(CornerBottomLeft), r.bottomLeft(), 270, QPointF(r.left(), r.bottom() - ry));
    p.lineTo(r.left(), r.top() + (corner(CornerTopLeft) ? ry : 0));
    turn(corner(CornerTopLeft), r.topLeft(), 180, QPointF(r.left() + rx, r.top()));
    p.closeSubpath();
    return p;
}

}  // namespace ui::internal
